// Stroked fonts of the graphics kernel, read from the working directory when a text style
// first selects them.
//
// File format (".vft", all numbers little-endian 16-bit):
//   "VFT1"                      magic
//   denom                       coordinates are in 1/denom font units
//   ascent, descent             cell top to baseline, baseline to lowest ink (scaled)
//   count                       glyphs for the byte values 0 .. count-1 (at most 256)
//   count x (advance, points)   the advance (scaled) and number of points of each glyph
//   then each glyph's points in order: (x, y), x from the cell's left edge, y down from
//   the cell's top; x = -32768 lifts the pen (starts a new stroke).
// At a scale of 1 a font unit is one pixel.
#include <cstdio>
#include <string>

#include "gfx_internal.h"
#include "pc/gfx.h"

namespace pc::gfx {
namespace {

using detail::StrokedFont;

std::string font_dir;
StrokedFont fonts[3];
bool tried[3] = {false, false, false};

int read16(const std::vector<uint8_t>& d, size_t at) { return int16_t(d[at] | (d[at + 1] << 8)); }
unsigned read16u(const std::vector<uint8_t>& d, size_t at) { return d[at] | (d[at + 1] << 8); }

}   // namespace

namespace detail {

const char* stroked_font_file(int font) {
  return font == TRIPLEX_FONT ? "trip.vft" : font == SMALL_FONT ? "small.vft" : "";
}

bool parse_stroked_font(const std::vector<uint8_t>& d, StrokedFont& f) {
  f = StrokedFont{};
  if (d.size() < 12 || d[0] != 'V' || d[1] != 'F' || d[2] != 'T' || d[3] != '1') return false;
  int denom = int(read16u(d, 4));
  unsigned count = read16u(d, 10);
  if (denom <= 0 || count > 256) return false;
  size_t at = 12, pts = at + size_t(count) * 4;
  if (d.size() < pts) return false;
  StrokedFont out;
  out.denom = denom;
  out.ascent = read16(d, 6);
  out.descent = read16(d, 8);
  uint32_t first = 0;
  for (unsigned g = 0; g < count; ++g) {
    out.glyphs[g].advance = int16_t(read16(d, at + 4 * g));
    out.glyphs[g].count = uint16_t(read16u(d, at + 4 * g + 2));
    out.glyphs[g].first = first;
    first += out.glyphs[g].count;
  }
  if (d.size() != pts + size_t(first) * 4) return false;
  out.points.resize(first);
  for (uint32_t i = 0; i < first; ++i)
    out.points[i] = {int16_t(read16(d, pts + 4 * i)), int16_t(read16(d, pts + 4 * i + 2))};
  out.loaded = true;
  f = std::move(out);
  return true;
}

const StrokedFont* stroked_font(int font) {
  if (font != TRIPLEX_FONT && font != SMALL_FONT) return nullptr;
  if (!tried[font]) {
    tried[font] = true;
    std::string path = font_dir.empty() ? std::string() : font_dir + "/";
    path += stroked_font_file(font);
    std::vector<uint8_t> data;
    if (FILE* fp = std::fopen(path.c_str(), "rb")) {
      uint8_t buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) data.insert(data.end(), buf, buf + n);
      std::fclose(fp);
      if (!parse_stroked_font(data, fonts[font]))
        std::fprintf(stderr, "font file %s is damaged; using the default font\n", path.c_str());
    } else {
      std::fprintf(stderr, "font file %s not found; using the default font\n", path.c_str());
    }
  }
  return fonts[font].loaded ? &fonts[font] : nullptr;
}

}   // namespace detail

void set_font_dir(const char* dir) {
  font_dir = dir ? dir : "";
  for (int i = 0; i < 3; ++i) {
    tried[i] = false;
    fonts[i] = StrokedFont{};
  }
}

}   // namespace pc::gfx
