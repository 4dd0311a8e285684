// qa-zsq on the simulated bench against the relay model's zero-sequence stages
// (relay-qa-zsq.ini: distance off, stages 15, 10, 5, 5 A with 0, 0.9, 1.6, 10 s,
// directional). A scripted operator runs the items, and the tests check what the
// operator would check: the times of the report against the relay's logged decisions,
// the judged stage against the stage that tripped, the output modes, the refusals and
// the parameter file.
//
// Times: the program times from the tick that starts the fault; the relay logs its
// decisions from the sample that started its start element. As in the distance test a
// program time lies 3 to 4 ticks after the relay's time since that start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "pc/gfx.h"
#include "item_scenario_support.h"
#include "scenario.h"
#include "toolkit.h"
#include "ws_scenario_support.h"
#include "zseq.h"

namespace {

using namespace item_test;

#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-zsq")) \
  GTEST_FAIL() << "qa-zsq is not in " << bench::bench_dir()

// qa-zsq.crc as the program writes its defaults.
const std::vector<std::string>& default_lines() {
  static const std::vector<std::string> l = {
      "15.000000", "10.000000", "5.000000", "5.000000", "57.735001", "50.000000", "0",
      "0",         "0.000000",  "0.000000", "1.100000", "0",         "1.050000",  "1",
      "0.700000",  "0",         "0.950000", "1",        "1.100000",  "0",         "1.050000",
      "1",         "0.700000",  "0",        "0.950000", "1",         "1.100000",  "0",
      "1.050000",  "1",         "0.700000", "0",        "0.950000",  "1",         "1.100000",
      "0",         "1.050000",  "0",        "0.700000", "0",         "0.950000",  "0",
      "0",         "1",         "0",        "1",        "0",         "1",         "1.000000",
      "90.000000", "0.670000",  "0.000000", "0",        "1",         "0",         "0.000000",
      "20.000000", "5.000000",  "0.000000", "0.000000", "1",         "1",         "1",
      "1",         "1",         "0.000000", "0.000000", "0.900000",  "1.600000",  "10.000000"};
  return l;
}

std::vector<std::string> lines_with(const std::map<int, std::string>& lines, int keep = 70) {
  std::vector<std::string> l = default_lines();
  for (const auto& [n, v] : lines)
    if (n >= 1 && n <= int(l.size())) l[size_t(n - 1)] = v;
  l.resize(size_t(std::min<int>(keep, int(l.size()))));
  return l;
}

// qa-zsq.crc with the defaults, lines replaced by number (1-based); `keep` lines only.
std::string crc(const std::map<int, std::string>& lines = {}, int keep = 70) {
  std::string out;
  for (const auto& s : lines_with(lines, keep)) out += s + "\r\n";
  return out;
}

// The defaults with a pre-fault time of 1 s and a fault time limit of 3 s.
std::map<int, std::string> quick(std::map<int, std::string> more = {}) {
  more.emplace(57, "1.000000");
  more.emplace(58, "3.000000");
  return more;
}

// The bench's zero-sequence relay file, with lines added at its end.
std::string relay(const std::string& extra = "") {
  std::ifstream f(bench::bench_dir() / "relay-qa-zsq.ini");
  std::stringstream in;
  in << f.rdbuf();
  return in.str() + extra;
}

bench::ScenarioResult run_zsq(const std::string& script, const std::string& settings,
                              const std::string& relay_text = relay()) {
  std::map<std::string, std::string> files;
  if (!settings.empty()) files["qa-zsq.crc"] = settings;
  return bench::run_scenario("qa-zsq", script, relay_text, {}, files);
}

// F9, the confirmation, `run_s` seconds of items, the long tone, the save into report
// slot 1, the results list (bottom rows, then the top rows), Esc.
std::string run_script(double run_s) {
  std::ostringstream s;
  s << "wait 1s\nkey F9\nwait 4s\nsnapshot confirm.png\nkey Enter\n"
    << "wait " << int((run_s + 12.0) * 1000) << "ms\n"
    << "snapshot save-question.png\n"
       "key Enter\nwait 1s\n"             // 结果存盘: yes
       "key Down\nkey Enter\nwait 1s\n"   // device number: confirm
       "key Enter\nwait 1s\n"             // report picker: slot 1
       "snapshot results.png\n"
       "key PgUp\nwait 500ms\nsnapshot results-top.png\n"
       "key Esc\nwait 1s\nsnapshot after.png\nend 0\n";
  return s.str();
}

// Report rows: the five values of each item row (NOT_MEASURED for dashes).
std::vector<std::array<double, 5>> report_rows(const std::string& text) {
  return report_value_rows(text, true);
}

// What the relay did in one item, ms from the start of its start element at inception.
struct RelayItem {
  double start = 0;
  double trip = -1;     // first trip
  std::string phases;   // its poles
  int stage = 0;        // its stage
  double reclose = -1;
  double sotf = -1;          // the trip onto the re-applied fault
  std::vector<int> stages;   // every stage that tripped
};

// Items are told apart by their inception: a start at least 3.5 s after the one before
// (a start at the fault time limit, 3 s, or after a reclose belongs to the item).
std::vector<RelayItem> relay_items(const bench::ScenarioResult& r) {
  std::vector<RelayItem> out;
  for (const auto& l : r.log) {
    if (l.source != "relay") continue;
    const std::string& t = l.text;
    if (t.find("start cause=") != std::string::npos) {
      if (out.empty() || l.ms >= out.back().start + 3500.0) {
        RelayItem item;
        item.start = l.ms;
        out.push_back(item);
      }
      continue;
    }
    if (out.empty()) continue;
    RelayItem& item = out.back();
    const size_t trip = t.find(" trip ");
    if (trip != std::string::npos) {
      const size_t st = t.find("stage=");
      const int stage = st == std::string::npos ? 0 : std::atoi(t.c_str() + st + 6);
      item.stages.push_back(stage);
      if (t.find("sotf") != std::string::npos) {
        if (item.sotf < 0) item.sotf = l.ms - item.start;
      } else if (item.trip < 0) {
        item.trip = l.ms - item.start;
        item.stage = stage;
        const size_t p = trip + 6;
        item.phases = t.substr(p, t.find(' ', p) - p);
      }
    }
    if (t.find("reclose shot=") != std::string::npos && item.reclose < 0)
      item.reclose = l.ms - item.start;
  }
  return out;
}

// ---- screen areas --------------------------------------------------------------------------

// The red stage mark of display line `line` of the results list is `stage` (0: none).
long stage_mark_difference(const std::filesystem::path& png, int line, int stage) {
  const int y = 68 + 21 * line;
  return colour_mask_difference(png, 240, y - 8, 269, y + 8, 9, 4, [&] {
    if (stage == 0) return;
    char text[8];
    std::snprintf(text, sizeof text, "(%1d)", stage);
    draw_text(249, y, 0, 4, text, TEXT_SMALL);
  });
}

// A value of the item panel (row 0..6, column 0 magnitude, 1 angle) reads `text`.
bool panel_value_shows(const std::filesystem::path& png, int row, int column, const char* text) {
  const int y = 68 + 24 * row, x = column == 0 ? 366 : 466;
  return ws_test::area_shows(png, x, y + 1, x + 85, y + 16, 9,
                             [&] { draw_text(x, y + 10, 0, 0, text, TEXT_SMALL); });
}

// ---- the default item list -------------------------------------------------------------------

class DefaultRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(bench::bench_dir() / "qa-zsq")) return;
    run_ = new bench::ScenarioResult(run_zsq(run_script(18 * 4.0 + 2.0), crc(quick())));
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
  static std::vector<std::array<double, 5>> rows() {
    return report_rows(run_->read_file("REPORT/qa-zsq-1.rpt"));
  }
  static bench::ScenarioResult* run_;
};
bench::ScenarioResult* DefaultRun::run_ = nullptr;

// The multiple and stage of default item n (1..18): 1.05 and 0.95 x I1, I2, I3.
double default_multiple(int n) { return ((n - 1) / 3) % 2 == 0 ? 1.05 : 0.95; }
int default_stage(int n) { return (n - 1) / 6 + 1; }

TEST_F(DefaultRun, EveryItemsTimesAreTheRelays) {
  const auto r = rows();
  ASSERT_EQ(r.size(), 18u) << run_->read_file("REPORT/qa-zsq-1.rpt");
  const auto items = relay_items(*run_);
  ASSERT_EQ(items.size(), 18u) << run_->log_text;
  for (size_t n = 0; n < r.size(); ++n) {
    const auto& v = r[n];
    const RelayItem& it = items[n];
    const std::string what = "item " + std::to_string(n + 1);
    const bool tripped = v[0] >= 0 || v[1] >= 0 || v[2] >= 0;
    EXPECT_EQ(tripped, it.trip >= 0) << what;
    if (!tripped) {
      for (double x : v) EXPECT_EQ(x, -1000.0) << what;
      continue;
    }
    // Each pole the relay tripped has the relay's time, the others none.
    const bool all = it.phases == "ABC";
    for (int k = 0; k < 3; ++k) {
      const bool pole = all || it.phases == std::string(1, char('A' + k));
      if (pole)
        expect_program_time(v[size_t(k)], it.trip, what + " trip " + char('A' + k));
      else
        EXPECT_EQ(v[size_t(k)], -1000.0) << what << " pole " << k;
    }
    if (it.reclose >= 0)
      expect_program_time(v[3], it.reclose, what + " reclose");
    else
      EXPECT_EQ(v[3], -1000.0) << what;
    if (it.sotf >= 0)
      expect_program_time(v[4], it.sotf, what + " permanent trip");
    else
      EXPECT_EQ(v[4], -1000.0) << what;
  }
}

// 1.05 x a stage current trips that stage, 0.95 x it trips the next one (or none after
// stage III), and the program's judgement of the trip time names the stage that tripped.
TEST_F(DefaultRun, JudgedStageIsTheStageThatTripped) {
  const auto r = rows();
  ASSERT_EQ(r.size(), 18u);
  const auto items = relay_items(*run_);
  ASSERT_EQ(items.size(), 18u);
  zseq_settings.stage_times = {0.0f, 0.9f, 1.6f, 10.0f};
  for (int n = 1; n <= 18; ++n) {
    const RelayItem& it = items[size_t(n - 1)];
    const int stage = default_stage(n);
    const int expected = default_multiple(n) > 1.0 ? stage : stage + 1;
    const std::string what = "item " + std::to_string(n);
    if (expected > 3) {
      EXPECT_LT(it.trip, 0.0) << what;
      continue;
    }
    EXPECT_EQ(it.stage, expected) << what;
    for (int s : it.stages) EXPECT_EQ(s, expected) << what << ": a second stage tripped";
    for (int k = 0; k < 5; ++k)
      item_results[size_t(n)].values[size_t(k)] = float(r[size_t(n - 1)][size_t(k)]);
    EXPECT_EQ(zseq_judged_stage(int16_t(n)), expected) << what;
  }
}

TEST_F(DefaultRun, ResultsListMarksTheJudgedStage) {
  // After the run the list shows items 9..18; PgUp shows 1..10.
  const int judged[19] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 0, 0, 0};
  for (int line = 0; line < 10; ++line) {
    EXPECT_EQ(stage_mark_difference(run_->snapshot("results.png"), line, judged[9 + line]), 0)
        << "item " << 9 + line;
    EXPECT_EQ(stage_mark_difference(run_->snapshot("results-top.png"), line, judged[1 + line]), 0)
        << "item " << 1 + line;
  }
}

TEST_F(DefaultRun, ReportInDosTextWithSettingsAndRecord) {
  const std::string text = run_->read_file("REPORT/qa-zsq-1.rpt");
  bool crlf = false;
  const auto l = ws_test::lines_of(text, &crlf);
  EXPECT_TRUE(crlf);
  ASSERT_GE(l.size(), 40u);
  EXPECT_EQ(l[1], " ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************");
  auto has_line = [&](const char* s) {
    return std::find(l.begin(), l.end(), std::string(s)) != l.end();
  };
  EXPECT_TRUE(has_line("  测试菜单：零序保护"));
  EXPECT_TRUE(has_line("                     Ⅳ段    5.000 A"));
  EXPECT_TRUE(has_line("     时间定值：      Ⅰ段    0.000 秒"));
  EXPECT_TRUE(has_line("                     Ⅱ段    0.900 秒"));
  EXPECT_TRUE(has_line("                Ｃ相接地，正向故障"));
  EXPECT_TRUE(has_line("     故障性质：永久性故障"));
  EXPECT_TRUE(
      has_line("   项 目   ３Ｉ。    故 障    跳Ａ ms   跳Ｂ ms   跳Ｃ ms   重合 ms   永跳 ms"));
  // Item rows: multiple and stage, the fault current, the fault.
  int items = 0;
  for (const auto& s : l) {
    if (s.rfind("  1.05*I2  10.500  Ｂ相接地", 0) == 0) ++items;
    if (s.rfind("  0.95*I3  4.750   Ｃ相接地", 0) == 0) ++items;
  }
  EXPECT_EQ(items, 2);
  // The parameters are saved with the report.
  const auto crc_lines = ws_test::lines_of(run_->read_file("qa-zsq.crc"));
  EXPECT_EQ(crc_lines, lines_with(quick()));
}

TEST_F(DefaultRun, PanelListsTheItemsAndTheLongToneEndsTheRun) {
  EXPECT_TRUE(
      ws_test::box_shows(run_->snapshot("confirm.png"), "故障前状态", "确认是否开始试验？"));
  EXPECT_TRUE(ws_test::box_shows(run_->snapshot("save-question.png"), "结果存盘",
                                 "试验已经结束, 结果是否存盘 ?"));
  EXPECT_EQ(ws_test::log_times(*run_, "tone", "500 10000").size(), 1u) << run_->log_text;
}

// ---- residual-current output modes -----------------------------------------------------------

// One item, 1.05 x I1 with one fault, in an output mode.
std::map<int, std::string> one_item(int mode, int fault) {
  std::map<int, std::string> m = quick();
  m[7] = std::to_string(mode);
  for (int line : {18, 22, 26, 30, 34}) m[line] = "0";   // only point 1 stays on
  for (int t = 0; t < 3; ++t) m[44 + 2 * t] = t == fault ? "1" : "0";
  // Only the faulted phase's trip contact is read: its trip alone must open every output
  // that carries the current.
  for (int t = 0; t < 3; ++t) m[61 + t] = t == fault ? "1" : "0";
  return m;
}

std::string one_item_script() {
  return "wait 1s\nsnapshot panel.png\nkey F9\nwait 4s\nkey Enter\nwait 16s\n"
         "key n\nwait 1s\nsnapshot results.png\nkey Esc\nwait 1s\nend 0\n";
}

struct ModeCase {
  int mode, fault;
  const char* currents[3];   // panel magnitudes of Ia, Ib, Ic
  const char* angles[3];
  const char* faulted_voltage;
};

class OutputMode : public ::testing::TestWithParam<ModeCase> {};

// The panel shows the spread currents; the relay sees their sum as 3I0 and trips stage I;
// the trip of the faulted phase opens every output that carries the current, so the
// relay sees the current gone and drops its trip at once (a current left on one output
// would hold it until the fault time limit).
TEST_P(OutputMode, OutputsCarryTheResidualCurrentAndOpenTogether) {
  NEED_PROGRAM();
  const ModeCase c = GetParam();
  auto r = run_zsq(one_item_script(), crc(one_item(c.mode, c.fault)));
  ASSERT_EQ(r.exit_code, 0) << r.err << r.log_text;
  const auto png = r.snapshot("panel.png");
  for (int p = 0; p < 3; ++p) {
    EXPECT_TRUE(panel_value_shows(png, 3 + p, 0, c.currents[p])) << "current " << p;
    EXPECT_TRUE(panel_value_shows(png, 3 + p, 1, c.angles[p])) << "angle " << p;
  }
  EXPECT_TRUE(panel_value_shows(png, c.fault, 0, c.faulted_voltage));

  const auto items = relay_items(r);
  ASSERT_EQ(items.size(), 1u) << r.log_text;
  EXPECT_EQ(items[0].stage, 1);
  for (int s : items[0].stages) EXPECT_EQ(s, 1) << r.log_text;
  const auto pickups = ws_test::log_times(r, "relay", "pickup stage=1");
  EXPECT_FALSE(pickups.empty());
  // The times of the report are the relay's.
  const auto rows = report_rows(r.read_file("REPORT/qa-zsq-1.rpt"));
  EXPECT_TRUE(rows.empty()) << "no save was asked for";
  EXPECT_TRUE(ws_test::hint_shows(r.snapshot("results.png"),
                                  "提示: 按 ↑、↓ 键逐行移动，按 PgUp、PgDn翻页，ESC 键返回 ..."));
  const double trip = items[0].start + items[0].trip;
  double drop = -1;
  for (const auto& l : r.log)
    if (l.source == "relay" && l.ms > trip && drop < 0 &&
        l.text.find(" drop ") != std::string::npos && l.text.find("drop R") == std::string::npos)
      drop = l.ms;
  ASSERT_GE(drop, 0.0) << r.log_text;
  EXPECT_LT(drop - trip, 150.0) << "the outputs opened " << drop - trip << " ms after the trip";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OutputMode,
    ::testing::Values(ModeCase{1,
                               0,
                               {"   7.875 A", "   7.875 A", "   0.000 A"},
                               {" -90.000 \xF8", " -90.000 \xF8", "   0.000 \xF8"},
                               "  26.302 V"},
                      ModeCase{4,
                               1,
                               {"   5.250 A", "   5.250 A", "   5.250 A"},
                               {"-210.000 \xF8", "-210.000 \xF8", "-210.000 \xF8"},
                               "  26.302 V"},
                      ModeCase{2,
                               2,
                               {"   0.000 A", "   7.875 A", "   7.875 A"},
                               {"   0.000 \xF8", "  30.000 \xF8", "  30.000 \xF8"},
                               "  26.302 V"}),
    [](const ::testing::TestParamInfo<ModeCase>& i) {
      return "mode" + std::to_string(i.param.mode) + "_fault" + std::to_string(i.param.fault);
    });

// ---- refusals --------------------------------------------------------------------------------

struct RefusalCase {
  const char* what;
  std::map<int, std::string> lines;
  const char* hint;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, StartIsRefusedWithTheReason) {
  NEED_PROGRAM();
  const RefusalCase& c = GetParam();
  auto r = run_zsq("wait 1s\nkey F9\nwait 1s\nsnapshot refused.png\nend 0\n", crc(c.lines));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ws_test::hint_shows(r.snapshot("refused.png"), c.hint)) << c.what;
  // At most the layer's safe zero frame at the exit.
  EXPECT_LE(ws_test::frames_clocked(r), 1) << c.what << ": no output started";
  EXPECT_EQ(ws_test::log_times(r, "tone", "100").size(), 1u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Refusal,
    ::testing::Values(
        RefusalCase{"T1 = T2",
                    {{68, "0.000000"}},
                    "提示：零序保护的时间定值输入有误！ （ T4 > T3 > T2 > T1）"},
        RefusalCase{"T4 < T3",
                    {{70, "1.500000"}},
                    "提示：零序保护的时间定值输入有误！ （ T4 > T3 > T2 > T1）"},
        RefusalCase{"A, B, C off",
                    {{61, "0"}, {62, "0"}, {63, "0"}},
                    "提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！"},
        RefusalCase{"40 A on one output",
                    {{1, "20.000000"}, {13, "2.000000"}, {49, "0.500000"}},
                    "提示: 状态   1 的短路电流太大，请改变电流输出方式（两并或三并输出）!"},
        RefusalCase{"item 4 above 30 A",
                    {{1, "28.000000"}, {17, "1.100000"}, {49, "0.500000"}},
                    "提示: 状态   4 的短路电流太大，请改变电流输出方式（两并或三并输出）!"},
        RefusalCase{"fault voltage above rated",
                    {{49, "10.000000"}},
                    "提示: 状态   1 的短路电压太大，请减小短路电流，或减小短路阻抗Zl!"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) {
      return "case" + std::to_string(i.index);
    });

// The item refused on one output runs on two: the pre-fault state is offered.
TEST(Refusal, FortyAmperesOnTwoOutputsStart) {
  NEED_PROGRAM();
  auto r = run_zsq("wait 1s\nkey F9\nwait 4s\nsnapshot confirm.png\nkey n\nwait 2s\nend 0\n",
                   crc({{1, "20.000000"}, {13, "2.000000"}, {49, "0.500000"}, {7, "1"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ws_test::box_shows(r.snapshot("confirm.png"), "故障前状态", "确认是否开始试验？"));
  EXPECT_GT(ws_test::frames_clocked(r), 0);
  EXPECT_TRUE(ws_test::log_times(r, "relay", "start").empty()) << "no fault was played";
}

// ---- parameter file --------------------------------------------------------------------------

const char* const LEAVE_AND_SAVE =
    "key Esc\nwait 500ms\nkey Enter\nwait 500ms\nsnapshot save.png\nkey Enter\nwait 1s\nend 0\n";

TEST(ParameterFile, FirstStartWritesTheDefaultsOnLeaving) {
  NEED_PROGRAM();
  auto r = run_zsq(std::string("wait 1s\nsnapshot start.png\n") + LEAVE_AND_SAVE, "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ws_test::box_shows(r.snapshot("save.png"), "参数保存", "是否保存当前参数设置？"));
  bool crlf = false;
  EXPECT_EQ(ws_test::lines_of(r.read_file("qa-zsq.crc"), &crlf), default_lines());
  EXPECT_TRUE(crlf);
  // The panel's title numbers the 18 items in two-digit fields.
  EXPECT_TRUE(ws_test::area_shows(r.snapshot("start.png"), 312, 35, 628, 52, 7, [] {
    draw_titled_panel(310, 33, 630, 260, 9, 11, " ( 1/18) 测试项目：3I0=1.05＊I(1)，  Ａ相接地");
  })) << "title";
}

std::map<int, std::string> custom_lines() {
  return {{1, "40.000000"}, {2, "20.000000"},  {3, "8.000000"},  {4, "6.000000"},
          {5, "60.000000"}, {6, "49.500000"},  {7, "2"},         {8, "7"},
          {9, "12.500000"}, {10, "30.000000"}, {11, "1.200000"}, {12, "1"},
          {46, "0"},        {47, "1"},         {49, "2.000000"}, {50, "80.000000"},
          {51, "0.500000"}, {52, "0.100000"},  {53, "1"},        {54, "0"},
          {55, "1"},        {56, "45.000000"}, {57, "5.000000"}, {58, "4.000000"},
          {59, "0.100000"}, {60, "0.200000"},  {61, "2"},        {62, "0"},
          {63, "0"},        {64, "0"},         {65, "0"},        {66, "-0.500000"},
          {67, "0.100000"}, {68, "1.000000"},  {69, "2.000000"}, {70, "12.000000"}};
}

// Every value read is kept: an edit (permanent fault on page 4) and a save on leaving
// write the file back with only that line changed.
TEST(ParameterFile, ValuesSurviveASaveAndARestart) {
  NEED_PROGRAM();
  auto r = run_zsq(
      "wait 1s\nkey Right 3\nwait 500ms\nkey Enter\nkey Down\nkey Enter\nwait 500ms\n"
      "snapshot page4.png\nkey Esc\n" +
          std::string(LEAVE_AND_SAVE),
      crc(custom_lines()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto expected = custom_lines();
  expected[54] = "1";
  EXPECT_EQ(ws_test::lines_of(r.read_file("qa-zsq.crc")), lines_with(expected));
}

// A valid file leaves nothing to save: leaving asks only whether to leave.
TEST(ParameterFile, UnchangedSettingsAreNotOfferedForSaving) {
  NEED_PROGRAM();
  const std::string file = crc(custom_lines());
  auto r = run_zsq("wait 1s\nkey Esc\nwait 500ms\nkey Enter\nwait 1s\nend 0\n", file);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.read_file("qa-zsq.crc"), file);
  EXPECT_TRUE(r.log_contains("layer", "exit 0")) << r.log_text;
}

// Damaged values take their field's default, a short file keeps the defaults for what
// it lacks, and such a file is offered for saving.
TEST(ParameterFile, DamagedAndShortFilesFallBackFieldByField) {
  NEED_PROGRAM();
  std::map<int, std::string> damaged = {
      {1, "abc"},         {2, "nan"},      {3, "80.000000"},   // 80 A is beyond one output's 30 A
      {7, "9"},           {8, "3"},        {9, "inf"},
      {13, "0.000000"},   {44, "5"},       {50, "-400.000000"},
      {57, "500.000000"}, {58, "2.500000"}};
  auto r = run_zsq(std::string("wait 1s\n") + LEAVE_AND_SAVE, crc(damaged, 60));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ws_test::box_shows(r.snapshot("save.png"), "参数保存", "是否保存当前参数设置？"));
  // What survives: Ux source 3, the 2.5 s fault limit; everything else is a default.
  EXPECT_EQ(ws_test::lines_of(r.read_file("qa-zsq.crc")), lines_with({{8, "3"}, {58, "2.500000"}}));
}

// A stage current beyond one output is kept when the mode can drive it.
TEST(ParameterFile, StageCurrentUpToTheModesTotal) {
  NEED_PROGRAM();
  const std::map<int, std::string> lines = {{1, "80.000000"}, {7, "4"}};
  auto r = run_zsq(
      "wait 1s\nkey Right 3\nwait 500ms\nkey Enter\nkey Down\nkey Enter\n"
      "key Esc\n" +
          std::string(LEAVE_AND_SAVE),
      crc(lines));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto expected = lines;
  expected[54] = "0";
  EXPECT_EQ(ws_test::lines_of(r.read_file("qa-zsq.crc")), lines_with(expected));
}

TEST(Help, ManualIsGb2312WithDosLineEnds) {
  NEED_PROGRAM();
  std::ifstream f(bench::bench_dir() / "HELP" / "qa-zsq.hlp", std::ios::binary);
  std::stringstream in;
  in << f.rdbuf();
  bool crlf = false;
  const auto lines = ws_test::lines_of(in.str(), &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_GT(lines.size(), 50u);
  EXPECT_TRUE(contains(in.str(), "零序保护定值校验"));
  EXPECT_TRUE(contains(in.str(), "测试仪 ABC 三并输出"));
}

// ---- reports ------------------------------------------------------------------------------------

// One item run to its end, then the save with `picker` keys (after the device number).
std::string run_and_save(const std::string& picker) {
  return "key F9\nwait 4s\nkey Enter\nwait 16s\n"
         "key Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\n" +
         picker + "wait 1s\nkey Esc\nwait 1s\n";
}

int count_lines(const std::string& text, const char* line) {
  int n = 0;
  for (const auto& l : ws_test::lines_of(text))
    if (l == line) ++n;
  return n;
}

// New, appended (no at the overwrite question, its default), a common slot, then
// overwritten (yes); the picker starts on the slot saved last.
TEST(Report, NewAppendCommonSlotAndOverwrite) {
  NEED_PROGRAM();
  const std::string script =
      "wait 1s\n" + run_and_save("key Enter\n") +
      run_and_save("key Enter\nwait 500ms\nmove 630 300\nsnapshot overwrite.png\nkey Enter\n") +
      run_and_save("key Down 5\nkey Enter\n") + "snapshot second.png\n" +
      run_and_save("key Up 5\nkey Enter\nwait 500ms\nkey y\n") + "end 0\n";
  auto r = run_zsq(script, crc(one_item(0, 0)));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      ws_test::box_shows(r.snapshot("overwrite.png"), "报告保存", "此报告已经存在，是否覆盖？"));
  EXPECT_TRUE(
      ws_test::hint_shows(r.snapshot("overwrite.png"),
                          "提示：是，则覆盖（删除以前的报告）；否，则添加（保留以前的报告）！"));
  const char* title =
      " ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************";
  const std::string own = r.read_file("REPORT/qa-zsq-1.rpt");
  const std::string common = r.read_file("REPORT/comm1.rpt");
  EXPECT_EQ(count_lines(own, title), 1);
  EXPECT_EQ(count_lines(own, "  测试菜单：零序保护"), 1) << "overwritten by the fourth run";
  EXPECT_EQ(count_lines(common, "  测试菜单：零序保护"), 1);
  EXPECT_EQ(report_rows(own).size(), 1u);
  EXPECT_EQ(report_rows(common).size(), 1u);
  EXPECT_FALSE(r.has_file("REPORT/qa-zsq-2.rpt"));
}

TEST(Report, AppendKeepsTheEarlierRecord) {
  NEED_PROGRAM();
  const std::string script = "wait 1s\n" + run_and_save("key Enter\n") +
                             run_and_save("key Enter\nwait 500ms\nkey Enter\n") + "end 0\n";
  auto r = run_zsq(script, crc(one_item(0, 1)));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string own = r.read_file("REPORT/qa-zsq-1.rpt");
  EXPECT_EQ(count_lines(own, "  测试菜单：零序保护"), 2);
  const auto rows = report_rows(own);
  ASSERT_EQ(rows.size(), 2u) << own;
  // Both records hold the relay's trip of phase B in stage I.
  for (const auto& v : rows) EXPECT_GT(v[1], 15.0);
}

// A report that cannot be written is told by name; the results stay unsaved, so F10
// offers the save again.
TEST(Report, FailedWriteIsToldAndF10OffersTheSaveAgain) {
  NEED_PROGRAM();
  const std::string script =
      "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 16s\n"
      "key Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\nkey Enter\nwait 1s\n"
      "move 630 300\nsnapshot failed.png\nkey Enter\nwait 1s\nkey Esc\nwait 1s\n"
      "key F10\nwait 500ms\nmove 630 300\nsnapshot f10.png\nkey n\nwait 500ms\nend 0\n";
  bench::ScenarioResult r;
  {
    std::map<std::string, std::string> files = {{"qa-zsq.crc", crc(one_item(0, 2))},
                                                {"REPORT", "not a directory\r\n"}};
    r = bench::run_scenario("qa-zsq", script, relay(), {}, files);
  }
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ws_test::box_shows(r.snapshot("failed.png"), "报告保存",
                                 "文件 REPORT\\qa-zsq-1.rpt 写入失败！"));
  EXPECT_TRUE(
      ws_test::box_shows(r.snapshot("f10.png"), "结果存盘", "确认：将当前的试验结果存盘 ?"));
}

// ---- stop request and messages ---------------------------------------------------------------

// Esc during the second item, confirmed: the first item's row stays, the save is offered.
TEST(Run, StopRequestKeepsTheCompletedRows) {
  NEED_PROGRAM();
  const std::string script =
      "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 6s\n"
      "key Esc\nwait 500ms\nsnapshot stop.png\nkey Enter\nwait 2s\n"
      "snapshot save.png\nkey n\nwait 500ms\nsnapshot results.png\n"
      "key Esc\nwait 1s\nend 0\n";
  auto r = run_zsq(script, crc(quick()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ws_test::box_shows(r.snapshot("stop.png"), "结束试验", "确认是否结束试验？"));
  EXPECT_TRUE(
      ws_test::box_shows(r.snapshot("save.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
  // The list holds item 1 with its judged stage and nothing for item 2.
  EXPECT_EQ(stage_mark_difference(r.snapshot("results.png"), 0, 1), 0);
  EXPECT_EQ(stage_mark_difference(r.snapshot("results.png"), 1, 0), 0);
  EXPECT_EQ(relay_items(r).size(), 2u);
  EXPECT_EQ(ws_test::log_times(r, "tone", "500 10000").size(), 0u) << "no long tone after a stop";
}

TEST(Menu, ResultsWithoutATestAreRefused) {
  NEED_PROGRAM();
  auto r = run_zsq("wait 1s\nkey Left 4\nkey Enter\nwait 500ms\nsnapshot none.png\nend 0\n", crc());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ws_test::hint_shows(r.snapshot("none.png"), "提示：没有找到试验结果！"));
}

// ---- field editing ---------------------------------------------------------------------------

// A stage current is limited to what the output mode drives (30 A on one output, 90 A on
// three); toggling the direction of B-E rebuilds the items and shows item 1 again.
TEST(Pages, StageCurrentLimitFollowsTheModeAndFaultEditsRebuildTheItems) {
  NEED_PROGRAM();
  const std::string script =
      "wait 1s\nkey Enter\n"                                      // page 1, row 1
      "key Enter\nwait 200ms\ntype 50\nkey Enter\nwait 200ms\n"   // 50 A on one output: 30 A
      "key Down 4\nkey Enter\nwait 300ms\nkey Down 4\nkey Enter\nwait 300ms\n"   // three outputs
      "key Up 3\nkey Enter\nwait 200ms\ntype 50\nkey Enter\nwait 200ms\n"        // row 2: 50 A
      "key Esc\nkey Down 2\nkey Right 2\nwait 300ms\nmove 630 300\nsnapshot item3.png\n"
      "key Enter\nkey Down\nkey Right 2\nkey Enter\nwait 300ms\nsnapshot toggled.png\n"
      "key Esc\n" +
      std::string(LEAVE_AND_SAVE);
  auto r = run_zsq(script, crc());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = ws_test::lines_of(r.read_file("qa-zsq.crc"));
  EXPECT_EQ(lines, lines_with({{1, "30.000000"}, {2, "50.000000"}, {7, "4"}, {45, "1"}}));
  auto title_shows = [](const std::filesystem::path& png, const char* title) {
    return ws_test::area_shows(png, 312, 35, 628, 52, 7,
                               [title] { draw_titled_panel(310, 33, 630, 260, 9, 11, title); });
  };
  EXPECT_TRUE(
      title_shows(r.snapshot("item3.png"), " ( 3/18) 测试项目：3I0=1.05＊I(1)，  Ｃ相接地"));
  EXPECT_TRUE(
      title_shows(r.snapshot("toggled.png"), " ( 1/18) 测试项目：3I0=1.05＊I(1)，  Ａ相接地"));
}

// ---- reclose and the fault after it ------------------------------------------------------------

struct RecloseCase {
  const char* what;
  std::map<int, std::string> lines;
  bool second_trip;
  double close_delay_ms;
};

class Reclose : public ::testing::TestWithParam<RecloseCase> {};

// A permanent fault comes back after the close delay and its trip is the fifth column; a
// transient fault returns the pre-fault state and trips no more.
TEST_P(Reclose, FaultAfterTheRecloseAsSet) {
  NEED_PROGRAM();
  const RecloseCase& c = GetParam();
  auto lines = one_item(0, 0);
  for (const auto& [n, v] : c.lines) lines[n] = v;
  auto r = run_zsq("wait 1s\n" + run_and_save("key Enter\n") + "end 0\n", crc(lines));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto rows = report_rows(r.read_file("REPORT/qa-zsq-1.rpt"));
  ASSERT_EQ(rows.size(), 1u);
  const auto items = relay_items(r);
  ASSERT_EQ(items.size(), 1u) << r.log_text;
  const auto& v = rows[0];
  const RelayItem& it = items[0];
  expect_program_time(v[0], it.trip, std::string(c.what) + " trip A");
  expect_program_time(v[3], it.reclose, std::string(c.what) + " reclose");
  if (c.second_trip) {
    ASSERT_GE(it.sotf, 0.0) << r.log_text;
    expect_program_time(v[4], it.sotf, std::string(c.what) + " permanent trip");
    // The relay trips at once onto the fault the program applies after the close delay.
    EXPECT_GE(v[4] - v[3], c.close_delay_ms) << c.what;
    EXPECT_LE(v[4] - v[3], c.close_delay_ms + 40.0) << c.what;
  } else {
    EXPECT_LT(it.sotf, 0.0) << c.what;
    EXPECT_EQ(v[4], -1000.0) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Reclose,
    ::testing::Values(RecloseCase{"permanent", {}, true, 0.0},
                      RecloseCase{"permanent, close delay 0.5 s", {{60, "0.500000"}}, true, 500.0},
                      RecloseCase{"transient", {{54, "0"}}, false, 0.0}),
    [](const ::testing::TestParamInfo<RecloseCase>& i) {
      return "case" + std::to_string(i.index);
    });

// ---- results belong to their run ---------------------------------------------------------------

// A save at the end of the run, and F10 after edits of page 1 (the stage settings): the same report apart
// from its date line; the edits reach the parameter file.
TEST(RunSettings, ReportAfterEditsDescribesTheRun) {
  NEED_PROGRAM();
  const std::string run = "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 16s\n";
  const std::string save = "key Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\nkey Enter\nwait 1s\n";
  // The first menu button opens page 1; a click on the stage I current edits it: 2.
  const std::string edit =
      "key n\nwait 1s\nkey Esc\nwait 1s\nclick 30 437\nwait 500ms\nclick 165 73\nwait 500ms\n"
      "type 2\nkey Enter\nwait 300ms\nkey Esc\nwait 300ms\nsnapshot edited.png\n"
      "key F10\nwait 500ms\n";
  const std::string settings = crc(one_item(0, 0));
  const auto a = run_zsq(run + save + "end 0\n", settings);
  ASSERT_EQ(a.exit_code, 0) << a.err;
  const auto b = run_zsq(run + edit + save + "end 0\n", settings);
  ASSERT_EQ(b.exit_code, 0) << b.err;
  auto without_time = [](const std::string& text) {
    std::vector<std::string> out;
    for (const auto& l : lines_of(text))
      if (l.find("测试时间") == std::string::npos) out.push_back(l);
    return out;
  };
  const auto report_a = without_time(a.read_file("REPORT/qa-zsq-1.rpt"));
  ASSERT_GT(report_a.size(), 5u);
  EXPECT_EQ(without_time(b.read_file("REPORT/qa-zsq-1.rpt")), report_a);
  EXPECT_NE(b.read_file("qa-zsq.crc"), a.read_file("qa-zsq.crc")) << "the edits did not take";
}

// Leaving with the results of a run not saved asks whether to save them; yes saves them.
TEST(Leaving, UnsavedResultsAreOfferedForSaving) {
  NEED_PROGRAM();
  const std::string script =
      std::string("wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 16s\n") +
      "key n\nwait 1s\nkey Esc\nwait 1s\nkey Esc\nwait 500ms\nkey Enter\nwait 500ms\n"
      "snapshot leaving.png\nkey Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\nkey Enter\n"
      "wait 1s\nend 0\n";
  const auto r = run_zsq(script, crc(one_item(0, 0)));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(box_text_difference(r.snapshot("leaving.png"), "试验结果尚未存盘，是否存盘 ?"), 0);
  EXPECT_FALSE(report_value_rows(r.read_file("REPORT/qa-zsq-1.rpt")).empty());
}

}   // namespace

namespace {

bench::ScenarioOptions no_relay_option() {
  bench::ScenarioOptions o;
  o.relay_option = false;
  return o;
}

// Started without --relay, from a working directory laid out as the build does it (the
// launcher's children start the same way), the program takes the bench's relay file made
// for its default test: the first default item (1.05 x I1 on A-E) trips by stage 1, not
// by distance zone 1 of relay.ini, whose reach the default line lies on.
TEST(DefaultRelay, FirstItemTripsStageOneWithoutRelayOption) {
  NEED_PROGRAM();
  const auto r =
      bench::run_scenario("qa-zsq", "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 2500ms\nend 0\n", "",
                          {}, {{"qa-zsq.crc", crc(quick())}}, no_relay_option());
  ASSERT_EQ(r.exit_code, 0) << r.err << r.log_text;
  EXPECT_TRUE(r.log_contains("bench", "relay relay-qa-zsq.ini")) << r.log_text;
  const auto items = relay_items(r);
  ASSERT_FALSE(items.empty()) << r.log_text;
  EXPECT_GE(items[0].trip, 0.0) << r.log_text;
  EXPECT_EQ(items[0].stage, 1) << r.log_text;
  EXPECT_FALSE(r.log_contains("relay", "zone=")) << r.log_text;
}

}   // namespace
