// Text of the graphics kernel: the 8x8 default font scaled by whole sizes, and the
// stroked fonts TRIPLEX and SMALL scaled by size (n/4 of the font's own units) or by the
// user character size (multx/divx, multy/divy).
#include <cmath>
#include <cstring>

#include "gfx_internal.h"
#include "pc/gfx.h"

namespace pc::gfx {
namespace {

using detail::StrokedFont;
using detail::TextState;

// Shared by every call below. text_state() hands out a reference to it, so code outside this file
// can change it between calls.
TextState ts;

// Horizontal and vertical scale of the current stroked style as num/den.
struct Scale {
  long long mx, dx, my, dy;
};

Scale stroked_scale(const StrokedFont& f) {
  long long denom = f.denom > 0 ? f.denom : 1;
  // The font's own denom multiplies the divisor in both cases, so at size 4 the scale is 4 / (4 *
  // denom), the font's units divided by denom alone.
  if (ts.size == USER_CHAR_SIZE) return {ts.multx, ts.divx * denom, ts.multy, ts.divy * denom};
  return {ts.size, 4 * denom, ts.size, 4 * denom};
}

// For example 5 * 1/2 gives (10 + 2) / 4 = 3, and -5 * 1/2 gives -3. Negating before the division
// keeps both signs symmetric, as integer division truncates toward zero.
long long scaled(long long v, long long mul, long long div) {
  // round half away from zero, exact in integers
  long long n = v * mul;
  if (div <= 0) div = 1;
  return n >= 0 ? (2 * n + div) / (2 * div) : -((-2 * n + div) / (2 * div));
}

// set_text_style lets size 0 through, so the 8x8 font takes anything below 1 as 1.
int default_size() { return ts.size > 0 ? ts.size : 1; }

// Null sends the callers down the 8x8 path, both for the default font and when stroked_font gives
// null.
const StrokedFont* current_stroked() {
  if (ts.font != TRIPLEX_FONT && ts.font != SMALL_FONT) return nullptr;
  return detail::stroked_font(ts.font);
}

void draw_default_char(int x, int y, uint8_t ch, int n, int c) {
  const uint8_t* g = detail::default_glyph(ch);
  for (int r = 0; r < 8; ++r) {
    uint8_t bits = g[r];
    if (!bits) continue;
    for (int k = 0; k < 8; ++k) {
      // The highest bit is the leftmost pixel.
      if (!(bits & (0x80 >> k))) continue;
      for (int dy = 0; dy < n; ++dy)
        for (int dx = 0; dx < n; ++dx) detail::plot(x + k * n + dx, y + r * n + dy, c);
    }
  }
}

void draw_stroked_char(const StrokedFont& f, const Scale& s, int x, int top, uint8_t ch, int c) {
  const auto& g = f.glyphs[ch];
  bool have = false;
  int px = 0, py = 0;
  // The second bound stops a glyph whose count runs past the end of the point table.
  for (uint32_t i = g.first; i < g.first + g.count && i < f.points.size(); ++i) {
    const auto& p = f.points[i];
    if (p.x == detail::PEN_UP) {
      have = false;
      continue;
    }
    // Each point is scaled from the glyph's origin, not from the previous point, so rounding
    // errors do not add up along a stroke.
    int nx = x + int(scaled(p.x, s.mx, s.dx)), ny = top + int(scaled(p.y, s.my, s.dy));
    if (have)
      detail::plain_line(px, py, nx, ny, c);
    else if (i + 1 >= g.first + g.count || f.points[i + 1].x == detail::PEN_UP)
      detail::plot(nx, ny, c);   // a lone point is a dot
    px = nx;
    py = ny;
    have = true;
  }
}

}   // namespace

namespace detail {
TextState& text_state() { return ts; }
void reset_text_state() { ts = TextState{}; }
}   // namespace detail

void set_text_style(int font, int direction, int size) {
  ts.font = (font == TRIPLEX_FONT || font == SMALL_FONT) ? font : DEFAULT_FONT;
  ts.direction = HORIZ_DIR;
  (void)direction;
  // Negative sizes become 1 and sizes above 10 become 10; 0 is kept.
  ts.size = size < 0 ? 1 : (size > 10 ? 10 : size);
  if (ts.font != DEFAULT_FONT) detail::stroked_font(ts.font);   // loaded when first selected
}

void set_user_char_size(int multx, int divx, int multy, int divy) {
  ts.multx = multx > 0 ? multx : 1;
  ts.divx = divx > 0 ? divx : 1;
  ts.multy = multy > 0 ? multy : 1;
  ts.divy = divy > 0 ? divy : 1;
  ts.size = USER_CHAR_SIZE;
}

void set_text_justify(int horiz, int vert) {
  ts.horiz = (horiz == CENTER_TEXT || horiz == RIGHT_TEXT) ? horiz : LEFT_TEXT;
  ts.vert = (vert == CENTER_TEXT || vert == TOP_TEXT) ? vert : BOTTOM_TEXT;
}

int text_width(const char* s) {
  if (!s) return 0;
  size_t n = std::strlen(s);
  if (const StrokedFont* f = current_stroked()) {
    Scale sc = stroked_scale(*f);
    long long sum = 0;
    for (size_t i = 0; i < n; ++i) sum += f->glyphs[uint8_t(s[i])].advance;
    // The advances are summed in font units and rounded once, matching how out_text_xy places its
    // characters.
    return int(scaled(sum, sc.mx, sc.dx));
  }
  return int(n) * 8 * default_size();
}

int text_height(const char*) {
  if (const StrokedFont* f = current_stroked()) {
    Scale sc = stroked_scale(*f);
    return int(scaled(f->ascent, sc.my, sc.dy));
  }
  return 8 * default_size();
}

void out_text_xy(int x, int y, const char* s) {
  if (!s || !*s) return;
  int w = text_width(s), h = text_height(s);
  // Centre and right shift the start left by half or all of the width; top is always the upper
  // edge the glyphs are drawn down from.
  int x0 = ts.horiz == CENTER_TEXT ? x - w / 2 : ts.horiz == RIGHT_TEXT ? x - w : x;
  int top = ts.vert == CENTER_TEXT ? y - h / 2 : ts.vert == BOTTOM_TEXT ? y - h : y;
  int c = get_color();
  if (const StrokedFont* f = current_stroked()) {
    Scale sc = stroked_scale(*f);
    long long cum = 0;
    for (const char* p = s; *p; ++p) {
      uint8_t ch = uint8_t(*p);
      // Scaling the running total avoids drift: at 3/4, advances of 10 put the next characters at
      // 8 and 15, where rounding each advance would give 8 and 16.
      draw_stroked_char(*f, sc, x0 + int(scaled(cum, sc.mx, sc.dx)), top, ch, c);
      cum += f->glyphs[ch].advance;
    }
    return;
  }
  int n = default_size();
  for (const char* p = s; *p; ++p, x0 += 8 * n) draw_default_char(x0, top, uint8_t(*p), n, c);
}

void out_text(const char* s) {
  if (!s) return;
  out_text_xy(get_x(), get_y(), s);
  // text_width uses the same style as the drawing, so a following out_text continues where this
  // one ended.
  if (ts.horiz == LEFT_TEXT) move_to(get_x() + text_width(s), get_y());
}

TextSettings get_text_settings() {
  return {ts.font, ts.direction, ts.size, ts.horiz, ts.vert, ts.multx, ts.divx, ts.multy, ts.divy};
}

void restore_text_settings(const TextSettings& s) {
  set_text_style(s.font, s.direction, s.size);
  // Set directly, since set_user_char_size would also overwrite the size just restored.
  ts.multx = s.multx > 0 ? s.multx : 1;
  ts.divx = s.divx > 0 ? s.divx : 1;
  ts.multy = s.multy > 0 ? s.multy : 1;
  ts.divy = s.divy > 0 ? s.divy : 1;
  set_text_justify(s.horiz, s.vert);
}

}   // namespace pc::gfx
