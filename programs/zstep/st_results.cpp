// The Z/t results list and the Z/t characteristic window with its pointer readout and
// hardcopy.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "st.h"
#include "pc/gfx.h"

namespace {

constexpr int PLOT_X1 = 170, PLOT_Y1 = 140, PLOT_X2 = 490, PLOT_Y2 = 330;
// 320 by 190 pixels, so a tenth of the scale is 32 pixels wide and 19 high.
constexpr int PLOT_W = PLOT_X2 - PLOT_X1, PLOT_H = PLOT_Y2 - PLOT_Y1;
// The curve window (100,80)-(540,360) with its raised frame: what it covers on the screen.
constexpr int CROSS_ARM = 2;   // the cross of a point: the diagonals of its 5 x 5 square
// Two pixels more than the panel on each side. Saving, restoring and printing the window all use
// this rectangle; a smaller one would leave parts of the frame on the screen.
constexpr int CURVE_WINDOW_X1 = 98, CURVE_WINDOW_Y1 = 78, CURVE_WINDOW_X2 = 542,
              CURVE_WINDOW_Y2 = 362;
constexpr int ROW_PITCH = 21;   // trunc((268 - 60) / 10 + 0.5)

constexpr int LIST_BUTTON_Y1 = 330, LIST_BUTTON_Y2 = 349;
// The position in this table is also the action number in step_show_results, for clicks and keys
// alike; reordering the labels means changing the key cases and the switch there.
const char* const list_buttons[6] = {"   ↑", "   ↓", "   PgUp", "   PgDn", "    Tab", "    Esc"};

bool inside(int x, int y, int x1, int y1, int x2, int y2) {
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

// Buttons are 60 pixels wide and start every 75, with both edges counted. On the button row x 200
// lies in 175..235 and gives 1, while x 165 falls in the gap and gives -1.
int list_button_at(int x, int y) {
  for (int i = 0; i < 6; ++i)
    if (inside(x, y, 100 + 75 * i, LIST_BUTTON_Y1, 160 + 75 * i, LIST_BUTTON_Y2)) return i;
  return -1;
}

// Draws the lines between the rows, at y 77, 98 and so on to 245. It leaves colour 8 set, so
// callers save and restore the colour themselves.
void draw_rules() {
  pc::gfx::set_color(8);
  for (int i = 0; i <= 8; ++i) pc::gfx::line(7, 77 + ROW_PITCH * i, 633, 77 + ROW_PITCH * i);
}

// The menu focus on the results item (8). `drawn_focus`: the old focus is still shown on
// the screen and is taken away first; after the screen was drawn anew there is none, and
// inverting its place again would leave it highlighted beside the new one.
void place_menu_focus_on_results(bool drawn_focus) {
  if (drawn_focus) unhighlight_rect(&focus_rect);
  focus_mode = FOCUS_MENU;
  focus_row = 1;
  focus_column = 8;
  place_menu_focus_of_eleven();
}

// The latest phase trip of a row, NOT_MEASURED when no phase tripped.
float latest_trip(const ItemResult& r) {
  // Starting from the negative NOT_MEASURED makes the first real trip win; a NaN fails the
  // comparison and is passed over. Trips of 20 and 35 ms with one phase unmeasured give 35. The
  // reclose is not looked at.
  float t = NOT_MEASURED;
  for (int k = 0; k < 3; ++k)
    if (r.values[size_t(k)] >= 0.0f && r.values[size_t(k)] > t) t = r.values[size_t(k)];
  return t;
}

// Keeps loops over the rows inside item_results whatever the count says; a negative count gives no
// rows.
int shown_rows() { return std::clamp<int>(completed_items, 0, ITEM_RESULT_ROWS - 1); }

// Turns a pixel back into impedance and time, the inverse of curve_xd and curve_yd. On a scale of
// 0 to 1000 ms, y 235 gives 95 * 1000 / 190 = 500 ms. The box is cleared before the test, so
// outside the plot it stays empty.
void draw_readout(const CurveScales& s, int x, int y) {
  fill_rect(330, 120, 535, 135, 9);
  if (!inside(x, y, PLOT_X1, PLOT_Y1, PLOT_X2, PLOT_Y2)) return;
  const double z = s.zmin + (x - PLOT_X1) * double(s.zmax - s.zmin) / PLOT_W;
  const double t = s.tmin + (PLOT_Y2 - y) * double(s.tmax - s.tmin) / PLOT_H;
  char text[64];
  std::snprintf(text, sizeof text, "(%-.2f \xEA, %-.1f ms)", z, t);
  draw_text(335, 125, 0, 4, text, TEXT_SMALL);
}

}   // namespace

void step_draw_result_header() {
  // The pointer comes back only if it was shown on entry. step_show_results calls this with the
  // pointer hidden and relies on it staying hidden until the window is complete.
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const int colour = pc::gfx::get_color();
  draw_titled_panel(5, 30, 635, 270, 9, 11, "");
  static const struct {
    int x;
    const char* text;
  } columns[] = {{17, "序 号"},   {73, "项  目"},  {158, "阻  抗"}, {230, "故障类型"},
                 {320, "跳  Ａ"}, {400, "跳  Ｂ"}, {480, "跳  Ｃ"}, {560, "重  合"}};
  for (const auto& c : columns) draw_text(c.x, 33, 0, 0, c.text, TEXT_NORMAL);
  draw_rules();
  pc::gfx::set_color(colour);
  if (was_shown) show_pointer();
}

// Draws a page of up to ten rows that ends at last_row. With no completed item it returns at once
// and the empty table of the header stays.
void step_draw_result_rows(int16_t last_row) {
  if (completed_items <= 0) return;
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const int colour = pc::gfx::get_color();
  // The fill wipes out the rules along with the old rows, so they are drawn again before the text.
  fill_rect(7, 60, 633, 268, 9);
  draw_rules();
  const int last = std::clamp<int>(last_row, 1, ITEM_RESULT_ROWS - 1);
  // The page is counted back from its last row: 14 shows rows 5 to 14, while 7 shows rows 1 to 7.
  const int first = last <= 10 ? 1 : last - 9;
  for (int n = first; n <= last; ++n) {
    const int y = 60 + ROW_PITCH * (n - first);
    char text[32];
    std::snprintf(text, sizeof text, "%3d", n);
    draw_text(15, y + 8, 0, 0, text, TEXT_SMALL);
    // A row whose number has no valid item still shows its number and times, but test_items must
    // not be indexed for it.
    if (item_number_valid(n)) {
      std::snprintf(text, sizeof text, "%4.2f*Z%1d", double(item_multiple(n)), item_zone(n) + 1);
      draw_text(65, y + 8, 0, 0, text, TEXT_SMALL);
      std::snprintf(text, sizeof text, "%7.3f", double(item_impedance(n)));
      draw_text(150, y + 8, 0, 0, text, TEXT_SMALL);
      draw_text(225, y, 0, 0, fault_name_table[test_items[size_t(n)].fault], TEXT_NORMAL);
    }
    const auto& v = item_results[size_t(n)].values;
    for (int j = 0; j < 4; ++j) {
      if (v[size_t(j)] >= 0.0f)
        std::snprintf(text, sizeof text, "%8.2f", double(v[size_t(j)]));
      else
        std::snprintf(text, sizeof text, " -------");
      draw_text(302 + 80 * j, y + 8, 0, 0, text, TEXT_SMALL);
    }
  }
  pc::gfx::set_color(colour);
  if (was_shown) show_pointer();
}

// Runs the list until Esc or its button. `last`, the bottom row of the page, is the whole scroll
// state; each action changes it, it is cut to the completed items, and the page is drawn anew.
void step_show_results(int16_t from_item) {
  const bool was_shown = pointer_shown != 0;
  hide_pointer();
  place_menu_focus_on_results(true);
  fill_rect(0, 30, 635, 390, 7);
  step_draw_result_header();
  // from_item asks for the top row, but the page is set by its bottom one. From item 5 with 8
  // items done, last is 8 and the page starts at row 1.
  int last = std::min<int>(from_item + 9, completed_items);
  step_draw_result_rows(int16_t(last));

  show_hint("提示: 按 ↑、↓ 键逐行移动，按 PgUp、PgDn翻页，Tab 键显示 z/t 曲线，ESC 键返回 ...");
  for (int i = 0; i < 6; ++i)
    draw_button(100 + 75 * i, LIST_BUTTON_Y1, 160 + 75 * i, LIST_BUTTON_Y2, 7, list_buttons[i], 1);
  set_arrow_pointer();
  show_pointer();

  bool hand = false;
  // A press counts only after both buttons have been seen up. The click that opened the list
  // therefore does nothing here, and a button held down acts once instead of on every pass.
  bool armed = false;
  for (;;) {
    update_clock();
    read_pointer_state();
    const int over = list_button_at(pointer_x, pointer_y);
    // The pointer shape is changed only when the pointer enters or leaves the buttons, not on each
    // pass.
    if ((over >= 0) != hand) {
      hand = over >= 0;
      if (hand)
        set_hand_pointer();
      else
        set_arrow_pointer();
    }
    int action = -1;
    if (left_button) {
      if (armed && over >= 0) action = over;
      armed = false;
    } else if (!right_button) {
      armed = true;
    }
    // A click comes before the keys, and reading stops at the first key with a meaning; later keys
    // stay waiting for the next pass.
    while (action < 0 && key_waiting()) {
      switch (read_key_code()) {
        case KEY_UP: action = 0; break;
        case KEY_DOWN: action = 1; break;
        case KEY_PGUP: action = 2; break;
        case KEY_PGDN: action = 3; break;
        case KEY_TAB: action = 4; break;
        case KEY_ESC: action = 5; break;
        default: break;
      }
    }
    if (action < 0) continue;
    if (action == 5) break;
    if (action == 4) {
      step_show_curve();
      // The curve window moves the pointer and leaves it an arrow. Clearing `hand` makes the next
      // pass choose the shape again if the pointer is over a button.
      hand = false;
      set_arrow_pointer();
      continue;
    }
    switch (action) {
      // Moving up stops at 10 so that the first page stays full. PgUp from 25 gives 15, from 14 it
      // gives 10.
      case 0: last = last > 10 ? last - 1 : 10; break;
      case 1: ++last; break;
      case 2: last = last >= 20 ? last - 10 : 10; break;
      case 3: last += 10; break;
      default: break;
    }
    // This limit serves all four moves: with 7 items the 10 from moving up becomes 7, and moving
    // down stops at the last completed item.
    last = std::min<int>(last, completed_items);
    step_draw_result_rows(int16_t(last));
  }

  hide_pointer();
  // The old focus is taken off while it is still on the screen. After draw_screen it would no
  // longer be there, which is why the next placing passes false.
  unhighlight_rect(&focus_rect);
  if (program_hooks.draw_screen) program_hooks.draw_screen();
  place_menu_focus_on_results(false);
  set_hand_pointer();
  if (was_shown) show_pointer();
}

// Finds the ranges that hold all reaches and completed rows, with some room around them. It
// guarantees zmax > zmin and tmax > tmin, which the pixel conversions need as divisors.
CurveScales step_curve_scales() {
  const ItemSettings& st = item_settings;
  CurveScales s{100000.0f, 0.0f, 0.0f, 0.0f};
  float zmax = 0.0f, zmin = 100000.0f;
  auto take = [&](float z) {
    if (!std::isfinite(z)) return;
    zmax = std::max(zmax, z);
    zmin = std::min(zmin, z);
  };
  for (int k = 0; k < ZONE_COUNT; ++k) {
    take(st.zones.phase[size_t(k)].mag);
    take(st.zones.earth[size_t(k)].mag);
  }
  const int rows = shown_rows();
  // The impedance of a row without a trip widens the scale too, although no point is drawn for it.
  for (int n = 1; n <= rows; ++n) take(item_results[size_t(n)].values[ITEM_IMPEDANCE]);
  // The lower end moves first and the upper margin is taken from the new span. Reaches of 10 and
  // 18 give 10 - 8/8 = 9, then 18 + 9/9 = 19. With 1 and 11 the lower end would be -0.25 and
  // becomes 0, so the upper is 11 + 11/9 = 12.22.
  zmin = zmin - (zmax - zmin) / 8.0f;
  if (zmin < 0.0f) zmin = 0.0f;
  zmax = zmax + (zmax - zmin) / 9.0f;
  // An empty span (every impedance the same) would put every point at one pixel.
  if (zmax <= 0.0f || zmax <= zmin) zmax = zmin + 1.0f;
  s.zmin = zmin;
  s.zmax = zmax;

  float tmax = 0.0f;
  for (int n = 1; n <= rows; ++n) {
    const float t = latest_trip(item_results[size_t(n)]);
    if (std::isfinite(t)) tmax = std::max(tmax, t);
  }
  // Ten percent of room above the latest trip, but never less than 1000 ms: 908 gives 998.8 and so
  // 1000, while 2000 gives 2200.
  tmax *= 1.1f;
  if (tmax <= 1000.0f) tmax = s.tmin + 1000.0f;
  s.tmax = tmax;
  return s;
}

namespace {

// The pixel of an impedance and a time as a double: a value far outside the scales (a
// damaged curve file) lies far outside the plot area and must not overflow an int.
double curve_xd(const CurveScales& s, float z) {
  return PLOT_X1 + std::trunc(PLOT_W * double(z - s.zmin) / double(s.zmax - s.zmin) + 0.5);
}

// Screen y grows downward, so the time is taken from the bottom edge. With 0 to 1000 ms, 500 ms
// gives 330 - trunc(95.5) = 235.
double curve_yd(const CurveScales& s, float t) {
  return PLOT_Y2 - std::trunc(PLOT_H * double(t - s.tmin) / double(s.tmax - s.tmin) + 0.5);
}

// The bounds make the conversion to int defined for huge values. std::clamp lets a NaN through, so
// callers must keep one out.
int clamp_to_int(double v) { return int(std::clamp(v, -32768.0, 32767.0)); }

// The part of the segment (x1,y1)-(x2,y2) inside the plot area grown by `margin` pixels,
// drawn in the current colour; nothing when it lies wholly outside.
void plot_line(double x1, double y1, double x2, double y2, int margin = 0) {
  // t0 and t1 bound the visible part as fractions of the segment, and each edge of the area can
  // only narrow them. A level line from x 150 to 190 meets the left edge at r = -20 / -40 = 0.5,
  // so it is drawn from x 170.
  double t0 = 0.0, t1 = 1.0;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - (PLOT_X1 - margin), (PLOT_X2 + margin) - x1, y1 - (PLOT_Y1 - margin),
                       (PLOT_Y2 + margin) - y1};
  for (int k = 0; k < 4; ++k) {
    // The segment runs parallel to this edge: it is either wholly outside it, or the edge does not
    // limit it.
    if (p[k] == 0.0) {
      if (q[k] < 0.0) return;
      continue;
    }
    const double r = q[k] / p[k];
    // A negative p means the line comes in across this edge and can only raise t0; a positive one
    // means it goes out and can only lower t1. When the two cross over, nothing is visible.
    if (p[k] < 0.0) {
      if (r > t1) return;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return;
      t1 = std::min(t1, r);
    }
  }
  pc::gfx::line(clamp_to_int(std::round(x1 + t0 * dx)), clamp_to_int(std::round(y1 + t0 * dy)),
                clamp_to_int(std::round(x1 + t1 * dx)), clamp_to_int(std::round(y1 + t1 * dy)));
}

}   // namespace

int curve_x(const CurveScales& s, float z) { return clamp_to_int(curve_xd(s, z)); }

int curve_y(const CurveScales& s, float t) { return clamp_to_int(curve_yd(s, t)); }

void step_show_curve() {
  namespace g = pc::gfx;
  const bool was_shown = pointer_shown != 0;
  hide_pointer();
  // The background is secured before anything is drawn or the pointer limited, so running out of
  // memory can return with only the pointer to put back.
  void* saved = g::alloc_image(
      g::image_size(CURVE_WINDOW_X1, CURVE_WINDOW_Y1, CURVE_WINDOW_X2, CURVE_WINDOW_Y2));
  if (!saved) {
    beep(test_running);
    show_hint("警告： 内存不足，无法显示 z/t 曲线！");
    if (was_shown) show_pointer();
    return;
  }
  // The pointer is already hidden here; otherwise its image would be saved with the background and
  // come back as a stain when the window closes.
  g::get_image(CURVE_WINDOW_X1, CURVE_WINDOW_Y1, CURVE_WINDOW_X2, CURVE_WINDOW_Y2, saved);
  const int colour = g::get_color();
  const g::LineSettings line_settings = g::get_line_settings();
  const g::FillSettings fill = g::get_fill_settings();

  draw_titled_panel(100, 80, 540, 360, 9, 3,
                    "    z/t 特性曲线显示       ( 按 F8 [Aux2]键打印, 其它键退出 ...)");
  fill_rect(PLOT_X1, PLOT_Y1, PLOT_X2, PLOT_Y2, 11);
  g::set_line_style(g::SOLID_LINE);
  g::set_color(0);
  g::rectangle(PLOT_X1, PLOT_Y1, PLOT_X2, PLOT_Y2);
  g::line(170, 330, 170, 130);
  g::line(167, 135, 170, 130);
  g::line(173, 135, 170, 130);
  draw_text(160, 125, 0, 0, "t(ms)", TEXT_SMALL);
  g::line(170, 330, 500, 330);
  g::line(495, 327, 500, 330);
  g::line(495, 333, 500, 330);
  draw_text(502, 330, 0, 0, "Z(\xEA)", TEXT_SMALL);

  // Worked out once and used for labels, points and readout, so the three agree for as long as the
  // window is open.
  const CurveScales s = step_curve_scales();
  char text[32];
  g::set_line_style(g::DOTTED_LINE);
  for (int i = 1; i <= 10; ++i) {
    const int y = PLOT_Y2 - int(std::trunc(i * PLOT_H / 10.0 + 0.5));
    g::set_color(0);
    g::line(PLOT_X1, y, PLOT_X2, y);
    std::snprintf(text, sizeof text, "%7.1f", double(s.tmin + i * (s.tmax - s.tmin) / 10.0f));
    draw_text(105, y, 0, 0, text, TEXT_SMALL);
    const int x = PLOT_X1 + int(std::trunc(i * PLOT_W / 10.0 + 0.5));
    g::set_color(0);
    g::line(x, PLOT_Y1, x, PLOT_Y2);
    // Only the odd grid lines get a label. That puts the labels 64 pixels apart, since the lines
    // themselves are only 32 apart.
    if (i % 2 == 1) {
      std::snprintf(text, sizeof text, "%6.2f", double(s.zmin + i * (s.zmax - s.zmin) / 10.0f));
      draw_text(x - 30, 342, 0, 0, text, TEXT_SMALL);
    }
  }
  std::snprintf(text, sizeof text, "%7.1f", double(s.tmin));
  draw_text(105, 330, 0, 0, text, TEXT_SMALL);

  // Points and lines are clipped to the plot area: a value outside the scales (only a
  // damaged curve file has one) must not draw over the rest of the screen.
  g::set_line_style(g::SOLID_LINE);
  // The origin of the plot stands for "no point yet", so the first point gets a cross but no line
  // leading to it.
  double px = PLOT_X1, py = PLOT_Y2;
  const int rows = shown_rows();
  for (int n = 1; n <= rows; ++n) {
    const ItemResult& r = item_results[size_t(n)];
    const float t = latest_trip(r);
    const float z = r.values[ITEM_IMPEDANCE];
    // A row without a trip, or with a value that is not finite, is left out. px and py stay, so
    // the line goes on from the last drawn point to the next one, in row order.
    if (t < 0.0f || !std::isfinite(t) || !std::isfinite(z)) continue;
    const double x = curve_xd(s, z), y = curve_yd(s, t);
    g::set_color(0);
    // A cross on the edge of the area keeps its arms.
    plot_line(x - CROSS_ARM, y - CROSS_ARM, x + CROSS_ARM, y + CROSS_ARM, CROSS_ARM);
    plot_line(x - CROSS_ARM, y + CROSS_ARM, x + CROSS_ARM, y - CROSS_ARM, CROSS_ARM);
    if (!(px == PLOT_X1 && py == PLOT_Y2)) {
      g::set_color(1);
      plot_line(px, py, x, y);
    }
    px = x;
    py = y;
  }

  limit_pointer_x(98, 540);
  limit_pointer_y(78, 360);
  set_arrow_pointer();
  move_pointer(520, 340);
  show_pointer();
  // No pointer position is negative within the limits just set, so the first pass always draws the
  // readout.
  int last_x = -1, last_y = -1;
  bool armed = false;
  bool done = false;
  while (!done) {
    update_clock();
    read_pointer_state();
    if (pointer_x != last_x || pointer_y != last_y) {
      last_x = pointer_x;
      last_y = pointer_y;
      hide_pointer();
      draw_readout(s, last_x, last_y);
      show_pointer();
    }
    if (left_button) {
      // A click anywhere closes the window, but as in the results list only after the buttons were
      // seen up, so the click that opened it does not close it.
      if (armed) done = true;
      armed = false;
    } else if (!right_button) {
      armed = true;
    }
    while (!done && key_waiting()) {
      // F8 prints and leaves the window open. Any other key ends both loops, and keys typed after
      // it are left for the caller.
      if (read_key_code() == KEY_F8) {
        // Hidden so that the pointer does not appear in the printed picture.
        hide_pointer();
        // The whole window with its frame and every label (the time labels begin at
        // x 105, the impedance labels reach below y 345).
        print_screen_region(CURVE_WINDOW_X1, CURVE_WINDOW_Y1, CURVE_WINDOW_X2, CURVE_WINDOW_Y2, 0,
                            1, 8);
        show_pointer();
      } else {
        done = true;
      }
    }
  }

  hide_pointer();
  // The whole 640 by 480 screen again; without this the pointer would stay caged in the closed
  // window's area.
  limit_pointer_x(0, 639);
  limit_pointer_y(0, 479);
  // The background goes back while the pointer is still hidden, and the image is freed only after
  // that. The drawing settings follow, so the caller finds the colour, line and fill style it had.
  g::put_image(CURVE_WINDOW_X1, CURVE_WINDOW_Y1, saved, g::COPY_PUT);
  g::free_image(saved);
  g::restore_line_settings(line_settings);
  g::set_fill_style(fill.style, fill.colour);
  g::set_color(colour);
  if (was_shown) show_pointer();
}
