// qa-ds on the simulated bench: a scripted operator runs the item list against the relay
// model, and the tests check what the operator would check: the times of the results
// list and the report against the times the bench recorded, the judged zones, the
// parameter file, and the refusals before a run.
//
// Times: the program times from the tick in which the fault starts; the bench records
// when the relay model saw the first fault sample ("start") and when it closed a contact.
// The first fault sample goes out one tick after inception and the model steps it one
// period later (report times carry two decimals); the program reads the trip contacts every second tick, and the tick that
// starts the fault already counts as fault time. A program time therefore lies 3 to 4
// ticks after the bench's contact time minus its start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "pc/gfx.h"
#include "item_scenario_support.h"
#include "scenario.h"
#include "toolkit.h"

namespace {

using namespace item_test;

#define NEED_PROGRAM()                                        \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-ds")) \
  GTEST_FAIL() << "qa-ds is not in " << bench::bench_dir()

const std::vector<std::string>& default_lines() {
  static const std::vector<std::string> l = item_test::ds_default_lines();
  return l;
}

// qa-ds.crc with the defaults, lines replaced by number (1-based); `keep` lines only.
std::string crc(const std::map<int, std::string>& lines = {}, int keep = 104) {
  return crc_from_defaults(default_lines(), lines, keep);
}

// The defaults with a short pre-fault time (1 s) and fault time limit (3 s).
std::map<int, std::string> quick(std::map<int, std::string> more = {}) {
  more.emplace(67, "1.000000");
  more.emplace(68, "3.000000");
  return more;
}

bench::ScenarioResult run_ds(const std::string& script, const std::string& settings) {
  std::map<std::string, std::string> files;
  if (!settings.empty()) files["qa-ds.crc"] = settings;
  return bench::run_scenario("qa-ds", script, "", {}, files);
}

// F9, the confirmation, `run_s` seconds of items, the long tone and the save into
// report slot 1, the results list, Esc.
std::string run_script(double run_s) {
  std::ostringstream s;
  s << "wait 1s\nkey F9\nwait 4s\nsnapshot confirm.png\nkey Enter\n"
    << "wait " << int((run_s + 12.0) * 1000) << "ms\n"
    << "snapshot save-question.png\n"
       "key Enter\nwait 1s\n"             // 结果存盘: yes
       "key Down\nkey Enter\nwait 1s\n"   // device number: confirm
       "key Enter\nwait 1s\n"             // report picker: slot 1
       "snapshot results.png\n"
       "key Esc\nwait 1s\nsnapshot after.png\nend 0\n";
  return s.str();
}

// Report rows: the five values of each item row (NOT_MEASURED for dashes).
std::vector<std::array<double, 5>> report_rows(const std::string& text) {
  return report_value_rows(text);
}

// One relay decision per item: the first trip after a start, and the start before it.
struct RelayTrip {
  double start_ms, trip_ms;
  int zone;
};
std::vector<RelayTrip> relay_first_trips(const bench::ScenarioResult& r) {
  std::vector<RelayTrip> out;
  double start = -1;
  for (const auto& l : r.log) {
    if (l.source != "relay") continue;
    if (l.text.find("start cause=") != std::string::npos) start = l.ms;
    const size_t t = l.text.find(" trip ");
    if (t == std::string::npos || l.text.find("sotf") != std::string::npos) continue;
    const size_t z = l.text.find("zone=");
    out.push_back({start, l.ms, z == std::string::npos ? 0 : std::atoi(l.text.c_str() + z + 5)});
  }
  return out;
}

// ---- the default item list -------------------------------------------------------------------

class DefaultRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(bench::bench_dir() / "qa-ds")) return;
    run_ = new bench::ScenarioResult(run_ds(run_script(21 * 4.0 + 2.0), crc(quick())));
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

TEST_F(DefaultRun, EveryItemsTripTimeIsTheRelays) {
  const auto rows = report_rows(run_->read_file("REPORT/qa-ds-1.rpt"));
  ASSERT_EQ(rows.size(), 21u) << run_->read_file("REPORT/qa-ds-1.rpt");
  const auto trips = relay_first_trips(*run_);
  size_t next = 0;
  for (size_t n = 0; n < rows.size(); ++n) {
    const auto& v = rows[n];
    const bool tripped = v[0] >= 0 || v[1] >= 0 || v[2] >= 0;
    // The three items at 1.05 x Z3 lie outside every zone.
    EXPECT_EQ(tripped, n < 18) << "item " << n + 1;
    if (!tripped) continue;
    ASSERT_LT(next, trips.size()) << "item " << n + 1;
    const RelayTrip& t = trips[next++];
    double first = 1e9;
    for (int k = 0; k < 3; ++k)
      if (v[size_t(k)] >= 0) first = std::min(first, v[size_t(k)]);
    expect_program_time(first, t.trip_ms - t.start_ms, "item " + std::to_string(n + 1));
  }
  EXPECT_EQ(next, trips.size()) << "the relay tripped for an item without a time";
}

TEST_F(DefaultRun, ReclosAndPermanentTripOfTheEarthFault) {
  // Item 1, A-E at 0.70 x Z1: phase A trips, the relay recloses after its dead time and
  // trips all three phases on the permanent fault.
  const auto rows = report_rows(run_->read_file("REPORT/qa-ds-1.rpt"));
  ASSERT_FALSE(rows.empty());
  double start = -1, reclose = -1, sotf = -1;
  for (const auto& l : run_->log) {
    if (l.source != "relay") continue;
    if (start < 0 && l.text.find("start cause=") != std::string::npos) start = l.ms;
    if (reclose < 0 && l.text.find("reclose shot=1") != std::string::npos) reclose = l.ms;
    if (sotf < 0 && l.text.find("trip ABC sotf") != std::string::npos) sotf = l.ms;
  }
  ASSERT_GE(sotf, 0) << run_->log_text;
  EXPECT_LT(rows[0][1], 0);
  EXPECT_LT(rows[0][2], 0);
  expect_program_time(rows[0][3], reclose - start, "reclose");
  expect_program_time(rows[0][4], sotf - start, "permanent trip");
}

TEST_F(DefaultRun, ResultsListJudgesTheZoneFromTheZoneTimes) {
  // After the run the list shows rows 12..21: 0.95 x Z2 ABC trips after T2 (zone 2), the
  // six items of 1.05 x Z2 and 0.95 x Z3 after T3 (zone 3), the last three have no zone.
  const auto png = run_->snapshot("results.png");
  const auto trips = relay_first_trips(*run_);
  ASSERT_EQ(trips.size(), 18u);
  for (int n = 12; n <= 21; ++n) {
    const int y = 68 + 21 * (n - 12);
    const int zone = n <= 18 ? trips[size_t(n - 1)].zone : 0;
    EXPECT_EQ(zone, n == 12 ? 2 : n <= 18 ? 3 : 0) << "relay zone of item " << n;
    char text[8];
    std::snprintf(text, sizeof text, "(%1d)", zone);
    const long diff = colour_mask_difference(png, 244, y - 12, 272, y + 8, 9, 4, [&] {
      if (zone) draw_text(249, y, 0, 4, text, TEXT_SMALL);
    });
    EXPECT_EQ(diff, 0) << "row of item " << n;
  }
}

TEST_F(DefaultRun, ReportInDosTextWithTheSettingsAndTheParametersSaved) {
  bool crlf = false;
  const std::string text = run_->read_file("REPORT/qa-ds-1.rpt");
  const auto lines = lines_of(text, &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_TRUE(contains(text, "  测试菜单：距离保护"));
  EXPECT_TRUE(
      contains(text, "     整定阻抗：相间Ⅰ段    1.000∠90.00   欧 ， 接地Ⅰ段    1.000∠90.00   欧"));
  EXPECT_TRUE(contains(text, "     时间定值：相间Ⅰ段    0.000 秒 ，         接地Ⅰ段    0.000 秒"));
  EXPECT_TRUE(contains(text, "     计算模型：电流恒定， Ⅰ段电流 10.000 A "));
  EXPECT_TRUE(contains(text, "     故障选择： Ａ相接地，正向故障"));
  EXPECT_TRUE(contains(text, "     故障性质：永久性故障"));
  EXPECT_TRUE(contains(text, "  0.95*Z2  2.850   Ａ相接地"));
  // The saved report also saved the settings.
  const auto crc_lines = lines_of(run_->read_file("qa-ds.crc"));
  ASSERT_EQ(crc_lines.size(), 104u);
  EXPECT_EQ(crc_lines[66], "1.000000");
  EXPECT_EQ(crc_lines[67], "3.000000");
}

TEST_F(DefaultRun, NewReportHasThreeEmptyLinesAfterItsTitle) {
  const auto lines = lines_of(run_->read_file("REPORT/qa-ds-1.rpt"));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "");
  EXPECT_TRUE(contains(
      lines[1], " ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************"));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "");
  EXPECT_TRUE(contains(lines[5], "  设备编号："));
}

// ---- the menu bar after page changes ------------------------------------------------------

// Every page's hint comes and goes with its page; the stroked font of page 7's hint
// ("... Kl＝Kx＋j 0 。") reaches row 421, the menu bar's top row. After a round of page
// changes back to page 1 the menu bar is what it was at the start.
TEST(MenuBar, NothingIsLeftInItAfterPageChanges) {
  NEED_PROGRAM();
  const struct {
    const char* name;
    const char* keys;
  } rounds[] = {
      {"the menu bar's arrows over every item", "key Left 11\n"},
      {"PgDn to page 7 and PgUp back", "key PgDn 6\nwait 300ms\nkey PgUp 6\n"},
      {"page 7 opened and left by Esc",
       "key Left 5\nkey Enter\nwait 300ms\nkey Esc\nkey Right 5\n"},
  };
  for (const auto& round : rounds) {
    const auto r = run_ds(std::string("wait 1s\nmove 300 300\nwait 300ms\nsnapshot start.png\n") +
                              round.keys + "wait 300ms\nsnapshot back.png\nend 0\n",
                          crc());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(region_difference(r.snapshot("start.png"), r.snapshot("back.png"), 0, 421, 639, 455),
              0)
        << round.name;
  }
}

// ---- a reverse fault -----------------------------------------------------------------------

TEST(Reverse, ReverseItemGivesNoTrip) {
  NEED_PROGRAM();
  // Only 0.70 x Z1 with a reverse A-E fault.
  std::map<int, std::string> l = quick();
  for (int k = 0; k < 16; ++k) l[18 + 2 * k] = "0";
  l[18] = "1";
  for (int t = 0; t < 7; ++t) l[50 + 2 * t] = "0";
  l[49] = "1";
  l[50] = "1";
  const auto r = run_ds(run_script(6.0), crc(l));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.log_contains("relay", "start cause=")) << r.log_text;
  EXPECT_FALSE(r.log_contains("relay", " trip ")) << r.log_text;
  const auto rows = report_rows(r.read_file("REPORT/qa-ds-1.rpt"));
  ASSERT_EQ(rows.size(), 1u);
  for (double v : rows[0]) EXPECT_EQ(v, -1000.0);
  EXPECT_TRUE(contains(r.read_file("REPORT/qa-ds-1.rpt"), "     故障选择： Ａ相接地，反向故障"));
}

// ---- a point that takes no part ---------------------------------------------------------------

TEST(PointFlags, OnlyAFlagOfOneTakesPart) {
  NEED_PROGRAM();
  // 0.70 x Z1 on, 0.95 x Z1 with the flag 2 (kept as it stands, it takes no part), the
  // rest off; A-E only: one item.
  std::map<int, std::string> l = quick();
  for (int k = 0; k < 16; ++k) l[18 + 2 * k] = "0";
  l[18] = "1";
  l[20] = "2";
  for (int t = 0; t < 7; ++t) l[50 + 2 * t] = "0";
  l[50] = "1";
  const auto r = run_ds(run_script(6.0), crc(l));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto rows = report_rows(r.read_file("REPORT/qa-ds-1.rpt"));
  EXPECT_EQ(rows.size(), 1u);
  const auto saved = lines_of(r.read_file("qa-ds.crc"));
  ASSERT_EQ(saved.size(), 104u);
  EXPECT_EQ(saved[19], "2");
}

// ---- leaving with unsaved results --------------------------------------------------------------

TEST(Leaving, UnsavedResultsAreOfferedForSaving) {
  NEED_PROGRAM();
  std::map<int, std::string> l = quick();
  for (int k = 0; k < 16; ++k) l[18 + 2 * k] = "0";
  l[18] = "1";
  for (int t = 0; t < 7; ++t) l[50 + 2 * t] = "0";
  l[50] = "1";
  // No at the end of the run; Esc out of the results list, Esc, yes to leaving, yes to
  // the results question, the device number, slot 1.
  const std::string script =
      "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 18s\nkey n\nwait 1s\nkey Esc\nwait 1s\n"
      "key Esc\nwait 500ms\nkey Enter\nwait 500ms\nsnapshot leaving.png\n"
      "key Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\nkey Enter\nwait 1s\nend 0\n";
  const auto r = run_ds(script, crc(l));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(box_text_difference(r.snapshot("leaving.png"), "试验结果尚未存盘，是否存盘 ?"), 0);
  EXPECT_EQ(report_rows(r.read_file("REPORT/qa-ds-1.rpt")).size(), 1u);
}

// The input enables follow the contacts page at once: with A, B and C turned off there
// (each list opened on its trip contact, Up to " 关闭"), F9 is refused before anything is
// output, as for a file that has them off.
TEST(ContactsPage, TripContactsTurnedOffThereRefuseTheRun) {
  NEED_PROGRAM();
  const std::string script =
      "wait 1s\nkey Right 5\nwait 200ms\nkey Enter\nwait 200ms\n"
      "key Enter\nwait 300ms\nkey Up\nkey Enter\nwait 300ms\n"
      "key Down\nkey Enter\nwait 300ms\nkey Up\nkey Enter\nwait 300ms\n"
      "key Down\nkey Enter\nwait 300ms\nkey Up\nkey Enter\nwait 300ms\n"
      "key Esc\nwait 200ms\nkey F9\nwait 1s\nsnapshot refused.png\nend 0\n";
  const auto r = run_ds(script, crc(quick()));
  expect_nothing_started(r);
  EXPECT_TRUE(
      hint_shows(r.snapshot("refused.png"), "提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！"));
}

// ---- the parameter file -----------------------------------------------------------------------

const char* const LEAVE =
    "wait 1s\nkey Esc\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\nend 0\n";

TEST(ParameterFile, FirstStartWritesTheDefaultsOnLeaving) {
  NEED_PROGRAM();
  const auto r = run_ds(LEAVE, "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  bool crlf = false;
  const auto lines = lines_of(r.read_file("qa-ds.crc"), &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(lines, default_lines());
}

TEST(ParameterFile, DamagedFileFallsBackFieldByField) {
  NEED_PROGRAM();
  // Bad values, a value out of its range, an index beyond its table, a missing tail.
  const std::map<int, std::string> damaged = {{1, "abc"},  {3, "4.000000"}, {18, "7"},   {20, "0"},
                                              {67, "nan"}, {68, "25.0"},    {71, "2"},   {72, "2"},
                                              {77, "9"},   {94, "8"},       {95, "12.5"}};
  const auto r = run_ds(LEAVE, crc(damaged, 100));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.read_file("qa-ds.crc"));
  ASSERT_EQ(lines.size(), 104u);
  std::vector<std::string> expected = default_lines();
  expected[2] = "4.000000";   // valid values are kept
  expected[17] = "7";         // a point flag other than 1: the point takes no part
  expected[19] = "0";
  expected[70] = "2";   // A is the three-phase trip contact, so B and C go off
  expected[71] = "0";
  expected[72] = "0";
  expected[94] = "12.500000";
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

TEST(ParameterFile, FailedWriteIsToldAndTheSaveOfferedAgain) {
  NEED_PROGRAM();
  // A directory where the parameter file should be: nothing can be read or written.
  const std::string script =
      "wait 1s\nkey Esc\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 500ms\n"
      "snapshot failed.png\nkey Enter\nwait 300ms\n"
      // Still running: leaving again offers the save again; no leaves without it.
      "key Esc\nwait 300ms\nkey Enter\nwait 300ms\nsnapshot again.png\nkey n\nwait 300ms\n"
      "snapshot late.png\n";
  const auto r = bench::run_scenario("qa-ds", script, "", {}, {{"qa-ds.crc/keep", ""}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const long diff = box_text_difference(r.snapshot("failed.png"), "文件 qa-ds.crc 写入失败！");
  EXPECT_EQ(diff, 0);
  const long again = box_text_difference(r.snapshot("again.png"), "是否保存当前参数设置？");
  EXPECT_EQ(again, 0);
  // The program ended by itself after the second answer.
  EXPECT_FALSE(r.has_file("snapshots/late.png"));
}

// ---- refusals before a run -------------------------------------------------------------------

struct Refusal {
  const char* name;
  std::map<int, std::string> lines;
  const char* hint;
};

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, NothingIsOutputAndTheHintSaysWhy) {
  NEED_PROGRAM();
  const auto r =
      run_ds("wait 1s\nkey F9\nwait 1s\nsnapshot refused.png\nend 0\n", crc(GetParam().lines));
  expect_nothing_started(r);
  EXPECT_TRUE(hint_shows(r.snapshot("refused.png"), GetParam().hint));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, Refused,
    ::testing::Values(Refusal{"PhaseTimes",
                              {{99, "0.800000"}},
                              "提示：相间故障的时间定值输入有误！ （ T4 > T3 > T2 > T1）"},
                      Refusal{"EarthTimes",
                              {{104, "1.500000"}},
                              "提示：接地故障的时间定值输入有误！ （ T4 > T3 > T2 > T1）"},
                      Refusal{"NoTripContact",
                              {{71, "0"}, {72, "0"}, {73, "0"}},
                              "提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！"},
                      Refusal{"ItemTenOverTheVoltageLimit",
                              {{89, "30.000000"}},
                              "提示: 状态  10 的短路电压太大, 请减小短路电流, 或减小短路阻抗Zl!"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}   // namespace
