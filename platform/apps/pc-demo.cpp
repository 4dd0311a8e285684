// pc-demo: a small program of the virtual PC that shows what the layer offers a program:
// the 16 colours, a few drawing primitives, the stroked fonts with the ohm, degree and
// delta signs, GB2312 text drawn from cclib.dat, the mouse pointer (int 33h), and the
// keys typed echoed on the screen. Esc leaves. Runs in every mode, headless when scripted.
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/pc.h"

using namespace pc::gfx;

namespace {

FILE* font_file = nullptr;
constexpr float TEXT_SCALE = 0.87f;

// Texts are written here in UTF-8 and drawn as the GB2312 bytes a program would hold.
std::string gb(const char* utf8) {
  static iconv_t cd = iconv_open("GB2312", "UTF-8");
  if (cd == iconv_t(-1)) return utf8;
  std::string out(std::strlen(utf8) * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8);
  size_t in_left = std::strlen(utf8), out_left = out.size();
  char* op = out.data();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (in_left > 0 && iconv(cd, &in, &in_left, &op, &out_left) == size_t(-1)) {
    ++in;   // a character GB2312 does not have: skip it
    --in_left;
  }
  out.resize(out.size() - out_left);
  return out;
}

// One 16x16 glyph of cclib.dat, each dot (r, c) at (x + c*scale, y + r*scale).
void draw_glyph(int x, int y, uint8_t b1, uint8_t b2, int colour, float scale) {
  uint8_t rec[32] = {};
  long at = ((b1 - 0xA1) * 94L + (b2 - 0xA1)) * 32L;
  if (!font_file || std::fseek(font_file, at, SEEK_SET) != 0 ||
      std::fread(rec, 1, 32, font_file) != 32)
    return;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      if (rec[2 * r + c / 8] & (0x80 >> (c % 8)))
        put_pixel(int(x + c * scale), int(y + r * scale), colour);
}

// Mixed GB2312 and single-byte text: Chinese characters from cclib.dat, every other byte
// with the stroked font; `big` selects TRIPLEX (titles) or SMALL (values), `scale` 0.87
// draws the way the toolkit's labels are drawn, 1.0 the full size.
void draw_text(int x, int y, int colour, const std::string& text, bool big,
               float scale = TEXT_SCALE) {
  auto saved = get_text_settings();
  int saved_colour = get_color();
  if (big) {
    set_text_style(TRIPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    set_user_char_size(2, 6, 4, 8);
  } else {
    set_text_style(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    set_user_char_size(6, 5, 7, 5);
  }
  set_text_justify(LEFT_TEXT, TOP_TEXT);
  set_color(colour);
  int glyph_top = big ? y : y - 8, byte_top = big ? y - 4 : y - 9;
  int pen = x + 1;
  const auto* p = reinterpret_cast<const uint8_t*>(text.c_str());
  while (*p) {
    if (p[0] >= 0xA1 && p[0] <= 0xFE && p[1] >= 0xA1 && p[1] <= 0xFE) {
      draw_glyph(pen, glyph_top, p[0], p[1], colour, scale);
      pen = int(pen + 16 * scale);
      p += 2;
    } else {
      char one[2] = {char(*p), 0};
      out_text_xy(pen, byte_top, one);
      pen = int(pen + 9 * scale);
      ++p;
    }
  }
  set_color(saved_colour);
  restore_text_settings(saved);
}

void fill(int x1, int y1, int x2, int y2, int colour) {
  set_fill_style(SOLID_FILL, colour);
  bar(x1, y1, x2, y2);
}

void panel(int x1, int y1, int x2, int y2, const char* title) {
  fill(x1, y1, x2, y2, 7);
  set_color(15);
  line(x1, y1, x2, y1);
  line(x1, y1, x1, y2);
  set_color(8);
  line(x1, y2, x2, y2);
  line(x2, y1, x2, y2);
  fill(x1 + 2, y1 + 2, x2 - 2, y1 + 19, 1);
  draw_text(x1 + 6, y1 + 4, 15, gb(title), true);
}

void mouse(uint16_t fn, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Regs r;
  r.ax = fn;
  r.cx = cx;
  r.dx = dx;
  pc::int86(0x33, r);
}

// Everything drawn is drawn with the pointer hidden, as the programs do.
struct Hidden {
  Hidden() { mouse(2); }
  ~Hidden() { mouse(1); }
};

void draw_colours() {
  panel(8, 32, 631, 92, "十六种颜色 (16 colours)");
  for (int c = 0; c < 16; ++c) {
    int x = 16 + c * 38;
    fill(x, 56, x + 32, 76, c);
    set_color(0);
    rectangle(x - 1, 55, x + 33, 77);
    char num[4];
    std::snprintf(num, sizeof num, "%d", c);
    draw_text(x + 10 - (c >= 10 ? 4 : 0), 88, 0, num, false);
  }
}

void draw_primitives() {
  panel(8, 100, 300, 300, "图形 (primitives)");
  int styles[3] = {SOLID_LINE, DOTTED_LINE, DASHED_LINE};
  for (int i = 0; i < 3; ++i) {
    set_line_style(styles[i]);
    set_color(1);
    line(20, 132 + 8 * i, 140, 132 + 8 * i);
  }
  set_line_style(SOLID_LINE);
  set_color(4);
  rectangle(20, 160, 80, 200);
  fill(30, 170, 70, 190, 14);
  set_color(0);
  circle(115, 180, 20);
  arc(115, 180, 0, 90, 14);
  set_color(5);
  ellipse(180, 145, 0, 360, 30, 12);
  set_color(0);
  set_fill_style(SOLID_FILL, 11);
  fill_ellipse(250, 145, 30, 14);
  set_fill_style(SOLID_FILL, 12);
  const int star[] = {175, 170, 190, 210, 155, 185, 195, 185, 160, 210};
  fill_poly(5, star);
  set_color(2);
  rectangle(220, 175, 290, 215);
  line(220, 175, 290, 215);
  set_fill_style(SOLID_FILL, 10);
  flood_fill(270, 185, 2);
  // XOR lines over a bar: drawn twice, the second pass takes them away again
  fill(20, 225, 290, 290, 9);
  set_write_mode(XOR_MODE);
  set_color(15);
  for (int k = 0; k < 12; ++k) line(20 + k * 23, 225, 290 - k * 23, 290);
  for (int k = 0; k < 12; k += 2) line(20 + k * 23, 225, 290 - k * 23, 290);
  set_write_mode(COPY_MODE);
}

void draw_texts() {
  panel(308, 100, 631, 300, "字体 (stroked fonts)");
  draw_text(316, 128, 0, "TRIPLEX: Z1 = 12.345\xEA  45.0\xF8  \xEB=180\xF8", true);
  draw_text(316, 156, 0, "SMALL:   12.345\xEA  -30.000\xF8  57.735 V", false);
  draw_text(316, 176, 4, gb("距离保护定值校验 Ua=57.7V Ia=5.00A"), true);
  draw_text(316, 200, 1, gb("测试仪使用前，请确认：地线可靠接地"), false);
  draw_text(316, 222, 0, gb("全尺寸：国标汉字 GB2312 16×16"), false, 1.0f);
  set_color(8);
  set_text_style(DEFAULT_FONT, HORIZ_DIR, 1);
  set_text_justify(LEFT_TEXT, TOP_TEXT);
  out_text_xy(316, 240, "Default 8x8 font: 0123456789 ABC abc");
  set_text_style(TRIPLEX_FONT, HORIZ_DIR, 4);
  set_color(1);
  out_text_xy(316, 252, "VORNA");
  set_text_style(SMALL_FONT, HORIZ_DIR, 8);
  set_color(4);
  out_text_xy(470, 256, "3.5A 50Hz");
  set_text_style(DEFAULT_FONT, HORIZ_DIR, 1);
}

std::string typed;
int clicks = 0;

void draw_echo(uint16_t key) {
  Hidden h;
  fill(10, 310, 629, 370, 15);
  char line1[64];
  std::snprintf(line1, sizeof line1, "%04Xh", key);
  draw_text(16, 322, 0, gb("键盘 (keys): ") + typed, true);
  draw_text(16, 350, 1, gb("键值 (last key): ") + line1, true);
}

void draw_pointer_state(int x, int y, int buttons) {
  Hidden h;
  fill(10, 372, 629, 391, 15);
  char s[96];
  std::snprintf(s, sizeof s, "x=%3d y=%3d  buttons=%d  clicks=%d", x, y, buttons, clicks);
  draw_text(16, 384, 4, gb("鼠标 (mouse): ") + s, false);
}

void draw_screen() {
  Hidden h;
  fill(0, 0, 639, 479, 3);
  fill(0, 0, 639, 24, 1);
  draw_text(8, 6, 15, gb("VORNA 虚拟PC 演示  (the virtual PC)"), true);
  draw_colours();
  draw_primitives();
  draw_texts();
  fill(0, 400, 639, 420, 11);
  draw_text(8, 405, 1, gb("提示：键入文字，点击鼠标；按 Esc 退出"), true);
  fill(0, 430, 639, 479, 0);
  draw_text(8, 450, 14, gb("F12 截图 (snapshot)   "), false);
}

}   // namespace

int main(int argc, char** argv) {
  pc::init(argc, argv);
  font_file = pc::dos_fopen("cclib.dat", "rb");
  if (!font_file) {
    pc::text_print("Error on open cclib.dat !");
    return 1;
  }
  open_graphics();
  mouse(0);
  mouse(4, 320, 240);
  draw_screen();
  fill(10, 310, 629, 392, 15);
  set_color(0);
  rectangle(8, 308, 631, 394);
  draw_echo(0);
  mouse(1);
  int last_x = -1, last_y = -1, last_b = -1;
  for (;;) {
    while (pc::key_ready()) {
      uint16_t k = pc::read_key();
      if (k == 0x011B) {
        close_graphics();
        std::fclose(font_file);
        return 0;
      }
      uint8_t ch = k & 0xFF;
      if (ch == 8 && !typed.empty())
        typed.pop_back();
      else if (ch >= 32 && ch < 127 && typed.size() < 60)
        typed += char(ch);
      draw_echo(k);
    }
    pc::Regs r;
    r.ax = 3;
    pc::int86(0x33, r);
    int x = r.cx, y = r.dx, b = r.bx;
    if (b != last_b && b != 0) {
      ++clicks;
      Hidden h;
      set_color(b & 1 ? 14 : 12);
      circle(x, y, 4);
    }
    if (x != last_x || y != last_y || b != last_b) {
      draw_pointer_state(x, y, b);
      last_x = x;
      last_y = y;
      last_b = b;
    }
    pc::poll_point(true);
  }
}
