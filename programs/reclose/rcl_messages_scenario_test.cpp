// qa-rcl on the bench: the refusals before a test, the answers no, the stop request, the
// questions at the end, and a start from the results pages.
#include <gtest/gtest.h>

#include "rcl_scenario_support.h"

using namespace rcl_test;
using ws_test::box_shows;
using ws_test::frames_clocked;
using ws_test::hint_shows;
using ws_test::log_times;

namespace {

#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-rcl")) \
  GTEST_FAIL() << "qa-rcl is not in " << bench::bench_dir()

TEST(Refusals, NoTestWithoutTripContactsOrBeyondTheLimits) {
  NEED_PROGRAM();
  struct Refusal {
    const char* name;
    std::map<int, std::string> settings;
    const char* hint;
  };
  const Refusal cases[] = {
      {"all trip contacts off",
       {{32, "0"}, {33, "0"}, {34, "0"}},
       "提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！"},
      // 28 A of load and 5 A of fault current make 30.8 A in phase A.
      {"fault current over 30 A",
       {{15, "28.000000"}},
       "提示: 故障状态的短路电流太大, 请减小短路电流!"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_rcl("wait 1s\nkey F9\nwait 1s\nsnapshot refused.png\nend 0\n", crc(c.settings));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(hint_shows(r.snapshot("refused.png"), c.hint));
    EXPECT_TRUE(r.log_contains("tone", "500 100"));
    // The sample timer never ran: only the zero frame of the exit reached the test set.
    EXPECT_LE(frames_clocked(r), 1);
    EXPECT_FALSE(r.log_contains("relay", "start"));
  }
}

TEST(Answers, NoAtEitherQuestionEndsWithoutASaveOffer) {
  NEED_PROGRAM();
  const char* scripts[2] = {
      "wait 1s\nkey F9\nwait 4s\nkey n\nwait 2s\nsnapshot after.png\nend 0\n",
      "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 2s\nsnapshot fault-question.png\nkey n\n"
      "wait 2s\nsnapshot after.png\nend 0\n",
  };
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "no to the load state" : "no to the fault");
    auto r = run_rcl(scripts[k]);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    if (k == 1) {
      EXPECT_TRUE(
          box_shows(r.snapshot("fault-question.png"), "模拟故障", "是否进入模拟故障状态？"));
    }
    EXPECT_FALSE(r.log_contains("relay", "start"));
    EXPECT_FALSE(box_shows(r.snapshot("after.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
    EXPECT_FALSE(r.log_contains("tone", "500 100"));
    for (const auto& f : r.new_files()) EXPECT_NE(f.find("REPORT"), 0u) << f;
  }
}

TEST(Stop, EscDuringTheRunAsksThenOffersTheResults) {
  NEED_PROGRAM();
  // Stop after the first reclose; answer no to the save, so F10 is offered.
  const std::string script =
      "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 2s\nkey Enter\n"
      "wait 1s\nkey Esc\nwait 300ms\nsnapshot stop-question.png\nkey Enter\n"
      "wait 2s\nsnapshot save-question.png\nkey n\nwait 500ms\nsnapshot after.png\n"
      "key F10\nwait 500ms\nsnapshot f10.png\nkey Enter\nwait 1s\nkey Down\nkey Enter\n"
      "wait 1s\nkey Enter\nwait 1s\nend 0\n";
  auto r = run_rcl(script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("stop-question.png"), "结束试验", "确认是否结束试验？"));
  EXPECT_TRUE(
      box_shows(r.snapshot("save-question.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
  EXPECT_TRUE(
      hint_shows(r.snapshot("after.png"), "提示：参数修改前，按 F10 键仍可保存当前的试验结果！"));
  EXPECT_TRUE(box_shows(r.snapshot("f10.png"), "结果存盘", "确认：将当前的试验结果存盘 ?"));
  // The stop came before the time limit: no long tone, and the report holds the first
  // shot the relay made.
  EXPECT_FALSE(r.log_contains("tone", "500 10000"));
  const auto shots = report_shots(r.read_file("REPORT/qa-rcl-1.rpt"));
  ASSERT_EQ(shots.size(), 10u);
  EXPECT_GT(shots[0][0], 0);
  EXPECT_GT(shots[0][3], 0);
}

// F9 from a later results page puts the menu focus on the test item, as it stands when
// the operator moves it there.
TEST(StartFromResults, FocusGoesToTheTestItemFromEveryLaterResultsPage) {
  NEED_PROGRAM();
  for (int pages_down = 1; pages_down <= 4; ++pages_down) {
    std::string script =
        "wait 1s\nkey Right 7\nwait 300ms\nsnapshot test-item.png\n"
        "key Left 2\nkey Enter\nwait 300ms\n";
    for (int k = 0; k < pages_down; ++k) script += "key PgDn\nwait 300ms\n";
    script += "key F9\nwait 2s\nsnapshot running.png\nwait 3s\nkey n\nwait 2s\nend 0\n";
    auto r = run_rcl(script);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The menu bar right of the pointer, which stands over item 1 (and below the hint text).
    long differing = 0;
    EXPECT_TRUE(ws_test::same_area(r.snapshot("test-item.png"), r.snapshot("running.png"), 60, 421,
                                   639, 454, &differing))
        << "results page " << 6 + pages_down << ": " << differing << " pixels differ";
  }
}

// A run started from the results page clears it at once: the previous run's shots are not
// shown while the new one runs.
TEST(StartFromResults, ANewRunStartsFromAnEmptyResultsPage) {
  NEED_PROGRAM();
  ws_test::RunScript s;
  s.before_start = "key Right 5\nkey Enter\nwait 300ms\nsnapshot empty.png\n";
  s.save_keys.clear();
  s.after = "key F9\nwait 2s\nsnapshot rerun.png\nwait 3s\nkey n\nwait 2s\n";
  auto r = run_rcl(ws_test::run_script(s));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(r.log_contains("relay", "reclose shot=1"));
  EXPECT_FALSE(
      ws_test::same_area(r.snapshot("empty.png"), r.snapshot("results.png"), 0, 27, 305, 399));
  long differing = 0;
  EXPECT_TRUE(ws_test::same_area(r.snapshot("empty.png"), r.snapshot("rerun.png"), 0, 27, 305, 399,
                                 &differing))
      << differing << " pixels differ";
}

}   // namespace
