// The widgets every screen is drawn from, the hint line and the selection highlight.
#include "pc/gfx.h"
#include "pc/pc.h"
#include "toolkit.h"
#include "toolkit_local.h"

using toolkit_local::DrawScope;
using toolkit_local::line_in;
using toolkit_local::solid_bar;

// The corners are inclusive. The scope object gives the caller's drawing colour back on return,
// which solid_bar alone does not promise.
void fill_rect(int x1, int y1, int x2, int y2, int colour) {
  DrawScope scope;
  solid_bar(x1, y1, x2, y2, colour);
}

// The edges overlap at the corners, so line order decides them: the black lines come last and own
// (x1, y2) and (x2, y1). Only enabled == 1 gives a black label; any other value, 2 included, gives
// colour 7.
void draw_button(int x1, int y1, int x2, int y2, int face_colour, const char* label, int enabled) {
  DrawScope scope;
  solid_bar(x1, y1, x2, y2, face_colour);
  line_in(x1, y1, x2, y1, 15);
  line_in(x1, y1, x1, y2, 15);
  line_in(x1 + 1, y2 - 1, x2 - 1, y2 - 1, 8);
  line_in(x2 - 1, y1 + 1, x2 - 1, y2 - 1, 8);
  line_in(x1, y2, x2, y2, 0);
  line_in(x2, y1, x2, y2, 0);
  draw_text(x1 + 3, y1 + 3, 0, enabled == 1 ? 0 : 7, label, TEXT_NORMAL);
}

// Draws a raised button frame, then a second bevel two pixels inside it. Any non-zero value of on
// swaps the light and dark edges, so the face looks pressed in.
void draw_switch(int x1, int y1, int x2, int y2, int on) {
  DrawScope scope;
  draw_button(x1, y1, x2, y2, 7, "", 1);
  const int fx1 = x1 + 2, fy1 = y1 + 2, fx2 = x2 - 2, fy2 = y2 - 2;
  const int light = on ? 8 : 15;    // top and left
  const int shadow = on ? 15 : 8;   // bottom and right
  solid_bar(fx1, fy1, fx2, fy2, on ? 4 : 7);
  line_in(fx1, fy1, fx2, fy1, light);
  line_in(fx1, fy1, fx1, fy2, light);
  // Starts one pixel left of the inner face and is drawn after the left edge, so the shadow colour
  // owns that corner.
  line_in(x1 + 1, fy2, fx2, fy2, shadow);
  line_in(fx2, fy1, fx2, fy2, shadow);
  const int cx = x1 + (x2 - x1) / 2;
  draw_text(cx - 8, y1 + 8, 0, 0, on ? "开" : "关", TEXT_NORMAL);
}

// Any non-zero closed draws the crossed symbol and ignores the label. An open contact with a label
// shows the label alone.
void draw_contact(int x1, int y1, int x2, int y2, int closed, const char* label, int lit) {
  DrawScope scope;
  const int face = lit == 1 ? 11 : 7;
  const int symbol = lit == 1 ? 0 : 15;
  solid_bar(x1, y1, x2, y2, face);
  pc::gfx::set_color(face);
  pc::gfx::rectangle(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  line_in(x1, y1, x2, y1, 15);
  line_in(x1, y1, x1, y2, 15);
  line_in(x1, y2, x2, y2, 8);
  line_in(x2, y1, x2, y2, 8);

  // Worked example for cell (100, 100)-(130, 125): l = 103, r = 127, w = 24, h = 19, so yb = 103 +
  // 38 / 3 = 115, the plates stand at x 111 and 119, and yt = 115 - 6 = 109.
  const int l = x1 + 3, r = x2 - 3, t = y1 + 3, b = y2 - 3;
  const int w = r - l, h = b - t;
  const int yb = t + (2 * h) / 3;
  const int left_plate = l + w / 3, right_plate = r - w / 3;
  const int yt = yb - h / 3;
  const bool has_label = label && label[0] != 0;
  if (closed == 0 && has_label) {
    draw_text(left_plate - 1, yb, 0, symbol, label, TEXT_SMALL);
    return;
  }
  line_in(l, yb, left_plate, yb, symbol);
  line_in(right_plate, yb, r, yb, symbol);
  if (closed == 0) {
    line_in(left_plate, yb, left_plate, yt, symbol);
    line_in(right_plate, yb, right_plate, yt, symbol);
  } else {
    line_in(left_plate, yb, right_plate, yt, symbol);
    line_in(right_plate, yb, left_plate, yt, symbol);
  }
}

// The frame reaches two pixels beyond the given corners: (100, 100)-(300, 200) paints 98..302 by
// 98..202, so neighbours need that margin.
void draw_titled_panel(int x1, int y1, int x2, int y2, int body_colour, int title_colour,
                       const char* title) {
  DrawScope scope;
  solid_bar(x1 - 1, y1 - 1, x2 + 2, y1 + 21, title_colour);
  // Row y1 + 21 belongs to both bars; the body is painted second and takes it, before the dark
  // rule covers most of it.
  solid_bar(x1 - 1, y1 + 21, x2 + 2, y2 + 2, body_colour);
  line_in(x1 - 2, y1 - 2, x2 + 2, y1 - 2, 8);
  line_in(x1 - 2, y1 - 2, x1 - 2, y2 + 2, 8);
  line_in(x2, y1, x2, y2, 8);
  line_in(x1, y2, x2, y2, 8);
  line_in(x1, y1, x2, y1, 15);
  line_in(x1, y1, x1, y2, 15);
  line_in(x2 + 2, y1 - 2, x2 + 2, y2 + 2, 15);
  line_in(x1 - 2, y2 + 2, x2 + 2, y2 + 2, 15);
  line_in(x1 + 1, y1 + 21, x2 - 1, y1 + 21, 8);
  line_in(x1 + 1, y1 + 23, x2 - 1, y1 + 23, 15);
  draw_text(x1, y1 + 5, 0, 0, title, TEXT_NORMAL);
}

// Black directly above white reads as a groove; the rule takes rows y and y + 1.
void draw_etched_line(int x1, int x2, int y) {
  DrawScope scope;
  line_in(x1, y, x2, y, 0);
  line_in(x1, y + 1, x2, y + 1, 15);
}

// The outer bevel lies one pixel outside the given corners. Its white lines come last and own the
// bottom left and top right corners.
void draw_value_field(int x1, int y1, int x2, int y2, const char* text, int text_colour) {
  DrawScope scope;
  solid_bar(x1, y1, x2, y2, 7);
  line_in(x1 - 1, y1 - 1, x2 + 1, y1 - 1, 0);
  line_in(x1 - 1, y1 - 1, x1 - 1, y2 + 1, 0);
  line_in(x1, y1, x2, y1, 8);
  line_in(x1, y1, x1, y2, 8);
  line_in(x1, y2, x2, y2, 7);
  line_in(x2, y1, x2, y2, 7);
  line_in(x1 - 1, y2 + 1, x2 + 1, y2 + 1, 15);
  line_in(x2 + 1, y1 - 1, x2 + 1, y2 + 1, 15);
  draw_text(x1 + 2, y1 + 12, 1, text_colour, text, TEXT_SMALL);
}

void show_hint(const char* text) {
  // Must precede the pixel reads below, so that a visible pointer is hidden and not saved as part
  // of the background.
  DrawScope scope;
  // The stroked font reaches a little below the line (the feet of "K" and "x" touch row
  // 421); the rows under the band belong to the menu bar and are kept as they are, so a
  // hint leaves nothing behind there when the next one replaces it.
  constexpr int BELOW_FIRST = 421, BELOW_ROWS = 6;
  // Static, so it takes no stack or heap, but each call overwrites it.
  static uint8_t below[BELOW_ROWS][640];
  for (int r = 0; r < BELOW_ROWS; ++r)
    for (int x = 0; x < 640; ++x) below[r][x] = uint8_t(pc::gfx::get_pixel(x, BELOW_FIRST + r));
  solid_bar(0, 400, 639, 420, 11);
  draw_text(8, 405, 0, 1, text, TEXT_NORMAL);
  // Only pixels the text changed are written back.
  for (int r = 0; r < BELOW_ROWS; ++r)
    for (int x = 0; x < 640; ++x)
      if (pc::gfx::get_pixel(x, BELOW_FIRST + r) != below[r][x])
        pc::gfx::put_pixel(x, BELOW_FIRST + r, below[r][x]);
}

// Blocks for the half second of the tone before the hint appears.
void warn_no_memory() {
  pc::sound(500);
  pc::delay(500);
  pc::nosound();
  show_hint("警告： 内存不足！");
}

// Inverts the interior of the rectangle: colour c becomes 15 - c. Doing it twice gives
// the screen back exactly; the frame line itself is never touched.
static void invert_interior(const Rect* r) {
  if (!r) return;
  DrawScope scope;
  // Sized for the whole rectangle, which is more than the interior copied below needs.
  void* buf = pc::gfx::alloc_image(pc::gfx::image_size(r->x1, r->y1, r->x2, r->y2));
  if (!buf) {
    warn_no_memory();
    return;
  }
  // A side must span at least three pixels to have an interior. For (50, 60)-(150, 100) the
  // inverted area is 51..149 by 61..99.
  if (r->x2 - r->x1 >= 2 && r->y2 - r->y1 >= 2) {
    pc::gfx::get_image(r->x1 + 1, r->y1 + 1, r->x2 - 1, r->y2 - 1, buf);
    pc::gfx::put_image(r->x1 + 1, r->y1 + 1, buf, pc::gfx::NOT_PUT);
  }
  pc::gfx::free_image(buf);
}

// Both calls are the same inversion and no state is kept, so each highlight needs one unhighlight
// with the same rectangle; a second highlight would remove the first.
void highlight_rect(const Rect* r) { invert_interior(r); }
void unhighlight_rect(const Rect* r) { invert_interior(r); }
