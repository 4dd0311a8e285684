// Helpers of the scenario tests of the item family.
#include "item_scenario_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "pc/gfx.h"
#include "scenario.h"
#include "toolkit.h"

namespace item_test {

// Checks what a scenario run left behind: screen snapshots, report text, parameter files and the
// bench log. The screen checks read a PNG and, where a colour is named, set up the program's
// palette in the test process to learn its RGB value. The comparison with a drawing also runs the
// toolkit's own drawing code into the local framebuffer and compares pixel by pixel. The text
// helpers build parameter files from default lines and cut report rows back into numbers.
bool contains(const std::string& hay, const char* gb) { return hay.find(gb) != std::string::npos; }

// The window is one tick wide, with 0.02 ms of tolerance at both ends for rounding. If a tick were
// 1 ms, a bench time of 100 ms would accept 102.98 to 104.02 ms.
void expect_program_time(double program_ms, double bench_ms, const std::string& what) {
  EXPECT_GE(program_ms, bench_ms + 3 * TICK_MS - 0.02) << what;
  EXPECT_LE(program_ms, bench_ms + 4 * TICK_MS + 0.02) << what;
}

void prepare_fonts() {
  // One set-up serves the whole test process; font_file stays open for later drawings.
  static bool ready = false;
  if (ready) return;
  // The fonts are read where the build made them: test processes run side by side in
  // one working directory, so a copy there could be read while another test writes it.
  pc::gfx::set_font_dir(bench::bench_dir().c_str());
  font_file = std::fopen((bench::bench_dir() / "cclib.dat").c_str(), "rb");
  ready = true;
}

// Only membership in `colour` is compared: a pixel that is red in the snapshot and grey in the
// drawing is no difference when blue is checked. The snapshot is matched by RGB value, the
// framebuffer by palette index. Note that this clears the test process's screen each time.
long colour_mask_difference(const std::filesystem::path& png, int x1, int y1, int x2, int y2,
                            int background, int colour, const std::function<void()>& draw) {
  prepare_fonts();
  bench::PngImage shot;
  if (!bench::read_png(png, shot) || shot.width != 640 || shot.height != 480) return -1;
  pc::gfx::open_graphics();
  set_program_palette();
  fill_rect(0, 0, 639, 479, background);
  draw();
  uint8_t cr, cg, cb;
  pc::gfx::colour_rgb(uint8_t(colour), cr, cg, cb);
  const uint8_t* fb = pc::gfx::framebuffer();
  long diff = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      // Four bytes per pixel, row after row: x = 3, y = 2 starts at byte (2 * 640 + 3) * 4 = 5132.
      const uint8_t* p = &shot.rgba[size_t(y * 640 + x) * 4];
      const bool in_shot = p[0] == cr && p[1] == cg && p[2] == cb;
      const bool drawn = fb[y * 640 + x] == colour;
      if (in_shot != drawn) ++diff;
    }
  return diff;
}

// An unreadable snapshot gives -1, not 0, and so counts as not showing the text.
bool hint_shows(const std::filesystem::path& png, const char* text) {
  return colour_mask_difference(png, 0, 401, 639, 419, 11, 1, [text] { show_hint(text); }) == 0;
}

long count_colour(const std::filesystem::path& png, int x1, int y1, int x2, int y2, int colour) {
  prepare_fonts();
  bench::PngImage shot;
  if (!bench::read_png(png, shot) || shot.width != 640) return -1;
  // Nothing is drawn here; graphics and palette are set up only so that colour_rgb gives the
  // program's RGB values.
  pc::gfx::open_graphics();
  set_program_palette();
  uint8_t cr, cg, cb;
  pc::gfx::colour_rgb(uint8_t(colour), cr, cg, cb);
  long n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const uint8_t* p = &shot.rgba[size_t(y * 640 + x) * 4];
      if (p[0] == cr && p[1] == cg && p[2] == cb) ++n;
    }
  return n;
}

long count_colour_in_disc(const std::filesystem::path& png, int cx, int cy, int r, int colour) {
  prepare_fonts();
  bench::PngImage shot;
  if (!bench::read_png(png, shot) || shot.width != 640 || shot.height != 480) return -1;
  pc::gfx::open_graphics();
  set_program_palette();
  uint8_t cr, cg, cb;
  pc::gfx::colour_rgb(uint8_t(colour), cr, cg, cb);
  long n = 0;
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) {
      // Pixels exactly on the radius belong to the disc, so r = 1 covers five pixels.
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
      // A disc may reach over the screen edge; the part outside is left out instead of being read
      // from beyond the image.
      if (x < 0 || x >= 640 || y < 0 || y >= 480) continue;
      const uint8_t* p = &shot.rgba[size_t(y * 640 + x) * 4];
      if (p[0] == cr && p[1] == cg && p[2] == cb) ++n;
    }
  return n;
}

// Compares red, green and blue and ignores alpha. It needs neither fonts nor palette, as both
// sides are snapshots.
long region_difference(const std::filesystem::path& a, const std::filesystem::path& b, int x1,
                       int y1, int x2, int y2) {
  bench::PngImage pa, pb;
  if (!bench::read_png(a, pa) || !bench::read_png(b, pb) || pa.width != 640 || pb.width != 640)
    return -1;
  long n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const size_t i = size_t(y * 640 + x) * 4;
      if (pa.rgba[i] != pb.rgba[i] || pa.rgba[i + 1] != pb.rgba[i + 1] ||
          pa.rgba[i + 2] != pb.rgba[i + 2])
        ++n;
    }
  return n;
}

std::vector<std::string> ds_default_lines() {
  return {"1.000000",  "90.000000", "3.000000",  "90.000000", "11.000000", "90.000000", "11.000000",
          "90.000000", "1.000000",  "90.000000", "3.000000",  "90.000000", "11.000000", "90.000000",
          "11.000000", "90.000000", "0.700000",  "1",         "0.950000",  "1",         "1.100000",
          "0",         "1.050000",  "1",         "0.700000",  "0",         "0.950000",  "1",
          "1.100000",  "0",         "1.050000",  "1",         "0.700000",  "0",         "0.950000",
          "1",         "1.100000",  "0",         "1.050000",  "1",         "0.700000",  "0",
          "0.950000",  "0",         "1.100000",  "0",         "1.050000",  "0",         "0",
          "1",         "0",         "0",         "0",         "0",         "0",         "1",
          "0",         "0",         "0",         "0",         "0",         "1",         "0",
          "1",         "0",         "0.000000",  "20.000000", "5.000000",  "0.000000",  "0.000000",
          "1",         "1",         "1",         "1",         "1",         "0.000000",  "2",
          "57.735001", "50.000000", "0.000000",  "0.000000",  "0.670000",  "0.000000",  "0.670000",
          "0.000000",  "10.000000", "10.000000", "15.000000", "5.000000",  "22.000000", "2.000000",
          "22.000000", "2.000000",  "0",         "0.000000",  "0.000000",  "0.000000",  "0.800000",
          "1.500000",  "10.000000", "0.000000",  "0.800000",  "1.500000",  "10.000000"};
}

std::string crc_from_defaults(std::vector<std::string> defaults,
                              const std::map<int, std::string>& lines, int keep) {
  // A negative `keep` leaves no default lines, and one at or above the number of lines keeps them
  // all. The cut comes before the replacements are applied.
  if (keep < 0) keep = 0;
  if (keep < int(defaults.size())) defaults.resize(size_t(keep));
  return ws_test::crc_text(std::move(defaults), lines);
}

std::vector<std::array<double, 5>> report_value_rows(const std::string& text, bool every_record) {
  std::vector<std::array<double, 5>> rows;
  // Counts the rules passed so far. With every_record the count is taken modulo 3, so rows are
  // collected after rules 2, 5, 8 and so on; without it only after rule 2.
  int rules = 0;
  for (const auto& l : lines_of(text)) {
    if (contains(l, "────")) {
      ++rules;
      continue;
    }
    // Each record has three rules; its item rows lie between the second and the third.
    if ((every_record ? rules % 3 : rules) != 2 || l.size() < 50) continue;
    std::array<double, 5> v{};
    // After the fault name come five cells of 10 characters.
    const std::string cells = l.substr(l.size() - 50);
    for (int k = 0; k < 5; ++k) {
      const std::string c = cells.substr(size_t(10 * k), 10);
      v[size_t(k)] = c.find("--------") != std::string::npos ? -1000.0 : std::atof(c.c_str());
    }
    rows.push_back(v);
  }
  return rows;
}

// The text is redrawn with the position, colour and background expected of the box, so a box at
// another place also counts as different, not only one with other words.
long box_text_difference(const std::filesystem::path& png, const char* text) {
  return colour_mask_difference(png, 183, 127, 477, 170, 7, 1,
                                [text] { draw_text(207, 142, 0, 1, text, TEXT_NORMAL); });
}

void expect_nothing_started(const bench::ScenarioResult& r) {
  // A failed ASSERT leaves only this helper; the calling test goes on after it.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_LE(frames_clocked(r), 1) << "only the zero frame of the exit";
  EXPECT_FALSE(r.log_contains("relay", "start cause="));
  EXPECT_TRUE(r.log_contains("tone", "500 100")) << r.log_text;
}

}   // namespace item_test
