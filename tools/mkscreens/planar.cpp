// Conversion of the screen to the launcher's four-plane image files.
#include "planar.h"

#include <cstdio>

#include "pc/gfx.h"

// Spreads the low four bits of each pixel over four one-bit planes, with one pass over all 307200
// input bytes per plane.
std::vector<uint8_t> planar_from_pixels(const uint8_t* pixels) {
  std::vector<uint8_t> image(PLANAR_IMAGE_BYTES, 0);
  for (int plane = 0; plane < 4; ++plane) {
    uint8_t* out = image.data() + plane * PLANAR_PLANE_BYTES;
    for (int y = 0; y < 480; ++y) {
      for (int b = 0; b < PLANAR_ROW_BYTES; ++b) {
        uint8_t byte = 0;
        for (int i = 0; i < 8; ++i) {
          const uint8_t colour = pixels[y * 640 + b * 8 + i];
          // Colour 5 at x = 10 sets 0x20 in byte 1 of planes 0 and 2.
          if ((colour >> plane) & 1) byte |= uint8_t(0x80 >> i);
        }
        out[y * PLANAR_ROW_BYTES + b] = byte;
      }
    }
  }
  return image;
}

bool write_planar_screen(const char* host_path) {
  const std::vector<uint8_t> image = planar_from_pixels(pc::gfx::framebuffer());
  FILE* f = std::fopen(host_path, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  // fclose stands first so that it runs even after a short write; its flush can still fail.
  return std::fclose(f) == 0 && ok;
}
