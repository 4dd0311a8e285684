// The visible screen: the framebuffer through the palette with the software mouse pointer
// composited on top (never written into the framebuffer), and its PNG snapshot.
#include <png.h>

#include <cstdio>
#include <vector>

#include "gfx_internal.h"
#include "pc/bios.h"
#include "pc/gfx.h"

namespace pc::gfx {

namespace detail {
void compose_rgb(uint8_t* rgb) {
  const uint8_t* fb = framebuffer();
  std::array<std::array<uint8_t, 3>, 16> lut{};
  for (int c = 0; c < 16; ++c) colour_rgb(c, lut[c][0], lut[c][1], lut[c][2]);
  if (!graphics_open()) {
    // text mode: nothing of the graphics screen is visible
    std::fill(rgb, rgb + size_t(WIDTH) * HEIGHT * 3, uint8_t(0));
    return;
  }
  for (size_t i = 0; i < size_t(WIDTH) * HEIGHT; ++i) {
    const auto& c = lut[fb[i] & 15];
    rgb[3 * i] = c[0];
    rgb[3 * i + 1] = c[1];
    rgb[3 * i + 2] = c[2];
  }
  const MouseState& m = mouse_state();
  if (!m.installed || m.show_count != 0) return;
  // each pixel of the 16 x 16 shape: (screen AND screen mask) XOR cursor mask
  for (int r = 0; r < 16; ++r) {
    int y = m.y - m.hot_y + r;
    if (y < 0 || y >= HEIGHT) continue;
    for (int k = 0; k < 16; ++k) {
      int x = m.x - m.hot_x + k;
      if (x < 0 || x >= WIDTH) continue;
      uint16_t bit = uint16_t(0x8000u >> k);
      int v = fb[size_t(y) * WIDTH + x] & 15;
      if (!(m.screen_mask[r] & bit)) v = 0;
      if (m.cursor_mask[r] & bit) v ^= 15;
      const auto& c = lut[v];
      size_t i = size_t(y) * WIDTH + x;
      rgb[3 * i] = c[0];
      rgb[3 * i + 1] = c[1];
      rgb[3 * i + 2] = c[2];
    }
  }
}
}   // namespace detail

void screen_rgb(uint8_t* rgb) { detail::compose_rgb(rgb); }

bool snapshot_png(const char* path) {
  if (!path) return false;
  std::vector<uint8_t> rgb(size_t(WIDTH) * HEIGHT * 3);
  detail::compose_rgb(rgb.data());
  FILE* fp = std::fopen(path, "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(fp);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, WIDTH, HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < HEIGHT; ++y) png_write_row(png, &rgb[size_t(y) * WIDTH * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(fp) == 0;
}

}   // namespace pc::gfx
