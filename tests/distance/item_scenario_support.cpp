// Helpers of the scenario tests of the item family.
#include "item_scenario_support.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "pc/gfx.h"
#include "scenario.h"
#include "toolkit.h"

namespace item_test {

// A plain byte search: the bytes of `gb` must stand in `hay` in the same encoding, and an empty
// `gb` is found in every string.
bool contains(const std::string& hay, const char* gb) { return hay.find(gb) != std::string::npos; }

// Both ends are inclusive and widened by 0.02 ms. The checks are EXPECTs, so a time outside the
// window is reported with `what` and the test goes on.
void expect_program_time(double program_ms, double bench_ms, const std::string& what) {
  EXPECT_GE(program_ms, bench_ms + 3 * TICK_MS - 0.02) << what;
  EXPECT_LE(program_ms, bench_ms + 4 * TICK_MS + 0.02) << what;
}

void prepare_fonts() {
  static bool ready = false;
  if (ready) return;
  // The fonts are read where the build made them: test processes run side by side in
  // one working directory, so a copy there could be read while another test writes it.
  pc::gfx::set_font_dir(bench::bench_dir().c_str());
  font_file = std::fopen((bench::bench_dir() / "cclib.dat").c_str(), "rb");
  ready = true;
}

// Counts mismatches both ways: pixels that only the snapshot has in the colour and pixels that
// only the drawing has. All other colours are ignored.
long colour_mask_difference(const std::filesystem::path& png, int x1, int y1, int x2, int y2,
                            int background, int colour, const std::function<void()>& draw) {
  prepare_fonts();
  bench::PngImage shot;
  // The loops index both images with a fixed row length of 640, so a snapshot of another size is
  // refused.
  if (!bench::read_png(png, shot) || shot.width != 640 || shot.height != 480) return -1;
  pc::gfx::open_graphics();
  set_program_palette();
  fill_rect(0, 0, 639, 479, background);
  draw();
  uint8_t cr, cg, cb;
  // Asked for after the program palette is set, so that the RGB searched for in the snapshot
  // belongs to that palette.
  pc::gfx::colour_rgb(uint8_t(colour), cr, cg, cb);
  const uint8_t* fb = pc::gfx::framebuffer();
  long diff = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const uint8_t* p = &shot.rgba[size_t(y * 640 + x) * 4];
      const bool in_shot = p[0] == cr && p[1] == cg && p[2] == cb;
      // The framebuffer holds palette indices while the snapshot holds RGBA bytes, hence the two
      // different tests.
      const bool drawn = fb[y * 640 + x] == colour;
      if (in_shot != drawn) ++diff;
    }
  return diff;
}

bool hint_shows(const std::filesystem::path& png, const char* text) {
  // An unreadable snapshot gives -1, which is not 0 and so counts as not shown.
  return colour_mask_difference(png, 0, 401, 639, 419, 11, 1, [text] { show_hint(text); }) == 0;
}

long count_colour(const std::filesystem::path& png, int x1, int y1, int x2, int y2, int colour) {
  prepare_fonts();
  bench::PngImage shot;
  if (!bench::read_png(png, shot) || shot.width != 640) return -1;
  pc::gfx::open_graphics();
  set_program_palette();
  uint8_t cr, cg, cb;
  pc::gfx::colour_rgb(uint8_t(colour), cr, cg, cb);
  long n = 0;
  // Both corners belong to the rectangle, which must lie within the snapshot.
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const uint8_t* p = &shot.rgba[size_t(y * 640 + x) * 4];
      if (p[0] == cr && p[1] == cg && p[2] == cb) ++n;
    }
  return n;
}

long region_difference(const std::filesystem::path& a, const std::filesystem::path& b, int x1,
                       int y1, int x2, int y2) {
  bench::PngImage pa, pb;
  if (!bench::read_png(a, pa) || !bench::read_png(b, pb) || pa.width != 640 || pb.width != 640)
    return -1;
  long n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const size_t i = size_t(y * 640 + x) * 4;
      // Only red, green and blue are compared; alpha is left out.
      if (pa.rgba[i] != pb.rgba[i] || pa.rgba[i + 1] != pb.rgba[i + 1] ||
          pa.rgba[i + 2] != pb.rgba[i + 2])
        ++n;
    }
  return n;
}

}  // namespace item_test
