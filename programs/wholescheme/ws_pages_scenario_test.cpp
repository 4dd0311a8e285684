// qa-ws on the bench: field editing on the pages and in the state panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

#include "scheme.h"
#include "toolkit.h"
#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

#define NEED_PROGRAM()                                        \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-ws")) \
  GTEST_FAIL() << "qa-ws is not in " << bench::bench_dir()

const char* kLeaveAndSave =
    "key Esc\nwait 300ms\nkey Esc\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 1s\nend 5\n";

TEST(FieldEditing, ThreePhaseTripContactTurnsTheOthersOff) {
  NEED_PROGRAM();
  const std::string script = std::string(
                                 "wait 1s\n"
                                 "key Right 3\n"   // menu item 4: the binary inputs and outputs
                                 "key Enter\n"     // the first field
                                 "key Down\n"      // contact B
                                 "key Enter\n"
                                 "wait 300ms\n"
                                 "key Down\n"   // 三跳接点
                                 "key Enter\n"
                                 "wait 300ms\n"
                                 "key Up\n"   // contact A can no longer be edited
                                 "key Enter\n"
                                 "wait 300ms\n") +
                             kLeaveAndSave;
  auto r = run_ws(script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto crc_lines = lines_of(r.read_file("qa-ws.crc"));
  ASSERT_EQ(crc_lines.size(), 50u);
  EXPECT_EQ(crc_lines[31], "0");
  EXPECT_EQ(crc_lines[32], "2");
  EXPECT_EQ(crc_lines[33], "0");
}

TEST(FieldEditing, TypedInFaultStatePlays) {
  NEED_PROGRAM();
  // An arbitrary fault: the fault state is typed into the state panel (Ua 20 V).
  RunScript s;
  s.before_start =
      "key Tab\n"     // the panel, cell Ua
      "key Right\n"   // its magnitude
      "key Enter\n"
      "type 20\n"
      "key Enter\n"
      "wait 300ms\n"
      "key Esc\n"   // back to the menu
      "wait 300ms\n"
      "snapshot typed.png\n";
  auto r = run_ws(run_script(s), crc({{6, "0"}, {28, "0"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  long diff = 0;
  EXPECT_TRUE(area_shows(
      r.snapshot("typed.png"), 366, 68, 451, 87, 9,
      [] { draw_value_field(366, 68, 451, 87, "  20.000 V", 0); }, &diff))
      << diff << " pixels differ";
  // The curve file keeps the fault state that played: Ua 20 V, the rest as typed before.
  const auto dfg = lines_of(r.read_file("REPORT/qa-ws-1.dfg"));
  ASSERT_EQ(dfg.size(), 200u);
  EXPECT_NEAR(std::atof(dfg[31].c_str()), 20.0, 1e-6);
  EXPECT_NEAR(std::atof(dfg[35].c_str()), 57.735, 1e-3);
}

// ---- layout ---------------------------------------------------------------------------------

// Rows of (x1, y1)-(x2, y2) that hold a pixel of colour 0 (the labels' black), as runs of
// consecutive rows: one run per line of text that touches no other.
std::vector<std::pair<int, int>> black_runs(const std::filesystem::path& png, int x1, int y1,
                                            int x2, int y2) {
  bench::PngImage img;
  std::vector<std::pair<int, int>> runs;
  if (!bench::read_png(png, img)) return runs;
  for (int y = y1; y <= y2; ++y) {
    bool black = false;
    for (int x = x1; x <= x2 && !black; ++x) {
      const uint8_t* p = &img.rgba[size_t(y * img.width + x) * 4];
      black = p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
    if (!black) continue;
    if (!runs.empty() && runs.back().second == y - 1)
      runs.back().second = y;
    else
      runs.push_back({y, y});
  }
  return runs;
}

// The loop voltage of a phase-to-phase fault on the state panel: its three lines stand
// apart from each other and above the phasor circle (y 125..195), inside the panel.
TEST(Layout, LoopVoltageLinesStandAboveThePhasorCircle) {
  NEED_PROGRAM();
  for (const char* type : {"4", "5", "6"}) {
    auto r = run_ws("wait 1s\nsnapshot panel.png\nend 0\n", crc({{6, type}}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto png = r.snapshot("panel.png");
    EXPECT_TRUE(black_runs(png, 555, 125, 625, 195).empty()) << "over the circle, type " << type;
    const auto lines = black_runs(png, 556, 60, 627, 124);
    EXPECT_EQ(lines.size(), 3u) << "type " << type;
    // Where they stand: 故障电压, the loop name and the value, left-aligned at x 560.
    static const char* const loops[3] = {"Uab=", "Ubc=", "Uca="};
    const char* loop = loops[std::atoi(type) - 4];
    long differing = 0;
    EXPECT_TRUE(area_shows(
        png, 556, 60, 627, 98, 9,
        [loop] {
          draw_text(560, 88, 0, 0, "故障电压", TEXT_SMALL);
          draw_text(560, 104, 0, 0, loop, TEXT_SMALL);
        },
        &differing))
        << "type " << type << ": " << differing << " pixels differ";
  }
}

// The fault-model diagram of page 5: the two labels above the bus apart, " 保 护" below it
// inside the diagram's box (y 262..345).
TEST(Layout, ModelDiagramLabelsStandApartInsideTheBox) {
  NEED_PROGRAM();
  auto r = run_ws("wait 1s\nkey Right 4\nwait 300ms\nsnapshot page5.png\nend 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto png = r.snapshot("page5.png");
  // The bus stands at x 130..133; its labels lie between x 106 and 190.
  EXPECT_EQ(black_runs(png, 100, 262, 190, 297).size(), 2u);
  const auto below = black_runs(png, 100, 329, 190, 360);
  ASSERT_EQ(below.size(), 1u);
  EXPECT_LE(below[0].second, 344);   // one row of the box's face below it
}

}   // namespace

namespace {

struct BackToMenu {
  const char* name;
  const char* program;
  const char* to_item;   // the menu focus moved onto the page's item: the reference
  const char* away;      // into the page or the state panel, then Esc
};

}   // namespace

// Esc from a page's field or from the state panel puts the menu focus back on the item of
// the page shown: the menu bar is the same as when the focus was moved there in the bar.
TEST(MenuFocus, EscFromAPageOrThePanelReturnsToThePagesItem) {
  const BackToMenu cases[] = {
      {"a field of page 3", "qa-ws", "key Right 2\n", "key Enter\nkey Down\nkey Esc\n"},
      {"the state panel over page 2", "qa-ws", "key Right\n", "key Tab\nkey Down\nkey Esc\n"},
      {"a field of page 4 of qa-rcl", "qa-rcl", "key Right 3\n", "key Enter\nkey Esc\n"},
  };
  for (const BackToMenu& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = std::string("wait 1s\nsnapshot home.png\n") + c.to_item +
                               "wait 300ms\nsnapshot item.png\n" + c.away +
                               "wait 300ms\nsnapshot back.png\nend 0\n";
    auto r = bench::run_scenario(c.program, script);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    long differing = 0;
    EXPECT_TRUE(same_area(r.snapshot("item.png"), r.snapshot("back.png"), 0, MENU_Y1, 639, MENU_Y2,
                          &differing))
        << differing << " pixels of the menu bar differ";
    // The focus was not left on the first item either.
    EXPECT_FALSE(
        same_area(r.snapshot("item.png"), r.snapshot("home.png"), 0, MENU_Y1, 639, MENU_Y2));
  }
}

namespace {

struct LastButton {
  const char* name;
  const char* program;
  int x;               // a click at (x, 437) on the menu bar
  const char* title;   // the box open after it
  const char* text;
};

}   // namespace

// The last two buttons of a menu bar (510..570 and 575..635, after the pages, the results
// and the report) start a test and leave the program, whatever the number of pages.
TEST(MenuBar, TheLastTwoButtonsStartATestAndLeave) {
  const LastButton cases[] = {
      {"qa-ws start", "qa-ws", 540, "故障前状态", "确认是否开始试验？"},
      {"qa-ws leave", "qa-ws", 605, "退出程序", "确认是否退出程序？"},
      {"qa-sat leave", "qa-sat", 630, "退出程序", "确认是否退出程序？"},
      {"qa-ds start", "qa-ds", 515, "故障前状态", "确认是否开始试验？"},
      {"qa-ds leave", "qa-ds", 580, "退出程序", "确认是否退出程序？"},
  };
  for (const LastButton& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream script;
    script << "wait 1s\nclick " << c.x << " 437\nwait 4s\nsnapshot box.png\n"
           << "key n\nwait 2s\nend 0\n";
    auto r = bench::run_scenario(c.program, script.str());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(box_shows(r.snapshot("box.png"), c.title, c.text));
  }
}

namespace {

struct PanelClick {
  const char* name;
  int row, column;     // the cell clicked: rows 1..7 (Ua .. Ux), columns 2 value, 3 angle
  const char* typed;   // into the editor the click opens
  const char* shown;   // what the cell shows after the Enter; null: Ux, computed again
};

}   // namespace

// A click on a cell of the seven-row state panel opens the cell's editor there (an
// arbitrary fault, so the cells are typed in); every row answers, the Ux row too.
TEST(PanelClicks, AClickOnACellEditsThatCell) {
  NEED_PROGRAM();
  const PanelClick cases[] = {
      {"Ua magnitude", 1, 2, "20", "  20.000 V"},
      {"Ib angle", 5, 3, "45", "  45.000 \xF8"},
      {"Ux magnitude", 7, 2, "30", nullptr},
  };
  const int x1[4] = {0, 316, 366, 466}, x2[4] = {0, 356, 451, 551};
  for (const PanelClick& c : cases) {
    SCOPED_TRACE(c.name);
    const int y1 = 68 + 24 * (c.row - 1), y2 = y1 + 19;
    const int x = (x1[c.column] + x2[c.column]) / 2;
    std::ostringstream script;
    script << "wait 1s\nmove " << x << " " << y1 - 30 << "\nwait 300ms\nsnapshot before.png\n"
           << "click " << x << " " << y1 + 10 << "\nmove " << x << " " << y1 - 30
           << "\nwait 300ms\nsnapshot open.png\ntype " << c.typed
           << "\nkey Enter\nwait 300ms\nkey Esc\nwait 300ms\nsnapshot typed.png\nend 0\n";
    auto r = run_ws(script.str(), crc({{6, "0"}, {28, "0"}}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The editor is open over the cell.
    EXPECT_FALSE(same_area(r.snapshot("before.png"), r.snapshot("open.png"), x1[c.column], y1,
                           x2[c.column], y2));
    if (!c.shown) continue;
    long diff = 0;
    EXPECT_TRUE(area_shows(
        r.snapshot("typed.png"), x1[c.column], y1, x2[c.column], y2, 9,
        [&] { draw_value_field(x1[c.column], y1, x2[c.column], y2, c.shown, 0); }, &diff))
        << diff << " pixels differ";
  }
}
