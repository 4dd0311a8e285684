// The graphics kernel: palette and DAC, primitives and clipping, saved images, planar
// writes through the sequencer map mask, allocation failure, the visible screen.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/gfx.h"
#include "pc/ports.h"

using namespace pc::gfx;

namespace {

struct Gfx : ::testing::Test {
  void SetUp() override { open_graphics(); }
  void TearDown() override {
    set_alloc_failure(-1);
    close_graphics();
  }
  // Bounding box and count of pixels of colour c.
  static int count(int c, int* x0 = nullptr, int* y0 = nullptr, int* x1 = nullptr,
                   int* y1 = nullptr) {
    int n = 0, a = WIDTH, b = HEIGHT, e = -1, f = -1;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x)
        if (get_pixel(x, y) == c) {
          ++n;
          a = std::min(a, x);
          b = std::min(b, y);
          e = std::max(e, x);
          f = std::max(f, y);
        }
    if (x0) {
      *x0 = a;
      *y0 = b;
      *x1 = e;
      *y1 = f;
    }
    return n;
  }
};

TEST_F(Gfx, PaletteMapsColoursToTheEgaDacRegisters) {
  const int expect_reg[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(palette_dac(c), expect_reg[c]) << c;
  struct {
    int reg, r, g, b;
  } dacs[] = {{0, 0, 0, 0},     {1, 0, 0, 42},    {2, 0, 42, 0},    {4, 42, 0, 0},
              {20, 42, 21, 0},  {7, 42, 42, 42},  {56, 21, 21, 21}, {57, 21, 21, 63},
              {59, 21, 63, 63}, {62, 63, 63, 21}, {63, 63, 63, 63}};
  for (auto d : dacs) {
    int r, g, b;
    get_dac(d.reg, r, g, b);
    EXPECT_EQ(r, d.r) << d.reg;
    EXPECT_EQ(g, d.g) << d.reg;
    EXPECT_EQ(b, d.b) << d.reg;
  }
  uint8_t r, g, b;
  colour_rgb(6, r, g, b);   // brown, 6-bit values widened to 8 bits
  EXPECT_EQ(r, 170);
  EXPECT_EQ(g, 85);
  EXPECT_EQ(b, 0);
}

TEST_F(Gfx, SettingDac57ChangesColour9AndOpenRestoresTheDefaults) {
  set_dac(57, 35, 45, 50);
  uint8_t r, g, b;
  colour_rgb(9, r, g, b);
  EXPECT_EQ(r, (35 << 2) | (35 >> 4));
  EXPECT_EQ(g, (45 << 2) | (45 >> 4));
  EXPECT_EQ(b, (50 << 2) | (50 >> 4));
  set_palette(9, 4);   // colour 9 now shows DAC 4 (red)
  colour_rgb(9, r, g, b);
  EXPECT_EQ(r, 170);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  close_graphics();
  open_graphics();
  EXPECT_EQ(palette_dac(9), 57);
  int dr, dg, db;
  get_dac(57, dr, dg, db);
  EXPECT_EQ(dr, 21);
  EXPECT_EQ(dg, 21);
  EXPECT_EQ(db, 63);
}

TEST_F(Gfx, OpenStartsClean) {
  set_color(3);
  set_fill_style(SOLID_FILL, 4);
  bar(0, 0, 20, 20);
  set_line_style(DOTTED_LINE);
  set_write_mode(XOR_MODE);
  move_to(50, 60);
  close_graphics();
  EXPECT_FALSE(graphics_open());
  open_graphics();
  EXPECT_TRUE(graphics_open());
  EXPECT_EQ(count(0), WIDTH * HEIGHT);
  EXPECT_EQ(get_color(), 15);
  EXPECT_EQ(get_bk_color(), 0);
  EXPECT_EQ(get_fill_settings().style, EMPTY_FILL);
  EXPECT_EQ(get_fill_settings().colour, 0);
  EXPECT_EQ(get_line_settings().style, SOLID_LINE);
  EXPECT_EQ(get_x(), 0);
  EXPECT_EQ(get_y(), 0);
  auto t = get_text_settings();
  EXPECT_EQ(t.font, DEFAULT_FONT);
  EXPECT_EQ(t.size, 1);
  EXPECT_EQ(t.horiz, LEFT_TEXT);
  EXPECT_EQ(t.vert, TOP_TEXT);
  line(0, 5, 9, 5);   // copy mode again: drawing twice leaves the line
  line(0, 5, 9, 5);
  EXPECT_EQ(count(15), 10);
}

TEST_F(Gfx, DrawingIsClippedToTheScreen) {
  put_pixel(-1, 0, 15);
  put_pixel(640, 0, 15);
  put_pixel(0, 480, 15);
  EXPECT_EQ(count(15), 0);
  EXPECT_EQ(get_pixel(-5, -5), 0);
  EXPECT_EQ(get_pixel(700, 10), 0);

  set_fill_style(SOLID_FILL, 12);
  bar(630, 470, 700, 600);
  int x0, y0, x1, y1;
  EXPECT_EQ(count(12, &x0, &y0, &x1, &y1), 10 * 10);
  EXPECT_EQ(x0, 630);
  EXPECT_EQ(y0, 470);
  EXPECT_EQ(x1, 639);
  EXPECT_EQ(y1, 479);

  // a diagonal through the screen from far outside: only its visible part is drawn
  set_color(9);
  line(-100, -100, 1000, 1000);
  EXPECT_EQ(count(9), 480);   // (0,0)..(479,479)
  EXPECT_EQ(get_pixel(479, 479), 9);
  EXPECT_EQ(get_pixel(630, 470), 12);
  // absurd coordinates end quickly and draw the visible part
  set_color(10);
  line(-2000000000, 240, 2000000000, 240);
  EXPECT_EQ(get_pixel(0, 240), 10);
  EXPECT_EQ(get_pixel(639, 240), 10);
  circle(320, 240, 1000000);   // completely outside
  rectangle(-10, -10, 10, 10);
}

TEST_F(Gfx, LineStylesAndXorMode) {
  set_line_style(DOTTED_LINE);
  line(0, 0, 15, 0);
  std::string got;
  for (int x = 0; x < 16; ++x) got += get_pixel(x, 0) ? '#' : '.';
  EXPECT_EQ(got, "##..##..##..##..");
  set_line_style(DASHED_LINE);
  line(0, 1, 15, 1);
  got.clear();
  for (int x = 0; x < 16; ++x) got += get_pixel(x, 1) ? '#' : '.';
  EXPECT_EQ(got, "#####...#####...");

  set_line_style(SOLID_LINE);
  set_color(15);
  set_fill_style(SOLID_FILL, 5);
  bar(100, 100, 120, 120);
  set_write_mode(XOR_MODE);
  set_color(3);
  line(90, 110, 130, 110);
  EXPECT_EQ(get_pixel(110, 110), 5 ^ 3);
  EXPECT_EQ(get_pixel(95, 110), 3);
  line(90, 110, 130, 110);   // the same line again restores the screen
  EXPECT_EQ(get_pixel(110, 110), 5);
  EXPECT_EQ(get_pixel(95, 110), 0);
  rectangle(100, 100, 120, 120);   // corners are hit twice: XOR leaves them as they were
  EXPECT_EQ(get_pixel(100, 100), 5);
  EXPECT_EQ(get_pixel(110, 100), 5 ^ 3);
}

TEST_F(Gfx, FillsUseTheFillStyleAndBackground) {
  set_bk_color(2);
  set_fill_style(EMPTY_FILL, 9);   // empty fills with the background colour
  bar(10, 10, 19, 19);
  EXPECT_EQ(count(2), 100);

  // flood fill stops at the border colour and leaves the outside alone
  set_color(14);
  rectangle(100, 100, 200, 150);
  set_fill_style(SOLID_FILL, 4);
  flood_fill(150, 120, 14);
  EXPECT_EQ(count(4), 99 * 49);
  EXPECT_EQ(get_pixel(99, 120), 0);
  flood_fill(150, 120, 4);   // on the border colour itself: nothing
  EXPECT_EQ(count(4), 99 * 49);

  // polygon: interior in the fill colour, outline in the drawing colour
  set_color(15);
  set_fill_style(SOLID_FILL, 6);
  const int tri[] = {300, 300, 340, 300, 300, 340};
  fill_poly(3, tri);
  EXPECT_EQ(get_pixel(305, 305), 6);
  EXPECT_EQ(get_pixel(300, 320), 15);
  EXPECT_EQ(get_pixel(330, 330), 0);

  set_fill_style(SOLID_FILL, 1);
  fill_ellipse(500, 300, 30, 20);
  EXPECT_EQ(get_pixel(500, 300), 1);
  EXPECT_EQ(get_pixel(530, 300), 15);
  EXPECT_EQ(get_pixel(500, 280), 15);
  EXPECT_EQ(get_pixel(500, 321), 0);
}

TEST_F(Gfx, CirclesAndArcs) {
  set_color(15);
  circle(100, 100, 20);
  for (auto [x, y] : {std::pair{120, 100}, {80, 100}, {100, 80}, {100, 120}})
    EXPECT_EQ(get_pixel(x, y), 15) << x << "," << y;
  EXPECT_EQ(get_pixel(100, 100), 0);
  int x0, y0, x1, y1;
  count(15, &x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, 80);
  EXPECT_EQ(x1, 120);
  EXPECT_EQ(y0, 80);
  EXPECT_EQ(y1, 120);

  // a quarter arc from 3 o'clock counter-clockwise to 12 o'clock (up on the screen)
  set_color(7);
  arc(300, 300, 0, 90, 20);
  EXPECT_EQ(get_pixel(320, 300), 7);
  EXPECT_EQ(get_pixel(300, 280), 7);
  EXPECT_EQ(get_pixel(300, 320), 0);
  EXPECT_EQ(get_pixel(280, 300), 0);
  count(7, &x0, &y0, &x1, &y1);
  EXPECT_GE(x0, 299);
  EXPECT_LE(y1, 301);
}

TEST_F(Gfx, ImagesRoundTripInEveryMode) {
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) put_pixel(50 + x, 60 + y, (x + 3 * y) & 15);
  size_t n = image_size(50, 60, 61, 69);
  EXPECT_EQ(n, 4u + 12u * 10u);
  std::vector<uint8_t> img(n);
  get_image(61, 69, 50, 60, img.data());   // corners in either order

  struct {
    int op;
    int dst;
    int (*f)(int src, int dst);
  } ops[] = {
      {COPY_PUT, 9, [](int s, int) { return s; }},
      {XOR_PUT, 9, [](int s, int d) { return s ^ d; }},
      {OR_PUT, 9, [](int s, int d) { return s | d; }},
      {AND_PUT, 9, [](int s, int d) { return s & d; }},
      {NOT_PUT, 9, [](int s, int) { return 15 - s; }},
  };
  for (auto o : ops) {
    set_fill_style(SOLID_FILL, o.dst);
    bar(200, 200, 230, 230);
    put_image(205, 210, img.data(), o.op);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x)
        ASSERT_EQ(get_pixel(205 + x, 210 + y), o.f((x + 3 * y) & 15, o.dst))
            << "op " << o.op << " at " << x << "," << y;
    EXPECT_EQ(get_pixel(204, 210), o.dst);
    EXPECT_EQ(get_pixel(217, 219), o.dst);
  }
  // NOT twice restores (the selection highlight is a toggle)
  std::vector<uint8_t> inv(n);
  get_image(50, 60, 61, 69, inv.data());
  put_image(50, 60, inv.data(), NOT_PUT);
  get_image(50, 60, 61, 69, inv.data());
  put_image(50, 60, inv.data(), NOT_PUT);
  std::vector<uint8_t> again(n);
  get_image(50, 60, 61, 69, again.data());
  EXPECT_EQ(again, img);

  // an image put across the screen edge is clipped
  put_image(635, 475, img.data(), COPY_PUT);
  EXPECT_EQ(get_pixel(637, 478), (2 + 3 * 3) & 15);
  EXPECT_EQ(get_pixel(639, 479), (4 + 3 * 4) & 15);
}

TEST_F(Gfx, ImageAllocationCanBeMadeToFail) {
  set_alloc_failure(2);
  void* a = alloc_image(100);
  void* b = alloc_image(100);
  void* c = alloc_image(100);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  free_image(a);
  free_image(b);
  free_image(nullptr);
  set_alloc_failure(-1);
  void* d = alloc_image(640 * 480 + 4);
  EXPECT_NE(d, nullptr);
  free_image(d);
}

TEST_F(Gfx, PlanarWritesThroughTheMapMask) {
  // the screen-image loader: select the map mask, one plane at a time
  const uint8_t planes[4] = {0xF0, 0xCC, 0xAA, 0x01};
  for (int k = 0; k < 4; ++k) {
    pc::out_port(0x3C4, 2);
    pc::out_port(0x3C5, uint8_t(1 << k));
    video_write(80 * 3 + 2, planes[k]);   // row 3, pixels 16..23
  }
  pc::out_port(0x3C5, 0x0F);
  EXPECT_EQ(video_map_mask(), 0x0F);
  EXPECT_EQ(pc::in_port(0x3C5), 0x0F);
  for (int i = 0; i < 8; ++i) {
    int want = 0;
    for (int k = 0; k < 4; ++k) want |= ((planes[k] >> (7 - i)) & 1) << k;
    EXPECT_EQ(get_pixel(16 + i, 3), want) << i;
  }
  // a plane that is not enabled keeps its bits
  put_pixel(0, 0, 15);
  pc::out_port(0x3C4, 2);
  pc::out_port(0x3C5, 0x02);
  video_write(0, 0x00);
  EXPECT_EQ(get_pixel(0, 0), 13);
  // all planes: a block write sets whole colours, the last byte the bottom right
  pc::out_port(0x3C5, 0x0F);
  std::vector<uint8_t> ones(WIDTH / 8 * HEIGHT, 0xFF);
  video_write_block(0, ones.data(), ones.size());
  EXPECT_EQ(count(15), WIDTH * HEIGHT);
  video_write(38400, 0);   // past the end: ignored
  EXPECT_EQ(get_pixel(639, 479), 15);
}

TEST_F(Gfx, SnapshotShowsThePaletteAndThePointerWithoutTouchingTheFramebuffer) {
  set_fill_style(SOLID_FILL, 9);
  bar(0, 0, 639, 479);
  pc::Regs r;
  r.ax = 0;
  pc::int86(0x33, r);                // reset
  static const uint16_t shape[32] = {// screen mask: keep nothing in the 4x4 top-left, keep the rest
                                     0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                     // cursor mask: white 2x2 in the top-left
                                     0xC000, 0xC000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  r = {};
  r.ax = 9;
  r.es_ptr = shape;
  pc::int86(0x33, r);
  r = {};
  r.ax = 4;
  r.cx = 100;
  r.dx = 50;
  pc::int86(0x33, r);
  r = {};
  r.ax = 1;
  pc::int86(0x33, r);   // show
  ASSERT_EQ(pc::mouse_state().show_count, 0);

  std::vector<uint8_t> rgb(WIDTH * HEIGHT * 3);
  screen_rgb(rgb.data());
  auto at = [&](int x, int y) {
    size_t i = (size_t(y) * WIDTH + x) * 3;
    return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
  };
  EXPECT_EQ(at(100, 50), 0xFFFFFF);   // (screen AND 0) XOR 15
  EXPECT_EQ(at(103, 53), 0x000000);   // (screen AND 0) XOR 0
  EXPECT_EQ(at(104, 50), 0x5555FF);   // screen kept: colour 9
  EXPECT_EQ(get_pixel(100, 50), 9);   // the framebuffer is untouched

  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir ? dir : "/tmp") + "/gfx_snapshot_test.png";
  ASSERT_TRUE(snapshot_png(path.c_str()));
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&img, path.c_str()));
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> back(PNG_IMAGE_SIZE(img));
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(img.width, 640u);
  EXPECT_EQ(img.height, 480u);
  EXPECT_EQ(back, rgb);
  std::remove(path.c_str());

  r = {};
  r.ax = 2;
  pc::int86(0x33, r);   // hide: the plain screen again
  screen_rgb(rgb.data());
  EXPECT_EQ(at(100, 50), 0x5555FF);
}

}   // namespace
