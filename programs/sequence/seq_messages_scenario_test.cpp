// qa-seq on the bench: the refusals and the ways a test ends (states over the output
// limits, no at a confirmation, Esc and the running lamp, the end-state question, the
// high-current guard).
#include <gtest/gtest.h>

#include "seq_scenario_support.h"
#include "toolkit.h"

using namespace seq_test;

namespace {

#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-seq")) \
  GTEST_FAIL() << "qa-seq is not in " << bench::bench_dir()

struct Refusal {
  std::map<int, std::string> lines;
  const char* hint;
};

TEST(Refusals, AStateOverTheLimitsIsNotOutput) {
  NEED_PROGRAM();
  const Refusal cases[] = {
      // Constant Zs with a small source and fault impedance: far above 30 A in state 1.
      {{{LINE_FAULT_MODEL, "0"}, {LINE_ZS_MAG, "0.100000"}, {state_line(1, ZD_MAG), "0.100000"}},
       "提示：状态 1 计算出的短路电流太大, 请增大电源阻抗Zs, 或增大短路阻抗Zl!"},
      // Constant voltage: a fault voltage above the rated voltage.
      {{{LINE_FAULT_MODEL, "1"},
        {state_line(3, USC), "70.000000"},
        {state_line(3, ZD_MAG), "5.000000"}},
       "提示：状态 3 短路电压太大, 请减小短路电压!"},
      // Constant current: 30 A itself is within the limit, the fault voltage it drives
      // through 1.9 ohm is not.
      {{{LINE_RATED, "75.000000"},
        {state_line(1, ISC), "30.000000"},
        {state_line(1, ZD_MAG), "2.000000"}},
       "提示：状态 1 计算出的短路电压太大, 请减小短路电流, 或减小短路阻抗Zl!"},
  };
  for (const Refusal& c : cases) {
    auto r = run_seq("wait 1s\nkey F9\nwait 1s\nsnapshot refused.png\nend 0\n", crc(c.lines));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    long diff = 0;
    EXPECT_TRUE(hint_shows(r.snapshot("refused.png"), c.hint, &diff)) << c.hint << " " << diff;
    EXPECT_TRUE(r.log_contains("tone", "500 100"));
    // Nothing was output: the sample timer never ran (the one frame is the layer's safe
    // frame at exit).
    EXPECT_LE(frames_clocked(r), 1) << c.hint;
  }
}

TEST(Refusals, TheRatedVoltageIsAllowedWithConstantVoltage) {
  NEED_PROGRAM();
  auto r = run_seq("wait 1s\nkey F9\nwait 4s\nsnapshot first.png\nkey n\nwait 2s\nend 0\n",
                   crc({{LINE_FAULT_MODEL, "1"},
                        {state_line(1, USC), "57.735001"},
                        {state_line(1, ZD_MAG), "5.000000"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("first.png"), "开始试验", "确认是否开始试验？"));
}

TEST(Ending, NoAtTheFirstQuestionAfterACompleteRunOffersNoReport) {
  NEED_PROGRAM();
  // A complete run without saving, then a new start answered no at once.
  const std::string s = start_script() + "wait 14s\n" + end_and_save(false) +
                        "wait 1s\nkey F9\nwait 4s\nsnapshot zero.png\nkey n\nwait 2s\n"
                        "snapshot after-no.png\nkey F10\nwait 1s\nsnapshot f10.png\nend 0\n";
  auto r = run_seq(s);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      box_shows(r.snapshot("save-question.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
  EXPECT_TRUE(hint_shows(r.snapshot("zero.png"),
                         "提示: 当前输出为 0 状态，确认后进入起始状态，否则退出试验..."));
  EXPECT_FALSE(box_shows(r.snapshot("after-no.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
  // The earlier results were given up by the new start: F10 has nothing to save.
  EXPECT_FALSE(box_shows(r.snapshot("f10.png"), "结果存盘", "确认：将当前的试验结果存盘 ?"));
  EXPECT_FALSE(r.has_file("REPORT/plyr-t-1.rpt"));
}

TEST(Ending, EscAndTheRunningLampStopARun) {
  NEED_PROGRAM();
  std::map<int, std::string> l{{state_line(1, DURATION), "20.000000"}};
  for (const char* stop : {"key Esc\n", "click 565 297\n"}) {
    const std::string s = start_script() + "wait 2s\n" + stop +
                          "wait 500ms\nsnapshot stop.png\nkey Enter\nwait 2s\n"
                          "snapshot stopped.png\nend 0\n";
    auto r = run_seq(s, crc(l));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(box_shows(r.snapshot("stop.png"), "结束试验", "确认是否结束试验？")) << stop;
    EXPECT_FALSE(box_shows(r.snapshot("stopped.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"))
        << stop;
    // The run stopped at once, long before state 1 was over: the state never ended
    // (no other state's outputs), and the stop opened output 1 again.
    const auto ch = output_changes(r);
    ASSERT_EQ(ch.size(), 2u) << stop;
    EXPECT_EQ(ch[0].outputs, 0x1);
    EXPECT_EQ(ch[1].outputs, 0x0);
  }
}

TEST(Ending, TheEndStateQuestionRepeatsUntilYes) {
  NEED_PROGRAM();
  const std::string s = start_script() + "wait 14s\nkey n\nwait 500ms\nsnapshot again.png\n" +
                        end_and_save(false) + "end 0\n";
  auto r = run_seq(s);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      box_shows(r.snapshot("again.png"), "结束试验", "试验已经进入结束状态, 是否结束试验？"));
  EXPECT_TRUE(
      box_shows(r.snapshot("save-question.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
}

TEST(Ending, HighCurrentGuardEndsTheRun) {
  NEED_PROGRAM();
  // 30 A in state 1 for 60 s: the guard allows 10 s.
  std::map<int, std::string> l{{state_line(1, ISC), "30.000000"},
                               {state_line(1, DURATION), "60.000000"}};
  auto r = run_seq(start_script() +
                       "wait 12s\nsnapshot guard.png\nkey Enter\nwait 1s\n"
                       "snapshot after.png\nend 0\n",
                   crc(l));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      box_shows(r.snapshot("guard.png"), "电流告警", "大电流输出超时限，程序已自动结束试验！"));
  EXPECT_FALSE(box_shows(r.snapshot("after.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
  // The guard acts 10 s into state 1; 1 s of zero output, then the short tone.
  const auto ch = output_changes(r);
  ASSERT_FALSE(ch.empty());
  const double t0 = ch.front().ms - 40.0;
  const auto tones = log_times(r, "tone", "500 100");
  ASSERT_EQ(tones.size(), 1u) << r.log_text;
  EXPECT_GE(tones[0] - t0, 11000.0);
  EXPECT_LE(tones[0] - t0, 12500.0);
}

TEST(Starting, AClickOnTheRunningLampStartsATest) {
  NEED_PROGRAM();
  auto r = run_seq(
      "wait 1s\nclick 565 297\nwait 4s\nmove 600 470\nwait 100ms\n"
      "snapshot first.png\nkey n\nwait 2s\nend 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("first.png"), "开始试验", "确认是否开始试验？"));
  // 3 s of zero output: the timer ran with every channel at 8000h.
  EXPECT_GT(frames_clocked(r), 3 * 3799);
  EXPECT_FALSE(r.log_contains("relay", "start cause="));
}

// Without a test set the program says so and ends with the code that says it could not
// run, as every other test program does (a launcher or a script must not take it for a
// normal end).
TEST(StartUp, NoParallelPortEndsWithTheMessageAndItsCode) {
  NEED_PROGRAM();
  auto r =
      bench::run_scenario("qa-seq", "wait 1s\nkey Enter\nwait 1s\nend 0\n", "", {"--lpt=none"});
  EXPECT_EQ(r.exit_code, EXIT_NO_LPT) << r.err;
  EXPECT_NE(r.out.find("No LPT is Available! Press any key to exit..."), std::string::npos)
      << r.out;
  EXPECT_FALSE(r.has_file("qa-seq.crc"));
}

TEST(Help, F1ShowsTheManual) {
  NEED_PROGRAM();
  if (!std::filesystem::exists(bench::bench_dir() / "HELP" / "qa-seq.hlp"))
    GTEST_FAIL() << "no HELP/qa-seq.hlp in " << bench::bench_dir();
  auto r = run_seq(
      "wait 1s\nkey F1\nwait 500ms\nmove 300 200\nwait 100ms\nsnapshot help.png\n"
      "key Esc\nwait 500ms\nend 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(hint_shows(
      r.snapshot("help.png"),
      "提示: 按 ↑、↓ 键逐行移动，按 PgUp、PgDn翻页，按 F8(Aux1)键打印(Epson)，ESC 键返回 ..."));
}

}   // namespace
