// qa-st on the simulated bench: a scripted operator runs the default item list against the
// relay model, and the tests check what the operator would check: the trip and reclose
// times of the results against the relay's own log, the results list and the curve window
// on the screen, the hardcopy on the printer, the report and the curve file (drawn again
// by the report view), the refusals before a run, and the parameter file.
//
// Times: the program times from the tick in which the fault starts; the bench records
// when the relay model saw the first fault sample ("start") and when it closed a contact.
// A program time lies 3 to 4 ticks after the bench's contact time minus its start (the
// first fault sample goes out one tick after inception, the model steps it a period
// later, the trip contacts are read every second tick and the starting tick counts).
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
  if (!std::filesystem::exists(bench::bench_dir() / "qa-st")) \
  GTEST_FAIL() << "qa-st is not in " << bench::bench_dir()

// qa-st.crc as the program writes it with its defaults.
const std::vector<std::string>& default_lines() {
  static const std::vector<std::string> l = {
      // phase-phase zones, earth zones
      "1.000000", "90.000000", "3.000000", "90.000000", "11.000000", "90.000000", "11.000000",
      "90.000000", "1.000000", "90.000000", "3.000000", "90.000000", "11.000000", "90.000000",
      "11.000000", "90.000000",
      // points
      "0.700000", "1", "0.950000", "1", "1.100000", "0", "1.050000", "1", "0.700000", "0",
      "0.950000", "1", "1.100000", "0", "1.050000", "1", "0.700000", "0", "0.950000", "1",
      "1.100000", "0", "1.050000", "1", "0.700000", "0", "0.950000", "0", "1.100000", "0",
      "1.050000", "0",
      // faults
      "0", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
      // control: start, PT, angle, pre-fault, limit
      "0", "0", "0.000000", "20.000000", "5.000000",
      // contacts, output mode, delay
      "1", "1", "1", "1", "1", "0.000000",
      // model
      "2", "57.735001", "50.000000", "0.000000", "0.000000", "0.670000", "0.000000", "0.670000",
      "0.000000",
      // zone voltage, current
      "10.000000", "10.000000", "15.000000", "5.000000", "22.000000", "2.000000", "22.000000",
      "2.000000"};
  return l;
}

std::string crc(const std::map<int, std::string>& lines = {}, int keep = 90) {
  return crc_from_defaults(default_lines(), lines, keep);
}

bench::ScenarioResult run_st(const std::string& script, const std::string& settings,
                             const std::map<std::string, std::string>& more = {}) {
  std::map<std::string, std::string> files = more;
  if (!settings.empty()) files["qa-st.crc"] = settings;
  return bench::run_scenario("qa-st", script, "", {}, files);
}

// Report rows: impedance and the four times (NOT_MEASURED for dashes).
struct ReportRow {
  int number;
  double impedance;
  std::array<double, 4> times;
};
std::vector<ReportRow> report_rows(const std::string& text) {
  std::vector<ReportRow> rows;
  int rules = 0;
  for (const auto& l : lines_of(text)) {
    if (contains(l, "────")) {
      ++rules;
      continue;
    }
    if (rules % 3 != 2 || l.size() < 60) continue;
    ReportRow r{};
    r.number = std::atoi(l.c_str());
    r.impedance = std::atof(l.c_str() + 16);
    const std::string cells = l.substr(l.size() - 40);
    for (int k = 0; k < 4; ++k) {
      const std::string c = cells.substr(size_t(10 * k), 10);
      r.times[size_t(k)] = c.find("--------") != std::string::npos ? -1000.0 : std::atof(c.c_str());
    }
    rows.push_back(r);
  }
  return rows;
}

// The relay's decisions of one item: start, first trip, reclose (ms of the bench log).
struct RelayItem {
  double start = -1, trip = -1, reclose = -1;
  std::string phases;
};
std::vector<RelayItem> relay_items(const bench::ScenarioResult& r) {
  std::vector<RelayItem> out;
  for (const auto& l : r.log) {
    if (l.source != "relay") continue;
    if (l.text.find("start cause=") != std::string::npos) {
      out.push_back({});
      out.back().start = l.ms;
    } else if (!out.empty() && out.back().trip < 0 && l.text.find(" trip ") != std::string::npos) {
      out.back().trip = l.ms;
      const size_t t = l.text.find(" trip ");
      out.back().phases = l.text.substr(t + 6, l.text.find(' ', t + 6) - t - 6);
    } else if (!out.empty() && out.back().reclose < 0 &&
               l.text.find("reclose shot=") != std::string::npos) {
      out.back().reclose = l.ms;
    }
  }
  return out;
}

// ---- the default run ------------------------------------------------------------------------

// No parameter file: the defaults. F9, the confirmation, seven items of 25 s, the 10 s
// tone and the save into report slot 1; the results list, the curve window with its
// hardcopy; leaving the list; the curve view of the saved report; leaving the program.
std::string default_run_script() {
  std::ostringstream s;
  s << "wait 1s\nkey F9\nwait 4s\nsnapshot confirm.png\nkey Enter\n"
       "wait 188s\n"
       "snapshot save-question.png\n"
       "key Enter\nwait 1s\n"             // 结果存盘: yes
       "key Down\nkey Enter\nwait 1s\n"   // device number: confirm
       "key Enter\nwait 1s\n"             // report picker: slot 1
       "move 620 380\nwait 300ms\nsnapshot results.png\n"
       "key Tab\nwait 1s\nmove 300 200\nwait 500ms\nsnapshot curve.png\n"
       "key F8\nwait 500ms\nkey Enter\nwait 5s\nsnapshot printed.png\n"
       "key Esc\nwait 500ms\nsnapshot list-again.png\n"
       "key Esc\nwait 1s\nsnapshot after.png\n"
       "key Right\nwait 300ms\nsnapshot right.png\n"
       "key Enter\nwait 500ms\nkey Down\nkey Enter\nwait 500ms\nkey Enter\nwait 1s\n"
       "move 300 200\nwait 500ms\nsnapshot report-curve.png\n"
       "key Esc\nwait 1s\n"
       "key Esc\nwait 300ms\nkey Enter\nwait 1s\nend 0\n";
  return s.str();
}

class DefaultRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(bench::bench_dir() / "qa-st")) return;
    run_ = new bench::ScenarioResult(run_st(default_run_script(), ""));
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

TEST_F(DefaultRun, EveryItemsTripAndRecloseTimeIsTheRelays) {
  const auto rows = report_rows(run_->read_file("REPORT/qa-st-1.rpt"));
  ASSERT_EQ(rows.size(), 7u) << run_->read_file("REPORT/qa-st-1.rpt");
  const auto items = relay_items(*run_);
  ASSERT_EQ(items.size(), 7u) << run_->log_text;
  // A-E at 0.70, 0.95, 1.05 x Z1, 0.95, 1.05 x Z2, 0.95, 1.05 x Z3.
  const double impedances[7] = {0.7, 0.95, 1.05, 2.85, 3.15, 10.45, 11.55};
  for (size_t n = 0; n < 7; ++n) {
    const std::string what = "item " + std::to_string(n + 1);
    const auto& v = rows[n];
    const auto& relay = items[n];
    EXPECT_EQ(v.number, int(n + 1));
    EXPECT_NEAR(v.impedance, impedances[n], 0.0005) << what;
    // The last item lies outside every zone.
    ASSERT_EQ(relay.trip >= 0, n < 6) << what << "\n" << run_->log_text;
    if (n == 6) {
      for (double t : v.times) EXPECT_EQ(t, -1000.0) << what;
      continue;
    }
    if (relay.phases == "A") {
      // Zone 1: phase A alone, then the reclose, which gives back the pre-fault output.
      EXPECT_LT(n, 2u) << what;
      expect_program_time(v.times[0], relay.trip - relay.start, what + " trip A");
      EXPECT_EQ(v.times[1], -1000.0) << what;
      EXPECT_EQ(v.times[2], -1000.0) << what;
      ASSERT_GE(relay.reclose, 0) << what;
      expect_program_time(v.times[3], relay.reclose - relay.start, what + " reclose");
    } else {
      EXPECT_EQ(relay.phases, "ABC") << what;
      for (int k = 0; k < 3; ++k)
        expect_program_time(v.times[size_t(k)], relay.trip - relay.start,
                            what + " trip " + std::to_string(k));
      EXPECT_EQ(v.times[3], -1000.0) << what;
    }
  }
  // After a reclose the program outputs the pre-fault state: no switch-onto-fault trip.
  EXPECT_FALSE(run_->log_contains("relay", "sotf")) << run_->log_text;
}

TEST_F(DefaultRun, EveryItemLastsTheFaultTimeLimit) {
  // Seven items of 20 s pre-fault and 5 s fault, 3 s of zero output before them.
  const long frames = frames_clocked(*run_);
  const double seconds = double(frames) * TICK_MS / 1000.0;
  EXPECT_GT(seconds, 3.0 + 7 * 25.0) << frames;
  EXPECT_LT(seconds, 3.0 + 7 * 25.0 + 15.0) << frames;
  EXPECT_TRUE(run_->log_contains("tone", "500 10000")) << run_->log_text;
}

TEST_F(DefaultRun, ResultsListShowsTheRows) {
  const auto png = run_->snapshot("results.png");
  const auto rows = report_rows(run_->read_file("REPORT/qa-st-1.rpt"));
  ASSERT_EQ(rows.size(), 7u);
  for (int n = 1; n <= 7; ++n) {
    const int y = 60 + 21 * (n - 1);
    const auto& v = rows[size_t(n - 1)];
    char text[32];
    long diff = colour_mask_difference(png, 300, y - 4, 632, y + 16, 9, 0, [&] {
      for (int j = 0; j < 4; ++j) {
        if (v.times[size_t(j)] >= 0)
          std::snprintf(text, sizeof text, "%8.2f", v.times[size_t(j)]);
        else
          std::snprintf(text, sizeof text, " -------");
        draw_text(302 + 80 * j, y + 8, 0, 0, text, TEXT_SMALL);
      }
    });
    EXPECT_EQ(diff, 0) << "times of row " << n;
    std::snprintf(text, sizeof text, "%7.3f", v.impedance);
    diff = colour_mask_difference(png, 148, y - 4, 215, y + 16, 9, 0,
                                  [&] { draw_text(150, y + 8, 0, 0, text, TEXT_SMALL); });
    EXPECT_EQ(diff, 0) << "impedance of row " << n;
  }
  EXPECT_TRUE(hint_shows(
      png, "提示: 按 ↑、↓ 键逐行移动，按 PgUp、PgDn翻页，Tab 键显示 z/t 曲线，ESC 键返回 ..."));
}

TEST_F(DefaultRun, CurveWindowPlotsTheTripTimesOverTheImpedance) {
  const auto png = run_->snapshot("curve.png");
  EXPECT_GT(count_colour(png, 171, 141, 489, 329, 11), 40000) << "the plot area";
  // The scales from the saved values (floats, as the program has them): the impedance
  // scale over the zone reaches and the tested impedances (0 .. 11.55 + 11.55 / 9 ohm),
  // the time scale to 1.1 x the latest trip.
  const auto curve = lines_of(run_->read_file("REPORT/qa-st-1.dfg"));
  ASSERT_EQ(curve.size(), 12u + 5 * 7);
  float zmax = 11.0f, tmax = 0.0f;
  std::vector<std::pair<float, float>> points;   // (Z, latest trip)
  for (size_t n = 0; n < 7; ++n) {
    float t = -1.0f;
    for (size_t k = 0; k < 3; ++k)
      t = std::max(t, std::strtof(curve[12 + 5 * n + k].c_str(), nullptr));
    const float z = std::strtof(curve[12 + 5 * n + 4].c_str(), nullptr);
    zmax = std::max(zmax, z);
    tmax = std::max(tmax, t);
    if (t >= 0) points.emplace_back(z, t);
  }
  ASSERT_EQ(points.size(), 6u);
  zmax = zmax + zmax / 9.0f;
  tmax *= 1.1f;
  EXPECT_NEAR(zmax, 12.8333, 0.001);
  char text[64];
  for (int i = 1; i <= 10; ++i) {
    const int y = 330 - int(i * 190 / 10.0 + 0.5);
    std::snprintf(text, sizeof text, "%7.1f", double(i * tmax / 10.0f));
    EXPECT_EQ(colour_mask_difference(png, 102, y - 8, 158, y + 8, 9, 0,
                                     [&] { draw_text(105, y, 0, 0, text, TEXT_SMALL); }),
              0)
        << "time label " << i << " " << text;
  }
  for (int i = 1; i <= 9; i += 2) {
    const int x = 170 + int(i * 320 / 10.0 + 0.5);
    std::snprintf(text, sizeof text, "%6.2f", double(i * zmax / 10.0f));
    EXPECT_EQ(colour_mask_difference(png, x - 32, 336, x + 22, 352, 9, 0,
                                     [&] { draw_text(x - 30, 342, 0, 0, text, TEXT_SMALL); }),
              0)
        << "impedance label " << i << " " << text;
  }
  // A black cross at each tripped row (blue where the joining line crosses it).
  for (const auto& [z, t] : points) {
    const int x = 170 + int(320.0 * z / zmax + 0.5);
    const int y = 330 - int(190.0 * t / tmax + 0.5);
    const long dark = count_colour(png, x - 2, y - 2, x + 2, y + 2, 0) +
                      count_colour(png, x - 2, y - 2, x + 2, y + 2, 1);
    EXPECT_GE(dark, 9) << "cross at " << x << "," << y;
    EXPECT_GE(count_colour(png, x - 2, y - 2, x - 2, y - 2, 0) +
                  count_colour(png, x + 2, y + 2, x + 2, y + 2, 0),
              1)
        << "corner of the cross at " << x << "," << y;
  }
  // The readout at the pointer (300, 200).
  std::snprintf(text, sizeof text, "(%-.2f \xEA, %-.1f ms)", (300 - 170) * double(zmax) / 320,
                (330 - 200) * double(tmax) / 190);
  EXPECT_EQ(colour_mask_difference(png, 330, 115, 535, 135, 9, 4,
                                   [&] { draw_text(335, 125, 0, 4, text, TEXT_SMALL); }),
            0)
      << text;
}

// The dots of a hardcopy: bands of 12 screen rows from `first_band`, each 640 columns
// printed twice of 3 bytes (24 dots, every row twice, the top row in the high bit).
std::vector<std::vector<bool>> printed_dots(const std::string& out, int first_band) {
  std::vector<std::vector<bool>> dots(480, std::vector<bool>(640, false));
  const std::string band = std::string("\x1B*\x27\x00\x05", 5);
  size_t at = 0;
  for (int b = first_band; b < 40 && (at = out.find(band, at)) != std::string::npos; ++b) {
    const size_t data = at + band.size();
    if (data + 3840 > out.size()) break;
    for (int x = 0; x < 640; ++x)
      for (int k = 0; k < 12; ++k) {
        const int dot = 2 * k;
        const uint8_t byte = uint8_t(out[data + size_t(6 * x) + size_t(dot / 8)]);
        dots[size_t(12 * b + k)][size_t(x)] = ((byte >> (7 - dot % 8)) & 1) != 0;
      }
    at = data + 3840;
  }
  return dots;
}

TEST_F(DefaultRun, HardcopyGoesToThePrinterAsBitImage) {
  const std::string out = run_->read_file("printer.out");
  const std::string head = std::string(
      "\x1Bl\x00\x1C&\x1B"
      "3\x18",
      8);
  ASSERT_GE(out.size(), head.size());
  EXPECT_EQ(out.substr(0, head.size()), head);
  // Bands of 12 rows from the one holding row 78 to the one holding row 361 (the window
  // with its frame, (98,78)-(542,362)): 6..30.
  const std::string band = std::string("\x1B*\x27\x00\x05", 5);
  size_t count = 0, at = 0;
  while ((at = out.find(band, at)) != std::string::npos) {
    ++count;
    at += band.size() + 3840;
  }
  EXPECT_EQ(count, 25u);
  EXPECT_EQ(out.size(), head.size() + 25 * (5 + 3840 + 3 + 2) + 8);
  EXPECT_EQ(out.substr(out.size() - 8), "\r\n\r\n\r\n\x1B@");
  EXPECT_TRUE(hint_shows(run_->snapshot("printed.png"), "提示：图形打印完成!"));
}

TEST_F(DefaultRun, ReportAndCurveFileHoldTheResults) {
  bool crlf = false;
  const std::string text = run_->read_file("REPORT/qa-st-1.rpt");
  lines_of(text, &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_TRUE(contains(text, "  测试菜单：z/t 特性\r\n"));
  EXPECT_TRUE(contains(
      text, "     整定阻抗：相间Ⅰ段    1.000∠90.00   欧 ， 接地Ⅰ段    1.000∠90.00   欧 \r\n"));
  EXPECT_TRUE(contains(text, "     计算模型：电流恒定， Ⅰ段电流 10.000 A \r\n"));
  EXPECT_TRUE(contains(text, "     故障选择： Ａ相接地，正向故障\r\n"));
  EXPECT_TRUE(contains(text, "     故障性质：瞬时性故障\r\n"));
  EXPECT_TRUE(contains(
      text, "  序号    项 目  短路阻抗    故 障     跳Ａ ms   跳Ｂ ms   跳Ｃ ms   重合 ms\r\n"));
  EXPECT_TRUE(contains(text, "    4    0.95*Z2  2.850    Ａ相接地 "));

  const auto rows = report_rows(text);
  ASSERT_EQ(rows.size(), 7u);
  const auto curve = lines_of(run_->read_file("REPORT/qa-st-1.dfg"), &crlf);
  EXPECT_TRUE(crlf);
  ASSERT_EQ(curve.size(), 12u + 5 * 7);
  EXPECT_EQ(curve[0], "qa-st");
  EXPECT_TRUE(contains(curve[1], "设备编号："));
  EXPECT_TRUE(contains(curve[2], "测试时间："));
  const char* zones[8] = {"1.000000",  "1.000000",  "3.000000",  "3.000000",
                          "11.000000", "11.000000", "11.000000", "11.000000"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(curve[size_t(3 + k)], zones[k]);
  EXPECT_EQ(curve[11], "7");
  for (size_t n = 0; n < 7; ++n) {
    for (size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(std::atof(curve[12 + 5 * n + k].c_str()), rows[n].times[k], 0.006);
    EXPECT_NEAR(std::atof(curve[12 + 5 * n + 4].c_str()), rows[n].impedance, 0.0006);
  }
  // The saved report also saved the settings.
  EXPECT_EQ(lines_of(run_->read_file("qa-st.crc")), default_lines());
}

TEST_F(DefaultRun, HardcopyHoldsTheWholeWindowWithItsLabels) {
  // Every black, blue or dark-grey pixel of the window on the screen prints black, and
  // nothing else does: the thousands digit of " 1000.0" at x 112 and the feet of the
  // impedance labels below row 345 among them.
  const auto dots = printed_dots(run_->read_file("printer.out"), 6);
  bench::PngImage shot;
  ASSERT_TRUE(bench::read_png(run_->snapshot("curve.png"), shot));
  ASSERT_EQ(shot.width, 640);
  pc::gfx::open_graphics();
  set_program_palette();
  auto is_colour = [&](int x, int y, int c) {
    uint8_t r, g, b;
    pc::gfx::colour_rgb(uint8_t(c), r, g, b);
    const uint8_t* p = &shot.rgba[size_t(y * 640 + x) * 4];
    return p[0] == r && p[1] == g && p[2] == b;
  };
  long missing = 0, extra = 0, label_dots = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // The pointer at (300, 200) is on the screenshot but not on the printout.
      if (x >= 298 && x <= 320 && y >= 198 && y <= 224) continue;
      const bool window = x >= 98 && x <= 542 && y >= 78 && y <= 362;
      const bool dark = is_colour(x, y, 0) || is_colour(x, y, 1) || is_colour(x, y, 8);
      const bool want = window && dark;
      const bool got = dots[size_t(y)][size_t(x)];
      if (want && !got) ++missing;
      if (got && !want) ++extra;
      // Inside the frame: left of x 120 (the time labels) and below row 345 (the
      // impedance labels).
      if (got && x > 100 && x < 540 && ((x < 120 && y > 130 && y < 340) || (y > 345 && y < 355)))
        ++label_dots;
    }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(extra, 0);
  EXPECT_GT(label_dots, 100) << "the labels left of x 120 and below row 345";
}

TEST_F(DefaultRun, LeavingTheResultsListLeavesTheFocusOnTheResultsItemAlone) {
  // The menu items whose button shows the focus (the face, colour 11, inverted to 4).
  auto focused = [](const std::filesystem::path& png) {
    std::vector<int> items;
    for (int item = 1; item <= 11; ++item) {
      const int x1 = item <= 9 ? 5 + 55 * (item - 1) : 510 + 65 * (item - 10);
      const int x2 = item <= 9 ? 55 * item : 570 + 65 * (item - 10);
      if (count_colour(png, x1 + 1, 429, x2 - 1, 446, 4) > 100) items.push_back(item);
    }
    return items;
  };
  EXPECT_EQ(focused(run_->snapshot("after.png")), std::vector<int>{8});
  // The next move takes it along: no second highlighted button.
  EXPECT_EQ(focused(run_->snapshot("right.png")), std::vector<int>{9});
}

TEST_F(DefaultRun, ReportViewDrawsTheCurveFromTheFile) {
  // The curve read back from REPORT\qa-st-1.dfg is the one drawn after the run.
  EXPECT_EQ(region_difference(run_->snapshot("curve.png"), run_->snapshot("report-curve.png"), 100,
                              80, 540, 360),
            0);
}

// ---- a key start, a reverse fault and a three-phase trip contact -------------------------

// F9, the confirmation, `run_s` seconds of items, the 10 s tone, the save into report
// slot 1 offered after the run, the results list, Esc.
std::string short_run(double run_s, const std::string& during = "") {
  std::ostringstream s;
  s << "wait 1s\nkey F9\nwait 4s\nkey Enter\n"
    << during << "wait " << int(run_s * 1000)
    << "ms\nwait 12s\nsnapshot save-question.png\nkey Enter\nwait 1s\n"
       "key Down\nkey Enter\nwait 1s\nkey Enter\nwait 1s\n"
       "snapshot results.png\nkey Esc\nwait 500ms\nend 0\n";
  return s.str();
}

// Only point 0 (0.70 x Z1) and fault `fault` (0..6) on, pre-fault 2 s, limit 3 s.
std::map<int, std::string> one_item(int fault, std::map<int, std::string> more = {}) {
  for (int k = 0; k < 16; ++k) more.emplace(18 + 2 * k, k == 0 ? "1" : "0");
  for (int t = 0; t < 7; ++t) more.emplace(50 + 2 * t, t == fault ? "1" : "0");
  more.emplace(66, "2.000000");
  more.emplace(67, "3.000000");
  return more;
}

TEST(Items, ThreePhaseTripContactTimesAllThreePhasesAlike) {
  NEED_PROGRAM();
  // Contact A as the three-phase trip contact (B, C off), a BC fault at 0.70 x Z1: the
  // relay trips ABC in zone 1; all three times are the relay's.
  const auto r = run_st(short_run(5.5), crc(one_item(4, {{68, "2"}, {69, "0"}, {70, "0"}})));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto items = relay_items(r);
  ASSERT_EQ(items.size(), 1u) << r.log_text;
  ASSERT_GE(items[0].trip, 0) << r.log_text;
  EXPECT_EQ(items[0].phases, "ABC");
  const auto rows = report_rows(r.read_file("REPORT/qa-st-1.rpt"));
  ASSERT_EQ(rows.size(), 1u) << r.read_file("REPORT/qa-st-1.rpt");
  for (int k = 0; k < 3; ++k)
    expect_program_time(rows[0].times[size_t(k)], items[0].trip - items[0].start, "trip");
  EXPECT_EQ(rows[0].times[0], rows[0].times[2]);
  EXPECT_EQ(rows[0].times[3], -1000.0);
  EXPECT_NEAR(rows[0].impedance, 0.7, 0.0005);
}

TEST(Items, ReverseFaultGivesNoTrip) {
  NEED_PROGRAM();
  const auto r = run_st(short_run(5.5), crc(one_item(0, {{49, "1"}})));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.log_contains("relay", "start cause=")) << r.log_text;
  EXPECT_FALSE(r.log_contains("relay", " trip ")) << r.log_text;
  const auto rows = report_rows(r.read_file("REPORT/qa-st-1.rpt"));
  ASSERT_EQ(rows.size(), 1u);
  for (double v : rows[0].times) EXPECT_EQ(v, -1000.0);
  EXPECT_TRUE(contains(r.read_file("REPORT/qa-st-1.rpt"), "     故障选择： Ａ相接地，反向故障"));
}

TEST(Items, KeyStartWaitsForTheOperator) {
  NEED_PROGRAM();
  // Key start: the fault begins only after "是否进入故障状态？" is answered, 10 s later.
  const auto r = run_st(short_run(4.0, "wait 10s\nsnapshot key-question.png\nkey Enter\n"),
                        crc(one_item(0, {{63, "1"}})));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto items = relay_items(r);
  ASSERT_EQ(items.size(), 1u) << r.log_text;
  const long diff = box_text_difference(r.snapshot("key-question.png"), "是否进入故障状态？");
  EXPECT_EQ(diff, 0);
  double answered = -1;
  for (const auto& l : r.log)
    if (l.source == "script" && l.text.find("line 7: key Enter") != std::string::npos)
      answered = l.ms;
  ASSERT_GT(answered, 0) << r.log_text;
  // The fault begins at the next inception angle, within one period of the answer.
  EXPECT_GE(items[0].start, answered) << r.log_text;
  EXPECT_LE(items[0].start, answered + 21.0) << r.log_text;
  EXPECT_EQ(report_rows(r.read_file("REPORT/qa-st-1.rpt")).size(), 1u);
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
      run_st("wait 1s\nkey F9\nwait 1s\nsnapshot refused.png\nend 0\n", crc(GetParam().lines));
  expect_nothing_started(r);
  EXPECT_TRUE(hint_shows(r.snapshot("refused.png"), GetParam().hint));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, Refused,
    ::testing::Values(Refusal{"NoTripContact",
                              {{68, "0"}, {69, "0"}, {70, "0"}},
                              "提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！"},
                      // Zone III current 7 A: 0.95 x 11 ohm x 7 A = 73 V, above the rated voltage.
                      Refusal{"ItemSixOverTheVoltageLimit",
                              {{88, "7.000000"}},
                              "提示: 状态   6 的短路电压太大, 请减小短路电流, 或减小短路阻抗Zl!"},
                      Refusal{"CurrentOverTheLimitUnderConstantVoltage",
                              {{74, "1"}, {83, "40.000000"}},
                              "提示: 状态   1 的短路电流太大, 请减小短路电压, 或增大短路阻抗Zl!"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// ---- the parameter file -----------------------------------------------------------------------

const char* const LEAVE =
    "wait 1s\nkey Esc\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\nend 0\n";

TEST(ParameterFile, FirstStartWritesTheDefaultsOnLeaving) {
  NEED_PROGRAM();
  const auto r = run_st(LEAVE, "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  bool crlf = false;
  const auto lines = lines_of(r.read_file("qa-st.crc"), &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(lines, default_lines());
}

TEST(ParameterFile, ValuesSurviveASaveAndARestart) {
  NEED_PROGRAM();
  // Every line changed to another valid value is written back unchanged.
  std::map<int, std::string> changed = {
      {1, "2.500000"},  {2, "80.000000"},  {9, "2.000000"},   {10, "75.000000"}, {17, "0.500000"},
      {18, "0"},        {48, "1"},         {49, "1"},         {52, "1"},         {63, "1"},
      {64, "1"},        {65, "30.000000"}, {66, "3.500000"},  {67, "2.000000"},  {68, "2"},
      {69, "0"},        {70, "0"},         {71, "0"},         {72, "0"},         {73, "-0.500000"},
      {74, "1"},        {75, "50.000000"}, {76, "60.000000"}, {77, "1.500000"},  {78, "85.000000"},
      {79, "0.500000"}, {80, "0.100000"},  {81, "0.800000"},  {82, "-0.200000"}, {83, "12.000000"},
      {90, "1.500000"}};
  // Leaving after an edit (page 5, start mode toggled twice) offers the save.
  const std::string script =
      "wait 1s\nkey Right\nkey Right\nkey Right\nkey Right\nkey Enter\nwait 300ms\n"
      "key Enter\nwait 300ms\nkey Enter\nwait 300ms\nkey Esc\nwait 300ms\n"
      "key Esc\nwait 300ms\nkey Enter\nwait 300ms\nsnapshot offer.png\nkey Enter\nwait 300ms\nend "
      "0\n";
  const auto r = run_st(script, crc(changed));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const long offer = box_text_difference(r.snapshot("offer.png"), "是否保存当前参数设置？");
  EXPECT_EQ(offer, 0);
  std::vector<std::string> expected = default_lines();
  for (const auto& [n, v] : changed) expected[size_t(n - 1)] = v;
  EXPECT_EQ(lines_of(r.read_file("qa-st.crc")), expected);
}

TEST(ParameterFile, DamagedFileFallsBackFieldByField) {
  NEED_PROGRAM();
  // Bad values, a value out of its range, an index beyond its table, a missing tail; the
  // earth zone I left out of range takes the phase-phase zone I read before it.
  const std::map<int, std::string> damaged = {{1, "abc"}, {3, "4.000000"}, {9, "900"},   {18, "7"},
                                              {20, "0"},  {66, "nan"},     {67, "25.0"}, {68, "0"},
                                              {69, "2"},  {70, "2"},       {74, "9"}};
  const auto r = run_st(LEAVE, crc(damaged, 86));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.read_file("qa-st.crc"));
  ASSERT_EQ(lines.size(), 90u);
  std::vector<std::string> expected = default_lines();
  expected[2] = "4.000000";   // valid values are kept
  expected[19] = "0";
  expected[67] = "0";
  expected[68] = "2";   // B is the three-phase trip contact, so C goes off
  expected[69] = "0";
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

TEST(ParameterFile, FailedWriteIsToldAndTheSaveOfferedAgain) {
  NEED_PROGRAM();
  const std::string script =
      "wait 1s\nkey Esc\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 500ms\n"
      "snapshot failed.png\nkey Enter\nwait 300ms\n"
      "key Esc\nwait 300ms\nkey Enter\nwait 300ms\nsnapshot again.png\nkey n\nwait 300ms\n"
      "snapshot late.png\n";
  const auto r = bench::run_scenario("qa-st", script, "", {}, {{"qa-st.crc/keep", ""}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(box_text_difference(r.snapshot("failed.png"), "文件 qa-st.crc 写入失败！"), 0);
  EXPECT_EQ(box_text_difference(r.snapshot("again.png"), "是否保存当前参数设置？"), 0);
  EXPECT_FALSE(r.has_file("snapshots/late.png"));
}

}   // namespace

namespace {

// ---- the stop request, field edits, a common report -------------------------------------------

TEST(Run, StopByEscKeepsTheRowsMeasuredSoFar) {
  NEED_PROGRAM();
  // Two items of 2 s pre-fault and 3 s fault; Esc during the second item's pre-fault time.
  std::map<int, std::string> l = one_item(0, {{20, "1"}});
  const std::string script =
      "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 6500ms\nkey Esc\nwait 300ms\n"
      "snapshot stop-question.png\nkey Enter\nwait 1500ms\nsnapshot save-question.png\n"
      "key Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\nkey Enter\nwait 1s\n"
      "move 620 380\nwait 300ms\nsnapshot results.png\nkey Esc\nwait 500ms\nend 0\n";
  const auto r = run_st(script, crc(l));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(box_text_difference(r.snapshot("stop-question.png"), "确认是否结束试验？"), 0);
  // One relay start: the second item never reached its fault.
  const auto items = relay_items(r);
  ASSERT_EQ(items.size(), 1u) << r.log_text;
  const auto rows = report_rows(r.read_file("REPORT/qa-st-1.rpt"));
  ASSERT_EQ(rows.size(), 1u) << r.read_file("REPORT/qa-st-1.rpt");
  expect_program_time(rows[0].times[0], items[0].trip - items[0].start, "trip A");
  EXPECT_EQ(lines_of(r.read_file("REPORT/qa-st-1.dfg"))[11], "1");
  // Aborted runs sound the short tone only.
  EXPECT_FALSE(r.log_contains("tone", "500 10000")) << r.log_text;
}

TEST(Fields, PhaseZoneEditCarriesToTheEarthZoneButNotBack) {
  NEED_PROGRAM();
  // Page 1, zone II magnitude := 4.5; page 2, zone III magnitude := 9; leave and save.
  const std::string script =
      "wait 1s\nkey Enter\nwait 200ms\nkey Down\nkey Right\nkey Enter\nwait 200ms\n"
      "type 4.5\nkey Enter\nwait 300ms\nsnapshot page1.png\nkey Esc\nwait 200ms\n"
      "key Right\nwait 200ms\nkey Enter\nwait 200ms\nkey Down\nkey Down\nkey Right\nkey Enter\n"
      "wait 200ms\ntype 9\nkey Enter\nwait 300ms\nkey Esc\nwait 200ms\n"
      "key Esc\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\nend 0\n";
  const auto r = run_st(script, crc());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> expected = default_lines();
  expected[2] = "4.500000";    // phase-phase zone II
  expected[10] = "4.500000";   // earth zone II follows it
  expected[12] = "9.000000";   // earth zone III alone
  EXPECT_EQ(lines_of(r.read_file("qa-st.crc")), expected);
}

TEST(Fields, ThreePhaseTripContactTurnsTheOthersOff) {
  NEED_PROGRAM();
  // Page 6, contact B := " 三跳接点" (the list opens on its " 跳Ｂ接点"); then Enter on
  // contact A does nothing while B is the three-phase trip contact.
  const std::string script =
      "wait 1s\nkey Right 5\nwait 200ms\nkey Enter\nwait 200ms\nkey Down\nkey Enter\nwait 300ms\n"
      "key Down\nkey Enter\nwait 300ms\nkey Up\nkey Enter\nwait 300ms\n"
      "snapshot page6.png\nkey Esc\nwait 200ms\n"
      "key Esc\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\nend 0\n";
  const auto r = run_st(script, crc());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.read_file("qa-st.crc"));
  ASSERT_EQ(lines.size(), 90u);
  EXPECT_EQ(lines[67], "0");
  EXPECT_EQ(lines[68], "2");
  EXPECT_EQ(lines[69], "0");
  EXPECT_EQ(lines[70], "1");
  // No list is open over the page: contact A was refused.
  EXPECT_EQ(colour_mask_difference(r.snapshot("page6.png"), 11, 63, 91, 82, 11, 15,
                                   [] { draw_button(11, 63, 91, 82, 11, " 开入接点Ａ", 0); }),
            0);
}

TEST(Reports, CommonReportKeepsNoCurveAndItsGraphicViewSaysSo) {
  NEED_PROGRAM();
  // Save into common report 1 (slot 6 of the picker), then the graphic view of it.
  const std::string script =
      "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 5500ms\nwait 12s\nkey Enter\nwait 1s\n"
      "key Down\nkey Enter\nwait 1s\nkey Down 5\nkey Enter\nwait 1s\nkey Esc\nwait 500ms\n"
      "key Right\nkey Enter\nwait 500ms\nkey Down\nkey Enter\nwait 500ms\nkey Enter\nwait 500ms\n"
      "snapshot missing.png\nkey Enter\nwait 300ms\nend 0\n";
  const auto r = run_st(script, crc(one_item(0)));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.has_file("REPORT/comm1.rpt"));
  EXPECT_EQ(report_rows(r.read_file("REPORT/comm1.rpt")).size(), 1u);
  for (const auto& f : r.files()) EXPECT_EQ(f.find(".dfg"), std::string::npos) << f;
  EXPECT_EQ(box_text_difference(r.snapshot("missing.png"), "没有找到该报告的图形文件！"), 0);
}

}   // namespace

namespace {

TEST(Reports, FailedWriteIsToldAndF10OffersTheSaveAgain) {
  NEED_PROGRAM();
  // A file named REPORT where the report directory should be: nothing can be written.
  // After the failure F10 still saves (the results stay unsaved); the curve window
  // without memory for the screen under it says so.
  const std::string script =
      "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 5500ms\nwait 12s\nkey Enter\nwait 1s\n"
      "key Down\nkey Enter\nwait 1s\nkey Enter\nwait 1s\nmove 620 380\nwait 200ms\nsnapshot "
      "failed.png\nkey Enter\n"
      "wait 1s\nalloc-fail 0\nkey Tab\nwait 500ms\nsnapshot no-memory.png\nalloc-fail off\n"
      "key Esc\nwait 500ms\nkey F10\nwait 300ms\nsnapshot f10.png\nkey Esc\nwait 300ms\nend 0\n";
  const auto r = run_st(script, crc(one_item(0)), {{"REPORT", ""}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(box_text_difference(r.snapshot("failed.png"), "文件 REPORT\\qa-st-1.rpt 写入失败！"),
            0);
  EXPECT_TRUE(hint_shows(r.snapshot("no-memory.png"), "警告： 内存不足，无法显示 z/t 曲线！"));
  EXPECT_EQ(box_text_difference(r.snapshot("f10.png"), "确认：将当前的试验结果存盘 ?"), 0);
}

}   // namespace

namespace {

// ---- the curve view of a saved report ----------------------------------------------------------

// From the start: the report item (9), the curve view, report slot 1.
const char* const VIEW_CURVE_OF_SLOT_1 =
    "key Left 3\nkey Enter\nwait 500ms\nkey Down\nkey Enter\nwait 500ms\nkey Enter\nwait 1s\n";

std::string curve_file(const std::string& rows_part) {
  return "qa-st\r\n设备编号：R-1 \r\n测试时间：2025年 1月 1日 8时 0分\r\n"
         "1.000000\r\n1.000000\r\n3.000000\r\n3.000000\r\n11.000000\r\n11.000000\r\n"
         "11.000000\r\n11.000000\r\n" +
         rows_part;
}

TEST(ReportCurve, ValuesOutsideTheScalesAreClippedToThePlotArea) {
  NEED_PROGRAM();
  // Row 1 with an impedance of -1e6 ohm (a damaged file: the program never writes one),
  // row 2 an ordinary point: the line between them runs from far left of the screen.
  const std::string file = curve_file(
      "2\r\n20.000000\r\n-1000.000000\r\n-1000.000000\r\n-1000.000000\r\n-1000000.000000\r\n"
      "30.000000\r\n-1000.000000\r\n-1000.000000\r\n-1000.000000\r\n2.000000\r\n");
  const std::string script =
      std::string("wait 1s\nmove 300 300\nwait 300ms\nsnapshot before.png\n") +
      VIEW_CURVE_OF_SLOT_1 +
      "snapshot curve.png\nkey Esc\nwait 500ms\nmove 300 300\n"
      "wait 300ms\nsnapshot after.png\nend 0\n";
  const auto r = run_st(script, crc(), {{"REPORT/qa-st-1.dfg", file}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto curve = r.snapshot("curve.png");
  // The curve is drawn (the blue line reaches the second point) ...
  EXPECT_GT(count_colour(curve, 170, 140, 490, 330, 1), 5);
  // ... inside the plot area only: no blue in the rest of the window ...
  EXPECT_EQ(count_colour(curve, 98, 78, 542, 362, 1) - count_colour(curve, 170, 140, 490, 330, 1),
            0);
  // ... nor on the main screen left and right of it, or after the window is closed.
  EXPECT_EQ(count_colour(curve, 0, 27, 97, 399, 1), 0);
  EXPECT_EQ(region_difference(r.snapshot("before.png"), r.snapshot("after.png"), 0, 27, 639, 399),
            0);
}

struct CurveFileCase {
  const char* name;
  const char* content;   // nullptr: no file
  const char* box;
};
void PrintTo(const CurveFileCase& c, std::ostream* os) { *os << c.name; }

class ReportCurveRefused : public ::testing::TestWithParam<CurveFileCase> {};

TEST_P(ReportCurveRefused, TheBoxSaysWhetherTheFileIsMissingOrDamaged) {
  NEED_PROGRAM();
  const CurveFileCase& c = GetParam();
  std::map<std::string, std::string> files;
  if (c.content) files["REPORT/qa-st-1.dfg"] = c.content;
  const auto r = run_st(std::string("wait 1s\n") + VIEW_CURVE_OF_SLOT_1 +
                            "move 470 205\nwait 200ms\nsnapshot box.png\nkey Enter\nwait 300ms\n"
                            "end 0\n",
                        crc(), files);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(box_text_difference(r.snapshot("box.png"), c.box), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReportCurveRefused,
    ::testing::Values(
        CurveFileCase{"Missing", nullptr, "没有找到该报告的图形文件！"},
        CurveFileCase{"NotACurveFile", "qa-ws\r\n1\r\n", "该报告的图形文件已损坏，无法显示！"},
        CurveFileCase{"CutShort",
                      "qa-st\r\n设备编号： \r\n测试时间：\r\n1\r\n1\r\n3\r\n3\r\n11\r\n11\r\n11\r\n"
                      "11\r\n2\r\n20\r\n-1000\r\n",
                      "该报告的图形文件已损坏，无法显示！"},
        CurveFileCase{"ValueNotANumber",
                      "qa-st\r\n设备编号： \r\n测试时间：\r\n1\r\n1\r\n3\r\nx\r\n11\r\n11\r\n11\r\n"
                      "11\r\n0\r\n",
                      "该报告的图形文件已损坏，无法显示！"}),
    [](const ::testing::TestParamInfo<CurveFileCase>& info) {
      return std::string(info.param.name);
    });

}   // namespace

namespace {

// ---- the end on the high-current limit -----------------------------------------------------------

TEST(HighCurrent, TheReasonIsToldBeforeTheResultsAreOfferedForSaving) {
  NEED_PROGRAM();
  // A-E at 0.70 and 0.95 x Z1 with a zone current of 30 A (21 V and 28.5 V), 8 s of fault,
  // against a relay that never trips: item 1 ends with 8 high-current seconds, the 2 s
  // before item 2 take 2 off, and the 10 s allowed at 30 A are over 4 s into item 2.
  auto l = one_item(0, {{20, "1"}, {67, "8.000000"}, {84, "30.000000"}});
  const std::string script =
      "wait 1s\nkey F9\nwait 4s\nkey Enter\n"
      "wait 25s\nsnapshot first.png\nkey Enter\nwait 500ms\nsnapshot second.png\n"
      "key Right\nkey Enter\nwait 500ms\nkey Esc\nwait 500ms\nend 0\n";
  const auto r = bench::run_scenario("qa-st", script,
                                     "[distance]\non = off\n[zero_sequence]\non = off\n"
                                     "[recloser]\non = off\n",
                                     {}, {{"qa-st.crc", crc(l)}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(r.log_contains("relay", " trip ")) << r.log_text;
  EXPECT_EQ(box_text_difference(r.snapshot("first.png"), "大电流输出超时限，程序已自动结束试验！"),
            0);
  EXPECT_EQ(box_text_difference(r.snapshot("second.png"), "试验已经结束, 结果是否存盘 ?"), 0);
  const double seconds = double(frames_clocked(r)) * TICK_MS / 1000.0;
  EXPECT_GT(seconds, 3.0 + 10.0 + 6.0) << r.log_text;
  EXPECT_LT(seconds, 3.0 + 10.0 + 8.0 + 1.5) << r.log_text;
}

}   // namespace
