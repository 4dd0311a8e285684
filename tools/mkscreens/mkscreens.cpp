// mkscreens: draws the launcher's two screen images with the graphics kernel and writes
// them in the four-plane format: "cover.ini" (the title picture under the warning box)
// and "init.ini" (the icon menu). Run in the working directory, which holds cclib.dat
// and the stroked fonts.
//
//   mkscreens [--png DIR]     also writes cover.png and init.png into DIR
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/pc.h"
#include "planar.h"
#include "toolkit.h"

namespace gfx = pc::gfx;

namespace {

constexpr double PI = 3.14159265358979323846;

// ---------------------------------------------------------------- small drawing helpers

void filled(int x1, int y1, int x2, int y2, int colour) {
  gfx::set_fill_style(gfx::SOLID_FILL, colour);
  gfx::bar(x1, y1, x2, y2);
}

void line_in(int x1, int y1, int x2, int y2, int colour) {
  gfx::set_color(colour);
  gfx::line(x1, y1, x2, y2);
}

void rect_in(int x1, int y1, int x2, int y2, int colour) {
  gfx::set_color(colour);
  gfx::rectangle(x1, y1, x2, y2);
}

// A raised 3-D frame (light top and left, shadow bottom and right).
void raised(int x1, int y1, int x2, int y2, int light, int shadow) {
  line_in(x1, y1, x2, y1, light);
  line_in(x1, y1, x1, y2, light);
  line_in(x1, y2, x2, y2, shadow);
  line_in(x2, y1, x2, y2, shadow);
}

// A sine trace from x1 to x2 around base y: amplitude a, `periods` periods, phase in degrees.
void sine(int x1, int x2, int y, double a, double periods, double phase_deg, int colour) {
  gfx::set_color(colour);
  int px = x1, py = y - int(std::lround(a * std::sin(phase_deg * PI / 180)));
  for (int x = x1 + 1; x <= x2; ++x) {
    const double t = double(x - x1) / double(x2 - x1);
    const int yy = y - int(std::lround(a * std::sin(2 * PI * periods * t + phase_deg * PI / 180)));
    gfx::line(px, py, x, yy);
    px = x;
    py = yy;
  }
}

// A filled arrow head at (x, y) pointing in direction (dx, dy).
void arrow_head(int x, int y, double dx, double dy, int size, int colour) {
  const double len = std::sqrt(dx * dx + dy * dy);
  dx /= len;
  dy /= len;
  const int pts[6] = {x,
                      y,
                      int(std::lround(x - size * dx + size * 0.5 * dy)),
                      int(std::lround(y - size * dy - size * 0.5 * dx)),
                      int(std::lround(x - size * dx - size * 0.5 * dy)),
                      int(std::lround(y - size * dy + size * 0.5 * dx))};
  gfx::set_color(colour);
  gfx::set_fill_style(gfx::SOLID_FILL, colour);
  gfx::fill_poly(3, pts);
}

void arrow(int x1, int y1, int x2, int y2, int colour) {
  line_in(x1, y1, x2, y2, colour);
  arrow_head(x2, y2, x2 - x1, y2 - y1, 5, colour);
}

// Text in the 8 x 8 default font, top-left at (x, y).
void small_text(int x, int y, const char* s, int colour) {
  gfx::set_text_style(gfx::DEFAULT_FONT, gfx::HORIZ_DIR, 1);
  gfx::set_text_justify(gfx::LEFT_TEXT, gfx::TOP_TEXT);
  gfx::set_color(colour);
  gfx::out_text_xy(x, y, s);
}

// ---------------------------------------------------------------- large GB2312 text

// Chinese characters at any scale straight from cclib.dat (for titles larger than the
// toolkit's text size); single bytes take half a character's width and draw nothing.
int big_text_width(const char* text, double scale) {
  int w = 0;
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p != 0;) {
    if (p[0] >= 0xA1 && p[1] >= 0xA1 && p[0] <= 0xFE && p[1] <= 0xFE) {
      w += int(16 * scale);
      p += 2;
    } else {
      w += int(8 * scale);
      p += 1;
    }
  }
  return w;
}

void big_text(int x, int y, const char* text, double scale, int colour) {
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p != 0;) {
    if (p[0] >= 0xA1 && p[1] >= 0xA1 && p[0] <= 0xFE && p[1] <= 0xFE) {
      std::array<uint8_t, 32> rec{};
      const long offset = (long(p[0] - 0xA1) * 94 + long(p[1] - 0xA1)) * 32;
      if (font_file != nullptr && std::fseek(font_file, offset, SEEK_SET) == 0 &&
          std::fread(rec.data(), 1, rec.size(), font_file) != rec.size())
        rec.fill(0);
      for (int r = 0; r < 16; ++r) {
        const unsigned bits = (unsigned(rec[2 * r]) << 8) | rec[2 * r + 1];
        for (int c = 0; c < 16; ++c)
          if (bits & (0x8000u >> c))
            filled(x + int(c * scale), y + int(r * scale), x + int((c + 1) * scale) - 1,
                   y + int((r + 1) * scale) - 1, colour);
      }
      x += int(16 * scale);
      p += 2;
    } else {
      x += int(8 * scale);
      p += 1;
    }
  }
}

// Width of a text drawn by draw_text with gap 1.
int label_width(const char* text) {
  int w = 0;
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p != 0;) {
    if (p[0] >= 0xA1 && p[1] >= 0xA1 && p[0] <= 0xFE && p[1] <= 0xFE) {
      w += 14;
      p += 2;
    } else {
      w += 8;
      p += 1;
    }
  }
  return w;
}

const char* const SYSTEM_NAME = "ＶＯＲＮＡ 系列微机型继电保护测试系统";

// ---------------------------------------------------------------- cover.ini

void draw_cover() {
  // Background: deep blue, a lighter band behind the title.
  filled(0, 0, 639, 479, 1);
  filled(0, 0, 639, 112, 9);
  line_in(0, 113, 639, 113, 15);
  line_in(0, 114, 639, 114, 14);

  const double scale = 1.75;
  const int tw = big_text_width(SYSTEM_NAME, scale);
  const int tx = (640 - tw) / 2, ty = 38;
  big_text(tx + 2, ty + 2, SYSTEM_NAME, scale, 1);   // shadow
  big_text(tx, ty, SYSTEM_NAME, scale, 15);

  // The test set on the right of the warning box: a front panel with a screen showing
  // three-phase waves and two rows of terminals.
  const int px1 = 430, py1 = 150, px2 = 610, py2 = 322;
  filled(px1, py1, px2, py2, 7);
  raised(px1, py1, px2, py2, 15, 0);
  raised(px1 + 1, py1 + 1, px2 - 1, py2 - 1, 15, 8);
  filled(px1 + 14, py1 + 14, px2 - 14, py1 + 92, 0);
  raised(px1 + 13, py1 + 13, px2 - 13, py1 + 93, 8, 15);
  const int sy = py1 + 53;
  gfx::set_line_style(gfx::DOTTED_LINE);
  line_in(px1 + 16, sy, px2 - 16, sy, 8);
  gfx::set_line_style(gfx::SOLID_LINE);
  sine(px1 + 16, px2 - 16, sy, 30, 2, 0, 14);
  sine(px1 + 16, px2 - 16, sy, 30, 2, -120, 10);
  sine(px1 + 16, px2 - 16, sy, 30, 2, 120, 12);
  // Terminals: voltages on the upper row, currents on the lower.
  const int colours[4] = {14, 10, 12, 0};
  for (int row = 0; row < 2; ++row) {
    const int cy = py1 + 112 + row * 27;
    for (int i = 0; i < 4; ++i) {
      const int cx = px1 + 36 + i * 36;
      gfx::set_color(0);
      gfx::set_fill_style(gfx::SOLID_FILL, colours[i]);
      gfx::fill_ellipse(cx, cy, 8, 8);
      gfx::set_fill_style(gfx::SOLID_FILL, 0);
      gfx::fill_ellipse(cx, cy, 3, 3);
    }
  }
  small_text(px1 + 8, py1 + 108, "U", 0);
  small_text(px1 + 8, py1 + 135, "I", 0);
  // The red Power key.
  filled(px2 - 40, py2 - 17, px2 - 14, py2 - 7, 4);
  raised(px2 - 40, py2 - 17, px2 - 14, py2 - 7, 12, 0);
  small_text(px2 - 88, py2 - 16, "POWER", 0);

  // A power line along the foot of the picture: towers and three conductors.
  const int ground = 450;
  line_in(0, ground, 639, ground, 9);
  for (int t = 0; t < 4; ++t) {
    const int x = 40 + t * 186;
    gfx::set_color(11);
    gfx::line(x - 12, ground, x, ground - 70);
    gfx::line(x + 12, ground, x, ground - 70);
    gfx::line(x - 8, ground - 20, x + 8, ground - 20);
    gfx::line(x - 5, ground - 40, x + 5, ground - 40);
    gfx::line(x - 24, ground - 56, x + 24, ground - 56);
    gfx::line(x - 16, ground - 66, x + 16, ground - 66);
    if (t < 3) {
      // Conductors sag between the crossarms.
      for (int k = 0; k < 3; ++k) {
        const int ax = k == 1 ? x + 16 : (k == 0 ? x - 24 : x + 24);
        const int ay = k == 1 ? ground - 66 : ground - 56;
        const int bx = ax + 186;
        gfx::set_color(k == 0 ? 14 : (k == 1 ? 10 : 12));
        int lx = ax, ly = ay;
        for (int s = 1; s <= 31; ++s) {
          const double u = s / 31.0;
          const int xx = ax + int((bx - ax) * u);
          const int yy = ay + int(std::lround(14 * 4 * u * (1 - u)));
          gfx::line(lx, ly, xx, yy);
          lx = xx;
          ly = yy;
        }
      }
    }
  }
  // The warning box area (50, 140)-(400, 330) stays plain background.
}

// ---------------------------------------------------------------- init.ini: icons

// Each icon is drawn around (cx, cy) within 30 pixels left and right and 13 up and down.

void icon_whole_scheme(int cx, int cy)   // a scope with three-phase waves
{
  filled(cx - 26, cy - 12, cx + 26, cy + 12, 0);
  rect_in(cx - 27, cy - 13, cx + 27, cy + 13, 8);
  sine(cx - 25, cx + 25, cy, 9, 1.5, 0, 14);
  sine(cx - 25, cx + 25, cy, 9, 1.5, -120, 10);
  sine(cx - 25, cx + 25, cy, 9, 1.5, 120, 12);
}

void icon_distance(int cx, int cy)   // R-X plane with a mho circle and the line angle
{
  const int ox = cx - 8, oy = cy + 9;
  line_in(cx - 26, oy, cx + 24, oy, 0);
  arrow_head(cx + 26, oy, 1, 0, 4, 0);
  line_in(ox, cy + 13, ox, cy - 10, 0);
  arrow_head(ox, cy - 12, 0, -1, 4, 0);
  const double r = 10.5, ang = 70 * PI / 180;
  const int ccx = ox + int(std::lround(r * std::cos(ang)));
  const int ccy = oy - int(std::lround(r * std::sin(ang)));
  gfx::set_color(4);
  gfx::circle(ccx, ccy, int(r));
  line_in(ox, oy, ox + int(std::lround(24 * std::cos(ang))),
          oy - int(std::lround(24 * std::sin(ang))), 1);
  small_text(cx + 12, cy - 8, "X", 1);
}

void icon_zero_sequence(int cx, int cy)   // an unbalanced star and its residual
{
  const int ox = cx - 10, oy = cy + 1;
  arrow(ox, oy, ox, oy - 12, 6);
  arrow(ox, oy, ox - 10, oy + 7, 2);
  arrow(ox, oy, ox + 12, oy + 9, 4);
  filled(ox - 1, oy - 1, ox + 1, oy + 1, 0);
  small_text(cx + 6, cy - 10, "3I", 0);
  small_text(cx + 21, cy - 6, "0", 0);
  line_in(cx + 4, cy + 4, cx + 26, cy + 4, 4);
  arrow_head(cx + 28, cy + 4, 1, 0, 5, 4);
}

void icon_zt_step(int cx, int cy)   // the stepped time characteristic over Z
{
  const int ox = cx - 24, oy = cy + 11;
  line_in(ox, oy, cx + 24, oy, 0);
  arrow_head(cx + 27, oy, 1, 0, 4, 0);
  line_in(ox, oy, ox, cy - 10, 0);
  arrow_head(ox, cy - 13, 0, -1, 4, 0);
  gfx::set_color(4);
  gfx::line(ox + 1, cy + 7, cx - 8, cy + 7);
  gfx::line(cx - 8, cy + 7, cx - 8, cy - 1);
  gfx::line(cx - 8, cy - 1, cx + 8, cy - 1);
  gfx::line(cx + 8, cy - 1, cx + 8, cy - 9);
  gfx::line(cx + 8, cy - 9, cx + 24, cy - 9);
  small_text(ox + 3, cy - 13, "t", 0);
  small_text(cx + 18, cy + 1, "Z", 0);
}

void icon_sequence(int cx, int cy)   // three states in a row
{
  const char* digits[3] = {"1", "2", "3"};
  for (int i = 0; i < 3; ++i) {
    const int x = cx - 28 + i * 21;
    filled(x, cy - 7, x + 13, cy + 7, 1);
    raised(x, cy - 7, x + 13, cy + 7, 9, 0);
    small_text(x + 3, cy - 3, digits[i], 15);
    if (i < 2) {
      line_in(x + 14, cy, x + 18, cy, 0);
      arrow_head(x + 20, cy, 1, 0, 4, 0);
    }
  }
}

void icon_gps(int cx, int cy)   // a satellite sending down to the ground
{
  const int sx = cx, sy = cy - 6;
  filled(sx - 22, sy - 4, sx - 9, sy + 4, 1);
  filled(sx + 9, sy - 4, sx + 22, sy + 4, 1);
  line_in(sx - 15, sy - 4, sx - 15, sy + 4, 9);
  line_in(sx + 15, sy - 4, sx + 15, sy + 4, 9);
  line_in(sx - 9, sy, sx + 9, sy, 0);
  filled(sx - 5, sy - 6, sx + 5, sy + 6, 8);
  rect_in(sx - 5, sy - 6, sx + 5, sy + 6, 0);
  gfx::set_color(4);
  for (int r = 5; r <= 13; r += 4) gfx::arc(sx, sy + 6, 235, 305, r);
}

void icon_reclose(int cx, int cy)   // an open breaker and the arrow of the reclose
{
  const int y = cy + 8;
  line_in(cx - 27, y, cx - 10, y, 0);
  line_in(cx + 10, y, cx + 27, y, 0);
  filled(cx - 11, y - 1, cx - 9, y + 1, 0);
  filled(cx + 9, y - 1, cx + 11, y + 1, 0);
  line_in(cx - 10, y, cx + 8, y - 9, 0);
  line_in(cx - 10, y - 1, cx + 8, y - 10, 0);
  gfx::set_color(4);
  gfx::arc(cx, y - 2, 20, 160, 15);
  gfx::arc(cx, y - 2, 20, 160, 14);
  const double a = 20 * PI / 180;
  arrow_head(cx + int(std::lround(14.5 * std::cos(a))) + 1,
             y - 2 - int(std::lround(14.5 * std::sin(a))) + 2, 0.35, 1, 6, 4);
}

void icon_swing(int cx, int cy)   // a beating wave inside its envelope
{
  filled(cx - 26, cy - 12, cx + 26, cy + 12, 15);
  rect_in(cx - 27, cy - 13, cx + 27, cy + 13, 8);
  gfx::set_color(1);
  int px = cx - 25, py = cy;
  for (int x = cx - 25; x <= cx + 25; ++x) {
    const double t = double(x - (cx - 25)) / 50.0;
    const double env = 10 * std::fabs(std::cos(PI * t));
    const int y = cy - int(std::lround(env * std::sin(2 * PI * 8 * t)));
    gfx::line(px, py, x, y);
    px = x;
    py = y;
  }
  gfx::set_color(4);
  gfx::set_line_style(gfx::DOTTED_LINE);
  for (int sgn = -1; sgn <= 1; sgn += 2) {
    int lx = cx - 25, ly = cy - sgn * 10;
    for (int x = cx - 25; x <= cx + 25; x += 2) {
      const double t = double(x - (cx - 25)) / 50.0;
      const int y = cy - sgn * int(std::lround(10 * std::fabs(std::cos(PI * t))));
      gfx::line(lx, ly, x, y);
      lx = x;
      ly = y;
    }
  }
  gfx::set_line_style(gfx::SOLID_LINE);
}

void icon_replay(int cx, int cy)   // a recorded fault and the play mark
{
  filled(cx - 27, cy - 12, cx + 8, cy + 12, 15);
  rect_in(cx - 28, cy - 13, cx + 9, cy + 13, 8);
  gfx::set_color(1);
  int px = cx - 26, py = cy;
  for (int x = cx - 26; x <= cx + 7; ++x) {
    const double t = double(x - (cx - 26)) / 33.0;
    const double a = t < 0.4 ? 3.5 : 10.5;
    const int y = cy - int(std::lround(a * std::sin(2 * PI * 3.5 * t)));
    gfx::line(px, py, x, y);
    px = x;
    py = y;
  }
  const int tri[6] = {cx + 14, cy - 10, cx + 14, cy + 10, cx + 28, cy};
  gfx::set_color(0);
  gfx::set_fill_style(gfx::SOLID_FILL, 2);
  gfx::fill_poly(3, tri);
}

void icon_special(int cx, int cy)   // a folder of further tests
{
  const int fold[12] = {cx - 22, cy - 12, cx - 8,  cy - 12, cx - 5,  cy - 9,
                        cx + 22, cy - 9,  cx + 22, cy + 12, cx - 22, cy + 12};
  gfx::set_color(6);
  gfx::set_fill_style(gfx::SOLID_FILL, 14);
  gfx::fill_poly(6, fold);
  line_in(cx - 22, cy - 6, cx + 22, cy - 6, 6);
  for (int i = 0; i < 3; ++i) {
    filled(cx - 14, cy - 2 + 4 * i, cx - 12, cy - 1 + 4 * i, 6);
    line_in(cx - 9, cy - 2 + 4 * i, cx + 14, cy - 2 + 4 * i, 6);
  }
}

void icon_other(int cx, int cy)   // a program outside this system, dimmed
{
  rect_in(cx - 18, cy - 11, cx + 18, cy + 11, 8);
  filled(cx - 17, cy - 10, cx + 17, cy - 6, 8);
  line_in(cx - 12, cy - 1, cx + 12, cy - 1, 8);
  line_in(cx - 12, cy + 3, cx + 6, cy + 3, 8);
  line_in(cx - 12, cy + 7, cx + 9, cy + 7, 8);
}

struct CellLook {
  const char* label;   // nullptr: the program's name, dimmed
  void (*icon)(int, int);
};

// The cells in the launcher's order (rows 0..4, columns 0..4).
const std::array<std::array<CellLook, 5>, 5> CELLS = {{
    {{{nullptr, icon_other},
      {nullptr, icon_other},
      {nullptr, icon_other},
      {nullptr, icon_other},
      {nullptr, icon_other}}},
    {{{"整组试验", icon_whole_scheme},
      {"距离保护", icon_distance},
      {"零序保护", icon_zero_sequence},
      {"阻抗特性", icon_zt_step},
      {"状态序列", icon_sequence}}},
    {{{nullptr, icon_other},
      {nullptr, icon_other},
      {nullptr, icon_other},
      {nullptr, icon_other},
      {"GPS对调", icon_gps}}},
    {{{nullptr, icon_other},
      {nullptr, icon_other},
      {nullptr, icon_other},
      {nullptr, icon_other},
      {nullptr, icon_other}}},
    {{{nullptr, icon_other},
      {"重合闸", icon_reclose},
      {"振荡试验", icon_swing},
      {"故障回放", icon_replay},
      {"专用测试", icon_special}}},
}};

// Program names of the cells outside the system, as the operator knows them.
const char* other_name(int row, int column) {
  static char name[16];
  static const int numbers[5][5] = {
      {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}, {6, 7, 8, 9, 0}, {10, 11, 12, 13, 14}, {15, 0, 0, 0, 0}};
  std::snprintf(name, sizeof name, "unit-%02d", numbers[row][column]);
  return name;
}

void draw_menu() {
  // Background, title bar and the bar with the hint and the exit mark.
  filled(0, 0, 639, 479, 3);
  filled(0, 0, 639, 40, 1);
  line_in(0, 41, 639, 41, 0);
  const double scale = 1.25;
  const int tw = big_text_width(SYSTEM_NAME, scale);
  big_text((640 - tw) / 2 + 1, 11, SYSTEM_NAME, scale, 0);
  big_text((640 - tw) / 2, 10, SYSTEM_NAME, scale, 14);

  filled(0, 48, 639, 78, 7);
  raised(0, 48, 639, 78, 15, 8);
  draw_text(80, 56, 0, 0, "请选择测试项目（方向键或鼠标选择，回车或再次单击启动）", 1);
  // Exit mark: a red key over the whole exit spot (560, 58)-(600, 68).
  filled(560, 58, 600, 68, 4);
  raised(559, 57, 601, 69, 15, 0);
  small_text(565, 60, "EXIT", 15);

  // The grid panel.
  filled(60, 88, 580, 418, 7);
  raised(60, 88, 580, 418, 15, 0);
  raised(61, 89, 579, 417, 15, 8);

  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      const CellLook& look = CELLS[r][c];
      const bool ours = look.label != nullptr;
      const int x1 = 80 + 100 * c, y1 = 100 + 65 * r;
      // Card around icon and label, outside the hit box and the strip.
      filled(x1 - 2, y1 - 2, x1 + 72, y1 + 47, ours ? 15 : 7);
      raised(x1 - 3, y1 - 3, x1 + 73, y1 + 48, 15, 8);
      look.icon(x1 + 35, y1 + 14);
      // Label strip (x1, y1 + 30)-(x1 + 70, y1 + 45) under a thin rule; the launcher
      // inverts it to mark the selected cell (white on black, or grey on dark grey).
      line_in(x1 + 2, y1 + 28, x1 + 68, y1 + 28, 7);
      const char* label = ours ? look.label : other_name(r, c);
      const int w = label_width(label);
      draw_text(x1 + (71 - w) / 2 - 1, y1 + 31, 1, ours ? 0 : 8, label, 1);
    }
  }
}

bool write_screen(const std::string& name, const std::string& png_dir) {
  if (!write_planar_screen(name.c_str())) {
    std::fprintf(stderr, "mkscreens: cannot write %s\n", name.c_str());
    return false;
  }
  if (!png_dir.empty()) {
    const std::string png = png_dir + "/" + name.substr(0, name.find('.')) + ".png";
    gfx::snapshot_png(png.c_str());
  }
  return true;
}

}   // namespace

int main(int argc, char** argv) {
  std::string png_dir;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) png_dir = argv[++i];

  open_font_file();
  gfx::open_graphics();
  draw_cover();
  if (!write_screen("cover.ini", png_dir)) return 1;

  gfx::open_graphics();
  draw_menu();
  if (!write_screen("init.ini", png_dir)) return 1;
  gfx::close_graphics();
  return 0;
}
