// The graphics kernel: framebuffer, palette and DAC, drawing settings, primitives, saved
// images and the planar video memory seen through the sequencer map mask.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx_internal.h"
#include "pc/gfx.h"
#include "pc/platform.h"
#include "pc/ports.h"

namespace pc::gfx {
namespace {

// Keeps a 16-colour screen as one byte per pixel and draws straight into it. Lines and fills take
// their colour, pattern and mode from shared settings, clip to the screen, store 4-bit values in
// fb and raise dirty, which take_dirty collects. A pixel value becomes RGB only in colour_rgb,
// through its palette register and then the DAC, so palette changes recolour what is already
// drawn. video_write reaches the same pixels as bit planes selected by the map mask. open_graphics
// resets the picture and the settings, so settings belong after it.
std::array<uint8_t, WIDTH * HEIGHT> fb{};
std::atomic<bool> dirty{true};
bool is_open = false;

// Palette registers and DAC.
constexpr std::array<uint8_t, 16> DEFAULT_PALETTE = {0,  1,  2,  3,  4,  5,  20, 7,
                                                     56, 57, 58, 59, 60, 61, 62, 63};
std::array<uint8_t, 16> palette = DEFAULT_PALETTE;
using Dac = std::array<std::array<uint8_t, 3>, 256>;
Dac default_dac();
Dac dac = default_dac();

// Drawing settings.
int colour = 15, bk_colour = 0;
int fill_style = SOLID_FILL, fill_colour = 15;
int line_style = SOLID_LINE;
uint16_t line_pattern = 0xFFFF;
int write_mode = COPY_MODE;
int cur_x = 0, cur_y = 0;

// Saved-image allocation with an optional failure point.
int alloc_left = -1;   // allocations that still succeed; -1 = no limit

// Sequencer: index register and map mask (index 2).
uint8_t seq_index = 0;
uint8_t map_mask = 0x0F;

// The default DAC of the 640x480 16-colour mode: registers 0..63 hold the 64 colours of
// the EGA set (bits 0..2 blue, green, red at 2/3, bits 3..5 the same at 1/3); 64..255 keep
// the values of the standard 256-colour table (grey ramp, then three intensities of the
// 24-hue wheel at three saturations, then black).
Dac default_dac() {
  Dac dac{};
  for (int i = 0; i < 64; ++i) {
    // Palette entry 6 shows the mix: it selects register 20, binary 010100, whose bits 2 and 4
    // give red 42, green 21 and blue 0, a brown.
    auto level = [i](int hi_bit, int lo_bit) {
      return uint8_t(((i >> hi_bit) & 1) * 42 + ((i >> lo_bit) & 1) * 21);
    };
    dac[i] = {level(2, 5), level(1, 4), level(0, 3)};
  }
  static const uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  // ramp steps (low .. high in five steps) for the nine intensity/saturation groups
  static const uint8_t ramps[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  std::array<std::array<uint8_t, 3>, 256> table{};
  for (int i = 0; i < 16; ++i) table[16 + i] = {grey[i], grey[i], grey[i]};
  // Nine groups of 24 hues fill entries 32 to 247; the last eight are not written and stay black.
  for (int g = 0; g < 9; ++g) {
    const uint8_t* r = ramps[g];
    // 24 hues from blue through magenta, red, yellow, green, cyan back to blue
    for (int h = 0; h < 24; ++h) {
      // The segment picks which component moves and k how far along the ramp. In group 0, h = 5
      // gives segment 1, k = 1: red 63, green 0, blue 47.
      int seg = h / 4, k = h % 4;
      uint8_t lo = r[0], hi = r[4], up = r[k], down = r[4 - k];
      std::array<uint8_t, 3> c{};
      switch (seg) {
        case 0: c = {up, lo, hi}; break;      // blue -> magenta
        case 1: c = {hi, lo, down}; break;    // magenta -> red
        case 2: c = {hi, up, lo}; break;      // red -> yellow
        case 3: c = {down, hi, lo}; break;    // yellow -> green
        case 4: c = {lo, hi, up}; break;      // green -> cyan
        default: c = {lo, down, hi}; break;   // cyan -> blue
      }
      table[32 + g * 24 + h] = c;
    }
  }
  // Copying starts at 64 so that the grey ramp and the first hues do not replace the 64 EGA
  // colours.
  for (int i = 64; i < 256; ++i) dac[i] = table[i];
  return dac;
}

// Patterns are read from bit 15 down: 0xCCCC is two pixels on, two off, and 0xF8F8 five on, three
// off. An unknown style is drawn solid.
uint16_t pattern_of(int style) {
  switch (style) {
    case DOTTED_LINE: return 0xCCCC;
    case 2: return 0xFC78;   // centre line
    case DASHED_LINE: return 0xF8F8;
    default: return 0xFFFF;
  }
}

inline bool on_screen(int x, int y) { return x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT; }

// Leaves dirty alone; callers raise it once after their loop. In XOR mode, writing the same colour
// twice restores the pixel.
inline void write_pixel(int x, int y, int c, int mode) {
  if (!on_screen(x, y)) return;
  uint8_t& p = fb[size_t(y) * WIDTH + x];
  p = mode == XOR_MODE ? uint8_t((p ^ c) & 15) : uint8_t(c & 15);
}

// An empty fill still paints: it covers the area with the background colour.
int fill_value() { return fill_style == EMPTY_FILL ? bk_colour : fill_colour; }

// Both ends are inclusive and may come in either order. The span overwrites whatever the write
// mode is, so fills are not XORed.
void hspan(int x1, int x2, int y, int c) {
  if (y < 0 || y >= HEIGHT) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, WIDTH - 1);
  if (x1 > x2) return;
  std::memset(&fb[size_t(y) * WIDTH + x1], c & 15, size_t(x2 - x1 + 1));
  dirty.store(true, std::memory_order_relaxed);
}

// Liang-Barsky clip of a segment to a box around the screen; false when it misses.
bool clip_segment(double& x1, double& y1, double& x2, double& y2) {
  // The box reaches one pixel past the screen on each side; ends that land on that margin are
  // dropped later by the pixel test.
  const double lo_x = -1, hi_x = WIDTH, lo_y = -1, hi_y = HEIGHT;
  double t0 = 0, t1 = 1, dx = x2 - x1, dy = y2 - y1;
  // Negative p means the segment enters across this edge and raises t0, positive p that it leaves
  // and lowers t1. From x = -1001 to 999 the left edge gives r = 0.5, so the kept part starts at x
  // = -1. With p zero the segment runs parallel and survives only on the inner side.
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  if (!edge(-dx, x1 - lo_x) || !edge(dx, hi_x - x1) || !edge(-dy, y1 - lo_y) ||
      !edge(dy, hi_y - y1))
    return false;
  double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy, nx2 = x1 + t1 * dx, ny2 = y1 + t1 * dy;
  x1 = nx1;
  y1 = ny1;
  x2 = nx2;
  y2 = ny2;
  return true;
}

// Bresenham line with a 16-bit pattern (bit 15 first, one bit per pixel).
void pattern_line(int x1, int y1, int x2, int y2, int c, uint16_t pattern, int mode) {
  // The coordinates are widened first, because the difference of two extreme int values would
  // overflow.
  long long lx1 = x1, ly1 = y1, lx2 = x2, ly2 = y2;
  long long len = std::max(std::llabs(lx2 - lx1), std::llabs(ly2 - ly1));
  if (len > 4 * (WIDTH + HEIGHT)) {
    // An absurdly long line: clip it first so the walk stays short.
    double a = x1, b = y1, e = x2, f = y2;
    if (!clip_segment(a, b, e, f)) return;
    lx1 = std::llround(a);
    ly1 = std::llround(b);
    lx2 = std::llround(e);
    ly2 = std::llround(f);
  }
  // dy is kept negative, so one error term serves slopes of either kind and each step adds dx or
  // dy to it.
  long long dx = std::llabs(lx2 - lx1), dy = -std::llabs(ly2 - ly1);
  int sx = lx1 < lx2 ? 1 : -1, sy = ly1 < ly2 ? 1 : -1;
  long long err = dx + dy;
  unsigned bit = 0;
  for (;;) {
    if (pattern & (0x8000u >> (bit & 15)))
      if (lx1 >= 0 && lx1 < WIDTH && ly1 >= 0 && ly1 < HEIGHT)
        write_pixel(int(lx1), int(ly1), c, mode);
    // The bit advances for gaps and off-screen pixels too, which keeps the dashes in place when
    // part of the line is outside.
    ++bit;
    // Testing for the end after plotting makes a line of zero length draw one pixel.
    if (lx1 == lx2 && ly1 == ly2) break;
    long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      lx1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      ly1 += sy;
    }
  }
  dirty.store(true, std::memory_order_relaxed);
}

// Points of an ellipse outline (midpoint algorithm), each point once, in no fixed order.
constexpr int MAX_RADIUS = 32767;   // larger radii are drawn at this radius
// The absolute value is taken in 64 bits because the most negative int has no positive
// counterpart. The limit also keeps the squared terms in ellipse_points within 64 bits.
int radius(int r) { return int(std::min<long long>(std::llabs((long long)r), MAX_RADIUS)); }

template <typename F>
void ellipse_points(int rx, int ry, F&& emit) {
  rx = radius(rx);
  ry = radius(ry);
  // A zero radius collapses the outline to a straight segment: rx 3, ry 0 gives x from -3 to 3 on
  // one row.
  if (rx == 0 || ry == 0) {
    for (int x = -rx; x <= rx; ++x) emit(x, 0);
    for (int y = -ry; y <= ry; ++y)
      if (y != 0 || rx == 0) emit(0, y);
    return;
  }
  std::vector<std::pair<int, int>> quad;   // first quadrant, x >= 0, y >= 0
  long long a2 = (long long)rx * rx, b2 = (long long)ry * ry;
  long long x = 0, y = ry;
  long long px = 0, py = 2 * a2 * y;
  // region 1
  long long p = b2 - a2 * ry + a2 / 4;
  // px and py are the outline's gradient, 2*b2*x and 2*a2*y. While px is smaller the curve is
  // flatter than 45 degrees, so x advances each time and y only when the midpoint falls outside.
  while (px < py) {
    quad.push_back({int(x), int(y)});
    ++x;
    px += 2 * b2;
    if (p < 0) {
      p += b2 + px;
    } else {
      --y;
      py -= 2 * a2;
      p += b2 + px - py;
    }
  }
  // region 2
  p = (long long)std::llround(b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) -
                              double(a2) * b2);
  // Here y steps each time and x only when needed. The decision value was recomputed above because
  // this region tests the midpoint (x + 0.5, y - 1), not the one used in region 1.
  while (y >= 0) {
    quad.push_back({int(x), int(y)});
    --y;
    py -= 2 * a2;
    if (p > 0) {
      p += a2 - py;
    } else {
      ++x;
      px += 2 * b2;
      p += a2 - py + px;
    }
  }
  std::sort(quad.begin(), quad.end());
  quad.erase(std::unique(quad.begin(), quad.end()), quad.end());
  for (auto [qx, qy] : quad) {
    // Points on an axis mirror onto themselves, so the tests below keep them from being emitted
    // twice.
    emit(qx, -qy);
    if (qx != 0) emit(-qx, -qy);
    if (qy != 0) emit(qx, qy);
    if (qx != 0 && qy != 0) emit(-qx, qy);
  }
}

// Angle of an outline point, counter-clockwise from 3 o'clock with y up, in the
// ellipse's own parameter, 0 <= a < 360.
double point_angle(int dx, int dy, int rx, int ry) {
  // Dividing by the radii turns the ellipse into a circle. With rx 100 and ry 50, the point (71,
  // -35) is at about 45 degrees here, though its direction on the screen is about 26.
  double ax = rx ? double(dx) / rx : dx, ay = ry ? double(-dy) / ry : -dy;
  double a = std::atan2(ay, ax) * 180.0 / M_PI;
  if (a < 0) a += 360.0;
  return a;
}

void ellipse_arc(int cx, int cy, int start, int end, int rx, int ry) {
  rx = radius(rx);
  ry = radius(ry);
  int s = ((start % 360) + 360) % 360, e = ((end % 360) + 360) % 360;
  // The raw angles are needed because 0 and 360 both reduce to 0; equal raw angles leave only the
  // points within the tolerance.
  bool full = end - start >= 360 || start - end >= 360 || (s == e && start != end);
  // half a pixel of the outline, in degrees
  double tol = std::min(1.0, 28.65 / std::max({rx, ry, 1}));
  int c = colour;
  ellipse_points(rx, ry, [&](int dx, int dy) {
    if (!full) {
      double a = point_angle(dx, dy, rx, ry);
      // When s is greater than e the arc passes through 0: 300 to 60 takes angles from 300 up or
      // up to 60. The tolerance is half a pixel, about 0.29 degrees at radius 100, so rounded end
      // points are kept.
      bool in = s <= e ? (a >= s - tol && a <= e + tol) : (a >= s - tol || a <= e + tol);
      // An angle just under 360 also lies just before 0, so an arc starting at 0 must accept it.
      if (!in && a > 360 - tol) in = s <= e ? s - tol <= 0 : true;
      if (!in) return;
    }
    write_pixel(cx + dx, cy + dy, c, COPY_MODE);
  });
  dirty.store(true, std::memory_order_relaxed);
}

// Only the map mask is modelled: with another index selected, data writes are dropped and reads
// give 0. The index has to be written before the data.
struct VideoPorts : PortDevice {
  uint8_t read(uint16_t port) override {
    if (port == 0x3C4) return seq_index;
    return seq_index == 2 ? map_mask : 0;
  }
  void write(uint16_t port, uint8_t value) override {
    if (port == 0x3C4)
      seq_index = value;
    else if (seq_index == 2)
      map_mask = value & 0x0F;
  }
};
VideoPorts video_ports;
bool ports_attached = false;

}   // namespace

namespace detail {
void plot(int x, int y, int c) {
  if (!on_screen(x, y)) return;
  fb[size_t(y) * WIDTH + x] = uint8_t(c & 15);
  dirty.store(true, std::memory_order_relaxed);
}
void plain_line(int x1, int y1, int x2, int y2, int c) {
  pattern_line(x1, y1, x2, y2, c, 0xFFFF, COPY_MODE);
}
}   // namespace detail

void attach_video_ports() {
  register_device(0x3C4, 0x3C5, &video_ports);
  ports_attached = true;
}

void open_graphics() {
  if (!ports_attached) attach_video_ports();
  fb.fill(0);
  palette = DEFAULT_PALETTE;
  dac = default_dac();
  colour = 15;
  bk_colour = 0;
  // Until set_fill_style is called, fills paint the background colour.
  fill_style = EMPTY_FILL;
  fill_colour = 0;
  line_style = SOLID_LINE;
  line_pattern = 0xFFFF;
  write_mode = COPY_MODE;
  cur_x = cur_y = 0;
  seq_index = 0;
  map_mask = 0x0F;
  detail::reset_text_state();
  // The allocation countdown is armed again on each open, so earlier allocations do not count
  // against it.
  set_alloc_failure(config().fail_alloc_after);
  is_open = true;
  dirty.store(true, std::memory_order_relaxed);
  detail::host_graphics_opened();
}

void close_graphics() {
  // Closing twice neither clears the screen again nor repeats the host call.
  if (!is_open) return;
  is_open = false;
  fb.fill(0);
  dirty.store(true, std::memory_order_relaxed);
  detail::host_graphics_closed();
}

bool graphics_open() { return is_open; }

// Colours and palette.
void set_color(int c) { colour = c & 15; }
int get_color() { return colour; }
void set_bk_color(int c) { bk_colour = c & 15; }
int get_bk_color() { return bk_colour; }
// No pixel changes, yet the visible picture does, so dirty is raised.
void set_palette(int index, int dac_register) {
  if (index < 0 || index > 15) return;
  palette[index] = uint8_t(dac_register & 0xFF);
  dirty.store(true, std::memory_order_relaxed);
}
void set_dac(int reg, int r, int g, int b) {
  if (reg < 0 || reg > 255) return;
  dac[reg] = {uint8_t(r & 63), uint8_t(g & 63), uint8_t(b & 63)};
  dirty.store(true, std::memory_order_relaxed);
}
void get_dac(int reg, int& r, int& g, int& b) {
  if (reg < 0 || reg > 255) {
    r = g = b = 0;
    return;
  }
  r = dac[reg][0];
  g = dac[reg][1];
  b = dac[reg][2];
}
int palette_dac(int index) { return index >= 0 && index < 16 ? palette[index] : 0; }

void colour_rgb(int c, uint8_t& r, uint8_t& g, uint8_t& b) {
  const auto& d = dac[palette[c & 15]];
  // Repeating the top bits in the low ones spreads 6 bits over the full 8-bit range: 63 becomes
  // 255 and 42 becomes 170.
  r = uint8_t((d[0] << 2) | (d[0] >> 4));
  g = uint8_t((d[1] << 2) | (d[1] >> 4));
  b = uint8_t((d[2] << 2) | (d[2] >> 4));
}

// Styles.
void set_fill_style(int style, int c) {
  fill_style = style == EMPTY_FILL ? EMPTY_FILL : SOLID_FILL;
  fill_colour = c & 15;
}
void set_line_style(int style) {
  line_style = style;
  line_pattern = pattern_of(style);
}
void set_write_mode(int mode) { write_mode = mode == XOR_MODE ? XOR_MODE : COPY_MODE; }

// Current position.
void move_to(int x, int y) {
  cur_x = x;
  cur_y = y;
}
int get_x() { return cur_x; }
int get_y() { return cur_y; }

// Primitives.
void put_pixel(int x, int y, int c) { detail::plot(x, y, c); }
int get_pixel(int x, int y) { return on_screen(x, y) ? fb[size_t(y) * WIDTH + x] : 0; }

void line(int x1, int y1, int x2, int y2) {
  pattern_line(x1, y1, x2, y2, colour, line_pattern, write_mode);
}
void line_to(int x, int y) {
  line(cur_x, cur_y, x, y);
  cur_x = x;
  cur_y = y;
}
void rectangle(int x1, int y1, int x2, int y2) {
  line(x1, y1, x2, y1);
  line(x2, y1, x2, y2);
  line(x2, y2, x1, y2);
  line(x1, y2, x1, y1);
}
void bar(int x1, int y1, int x2, int y2) {
  if (y1 > y2) std::swap(y1, y2);
  int c = fill_value();
  // Rows are clamped before the loop so that a huge bar costs no more than the screen height;
  // hspan clips the columns.
  for (int y = std::max(y1, 0); y <= std::min(y2, HEIGHT - 1); ++y) hspan(x1, x2, y, c);
}
void circle(int x, int y, int r) { ellipse_arc(x, y, 0, 360, r, r); }
void arc(int x, int y, int start_deg, int end_deg, int r) {
  ellipse_arc(x, y, start_deg, end_deg, r, r);
}
void ellipse(int x, int y, int start_deg, int end_deg, int rx, int ry) {
  ellipse_arc(x, y, start_deg, end_deg, rx, ry);
}
void fill_ellipse(int x, int y, int rx, int ry) {
  rx = radius(rx);
  ry = radius(ry);
  // interior: for each row the span inside the outline
  std::vector<int> half(size_t(ry) + 1, -1);
  // Each row keeps the widest distance from the centre, and the upper and lower halves share an
  // entry. The initial -1 marks a row the outline never touched.
  ellipse_points(rx, ry, [&](int dx, int dy) {
    int row = std::abs(dy);
    half[size_t(row)] = std::max(half[size_t(row)], std::abs(dx));
  });
  int c = fill_value();
  for (int dy = -ry; dy <= ry; ++dy) {
    int h = half[size_t(std::abs(dy))];
    if (h >= 0) hspan(x - h, x + h, y + dy, c);
  }
  // Drawn last so that the interior does not cover the outline, which uses the drawing colour.
  ellipse_arc(x, y, 0, 360, rx, ry);
}

void fill_poly(int n, const int* xy) {
  if (n < 2 || !xy) return;
  // interior: even-odd rule at pixel centres
  int ymin = xy[1], ymax = xy[1];
  for (int i = 1; i < n; ++i) {
    ymin = std::min(ymin, xy[2 * i + 1]);
    ymax = std::max(ymax, xy[2 * i + 1]);
  }
  ymin = std::max(ymin, 0);
  ymax = std::min(ymax, HEIGHT - 1);
  int c = fill_value();
  std::vector<double> xs;
  for (int y = ymin; y <= ymax; ++y) {
    xs.clear();
    // Vertices are integers and the sample lies halfway between, so a scan row never passes
    // through a vertex.
    double yc = y + 0.5;
    for (int i = 0; i < n; ++i) {
      int j = (i + 1) % n;
      double xa = xy[2 * i], ya = xy[2 * i + 1], xb = xy[2 * j], yb = xy[2 * j + 1];
      // A horizontal edge fails both tests, which also keeps the division below from having a zero
      // divisor.
      if ((ya <= yc && yb > yc) || (yb <= yc && ya > yc))
        xs.push_back(xa + (yc - ya) * (xb - xa) / (yb - ya));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // A pixel is filled when its centre lies between the crossings: 10.0 and 20.0 give columns
      // 10 to 19.
      int a = int(std::ceil(xs[k] - 0.5)), b = int(std::floor(xs[k + 1] - 0.5));
      if (a <= b) hspan(a, b, y, c);
    }
  }
  // outline, closed
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    line(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1]);
  }
}

void flood_fill(int x, int y, int border) {
  if (!on_screen(x, y)) return;
  border &= 15;
  int c = fill_value();
  if (fb[size_t(y) * WIDTH + x] == border) return;
  // Visited pixels are tracked apart from their colour, because the fill colour may already be
  // present in the area.
  std::vector<uint8_t> seen(fb.size(), 0);
  std::vector<std::pair<int, int>> stack{{x, y}};
  auto fillable = [&](int px, int py) {
    size_t i = size_t(py) * WIDTH + px;
    return !seen[i] && fb[i] != border;
  };
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    // A seed may have been painted through another run since it was pushed.
    if (!fillable(sx, sy)) continue;
    int l = sx, r = sx;
    while (l > 0 && fillable(l - 1, sy)) --l;
    while (r < WIDTH - 1 && fillable(r + 1, sy)) ++r;
    for (int i = l; i <= r; ++i) {
      seen[size_t(sy) * WIDTH + i] = 1;
      fb[size_t(sy) * WIDTH + i] = uint8_t(c);
    }
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= HEIGHT) continue;
      // One seed per run is enough, as the run is widened when popped: open columns 3 to 5 and 8
      // to 9 push only 3 and 8.
      bool in_run = false;
      for (int i = l; i <= r; ++i) {
        bool f = fillable(i, ny);
        if (f && !in_run) stack.push_back({i, ny});
        in_run = f;
      }
    }
  }
  dirty.store(true, std::memory_order_relaxed);
}

// Images: 4-byte header (width, height as little-endian 16-bit words), then one byte per
// pixel, row by row.
size_t image_size(int x1, int y1, int x2, int y2) {
  // Both corners are included, so the full 640x480 screen needs 307204 bytes. A side too long for
  // its 16-bit header word gives 4, room for the empty image get_image writes.
  size_t w = size_t(std::llabs((long long)x2 - x1)) + 1;
  size_t h = size_t(std::llabs((long long)y2 - y1)) + 1;
  if (w > 0xFFFF || h > 0xFFFF) return 4;
  return 4 + w * h;
}

void get_image(int x1, int y1, int x2, int y2, void* buf) {
  if (!buf) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  long long lw = (long long)x2 - x1 + 1, lh = (long long)y2 - y1 + 1;
  auto* p = static_cast<uint8_t*>(buf);
  if (lw > 0xFFFF || lh > 0xFFFF) {   // cannot be described: an empty image
    p[0] = p[1] = p[2] = p[3] = 0;
    return;
  }
  int w = int(lw), h = int(lh);
  p[0] = uint8_t(w & 0xFF);
  p[1] = uint8_t(w >> 8);
  p[2] = uint8_t(h & 0xFF);
  p[3] = uint8_t(h >> 8);
  uint8_t* d = p + 4;
  // Pixels off the screen are stored as 0, so the buffer must hold the whole image_size for these
  // corners even when part is outside.
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) *d++ = uint8_t(get_pixel(x, y));
}

void put_image(int x, int y, const void* buf, int op) {
  if (!buf) return;
  const auto* p = static_cast<const uint8_t*>(buf);
  int w = p[0] | (p[1] << 8), h = p[2] | (p[3] << 8);
  const uint8_t* s = p + 4;
  for (int r = 0; r < h; ++r) {
    int py = y + r;
    for (int c = 0; c < w; ++c) {
      // Indexing by row and column keeps the source aligned when clipped pixels are skipped. The
      // buffer must hold as many pixels as its header announces.
      uint8_t v = s[size_t(r) * w + c] & 15;
      int px = x + c;
      if (!on_screen(px, py)) continue;
      uint8_t& d = fb[size_t(py) * WIDTH + px];
      switch (op) {
        case XOR_PUT: d = (d ^ v) & 15; break;
        case OR_PUT: d = (d | v) & 15; break;
        case AND_PUT: d = d & v; break;
        case NOT_PUT: d = (~v) & 15; break;
        default: d = v; break;
      }
    }
  }
  dirty.store(true, std::memory_order_relaxed);
}

void* alloc_image(size_t bytes) {
  if (alloc_left == 0) return nullptr;
  // Asking for at least one byte keeps a null result meaning failure, even for a size of 0.
  void* p = std::malloc(bytes ? bytes : 1);
  if (p && alloc_left > 0) --alloc_left;
  return p;
}
void free_image(void* buf) { std::free(buf); }
// With 2, two allocations succeed and later ones return null until this is set again; a negative
// value removes the limit.
void set_alloc_failure(int after_n) { alloc_left = after_n < 0 ? -1 : after_n; }

// Settings.
LineSettings get_line_settings() { return {line_style, 1}; }
// Going through set_line_style derives the pattern again from the style, so the two stay in step.
void restore_line_settings(const LineSettings& s) { set_line_style(s.style); }
FillSettings get_fill_settings() { return {fill_style, fill_colour}; }
void restore_fill_settings(const FillSettings& s) { set_fill_style(s.style, s.colour); }

// Planar video memory.
void video_write(uint32_t offset, uint8_t value) {
  if (offset >= uint32_t(WIDTH / 8 * HEIGHT)) return;
  uint8_t mask = map_mask & 0x0F;
  if (!mask) return;
  // A byte covers eight pixels and a row 80 bytes: offset 165 is row 2, starting at column 40.
  uint8_t* row = &fb[size_t(offset / 80) * WIDTH + (offset % 80) * 8];
  for (int i = 0; i < 8; ++i) {
    bool set = value & (0x80 >> i);
    // Only the planes in the mask change. With mask 2, pixel 5 becomes 7 for a set bit and stays 5
    // for a clear one.
    row[i] = uint8_t(set ? (row[i] | mask) : (row[i] & ~mask)) & 15;
  }
  dirty.store(true, std::memory_order_relaxed);
}
void video_write_block(uint32_t offset, const uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) video_write(offset + uint32_t(i), data[i]);
}
uint8_t video_map_mask() { return map_mask; }

const uint8_t* framebuffer() { return fb.data(); }
// Reading and clearing in one exchange means a change flagged just afterwards is kept for the next
// call.
bool take_dirty() { return dirty.exchange(false); }
void mark_dirty() { dirty = true; }

}   // namespace pc::gfx
