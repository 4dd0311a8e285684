// qa-dlz on the simulated bench: a scripted operator runs the default items against a
// relay whose zone 1 stands for the variation-impedance element (relay-qa-dlz.ini), and
// the tests check what the operator would check: which items trip, the trip times of the
// results list and the report against the relay's log, the parameter file, and the
// refusals before a run.
//
// Times: the program times from the tick in which the fault starts; the bench logs the
// relay's decisions in ms since its start element operated on the first fault sample.
// As in the distance test a program time lies 3 to 4 ticks after the bench's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "pc/gfx.h"
#include "item_scenario_support.h"
#include "scenario.h"
#include "toolkit.h"

namespace {

using namespace item_test;

#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-dlz")) \
  GTEST_FAIL() << "qa-dlz is not in " << bench::bench_dir()

const std::vector<std::string>& default_lines() {
  static const std::vector<std::string> l = {
      "4.300000", "78.000000", "0.670000", "0.000000", "5.000000", "57.735001", "50.000000",
      "0.900000", "1",         "1.000000", "0",        "1.100000", "1",         "1.200000",
      "1",        "0",         "1",        "0",        "0",        "0",         "0",
      "0",        "1",         "0",        "0",        "0",        "0",         "0",
      "1",        "0",         "1",        "0",        "0.000000", "20.000000", "0.100000",
      "0.020000", "0.020000",  "1",        "1",        "1",        "1",         "1",
      "0.000000"};
  return l;
}

// qa-dlz.crc with the defaults, lines replaced by number (1-based); `keep` lines only.
std::string crc(const std::map<int, std::string>& lines = {}, int keep = 43) {
  return crc_from_defaults(default_lines(), lines, keep);
}

// The defaults with a pre-fault time of 2 s.
std::map<int, std::string> quick(std::map<int, std::string> more = {}) {
  more.emplace(34, "2.000000");
  return more;
}

std::string relay_text() {
  std::ifstream f(DLZ_RELAY_FILE, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bench::ScenarioResult run_dlz(const std::string& script, const std::string& settings) {
  std::map<std::string, std::string> files;
  if (!settings.empty()) files["qa-dlz.crc"] = settings;
  return bench::run_scenario("qa-dlz", script, relay_text(), {}, files);
}

// F9, yes to the relay-type question, the pre-fault confirmation, `run_s` seconds of
// items, the long tone and the save into report slot 1, the results list, Esc.
std::string run_script(double run_s) {
  std::ostringstream s;
  s << "wait 1s\nkey F9\nwait 500ms\nsnapshot relay-type.png\nkey Enter\n"
    << "wait 4s\nsnapshot confirm.png\nkey Enter\n"
    << "wait " << int((run_s + 12.0) * 1000) << "ms\n"
    << "snapshot save-question.png\n"
       "key Enter\nwait 1s\n"             // 结果存盘: yes
       "key Down\nkey Enter\nwait 1s\n"   // device number: confirm
       "key Enter\nwait 1s\n"             // report picker: slot 1
       "move 620 300\nwait 200ms\n"       // the pointer off the table
       "snapshot results.png\n"
       "key Esc\nwait 1s\nsnapshot after.png\n"
       "key Right\nwait 300ms\nsnapshot right.png\nend 0\n";
  return s.str();
}

// Report rows: the five values of each item row (-1000 for dashes).
std::vector<std::array<double, 5>> report_rows(const std::string& text) {
  return report_value_rows(text);
}

// The relay's starts and trips in order: a trip belongs to the start before it.
struct RelayTrip {
  double start_ms, trip_ms;
  std::string text;
};
std::vector<RelayTrip> relay_trips(const bench::ScenarioResult& r) {
  std::vector<RelayTrip> out;
  double start = -1;
  for (const auto& l : r.log) {
    if (l.source != "relay") continue;
    if (l.text.find("start cause=") != std::string::npos) start = l.ms;
    if (l.text.find(" trip ") == std::string::npos) continue;
    out.push_back({start, l.ms, l.text});
  }
  return out;
}

int relay_starts(const bench::ScenarioResult& r) {
  int n = 0;
  for (const auto& l : r.log)
    if (l.source == "relay" && l.text.find("start cause=") != std::string::npos) ++n;
  return n;
}

// ---- screen areas --------------------------------------------------------------------------

// The text of a yes/no box in a snapshot.
bool box_says(const std::filesystem::path& png, const char* text) {
  return box_text_difference(png, text) == 0;
}

// ---- the default items ---------------------------------------------------------------------------

// Nine items: m = 0.9, 1.1, 1.2 each with A-E, AB, ABC. Items 1-3 lie outside the
// element's reach, 4-9 inside.
class DefaultRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(bench::bench_dir() / "qa-dlz")) return;
    run_ = new bench::ScenarioResult(run_dlz(run_script(9 * 2.2 + 1.0), crc(quick())));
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

TEST_F(DefaultRun, OutsidePointsDoNotTripInsidePointsTripAtTheRelaysTime) {
  const std::string report = run_->read_file("REPORT/qa-dlz-1.rpt");
  const auto rows = report_rows(report);
  ASSERT_EQ(rows.size(), 9u) << report << run_->log_text;
  EXPECT_EQ(relay_starts(*run_), 9) << run_->log_text;
  const auto trips = relay_trips(*run_);
  ASSERT_EQ(trips.size(), 6u) << run_->log_text;
  for (size_t n = 0; n < rows.size(); ++n) {
    const auto& v = rows[n];
    const bool inside = n >= 3;
    const std::string what = "item " + std::to_string(n + 1);
    // No reclose in the 0.1 s of an item, no second trip.
    EXPECT_LT(v[3], 0) << what;
    EXPECT_LT(v[4], 0) << what;
    if (!inside) {
      for (int k = 0; k < 3; ++k) EXPECT_LT(v[size_t(k)], 0) << what;
      continue;
    }
    const RelayTrip& t = trips[n - 3];
    const int fault = int(n % 3);   // A-E, AB, ABC
    if (fault == 0) {
      // A single-pole trip of phase A.
      EXPECT_NE(t.text.find("trip A "), std::string::npos) << t.text;
      EXPECT_LT(v[1], 0) << what;
      EXPECT_LT(v[2], 0) << what;
    } else {
      EXPECT_NE(t.text.find("trip ABC"), std::string::npos) << t.text;
      for (int k = 1; k < 3; ++k) expect_program_time(v[size_t(k)], t.trip_ms - t.start_ms, what);
    }
    expect_program_time(v[0], t.trip_ms - t.start_ms, what);
    EXPECT_NE(t.text.find("zone=1"), std::string::npos) << t.text;
  }
}

TEST_F(DefaultRun, ResultsListShowsTheRowsOfTheReport) {
  const auto png = run_->snapshot("results.png");
  const auto rows = report_rows(run_->read_file("REPORT/qa-dlz-1.rpt"));
  ASSERT_EQ(rows.size(), 9u);
  const char* const m_texts[3] = {" m=0.90", " m=1.10", " m=1.20"};
  for (int n = 1; n <= 9; ++n) {
    const int y = 68 + 21 * (n - 1);
    const auto& v = rows[size_t(n - 1)];
    const long diff = colour_mask_difference(png, 7, y - 12, 633, y + 8, 9, 0, [&] {
      char text[32];
      std::snprintf(text, sizeof text, "%3d", n);
      draw_text(11, y, 0, 0, text, TEXT_SMALL);
      draw_text(55, y, 0, 0, m_texts[(n - 1) / 3], TEXT_SMALL);
      draw_text(124, y, 0, 0, "  4.300", TEXT_SMALL);
      static const char* const names[3] = {" Ａ相接地", " ＡＢ相间", " 三相短路"};
      draw_text(184, y - 8, 0, 0, names[(n - 1) % 3], TEXT_NORMAL);
      for (int k = 0; k < 5; ++k) {
        if (v[size_t(k)] >= 0)
          std::snprintf(text, sizeof text, "%8.2f", v[size_t(k)]);
        else
          std::snprintf(text, sizeof text, " -------");
        draw_text(270 + 72 * k, y, 0, 0, text, TEXT_SMALL);
      }
    });
    EXPECT_EQ(diff, 0) << "row of item " << n;
  }
}

TEST_F(DefaultRun, ReportInDosTextWithTheSettingsAndTheParametersSaved) {
  bool crlf = false;
  const std::string text = run_->read_file("REPORT/qa-dlz-1.rpt");
  const auto lines = lines_of(text, &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_TRUE(contains(text, "  测试菜单：工频变化量阻抗继电器"));
  EXPECT_TRUE(contains(text, "     工频变化量阻抗定值：   4.300∠78.00   欧 "));
  EXPECT_TRUE(contains(text,
                       "     故障选择： Ａ相接地，正向故障\r\n"
                       "                ＡＢ相间，正向故障\r\n"
                       "                三相短路，正向故障\r\n"));
  EXPECT_TRUE(contains(text, "     故障性质：永久性故障"));
  EXPECT_TRUE(contains(text, "     短路电流：   5.000 A "));
  EXPECT_TRUE(contains(text, "   项 目  阻抗定值   故 障    跳Ａ ms"));
  EXPECT_TRUE(contains(text, "  m=0.90   4.300   Ａ相接地  --------  --------"));
  EXPECT_TRUE(contains(text, "  m=1.20   4.300   三相短路  "));
  // The saved report also saved the settings.
  const auto crc_lines = lines_of(run_->read_file("qa-dlz.crc"));
  ASSERT_EQ(crc_lines.size(), 43u);
  EXPECT_EQ(crc_lines[33], "2.000000");
}

TEST_F(DefaultRun, NewReportHasTwoEmptyLinesAfterItsTitle) {
  const auto lines = lines_of(run_->read_file("REPORT/qa-dlz-1.rpt"));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "");
  EXPECT_TRUE(contains(
      lines[1], " ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************"));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "");
  EXPECT_TRUE(contains(lines[4], "  设备编号："));
}

TEST_F(DefaultRun, RelayTypeQuestionAndPrefaultConfirmation) {
  EXPECT_TRUE(box_says(run_->snapshot("relay-type.png"), "确认 Up,pp/I'<附加全阻抗或四边形阻抗 ?"));
  EXPECT_TRUE(hint_shows(
      run_->snapshot("relay-type.png"),
      "提示：LFP-901 型的附加全阻抗 = ( Un/1.05*In )，LFP-902 型的附加四边形阻抗 = Zzdf。"));
  EXPECT_TRUE(box_says(run_->snapshot("confirm.png"), "确认是否开始试验？"));
}

// ---- a tripped phase with the PT on the line side ------------------------------------------------

TEST(OpenPhase, LineSidePtDropsTheTrippedPhaseAndItsCurrent) {
  NEED_PROGRAM();
  // Only m = 1.2 with A-E, PT on the line side, a longer fault time so the opened phase
  // is output for a while.
  auto l = quick({{9, "0"}, {13, "0"}, {23, "0"}, {29, "0"}, {32, "1"}, {35, "0.300000"}});
  const auto r = run_dlz(run_script(3.0), crc(l));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto rows = report_rows(r.read_file("REPORT/qa-dlz-1.rpt"));
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_GE(rows[0][0], 0);
  // After the trip and the 20 ms trip delay the phase current is gone: the relay sees
  // the phase open and lets its trip contact drop.
  EXPECT_TRUE(r.log_contains("relay", "trip A ")) << r.log_text;
  EXPECT_TRUE(r.log_contains("relay", "reset")) << r.log_text;
}

// ---- the parameter file -----------------------------------------------------------------------

const char* const LEAVE =
    "wait 1s\nkey Esc\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\nend 0\n";

TEST(ParameterFile, FirstStartWritesTheDefaultsOnLeaving) {
  NEED_PROGRAM();
  const auto r = run_dlz(LEAVE, "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  bool crlf = false;
  const auto lines = lines_of(r.read_file("qa-dlz.crc"), &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(lines, default_lines());
}

TEST(ParameterFile, ValuesSurviveAndDamagedValuesFallBackFieldByField) {
  NEED_PROGRAM();
  // Valid changes (the reserved value and a negative output delay among them), bad
  // values, values out of range, an index beyond its table, a missing tail.
  const std::map<int, std::string> edited = {
      {1, "5.500000"}, {2, "abc"}, {4, "12.500000"}, {5, "31.0"},      {8, "0.950000"},
      {11, "1"},       {16, "1"},  {18, "3"},        {30, "1"},        {33, "nan"},
      {38, "0"},       {39, "2"},  {40, "1"},        {43, "-0.500000"}};
  std::vector<std::string> expected = default_lines();
  expected[0] = "5.500000";
  expected[3] = "12.500000";
  expected[7] = "0.950000";
  expected[10] = "1";
  expected[15] = "1";
  expected[29] = "1";
  expected[37] = "0";
  expected[38] = "2";   // B is the three-phase trip contact, so C goes off
  expected[39] = "0";
  {
    const auto r = run_dlz(LEAVE, crc(edited, 43));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto want = expected;
    want[42] = "-0.500000";
    EXPECT_EQ(lines_of(r.read_file("qa-dlz.crc")), want);
  }
  {
    // The same file cut after line 40: the tail takes the defaults.
    const auto r = run_dlz(LEAVE, crc(edited, 40));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(lines_of(r.read_file("qa-dlz.crc")), expected);
  }
}

TEST(ParameterFile, FailedWriteIsToldAndTheSaveOfferedAgain) {
  NEED_PROGRAM();
  // A directory where the parameter file should be: nothing can be read or written.
  const std::string script =
      "wait 1s\nkey Esc\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 500ms\n"
      "snapshot failed.png\nkey Enter\nwait 300ms\n"
      "key Esc\nwait 300ms\nkey Enter\nwait 300ms\nsnapshot again.png\nkey n\nwait 300ms\n"
      "snapshot late.png\n";
  const auto r = bench::run_scenario("qa-dlz", script, relay_text(), {}, {{"qa-dlz.crc/keep", ""}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_says(r.snapshot("failed.png"), "文件 qa-dlz.crc 写入失败！"));
  EXPECT_TRUE(box_says(r.snapshot("again.png"), "是否保存当前参数设置？"));
  EXPECT_FALSE(r.has_file("snapshots/late.png"));
}

// ---- refusals before a run -------------------------------------------------------------------

struct Refusal {
  const char* name;
  std::map<int, std::string> lines;
  const char* hint;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, NothingIsOutputAndTheHintSaysWhy) {
  NEED_PROGRAM();
  const auto r = run_dlz(
      "wait 1s\nkey F9\nwait 1s\nsnapshot refused.png\nkey Enter\nwait 500ms\n"
      "snapshot after.png\nend 0\n",
      crc(GetParam().lines));
  expect_nothing_started(r);
  EXPECT_TRUE(box_says(r.snapshot("refused.png"), "参数设置有误 !"));
  EXPECT_TRUE(hint_shows(r.snapshot("after.png"), GetParam().hint));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, Refused,
    ::testing::Values(
        Refusal{"NoTripContact",
                {{38, "0"}, {39, "0"}, {40, "0"}},
                "提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行 !"},
        // 1 A: items 1-3 (m = 0.9) pass, item 4 (m = 1.1, A-E) has
        // Up = 1.67 x 4.3 + (1 - 1.155) x 57.735 = -1.77 V.
        Refusal{"NegativeUcalcNamesTheItem",
                {{5, "1.000000"}},
                "提示: 项目 4 的计算电压 Up(Upp) < 0, 请增大短路电流 !"},
        // 20 A: Up at m = 0.9 is 143.6 + 3.2 V > Un for item 1.
        Refusal{"VoltageAboveUn",
                {{5, "20.000000"}},
                "提示: 项目 1 的短路电压 U > Un, 请减小短路电流 !"},
        // Only AB at m = 2.0 with 0.1 A: Upp = 0.86 - 1.1 x 1.732 x 57.735 = -109.1 V. Its
        // pair's voltages are then |(-Uc + Upp) / 2| = 61.7 V, above Un too, but the
        // voltage is out on the low side: a larger current brings it in.
        Refusal{"NegativeUppOfAPhasePhaseItemAsksForMoreCurrent",
                {{5, "0.100000"},
                 {8, "2.000000"},
                 {13, "0"},
                 {15, "0"},
                 {17, "0"},
                 {23, "1"},
                 {29, "0"}},
                "提示: 项目 1 的计算电压 Up(Upp) < 0, 请增大短路电流 !"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(RelayTypeQuestion, NoStartsNothing) {
  NEED_PROGRAM();
  const auto r = run_dlz(
      "wait 1s\nkey F9\nwait 500ms\nkey Right\nkey Enter\nwait 4s\n"
      "snapshot idle.png\nend 0\n",
      crc(quick()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_LE(frames_clocked(r), 1);
  EXPECT_FALSE(r.log_contains("relay", "start cause="));
}

}   // namespace

namespace {

// ---- editing -------------------------------------------------------------------------------

TEST(Editing, CheckPointLimitsFaultDirectionAndThreePhaseContact) {
  NEED_PROGRAM();
  const std::string script =
      "wait 1s\n"
      "key Enter\nwait 200ms\n"               // page 1, row 1, column 1
      "key Down 5\nkey Right\nwait 200ms\n"   // row 6 (m = 0.9), column 2
      "key Enter\nwait 200ms\ntype 3\nkey Enter\nwait 200ms\n"
      "key Down\nwait 200ms\n"   // row 7 (m = 1.0)
      "key Enter\nwait 200ms\ntype 0\nkey Enter\nwait 200ms\n"
      "key Right\nkey Enter\nwait 200ms\n"               // its mark: on
      "key PgDn\nwait 300ms\n"                           // page 2, row 1, column 1
      "key Right 2\nkey Enter\nwait 200ms\n"             // A-E reverse
      "key PgDn 2\nwait 300ms\n"                         // page 4
      "key Down 2\nkey Right\nkey Enter\nwait 300ms\n"   // contact C: the picker
      "key Down\nkey Enter\nwait 300ms\n"                // three-phase trip
      "key Up 2\nkey Enter\nwait 300ms\n"                // contact A: refused
      "snapshot page4.png\n"
      "key Esc\nkey Esc\nwait 200ms\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\nend 0\n";
  const auto r = run_dlz(script, crc());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.read_file("qa-dlz.crc"));
  ASSERT_EQ(lines.size(), 43u) << r.read_file("qa-dlz.crc");
  EXPECT_EQ(lines[7], "2.000000");   // 3 is above the limit
  EXPECT_EQ(lines[9], "0.010000");   // 0 is below it
  EXPECT_EQ(lines[10], "1");
  EXPECT_EQ(lines[15], "1");   // A-E reverse
  EXPECT_EQ(lines[37], "0");   // A and B off, C the three-phase trip contact
  EXPECT_EQ(lines[38], "0");
  EXPECT_EQ(lines[39], "2");
}

TEST(Editing, ResultsMenuBeforeAnyRunSaysThereAreNone) {
  NEED_PROGRAM();
  const auto r =
      run_dlz("wait 1s\nkey Left 4\nkey Enter\nwait 300ms\nsnapshot none.png\nend 0\n", crc());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(hint_shows(r.snapshot("none.png"), "提示：没有找到试验结果 !"));
}

}   // namespace

namespace {

// ---- the menu focus after the results list --------------------------------------------------

// The menu items whose button shows the focus (the face, colour 11, inverted to colour 4).
std::vector<int> focused_menu_items(const std::filesystem::path& png) {
  std::vector<int> items;
  for (int item = 1; item <= 8; ++item) {
    const int x1 = item <= 6 ? 5 + 55 * (item - 1) : 510 + 65 * (item - 7);
    const int x2 = item <= 6 ? 55 * item : 570 + 65 * (item - 7);
    if (count_colour(png, x1 + 1, 429, x2 - 1, 446, 4) > 100) items.push_back(item);
  }
  return items;
}

TEST_F(DefaultRun, LeavingTheResultsListLeavesTheFocusOnTheResultsItemAlone) {
  EXPECT_EQ(focused_menu_items(run_->snapshot("after.png")), std::vector<int>{5});
  // The next move takes it along: no second highlighted button.
  EXPECT_EQ(focused_menu_items(run_->snapshot("right.png")), std::vector<int>{6});
}

// ---- the menu focus at the start of a test -----------------------------------------------------

struct StartFrom {
  const char* name;
  const char* keys;   // before F9
  int item;           // the menu item that has the focus while the start question is open
};

// F9 takes the focus from wherever it is to the menu item of the page shown.
TEST(StartFocus, F9PutsTheMenuFocusOnTheItemOfThePageShown) {
  NEED_PROGRAM();
  const StartFrom cases[] = {
      {"the menu bar over page 1", "", 1},
      {"a field of page 3", "key Right 2\nkey Enter\nkey Down\n", 3},
      {"a field of page 4", "key Right 3\nkey Enter\n", 4},
  };
  for (const StartFrom& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = std::string("wait 1s\n") + c.keys +
                               "wait 300ms\nkey F9\nwait 500ms\nsnapshot asked.png\n"
                               "key Right\nkey Enter\nwait 500ms\nend 0\n";   // "no"
    const auto r = run_dlz(script, crc(quick()));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(box_says(r.snapshot("asked.png"), "确认 Up,pp/I'<附加全阻抗或四边形阻抗 ?"));
    EXPECT_EQ(focused_menu_items(r.snapshot("asked.png")), std::vector<int>{c.item});
  }
}

// ---- the running lamp as start button ---------------------------------------------------------

struct LampClick {
  const char* name;
  int y;
  bool starts;
};
void PrintTo(const LampClick& c, std::ostream* os) { *os << c.name; }

class RunningLamp : public ::testing::TestWithParam<LampClick> {};

// The lamp is drawn at (535, 310)-(595, 335): a click there starts a test (the relay-type
// question comes first), a click below it does not.
TEST_P(RunningLamp, StartsTestOnlyWhereItIsDrawn) {
  NEED_PROGRAM();
  const LampClick& c = GetParam();
  std::ostringstream s;
  s << "wait 1s\nclick 565 " << c.y << "\nwait 500ms\nsnapshot clicked.png\n"
    << "key Right\nkey Enter\nwait 500ms\nend 0\n";   // "no" to the question, if it came
  const auto r = run_dlz(s.str(), crc(quick()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(box_says(r.snapshot("clicked.png"), "确认 Up,pp/I'<附加全阻抗或四边形阻抗 ?"),
            c.starts);
  EXPECT_LE(frames_clocked(r), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, RunningLamp,
    ::testing::Values(LampClick{"TopEdge", 310, true}, LampClick{"BottomEdge", 335, true},
                      LampClick{"JustBelow", 336, false}, LampClick{"FiveBelow", 340, false}),
    [](const ::testing::TestParamInfo<LampClick>& info) { return std::string(info.param.name); });

// ---- the computed voltage on the item panel -----------------------------------------------------

struct PanelItem {
  const char* name;
  std::map<int, std::string> lines;
  const char* label;
  float ucalc;   // as the program computes it, in floats
};
void PrintTo(const PanelItem& p, std::ostream* os) { *os << p.name; }

class ComputedVoltage : public ::testing::TestWithParam<PanelItem> {};

// "计算电压", "Up="/"Upp=" and the value stand in black on the panel's light blue above the
// phasor diagram (the disc of radius 35 at (590, 160) that they covered before), where
// the distance test's panel has its loop voltage.
TEST_P(ComputedVoltage, StandsAboveTheDiagramInBlackOnThePanel) {
  NEED_PROGRAM();
  const PanelItem& p = GetParam();
  const auto r =
      run_dlz("wait 1s\nmove 300 300\nwait 200ms\nsnapshot panel.png\nend 0\n", crc(p.lines));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto png = r.snapshot("panel.png");
  char value[32];
  std::snprintf(value, sizeof value, "%-.2f V", double(p.ucalc));
  EXPECT_EQ(colour_mask_difference(png, 556, 60, 628, 122, 9, 0,
                                   [&] {
                                     draw_text(560, 74, 0, 0, "计算电压", TEXT_SMALL);
                                     draw_text(560, 99, 0, 0, p.label, TEXT_SMALL);
                                     draw_text(560, 114, 0, 0, value, TEXT_SMALL);
                                   }),
            0)
      << value;
  EXPECT_EQ(count_colour_in_disc(png, 590, 160, 35, 0), 0) << "black on the diagram";
}

INSTANTIATE_TEST_SUITE_P(
    Items, ComputedVoltage,
    ::testing::Values(
        // Item 1 of the defaults: A-E at m = 0.9.
        PanelItem{"SinglePhase",
                  {},
                  "Up=",
                  (1.0f + 0.67f) * 5.0f * 4.3f + (1.0f - 1.05f * 0.9f) * 57.735f},
        // Only AB: item 1 is AB at m = 0.9.
        PanelItem{"PhasePhase",
                  {{17, "0"}, {23, "1"}, {29, "0"}},
                  "Upp=",
                  2.0f * 5.0f * 4.3f + (1.0f - 1.05f * 0.9f) * 1.732f * 57.735f}),
    [](const ::testing::TestParamInfo<PanelItem>& info) { return std::string(info.param.name); });

// ---- the end on the high-current limit -----------------------------------------------------------

// A relay that never trips: the current flows for the whole fault time of each item.
const char* const NO_TRIP_RELAY =
    "[distance]\non = off\n[zero_sequence]\non = off\n"
    "[recloser]\non = off\n";

TEST(HighCurrent, TheReasonIsToldBeforeTheResultsAreOfferedForSaving) {
  NEED_PROGRAM();
  // DZset 0.3 ohm and 30 A (Up 18.2 V and 6.1 V), A-E at m = 0.9 and 1.1, 8 s of fault:
  // item 1 ends with 8 high-current seconds, the 2 s before item 2 take 2 off, and the
  // 10 s allowed at 30 A are over 4 s into item 2.
  const auto settings = crc(quick(
      {{1, "0.300000"}, {5, "30.000000"}, {35, "8.000000"}, {15, "0"}, {23, "0"}, {29, "0"}}));
  const std::string script =
      "wait 1s\nkey F9\nwait 500ms\nkey Enter\nwait 4s\nkey Enter\n"
      "wait 25s\nsnapshot first.png\nkey Enter\nwait 500ms\nsnapshot second.png\n"
      "key Right\nkey Enter\nwait 500ms\nkey Esc\nwait 500ms\nend 0\n";
  const auto r =
      bench::run_scenario("qa-dlz", script, NO_TRIP_RELAY, {}, {{"qa-dlz.crc", settings}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(r.log_contains("relay", " trip ")) << r.log_text;
  EXPECT_TRUE(box_says(r.snapshot("first.png"), "大电流输出超时限，程序已自动结束试验！"));
  EXPECT_TRUE(box_says(r.snapshot("second.png"), "试验已经结束, 结果是否存盘 ?"));
  // Item 2 was cut short: 2 s of zero output, then item 1 (2 s + 8 s) and 2 s + 4 s of
  // item 2 before the 1 s of zero output of the end.
  const double seconds = double(frames_clocked(r)) * TICK_MS / 1000.0;
  EXPECT_GT(seconds, 3.0 + 10.0 + 6.0) << r.log_text;
  EXPECT_LT(seconds, 3.0 + 10.0 + 8.0 + 1.5) << r.log_text;
}

// ---- results belong to their run ---------------------------------------------------------------

// A save at the end of the run, and F10 after edits of page 1 (DZset and the currents): the same report apart
// from its date line; the edits reach the parameter file.
TEST(RunSettings, ReportAfterEditsDescribesTheRun) {
  NEED_PROGRAM();
  const std::string run =
      "wait 1s\nkey F9\nwait 500ms\nkey Enter\nwait 4s\nkey Enter\n"
      "wait 33s\n";
  const std::string save = "key Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\nkey Enter\nwait 1s\n";
  // The first menu button opens page 1; its first fields typed 2.
  const std::string edit =
      "key n\nwait 1s\nkey Esc\nwait 1s\nclick 30 437\nwait 500ms\nkey Enter\nwait 300ms\n"
      "key Enter\nwait 300ms\ntype 2\nkey Enter\nwait 300ms\nkey Down\nkey Enter\nwait 300ms\n"
      "type 2\nkey Enter\nwait 300ms\nkey Esc\nwait 300ms\nsnapshot edited.png\n"
      "key F10\nwait 500ms\n";
  const std::string settings = crc(quick());
  const auto a = run_dlz(run + save + "end 0\n", settings);
  ASSERT_EQ(a.exit_code, 0) << a.err;
  const auto b = run_dlz(run + edit + save + "end 0\n", settings);
  ASSERT_EQ(b.exit_code, 0) << b.err;
  auto without_time = [](const std::string& text) {
    std::vector<std::string> out;
    for (const auto& l : lines_of(text))
      if (l.find("测试时间") == std::string::npos) out.push_back(l);
    return out;
  };
  const auto report_a = without_time(a.read_file("REPORT/qa-dlz-1.rpt"));
  ASSERT_GT(report_a.size(), 5u);
  EXPECT_EQ(without_time(b.read_file("REPORT/qa-dlz-1.rpt")), report_a);
  EXPECT_NE(b.read_file("qa-dlz.crc"), a.read_file("qa-dlz.crc")) << "the edits did not take";
}

// Leaving with the results of a run not saved asks whether to save them; yes saves them.
TEST(Leaving, UnsavedResultsAreOfferedForSaving) {
  NEED_PROGRAM();
  const std::string script =
      std::string(
          "wait 1s\nkey F9\nwait 500ms\nkey Enter\nwait 4s\nkey Enter\n"
          "wait 33s\n") +
      "key n\nwait 1s\nkey Esc\nwait 1s\nkey Esc\nwait 500ms\nkey Enter\nwait 500ms\n"
      "snapshot leaving.png\nkey Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\nkey Enter\n"
      "wait 1s\nend 0\n";
  const auto r = run_dlz(script, crc(quick()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(box_text_difference(r.snapshot("leaving.png"), "试验结果尚未存盘，是否存盘 ?"), 0);
  EXPECT_FALSE(report_value_rows(r.read_file("REPORT/qa-dlz-1.rpt")).empty());
}

}   // namespace
