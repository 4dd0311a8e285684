// The widgets' lines at their coordinates and the selection highlight.
#include "test_support.h"

namespace {

using namespace tktest;

struct Pixel {
  int x, y, colour;
};

void expect_pixels(const std::vector<Pixel>& pixels) {
  for (const Pixel& p : pixels)
    EXPECT_EQ(px(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
}

using Widgets = ToolkitTest;

TEST_F(Widgets, ButtonEdges) {
  clear_screen(5);
  draw_button(100, 100, 180, 130, 11, "", 1);
  expect_pixels({
      {140, 100, 15},
      {100, 115, 15},   // top and left
      {140, 129, 8},
      {179, 115, 8},   // inner shadow
      {140, 130, 0},
      {180, 115, 0},   // outer shadow
      {100, 130, 0},
      {180, 100, 0},   // the black lines are drawn last
      {101, 129, 8},
      {140, 115, 11},   // face
      {99, 115, 5},
      {181, 115, 5},
      {140, 99, 5},
      {140, 131, 5},
  });
}

TEST_F(Widgets, ButtonLabelColourFollowsEnabled) {
  const struct { int enabled, colour; } cases[] = {{1, 0}, {0, 7}, {2, 7}};
  for (const auto& c : cases) {
    clear_screen(5);
    draw_button(100, 100, 180, 130, 11, "中", c.enabled);
    // The label's glyph from (104, 103), 14 x 14.
    EXPECT_EQ(count_colour(c.colour, 104, 103, 117, 116), 14 * 14) << c.enabled;
  }
}

TEST_F(Widgets, SwitchFaceOnAndOff) {
  const struct {
    int on, face, top_left, bottom_right;
  } cases[] = {{0, 7, 15, 8}, {1, 4, 8, 15}, {5, 4, 8, 15}};
  for (const auto& c : cases) {
    clear_screen(5);
    draw_switch(300, 100, 360, 125, c.on);
    expect_pixels({
        {310, 105, c.face},
        {310, 102, c.top_left},
        {302, 110, c.top_left},
        {310, 123, c.bottom_right},
        {301, 123, c.bottom_right},
        {358, 110, c.bottom_right},
        {300, 100, 15},
        {330, 125, 0},   // the button frame around it
    });
  }
}

TEST_F(Widgets, ContactSymbols) {
  // Cell (100, 100)-(130, 125): leads at y 115 from 103 to 111 and 119 to 127, plates
  // from y 109; a closed contact crosses (111, 115)-(119, 109) and (119, 115)-(111, 109).
  struct Case {
    int closed;
    const char* label;
    int lit;
    bool plates, cross, label_block;
  };
  const Case cases[] = {
      {0, "", 1, true, false, false},   {1, "", 1, false, true, false},
      {1, "中", 1, false, true, false},   // a closed contact ignores the label
      {0, "中", 1, false, false, true},   // an open one with a label shows only the label
      {0, "", 0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "closed " << c.closed << " lit " << c.lit);
    clear_screen(5);
    draw_contact(100, 100, 130, 125, c.closed, c.label, c.lit);
    const int face = c.lit == 1 ? 11 : 7;
    const int symbol = c.lit == 1 ? 0 : 15;
    expect_pixels({{100, 100, 15},
                   {100, 124, 15},
                   {130, 112, 8},
                   {115, 125, 8},
                   {101, 101, face},
                   {128, 123, face}});
    if (!c.label_block) {
      expect_pixels({{103, 115, symbol}, {107, 115, symbol}, {127, 115, symbol}});
      EXPECT_EQ(px(115, 115), face) << "no lead between the plates";
      EXPECT_EQ(px(111, 109) == symbol && px(119, 109) == symbol && px(111, 112) == symbol,
                c.plates);
      EXPECT_EQ(px(115, 112) == symbol, c.cross);
    } else {
      EXPECT_EQ(px(107, 115), face) << "no leads beside a label";
    }
    // The label: a small-style glyph at pen 111, top 107.
    EXPECT_EQ(count_colour(symbol, 111, 107, 124, 120) == 14 * 14, c.label_block);
  }
}

TEST_F(Widgets, PanelFieldAndRule) {
  clear_screen(5);
  draw_titled_panel(100, 100, 300, 200, 9, 11, "");
  expect_pixels({
      {150, 110, 11},
      {150, 150, 9},
      {99, 110, 11},
      {301, 150, 9},
      {98, 98, 8},
      {98, 150, 8},
      {300, 150, 8},
      {150, 200, 8},
      {150, 100, 15},
      {100, 150, 15},
      {302, 98, 15},
      {150, 202, 15},
      {150, 121, 8},
      {150, 122, 9},
      {150, 123, 15},
      {97, 150, 5},
      {303, 150, 5},
  });

  clear_screen(5);
  draw_value_field(100, 300, 200, 319, "", 0);
  expect_pixels({
      {150, 299, 0},
      {99, 310, 0},
      {150, 300, 8},
      {100, 310, 8},
      {150, 319, 7},
      {200, 310, 7},
      {150, 320, 15},
      {201, 310, 15},
      {99, 320, 15},
      {201, 299, 15},
      {150, 310, 7},
      {98, 310, 5},
  });

  clear_screen(5);
  draw_etched_line(10, 20, 50);
  expect_pixels({{10, 50, 0}, {20, 50, 0}, {15, 51, 15}, {21, 50, 5}, {15, 52, 5}});
}

TEST_F(Widgets, HintLine) {
  clear_screen(5);
  show_hint("中");
  expect_pixels(
      {{0, 400, 11}, {639, 420, 11}, {5, 410, 11}, {9, 405, 1}, {0, 399, 5}, {0, 421, 5}});
}

// A patterned screen in which every colour number occurs.
void draw_pattern() {
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pc::gfx::put_pixel(x, y, (x / 3 + y) % 16);
}

TEST_F(Widgets, HighlightInvertsTheInteriorAndUnhighlightRestoresIt) {
  draw_pattern();
  const auto before = screen();
  const Rect r{50, 60, 150, 100};
  highlight_rect(&r);
  const auto lit = screen();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = x > r.x1 && x < r.x2 && y > r.y1 && y < r.y2;
      const int want = inside ? 15 - before[y * 640 + x] : before[y * 640 + x];
      ASSERT_EQ(lit[y * 640 + x], want) << x << "," << y;
    }
  unhighlight_rect(&r);
  EXPECT_EQ(differences(screen(), before), 0);
}

TEST_F(Widgets, HintDrawsOnlyInsideItsBand) {
  // Letters whose strokes reach below the text (the foot of K and x, the tails of g, j,
  // p, q, y) leave the rows under the band, the menu bar's, as they were.
  const char* const texts[] = {"提示：零序补偿系数 Kl＝Kx＋j 0 。", "Kx gjpqy ,;_ KXZ", ""};
  for (const char* text : texts) {
    draw_pattern();
    const auto before = screen();
    show_hint(text);
    EXPECT_EQ(differences(screen(), before, 0, 0, 639, 399), 0) << text;
    EXPECT_EQ(differences(screen(), before, 0, 421, 639, 479), 0) << text;
  }
}

TEST_F(Widgets, HighlightWithoutMemoryWarnsAndLeavesTheRectangle) {
  draw_pattern();
  const auto before = screen();
  pc::gfx::set_alloc_failure(0);
  const size_t log0 = bench_log_size();
  const Rect r{50, 60, 150, 100};
  highlight_rect(&r);
  EXPECT_EQ(tones_since(log0), WARNING_TONE) << "500 Hz for 500 ms";
  EXPECT_EQ(differences(screen(), before, 0, 0, 639, 399), 0);
  EXPECT_EQ(px(600, 410), 11) << "the hint line shows the warning";
}

}   // namespace
