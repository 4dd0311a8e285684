// qa-ws on the bench: the refusals before a test, the high-current guard, the stop
// request by Esc and by the running lamp, and the questions at the end.
#include <gtest/gtest.h>

#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

#define NEED_PROGRAM()                                        \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-ws")) \
  GTEST_FAIL() << "qa-ws is not in " << bench::bench_dir()

const char* kStartAndLook =
    "wait 1s\n"
    "key F9\n"
    "wait 1s\n"
    "snapshot refused.png\n"
    "end 0\n";

struct Refusal {
  const char* name;
  std::map<int, std::string> settings;
  const char* hint;
};

TEST(Refusals, NoTestWithoutTripContactsOrBeyondTheLimits) {
  NEED_PROGRAM();
  const Refusal cases[] = {
      {"all trip contacts off",
       {{32, "0"}, {33, "0"}, {34, "0"}},
       "提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！"},
      // 28 A of load and 5 A of fault current make 30.8 A in phase A.
      {"fault current over 30 A",
       {{15, "28.000000"}},
       "提示: 故障状态的短路电流太大, 请减小短路电流!"},
      // Constant voltage: 60 V in the faulted phase is more than the rated 57.735 V
      // (at 4.75 ohm the current stays small).
      {"fault voltage over the rated voltage",
       {{42, "1"}, {9, "60.000000"}, {1, "5.000000"}, {4, "4.750000"}},
       "提示: 故障状态的短路电压太大, 请减小短路电压!"},
      {"converted fault over 30 A",
       {{23, "1"}, {15, "20.000000"}, {30, "20.000000"}},
       "提示: 转换故障状态的短路电流太大, 请减小短路电流!"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_ws(kStartAndLook, crc(c.settings));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(hint_shows(r.snapshot("refused.png"), c.hint));
    EXPECT_TRUE(r.log_contains("tone", "500 100"));
    // The sample timer never ran: only the zero frame of the exit reached the test set.
    EXPECT_LE(frames_clocked(r), 1);
    EXPECT_FALSE(r.log_contains("relay", "start"));
  }
}

TEST(Refusals, ConvertedFaultIsNotCheckedWithoutAConversion) {
  NEED_PROGRAM();
  // The same converted fault as above, with the conversion off: the test starts.
  auto r = run_ws("wait 1s\nkey F9\nwait 4s\nsnapshot load.png\nend 0\n",
                  crc({{15, "20.000000"}, {30, "20.000000"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("load.png"), "故障前状态", "确认是否开始试验？"));
  EXPECT_TRUE(hint_shows(r.snapshot("load.png"),
                         "提示: 当前输出为故障前状态，确认后正式开始试验，否则退出试验..."));
  EXPECT_GT(frames_clocked(r), 3000);
}

TEST(HighCurrentGuard, LongTestAtThirtyAmperesIsEnded) {
  NEED_PROGRAM();
  // Three phases at 30 A may flow for 10/3 s; the relay does not trip.
  const std::string settings =
      crc({{6, "10"}, {8, "30.000000"}, {17, "20.000000"}, {28, "10"}, {30, "30.000000"}});
  const std::string script =
      "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 2s\nkey Enter\n"
      "wait 6s\nsnapshot guard.png\nkey Enter\nwait 1s\nsnapshot after.png\nend 0\n";
  auto r = run_ws(script, settings, relay({{"distance.on", "off"}, {"zero_sequence.on", "off"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(r.log_contains("relay", "trip"));
  EXPECT_TRUE(
      box_shows(r.snapshot("guard.png"), "电流告警", "大电流输出超时限，程序已自动结束试验！"));
  const auto start = log_times(r, "relay", "start cause=");
  const auto tones = log_times(r, "tone", "500 100");
  ASSERT_FALSE(start.empty());
  ASSERT_FALSE(tones.empty());
  // 3 s of high current (counted in whole seconds of output), then 1 s of zero output.
  EXPECT_GE(tones.back() - start.front(), 3000.0);
  EXPECT_LE(tones.back() - start.front(), 5100.0);
  EXPECT_FALSE(r.log_contains("tone", "500 10000"));
  // No results are offered: nothing was saved and no save question followed.
  EXPECT_FALSE(r.has_file("REPORT/qa-ws-1.rpt"));
  EXPECT_FALSE(box_shows(r.snapshot("after.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
}

struct Stop {
  const char* name;
  const char* action;
};

TEST(StopRequest, EscOrTheRunningLampEndsTheTestAfterAsking) {
  NEED_PROGRAM();
  const Stop stops[] = {{"Esc", "key Esc\n"},
                        {"click on the lower half of the running lamp", "click 565 337\n"},
                        {"click on the upper half of the running lamp", "click 540 316\n"}};
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.name);
    const std::string script =
        std::string("wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 2s\nkey Enter\nwait 1s\n") +
        s.action +
        "wait 500ms\nsnapshot stop.png\nkey Enter\nwait 2s\nsnapshot offer.png\nkey n\n"
        "wait 1s\nend 0\n";
    auto r = run_ws(script);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(box_shows(r.snapshot("stop.png"), "结束试验", "确认是否结束试验？"));
    // The fault had started: its results are offered.
    EXPECT_TRUE(box_shows(r.snapshot("offer.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
    EXPECT_TRUE(r.log_contains("relay", "trip A"));
    EXPECT_FALSE(r.log_contains("tone", "500 10000"));   // ended before the time limit
  }
}

TEST(StopRequest, ClickAboveTheRunningLampIsNoStop) {
  NEED_PROGRAM();
  const std::string script =
      "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 2s\nkey Enter\nwait 1s\n"
      "click 565 309\nwait 500ms\nsnapshot running.png\nwait 16s\nsnapshot end.png\nend 0\n";
  auto r = run_ws(script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(box_shows(r.snapshot("running.png"), "结束试验", "确认是否结束试验？"));
  // The test ran to its time limit: the long tone, then the question.
  EXPECT_TRUE(r.log_contains("tone", "500 10000"));
  EXPECT_TRUE(box_shows(r.snapshot("end.png"), "结束试验", "确认是否结束试验？"));
}

TEST(StopRequest, NoAtTheFirstQuestionEndsWithoutResults) {
  NEED_PROGRAM();
  auto r = run_ws("wait 1s\nkey F9\nwait 4s\nkey n\nwait 2s\nsnapshot after.png\nend 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(r.log_contains("relay", "start"));
  EXPECT_FALSE(box_shows(r.snapshot("after.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
  // 3 s of zero output, the load until the no, 1 s of zero output; then the timer stops.
  EXPECT_GT(frames_clocked(r), 4.5 * 3800);
  EXPECT_LT(frames_clocked(r), 5.5 * 3800);
}

}   // namespace

namespace {

TEST(StartUp, NoParallelPortEndsWithTheMessage) {
  NEED_PROGRAM();
  auto r = bench::run_scenario("qa-ws", "wait 1s\nkey Enter\nwait 1s\nend 0\n", "", {"--lpt=none"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_NE(r.out.find("No LPT is Available! Press any key to exit..."), std::string::npos)
      << r.out;
  EXPECT_FALSE(r.has_file("qa-ws.crc"));
}

}   // namespace

namespace {

// A font file that cannot hold the GB2312 grid (empty, cut short) ends the start like a
// missing one, the reason on stderr, before any screen or parameter file.
TEST(StartUp, ShortFontFileEndsLikeAMissingOne) {
  NEED_PROGRAM();
  for (const std::string& font : {std::string(), std::string(100, '\x01')}) {
    auto r = bench::run_scenario("qa-ws", "wait 1s\nend 0\n", "", {}, {{"cclib.dat", font}});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.out.find("Error on open cclib.dat !"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(font.empty() ? "cclib.dat: is empty" : "cclib.dat: has 100 bytes"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(r.has_file("qa-ws.crc"));
  }
}

}   // namespace
