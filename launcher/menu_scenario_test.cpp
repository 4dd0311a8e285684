// qa-menu on the bench with an operator script: the warning page, moving over the grid,
// clicks, the exit spot, the sub-menu, and programs started from it.
//
// The scenarios run from a bench directory of their own (built here from the working
// directory): qa-menu, its fonts and images, and in place of every program of the grid
// (and the mouse driver) a small stand-in that notes its name in started.txt and ends;
// unit-03 is left out, so its cell starts nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/menu.h"
#include "pc/gfx.h"
#include "planar.h"
#include "scenario.h"

namespace fs = std::filesystem;

namespace {

const char* const MISSING_PROGRAM = "unit-03";

fs::path real_bench_dir() {
  const char* e = std::getenv("LAUNCHER_REAL_BENCH_DIR");
  return e != nullptr ? fs::path(e) : fs::path(LAUNCHER_REAL_BENCH_DEFAULT);
}

// Builds the scenarios' bench directory `dir`: every file of the working directory
// (programs linked), the stand-in under each program name, and without the files named
// in `leave_out`.
void make_bench(const fs::path& dir, const std::vector<std::string>& leave_out) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(real_bench_dir())) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file()) continue;
    bool skip = false;
    for (const auto& l : leave_out) skip = skip || l == name;
    if (!skip) fs::create_symlink(fs::absolute(e.path()), dir / name);
  }
  std::vector<std::string> names = {"amouse", "qa-aux2", "qa-dlz"};
  for (const auto& row : menu_programs)
    for (const char* p : row)
      if (p != nullptr) names.emplace_back(std::string(p).substr(0, std::string(p).find('.')));
  for (const auto& n : names) {
    if (n == MISSING_PROGRAM) continue;
    fs::remove(dir / n);
    fs::copy_file(LAUNCHER_CHILD_STUB, dir / n);
    fs::permissions(dir / n, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  }
}

// The bench directories of this test process (tests may run in parallel processes).
fs::path scenario_bench(const char* which) {
  return fs::path(LAUNCHER_SCENARIO_BENCH) / std::to_string(getpid()) / which;
}

class MenuScenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    make_bench(scenario_bench("full"), {});
    make_bench(scenario_bench("nofont"), {"cclib.dat"});
    // unit-02 is a program of the layer (the layer's demo, which Esc ends).
    make_bench(scenario_bench("layerchild"), {});
    fs::remove(scenario_bench("layerchild") / "unit-02");
    fs::create_symlink(fs::absolute(real_bench_dir() / "pc-demo"),
                       scenario_bench("layerchild") / "unit-02");
    // The menu picture as the launcher shows it, colour numbers and their RGB.
    std::FILE* f = std::fopen((real_bench_dir() / "init.ini").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> planar(PLANAR_IMAGE_BYTES);
    ASSERT_EQ(std::fread(planar.data(), 1, planar.size(), f), planar.size());
    std::fclose(f);
    menu_pixels_ = decode(planar);
    pc::gfx::open_graphics();   // the standard palette
    for (int c = 0; c < 16; ++c) pc::gfx::colour_rgb(c, rgb_[c][0], rgb_[c][1], rgb_[c][2]);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(scenario_bench("full").parent_path(), ec);
  }
  void SetUp() override { setenv("VORNA_BENCH_DIR", scenario_bench("full").c_str(), 1); }

  static std::vector<uint8_t> decode(const std::vector<uint8_t>& planar) {
    std::vector<uint8_t> px(640 * 480, 0);
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 640 * 480; ++i)
        if (planar[k * PLANAR_PLANE_BYTES + i / 8] & (0x80 >> (i % 8))) px[i] |= uint8_t(1 << k);
    return px;
  }

  static bench::PngImage png(const bench::ScenarioResult& r, const std::string& name) {
    bench::PngImage img;
    EXPECT_TRUE(bench::read_png(r.snapshot(name), img)) << name << "\n" << r.log_text;
    return img;
  }

  static bool pixel_is(const bench::PngImage& img, int x, int y, int colour) {
    if (img.width != 640 || img.height != 480) return false;
    const uint8_t* p = &img.rgba[(size_t(y) * 640 + x) * 4];
    return p[0] == rgb_[colour][0] && p[1] == rgb_[colour][1] && p[2] == rgb_[colour][2];
  }

  // The cells whose label strip is shown inverted (row * 5 + column), after checking that
  // every other pixel of the screen is the menu picture's (the pointer parked in the
  // bottom-right corner aside). Returns {-1} when anything else differs.
  static std::vector<int> marked_cells(const bench::PngImage& img) {
    std::vector<int> marked;
    std::vector<bool> in_strip(640 * 480, false);
    for (int r = 0; r < MENU_ROWS; ++r)
      for (int c = 0; c < MENU_COLUMNS; ++c) {
        const MenuBox s = menu_strip_box(r, c);
        int plain = 0, inverted = 0;
        for (int y = s.y1; y <= s.y2; ++y)
          for (int x = s.x1; x <= s.x2; ++x) {
            in_strip[y * 640 + x] = true;
            const int colour = menu_pixels_[y * 640 + x];
            plain += pixel_is(img, x, y, colour);
            inverted += pixel_is(img, x, y, 15 - colour);
          }
        const int all = (s.x2 - s.x1 + 1) * (s.y2 - s.y1 + 1);
        if (inverted == all)
          marked.push_back(r * 5 + c);
        else if (plain != all)
          return {-1};
      }
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (!in_strip[y * 640 + x] && !(x >= 620 && y >= 460) &&
            !pixel_is(img, x, y, menu_pixels_[y * 640 + x]))
          return {-1};
    return marked;
  }

  static std::vector<uint8_t> menu_pixels_;
  static uint8_t rgb_[16][3];
};

std::vector<uint8_t> MenuScenario::menu_pixels_;
uint8_t MenuScenario::rgb_[16][3];

// Leaves the warning page with a key and parks the pointer off the grid.
const char* const PAST_WARNING =
    "wait 300ms\n"
    "key Space\n"
    "wait 200ms\n"
    "move 630 470\n"
    "wait 100ms\n";

std::string script(const std::string& body) {
  return std::string(PAST_WARNING) + body + "wait 1s\nend 9\n";
}

// In the window, the warning page's tone opens the host's audio device: the sound
// library's own messages stay quiet, and without a device the program says so in one
// line and goes on silent.
TEST_F(MenuScenario, ToneInTheWindowWithTheHostsAudioSaysAtMostOneLine) {
  bench::ScenarioOptions o;
  o.env["SDL_AUDIODRIVER"] = "alsa";
  auto r = bench::run_scenario("qa-menu", "wait 300ms\nkey Esc\nwait 1s\nend 9\n", "",
                               {"--mode=demo"}, {}, o);
  EXPECT_EQ(r.exit_code, 0) << r.err << r.log_text;
  EXPECT_TRUE(r.log_contains("tone", "500 ")) << r.log_text;
  EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
  size_t lines = 0;
  std::istringstream err(r.err);
  for (std::string line; std::getline(err, line);) lines += line.find("audio") != std::string::npos;
  EXPECT_LE(lines, 1u) << r.err;
}

TEST_F(MenuScenario, WarningPageOverTheCoverWithToneAndEscLeaves) {
  auto r =
      bench::run_scenario("qa-menu", "wait 300ms\nsnapshot warning.png\nkey Esc\nwait 1s\nend 9\n");
  EXPECT_EQ(r.exit_code, 0) << r.err << r.log_text;
  EXPECT_FALSE(r.log_contains("script", "end 9"));
  EXPECT_TRUE(r.log_contains("tone", "500 100")) << r.log_text;
  // The mouse driver was started first; nothing else.
  EXPECT_EQ(r.read_file("started.txt"), "amouse\n");

  const bench::PngImage img = png(r, "warning.png");
  // The yellow frame and the blue box.
  EXPECT_TRUE(pixel_is(img, 50, 140, 14));
  EXPECT_TRUE(pixel_is(img, 400, 330, 14));
  EXPECT_TRUE(pixel_is(img, 52, 142, 14));
  EXPECT_TRUE(pixel_is(img, 53, 143, 1));
  EXPECT_TRUE(pixel_is(img, 397, 327, 1));
  // Texts in yellow on each text line, none between the lines.
  auto yellow_in_rows = [&](int y1, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = 60; x <= 395; ++x) n += pixel_is(img, x, y, 14);
    return n;
  };
  for (int line_y : {160, 190, 215, 240, 260, 300})
    EXPECT_GT(yellow_in_rows(line_y - 4, line_y + 13), 60) << "text line at y " << line_y;
  EXPECT_EQ(yellow_in_rows(276, 292), 0);
  // Outside the box the cover picture shows: its title band is not black.
  int title = 0;
  for (int x = 0; x < 640; ++x) title += !pixel_is(img, x, 20, 0);
  EXPECT_EQ(title, 640);
}

TEST_F(MenuScenario, ArrowKeysWrapAndEnterStartsTheSelectedCell) {
  auto r = bench::run_scenario("qa-menu", script("snapshot start.png\n"
                                                 "key Right 4\n"
                                                 "snapshot col4.png\n"
                                                 "key Right\n"
                                                 "snapshot col0.png\n"
                                                 "key Up\n"
                                                 "snapshot row4.png\n"
                                                 "key Down\nkey Left\n"
                                                 "snapshot back_row0.png\n"
                                                 "key Right\nkey Up\n"
                                                 "key Enter\n"
                                                 "wait 300ms\n"
                                                 "move 630 470\n"
                                                 "wait 100ms\n"
                                                 "snapshot after_child.png\n"
                                                 "key Esc\n"));
  EXPECT_EQ(r.exit_code, 0) << r.err << r.log_text;
  EXPECT_EQ(marked_cells(png(r, "start.png")), std::vector<int>{0});
  EXPECT_EQ(marked_cells(png(r, "col4.png")), std::vector<int>{4});
  EXPECT_EQ(marked_cells(png(r, "col0.png")), std::vector<int>{0});
  EXPECT_EQ(marked_cells(png(r, "row4.png")), std::vector<int>{20});
  EXPECT_EQ(marked_cells(png(r, "back_row0.png")), std::vector<int>{4});
  // Right then Up from (0, 4): (4, 0), unit-15; afterwards the menu with it marked.
  EXPECT_EQ(r.read_file("started.txt"), "amouse\nunit-15\n");
  EXPECT_TRUE(r.log_contains("dos", "start unit-15.exe")) << r.log_text;
  EXPECT_EQ(marked_cells(png(r, "after_child.png")), std::vector<int>{20});
}

TEST_F(MenuScenario, ClickSelectsSecondClickStartsBetweenCellsNothing) {
  auto r = bench::run_scenario(
      "qa-menu", script("click 200 120\n"   // cell (0, 1)
                        "move 630 470\nwait 100ms\n"
                        "snapshot selected.png\n"
                        "click 165 120\n"   // between (0, 1) and (0, 2)
                        "click 300 150\n"   // below (0, 2)'s hit box
                        "move 630 470\nwait 100ms\n"
                        "snapshot between.png\n"
                        "click 248 144\n"   // the corner of (0, 1)'s hit box: starts unit-02
                        "wait 300ms\n"
                        "move 630 470\nwait 100ms\n"
                        "snapshot after_child.png\n"
                        "key Esc\n"));
  EXPECT_EQ(r.exit_code, 0) << r.err << r.log_text;
  EXPECT_EQ(marked_cells(png(r, "selected.png")), std::vector<int>{1});
  EXPECT_EQ(marked_cells(png(r, "between.png")), std::vector<int>{1});
  EXPECT_EQ(r.read_file("started.txt"), "amouse\nunit-02\n");
  EXPECT_EQ(marked_cells(png(r, "after_child.png")), std::vector<int>{1});
}

// The click that starts a program is released in that program: afterwards the launcher
// takes keys at once, and a click selects again.
TEST_F(MenuScenario, KeysAndClicksWorkAfterAProgramStartedByAClick) {
  setenv("VORNA_BENCH_DIR", scenario_bench("layerchild").c_str(), 1);
  auto r = bench::run_scenario(
      "qa-menu", script("click 200 120\n"   // select (0, 1)
                        "click 200 120\n"   // start unit-02, whose release ends the click
                        "wait 300ms\n"
                        "key Esc\n"   // unit-02 ends
                        "wait 300ms\n"
                        "key Right\n"
                        "move 630 470\nwait 100ms\n"
                        "snapshot key_after_child.png\n"
                        "click 100 120\n"   // select (0, 0)
                        "move 630 470\nwait 100ms\n"
                        "snapshot click_after_child.png\n"
                        "key Esc\n"));
  EXPECT_EQ(r.exit_code, 0) << r.err << r.log_text;
  EXPECT_EQ(r.read_file("started.txt"), "amouse\n");
  EXPECT_TRUE(r.log_contains("dos", "end unit-02.exe 0")) << r.log_text;
  EXPECT_EQ(marked_cells(png(r, "key_after_child.png")), std::vector<int>{2});
  EXPECT_EQ(marked_cells(png(r, "click_after_child.png")), std::vector<int>{0});
}

TEST_F(MenuScenario, ClickLeavesTheWarningPageAndTheExitSpotEndsTheLauncher) {
  auto r = bench::run_scenario("qa-menu",
                               "wait 300ms\nclick 100 100\nwait 300ms\n"
                               "move 630 470\nwait 100ms\nsnapshot menu.png\n"
                               "click 600 68\nwait 1s\nend 9\n");
  EXPECT_EQ(r.exit_code, 0) << r.err << r.log_text;
  EXPECT_FALSE(r.log_contains("script", "end 9"));
  EXPECT_EQ(marked_cells(png(r, "menu.png")), std::vector<int>{0});
  EXPECT_EQ(r.read_file("started.txt"), "amouse\n");
}

TEST_F(MenuScenario, SubMenuEscReturnsAndRowOneStartsTheImpedanceRelayTest) {
  auto r = bench::run_scenario("qa-menu", script("key Up\nkey Left\n"   // (4, 4)
                                                 "key Enter\n"
                                                 "wait 200ms\n"
                                                 "snapshot picker.png\n"
                                                 "key Esc\n"
                                                 "wait 200ms\n"
                                                 "move 630 470\nwait 100ms\n"
                                                 "snapshot after_esc.png\n"
                                                 "key Enter\n"
                                                 "wait 200ms\n"
                                                 "key Down\n"
                                                 "key Enter\n"
                                                 "wait 300ms\n"
                                                 "move 630 470\nwait 100ms\n"
                                                 "snapshot after_child.png\n"
                                                 "key Esc\n"));
  EXPECT_EQ(r.exit_code, 0) << r.err << r.log_text;
  const bench::PngImage picker = png(r, "picker.png");
  EXPECT_TRUE(pixel_is(picker, 180, 140, 0));   // frame of the box (180, 140)-(450, 234)
  EXPECT_TRUE(pixel_is(picker, 300, 150, 1) || pixel_is(picker, 300, 150, 14));   // title bar
  EXPECT_TRUE(pixel_is(picker, 183, 200, 7));   // the box's face, left of the well
  EXPECT_EQ(marked_cells(png(r, "after_esc.png")), std::vector<int>{24});
  EXPECT_EQ(r.read_file("started.txt"), "amouse\nqa-dlz\n");
  EXPECT_EQ(marked_cells(png(r, "after_child.png")), std::vector<int>{24});
}

TEST_F(MenuScenario, SubMenuWithoutMemoryStartsNothing) {
  auto r = bench::run_scenario("qa-menu", script("key Up\nkey Left\n"
                                                 "alloc-fail 0\n"
                                                 "key Enter\n"
                                                 "wait 1s\n"
                                                 "alloc-fail off\n"
                                                 "key Esc\n"));
  EXPECT_EQ(r.exit_code, 0) << r.err << r.log_text;
  EXPECT_TRUE(r.log_contains("tone", "500 500")) << r.log_text;
  EXPECT_EQ(r.read_file("started.txt"), "amouse\n");
}

TEST_F(MenuScenario, MissingProgramBringsTheMenuBack) {
  auto r =
      bench::run_scenario("qa-menu", script("key Right 2\n"   // (0, 2): its program is not there
                                            "key Enter\n"
                                            "wait 300ms\n"
                                            "move 630 470\nwait 100ms\n"
                                            "snapshot after.png\n"
                                            "key Left\nkey Enter\n"   // (0, 1) still starts
                                            "wait 300ms\n"
                                            "key Esc\n"));
  EXPECT_EQ(r.exit_code, 0) << r.err << r.log_text;
  EXPECT_EQ(marked_cells(png(r, "after.png")), std::vector<int>{2});
  EXPECT_EQ(r.read_file("started.txt"), "amouse\nunit-02\n");
}

TEST_F(MenuScenario, WithoutScreenImagesTheMenuStillWorks) {
  auto r = bench::run_scenario("qa-menu",
                               script("key Right\n"
                                      "snapshot black.png\n"
                                      "key Enter\n"
                                      "wait 300ms\n"
                                      "key Esc\n"),
                               "", {}, {{"cover.ini", ""}, {"init.ini", std::string(100, '\0')}});
  EXPECT_EQ(r.exit_code, 0) << r.err << r.log_text;
  EXPECT_EQ(r.read_file("started.txt"), "amouse\nunit-02\n");
  // A black screen with the strip of (0, 1) inverted to white.
  const bench::PngImage img = png(r, "black.png");
  EXPECT_TRUE(pixel_is(img, 180, 130, 15));
  EXPECT_TRUE(pixel_is(img, 250, 145, 15));
  EXPECT_TRUE(pixel_is(img, 80, 130, 0));
  EXPECT_TRUE(pixel_is(img, 320, 20, 0));
}

TEST_F(MenuScenario, MissingFontFileEndsWithCodeOne) {
  setenv("VORNA_BENCH_DIR", scenario_bench("nofont").c_str(), 1);
  auto r = bench::run_scenario("qa-menu", "wait 100ms\nkey Enter\nwait 1s\nend 9\n");
  EXPECT_EQ(r.exit_code, 1) << r.err << r.log_text;
  EXPECT_NE(r.out.find("Error on open cclib.dat!"), std::string::npos) << r.out;
  EXPECT_FALSE(r.log_contains("script", "end 9"));
}

// The real programs from the real working directory: each of the ten test programs is
// started from its cell of the grid (qa-dlz from the sub-menu of the last cell). Which
// program ran is told by the program itself: each writes its own name at the head of its
// part of the frame log, which the children share with the launcher.
TEST(MenuPrograms, EachTestProgramStartsFromItsCell) {
  struct Cell {
    int row, column, sub_entry;   // sub_entry: 0 none, else the line of the sub-menu
    const char* program;
  };
  const Cell cells[] = {
      {1, 0, 0, "qa-ws"},  {1, 1, 0, "qa-ds"},  {1, 2, 0, "qa-zsq"}, {1, 3, 0, "qa-st"},
      {1, 4, 0, "qa-seq"}, {2, 4, 0, "qa-sat"}, {4, 1, 0, "qa-rcl"}, {4, 2, 0, "qa-swg"},
      {4, 3, 0, "qa-rpl"}, {4, 4, 2, "qa-dlz"},
  };
  std::string body = PAST_WARNING;
  int row = 0, column = 0;   // the selection after the warning page
  for (const auto& c : cells) {
    // Down and Right only (both wrap round the grid).
    const int down = (c.row - row + MENU_ROWS) % MENU_ROWS;
    const int right = (c.column - column + MENU_COLUMNS) % MENU_COLUMNS;
    if (down) body += "key Down " + std::to_string(down) + "\n";
    if (right) body += "key Right " + std::to_string(right) + "\n";
    body += "key Enter\nwait 300ms\n";
    if (c.sub_entry) body += "key Down " + std::to_string(c.sub_entry - 1) + "\nkey Enter\n";
    // The program runs a while, then is ended; the launcher goes on.
    body += "wait 1500ms\nend 0\nwait 500ms\n";
    row = c.row;
    column = c.column;
  }
  body += "key Esc\nwait 1s\nend 9\n";

  const char* saved = std::getenv("VORNA_BENCH_DIR");
  const std::string saved_dir = saved ? saved : "";
  setenv("VORNA_BENCH_DIR", real_bench_dir().c_str(), 1);
  auto r = bench::run_scenario("qa-menu", body, "", {"--frame-log=frames.log"});
  if (saved)
    setenv("VORNA_BENCH_DIR", saved_dir.c_str(), 1);
  else
    unsetenv("VORNA_BENCH_DIR");
  EXPECT_EQ(r.exit_code, 0) << r.err << r.log_text;

  std::vector<std::string> ran;
  for (const auto& l : r.frame_log()) {
    if (l.kind != bench::FrameLogLine::Kind::header) continue;
    const std::string head = "# frame log of ";
    if (l.text.rfind(head, 0) != 0) continue;
    ran.push_back(l.text.substr(head.size(), l.text.find(',') - head.size()));
  }
  std::vector<std::string> expected = {"qa-menu"};
  for (const auto& c : cells) expected.emplace_back(c.program);
  EXPECT_EQ(ran, expected) << r.log_text;
}

// A program started from the menu that dies by a signal the layer cannot catch (SIGKILL)
// while its test drives the outputs: the launcher, which waited for it, makes the test set
// safe before anything else, a zero frame and the outputs open.
TEST(MenuPrograms, AChildKilledDuringATestIsMadeSafeByTheLauncher) {
  // qa-ws from its cell; its test started with "y" to both questions (keys that the menu
  // ignores, since the menu takes the rest of the script back after the child's death).
  const std::string body = std::string(PAST_WARNING) +
                           "key Down\nkey Enter\nwait 300ms\n"
                           "wait 1s\nkey F9\nwait 4s\ntype y\nwait 2s\ntype y\nwait 1s\n"
                           "log kill the child now\nwait 60s\nend 0\n";
  auto file_says = [](const fs::path& p, const std::string& text) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str().find(text) != std::string::npos;
  };
  auto child_of = [](int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    int child = 0;
    f >> child;
    return child;
  };
  bench::ScenarioOptions o;
  o.wall_timeout_s = 60;
  bool killed = false;
  o.watch = [&](int pid, const fs::path& dir) {
    if (!file_says(dir / "bench.log", "kill the child now")) return false;
    // The runner started the launcher's supervisor: its child is qa-menu, whose child is
    // the test program.
    const int program = child_of(child_of(pid));
    if (program <= 0) return false;
    kill(program, SIGKILL);
    killed = true;
    return true;
  };
  const char* saved = std::getenv("VORNA_BENCH_DIR");
  const std::string saved_dir = saved ? saved : "";
  setenv("VORNA_BENCH_DIR", real_bench_dir().c_str(), 1);
  auto r = bench::run_scenario("qa-menu", body, "", {"--frame-log=frames.log"}, {}, o);
  if (saved)
    setenv("VORNA_BENCH_DIR", saved_dir.c_str(), 1);
  else
    unsetenv("VORNA_BENCH_DIR");
  ASSERT_TRUE(killed) << r.log_text;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.log_contains("layer", "died by signal 9: test set safe")) << r.log_text;

  // The child's last driven frame, then at once (not only when the launcher itself ends a
  // minute later) a whole zero frame and the outputs open.
  const auto log = r.frame_log();
  int last_driven = -1;
  for (int i = 0; i < int(log.size()); ++i) {
    if (log[size_t(i)].kind != bench::FrameLogLine::Kind::frame) continue;
    for (double v : log[size_t(i)].values)
      if (std::abs(v) > 1.0) last_driven = i;
  }
  ASSERT_GE(last_driven, 0) << "the child's test never drove the outputs";
  int next_frame = -1;
  for (int i = last_driven + 1; i < int(log.size()) && next_frame < 0; ++i)
    if (log[size_t(i)].kind == bench::FrameLogLine::Kind::frame) next_frame = i;
  ASSERT_GT(next_frame, last_driven);
  const auto& safe = log[size_t(next_frame)];
  for (int ch = 0; ch < 8; ++ch) EXPECT_EQ(safe.words[size_t(ch)], 0x8000) << "channel " << ch;
  EXPECT_EQ(safe.latch & 0xF0, 0) << "the outputs are left closed";
  EXPECT_LT(safe.ns, log[size_t(last_driven)].ns + 1000000000ull)
      << "the zero frame came only with the launcher's own end";
}

// A font file too short for the GB2312 grid ends the start the same way, saying why.
TEST_F(MenuScenario, ShortFontFileEndsWithCodeOneAndTheReason) {
  for (const std::string& font : {std::string(), std::string(1000, '\xFF')}) {
    auto r = bench::run_scenario("qa-menu", "wait 100ms\nkey Enter\nwait 1s\nend 9\n", "", {},
                                 {{"cclib.dat", font}});
    EXPECT_EQ(r.exit_code, 1) << r.err << r.log_text;
    EXPECT_NE(r.out.find("Error on open cclib.dat!"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(font.empty() ? "cclib.dat: is empty" : "cclib.dat: has 1000 bytes"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(r.log_contains("script", "end 9"));
  }
}

}   // namespace
