// Unit tests of the launcher's screen primitives, its grid and the screen-image loader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/menu.h"
#include "launcher/menu_toolkit.h"
#include "pc/pc.h"
#include "planar.h"

namespace fs = std::filesystem;
namespace gfx = pc::gfx;

namespace {

// The tests of one process work in a directory of their own (ctest runs them in parallel
// processes from the same directory).
class OwnDirectory : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = fs::current_path() / ("run-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(dir_.parent_path());
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  fs::path dir_;
};
const auto* const own_directory = ::testing::AddGlobalTestEnvironment(new OwnDirectory);

// A clean screen for each test, the stroked fonts of the working
// directory and a synthetic cclib.dat whose every glyph is a full 16 x 16 block.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bench = std::getenv("VORNA_BENCH_DIR");
    bench_dir_ = bench != nullptr ? bench : "";
    if (!bench_dir_.empty()) gfx::set_font_dir(bench_dir_.c_str());
    dir_ = fs::current_path();
    write_block_font("cclib.dat");
    gfx::set_alloc_failure(-1);
    pc::clear_keys();
    gfx::open_graphics();
    menu_font_file = std::fopen("cclib.dat", "rb");
    menu_pointer_present = 0;
    menu_pointer_shown = 0;
  }
  void TearDown() override {
    menu_close_font_file();
    gfx::set_alloc_failure(-1);
    gfx::close_graphics();
    pc::clear_keys();
  }

  static void write_block_font(const char* name) {
    std::vector<uint8_t> data(94 * 94 * 32, 0xFF);
    FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }

  static std::vector<uint8_t> screen() {
    return std::vector<uint8_t>(gfx::framebuffer(), gfx::framebuffer() + 640 * 480);
  }

  std::string bench_dir_;
  fs::path dir_;
};

// ---------------------------------------------------------------- screen images

TEST_F(LauncherTest, ImageWrittenByTheToolReadsBackAtTheSamePlaces) {
  // Pixels at byte edges and corners, in every colour, and a few larger shapes.
  struct Dot {
    int x, y, colour;
  };
  const std::array<Dot, 8> dots = {{{0, 0, 15},
                                    {7, 0, 1},
                                    {8, 0, 2},
                                    {639, 0, 4},
                                    {9, 2, 5},
                                    {320, 240, 8},
                                    {0, 479, 9},
                                    {639, 479, 14}}};
  for (const Dot& d : dots) gfx::put_pixel(d.x, d.y, d.colour);
  for (int c = 0; c < 16; ++c) {
    gfx::set_fill_style(gfx::SOLID_FILL, c);
    gfx::bar(100 + 13 * c, 300, 110 + 13 * c, 317);
  }
  const std::vector<uint8_t> drawn = screen();
  ASSERT_TRUE(write_planar_screen("picture.ini"));
  ASSERT_EQ(fs::file_size("picture.ini"), uint64_t(PLANAR_IMAGE_BYTES));

  // The layout itself: colour 5 at (9, 2) is bit 0 and bit 2, byte 2 * 80 + 1, mask 40h.
  std::vector<uint8_t> file(PLANAR_IMAGE_BYTES);
  FILE* f = std::fopen("picture.ini", "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(file.data(), 1, file.size(), f), file.size());
  std::fclose(f);
  const int at = 2 * 80 + 1;
  EXPECT_EQ(file[0 * 38400 + at], 0x40);
  EXPECT_EQ(file[1 * 38400 + at], 0x00);
  EXPECT_EQ(file[2 * 38400 + at], 0x40);
  EXPECT_EQ(file[3 * 38400 + at], 0x00);
  // White at (0, 0) is the top bit of the first byte of every plane.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(file[k * 38400] & 0x80, 0x80) << "plane " << k;

  gfx::open_graphics();   // a clean screen
  menu_load_screen_image("PICTURE.INI");
  EXPECT_EQ(screen(), drawn);
  for (const Dot& d : dots) EXPECT_EQ(gfx::get_pixel(d.x, d.y), d.colour) << d.x << "," << d.y;
  EXPECT_EQ(gfx::video_map_mask(), 0x0F);   // all planes enabled again
}

TEST_F(LauncherTest, MissingOrShortImageLeavesTheRestBlack) {
  gfx::set_fill_style(gfx::SOLID_FILL, 15);
  gfx::bar(0, 0, 639, 479);
  ASSERT_TRUE(write_planar_screen("white.ini"));
  // Only the first 80 rows of plane 0: colour 1 there, black below.
  fs::resize_file("white.ini", 80 * 80);

  gfx::open_graphics();
  menu_load_screen_image("nothere.ini");
  EXPECT_EQ(screen(), std::vector<uint8_t>(640 * 480, 0));

  menu_load_screen_image("white.ini");
  EXPECT_EQ(gfx::get_pixel(0, 0), 1);
  EXPECT_EQ(gfx::get_pixel(639, 79), 1);
  EXPECT_EQ(gfx::get_pixel(0, 80), 0);
  EXPECT_EQ(gfx::get_pixel(639, 479), 0);
  EXPECT_EQ(gfx::video_map_mask(), 0x0F);
}

TEST_F(LauncherTest, BuiltMenuImageHasTheExitMarkAndLabelStrips) {
  if (bench_dir_.empty()) GTEST_FAIL() << "VORNA_BENCH_DIR not set";
  const std::string path = bench_dir_ + "/init.ini";
  ASSERT_TRUE(fs::exists(path));
  ASSERT_EQ(fs::file_size(path), uint64_t(PLANAR_IMAGE_BYTES));
  fs::copy_file(path, "init.ini", fs::copy_options::overwrite_existing);
  menu_load_screen_image("init.ini");
  // The exit spot is not plain: at least two colours, most of it marked.
  std::array<int, 16> count{};
  for (int y = 58; y <= 68; ++y)
    for (int x = 560; x <= 600; ++x) ++count[gfx::get_pixel(x, y)];
  int colours = 0;
  for (int n : count) colours += n > 0;
  EXPECT_GE(colours, 2);
  // Every label strip holds ink of a second colour (its label).
  for (int r = 0; r < MENU_ROWS; ++r)
    for (int c = 0; c < MENU_COLUMNS; ++c) {
      const MenuBox s = menu_strip_box(r, c);
      const int ground = gfx::get_pixel(s.x1 + 1, s.y1 + 1);
      int ink = 0;
      for (int y = s.y1; y <= s.y2; ++y)
        for (int x = s.x1; x <= s.x2; ++x) ink += gfx::get_pixel(x, y) != ground;
      EXPECT_GT(ink, 20) << "cell " << r << "," << c;
    }
}

// ---------------------------------------------------------------- grid

TEST_F(LauncherTest, CellHitBoxesAndTheGapsBetweenThem) {
  struct Case {
    int x, y;
    bool hit;
    int row, column;
  };
  const std::array<Case, 9> cases = {{
      {80, 100, true, 0, 0},
      {148, 144, true, 0, 0},
      {149, 120, false, 0, 0},
      {160, 120, false, 0, 0},
      {180, 165, true, 1, 1},
      {548, 404, true, 4, 4},
      {100, 150, false, 0, 0},
      {580, 63, false, 0, 0},
      {79, 100, false, 0, 0},
  }};
  for (const Case& k : cases) {
    int row = -1, column = -1;
    EXPECT_EQ(menu_cell_at(k.x, k.y, &row, &column), k.hit) << k.x << "," << k.y;
    if (k.hit) {
      EXPECT_EQ(row, k.row) << k.x << "," << k.y;
      EXPECT_EQ(column, k.column) << k.x << "," << k.y;
    }
  }
}

// ---------------------------------------------------------------- primitives

TEST_F(LauncherTest, FillAsLinesIsTheSamePictureAndKeepsTheColour) {
  gfx::set_color(9);
  menu_fill_rect(10, 20, 60, 45, 4);
  const std::vector<uint8_t> lines = screen();
  EXPECT_EQ(gfx::get_color(), 9);

  gfx::open_graphics();
  gfx::set_fill_style(gfx::SOLID_FILL, 4);
  gfx::bar(10, 20, 60, 45);
  EXPECT_EQ(lines, screen());
}

TEST_F(LauncherTest, TextOffsetsDoNotDependOnTheStyle) {
  // A block glyph at x 100, y 200: dots from (101, 200), 14 x 14 pixels.
  for (int style : {0, 1}) {
    gfx::open_graphics();
    menu_draw_text(100, 200, 0, 14, "测", style);
    EXPECT_EQ(gfx::get_pixel(101, 200), 14) << "style " << style;
    EXPECT_EQ(gfx::get_pixel(114, 213), 14) << "style " << style;
    EXPECT_EQ(gfx::get_pixel(100, 200), 0) << "style " << style;
    EXPECT_EQ(gfx::get_pixel(115, 200), 0) << "style " << style;
    EXPECT_EQ(gfx::get_pixel(101, 199), 0) << "style " << style;
    EXPECT_EQ(gfx::get_pixel(101, 214), 0) << "style " << style;
  }
}

TEST_F(LauncherTest, TextStopsBeforeTheCharacterThatPassesTheEdgeAndRestoresSettings) {
  gfx::set_text_style(gfx::SMALL_FONT, gfx::HORIZ_DIR, gfx::USER_CHAR_SIZE);
  gfx::set_user_char_size(3, 1, 2, 1);
  gfx::set_color(5);
  const gfx::TextSettings before = gfx::get_text_settings();

  // Pen 613: 613 + 13.05 fits; the next pen 626 + 13.05 passes 639.
  menu_draw_text(612, 100, 0, 14, "测试", 1);
  EXPECT_EQ(gfx::get_pixel(613, 100), 14);
  EXPECT_EQ(gfx::get_pixel(626, 105), 14);   // the first glyph's last column
  for (int x = 627; x < 640; ++x) EXPECT_EQ(gfx::get_pixel(x, 105), 0) << x;

  const gfx::TextSettings after = gfx::get_text_settings();
  EXPECT_EQ(after.font, before.font);
  EXPECT_EQ(after.direction, before.direction);
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.multx, before.multx);
  EXPECT_EQ(after.divy, before.divy);
  EXPECT_EQ(gfx::get_color(), 5);

  // Near the bottom edge nothing at all is drawn: y + 5 + 13.05 passes 479.
  gfx::open_graphics();
  menu_draw_text(10, 463, 0, 14, "测", 1);
  EXPECT_EQ(screen(), std::vector<uint8_t>(640 * 480, 0));
}

TEST_F(LauncherTest, GlyphOutsideTheCodeRangeDrawsNothing) {
  menu_draw_glyph(50, 50, 0xA0, 0xB0, 15, 1.0f);
  menu_draw_glyph(50, 50, 0xB0, 0xFF, 15, 1.0f);
  EXPECT_EQ(screen(), std::vector<uint8_t>(640 * 480, 0));
  menu_draw_glyph(50, 50, 0xB0, 0xA1, 15, 1.0f);   // full size: 16 x 16
  EXPECT_EQ(gfx::get_pixel(65, 65), 15);
  EXPECT_EQ(gfx::get_pixel(66, 65), 0);
}

// ---------------------------------------------------------------- list picker

TEST_F(LauncherTest, PickerEscGivesMinusOneEnterGivesTheRow) {
  const char* const entries[3] = {"甲", "乙", "丙"};
  struct Case {
    std::vector<const char*> keys;
    int current;
    int result;
  };
  const std::array<Case, 4> cases = {{
      {{"Esc"}, 1, -1},
      {{"Enter"}, 1, 1},
      {{"Up", "Up", "Enter"}, 1, 2},        // wraps from the first to the last
      {{"Down", "Right", "Enter"}, 2, 1},   // wraps from the last to the first
  }};
  for (const Case& k : cases) {
    gfx::open_graphics();
    const std::vector<uint8_t> before = screen();
    pc::clear_keys();
    for (const char* name : k.keys) pc::push_key(pc::key_value(name));
    bool no_memory = true;
    EXPECT_EQ(
        menu_pick_from_list_checked(180, 140, 450, 3, entries, 0, k.current, "选择", &no_memory),
        k.result);
    EXPECT_FALSE(no_memory);
    EXPECT_EQ(screen(), before) << "the screen under the box comes back";
  }
}

TEST_F(LauncherTest, PickerWithoutMemoryGivesCurrentAndSaysSo) {
  const char* const entries[2] = {"甲", "乙"};
  gfx::set_alloc_failure(0);
  bool no_memory = false;
  EXPECT_EQ(menu_pick_from_list_checked(180, 140, 450, 2, entries, 0, 1, "选择", &no_memory), 1);
  EXPECT_TRUE(no_memory);
  // The hint line says so (colour 11 band).
  EXPECT_EQ(gfx::get_pixel(600, 410), 11);
}

}   // namespace
