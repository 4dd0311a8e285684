// Text of the graphics kernel (default and stroked fonts) and the generated font files of
// the working directory (stroked fonts, cclib.dat), found through VORNA_BENCH_DIR.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/gfx.h"

using namespace pc::gfx;

namespace {

std::string bench_dir() {
  const char* d = std::getenv("VORNA_BENCH_DIR");
  return d ? d : "";
}

struct Box {
  int n = 0, x0 = WIDTH, y0 = HEIGHT, x1 = -1, y1 = -1;
};
Box ink(int c = 15) {
  Box b;
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x)
      if (get_pixel(x, y) == c) {
        ++b.n;
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

struct Text : ::testing::Test {
  void SetUp() override {
    set_font_dir(bench_dir().c_str());
    open_graphics();
  }
  void TearDown() override {
    close_graphics();
    set_font_dir("");
  }
  void clear() {
    set_fill_style(SOLID_FILL, 0);
    bar(0, 0, WIDTH - 1, HEIGHT - 1);
  }
};

TEST_F(Text, DefaultFontScalesJustifiesAndMovesThePosition) {
  EXPECT_EQ(text_width("ABC"), 24);
  EXPECT_EQ(text_height("ABC"), 8);
  out_text_xy(100, 100, "H");
  Box b = ink();
  EXPECT_GE(b.x0, 100);
  EXPECT_LE(b.x1, 107);
  EXPECT_GE(b.y0, 100);
  EXPECT_LE(b.y1, 107);

  clear();
  set_text_style(DEFAULT_FONT, HORIZ_DIR, 2);
  EXPECT_EQ(text_width("AB"), 32);
  EXPECT_EQ(text_height("AB"), 16);
  set_text_justify(RIGHT_TEXT, BOTTOM_TEXT);
  out_text_xy(300, 200, "H");
  b = ink();
  EXPECT_GE(b.x0, 284);
  EXPECT_LE(b.x1, 299);
  EXPECT_GE(b.y0, 184);
  EXPECT_LE(b.y1, 199);

  // the current position moves on only for left-justified text
  move_to(10, 10);
  out_text("AB");
  EXPECT_EQ(get_x(), 10);
  set_text_justify(LEFT_TEXT, TOP_TEXT);
  out_text("AB");
  EXPECT_EQ(get_x(), 42);
  EXPECT_EQ(get_y(), 10);

  auto saved = get_text_settings();
  set_text_style(SMALL_FONT, HORIZ_DIR, 0);
  set_user_char_size(6, 5, 7, 5);
  set_text_justify(CENTER_TEXT, CENTER_TEXT);
  restore_text_settings(saved);
  auto now = get_text_settings();
  EXPECT_EQ(now.font, DEFAULT_FONT);
  EXPECT_EQ(now.size, 2);
  EXPECT_EQ(now.horiz, LEFT_TEXT);
  EXPECT_EQ(now.vert, TOP_TEXT);
}

// The toolkit's sizes: every character of the stroked fonts fits the 7-pixel advance
// that the text drawer gives a single byte, and stands about as tall as a Chinese glyph.
TEST_F(Text, StrokedFontsFitTheToolkitCell) {
  ASSERT_FALSE(bench_dir().empty()) << "VORNA_BENCH_DIR is not set";
  struct {
    int font, mx, dx, my, dy, cap_top;
  } styles[] = {
      {TRIPLEX_FONT, 2, 6, 4, 8, 5},   // single-byte top y-4, glyph top y
      {SMALL_FONT, 6, 5, 7, 5, 2},     // single-byte top y-9, glyph top y-8
  };
  for (auto s : styles) {
    set_text_style(s.font, HORIZ_DIR, USER_CHAR_SIZE);
    set_user_char_size(s.mx, s.dx, s.my, s.dy);
    set_text_justify(LEFT_TEXT, TOP_TEXT);
    EXPECT_EQ(text_width("0123456789"), 70) << s.font;
    for (const char* ch : {"0", "8", "A", "M", "W", "m", "\xEA", "\xEB", "\xF8"}) {
      clear();
      out_text_xy(100, 100, ch);
      Box b = ink();
      ASSERT_GT(b.n, 0) << s.font << " '" << ch << "' draws nothing";
      EXPECT_GE(b.x0, 100) << s.font << " " << ch;
      EXPECT_LE(b.x1, 106) << s.font << " " << ch;   // within the 7-pixel cell
      if (ch[0] == '0' || ch[0] == '8' || ch[0] == 'A' || ch[0] == '\xEA') {
        int h = b.y1 - b.y0 + 1;
        EXPECT_GE(h, 10) << s.font << " " << ch;
        EXPECT_LE(h, 14) << s.font << " " << ch;
        EXPECT_EQ(b.y0, 100 + s.cap_top) << s.font << " " << ch;
      }
    }
    // the degree sign sits high, the ohm sign stands on the baseline like a digit
    clear();
    out_text_xy(100, 100, "\xF8");
    Box deg = ink();
    clear();
    out_text_xy(100, 100, "0");
    Box zero = ink();
    EXPECT_LT(deg.y1, zero.y0 + (zero.y1 - zero.y0) / 2);
    clear();
    out_text_xy(100, 100, "\xEA");
    EXPECT_EQ(ink().y1, zero.y1);
  }
}

TEST_F(Text, StrokedTextJustificationMatchesItsWidthAndHeight) {
  set_text_style(TRIPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE);
  set_user_char_size(2, 6, 4, 8);
  int w = text_width("H1"), h = text_height("H1");
  EXPECT_EQ(w, 14);
  EXPECT_GE(h, 14);
  set_text_justify(LEFT_TEXT, TOP_TEXT);
  out_text_xy(200, 200, "H1");
  Box left = ink();
  clear();
  set_text_justify(RIGHT_TEXT, BOTTOM_TEXT);
  out_text_xy(200 + w, 200 + h, "H1");
  Box right = ink();
  EXPECT_EQ(left.x0, right.x0);
  EXPECT_EQ(left.y0, right.y0);
  EXPECT_EQ(left.n, right.n);
  clear();
  set_text_justify(CENTER_TEXT, CENTER_TEXT);
  out_text_xy(200 + w / 2, 200 + h / 2, "H1");
  Box centre = ink();
  EXPECT_EQ(left.x0, centre.x0);
  EXPECT_EQ(left.y0, centre.y0);
  // size 4 is the font's own scale: three times as wide and twice as high as 2/6, 4/8
  clear();
  set_text_justify(LEFT_TEXT, TOP_TEXT);
  out_text_xy(100, 100, "H");
  Box small = ink();
  clear();
  set_text_style(TRIPLEX_FONT, HORIZ_DIR, 4);
  EXPECT_EQ(text_width("H1"), 3 * w);
  out_text_xy(100, 100, "H");
  Box big = ink();
  EXPECT_GE(big.x1 - big.x0, 3 * (small.x1 - small.x0) - 2);
  EXPECT_GE(big.y1 - big.y0, 2 * (small.y1 - small.y0) - 1);
}

TEST_F(Text, MissingFontFilesFallBackToTheDefaultFont) {
  set_font_dir("/nonexistent-font-dir");
  set_text_style(TRIPLEX_FONT, HORIZ_DIR, 1);
  EXPECT_EQ(text_width("AB"), 16);
  out_text_xy(10, 10, "A");
  EXPECT_GT(ink().n, 0);
}

// cclib.dat: the 94 x 94 grid, 32 bytes a record, unmapped cells blank.
TEST(CcLib, RecordsSitOnTheGb2312Grid) {
  ASSERT_FALSE(bench_dir().empty()) << "VORNA_BENCH_DIR is not set";
  std::string path = bench_dir() + "/cclib.dat";
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr) << path;
  std::vector<uint8_t> d(300000);
  d.resize(std::fread(d.data(), 1, d.size(), f));
  std::fclose(f);
  ASSERT_EQ(d.size(), 94u * 94u * 32u);
  auto offset = [](const char* pair) {
    return ((uint8_t(pair[0]) - 0xA1) * 94 + (uint8_t(pair[1]) - 0xA1)) * 32;
  };
  auto blank = [&](size_t at) {
    for (size_t i = 0; i < 32; ++i)
      if (d[at + i]) return false;
    return true;
  };
  EXPECT_EQ(offset("\xA1\xA1"), 0);
  EXPECT_EQ(offset("\xFE\xFE"), 282720);
  EXPECT_TRUE(blank(0));        // A1A1h, the ideographic space
  EXPECT_TRUE(blank(282720));   // FEFEh, not a character
  EXPECT_FALSE(blank(32));      // A1A2h, the ideographic comma
  // D6D0h, the GB2312 code of U+4E2D, holds that character's unifont glyph, row by row
  const char* zhong = "\xD6\xD0";
  const uint8_t want[32] = {0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x3F, 0xF8, 0x21,
                            0x08, 0x21, 0x08, 0x21, 0x08, 0x21, 0x08, 0x21, 0x08, 0x3F, 0xF8,
                            0x21, 0x08, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00};
  size_t at = size_t(offset(zhong));
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + long(at), d.begin() + long(at) + 32),
            std::vector<uint8_t>(want, want + 32));
  // a half-width glyph (the 8-dot-wide "Ё" at A7A7h) sits in the middle columns
  at = size_t(offset("\xA7\xA7"));
  ASSERT_FALSE(blank(at));
  for (int r = 0; r < 16; ++r) {
    unsigned row = (d[at + 2 * r] << 8) | d[at + 2 * r + 1];
    EXPECT_EQ(row & 0xF00F, 0u) << r;
  }
}

}   // namespace
