// GB2312 text: Chinese characters from the 16x16 bitmap font cclib.dat, every other byte
// in a stroked font of the graphics kernel.
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/pc.h"
#include "toolkit.h"
#include "toolkit_local.h"

FILE* font_file = nullptr;

void open_font_file() {
  // Read access is all the drawers need, so a read-only font file is accepted. A file
  // that cannot hold the whole GB2312 grid (empty, cut short, a directory) would start
  // the program without its texts: it ends the start as a missing one, the reason on
  // stderr.
  font_file = pc::dos_fopen("cclib.dat", "rb");
  std::string why;
  if (font_file && !pc::dos_file_holds("cclib.dat", FONT_FILE_BYTES, why)) {
    std::fclose(font_file);
    font_file = nullptr;
    std::fprintf(stderr, "cclib.dat: %s\n", why.c_str());
  }
  if (!font_file) {
    pc::text_print("Error on open cclib.dat !");
    pc::dos_exit(EXIT_NO_FONT_FILE);
  }
}

namespace {

bool is_gb_byte(unsigned char b) { return b >= 0xA1 && b <= 0xFE; }

// The 32-byte record of the code pair (b1, b2). A record beyond the end of a short file
// comes back all zero, so it draws nothing.
void read_glyph(unsigned char b1, unsigned char b2, uint8_t record[32]) {
  std::memset(record, 0, 32);
  if (!font_file) return;
  long offset = (long(b1 - 0xA1) * 94 + long(b2 - 0xA1)) * 32;
  if (std::fseek(font_file, offset, SEEK_SET) != 0) return;
  size_t got = std::fread(record, 1, 32, font_file);
  if (got < 32) std::memset(record + got, 0, 32 - got);
  std::clearerr(font_file);
}

bool dot_set(const uint8_t record[32], int row, int column) {
  uint8_t b = record[row * 2 + (column >> 3)];
  return (b & (0x80 >> (column & 7))) != 0;
}

void select_style_font(int style) {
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

}   // namespace

void draw_text(int x, int y, int gap, int colour, const char* text, int style) {
  toolkit_local::DrawScope scope;
  select_style_font(style);
  const int single_top = style ? y - 4 : y - 9;
  const int glyph_top = style ? y : y - 8;
  int pen = x + 1;
  pc::gfx::set_color(colour);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  if (!p) return;
  while (*p) {
    if (is_gb_byte(p[0]) && is_gb_byte(p[1])) {
      uint8_t record[32];
      read_glyph(p[0], p[1], record);
      for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
          if (dot_set(record, r, c))
            pc::gfx::put_pixel(int(pen + c * TEXT_SCALE), int(glyph_top + r * TEXT_SCALE), colour);
      pen = int(pen + (gap + 16) * TEXT_SCALE);
      pc::gfx::move_to(pen, glyph_top);
      p += 2;
    } else {
      char one[2] = {char(p[0]), 0};
      pc::gfx::out_text_xy(pen, single_top, one);
      pen = int(pen + (gap + 9) * TEXT_SCALE);
      pc::gfx::move_to(pen, single_top);
      p += 1;
    }
  }
}

void draw_text_line(int x, int y, const char* text) {
  const int colour = pc::gfx::get_color();
  select_style_font(0);
  const int single_top = y - 9;
  const int glyph_top = y - 8;
  int pen = x;
  pc::gfx::set_color(15);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (p && *p) {
    if (is_gb_byte(p[0]) && is_gb_byte(p[1])) {
      uint8_t record[32];
      read_glyph(p[0], p[1], record);
      for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
          if (dot_set(record, r, c)) pc::gfx::put_pixel(pen + c, glyph_top + r, 15);
      pen += 16;
      pc::gfx::move_to(pen, glyph_top);
      p += 2;
    } else {
      char one[2] = {char(p[0]), 0};
      pc::gfx::out_text_xy(pen, single_top, one);
      pen += 8;
      pc::gfx::move_to(pen, single_top);
      p += 1;
    }
  }
  pc::gfx::set_color(colour);
}
