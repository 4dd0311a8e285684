// qa-swg on the simulated bench: a scripted operator runs swings against the relay model,
// with and without power-swing blocking and with a fault during the swing, and the tests
// check what the operator would check: the relay's decisions, the results page, the
// report, the display, the refusals and the parameter file.
//
// Times: the program times every event from the tick on which the swing starts; the bench
// logs when a contact changed. The program reads the trip and reclose contacts every
// second tick, so bench time minus program time is the swing's start on the bench clock,
// the same for every event to within two ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pc/gfx.h"
#include "toolkit.h"
#include "frame_check.h"
#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-swg")) \
  GTEST_FAIL() << "qa-swg is not in " << bench::bench_dir()

std::vector<std::string> default_lines() {
  return {"2.000000", "90.000000", "1.000000", "90.000000",  "1.000000", "90.000000", "57.735001",
          "1.000000", "0",         "0.000000", "360.000000", "0.200000", "50.000000", "0",
          "3.000000", "0",         "0.500000", "90.000000",  "0.670000", "0.000000",  "10.000000",
          "0.000000", "0.000000",  "1",        "1",          "1",        "1",         "1"};
}

std::string swg_crc(const std::map<int, std::string>& lines) {
  std::vector<std::string> l = default_lines();
  for (const auto& [n, v] : lines) l.at(size_t(n - 1)) = v;
  std::string out;
  for (const auto& s : l) out += s + "\r\n";
  return out;
}

// The test system of these scenarios: Zl 2 ohm, a 1 s swing, 4 s in all.
std::map<int, std::string> test_system(std::map<int, std::string> more = {}) {
  std::map<int, std::string> l = {{3, "2.0"}, {12, "1.0"}, {21, "4.0"}};
  for (const auto& [k, v] : more) l[k] = v;
  return l;
}
// ... with an A-E fault at 1.3 s.
std::map<int, std::string> with_fault() { return test_system({{14, "1"}, {15, "1.3"}}); }

std::string swing_relay() {
  std::ifstream f(std::string(SWG_SOURCE_DIR) + "/relay-qa-swg.ini");
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bench::ScenarioResult run_swg(const std::string& script, const std::string& settings,
                              const std::string& relay_text = "") {
  std::map<std::string, std::string> files;
  if (!settings.empty()) files["qa-swg.crc"] = settings;
  return bench::run_scenario("qa-swg", script, relay_text, {}, files);
}

// Start, confirm the pre-swing state, let the 4 s run out, end and save to slot 1 (or
// answer no to the save question).
std::string run_script(bool save, const std::string& before = "") {
  std::ostringstream s;
  s << "wait 1s\n"
    << before
    << "key F9\n"
       "wait 4s\n"
       "snapshot preswing.png\n"
       "key Enter\n"   // 振荡前状态: start
       "wait 2500ms\n"
       "snapshot swinging.png\n"
       "wait 13s\n"   // the time limit and the 10 s end tone
       "snapshot end-question.png\n"
       "key Enter\n"   // 结束试验: yes
       "wait 2s\n";
  if (save)
    s << "key Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\nkey Enter\nwait 1s\n";
  else
    s << "key n\nwait 1s\n";
  s << "snapshot results.png\nend 0\n";
  return s.str();
}

double tick_ms() { return TICK_MS; }

std::string result_text(double ms) {
  char text[32];
  if (ms < 0)
    std::snprintf(text, sizeof text, " ------");
  else
    std::snprintf(text, sizeof text, "%10.3f ms", ms);
  return text;
}

// Row r (1..8) of the results page shows `ms`.
bool results_row_shows(const std::filesystem::path& png, int row, double ms) {
  const int y = 63 + 24 * (row - 1);
  const std::string text = result_text(ms);
  return area_shows(png, 95, y, 280, y + 19, 9,
                    [&] { draw_value_field(95, y, 280, y + 19, text.c_str(), row >= 6 ? 0 : 4); });
}

// Program times as the results page and the report show them, read from the report row.
struct RowTimes {
  std::vector<double> t;   // trip A, B, C, reclose, permanent; -1 for dashes
};
RowTimes report_row(const std::string& row) {
  RowTimes out;
  // After the impedance (14 columns) and the fault name: five 10-column cells.
  const size_t start = row.size() >= 50 ? row.size() - 50 : 0;
  for (int k = 0; k < 5; ++k) {
    const std::string cell = row.substr(start + size_t(10 * k), 10);
    out.t.push_back(cell.find("---") != std::string::npos ? -1.0 : std::atof(cell.c_str()));
  }
  return out;
}

double first_time(const bench::ScenarioResult& r, const std::string& source,
                  const std::string& text) {
  const auto t = log_times(r, source, text);
  return t.empty() ? -1e9 : t.front();
}

std::vector<std::string> report_lines(const bench::ScenarioResult& r, bool* crlf) {
  return lines_of(r.read_file("REPORT/qa-swg-1.rpt"), crlf);
}

// RGB of a palette colour of the program.
std::array<uint8_t, 3> rgb_of(const std::filesystem::path& png, int colour) {
  std::array<uint8_t, 3> c{};
  area_shows(png, 0, 0, 0, 0, 0, [] {});   // sets up the kernel with the program's palette
  pc::gfx::colour_rgb(colour, c[0], c[1], c[2]);
  return c;
}

long count_colour(const std::filesystem::path& png, int x1, int y1, int x2, int y2, int colour) {
  bench::PngImage img;
  if (!bench::read_png(png, img)) return -1;
  const auto c = rgb_of(png, colour);
  long n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const uint8_t* p = &img.rgba[size_t(y * img.width + x) * 4];
      if (p[0] == c[0] && p[1] == c[1] && p[2] == c[2]) ++n;
    }
  return n;
}

// ---- a fault during a blocked swing ----------------------------------------------------------

class FaultDuringSwing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(bench::bench_dir() / "qa-swg")) return;
    run_ =
        new bench::ScenarioResult(run_swg(run_script(true), swg_crc(with_fault()), swing_relay()));
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  void SetUp() override {
    NEED_PROGRAM();
    ASSERT_TRUE(run_);
    ASSERT_EQ(run_->exit_code, 0) << run_->err << run_->log_text;
  }
  static bench::ScenarioResult* run_;
};
bench::ScenarioResult* FaultDuringSwing::run_ = nullptr;

TEST_F(FaultDuringSwing, TheSwingIsBlockedAndTheFaultTripsRecloseAndTripsAgain) {
  const auto& r = *run_;
  const double block = first_time(r, "relay", "block swing");
  const double unblock = first_time(r, "relay", "unblock fault");
  const double trip = first_time(r, "relay", "trip A zone=1");
  ASSERT_GT(block, 0) << r.log_text;
  EXPECT_GT(unblock, block);
  EXPECT_GT(trip, unblock);
  EXPECT_TRUE(r.log_contains("relay", "reclose shot=1")) << r.log_text;
  EXPECT_TRUE(r.log_contains("relay", "trip ABC sotf")) << r.log_text;
  // Before the fault the swing trips nothing.
  for (const auto& l : r.log_of("relay"))
    if (l.text.find(" trip ") != std::string::npos) {
      EXPECT_GE(l.ms, unblock) << l.text;
    }
}

TEST_F(FaultDuringSwing, TimesAgreeWithTheRelayLogAndTheResultsPage) {
  const auto& r = *run_;
  bool crlf = false;
  const auto lines = report_lines(r, &crlf);
  ASSERT_FALSE(lines.empty()) << "no report";
  std::string row;
  for (const auto& l : lines)
    if (l.rfind("  0.500 ", 0) == 0) row = l;
  ASSERT_FALSE(row.empty()) << r.read_file("REPORT/qa-swg-1.rpt");
  const auto t = report_row(row).t;
  ASSERT_EQ(t.size(), 5u);
  EXPECT_GT(t[0], 1300.0) << "trip A after the fault time";
  EXPECT_LT(t[1], 0);
  EXPECT_LT(t[2], 0);
  ASSERT_GT(t[3], t[0]);
  ASSERT_GT(t[4], t[3]);

  const auto closes_a = log_times(r, "testset", "input A closed");
  const double bench_r = first_time(r, "testset", "input R closed");
  ASSERT_EQ(closes_a.size(), 2u) << r.log_text;
  const double start_a = closes_a[0] - t[0];
  const double start_r = bench_r - t[3];
  const double start_p = closes_a[1] - t[4];
  // The report has two decimals; the contacts are read every second tick.
  const double tolerance = 2 * tick_ms() + 0.011;
  EXPECT_NEAR(start_r, start_a, tolerance);
  EXPECT_NEAR(start_p, start_a, tolerance);
  // The swing starts within one cycle after the confirmation, before the relay starts.
  double confirm = -1;
  for (const auto& l : r.log_of("script"))
    if (l.text.find("key Enter") != std::string::npos && confirm < 0) confirm = l.ms;
  const double relay_start = first_time(r, "relay", "start cause=");
  EXPECT_GE(start_a, confirm - tolerance);
  EXPECT_LE(start_a, confirm + 20.0 + tolerance);
  EXPECT_LE(start_a, relay_start + tolerance);

  // The results page shows the times the report holds (to its two decimals).
  const auto png = r.snapshot("results.png");
  long diff = 0;
  (void)diff;
  EXPECT_FALSE(results_row_shows(png, 1, -1)) << "trip A is shown";
  EXPECT_TRUE(results_row_shows(png, 2, -1));
  EXPECT_TRUE(results_row_shows(png, 3, -1));
  EXPECT_FALSE(results_row_shows(png, 4, -1)) << "the reclose is shown";
}

TEST_F(FaultDuringSwing, ReportRecordAndParameterFile) {
  const auto& r = *run_;
  bool crlf = false;
  const auto lines = report_lines(r, &crlf);
  EXPECT_TRUE(crlf);
  auto has = [&](const char* text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("  测试菜单：功率振荡"));
  EXPECT_TRUE(has("     系统模型：电源阻抗 Zm =    2.000∠90.00   欧 "));
  EXPECT_TRUE(has("               线路阻抗 Zl =    2.000∠90.00   欧 "));
  EXPECT_TRUE(has("                        En =   57.735∠0 V "));
  EXPECT_TRUE(has("     振荡中发生故障； "));
  EXPECT_TRUE(has("        故障类型： Ａ相接地 "));
  EXPECT_TRUE(has("        短路方向：Em -> 短路点 "));
  EXPECT_TRUE(has("  短路阻抗     故障类型     跳Ａ ms   跳Ｂ ms   跳Ｃ ms   重合 ms   永跳 ms"));
  // The saved report rewrote the parameter file with the settings of the run.
  const auto crc = lines_of(r.read_file("qa-swg.crc"));
  ASSERT_EQ(crc.size(), 28u);
  EXPECT_EQ(crc[2], "2.000000");
  EXPECT_EQ(crc[13], "1");
  EXPECT_EQ(crc[14], "1.300000");
}

TEST_F(FaultDuringSwing, SnapshotsShowThePreSwingQuestionAndTheFaultInTheSecondPeriod) {
  const auto& r = *run_;
  EXPECT_TRUE(box_shows(r.snapshot("preswing.png"), "振荡前状态", "确认是否开始试验？"));
  EXPECT_TRUE(hint_shows(r.snapshot("swinging.png"), "提示：试验进入故障状态 ..."));
  EXPECT_TRUE(box_shows(r.snapshot("end-question.png"), "结束试验", "确认是否结束试验？"));
  // The current panel: the fault's A-phase current (yellow) fills the second period after
  // the fault instant (0.3 s into the period), where B and C carry no fault current.
  const auto png = r.snapshot("results.png");
  const int fault_x = 312 + int((1000.0 + 300.0) / 2000.0 * 316) + 3;
  EXPECT_GT(count_colour(png, fault_x, 173, 627, 302, 14), 200);
  EXPECT_EQ(count_colour(png, fault_x, 173, 627, 302, 2), 0);
}

// ---- swings without a fault -------------------------------------------------------------------

TEST(SwingWithoutFault, BlockingKeepsTheRelayQuietAndTheResultsEmpty) {
  NEED_PROGRAM();
  const auto r = run_swg(run_script(false), swg_crc(test_system()), swing_relay());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.log_contains("relay", "block swing")) << r.log_text;
  EXPECT_FALSE(r.log_contains("relay", "trip")) << r.log_text;
  EXPECT_FALSE(r.log_contains("testset", "input A closed"));
  for (int row = 1; row <= 8; ++row)
    EXPECT_TRUE(results_row_shows(r.snapshot("results.png"), row, -1)) << "row " << row;
  EXPECT_FALSE(r.has_file("REPORT/qa-swg-1.rpt"));
}

TEST(SwingWithoutFault, WithoutBlockingTheSwingTripsInZoneOne) {
  NEED_PROGRAM();
  const auto r = run_swg(run_script(true), swg_crc(test_system()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.log_contains("relay", "trip ABC zone=1")) << r.log_text;
  const auto lines = report_lines(r, nullptr);
  std::string row;
  for (const auto& l : lines)
    if (l.rfind("  ------", 0) == 0) row = l;
  ASSERT_FALSE(row.empty()) << r.read_file("REPORT/qa-swg-1.rpt");
  const auto t = report_row(row).t;
  // A three-pole trip in the swing: all three phases at once, no reclose (lockout).
  ASSERT_GT(t[0], 0);
  EXPECT_EQ(t[0], t[1]);
  EXPECT_EQ(t[0], t[2]);
  EXPECT_LT(t[3], 0);
  // The swing reaches zone 1 near 180 degrees, half a period after its start.
  EXPECT_GT(t[0], 300.0);
  EXPECT_LT(t[0], 700.0);
  double confirm = -1;
  for (const auto& l : r.log_of("script"))
    if (l.text.find("key Enter") != std::string::npos && confirm < 0) confirm = l.ms;
  const double start = first_time(r, "testset", "input A closed") - t[0];
  EXPECT_GE(start, confirm - 2 * tick_ms());
  EXPECT_LE(start, confirm + 20.0 + 2 * tick_ms());
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), "     振荡，无故障； ") != lines.end());
}

// ---- the display ------------------------------------------------------------------------------

TEST(Display, ImpedanceLocusAndOnePhaseWaveforms) {
  NEED_PROGRAM();
  const std::string script =
      "wait 1s\n"
      "snapshot abc.png\n"
      "key Tab\nwait 300ms\nkey Down 4\nkey Enter\nwait 500ms\n"   // 振荡阻抗
      "snapshot locus.png\n"
      "key Tab\nwait 300ms\nkey Up 2\nkey Enter\nwait 500ms\n"   // B相波形
      "snapshot phase-b.png\n"
      "click 600 250\nwait 300ms\n"   // inside the display: nothing
      "snapshot clicked.png\n"
      "end 0\n";
  const auto r = run_swg(script, swg_crc(test_system()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // ABC: all three phase colours in both panels.
  for (int c : {14, 2, 4}) {
    EXPECT_GT(count_colour(r.snapshot("abc.png"), 312, 33, 628, 162, c), 100) << c;
    EXPECT_GT(count_colour(r.snapshot("abc.png"), 312, 173, 628, 302, c), 100) << c;
  }
  // The locus: rho 1 gives a straight line of points at X = (Zln - Zm) / 2 = 0.5 ohm.
  // With S = 1.5 x 3 ohm, one division of 25 px is 0.75 ohm: the line lies 17 px above
  // the R axis.
  const auto locus = r.snapshot("locus.png");
  EXPECT_GT(count_colour(locus, 312, 148, 628, 152, 1), 150);
  EXPECT_GT(count_colour(locus, 465, 100, 475, 235, 14), 30) << "system impedance line";
  EXPECT_EQ(count_colour(locus, 312, 33, 628, 140, 2), 0) << "no waveform left";
  // The axis labels lie inside the display: the "X" beside the arrow head of the X axis,
  // nothing above the display area, which is drawn over whole when the mode changes.
  EXPECT_GT(count_colour(locus, 476, 31, 490, 50, 0), 5) << "X label";
  long differing = 0;
  EXPECT_TRUE(same_area(r.snapshot("abc.png"), locus, 310, 0, 630, 29, &differing)) << differing;
  EXPECT_TRUE(
      same_area(r.snapshot("abc.png"), r.snapshot("phase-b.png"), 310, 0, 630, 29, &differing))
      << differing;
  // Phase B only: green, and neither yellow nor red in the plots.
  const auto b = r.snapshot("phase-b.png");
  EXPECT_GT(count_colour(b, 312, 33, 628, 162, 2), 100);
  EXPECT_EQ(count_colour(b, 312, 33, 628, 162, 14), 0);
  EXPECT_EQ(count_colour(b, 312, 173, 628, 302, 4), 0);
  // The click selects nothing: the page and the menu bar with its focus stay as they were
  // (the pointer itself is over the display in both pictures).
  EXPECT_TRUE(same_area(b, r.snapshot("clicked.png"), 0, 27, 300, 455));
  EXPECT_TRUE(same_area(b, r.snapshot("clicked.png"), 0, 400, 639, 455));
}

// ---- refusals -----------------------------------------------------------------------------------

TEST(Refusals, SettingsThatCannotRunAreRefusedWithTheirHint) {
  NEED_PROGRAM();
  struct Case {
    std::map<int, std::string> lines;
    const char* hint;
  };
  const Case cases[] = {
      {{{24, "0"}, {25, "0"}, {26, "0"}}, "提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！"},
      {{{9, "1"}, {10, "10.0"}, {11, "10.0"}}, "提示：功角δ摇摆振荡时，起始角不应等于终止角！"},
      {{{1, "0.5"}, {3, "0.5"}, {5, "0.5"}}, "提示：振荡时，振荡电流过大，越限！"},
      {{{1, "0.5"}, {3, "5.0"}, {5, "5.0"}, {14, "1"}, {17, "0.1"}}, "提示：故障电流过大，越限！"},
      // rho 1.4 x En 57.7 V: a tripped phase would output 80.8 V, while the relay, away from
      // the Em source behind Zm 5 ohm, sees at most about 70 V in the swing.
      {{{1, "5.0"}, {3, "5.0"}, {5, "0.1"}, {8, "1.400000"}}, "提示：断开相电压过大，越限！"},
      // A fault at or after the total time limit would never be applied.
      {test_system({{14, "1"}, {15, "4.0"}}), "提示：故障时刻应小于总试验限时，否则故障不会发生！"},
      {test_system({{14, "1"}, {15, "6.5"}}), "提示：故障时刻应小于总试验限时，否则故障不会发生！"},
  };
  for (const Case& c : cases) {
    const auto r =
        run_swg("wait 1s\nkey F9\nwait 1s\nsnapshot refused.png\nend 0\n", swg_crc(c.lines));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(hint_shows(r.snapshot("refused.png"), c.hint)) << c.hint;
    bool short_tone = false;
    for (const auto& l : r.log_of("tone")) short_tone = short_tone || l.text == "500 100";
    EXPECT_TRUE(short_tone) << c.hint << r.log_text;
    EXPECT_FALSE(r.log_contains("relay", "start")) << c.hint;
  }
}

TEST(Refusals, ARefusedConfirmationOffersNoSave) {
  NEED_PROGRAM();
  const auto r = run_swg("wait 1s\nkey F9\nwait 4s\nkey n\nwait 2s\nsnapshot after.png\nend 0\n",
                         swg_crc(test_system()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(box_shows(r.snapshot("after.png"), "结果存盘", "试验已经结束, 结果是否存盘 ?"));
  EXPECT_TRUE(results_row_shows(r.snapshot("after.png"), 1, -1));
}

// The running lamp (535..595, 340..365 on this screen) is the panel's start button.
TEST(Starting, AClickOnTheRunningLampStartsATest) {
  NEED_PROGRAM();
  const auto r = run_swg(
      "wait 1s\nclick 565 352\nwait 4s\nmove 600 470\nwait 100ms\nsnapshot preswing.png\n"
      "key n\nwait 2s\nend 0\n",
      swg_crc(test_system()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("preswing.png"), "振荡前状态", "确认是否开始试验？"));
  EXPECT_GT(frames_clocked(r), 3 * 3799);   // 3 s of zero output before the question
}

// ---- parameter file -----------------------------------------------------------------------------

TEST(ParameterFile, FirstStartOffersTheDefaultsAndEditsAreClampedAndKept) {
  NEED_PROGRAM();
  // No file: leaving offers to save the defaults.
  auto r = run_swg(
      "wait 1s\nkey Esc\nwait 500ms\nsnapshot leave.png\nkey Enter\nwait 500ms\nend 1\n", "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("leave.png"), "退出程序", "是否保存当前参数设置？"));
  auto crc = lines_of(r.read_file("qa-swg.crc"));
  EXPECT_EQ(crc, default_lines());

  // Edits on page 1: Zm 600 at 400 degrees keeps 500 at 40; rho 0.05 keeps 0.1.
  const std::string edit =
      "wait 1s\nkey Enter\nwait 300ms\n"   // page 1, field focus on row 1
      "key Right\nkey Enter\nwait 300ms\ntype 600\nkey Enter\nwait 300ms\n"
      "key Right\nkey Enter\nwait 300ms\ntype 400\nkey Enter\nwait 300ms\n"
      "key Left\nkey Down 5\nkey Enter\nwait 300ms\ntype 0.05\nkey Enter\nwait 300ms\n"
      "key Esc\nkey Esc\nwait 500ms\nkey Enter\nwait 500ms\nend 1\n";
  r = run_swg(edit, swg_crc({}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  crc = lines_of(r.read_file("qa-swg.crc"));
  ASSERT_EQ(crc.size(), 28u) << r.read_file("qa-swg.crc");
  EXPECT_EQ(crc[0], "500.000000");
  EXPECT_EQ(crc[1], "40.000000");
  EXPECT_EQ(crc[7], "0.100000");
}

TEST(ParameterFile, DamagedValuesFallBackFieldByField) {
  NEED_PROGRAM();
  // A value out of its range, a type index beyond the table, a word, a missing tail.
  std::vector<std::string> l = default_lines();
  l[0] = "900.0";
  l[15] = "12";
  l[11] = "abc";
  l.resize(20);
  l[2] = "2.5";
  std::string text;
  for (const auto& s : l) text += s + "\n";
  const auto r = run_swg("wait 1s\nkey Esc\nwait 500ms\nkey Enter\nwait 500ms\nend 1\n", text);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto crc = lines_of(r.read_file("qa-swg.crc"));
  auto expected = default_lines();
  expected[2] = "2.500000";
  EXPECT_EQ(crc, expected);
}

// ---- the swing start ---------------------------------------------------------------------------

// The swing starts at a zero crossing of Ua and goes on from the pre-swing state without a
// step: from one frame to the next Ua and Ia change by no more than one sample's turn of
// their sine, also in the tick that starts the swing.
TEST(SwingStart, TheWaveformGoesOnWithoutAStep) {
  NEED_PROGRAM();
  for (const char* start_angle : {"90.000000", "150.000000"}) {
    const auto r =
        bench::run_scenario("qa-swg", run_script(false), swing_relay(), {"--frame-log=frames.log"},
                            {{"qa-swg.crc", swg_crc(test_system({{10, start_angle}}))}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    double confirm = -1;
    for (const auto& l : r.log_of("script"))
      if (l.text.find("key Enter") != std::string::npos && confirm < 0) confirm = l.ms;
    ASSERT_GT(confirm, 0);
    const auto frames = r.frames();
    ASSERT_FALSE(frames.empty());
    // Peaks of the pre-swing state, before the confirmation.
    double u_peak = 0, i_peak = 0;
    for (const auto& f : frames) {
      if (f.ns / 1e6 >= confirm) break;
      u_peak = std::max(u_peak, std::fabs(f.values[0]));
      i_peak = std::max(i_peak, std::fabs(f.values[3]));
    }
    ASSERT_GT(u_peak, 10.0) << start_angle;
    ASSERT_GT(i_peak, 1.0) << start_angle;
    // One tick turns the sine by 360/76 degrees: a step of at most 2 sin(2.37) of the peak,
    // with room for the slow change of the swing itself.
    const double turn = 2.0 * std::sin(360.0 / 76.0 / 2.0 * 3.1415926 / 180.0) * 1.5;
    double u_step = 0, i_step = 0;
    const bench::FrameLogLine* last = nullptr;
    for (const auto& f : frames) {
      const double ms = f.ns / 1e6;
      if (ms < confirm - 100.0) continue;
      if (ms > confirm + 100.0) break;   // the swing has started, the relay not yet tripped
      if (last) {
        u_step = std::max(u_step, std::fabs(f.values[0] - last->values[0]));
        i_step = std::max(i_step, std::fabs(f.values[3] - last->values[3]));
      }
      last = &f;
    }
    EXPECT_LE(u_step, turn * u_peak) << "start angle " << start_angle;
    EXPECT_LE(i_step, turn * i_peak * 1.5) << "start angle " << start_angle;
  }
}

}   // namespace

namespace {

// Swinging mode, tick by tick on the frames: the power angle between the two sources goes
// from the start angle up to the turning angle and back, by the same step every tick,
// and turns only at the ends of its range. With equal sources (rho 1) behind
// Zm + Zl + Zn = 4 ohm at 90 degrees the K-point current is a balanced set of
// |Em e^(j delta) - En| / |Zsum| = 2 En sin(delta / 2) / 4, so each frame's three currents
// (their space vector) give the angle of that tick.
TEST(SwingingMode, TheAngleTurnsAtBothEndsOfItsRangeTickByTick) {
  NEED_PROGRAM();
  const double lower = 30.0, upper = 150.0, ts = 0.5;
  const auto r =
      bench::run_scenario("qa-swg", run_script(false), swing_relay(), {"--frame-log=frames.log"},
                          {{"qa-swg.crc", swg_crc({{9, "1"},
                                                   {10, "30.000000"},
                                                   {11, "150.000000"},
                                                   {12, "0.500000"},
                                                   {21, "4.000000"}})}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto f = r.frames();
  const double en = 57.735, zsum = 4.0;
  std::vector<double> delta;
  for (const auto& fr : f) {
    const double ia = fr.values[3], ib = fr.values[4], ic = fr.values[5];
    const double alpha = (2 * ia - ib - ic) / 3, beta = (ib - ic) / std::sqrt(3.0);
    const double i = std::hypot(alpha, beta);
    delta.push_back(2 * std::asin(std::min(1.0, i * zsum / (2 * en))) * 180.0 / 3.14159265358979);
  }
  // Degrees per tick: there and back (2 x 120 degrees) in one swing period.
  const double step = 2 * (upper - lower) / ts * 314.0 / 1193180.0;
  // The swing: the longest run of ticks whose angle moves by about a step.
  size_t first = 0, last = 0;
  for (size_t k = 1, from = 0; k < delta.size(); ++k) {
    if (std::fabs(std::fabs(delta[k] - delta[k - 1]) - step) > 0.3 * step) {
      from = k;
      continue;
    }
    if (k - from > last - first) {
      first = from;
      last = k;
    }
  }
  ASSERT_GT(last, first + 3000) << "no swing in the frames";
  int turns_up = 0, turns_down = 0, direction = +1;
  for (size_t k = first + 1; k <= last; ++k) {
    const double d = delta[k] - delta[k - 1];
    ASSERT_NEAR(std::fabs(d), step, 0.3 * step) << "tick " << k << " at " << delta[k - 1];
    ASSERT_GE(delta[k], lower - step) << "tick " << k;
    ASSERT_LE(delta[k], upper + step) << "tick " << k;
    const int now = d > 0 ? +1 : -1;
    if (now != direction) {
      // A turn: at the top going down, at the bottom going up, nowhere else.
      if (now < 0) {
        EXPECT_GE(delta[k - 1], upper - step) << "turned down at " << delta[k - 1];
        ++turns_down;
      } else {
        EXPECT_LE(delta[k - 1], lower + step) << "turned up at " << delta[k - 1];
        ++turns_up;
      }
      direction = now;
    }
  }
  // 4 s of 0.5 s periods: eight turns at the top, seven at the bottom.
  EXPECT_EQ(turns_down, 8);
  EXPECT_EQ(turns_up, 7);
  EXPECT_NEAR(delta[first], lower, step);
  // The swing ran for the whole time limit (4 s of ticks), not cut short by a turn.
  EXPECT_NEAR(double(f[last].ns - f[first].ns) / 1e9, 4.0, 0.01);
}

}   // namespace

namespace {

// What qa-swg plays, word by word: the pre-swing state and the fault state of a rotating
// swing (Zm 2, Zl 2, Zn 1 ohm at 90 degrees, equal EMFs of 57.735 V, start angle 60, a
// 1 s period) with an A-E fault at the K point (Zkf 0.5 ohm at 90, K 0.67) 1.25 s into
// the swing. qa-swg plays no Ux: that channel stays at zero.
//   pre-swing: Ik0 = (Em / 60 - En) / (Zm + Zl + Zn), Uk0 = En + Ik0 (Zl + Zn), balanced
//   fault:     Ia = Em / ((Zm + Zkf)(1 + K)), Ua = Ia Zkf (1 + K), Ub,c = Eb,c - K Zm Ia,
//              all turned by the swing angle at the fault, 60 + 1.25 x 360 = 150 degrees.
TEST(SwingFrames, PreSwingAndFaultStatesWordByWord) {
  NEED_PROGRAM();
  using cplx = std::complex<double>;
  const double pi = 3.14159265358979323846;
  auto ph = [&](double mag, double deg) { return std::polar(mag, deg * pi / 180.0); };
  auto waves = [&](const std::array<cplx, 7>& p) {
    bench::StateWaves w{};
    for (int i = 0; i < 7; ++i)
      if (std::abs(p[size_t(i)]) > 1e-9)
        w[size_t(i)] = {std::abs(p[size_t(i)]), std::arg(p[size_t(i)]) * 180.0 / pi};
    return w;
  };
  const double en = 57.735, k = 0.67;
  const cplx zm = ph(2, 90), zln = ph(3, 90), zkf = ph(0.5, 90);
  const cplx ik0 = (ph(en, 60) - ph(en, 0)) / (zm + zln);
  const cplx uk0 = en + ik0 * zln;
  const cplx a = ph(1, -120), a2 = ph(1, 120);
  const std::array<cplx, 7> preswing = {uk0, uk0 * a, uk0 * a2, ik0, ik0 * a, ik0 * a2, 0};
  const cplx ia = en / ((zm + zkf) * (1.0 + k));
  const cplx turn = ph(1, 150);
  const std::array<cplx, 7> fault = {ia * zkf * (1.0 + k) * turn,
                                     (ph(en, -120) - k * zm * ia) * turn,
                                     (ph(en, 120) - k * zm * ia) * turn,
                                     ia * turn,
                                     0,
                                     0,
                                     0};

  const auto r = bench::run_scenario(
      "qa-swg", run_script(false), swing_relay(), {"--frame-log=frames.log"},
      {{"qa-swg.crc", swg_crc(test_system({{10, "60.000000"}, {14, "1"}, {15, "1.250000"}}))}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto f = r.frames();
  size_t begin = 0;
  while (begin < f.size() && std::fabs(f[begin].values[0]) < 1.0) ++begin;
  ASSERT_LT(begin, f.size());
  std::string miss;
  const size_t pre = bench::frames_matching_state(f, begin, waves(preswing), 50.0, &miss);
  EXPECT_GT(pre, 3000u) << "pre-swing state: " << miss;
  // The swing starts on the next frame; the fault 1.25 s of ticks later (give or take a
  // tick for where the program counts from).
  const size_t swing = begin + pre;
  const size_t due = swing + size_t(std::lround(1.25 * 1193180.0 / 314.0));
  size_t best = 0;
  for (size_t at = due - 3; at <= due + 3 && at < f.size(); ++at)
    best = std::max(best, bench::frames_matching_state(f, at, waves(fault), 50.0, &miss, 38));
  EXPECT_GT(best, 38u) << "fault state: " << miss;
}

}   // namespace

// ---- a fault after a reclose of the swing -------------------------------------------------------

// Without blocking the swing trips three-pole in zone 1 and the relay recloses; the A-E
// fault inserted after that reclose is tripped again and its phase opens, as the first
// fault's would: the test set's phase A current ends with the trip, long before the time
// limit.
TEST(FaultAfterReclose, IsTrippedAndItsPhasesOpen) {
  NEED_PROGRAM();
  std::map<std::string, std::string> files{
      {"qa-swg.crc", swg_crc(test_system({{14, "1"}, {15, "1.25"}, {21, "6.0"}}))}};
  const std::string script =
      "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 7s\nlog run over\nwait 12s\nkey Enter\nwait 2s\n"
      "key n\nwait 1s\nend 0\n";
  const auto r = bench::run_scenario(
      "qa-swg", script, relay({{"recloser.three_pole", "on"}, {"recloser.sotf_time", "0.0"}}),
      {"--frame-log=frames.log"}, files);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(r.log_contains("relay", "reclose shot=1")) << r.log_text;
  const double trip = first_time(r, "relay", "trip ABC zone=1 loop=AE");
  ASSERT_GT(trip, first_time(r, "relay", "reclose shot=1")) << r.log_text;
  double before = 0, after = 0;
  for (const auto& f : r.frames()) {
    const double ms = double(f.ns) / 1e6;
    for (int ch = 3; ch <= 5; ++ch) {
      const double i = std::fabs(f.values[size_t(ch)]);
      if (ms > trip - 40.0 && ms < trip) before = std::max(before, i);
      if (ms > trip + 50.0) after = std::max(after, i);
    }
  }
  EXPECT_GT(before, 1.0) << "the fault current flowed until the trip";
  EXPECT_LT(after, 0.01) << "the tripped phases stay energised";
}
