// qa-sat on the simulated bench: a scripted operator synchronises the clock from the GPS
// receiver, arms a run for a trigger minute and lets the minute pulse start the fault;
// the tests check what the operator would check: the clock, the results page, the report,
// the curve file and the times the bench recorded, the refusals and the parameter file.
//
// Times: the receiver runs on true time = the run's start time 08:00:00 + virtual time +
// --gps-offset. The program times from the tick in which the fault starts; the bench
// records when the relay model saw the first fault sample ("start") and when a contact
// changed, so a program time lies 2 to 3 ticks after the bench's contact time minus its
// start (as in the whole-scheme test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sat.h"
#include "toolkit.h"
#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-sat")) \
  GTEST_FAIL() << "qa-sat is not in " << bench::bench_dir()

std::vector<std::string> default_sat_lines() {
  return {"1.000000", "90.000000", "0.950000",  "0.950000", "90.000000", "1",         "0",
          "5.000000", "25.000000", "1",         "0",        "0",         "0.100000",  "0.000000",
          "0.000000", "30.000000", "5.000000",  "0.000000", "0.000000",  "0",         "1",
          "0.100000", "0.950000",  "90.000000", "1",        "0",         "5.000000",  "25.000000",
          "1",        "1",         "1",         "1",        "1",         "0.000000",  "a",
          "b",        "c",         "r",         "2",        "57.735001", "50.000000", "0.000000",
          "0.000000", "0.670000",  "0.000000",  "0.670000", "0.000000",  "0",         "0",
          "0",        "0",         "0"};
}

std::string sat_crc(const std::map<int, std::string>& lines = {}) {
  std::vector<std::string> l = default_sat_lines();
  for (const auto& [n, v] : lines)
    if (n >= 1 && n <= int(l.size())) l[size_t(n - 1)] = v;
  std::string out;
  for (const auto& s : l) out += s + "\r\n";
  return out;
}

bench::ScenarioResult run_sat(const std::string& script, const std::string& settings = sat_crc(),
                              std::vector<std::string> args = {},
                              const std::string& relay_text = "",
                              std::map<std::string, std::string> files = {}) {
  if (!settings.empty()) files["qa-sat.crc"] = settings;
  return bench::run_scenario("qa-sat", script, relay_text, args, files);
}

// Menu item 6 opens the GPS page; Enter on its row 6 synchronises the clock.
const char* const SYNC =
    "wait 1s\n"
    "key Right 5\n"   // menu items 2..6: each opens its page, the last the GPS page
    "key Enter\n"     // field focus, row 1
    "key Down 5\n"    // row 6, " ＧＰＳ对时"
    "key Enter\n"
    "wait 1500ms\n";

// After the sync at 08:00:0x, F9 arms for 08:02; the fault starts at the minute pulse
// (virtual 120 s) and the 5 s time limit, the 10 s end tone and the question follow.
// `save_keys`: the keys at the report picker and after it ("!" lines as they stand).
std::string default_run_script(const std::string& after_sync = "", bool save = true,
                               const std::vector<std::string>& save_keys = {"Enter"}) {
  std::ostringstream s;
  s << SYNC << "snapshot synced.png\n"
    << after_sync
    << "key Esc\n"
       "key F9\n"
       "wait 5s\n"
       "snapshot waiting.png\n"
       "wait 60s\n"   // past 08:01:02, the arm time
       "snapshot armed.png\n"
       "wait 69s\n"
       "snapshot end-question.png\n"
       "key Enter\n"   // 结束试验: yes
       "wait 2s\n";
  if (save) {
    s << "key Enter\n"   // 结果存盘: yes
         "wait 1s\n"
         "key Down\n"   // device number: to the confirm button
         "key Enter\n"
         "wait 1s\n";
    for (const auto& k : save_keys) {   // the first program report by default
      if (!k.empty() && k[0] == '!')
        s << k.substr(1) << "\n";
      else
        s << "key " << k << "\nwait 500ms\n";
    }
  } else {
    s << "key n\n";
  }
  s << "wait 1s\n"
       "snapshot results.png\n"
       "end 0\n";
  return s.str();
}

// The trigger fields of page 6 show this hour and minute.
bool trigger_shows(const std::filesystem::path& png, const char* hour, const char* minute) {
  const bool h = area_shows(png, 101, 207, 166, 226, 7,
                            [&] { draw_value_field(101, 207, 166, 226, hour, 4); });
  const bool m = area_shows(png, 201, 207, 266, 226, 7,
                            [&] { draw_value_field(201, 207, 266, 226, minute, 4); });
  return h && m;
}

double bench_time(const bench::ScenarioResult& r, const std::string& contact, int nth = 0) {
  const auto start = log_times(r, "relay", "start cause=");
  const auto t = log_times(r, "testset", "input " + contact);
  if (start.empty() || int(t.size()) <= nth) return -1e9;
  return t[size_t(nth)] - start.front();
}

void expect_program_time(double program_ms, double bench_ms, const char* what) {
  EXPECT_GE(program_ms, bench_ms + 2 * TICK_MS - 0.01) << what;
  EXPECT_LE(program_ms, bench_ms + 3 * TICK_MS + 0.01) << what;
}

std::vector<double> numbers_of(const std::vector<std::string>& lines, int first, int count) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(std::atof(lines.at(size_t(first - 1 + i)).c_str()));
  return out;
}

// ---- the default test, armed for a trigger minute -----------------------------------------

class DefaultRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(bench::bench_dir() / "qa-sat")) return;
    // The receiver is an hour ahead of the PC's clock until the synchronisation.
    run_ =
        new bench::ScenarioResult(run_sat(default_run_script(), sat_crc(), {"--gps-offset=3600"}));
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  void SetUp() override {
    NEED_PROGRAM();
    ASSERT_TRUE(run_);
    ASSERT_EQ(run_->exit_code, 0) << run_->err << run_->log_text;
    ASSERT_FALSE(run_->timed_out);
  }
  static bench::ScenarioResult* run_;
};
bench::ScenarioResult* DefaultRun::run_ = nullptr;

TEST_F(DefaultRun, TheReceiverSetsTheClock) {
  const auto& r = *run_;
  // The PC's clock started at 08:00:00; the receiver said 09:00:0x. The page shows the
  // synchronisation and a trigger time two minutes ahead of the receiver's time.
  const auto png = r.snapshot("synced.png");
  EXPECT_TRUE(area_shows(png, 101, 183, 286, 202, 7,
                         [] { draw_value_field(101, 183, 286, 202, " 已经对时...", 0); }));
  EXPECT_TRUE(trigger_shows(png, "     9", "     2"));
  EXPECT_TRUE(r.log_contains("gps", "COM1 set up 9600 baud, line control 03h")) << r.log_text;
  // The report is dated by the synchronised clock.
  const auto rpt = lines_of(r.read_file("REPORT/qa-sat-1.rpt"));
  ASSERT_GT(rpt.size(), 7u);
  EXPECT_EQ(rpt[6], "  测试时间：2025年 1月 1日 9时 2分");
}

TEST_F(DefaultRun, WaitsArmedAndStartsAtTheMinutePulse) {
  const auto& r = *run_;
  EXPECT_TRUE(hint_shows(r.snapshot("waiting.png"),
                         "提示：正在输出空载状态，故障时刻设定为  9 时  2 分......"));
  EXPECT_TRUE(hint_shows(
      r.snapshot("armed.png"),
      "提示：进入故障前的同步负荷状态，等待触发时刻ＧＰＳ的ＰＰＭ信号，准备启动故障 ..."));
  // The minute pulse of 09:01 came before the arm time and started nothing; the one of
  // 09:02 started the fault within one cycle (Ua at the closing angle 0).
  const auto pulse = log_times(r, "gps", "minute pulse 2025-01-01 09:02:00");
  const auto early = log_times(r, "gps", "minute pulse 2025-01-01 09:01:00");
  const auto start = log_times(r, "relay", "start cause=");
  ASSERT_EQ(pulse.size(), 1u);
  ASSERT_EQ(early.size(), 1u);
  ASSERT_FALSE(start.empty());
  EXPECT_GT(start.front(), pulse[0]);
  EXPECT_LE(start.front() - pulse[0], 20.0 + 3 * TICK_MS);
  // Output mode 1: the output contacts close with the fault start (delay 0), not before.
  const auto closed = log_times(r, "testset", "outputs F");
  ASSERT_FALSE(closed.empty());
  EXPECT_GE(closed.front(), pulse[0]);
  EXPECT_LE(closed.front(), start.front() + 2 * TICK_MS);
}

TEST_F(DefaultRun, TripAndRecloseAgreeWithTheBench) {
  const auto& r = *run_;
  EXPECT_TRUE(r.log_contains("relay", "trip A zone=1 loop=AE")) << r.log_text;
  EXPECT_TRUE(r.log_contains("relay", "reclose shot=1"));
  EXPECT_TRUE(r.log_contains("relay", "trip ABC sotf"));
  bool crlf = false;
  const auto dfg = lines_of(r.read_file("REPORT/qa-sat-1.dfg"), &crlf);
  ASSERT_EQ(dfg.size(), 200u);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(dfg[0], "plyr");
  const auto t = numbers_of(dfg, 98, 11);   // trips A B C, reclose, a b c, permanent, second
  expect_program_time(t[0], bench_time(r, "A closed"), "trip A");
  EXPECT_EQ(t[1], -1000.0);
  EXPECT_EQ(t[2], -1000.0);
  expect_program_time(t[3], bench_time(r, "R closed"), "reclose");
  EXPECT_NEAR(t[3] - t[0], bench_time(r, "R closed") - bench_time(r, "A closed"), TICK_MS + 0.01);
  for (int p = 0; p < 3; ++p)
    expect_program_time(t[size_t(8 + p)], bench_time(r, "A closed", 1), "second trip");
  EXPECT_EQ(t[7], std::max({t[8], t[9], t[10]}));
  // The end of the time limit: the long tone 5 s after the fault start, then the question.
  const auto tone = log_times(r, "tone", "500 10000");
  ASSERT_EQ(tone.size(), 1u);
  EXPECT_NEAR(tone[0] - log_times(r, "relay", "start cause=").front(), 15000.0, 2.0);
  const auto q = r.snapshot("end-question.png");
  EXPECT_TRUE(box_shows(q, "结束试验", "确认结束试验？"));
  EXPECT_TRUE(hint_shows(q, "提示：试验结束时间到, 测试装置输出空载状态  (PT位于母线侧)..."));
}

TEST_F(DefaultRun, ResultsPageAndReportHoldTheTimes) {
  const auto& r = *run_;
  const auto dfg = lines_of(r.read_file("REPORT/qa-sat-1.dfg"));
  ASSERT_EQ(dfg.size(), 200u);
  const auto t = numbers_of(dfg, 98, 11);
  // Results page: trip A (row 1) and reclose (row 4) in red, second trip A (row 6) black.
  const auto png = r.snapshot("results.png");
  struct Row {
    int row;
    double ms;
    int x, colour;
  } rows[] = {
      {1, t[0], 121, 4}, {2, -1, 121, 4}, {4, t[3], 121, 4}, {5, t[7], 121, 4}, {6, t[8], 161, 0}};
  for (const Row& row : rows) {
    const int y = 73 + 24 * (row.row - 1);
    char text[32];
    if (row.ms < 0)
      std::snprintf(text, sizeof text, " ------");
    else
      std::snprintf(text, sizeof text, "%10.3f ms", row.ms);
    long diff = 0;
    EXPECT_TRUE(area_shows(
        png, 101, y - 9, 286, y + 6, 9,
        [&] { draw_text(row.x, y, 0, row.colour, text, TEXT_SMALL); }, &diff))
        << "row " << row.row << " differs in " << diff;
  }
  // The report: DOS text, the program's title lines, the unit signs of the PC character
  // set, the rule of 38 and the result row with the times of the curve file.
  bool crlf = false;
  const auto rpt = lines_of(r.read_file("REPORT/qa-sat-1.rpt"), &crlf);
  EXPECT_TRUE(crlf);
  ASSERT_GE(rpt.size(), 19u);
  EXPECT_EQ(rpt[5], "  测试菜单：同步对调");
  EXPECT_EQ(rpt[7], "     整定阻抗：1.000∠90.000 \xEA");
  EXPECT_EQ(rpt[9], "     负荷电流：0.000 A ，负荷功角：30.000 \xF8");
  EXPECT_EQ(rpt[10], "   **故障类型： Ａ相接地，正向故障，永久故障");
  EXPECT_EQ(rpt[11], "     直流分量： 不考虑直流分量");
  EXPECT_EQ(rpt[12], "     计算模型： 电流恒定，短路电流：5.000 A ");
  EXPECT_EQ(rpt[13], "   **故障转换： 无");
  std::string rule = " ";
  for (int i = 0; i < 38; ++i) rule += "─";
  rule += " ";
  EXPECT_EQ(rpt[14], rule);
  EXPECT_EQ(rpt[16], rule);
  char row[160];
  std::snprintf(row, sizeof row, "%-14s%s     %-8.2f  --------  --------  %-8.2f  %-8.2f",
                "  0.950 \xEA", " Ａ相接地", t[0], t[3], t[7]);
  EXPECT_EQ(rpt[17], row);
  EXPECT_EQ(rpt[18], rule);
}

// ---- reports -------------------------------------------------------------------------------------

TEST(Reports, CommonSlotAppendsWithoutACurveFile) {
  NEED_PROGRAM();
  const std::string before = "\r\n earlier record\r\n";
  auto r = run_sat(
      default_run_script("", true,
                         {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter",
                          "!wait 500ms", "!move 600 470", "!snapshot overwrite.png", "Enter"}),
      sat_crc(), {}, "", {{"REPORT/comm3.rpt", before}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto png = r.snapshot("overwrite.png");
  EXPECT_TRUE(box_shows(png, "报告保存", "此报告已经存在，是否覆盖？"));
  EXPECT_TRUE(
      hint_shows(png, "提示：是，则覆盖（删除以前的报告）；否，则添加（保留以前的报告）！"));
  const std::string text = r.read_file("REPORT/comm3.rpt");
  EXPECT_EQ(text.substr(0, before.size()), before);   // no: appended
  EXPECT_NE(text.find("  测试菜单：同步对调\r\n"), std::string::npos);
  EXPECT_EQ(text.find("ＶＯＲＮＡ"), std::string::npos);   // no new title lines
  for (const auto& f : r.new_files()) EXPECT_EQ(f.find(".dfg"), std::string::npos) << f;
  // The parameters were saved with the report.
  EXPECT_EQ(r.read_file("qa-sat.crc"), sat_crc());
}

TEST(Reports, FailedReportWriteIsReported) {
  NEED_PROGRAM();
  auto r = run_sat(
      default_run_script(
          "", true, {"Enter", "!wait 500ms", "!move 600 470", "!snapshot failed.png", "Enter"}),
      sat_crc(), {}, "", {{"REPORT/qa-sat-1.rpt/keep", "x"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      notice_shows(r.snapshot("failed.png"), "报告保存", "文件 REPORT\\qa-sat-1.rpt 写入失败！"));
  EXPECT_FALSE(r.has_file("REPORT/qa-sat-1.dfg"));
  EXPECT_TRUE(
      hint_shows(r.snapshot("results.png"), "提示：参数修改前，按 F10 键仍可保存当前的试验结果！"));
}

// ---- refusals and failures ---------------------------------------------------------------------

TEST(Refusals, NoReceiverFailsTheSyncAndTheStart) {
  NEED_PROGRAM();
  const std::string script = std::string(SYNC) +
                             "wait 1500ms\n"   // the 2 s time-out
                             "snapshot failed.png\n"
                             "key Esc\n"
                             "key F9\n"
                             "wait 1s\n"
                             "snapshot refused.png\n"
                             "end 0\n";
  auto r = run_sat(script, sat_crc(), {"--com1=none"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto failed = r.snapshot("failed.png");
  EXPECT_TRUE(hint_shows(failed, "提示：未能接收到ＧＰＳ同步信号！"));
  EXPECT_TRUE(area_shows(failed, 101, 183, 286, 202, 7,
                         [] { draw_value_field(101, 183, 286, 202, " 对时失败...", 4); }));
  EXPECT_TRUE(hint_shows(r.snapshot("refused.png"), "提示：试验前必须先进行ＧＰＳ对时！"));
  // One short tone for the failed sync, two for the refused start; nothing was output.
  EXPECT_EQ(log_times(r, "tone", "500 100").size(), 3u) << r.log_text;
  EXPECT_LE(frames_clocked(r), 1);
}

TEST(Refusals, AllTripContactsOff) {
  NEED_PROGRAM();
  const std::string script = std::string(SYNC) +
                             "key Esc\n"
                             "key F9\n"
                             "wait 1s\n"
                             "snapshot refused.png\n"
                             "end 0\n";
  auto r = run_sat(script, sat_crc({{29, "0"}, {30, "0"}, {31, "0"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      hint_shows(r.snapshot("refused.png"), "提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！"));
  EXPECT_EQ(log_times(r, "tone", "500 100").size(), 1u);
  EXPECT_LE(frames_clocked(r), 1);
}

TEST(Refusals, WrongPortSettingsGiveNoTime) {
  NEED_PROGRAM();
  struct Case {
    const char* name;
    std::map<int, std::string> lines;
    const char* setup;
  } cases[] = {
      {"4800 baud", {{49, "1"}}, "COM1 set up 4800 baud, line control 03h"},
      {"even parity", {{50, "2"}}, "COM1 set up 9600 baud, line control 1Bh"},
      {"COM2 without a receiver", {{48, "1"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r =
        run_sat(std::string(SYNC) + "wait 1500ms\nsnapshot failed.png\nend 0\n", sat_crc(c.lines));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    if (*c.setup) {
      EXPECT_TRUE(r.log_contains("gps", c.setup)) << r.log_text;
    }
    EXPECT_TRUE(hint_shows(r.snapshot("failed.png"), "提示：未能接收到ＧＰＳ同步信号！"));
    // The PC's clock was not changed: still 08:00.
    EXPECT_TRUE(r.log_contains("tone", "500 100"));
  }
}

TEST(Refusals, ThePortOfTheReceiverIsTheOneSetUp) {
  NEED_PROGRAM();
  // The receiver on COM2 and the port set to COM2: the sync works there.
  auto r = run_sat(std::string(SYNC) + "snapshot synced.png\nend 0\n", sat_crc({{48, "1"}}),
                   {"--com1=none", "--com2=gps-sim"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.log_contains("gps", "COM2 set up 9600 baud")) << r.log_text;
  EXPECT_TRUE(area_shows(r.snapshot("synced.png"), 101, 183, 286, 202, 7,
                         [] { draw_value_field(101, 183, 286, 202, " 已经对时...", 0); }));
}

TEST(Refusals, APortEditAfterTheSyncAsksForANewOne) {
  NEED_PROGRAM();
  // Synchronised, then the stop bits changed (row 4): the start is refused.
  const std::string script = std::string(SYNC) +
                             "key Up 2\n"
                             "key Enter\n"   // stop bits: two
                             "wait 300ms\n"
                             "snapshot edited.png\n"
                             "key Esc\n"
                             "key F9\n"
                             "wait 1s\n"
                             "snapshot refused.png\n"
                             "end 0\n";
  auto r = run_sat(script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(hint_shows(r.snapshot("refused.png"), "提示：试验前必须先进行ＧＰＳ对时！"));
  // Page 6 says so as soon as the setting changed.
  EXPECT_TRUE(area_shows(r.snapshot("edited.png"), 101, 183, 286, 202, 7,
                         [] { draw_value_field(101, 183, 286, 202, " 未经对时 !", 4); }));
  EXPECT_EQ(log_times(r, "tone", "500 100").size(), 2u);
  EXPECT_LE(frames_clocked(r), 1);
}

TEST(TriggerTime, EntryNeedsTheSyncFirst) {
  NEED_PROGRAM();
  const std::string script =
      "wait 1s\n"
      "key Right 5\n"
      "key Enter\n"
      "key Down 6\n"   // row 7, " 故障触发"
      "key Enter\n"
      "wait 300ms\n"
      "snapshot refused.png\n"
      "end 0\n";
  auto r = run_sat(script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(hint_shows(r.snapshot("refused.png"), "提示：请首先进行ＧＰＳ对时！"));
  EXPECT_EQ(log_times(r, "tone", "500 100").size(), 1u);
}

TEST(TriggerTime, KeeperMovesATimeThatFellBehind) {
  NEED_PROGRAM();
  // Synchronised at 08:00:02 the trigger time is 08:02; at second 30 it becomes 08:03.
  // An entered minute before it is replaced at once; an hour later passes the check.
  const std::string script = std::string(SYNC) +
                             "snapshot early.png\n"
                             "wait 28s\n"
                             "snapshot moved.png\n"
                             "key Down\n"
                             "key Right 2\n"   // the minute (column 3)
                             "key Enter\n"
                             "type 1\n"
                             "key Enter\n"
                             "wait 300ms\n"
                             "snapshot replaced.png\n"
                             "key Left\n"   // the hour (column 2)
                             "key Enter\n"
                             "type 9\n"
                             "key Enter\n"
                             "key Esc\n"
                             "key F9\n"
                             "wait 5s\n"
                             "snapshot later-hour.png\n"
                             "key Esc\n"
                             "wait 300ms\n"
                             "key Enter\n"   // 结束试验
                             "wait 2s\n"
                             "end 0\n";
  auto r = run_sat(script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(trigger_shows(r.snapshot("early.png"), "     8", "     2"));
  EXPECT_TRUE(trigger_shows(r.snapshot("moved.png"), "     8", "     3"));
  // The minute field keeps the focus.
  EXPECT_TRUE(area_shows(r.snapshot("replaced.png"), 201, 207, 266, 226, 7, [] {
    draw_value_field(201, 207, 266, 226, "     3", 4);
    const Rect focus{201, 207, 266, 226};
    highlight_rect(&focus);
  }));
  EXPECT_TRUE(hint_shows(r.snapshot("later-hour.png"),
                         "提示：正在输出空载状态，故障时刻设定为  9 时  3 分......"));
  // Stopped while waiting: the results page, no save offer, no fault.
  EXPECT_FALSE(r.log_contains("relay", "start cause="));
  EXPECT_EQ(log_times(r, "tone", "500 10000").size(), 0u);
}

// A typed trigger time is taken as typed, or refused with the reason and the time before
// kept: synchronised at 08:00:02, 19:02 lies 11 h ahead; 20:02 and 21:02 lie 12 h and more
// ahead, where a time of day can no longer be told from one that has gone by.
TEST(TriggerTime, ATypedTimeIsTakenOrRefusedWithAWord) {
  NEED_PROGRAM();
  struct Case {
    const char* hour;
    const char* shown;   // the hour field after the entry
    bool refused;
  };
  const Case cases[] = {{"19", "    19", false}, {"20", "     8", true}, {"21", "     8", true}};
  for (const Case& c : cases) {
    const std::string script = std::string(SYNC) +
                               "key Down\n"
                               "key Right\n"   // the hour (column 2)
                               "key Enter\n"
                               "type " +
                               c.hour +
                               "\n"
                               "key Enter\n"
                               "wait 300ms\n"
                               "snapshot typed.png\n"
                               "key Esc\n"
                               "wait 3s\n"
                               "snapshot later.png\n"
                               "key F9\n"
                               "wait 5s\n"
                               "snapshot waiting.png\n"
                               "key Esc\n"
                               "wait 300ms\n"
                               "key Enter\n"   // 结束试验
                               "wait 2s\n"
                               "end 0\n";
    auto r = run_sat(script);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const bool refusal =
        hint_shows(r.snapshot("typed.png"),
                   "提示：故障触发时刻设置有误，应大于当前时间至少２～３分钟，且在１２小时以内！");
    EXPECT_EQ(refusal, c.refused) << c.hour;
    EXPECT_EQ(log_times(r, "tone", "500 100").size(), c.refused ? 1u : 0u) << c.hour;
    // Whatever the field shows stays: the keeper does not replace it.
    EXPECT_TRUE(trigger_shows(r.snapshot("later.png"), c.shown, "     2")) << c.hour;
    const std::string hint = std::string("提示：正在输出空载状态，故障时刻设定为 ") +
                             (c.refused ? " 8" : "19") + " 时  2 分......";
    EXPECT_TRUE(hint_shows(r.snapshot("waiting.png"), hint.c_str())) << c.hour;
  }
}

// The stop question stays open across the arm minute and the trigger minute: the program
// sees that the trigger time has gone by, says so and offers to end the test or to wait
// for the next trigger time (the earliest one from then), which then starts the fault.
TEST(TriggerTime, APassedTriggerIsToldAndTheNextOneOffered) {
  NEED_PROGRAM();
  for (const bool next : {true, false}) {
    std::string script = std::string(SYNC) +
                         "key Esc\n"
                         "key F9\n"
                         "wait 50s\n"
                         "click 560 315\n"   // the running lamp: 结束试验?
                         "wait 75s\n"        // to 08:02:08, past the trigger minute
                         "key n\n"
                         "wait 1s\n"
                         "snapshot passed.png\n";
    if (next) {
      script +=
          "key n\n"   // wait for the next trigger time: 08:04
          "wait 2s\n"
          "snapshot next.png\n"
          "wait 125s\n"   // the fault at 08:04, its 5 s and the end tone
          "key Enter\n"   // 结束试验: yes
          "wait 2s\n"
          "key n\n"   // no save
          "wait 1s\n";
    } else {
      script +=
          "key Enter\n"   // end the test
          "wait 2s\n"
          "snapshot ended.png\n";
    }
    script += "end 0\n";
    auto r = run_sat(script);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(box_shows(r.snapshot("passed.png"), "触发时刻已过", "确认是否结束试验？")) << next;
    EXPECT_TRUE(hint_shows(r.snapshot("passed.png"),
                           "提示：触发时刻已过，未能启动故障！结束试验，或改在下一触发时刻？"))
        << next;
    // No fault at the missed minute pulse of 08:02.
    const auto starts = log_times(r, "relay", "start cause=");
    if (next) {
      EXPECT_TRUE(hint_shows(r.snapshot("next.png"),
                             "提示：正在输出空载状态，故障时刻设定为  8 时  4 分......"));
      ASSERT_FALSE(starts.empty()) << r.log_text;
      EXPECT_GE(starts.front(), 240000.0);
      EXPECT_LE(starts.front(), 240000.0 + 25.0);
      EXPECT_TRUE(r.log_contains("relay", "trip A"));
    } else {
      EXPECT_TRUE(starts.empty()) << r.log_text;
      EXPECT_FALSE(box_shows(r.snapshot("ended.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
    }
  }
}

// An edit of the load state is carried into the fault states, which ride on the load
// currents: Ib 3 A in the load state is still there, on the sound phase B, in the A-E fault.
TEST(Panel, ALoadEditIsCarriedIntoTheFaultState) {
  NEED_PROGRAM();
  const std::string edit =
      "key Tab\n"
      "key PgUp\n"     // the load state
      "key Down 4\n"   // Ib
      "key Enter\n"
      "wait 300ms\n"
      "type 3\n"
      "key Enter\n"
      "wait 300ms\n"
      "type -150\n"
      "key Enter\n"
      "wait 300ms\n";
  auto r = run_sat(default_run_script(edit, false), sat_crc(), {"--frame-log=frames.log"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(r.log_contains("relay", "trip A")) << r.log_text;
  // The fault starts at the minute pulse of 08:02 (virtual 120 s), within a cycle.
  double load_ib = 0, fault_ib = 0;
  for (const auto& f : r.frames()) {
    const double ms = double(f.ns) / 1e6;
    if (ms > 119900.0 && ms < 119980.0) load_ib = std::max(load_ib, std::fabs(f.values[4]));
    if (ms > 120030.0 && ms < 120070.0) fault_ib = std::max(fault_ib, std::fabs(f.values[4]));
  }
  EXPECT_NEAR(load_ib, 3.0, 0.05);
  EXPECT_NEAR(fault_ib, 3.0, 0.05);
}

TEST(StopRequest, StopWhileWaitingOffersNoSave) {
  NEED_PROGRAM();
  const std::string script = std::string(SYNC) +
                             "key Esc\n"
                             "key F9\n"
                             "wait 10s\n"
                             "click 560 315\n"   // the running lamp
                             "wait 300ms\n"
                             "snapshot ask.png\n"
                             "key Enter\n"
                             "wait 2s\n"
                             "snapshot results.png\n"
                             "end 0\n";
  auto r = run_sat(script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("ask.png"), "结束试验", "确认是否结束试验？"));
  EXPECT_FALSE(box_shows(r.snapshot("results.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
  EXPECT_FALSE(r.log_contains("relay", "start cause="));
  EXPECT_GT(frames_clocked(r), 3000);
  EXPECT_FALSE(r.has_file("REPORT/qa-sat-1.rpt"));
}

// ---- pages ---------------------------------------------------------------------------------------

TEST(Pages, PgDnStopsAtTheGpsPage) {
  NEED_PROGRAM();
  // Menu item 5 (the model page), PgDn: menu item 6 and the GPS page; PgDn again: nothing.
  auto r = run_sat(
      "wait 1s\nkey Right 4\nkey PgDn\nwait 300ms\nsnapshot p6.png\n"
      "key PgDn\nwait 300ms\nsnapshot again.png\nend 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto p6 = r.snapshot("p6.png");
  EXPECT_TRUE(area_shows(p6, 5, 33, 295, 58, 7, [] {
    draw_titled_panel(5, 33, 295, 233, 9, 11, "   ＧＰＳ同步对调 -- 通讯设置    ( 6/ 6 )");
  }));
  EXPECT_TRUE(area_shows(p6, 280, 428, 330, 447, 3, [] {
    draw_button(280, 428, 330, 447, 11, "ＧＰＳ", 1);
    const Rect item{280, 428, 330, 447};
    highlight_rect(&item);
  }));
  EXPECT_TRUE(same_area(p6, r.snapshot("again.png"), 0, 0, 639, 455));
}

TEST(Pages, PanelShowsTheLoopVoltageOfATwoPhaseEarthFault) {
  NEED_PROGRAM();
  // Fault type BC-E: the fault panel shows "Ubc=" with two decimals under the diagram.
  // The default fault: 5 A behind Zl = 0.95 ohm at 90 degrees, KL = 0.67, constant
  // current. Each faulted phase carries I at the angle of (Ep +- KL (Eb - Ec)) less the
  // line angle; the earth drops cancel between B and C, so Ubc = Zl (Ib - Ic):
  //   Eb - Ec = -j100, Eb + KL(Eb - Ec) = -28.8675 - j117.000 (-103.86 degrees),
  //   Ib = 5 / -193.86, Ic = 5 / 13.86, Ib - Ic = -9.7088, |Ubc| = 0.95 x 9.7088 = 9.22 V.
  auto r = run_sat("wait 1s\nsnapshot panel.png\nend 0\n", sat_crc({{6, "8"}, {25, "8"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const char* text = "9.22 V";
  EXPECT_TRUE(area_shows(r.snapshot("panel.png"), 556, 174, 628, 212, 9, [&] {
    draw_text(560, 176, 0, 0, "故障电压", TEXT_SMALL);
    draw_text(560, 188, 0, 0, "Ubc=", TEXT_SMALL);
    draw_text(560, 200, 0, 0, text, TEXT_SMALL);
  }));
}

TEST(Help, ManualIsGb2312WithDosLineEnds) {
  std::ifstream f(bench::bench_dir() / "HELP" / "qa-sat.hlp", std::ios::binary);
  if (!f) GTEST_FAIL() << "no HELP/qa-sat.hlp in " << bench::bench_dir();
  std::stringstream text;
  text << f.rdbuf();
  bool crlf = false;
  const auto lines = lines_of(text.str(), &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_GT(lines.size(), 40u);
  EXPECT_NE(text.str().find("ＧＰＳ对时"), std::string::npos);   // GB2312 bytes
}

// ---- parameter file --------------------------------------------------------------------------

TEST(ParameterFile, FirstStartWritesTheDefaults) {
  NEED_PROGRAM();
  auto r = run_sat(
      "wait 1s\nkey Esc\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 1s\nend 0\n", "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  bool crlf = false;
  const auto lines = lines_of(r.read_file("qa-sat.crc"), &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(lines, default_sat_lines());
}

TEST(ParameterFile, SerialSettingsAndNamesSurviveDamageAndASave) {
  NEED_PROGRAM();
  // COM2, 2400 baud, odd parity, names of a and r; a damaged data-bits line and a bad
  // stop-bits value fall back to their defaults; the file is saved after the edit of the
  // stop bits (row 4 of page 6).
  auto lines = sat_crc(
      {{35, "trip_a"}, {38, "close_r"}, {48, "1"}, {49, "2"}, {50, "1"}, {51, "7"}, {52, "x"}});
  const std::string script =
      "wait 1s\n"
      "key Right 5\n"
      "wait 300ms\n"
      "snapshot page6.png\n"
      "key Enter\n"
      "key Down 3\n"
      "key Enter\n"   // stop bits: two
      "key Esc\n"
      "key Esc\n"
      "wait 300ms\n"
      "key Enter\n"   // 退出程序
      "wait 300ms\n"
      "key Enter\n"   // 参数保存
      "wait 1s\n"
      "end 0\n";
  auto r = run_sat(script, lines);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto png = r.snapshot("page6.png");
  const char* const shown[5] = {" ＣＯＭ２", " ２４００", " 奇校验", " １", " ８"};
  for (int row = 1; row <= 5; ++row) {
    const int y = 63 + 24 * (row - 1);
    EXPECT_TRUE(area_shows(png, 101, y, 286, y + 19, 7,
                           [&] { draw_value_field(101, y, 286, y + 19, shown[row - 1], 0); }))
        << "row " << row;
  }
  const auto saved = lines_of(r.read_file("qa-sat.crc"));
  ASSERT_EQ(saved.size(), 52u);
  EXPECT_EQ(saved[34], "trip_a");
  EXPECT_EQ(saved[37], "close_r");
  EXPECT_EQ(std::vector<std::string>(saved.begin() + 47, saved.end()),
            (std::vector<std::string>{"1", "2", "1", "1", "0"}));
}

}   // namespace
