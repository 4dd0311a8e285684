// qa-seq on the bench: the default sequence by time and by key, the loops of time
// control, and the input log against the contact changes the bench recorded.
//
// Times: the program's input log counts from the tick in which state 1 begins. The bench
// logs each latch change and each contact change at its virtual time. The start of
// state 1 on the bench's clock follows from the first output switched in it (output 1
// closes 40 ms into state 1 in the default sequence). A contact change is found within two
// ticks (the two input groups are read in turn), then held 57 ticks and stamped 15 ms
// back, so a logged time lies within a tick or two of the bench's.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "seq_scenario_support.h"
#include "toolkit.h"

using namespace seq_test;

namespace {

#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-seq")) \
  GTEST_FAIL() << "qa-seq is not in " << bench::bench_dir()

// Report lines of the track of one input ("      A： " head), as {closed, seconds}.
struct Logged {
  bool closed;
  double s;
};
std::vector<Logged> report_track(const std::vector<std::string>& report, const std::string& head,
                                 bool* start_closed = nullptr) {
  std::vector<Logged> out;
  const std::string closed = "闭合", open = "断开";
  for (size_t i = 0; i < report.size(); ++i) {
    if (report[i].rfind(head, 0) != 0) continue;
    if (start_closed) *start_closed = report[i].substr(head.size()) == closed;
    for (size_t j = i + 1; j < report.size() && report[j].rfind("          ", 0) == 0; ++j) {
      const std::string& l = report[j];
      const size_t comma = l.find("， ");
      if (comma == std::string::npos) break;
      out.push_back({l.substr(10, comma - 10) == closed, std::atof(l.c_str() + comma + 3)});
    }
    break;
  }
  return out;
}

// Bench contact changes of one contact after t0, as {closed, ms after t0}.
std::vector<Logged> bench_track(const bench::ScenarioResult& r, const std::string& contact,
                                double t0, double until = 1e18) {
  std::vector<Logged> out;
  for (const auto& c : contact_changes(r))
    if (c.contact == contact && c.ms >= t0 && c.ms <= until) out.push_back({c.closed, c.ms - t0});
  return out;
}

void expect_same_track(const std::vector<Logged>& logged, const std::vector<Logged>& bench,
                       const char* what) {
  ASSERT_EQ(logged.size(), bench.size()) << what;
  for (size_t i = 0; i < logged.size(); ++i) {
    EXPECT_EQ(logged[i].closed, bench[i].closed) << what << " change " << i;
    // The report gives seconds to three places.
    EXPECT_NEAR(logged[i].s * 1000.0, bench[i].s, 2 * TICK_MS + 0.5) << what << " change " << i;
  }
}

// ---- the default sequence by time ---------------------------------------------------------

class DefaultByTime : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(bench::bench_dir() / "qa-seq")) return;
    // 3 + 1 s of start, 1.315 s of states, then the 10 s end tone and the question.
    run_ = new bench::ScenarioResult(
        run_seq(start_script() + "wait 14s\n" + end_and_save(true) + "end 0\n"));
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  void SetUp() override {
    NEED_PROGRAM();
    ASSERT_TRUE(run_);
    ASSERT_EQ(run_->exit_code, 0) << run_->err << run_->log_text;
    changes_ = output_changes(*run_);
    ASSERT_FALSE(changes_.empty());
    t0_ = changes_.front().ms - 40.0;
  }
  static bench::ScenarioResult* run_;
  std::vector<LatchChange> changes_;
  double t0_ = 0;
};
bench::ScenarioResult* DefaultByTime::run_ = nullptr;

TEST_F(DefaultByTime, OutputsSwitchAtTheirTimesInEachState) {
  // State 1 (0.065 s): output 1 closes at 0.04. State 2 (0.67 s): 1 opens at 0.03, 4
  // closes at 0.645. State 3 (0.08 s): 4 opens at 0.025, 1-3 close at 0.055. State 4:
  // 1-3 open at 0.03. State 5 lasts 0 and is left out; the end state keeps all open.
  struct Expected {
    double ms;
    int outputs;
  };
  const Expected expected[] = {
      {40.0, 0x1},         {65.0 + 30.0, 0x0},  {65.0 + 645.0, 0x8},
      {735.0 + 25.0, 0x0}, {735.0 + 55.0, 0x7}, {815.0 + 30.0, 0x0},
  };
  ASSERT_EQ(changes_.size(), std::size(expected)) << run_->log_text;
  for (size_t i = 0; i < changes_.size(); ++i) {
    EXPECT_EQ(changes_[i].outputs, expected[i].outputs) << "change " << i;
    // Each state begins on the tick its predecessor's time is up.
    EXPECT_NEAR(changes_[i].ms - t0_, expected[i].ms, 2 * TICK_MS) << "change " << i;
  }
}

TEST_F(DefaultByTime, FaultStatesReachTheRelay) {
  // The relay sees the A-E fault of state 1 at once and trips A; the reclose state 3
  // brings the fault back and the relay trips all three phases.
  const auto starts = log_times(*run_, "relay", "start cause=");
  // (The relay's start element needs a sample or a few to see the current step.)
  ASSERT_GE(starts.size(), 2u) << run_->log_text;
  EXPECT_GE(starts[0], t0_);
  EXPECT_LE(starts[0] - t0_, 2.0);
  EXPECT_GE(starts[1] - t0_, 735.0);
  EXPECT_LE(starts[1] - t0_, 737.0);
  EXPECT_TRUE(run_->log_contains("relay", "trip A zone=1 loop=AE"));
  EXPECT_TRUE(run_->log_contains("relay", "trip ABC sotf"));
  // The end state's long tone, then the question.
  EXPECT_TRUE(run_->log_contains("tone", "500 10000"));
  EXPECT_TRUE(box_shows(run_->snapshot("end-question.png"), "结束试验",
                        "试验已经进入结束状态, 是否结束试验？"));
  EXPECT_TRUE(
      box_shows(run_->snapshot("save-question.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
}

TEST_F(DefaultByTime, ReportHoldsTheStatesAndTheLoggedInputs) {
  bool crlf = false;
  const auto report = lines_of(run_->read_file("REPORT/plyr-t-1.rpt"), &crlf);
  ASSERT_FALSE(report.empty()) << run_->log_text;
  EXPECT_TRUE(crlf);
  EXPECT_EQ(report[1],
            " ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************");
  EXPECT_EQ(report[6], "  测试菜单：状态序列");
  EXPECT_EQ(report[7], "  测试时间：2025年 1月 1日 8时 0分");
  EXPECT_EQ(report[8], "  试验方式：时间控制（循环次数：1 次）");
  EXPECT_EQ(report[9], "  起始态： 起始态， 空载状态");
  EXPECT_EQ(report[14], "  状态 1： 故障， Ａ相接地");
  EXPECT_EQ(report[15], "           0.065 秒");
  EXPECT_EQ(report[16], "           开出量 1：0.040 秒 闭合");
  EXPECT_EQ(report[21], "           0.670 秒");
  EXPECT_EQ(report[25], "           开出量 4：0.645 秒 闭合");
  // State 5 lasts 0 s: the end state follows state 4.
  EXPECT_EQ(report[38], "  结束态： 结束态， 空载状态");

  // Every contact change the bench saw from state 1 to the end state, with its time.
  const double end_state = t0_ + 1315.0;
  for (const char* c : {"A", "B", "C", "R"}) {
    bool start_closed = true;
    const auto logged = report_track(report, std::string("      ") + c + "： ", &start_closed);
    EXPECT_FALSE(start_closed) << c;
    expect_same_track(logged, bench_track(*run_, c, t0_, end_state), c);
  }
  EXPECT_FALSE(bench_track(*run_, "A", t0_).empty());
}

TEST_F(DefaultByTime, WaveformFileHoldsStatesAndTracks) {
  bool crlf = false;
  const auto dfg = lines_of(run_->read_file("REPORT/plyr-t-1.dfg"), &crlf);
  ASSERT_EQ(dfg.size(), 1129u);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(dfg[0], "plyr-t");
  EXPECT_EQ(dfg[1], "设备编号： ");
  EXPECT_EQ(dfg[2], "测试时间：2025年 1月 1日 8时 0分");
  EXPECT_EQ(dfg[3], "1");
  // State 1 (lines 27..48): A-E at 0.95 x 1 ohm with 5 A: Ua = 5 x 0.95 x 1.67 V.
  auto num = [&](int line) { return std::atof(dfg.at(size_t(line - 1)).c_str()); };
  const int s1 = 5 + 22;
  EXPECT_EQ(dfg[size_t(s1 - 1)], "2");
  EXPECT_NEAR(num(s1 + 1), 0.065, 1e-6);
  EXPECT_NEAR(num(s1 + 2), 5.0 * 0.95 * 1.67, 1e-3);
  EXPECT_NEAR(num(s1 + 4), 57.735, 1e-3);
  EXPECT_NEAR(num(s1 + 8), 5.0, 1e-4);
  EXPECT_NEAR(num(s1 + 10), 0.0, 1e-4);
  EXPECT_EQ(dfg[size_t(s1 + 14 - 1)], "1");   // output 1 closed
  EXPECT_NEAR(num(s1 + 15), 0.04, 1e-6);
  EXPECT_NEAR(num(159), 50.0, 1e-6);   // frequency
  // The start of state 1 on the program's output clock, in ms.
  EXPECT_GT(num(160), 1000.0);
  // Track A from line 161: entry 0 open, then the changes in ms.
  const auto bench_a = bench_track(*run_, "A", t0_, t0_ + 1315.0);
  ASSERT_FALSE(bench_a.empty());
  EXPECT_EQ(dfg[160], "0");
  EXPECT_NEAR(num(162), 0.0, 1e-6);
  for (size_t i = 0; i < bench_a.size(); ++i) {
    EXPECT_EQ(dfg[162 + 2 * i], bench_a[i].closed ? "1" : "0");
    EXPECT_NEAR(num(int(164 + 2 * i)), bench_a[i].s, 2 * TICK_MS);
  }
  EXPECT_NEAR(num(int(162 + 2 * (bench_a.size() + 1))), -1000.0, 1e-6);
  EXPECT_EQ(dfg.back(), "1");   // loop count
}

// ---- time control: loops and skipped states ---------------------------------------------------

TEST(ByTime, LoopsPlayOnlyTheStatesThatLast) {
  NEED_PROGRAM();
  // State 1 0.1 s with output 1 closed, state 2 0 s, state 3 0.2 s with output 2 closed,
  // states 4 and 5 0 s, two loops: 1 3 1 3, then the end state with output 4 closed.
  std::map<int, std::string> l;
  for (int i = 1; i <= 5; ++i)
    for (int k = 0; k < 4; ++k) {
      l[output_state_line(i, k)] = "0";
      l[output_time_line(i, k)] = "0.000000";
    }
  l[output_state_line(1, 0)] = "1";
  l[output_state_line(3, 1)] = "1";
  l[output_state_line(6, 3)] = "1";
  l[state_line(1, DURATION)] = "0.100000";
  l[state_line(2, DURATION)] = "0.000000";
  l[state_line(3, DURATION)] = "0.200000";
  l[state_line(4, DURATION)] = "0.000000";
  l[state_line(5, DURATION)] = "0.000000";
  l[LINE_LOOPS] = "2";
  auto r = run_seq(start_script() + "wait 13s\n" + end_and_save(true) + "end 0\n", crc(l));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto ch = output_changes(r);
  // The end of the run opens the end state's output again.
  ASSERT_EQ(ch.size(), 6u) << r.log_text;
  EXPECT_EQ(ch[5].outputs, 0x0);
  const int outputs[] = {0x1, 0x2, 0x1, 0x2, 0x8};
  const double at[] = {0.0, 100.0, 300.0, 400.0, 600.0};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(ch[i].outputs, outputs[i]) << i;
    // The end state's outputs are set by the run loop, a pass after the timer reached it.
    EXPECT_NEAR(ch[i].ms - ch[0].ms, at[i], i == 4 ? 5.0 : 2 * TICK_MS) << i;
  }
  const auto report = lines_of(r.read_file("REPORT/plyr-t-1.rpt"));
  ASSERT_GT(report.size(), 20u);
  EXPECT_EQ(report[8], "  试验方式：时间控制（循环次数：2 次）");
  EXPECT_EQ(report[14], "  状态 1： 故障， Ａ相接地");
  EXPECT_EQ(report[20], "  状态 3： 重合， Ａ相接地");
  EXPECT_EQ(report[26], "  结束态： 结束态， 空载状态");
  EXPECT_EQ(report[30], "           开出量 4：闭合");
}

TEST(ByTime, TheOutputLampsShowEachOutputAsTheStateSwitchesIt) {
  NEED_PROGRAM();
  // State 1 lasts 3 s: output 2 closes 0.5 s into it, output 4 at 1 s, the others stay
  // open; every other state keeps all four open and states 2..5 last 0 s.
  std::map<int, std::string> l;
  for (int i = 0; i < 7; ++i)
    for (int k = 0; k < 4; ++k) {
      l[output_state_line(i, k)] = "0";
      l[output_time_line(i, k)] = "0.000000";
    }
  l[output_state_line(1, 1)] = "1";
  l[output_time_line(1, 1)] = "0.500000";
  l[output_state_line(1, 3)] = "1";
  l[output_time_line(1, 3)] = "1.000000";
  l[state_line(1, DURATION)] = "3.000000";
  for (int i = 2; i <= 5; ++i) l[state_line(i, DURATION)] = "0.000000";
  const struct {
    const char* png;
    const char* after;   // the wait since the snapshot before (the first: since state 1)
    std::array<int, 4> closed;
  } shots[] = {
      {"open.png", "250ms", {0, 0, 0, 0}},
      {"two.png", "500ms", {0, 1, 0, 0}},
      {"two-four.png", "750ms", {0, 1, 0, 1}},
  };
  std::string s = start_script();
  for (const auto& shot : shots)
    s += "wait " + std::string(shot.after) + "\nsnapshot " + shot.png + "\n";
  auto r = run_seq(s + "end 0\n", crc(l));
  for (const auto& shot : shots) {
    long diff = 0;
    EXPECT_TRUE(area_shows(
        r.snapshot(shot.png), 345, 310, 450, 330, 7,
        [&] {
          for (int k = 0; k < 4; ++k)
            draw_contact(345 + 35 * k, 310, 370 + 35 * k, 330, shot.closed[size_t(k)], "", 1);
        },
        &diff))
        << shot.png << " " << diff;
  }
}

// ---- the default sequence by key ------------------------------------------------------------

TEST(ByKey, EachStateBeginsAtItsKeyAndTheReportHasTheTimesSpent) {
  NEED_PROGRAM();
  // Key control: 1 s, 2 s, 1.5 s, 1 s and 0.5 s in states 1..5, then the end state.
  std::string s = start_script() +
                  "wait 1s\nsnapshot key-question.png\nkey Enter\n"
                  "wait 2s\nkey Enter\nwait 1500ms\nkey Enter\nwait 1s\nkey Enter\n"
                  "wait 500ms\nkey Enter\nwait 12s\n" +
                  end_and_save(true) + "end 0\n";
  auto r = run_seq(s, crc({{LINE_CONTROL_MODE, "0"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("key-question.png"), "按键控制", "按确认键进入下一状态!"));
  EXPECT_TRUE(
      hint_shows(r.snapshot("key-question.png"), "试验进入状态  1，按确认键，进入下一状态..."));
  const auto ch = output_changes(r);
  const auto keys = log_times(r, "script", "key Enter");
  ASSERT_EQ(ch.size(), 6u) << r.log_text;
  ASSERT_GE(keys.size(), 7u);
  // keys[1] confirms state 1; keys[2..5] enter states 2..5; keys[6] the end state.
  // A key press takes effect at the next positive zero crossing of Ua (within 20 ms).
  const double entry2 = ch[1].ms - 30.0;   // output 1 opens 30 ms into state 2
  EXPECT_GE(entry2, keys[2] - TICK_MS);
  EXPECT_LE(entry2, keys[2] + 20.0 + 2 * TICK_MS);
  EXPECT_EQ(ch[2].outputs, 0x8);
  EXPECT_NEAR(ch[2].ms - entry2, 645.0, 2 * TICK_MS);
  const double entry3 = ch[3].ms - 25.0;
  EXPECT_GE(entry3, keys[3] - TICK_MS);
  EXPECT_LE(entry3, keys[3] + 20.0 + 2 * TICK_MS);
  EXPECT_NEAR(ch[4].ms - entry3, 55.0, 2 * TICK_MS);
  // The zero crossings are 20 ms apart, so every entry lies on the same 20 ms grid.
  const double grid = std::fmod(entry3 - entry2 + 1e6 * 20.0, 20.0);
  EXPECT_TRUE(grid < 2 * TICK_MS || grid > 20.0 - 2 * TICK_MS) << grid;

  const auto report = lines_of(r.read_file("REPORT/plyr-t-1.rpt"));
  ASSERT_GT(report.size(), 40u) << r.log_text;
  EXPECT_EQ(report[8], "  试验方式：按键控制");
  // Times spent in states 2 and 3: the key gaps, to within a zero crossing.
  const double spent2 = std::atof(report[21].c_str());
  const double spent3 = std::atof(report[27].c_str());
  EXPECT_NEAR(spent2, (keys[3] - keys[2]) / 1000.0, 0.021);
  EXPECT_NEAR(spent3, (keys[4] - keys[3]) / 1000.0, 0.021);
  EXPECT_EQ(report[38].rfind("  状态 5：", 0), 0u) << report[38];
  EXPECT_EQ(report[44], "  结束态： 结束态， 空载状态");
}

// ---- the input log ------------------------------------------------------------------------------------

TEST(InputLog, DebouncedChangesWithTheirTimes) {
  NEED_PROGRAM();
  // Script contacts after output 1 closes (40 ms into state 1, which lasts 3 s):
  // B closes for 10 ms (a bounce that the debounce rejects: no entry at all), C
  // closes for 20 ms, R closes at 0.5 s and opens at 1.0 s, a closes (lower group, not
  // logged). A flips 130 times at 20 ms: only 120 changes are kept.
  const std::string relay = script_relay({
      "event = 0.100 B close",
      "event = 0.110 B open",
      "event = 0.200 C close",
      "event = 0.220 C open",
      "event = 0.500 R close",
      "event = 1.000 R open",
      "event = 0.050 A close",
      "event = 0.300 a close",
      "bounce = 0",
  });
  std::map<int, std::string> l{{state_line(1, DURATION), "3.000000"}};
  for (int i = 2; i <= 4; ++i) l[state_line(i, DURATION)] = "0.000000";
  auto r = run_seq(start_script() + "wait 16s\n" + end_and_save(true) + "end 0\n", crc(l), relay);
  ASSERT_EQ(r.exit_code, 0) << r.err << r.log_text;
  const auto ch = output_changes(r);
  ASSERT_FALSE(ch.empty());
  const double t0 = ch.front().ms - 40.0;
  const auto report = lines_of(r.read_file("REPORT/plyr-t-1.rpt"));
  ASSERT_FALSE(report.empty()) << r.log_text;
  EXPECT_TRUE(report_track(report, "      B： ").empty());
  expect_same_track(report_track(report, "      C： "), bench_track(r, "C", t0, t0 + 3000), "C");
  expect_same_track(report_track(report, "      R： "), bench_track(r, "R", t0, t0 + 3000), "R");
  expect_same_track(report_track(report, "      A： "), bench_track(r, "A", t0, t0 + 3000), "A");
  EXPECT_EQ(r.log_of("testset").empty(), false);
}

TEST(InputLog, AfterOneHundredTwentyChangesAnInputIsDropped) {
  NEED_PROGRAM();
  // A changes 130 times, 20 ms apart, from 0.05 s; B closes at 2.8 s and opens at 2.9 s,
  // after A's log is full.
  std::vector<std::string> events;
  for (int n = 0; n < 130; ++n) {
    char e[64];
    std::snprintf(e, sizeof e, "event = %.3f A %s", 0.05 + 0.02 * n, n % 2 ? "open" : "close");
    events.push_back(e);
  }
  events.push_back("event = 2.800 B close");
  events.push_back("event = 2.900 B open");
  const std::string relay = script_relay(events);
  std::map<int, std::string> l{{state_line(1, DURATION), "4.000000"}};
  for (int i = 2; i <= 4; ++i) l[state_line(i, DURATION)] = "0.000000";
  auto r = run_seq(start_script() + "wait 17s\n" + end_and_save(true) + "end 0\n", crc(l), relay);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto report = lines_of(r.read_file("REPORT/plyr-t-1.rpt"));
  const auto a = report_track(report, "      A： ");
  const auto b = report_track(report, "      B： ");
  const auto ch = output_changes(r);
  ASSERT_FALSE(ch.empty());
  const double t0 = ch.front().ms - 40.0;
  const auto bench_a = bench_track(r, "A", t0, t0 + 4000);
  ASSERT_EQ(bench_a.size(), 130u);
  ASSERT_EQ(a.size(), 120u);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].closed, bench_a[i].closed) << i;
    EXPECT_NEAR(a[i].s * 1000.0, bench_a[i].s, 2 * TICK_MS + 0.5) << i;
  }
  expect_same_track(b, bench_track(r, "B", t0, t0 + 4000), "B");
  const auto dfg = lines_of(r.read_file("REPORT/plyr-t-1.dfg"));
  ASSERT_EQ(dfg.size(), 1129u);
  // Entry 120 of track A (its last) holds a time; nothing was written past it.
  EXPECT_GE(std::atof(dfg.at(160 + 2 * 120 + 1).c_str()), 0.0);
}

}   // namespace
