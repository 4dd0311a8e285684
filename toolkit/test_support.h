// Shared helpers of the toolkit's unit tests: the screen, a synthetic cclib.dat, keys.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "toolkit.h"

namespace tktest {

constexpr size_t FONT_SIZE = 94 * 94 * 32;

inline std::vector<uint8_t> screen() {
  const uint8_t* fb = pc::gfx::framebuffer();
  return std::vector<uint8_t>(fb, fb + pc::gfx::WIDTH * pc::gfx::HEIGHT);
}

inline int px(int x, int y) { return pc::gfx::get_pixel(x, y); }

inline void clear_screen(int colour) {
  pc::gfx::set_fill_style(pc::gfx::SOLID_FILL, colour);
  pc::gfx::bar(0, 0, pc::gfx::WIDTH - 1, pc::gfx::HEIGHT - 1);
}

// Pixels that differ between two screens inside (x1, y1)-(x2, y2) (whole screen by default).
inline int differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x1 = 0,
                       int y1 = 0, int x2 = 639, int y2 = 479) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (a[y * 640 + x] != b[y * 640 + x]) ++n;
  return n;
}

// Count of pixels of colour c inside a rectangle.
inline int count_colour(int c, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (px(x, y) == c) ++n;
  return n;
}

inline long glyph_offset(uint8_t b1, uint8_t b2) {
  return (long(b1 - 0xA1) * 94 + long(b2 - 0xA1)) * 32;
}

// rows[r]: bit 15 the leftmost dot.
inline void set_glyph(std::vector<uint8_t>& font, uint8_t b1, uint8_t b2,
                      const std::vector<uint16_t>& rows) {
  const long at = glyph_offset(b1, b2);
  for (size_t r = 0; r < 16 && r < rows.size(); ++r) {
    font[at + 2 * r] = uint8_t(rows[r] >> 8);
    font[at + 2 * r + 1] = uint8_t(rows[r] & 0xFF);
  }
}

inline std::vector<uint16_t> solid_glyph() { return std::vector<uint16_t>(16, 0xFFFF); }

// Writes cclib.dat in the working directory and opens it as the font file.
inline void install_font(const std::vector<uint8_t>& font) {
  if (font_file) {
    std::fclose(font_file);
    font_file = nullptr;
  }
  FILE* f = std::fopen("cclib.dat", "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(font.data(), 1, font.size(), f);
  std::fclose(f);
  open_font_file();
}

inline void push_keys(std::initializer_list<const char*> names) {
  for (const char* n : names) {
    const uint16_t v = pc::key_value(n);
    ASSERT_NE(v, 0) << n;
    pc::push_key(v);
  }
}

// Runs fn when virtual time has advanced by ms from now.
inline void after_ms(double ms, std::function<void()> fn) {
  pc::schedule_at(pc::now_ns() + uint64_t(ms * 1e6), std::move(fn));
}
inline void key_after_ms(double ms, const char* name) {
  const uint16_t v = pc::key_value(name);
  after_ms(ms, [v] { pc::push_key(v); });
}

inline std::string read_file(const char* path) {
  std::string s;
  if (FILE* f = std::fopen(path, "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

inline void write_file(const char* path, const std::string& data) {
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// Every test starts from graphics just opened, no keys, no mouse pointer shown,
// allocation working and a font file with a solid glyph for 中 (D6D0h).
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    open_graphics();
    pc::clear_keys();
    pc::gfx::set_alloc_failure(-1);
    // The mouse driver too: an earlier test in the same process may have shown its
    // pointer, which a snapshot would then composite.
    pc::Regs reset;
    pc::int86(0x33, reset);
    pc::mouse_input_buttons(0);
    pointer_present = 0;
    pointer_shown = 0;
    status_clock = StatusClock{-1, -1, -1, 0};
    yes_no_idle_hook = nullptr;
    std::vector<uint8_t> font(FONT_SIZE, 0);
    set_glyph(font, 0xD6, 0xD0, solid_glyph());
    install_font(font);
  }
  void TearDown() override {
    pc::clear_keys();
    pc::gfx::set_alloc_failure(-1);
  }
};

}   // namespace tktest

namespace tktest {

// The tones the bench log recorded after byte `at` of bench.log, as "Hz ms".
inline size_t bench_log_size() { return read_file("bench.log").size(); }
inline std::vector<std::string> tones_since(size_t at) {
  const std::string log = read_file("bench.log");
  std::vector<std::string> tones;
  size_t pos = at;
  while (pos < log.size()) {
    size_t end = log.find('\n', pos);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(pos, end - pos);
    const size_t t = line.find(" tone ");
    if (t != std::string::npos) tones.push_back(line.substr(t + 6));
    pos = end + 1;
  }
  return tones;
}
inline const std::vector<std::string> WARNING_TONE = {"500 500"};

}   // namespace tktest
