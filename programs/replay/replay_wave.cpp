// qa-rpl: the waveform page: the seven output traces from the frame store over the view,
// two cursors with their values, the view narrowed to the cursors or widened to the record.
#include <cmath>
#include <cstdio>

#include "pc/pc.h"
#include "replay.h"

// Places samples, cursors and pointer hits on the screen through one linear time scale, set by
// view_start_ms and view_end_ms. A full redraw goes grid, samples, cursors, in that order, because
// a cursor saves the pixels under it before its line is drawn and puts them back when it leaves.
// Each cursor has a single strip for this, so its old line must come off before the new one is
// drawn. cursor_focus holds 0 for none, or 1 or 2 for the cursor that keys and pointer move.
int16_t cursor_focus = 0;

namespace {

constexpr int TRACE_X1 = 130, TRACE_X2 = 570, TRACE_Y1 = 60, TRACE_Y2 = 324;
constexpr int TRACE_PITCH = 33;
// Frame slots 0 to 3 are the voltages and 4 to 6 the first three currents; slot 7, the fourth
// current, gets no trace.
constexpr int TRACES = 7;
// The strip saved under a cursor line: wide enough for its label left of the line.
constexpr int STRIP_HALF_WIDTH = 6;
const int trace_colours[TRACES] = {14, 2, 4, 1, 14, 2, 4};
const char* const trace_labels[TRACES] = {" Ua", " Ub", " Uc", " Ux", " Ia", " Ib", " Ic"};

void* cursor_strip_one = nullptr;
void* cursor_strip_two = nullptr;
// Where each strip was taken (x of the cursor line), -1 when nothing is saved.
int strip_x[2] = {-1, -1};
// The last point drawn of each trace.
int last_x[TRACES] = {}, last_y[TRACES] = {};

// Keeps the pointer off the screen for a scope, so that its image is not drawn over or saved into
// a strip. A scope entered with the pointer already hidden leaves it hidden.
struct PointerHidden {
  bool shown;
  PointerHidden() : shown(pointer_shown != 0) {
    if (shown) hide_pointer();
  }
  ~PointerHidden() {
    if (shown) show_pointer();
  }
};

// Pixels per millisecond over the 440 pixels from TRACE_X1 to TRACE_X2: a view of 1000 ms gives
// 0.44. A span under 0.1 ms gives 0, which callers test before they divide by it or place a cursor
// line.
float view_scale() {
  const float span = view_end_ms - view_start_ms;
  return std::fabs(span) >= 0.1f ? 440.0f / span : 0.0f;
}

// With 0 to 1000 ms in view, 500 ms falls on 130 + 220 = 350. A time outside the view gives an x
// outside the plot, so callers check the range.
int x_of(float t) { return int(std::trunc(130.0f + (t - view_start_ms) * view_scale())); }

int16_t slot_channel(int slot) {
  return slot < 4 ? voltage_channel_map[size_t(slot)] : current_channel_map[size_t(slot - 4)];
}

float slot_ratio(int slot) { return slot < 4 ? pt_ratio : ct_ratio; }

float& cursor_position(int which) { return which == 1 ? cursor_one_ms : cursor_two_ms; }

// A draw of 0 puts the saved strip back, anything else saves the strip and draws the line. A
// cursor outside the view is neither drawn nor saved, and the value panel then keeps what it
// showed.
void draw_cursor(int which, int draw) {
  void* strip = which == 1 ? cursor_strip_one : cursor_strip_two;
  const PointerHidden hidden;
  if (!draw) {
    if (strip && strip_x[which - 1] >= 0)
      pc::gfx::put_image(strip_x[which - 1] - STRIP_HALF_WIDTH, TRACE_Y1, strip, 0);
    // Marks the strip as used up, so a second erase does not paste old pixels over a newer
    // picture.
    strip_x[which - 1] = -1;
    return;
  }
  const int x = x_of(cursor_position(which));
  if (x < TRACE_X1 || x > TRACE_X2 || view_scale() == 0.0f) return;
  if (strip) {
    pc::gfx::get_image(x - STRIP_HALF_WIDTH, TRACE_Y1, x + STRIP_HALF_WIDTH, TRACE_Y2, strip);
    strip_x[which - 1] = x;
  }
  const int colour = which == 1 ? 4 : 0;
  const int saved = pc::gfx::get_color();
  pc::gfx::set_color(colour);
  pc::gfx::line(x, TRACE_Y1, x, TRACE_Y2);
  pc::gfx::set_color(saved);
  draw_text(x - 5, 70, 0, colour, which == 1 ? "1" : "2", TEXT_SMALL);
  replay_show_cursor_values(which);
}

void cursor_hint(int which) {
  if (which == 1)
    show_hint(
        "提示：光标１已获得焦点，按 PgUp、PgDn 快速移动光标，←、→键微移光标，按 ESC "
        "取消光标焦点。");
  else
    show_hint(
        "提示：光标２已获得焦点，按 PgUp、PgDn 快速移动光标，←、→键微移光标，按 ESC "
        "取消光标焦点。");
}

void toggle_cursor_focus(int which) {
  if (cursor_focus == which) {
    cursor_focus = 0;
    show_hint("");
  } else {
    cursor_focus = int16_t(which);
    cursor_hint(which);
  }
}

void draw_buttons() {
  static const char* const labels[4] = {" 光标 1", " 光标 2", " 局部刷新", " 全程显示"};
  for (int row = 1; row <= 4; ++row) {
    const Rect r = replay_waveform_cell(row);
    draw_button(r.x1, r.y1, r.x2, r.y2, 11, labels[row - 1], 1);
  }
}

// Clamps to the record, 0 to record_end_ms, then erases, moves and redraws. The erase goes by
// strip_x and not by the position, but it has to precede the redraw, which overwrites the strip.
void set_cursor(int which, float ms) {
  if (ms < 0.0f) ms = 0.0f;
  if (ms > record_end_ms) ms = record_end_ms;
  if (which == 1)
    replay_draw_cursor_one(0);
  else
    replay_draw_cursor_two(0);
  cursor_position(which) = ms;
  if (which == 1)
    replay_draw_cursor_one(1);
  else
    replay_draw_cursor_two(1);
  replay_update_cursor_fields();
}

}   // namespace

bool replay_alloc_cursor_strips() {
  // 13 by 265 pixels, the size draw_cursor saves around any x, so one buffer serves every
  // position.
  const size_t bytes = pc::gfx::image_size(0, TRACE_Y1, 2 * STRIP_HALF_WIDTH, TRACE_Y2);
  cursor_strip_one = pc::gfx::alloc_image(bytes);
  cursor_strip_two = pc::gfx::alloc_image(bytes);
  if (cursor_strip_one && cursor_strip_two) return true;
  replay_free_cursor_strips();
  return false;
}

void replay_free_cursor_strips() {
  if (cursor_strip_one) pc::gfx::free_image(cursor_strip_one);
  if (cursor_strip_two) pc::gfx::free_image(cursor_strip_two);
  cursor_strip_one = cursor_strip_two = nullptr;
  strip_x[0] = strip_x[1] = -1;
}

Rect replay_waveform_cell(int row) {
  static const int16_t tops[6] = {83, 109, 135, 161, 236, 288};
  const int16_t y = tops[row >= 1 && row <= 6 ? row - 1 : 0];
  return Rect{10, y, 80, int16_t(y + 19)};
}

void replay_draw_wave_grid() {
  const PointerHidden hidden;
  fill_rect(105, TRACE_Y1, 572, 338, 9);
  const int saved = pc::gfx::get_color();
  for (int k = 0; k < TRACES; ++k) {
    const int y = 93 + TRACE_PITCH * k;
    pc::gfx::set_line_style(1);
    pc::gfx::set_color(8);
    pc::gfx::line(TRACE_X1, y, TRACE_X2, y);
    pc::gfx::set_line_style(0);
    draw_text(105, y + 4, 0, 14, trace_labels[k], TEXT_SMALL);
  }
  pc::gfx::set_color(0);
  pc::gfx::line(TRACE_X1, TRACE_Y2, TRACE_X2, TRACE_Y2);
  pc::gfx::line(TRACE_X1, TRACE_Y1, TRACE_X1, TRACE_Y2);
  char text[32];
  std::snprintf(text, sizeof text, "%6.0f ms", double(view_start_ms));
  draw_text(90, 333, 0, 0, text, TEXT_SMALL);
  for (int k = 1; k <= 5; ++k) {
    const int x = TRACE_X1 + 88 * k;
    pc::gfx::set_color(0);
    pc::gfx::line(x, TRACE_Y2, x, TRACE_Y2 + 4);
    std::snprintf(text, sizeof text, "%6.0f",
                  double(view_start_ms + float(k) * (view_end_ms - view_start_ms) / 5.0f));
    draw_text(x - 40, 333, 0, 0, text, TEXT_SMALL);
  }
  pc::gfx::set_color(saved);
  strip_x[0] = strip_x[1] = -1;   // the grid covers what the strips held
}

// Takes t in milliseconds and joins the sample to the slot's last point, so samples must come in
// rising time and last_x and last_y must be set before the first.
void replay_plot_wave_sample(int slot, float t, float value) {
  const int x = x_of(t);
  if (x < TRACE_X1 || x > TRACE_X2) return;
  const int16_t ch = slot_channel(slot);
  if (ch < 0 || ch >= MAX_ANALOG_CHANNELS) return;
  const ComtradeChannel& c = comtrade_channels[size_t(ch)];
  const float ratio = slot_ratio(slot);
  // Each trace is scaled to the larger extreme of its own channel, which reaches 16.5 pixels from
  // the centre line. With a peak of 100 V after the ratio, 50 V in slot 0 gives 93 - 8.25, so y is
  // 84.
  float peak = std::fmax(std::fabs(c.max), std::fabs(c.min)) / ratio;
  if (peak <= 0.1f) peak = 0.1f;
  const float yf = float(93 + TRACE_PITCH * slot) - 33.0f * (value / ratio) / 2.0f / peak;
  // Written as a negated test so that a NaN is dropped too, before the conversion to int.
  if (!(yf >= float(TRACE_Y1) && yf < float(TRACE_Y2) + 1.0f)) return;
  const int y = int(std::trunc(yf));
  if (y < TRACE_Y1 || y > TRACE_Y2) return;
  const int colour = trace_colours[slot];
  if (std::fabs(t - view_start_ms) > float(tick_period_ms)) {
    const int saved = pc::gfx::get_color();
    pc::gfx::set_color(colour);
    pc::gfx::line(last_x[slot], last_y[slot], x, y);
    pc::gfx::set_color(saved);
  } else {
    pc::gfx::put_pixel(x, y, colour);
  }
  last_x[slot] = x;
  last_y[slot] = y;
}

void replay_draw_waveforms() {
  replay_draw_wave_grid();
  if (record_state == RECORD_OK && record_end_ms >= 0.001f) {
    const PointerHidden hidden;
    const double tick = tick_period_ms;
    const long first = long(std::trunc(view_start_ms / tick + 0.5));
    const long last = long(std::trunc(view_end_ms / tick + 0.5));
    long n = (last - first) / 1000;
    if (n <= 0) n = 1;
    // Thins long views: at 3800 frames a second, 1000 ms is 3800 frames, n is 3 and every second
    // frame is drawn; 200 ms gives n 1 and draws them all.
    const long step = n <= 2 ? 1 : n - 1;
    const long frames = long(frame_count);
    for (int s = 0; s < TRACES; ++s) last_x[s] = TRACE_X1, last_y[s] = 93 + TRACE_PITCH * s;
    ReplayFrame frame;
    for (long i = first < 0 ? 0 : first; i <= last + 100 && i < frames; i += step) {
      const float t = float(double(i) * tick);
      if (t < view_start_ms || t > view_end_ms) continue;
      if (!replay_read_frame(uint32_t(i), frame)) break;
      for (int s = 0; s < TRACES; ++s) replay_plot_wave_sample(s, t, frame[size_t(s)]);
    }
  }
  replay_draw_cursor_one(1);
  replay_draw_cursor_two(1);
  // Drawing cursor 2 may have left its values in the panel, which both cursors share, so those of
  // cursor 1 are put back.
  replay_show_cursor_values(1);
}

void replay_draw_cursor_one(int draw) { draw_cursor(1, draw); }
void replay_draw_cursor_two(int draw) { draw_cursor(2, draw); }

void replay_show_cursor_values(int which) {
  fill_rect(575, TRACE_Y1, 630, 338, 9);
  const int colour = which == 1 ? 4 : 0;
  draw_text(577, 64, 0, colour, which == 1 ? "瞬时值1" : "瞬时值2", TEXT_SMALL);
  ReplayFrame frame;
  frame.fill(0.0f);
  if (record_state == RECORD_OK) {
    const float position = cursor_position(which);
    // Nearest frame at 50 x 76 = 3800 frames a second: 49.5 ms is 188.1, so frame 188. A k outside
    // the record leaves the frame at zeros.
    const long k = long(std::trunc(position * 50.0f * 76.0f / 1000.0f + 0.5f));
    if (k >= 0 && uint32_t(k) < frame_count) replay_read_frame(uint32_t(k), frame);
  }
  for (int s = 0; s < TRACES; ++s) {
    char text[32];
    const float v = record_state == RECORD_OK ? frame[size_t(s)] / slot_ratio(s) : 0.0f;
    std::snprintf(text, sizeof text, s < 4 ? "%6.1f V" : "%6.1f A", double(v));
    draw_text(577, 93 + TRACE_PITCH * s + 4, 0, 0, text, TEXT_SMALL);
  }
}

void replay_draw_cursor_fields() {
  draw_text(8, 220, 0, 0, "光标1位置", TEXT_NORMAL);
  draw_text(8, 272, 0, 0, "光标2位置", TEXT_NORMAL);
  draw_text(84, 241, 0, 0, "ms", TEXT_SMALL);
  draw_text(84, 293, 0, 0, "ms", TEXT_SMALL);
  replay_update_cursor_fields();
}

void replay_update_cursor_fields() {
  char text[32];
  std::snprintf(text, sizeof text, "%8.1f", double(cursor_one_ms));
  draw_value_field(10, 236, 80, 255, text, 0);
  std::snprintf(text, sizeof text, "%8.1f", double(cursor_two_ms));
  draw_value_field(10, 288, 80, 307, text, 0);
}

void replay_draw_waveform_page() {
  draw_titled_panel(5, 33, 635, 340, 9, 3,
                    " 故障再现 ― ＶＯＲＮＡ系列测试仪输出ＵＩ波形显示          3/4");
  draw_buttons();
  replay_draw_cursor_fields();
  replay_draw_waveforms();
}

void replay_edit_cursor_position() {
  const int which = focus_row == 5 ? 1 : 2;
  const Rect r = replay_waveform_cell(focus_row);
  unhighlight_rect(&focus_rect);
  // The line is off the screen during the edit and is drawn again at the new position.
  draw_cursor(which, 0);
  const float upper = record_end_ms > 0.0f ? record_end_ms : 0.0f;
  cursor_position(which) =
      edit_number(r.x1, r.y1, r.x2, r.y2, 8, cursor_position(which), upper, 0.0f);
  replay_update_cursor_fields();
  draw_cursor(which, 1);
  highlight_rect(&focus_rect);
}

void replay_edit_waveform_field() {
  switch (focus_row) {
    case 1: toggle_cursor_focus(1); break;
    case 2: toggle_cursor_focus(2); break;
    case 3: {
      // A view narrower than the scale can show keeps the view it had.
      const float lo = std::fmin(cursor_one_ms, cursor_two_ms);
      const float hi = std::fmax(cursor_one_ms, cursor_two_ms);
      if (hi - lo < 0.1f) {
        beep(0);
        break;
      }
      view_start_ms = lo;
      view_end_ms = hi;
      replay_draw_waveforms();
      break;
    }
    case 4:
      view_start_ms = 0.0f;
      view_end_ms = record_state == RECORD_OK ? record_end_ms : 1000.0f;
      replay_draw_waveforms();
      break;
    default:
      replay_edit_cursor_position();   // frames itself (column 1: the caller does not)
      break;
  }
}

void replay_move_focused_cursor(float delta_ms) {
  if (cursor_focus != 1 && cursor_focus != 2) return;
  set_cursor(cursor_focus, cursor_position(cursor_focus) + delta_ms);
}

void replay_cursor_follow_mouse() {
  if (cursor_focus != 1 && cursor_focus != 2) return;
  const float s = view_scale();
  if (s == 0.0f) return;
  if (pointer_x < TRACE_X1 || pointer_x > TRACE_X2 || pointer_y < TRACE_Y1 || pointer_y > TRACE_Y2)
    return;
  set_cursor(cursor_focus, view_start_ms + float(pointer_x - TRACE_X1) / s);
}

// Looks for a cursor line within one pixel of the pointer, cursor 1 first where both are hit. An
// act of 1 toggles its focus and returns 0; any other act changes nothing and returns 1 on a hit.
int16_t replay_hit_wave_cursor(int16_t act) {
  if (pointer_y < TRACE_Y1 || pointer_y > TRACE_Y2) return 0;
  int which = 0;
  for (int k = 1; k <= 2 && !which; ++k) {
    const int x = x_of(cursor_position(k));
    if (x >= TRACE_X1 && x <= TRACE_X2 && pointer_x >= x - 1 && pointer_x <= x + 1) which = k;
  }
  if (!which) return 0;
  if (act == 1) {
    toggle_cursor_focus(which);
    return 0;
  }
  return 1;
}
