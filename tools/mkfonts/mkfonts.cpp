// Builds the stroked font files of the working directory from Hershey glyph data
// (.jhf: one glyph per record, ASCII 20h..7Eh in order), adds our own glyphs for the
// code-page-437 bytes EAh (ohm), EBh (small delta) and F8h (degree), and fits every
// glyph into the character cell that the text drawer expects at the toolkit's sizes.
//
//   mkfonts TRIPLEX.jhf SIMPLEX.jhf OUTDIR     writes OUTDIR/trip.vft and OUTDIR/small.vft
//
// File format: see platform/src/font_stroked.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Pt {
  double x, y;
  bool up;
};   // Hershey units, y down; up = pen up before
struct Glyph {
  double left = 0, right = 0;
  std::vector<Pt> pts;
  bool present = false;
};

// Reads the glyphs of a .jhf file; records may continue over several lines.
bool read_jhf(const std::string& path, std::vector<Glyph>& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string all, line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    all += line;
    all += '\n';
  }
  size_t i = 0;
  auto skip_nl = [&] {
    while (i < all.size() && (all[i] == '\n')) ++i;
  };
  while (true) {
    skip_nl();
    if (i + 8 > all.size()) break;
    std::string num = all.substr(i, 5), cnt = all.substr(i + 5, 3);
    i += 8;
    int n = std::atoi(cnt.c_str());
    (void)num;
    std::string data;
    while ((int)data.size() < 2 * n && i < all.size()) {
      if (all[i] != '\n') data += all[i];
      ++i;
    }
    if ((int)data.size() < 2 * n || n < 1) return false;
    Glyph g;
    g.present = true;
    g.left = data[0] - 'R';
    g.right = data[1] - 'R';
    bool up = true;
    for (int k = 1; k < n; ++k) {
      char a = data[2 * k], b = data[2 * k + 1];
      if (a == ' ' && b == 'R') {
        up = true;
        continue;
      }
      g.pts.push_back({double(a - 'R'), double(b - 'R'), up});
      up = false;
    }
    out.push_back(g);
  }
  return out.size() >= 95;
}

// Our own glyphs, drawn in Hershey units (capital height -12..9, centred on x 0).
Glyph own_glyph(unsigned char code) {
  Glyph g;
  g.present = true;
  g.left = -10;
  g.right = 10;
  auto stroke = [&](std::initializer_list<std::pair<double, double>> pts) {
    bool first = true;
    for (auto [x, y] : pts) {
      g.pts.push_back({x, y, first});
      first = false;
    }
  };
  auto ring = [&](double cx, double cy, double rx, double ry, double from_deg, double to_deg,
                  int steps, bool pen_up) {
    for (int k = 0; k <= steps; ++k) {
      double a = (from_deg + (to_deg - from_deg) * k / steps) * M_PI / 180.0;
      g.pts.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a), pen_up && k == 0});
    }
  };
  switch (code) {
    case 0xEA:   // ohm: a ring open at the bottom, standing on two feet
      stroke({{-9, 9}, {-4, 9}, {-4, 6}});
      ring(0, -3, 8, 9, 233, -53, 24, false);
      stroke({{4, 6}, {4, 9}, {9, 9}});
      break;
    case 0xEB:   // small delta: a round bowl under a stem that curls over to the left
      ring(0, 3, 7, 6, 0, 360, 24, true);
      stroke({{4, -2}, {-3, -7}, {-4, -10}, {-2, -12}, {3, -12}, {7, -11}});
      break;
    case 0xF8:   // degree: a small ring at the top of the cell
      ring(0, -8, 4, 4, 0, 360, 16, true);
      break;
    default: g.present = false;
  }
  return g;
}

using Stroke = std::vector<std::pair<double, double>>;   // pixel positions in the cell

struct Style {
  const char* file;   // output name
  double nx, ny;      // font units per pixel at the toolkit's size
  int denom;          // stored coordinates per font unit
  double cap_top;     // pixel row (from the cell top) of the capital top
  double cap_span;    // rows from the capital top to the baseline row
  double centre;      // pixel column of a glyph's centre
  double max_span;    // widest ink (columns between outer pixel centres)
  double unit_x;      // pixels per Hershey unit across, before narrowing
  double advance;     // pixels
  double descent;     // pixels below the baseline row
  double merge;       // strokes lying within this many pixels of a longer one are dropped
  int dot;            // a tiny closed stroke (a dot) becomes a square of this many pixels
  bool hint;          // shift each glyph across by under half a pixel for crisp stems
};

// The pixels the kernel draws for a glyph at the toolkit's size (points rounded to the
// nearest pixel, lines walked as the kernel walks them).
std::set<std::pair<int, int>> raster(const std::vector<Stroke>& strokes, double shift) {
  std::set<std::pair<int, int>> px;
  for (const Stroke& st : strokes) {
    for (size_t i = 0; i < st.size(); ++i) {
      int x1 = int(std::floor(st[i].first + shift + 0.5)), y1 = int(std::floor(st[i].second + 0.5));
      size_t j = i + 1 < st.size() ? i + 1 : i;
      int x2 = int(std::floor(st[j].first + shift + 0.5)), y2 = int(std::floor(st[j].second + 0.5));
      int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1), sx = x1 < x2 ? 1 : -1,
          sy = y1 < y2 ? 1 : -1, err = dx + dy;
      for (;;) {
        px.insert({x1, y1});
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
          err += dy;
          x1 += sx;
        }
        if (e2 <= dx) {
          err += dx;
          y1 += sy;
        }
      }
    }
  }
  return px;
}

// Heavy faces put two or three strokes a third of a pixel apart; where such a bundle
// straddles a pixel boundary it draws two columns. Shift the glyph (by at most half a
// pixel, keeping it inside the cell) to the position that draws the fewest pixels.
void hint_glyph(std::vector<Stroke>& strokes, double cell_width) {
  // first try to keep column 0 free (the gap to the previous character), then the cell
  for (int first_col : {1, 0}) {
    double best_shift = 0;
    size_t best = SIZE_MAX;
    for (int k = -5; k <= 5; ++k) {
      double shift = k / 10.0;
      auto px = raster(strokes, shift);
      if (px.empty()) return;
      int lo = px.begin()->first, hi = px.begin()->first;
      for (auto& p : px) {
        lo = std::min(lo, p.first);
        hi = std::max(hi, p.first);
      }
      if (lo < first_col || hi > int(cell_width) - 1) continue;
      size_t score = px.size() * 10 + size_t(std::abs(k));
      if (score < best) {
        best = score;
        best_shift = shift;
      }
    }
    if (best == SIZE_MAX) continue;
    for (Stroke& st : strokes)
      for (auto& p : st) p.first += best_shift;
    return;
  }
}

double seg_distance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  double cx = ax + t * dx - px, cy = ay + t * dy - py;
  return std::sqrt(cx * cx + cy * cy);
}

double stroke_length(const Stroke& s) {
  double l = 0;
  for (size_t i = 1; i < s.size(); ++i)
    l += std::hypot(s[i].first - s[i - 1].first, s[i].second - s[i - 1].second);
  return l;
}

// Multi-line faces draw a heavy stem as parallel strokes a fraction of a pixel apart at
// this size, which fills small letters solid. Keep the longest strokes and drop those that
// add nothing visible: every point of the dropped stroke lies within `merge` pixels of a
// kept one.
std::vector<Stroke> thin_strokes(std::vector<Stroke> strokes, double merge) {
  if (merge <= 0) return strokes;
  std::stable_sort(strokes.begin(), strokes.end(), [](const Stroke& a, const Stroke& b) {
    return stroke_length(a) > stroke_length(b);
  });
  std::vector<Stroke> kept;
  for (const Stroke& s : strokes) {
    bool covered = !kept.empty();
    for (size_t i = 0; covered && i < s.size(); ++i) {
      size_t j = i + 1 < s.size() ? i + 1 : i;
      for (int k = 0; covered && k < 4; ++k) {
        double t = k / 4.0;
        double px = s[i].first + t * (s[j].first - s[i].first);
        double py = s[i].second + t * (s[j].second - s[i].second);
        double best = 1e9;
        for (const Stroke& o : kept)
          for (size_t m = 0; m < o.size(); ++m) {
            size_t n = m + 1 < o.size() ? m + 1 : m;
            best = std::min(best,
                            seg_distance(px, py, o[m].first, o[m].second, o[n].first, o[n].second));
          }
        if (best > merge) covered = false;
      }
    }
    if (!covered) kept.push_back(s);
  }
  return kept;
}

void put16(std::vector<uint8_t>& b, int v) {
  b.push_back(uint8_t(v & 0xFF));
  b.push_back(uint8_t((v >> 8) & 0xFF));
}

bool write_font(const std::string& path, const std::vector<Glyph>& face, const Style& s) {
  std::vector<std::vector<std::pair<int, int>>> out(256);   // stored points, PEN_UP markers
  const int PEN_UP = -32768;
  double unit_y = s.cap_span / 21.0;   // Hershey capitals span 21 units
  for (int code = 0; code < 256; ++code) {
    Glyph g;
    if (code >= 0x20 && code < 0x7F) g = face[size_t(code - 0x20)];
    if (Glyph own = own_glyph(uint8_t(code)); own.present) g = own;
    if (!g.present || g.pts.empty()) continue;
    double lo = 1e9, hi = -1e9;
    for (auto& p : g.pts) {
      lo = std::min(lo, p.x);
      hi = std::max(hi, p.x);
    }
    double width = hi - lo, mid = (lo + hi) / 2;
    double fx = s.unit_x;
    if (width * fx > s.max_span) fx = s.max_span / width;
    std::vector<Stroke> strokes;
    for (auto& p : g.pts) {
      double px = s.centre + (p.x - mid) * fx;         // pixel column in the cell
      double py = s.cap_top + (p.y + 12.0) * unit_y;   // pixel row in the cell
      if (p.up || strokes.empty()) strokes.emplace_back();
      strokes.back().push_back({px, py});
    }
    // dots (the point of . , : ; ! ? i j) become solid squares on the pixel grid
    for (Stroke& st : strokes) {
      double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
      for (auto [px, py] : st) {
        x0 = std::min(x0, px);
        x1 = std::max(x1, px);
        y0 = std::min(y0, py);
        y1 = std::max(y1, py);
      }
      if (st.size() < 3 || x1 - x0 > 1.6 || y1 - y0 > 1.6) continue;
      double cx = std::round((x0 + x1) / 2 - (s.dot - 1) / 2.0);
      double cy = std::round((y0 + y1) / 2 - (s.dot - 1) / 2.0);
      st.clear();
      for (int r = 0; r < s.dot; ++r) {
        st.push_back({cx + (r % 2 ? s.dot - 1 : 0), cy + r});
        st.push_back({cx + (r % 2 ? 0 : s.dot - 1), cy + r});
      }
    }
    strokes = thin_strokes(strokes, s.merge);
    if (s.hint) hint_glyph(strokes, s.advance);
    for (const Stroke& st : strokes) {
      out[size_t(code)].push_back({PEN_UP, 0});
      for (auto [px, py] : st)
        out[size_t(code)].push_back(
            {int(std::lround(px * s.nx * s.denom)), int(std::lround(py * s.ny * s.denom))});
    }
  }
  std::vector<uint8_t> b = {'V', 'F', 'T', '1'};
  put16(b, s.denom);
  put16(b, int(std::lround((s.cap_top + s.cap_span + 1) * s.ny * s.denom)));
  put16(b, int(std::lround(s.descent * s.ny * s.denom)));
  put16(b, 256);
  int adv = int(std::lround(s.advance * s.nx * s.denom));
  for (int code = 0; code < 256; ++code) {
    put16(b, adv);
    put16(b, int(out[size_t(code)].size()));
  }
  for (int code = 0; code < 256; ++code)
    for (auto [x, y] : out[size_t(code)]) {
      put16(b, x);
      put16(b, y);
    }
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  ok = std::fclose(f) == 0 && ok;
  return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

}   // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkfonts TRIPLEX.jhf SIMPLEX.jhf OUTDIR\n");
    return 2;
  }
  std::vector<Glyph> triplex, simplex;
  if (!read_jhf(argv[1], triplex) || !read_jhf(argv[2], simplex)) {
    std::fprintf(stderr, "mkfonts: cannot read the Hershey glyph files\n");
    return 1;
  }
  std::string dir = argv[3];
  // TRIPLEX is drawn at 2/6 across and 4/8 down: 3 font units a pixel across, 2 down.
  // SMALL is drawn at 6/5 and 7/5: 5/6 and 5/7 font units a pixel. Both fill a 7-pixel
  // advance with capitals 12 rows high, aligned with 14-pixel Chinese glyphs.
  // Capitals start 5 rows (TRIPLEX, text top y-4 for glyph top y) or 2 rows (SMALL, text
  // top y-9 for glyph top y-8) below the text top; ink stays in columns 0..6.
  const Style trip = {.file = "trip.vft",
                      .nx = 3.0,
                      .ny = 2.0,
                      .denom = 42,
                      .cap_top = 5,
                      .cap_span = 11,
                      .centre = 3,
                      .max_span = 5,
                      .unit_x = 5.0 / 14,
                      .advance = 7,
                      .descent = 4,
                      .merge = 0.45,
                      .dot = 2,
                      .hint = true};
  const Style small = {.file = "small.vft",
                       .nx = 5.0 / 6,
                       .ny = 5.0 / 7,
                       .denom = 42,
                       .cap_top = 2,
                       .cap_span = 11,
                       .centre = 3,
                       .max_span = 5,
                       .unit_x = 5.0 / 14,
                       .advance = 7,
                       .descent = 4,
                       .merge = 0,
                       .dot = 1,
                       .hint = false};
  if (!write_font(dir + "/" + trip.file, triplex, trip) ||
      !write_font(dir + "/" + small.file, simplex, small)) {
    std::fprintf(stderr, "mkfonts: cannot write the font files in %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
