// The two text drawers: glyph placement from cclib.dat, advances, single bytes, and the
// font file's offsets and short files.
#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace {

using namespace tktest;

// Selects the stroked font a style of draw_text uses, for reference drawings.
void select_reference_font(int style) {
  using namespace pc::gfx;
  if (style) {
    set_text_style(TRIPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    set_user_char_size(2, 6, 4, 8);
  } else {
    set_text_style(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    set_user_char_size(6, 5, 7, 5);
  }
  set_text_justify(LEFT_TEXT, TOP_TEXT);
}

void reference_single(int x, int top, const char* s, int colour, int style) {
  select_reference_font(style);
  pc::gfx::set_color(colour);
  pc::gfx::out_text_xy(x, top, s);
}

struct PlacementCase {
  int style, gap;
  int b_x;   // where the B after one Chinese character at x 100 goes
};

class TextPlacement : public ToolkitTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(TextPlacement, GlyphThenLetter) {
  const PlacementCase c = GetParam();
  const int glyph_top = c.style ? 200 : 192;
  const int single_top = c.style ? 196 : 191;
  clear_screen(0);
  pc::gfx::set_color(5);
  draw_text(100, 200, c.gap, 14, "中B", c.style);
  EXPECT_EQ(pc::gfx::get_color(), 5) << "the drawing colour is given back";
  const auto drawn = screen();

  // The solid glyph covers 14 x 14 pixels from x + 1 and the glyph top.
  clear_screen(0);
  pc::gfx::set_fill_style(pc::gfx::SOLID_FILL, 14);
  pc::gfx::bar(101, glyph_top, 114, glyph_top + 13);
  reference_single(c.b_x, single_top, "B", 14, c.style);
  EXPECT_EQ(differences(drawn, screen()), 0);
}

INSTANTIATE_TEST_SUITE_P(Advances, TextPlacement,
                         ::testing::Values(PlacementCase{1, 0, 114}, PlacementCase{1, 1, 115},
                                           PlacementCase{1, 2, 116}, PlacementCase{0, 0, 114},
                                           PlacementCase{0, 1, 115}));

TEST_F(TextPlacement, DotColumnsAndRowsMergeUnderTheScale) {
  // A diagonal: dot (i, i) for i = 0..15 lands on (101 + off[i], 50 + off[i]).
  std::vector<uint8_t> font(FONT_SIZE, 0);
  std::vector<uint16_t> rows(16);
  for (int i = 0; i < 16; ++i) rows[i] = uint16_t(0x8000 >> i);
  set_glyph(font, 0xB0, 0xA1, rows);
  install_font(font);
  clear_screen(0);
  draw_text(100, 50, 0, 15, "\xB0\xA1", 1);
  const int off[16] = {0, 0, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 11, 12, 13};
  std::vector<uint8_t> expected(640 * 480, 0);
  for (int i = 0; i < 16; ++i) expected[(50 + off[i]) * 640 + 101 + off[i]] = 15;
  EXPECT_EQ(differences(screen(), expected), 0);
}

TEST_F(TextPlacement, AdvancesAddUpInWholePixelSteps) {
  // Three glyphs with gap 0 start at 101, 114, 127: each one's last column touches the next.
  clear_screen(0);
  draw_text(100, 50, 0, 15, "中中中", 1);
  EXPECT_EQ(count_colour(15, 0, 0, 639, 479), (127 + 13 - 101 + 1) * 14);
  EXPECT_EQ(px(100, 55), 0);
  EXPECT_EQ(px(140, 55), 15);
  EXPECT_EQ(px(141, 55), 0);
}

TEST_F(TextPlacement, FirstAndLastRecordsOfTheGrid) {
  // Every record is solid except A1A1h (only its top row) and FEFEh (only its bottom row):
  // a wrong offset would draw a solid block.
  std::vector<uint8_t> font(FONT_SIZE, 0xFF);
  std::vector<uint16_t> top(16, 0), bottom(16, 0);
  top[0] = 0xFFFF;
  bottom[15] = 0xFFFF;
  set_glyph(font, 0xA1, 0xA1, top);
  set_glyph(font, 0xFE, 0xFE, bottom);
  ASSERT_EQ(glyph_offset(0xFE, 0xFE), 282720);
  install_font(font);

  clear_screen(0);
  draw_text(100, 50, 0, 15, "\xA1\xA1", 1);
  EXPECT_EQ(count_colour(15, 0, 0, 639, 479), 14);
  EXPECT_EQ(count_colour(15, 101, 50, 114, 50), 14);

  clear_screen(0);
  draw_text(100, 50, 0, 15, "\xFE\xFE", 1);
  EXPECT_EQ(count_colour(15, 0, 0, 639, 479), 14);
  EXPECT_EQ(count_colour(15, 101, 63, 114, 63), 14);
}

TEST_F(TextPlacement, RecordBeyondAShortFileDrawsNothing) {
  // Only the first two records exist; the one after a drawn glyph must not reuse its dots.
  // (A start refuses such a file; the drawers still read a short one safely.)
  install_font(std::vector<uint8_t>(FONT_SIZE, 0));
  std::fclose(font_file);
  std::ofstream(std::string("cclib.dat"), std::ios::binary | std::ios::trunc)
      << std::string(64, '\xFF');
  font_file = pc::dos_fopen("cclib.dat", "rb");
  ASSERT_NE(font_file, nullptr);
  clear_screen(0);
  draw_text(100, 50, 0, 15, "\xA1\xA1\xFE\xFE", 1);
  EXPECT_EQ(count_colour(15, 101, 50, 114, 63), 14 * 14);
  EXPECT_EQ(count_colour(15, 115, 40, 200, 80), 0);
}

struct SingleByteCase {
  const char* text;
  const char* singles;   // drawn one by one with the stroked font from x 101, 7 px apart
};

class SingleBytes : public ToolkitTest, public ::testing::WithParamInterface<SingleByteCase> {};

TEST_P(SingleBytes, AreNotLookedUpInTheFontFile) {
  // All records solid: a byte looked up as a character would leave a block.
  install_font(std::vector<uint8_t>(FONT_SIZE, 0xFF));
  const SingleByteCase c = GetParam();
  clear_screen(0);
  draw_text(100, 200, 0, 14, c.text, 1);
  const auto drawn = screen();
  clear_screen(0);
  int pen = 101;
  for (const char* p = c.singles; *p; ++p, pen += 7) {
    char one[2] = {*p, 0};
    reference_single(pen, 196, one, 14, 1);
  }
  EXPECT_EQ(differences(drawn, screen()), 0);
}

INSTANTIATE_TEST_SUITE_P(Classes, SingleBytes,
                         ::testing::Values(SingleByteCase{"\xB0", "\xB0"},
                                           SingleByteCase{"\xB0"
                                                          "A",
                                                          "\xB0"
                                                          "A"},
                                           SingleByteCase{"A\xFF\xA1", "A\xFF\xA1"},
                                           SingleByteCase{"\xA0\xA1", "\xA0\xA1"},
                                           SingleByteCase{"", ""}));

TEST_F(TextPlacement, EmptyTextLeavesThePenWhereItWas) {
  pc::gfx::move_to(33, 44);
  draw_text(100, 200, 0, 14, "", 1);
  EXPECT_EQ(pc::gfx::get_x(), 33);
  EXPECT_EQ(pc::gfx::get_y(), 44);
  draw_text(100, 200, 1, 14, "中B", 1);
  // 101, then 14 for the character and 8 for the B with gap 1.
  EXPECT_EQ(pc::gfx::get_x(), 123);
}

TEST_F(TextPlacement, FullSizeLineDrawer) {
  // draw_text_line: pen from x itself, 16 px per character, 8 per byte, colour 15, glyph
  // top y - 8, single-byte top y - 9.
  clear_screen(1);
  pc::gfx::set_color(3);
  draw_text_line(50, 100, "中中B");
  EXPECT_EQ(pc::gfx::get_color(), 3);
  const auto drawn = screen();
  clear_screen(1);
  pc::gfx::set_fill_style(pc::gfx::SOLID_FILL, 15);
  pc::gfx::bar(50, 92, 81, 107);
  reference_single(82, 91, "B", 15, 0);
  EXPECT_EQ(differences(drawn, screen()), 0);
}

TEST_F(TextPlacement, MissingFontFileEndsWithExitCodeOne) {
  // The child runs in a working directory of its own (removed at its exit).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::remove("cclib.dat");
  EXPECT_EXIT(open_font_file(), ::testing::ExitedWithCode(1), "");
}

// A font file that cannot hold the GB2312 grid ends the start like a missing one, with
// the reason on stderr; a whole one starts.
TEST_F(TextPlacement, ShortEmptyOrDirectoryFontFileEndsWithExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    long bytes;   // -1: a directory
    const char* reason;
  } cases[] = {{"empty", 0, "cclib.dat: is empty"},
               {"truncated", 4096, "cclib.dat: has 4096 bytes, 282752 are needed"},
               {"one byte short", long(FONT_SIZE) - 1, "cclib.dat: has 282751 bytes"},
               {"directory", -1, "cclib.dat: is a directory"}};
  for (const auto& c : cases) {
    if (font_file) {
      std::fclose(font_file);
      font_file = nullptr;
    }
    std::filesystem::remove_all("cclib.dat");
    if (c.bytes < 0) {
      std::filesystem::create_directory("cclib.dat");
    } else {
      std::ofstream(std::string("cclib.dat"), std::ios::binary)
          << std::string(size_t(c.bytes), '\xFF');
    }
    EXPECT_EXIT(open_font_file(), ::testing::ExitedWithCode(1), c.reason) << c.what;
  }
  std::filesystem::remove_all("cclib.dat");
  install_font(std::vector<uint8_t>(FONT_SIZE, 0));
  EXPECT_NE(font_file, nullptr);
}

}   // namespace
