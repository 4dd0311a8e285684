// Shared state of the graphics kernel, its text drawer and the host window.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pc::gfx::detail {

// Plots one pixel (clipped) in colour c, copy mode, and marks the screen changed.
void plot(int x, int y, int c);
// A line in colour c, solid, copy mode (the stroked-font drawer uses it).
void plain_line(int x1, int y1, int x2, int y2, int c);

// Text state kept by the kernel.
struct TextState {
  int font = 0, direction = 0, size = 1;
  int horiz = 0, vert = 2;
  int multx = 1, divx = 1, multy = 1, divy = 1;
};
TextState& text_state();
void reset_text_state();

// The 8x8 default font: 8 rows per character, bit 7 the leftmost column.
const uint8_t* default_glyph(uint8_t ch);

// A stroked font as loaded from its file (see font_stroked.cpp for the format).
struct StrokePoint {
  int16_t x, y;
};   // x == PEN_UP starts a new stroke
constexpr int16_t PEN_UP = -32768;
struct StrokedFont {
  bool loaded = false;
  int denom = 1;     // coordinates are in 1/denom font units
  int ascent = 0;    // cell top to baseline, font units * denom
  int descent = 0;   // baseline to the lowest ink, font units * denom
  struct Glyph {
    uint32_t first = 0;
    uint16_t count = 0;
    int16_t advance = 0;
  };
  std::array<Glyph, 256> glyphs{};
  std::vector<StrokePoint> points;
};
// Parses a font file image; false (font left unloaded) when the data is not a font.
bool parse_stroked_font(const std::vector<uint8_t>& data, StrokedFont& f);
// The font for TRIPLEX_FONT / SMALL_FONT, loaded on first use; nullptr when its file is
// missing or damaged (the text is then drawn with the default font).
const StrokedFont* stroked_font(int font);
// File names of the stroked fonts, looked up in the font directory.
const char* stroked_font_file(int font);

// Composes the visible screen (framebuffer through the palette, with the software
// pointer when shown) into 640*480*3 bytes of RGB.
void compose_rgb(uint8_t* rgb);

// Host hooks for the window (no-ops until the host has started a display).
void host_graphics_opened();
void host_graphics_closed();

}   // namespace pc::gfx::detail
