// The screen of the item tests: title bar, parameter page, item panel, lamps, hint line,
// the eleven-item menu bar and the status line; the distance test's item panel with its
// phasor diagram; the results-table frame; menu focus, page step and the hit tests.
#include <cmath>
#include <cstdio>

#include "item_pages.h"
#include "items.h"
#include "pc/gfx.h"

namespace {

// Draws the item programs' screen and handles the pointer on it, from the main loop down to the
// modal results list. Drawing goes from the background through buttons, page and item panel to
// lamps and clock, and the parts that differ between programs are reached through item_program and
// program_hooks. Shared globals carry the state: shown_item selects the panel, completed_items
// limits the result rows, and pointer_x and pointer_y feed the hit tests. Hit routines take `act`:
// 0 only asks whether something lies under the pointer, any other value carries it out.
constexpr int DIAGRAM_X = 590, DIAGRAM_Y = 160, DIAGRAM_R = 35;
const char* const row_labels[7] = {" Ｕａ", " Ｕｂ", " Ｕｃ", " Ｉａ", " Ｉｂ", " Ｉｃ", " Ｕｘ"};
const int phase_colours[3] = {14, 3, 4};

bool inside(int x, int y, int x1, int y1, int x2, int y2) {
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

// Length is the share of full scale times the radius: 57.735 of 75 gives 26 pixels, so at angle 0
// the tip lies at (616, 160). Anything above full scale is drawn 37 long, just outside the circle
// of 35, so that it shows as too large. Screen y grows downwards, hence the minus sign for the
// sine.
void draw_phasor(const Phasor& p, float full_scale, int colour) {
  int length = int(p.mag / full_scale * DIAGRAM_R);
  if (!(p.mag / full_scale * DIAGRAM_R <= DIAGRAM_R)) length = DIAGRAM_R + 2;
  if (length < 0) length = 0;
  const double a = p.ang * PI / 180.0;
  const int x = DIAGRAM_X + int(std::cos(a) * length);
  const int y = DIAGRAM_Y - int(std::sin(a) * length);
  pc::gfx::set_color(colour);
  pc::gfx::line(DIAGRAM_X, DIAGRAM_Y, x, y);
  pc::gfx::circle(x, y, 1);
}

void draw_menu_buttons() {
  for (int item = 1; item <= 11; ++item) {
    const Rect r = menu_button_rect_of_eleven(item);
    const ItemScreen* screen = item_program->screen;
    const char* label = screen ? screen->menu_labels[size_t(item - 1)] : "";
    draw_button(r.x1, r.y1, r.x2, r.y2, 11, label, 1);
  }
}

}   // namespace

// Remembers fill, colour and pointer state so that a drawing routine can change them freely.
// Scopes may nest, as when the whole screen draws the item panel: an inner scope that finds
// pointer_shown at 0 leaves the pointer hidden for the outer one to bring back.
ItemDrawScope::ItemDrawScope() : was_shown(pointer_shown != 0) {
  if (was_shown) hide_pointer();
  fill = pc::gfx::get_fill_settings();
  colour = pc::gfx::get_color();
}

ItemDrawScope::~ItemDrawScope() {
  pc::gfx::set_fill_style(fill.style, fill.colour);
  pc::gfx::set_color(colour);
  if (was_shown) show_pointer();
}

void redraw_item_panel() {
  if (item_program->draw_item_panel) item_program->draw_item_panel(shown_item);
}

// Stops at both ends instead of wrapping round. With no items, shown_item becomes 1, which is
// above item_count, and nothing is redrawn.
void step_shown_item(int delta) {
  int n = shown_item + delta;
  if (n > item_count) n = item_count;
  if (n < 1) n = 1;
  shown_item = int16_t(n);
  if (shown_item <= item_count) redraw_item_panel();
}

// The order matters: the background would cover everything drawn before it.
void draw_screen_with_item_panel() {
  ItemDrawScope scope;
  const ItemScreen* screen = item_program->screen;
  draw_screen_background(screen ? screen->title : "", screen ? screen->version : 0.0f);

  draw_menu_buttons();
  draw_item_screen_panels();
  redraw_item_status_clock(true);
}

void draw_item_screen_panels() {
  if (program_hooks.draw_page) program_hooks.draw_page();
  redraw_item_panel();
  // During a test the timer routine reads the inputs; the lamps show what it read.
  if (test_running)
    redraw_item_input_lamps();
  else
    draw_input_lamps();
  show_outputs();
  draw_running_lamp();
}

void redraw_item_status_clock(bool clear_cells) {
  if (clear_cells) {
    fill_rect(560, 465, 584, 482, 0);
    fill_rect(584, 465, 608, 482, 0);
    fill_rect(608, 465, 624, 482, 0);
  }
  // No real time equals -1, so the next clock update finds hour, minute and second changed and
  // draws all three.
  status_clock.last_hour = status_clock.last_minute = status_clock.last_second = -1;
  update_clock();
}

// Rows are 24 pixels apart, from y = 68 to y = 212, in the order of `values`: three voltages,
// three currents, then Ux. Only the empty diagram is drawn here; the caller adds its phasors
// afterwards, or the filled circle would hide them.
void draw_item_panel_values(const OutputSet& set, const char* const* row_labels, int diagram_x,
                            int diagram_y, int diagram_r) {
  const Phasor values[7] = {set.voltages[0], set.voltages[1], set.voltages[2], set.currents[0],
                            set.currents[1], set.currents[2], set.ux};
  for (int r = 0; r < 7; ++r) {
    const int y = 68 + 24 * r;
    draw_button(316, y, 356, y + 19, 11, row_labels[r], 1);
    draw_etched_line(366, 451, y + 18);
    draw_etched_line(466, 551, y + 18);
    char text[32];
    const bool current = r >= 3 && r <= 5;
    std::snprintf(text, sizeof text, current ? "%8.3f A" : "%8.3f V", double(values[r].mag));
    draw_text(366, y + 10, 0, 0, text, TEXT_SMALL);
    std::snprintf(text, sizeof text, "%8.3f \xF8", double(values[r].ang));
    draw_text(466, y + 10, 0, 0, text, TEXT_SMALL);
  }

  pc::gfx::set_color(8);
  pc::gfx::set_fill_style(pc::gfx::SOLID_FILL, 1);
  pc::gfx::fill_ellipse(diagram_x, diagram_y, diagram_r, diagram_r);
  pc::gfx::line(diagram_x - diagram_r, diagram_y, diagram_x + diagram_r, diagram_y);
  pc::gfx::line(diagram_x, diagram_y - diagram_r, diagram_x, diagram_y + diagram_r);
}

void dist_draw_item_panel(int16_t n) {
  ItemDrawScope scope;
  const bool shown = n >= 1 && n <= item_count;
  char title[128];
  if (item_count >= 1 && shown)
    std::snprintf(title, sizeof title, " (%3d/%-3d) 测试项目：Z =%4.2f＊Z(%1d)，%s",
                  int(shown_item), int(item_count), double(item_multiple(n)), item_zone(n) + 1,
                  fault_name_table[test_items[size_t(n)].fault]);
  else
    std::snprintf(title, sizeof title, " ( 尚未选择测试项目或故障! )");
  fill_rect(308, 31, 632, 262, 7);
  draw_titled_panel(310, 33, 630, 260, 9, 11, title);
  fill_rect(312, 240, 628, 258, 3);
  draw_text(315, 245, 0, 15, "注: 光标位于菜单区时, 按↑,↓键翻页...", TEXT_NORMAL);
  // Without a valid item the panel keeps its frame, title and key hint, and no fault is computed.
  if (!shown) return;

  // Overwrites the shared computed_set. The test run copies its own result from there into
  // fault_output_set right after computing it, so a later redraw of the panel does not alter that
  // copy.
  compute_zone_item_fault(n);
  const OutputSet& set = computed_set;
  draw_item_panel_values(set, row_labels, DIAGRAM_X, DIAGRAM_Y, DIAGRAM_R);
  for (int p = 0; p < 3; ++p) draw_phasor(set.voltages[p], 75.0f, phase_colours[p]);
  for (int p = 0; p < 3; ++p) draw_phasor(set.currents[p], 30.0f, phase_colours[p]);

  const int16_t fault = test_items[size_t(n)].fault;
  if (fault >= 3 && fault <= 5) {
    static const char* const loop_names[3] = {"Uab=", "Ubc=", "Uca="};
    // The second phase follows the first cyclically: fault 3 gives Ua - Ub, fault 4 gives Ub - Uc,
    // and fault 5 wraps to Uc - Ua.
    const int a = fault - 3, b = (a + 1) % 3;
    Phasor d{};
    phasor_sub(set.voltages[a].mag, set.voltages[a].ang, set.voltages[b].mag, set.voltages[b].ang,
               &d.mag, &d.ang);
    char text[32];
    std::snprintf(text, sizeof text, "%-.2f V", double(d.mag));
    draw_text(560, 74, 0, 0, "故障电压", TEXT_SMALL);
    draw_text(560, 99, 0, 0, loop_names[a], TEXT_SMALL);
    draw_text(560, 114, 0, 0, text, TEXT_SMALL);
  }
}

Rect menu_button_rect_of_eleven(int item) { return menu_bar_button_rect(11, item); }

void place_menu_focus_of_eleven() { place_menu_bar_focus(11); }

void next_page_of_seven() { next_setting_page(7, place_menu_focus_of_eleven); }

int16_t hit_menu_button_of_eleven(int16_t act) {
  return hit_menu_bar_button(act, 11, place_menu_focus_of_eleven);
}

int16_t hit_lamps_and_item_arrows(int16_t act) {
  const int x = pointer_x, y = pointer_y;
  for (int i = 0; i < 4; ++i) {
    // Four lamps, 35 pixels apart; the last one spans x = 430 to 455. They share one state, so a
    // click on any of them switches all output contacts.
    if (inside(x, y, 325 + 35 * i, 340, 350 + 35 * i, 360)) {
      if (!act) return 1;
      outputs_on = outputs_on ? 0 : 1;
      show_outputs();
      return 0;
    }
  }
  // The running lamp where the program draws it (qa-dlz has it 5 px higher).
  if (inside(x, y, RUNNING_LAMP_X1, lamp_layout.running_y, RUNNING_LAMP_X2,
             lamp_layout.running_y + RUNNING_LAMP_HEIGHT)) {
    if (!act) return 1;
    if (!test_running) {
      if (item_program->start_test) item_program->start_test();
    } else if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) {
      end_item_test();
    }
    return 0;
  }
  if (inside(x, y, 310, 245, 355, 264)) {
    if (!act) return 1;
    step_shown_item(-1);
    return 0;
  }
  if (inside(x, y, 580, 245, 625, 264)) {
    if (!act) return 1;
    step_shown_item(1);
    return 0;
  }
  return 0;
}

void draw_item_result_header() {
  ItemDrawScope scope;
  fill_rect(0, 30, 300, 390, 7);
  draw_titled_panel(5, 30, 635, 270, 9, 11, "");
  static const struct {
    int x;
    const char* text;
  } columns[] = {{12, "序 号"},     {63, "项  目"},  {132, "阻  抗"},
                 {194, "故障类型"}, {285, "跳  Ａ"}, {358, "跳  Ｂ"},
                 {431, "跳  Ｃ"},   {504, "重  合"}, {577, "永  跳"}};
  for (const auto& c : columns) draw_text(c.x, 33, 0, 0, c.text, TEXT_NORMAL);
  pc::gfx::set_color(8);
  // Nine lines, from y = 77 to 245, separate the ten rows that draw_item_result_rows fills; both
  // routines must keep the same spacing.
  for (int i = 0; i <= 8; ++i) pc::gfx::line(7, 77 + 21 * i, 633, 77 + 21 * i);
}

// Shows at most ten rows ending at `last`: 15 gives items 6 to 15, and 10 or less starts at item
// 1. `last` is cut to row_limit first. `judge` may be null, and its mark is printed only when
// positive.
void draw_item_result_rows(int16_t last, int16_t row_limit, void (*item_columns)(int16_t n, int y),
                           int (*judge)(int16_t n)) {
  if (completed_items <= 0) return;
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const int colour = pc::gfx::get_color();
  fill_rect(7, 60, 633, 268, 9);
  pc::gfx::set_color(8);
  for (int i = 0; i <= 8; ++i) pc::gfx::line(7, 77 + 21 * i, 633, 77 + 21 * i);
  if (last > row_limit) last = row_limit;
  const int first = last <= 10 ? 1 : last - 9;
  for (int n = first; n <= last; ++n) {
    // The row of an invalid item stays blank; the rows after it keep their places.
    if (!item_number_valid(n)) continue;
    const int y = 68 + 21 * (n - first);
    char text[32];
    std::snprintf(text, sizeof text, "%3d", n);
    draw_text(11, y, 0, 0, text, TEXT_SMALL);
    item_columns(int16_t(n), y);
    draw_text(184, y - 8, 0, 0, fault_name_table[test_items[size_t(n)].fault], TEXT_NORMAL);
    const auto& v = item_results[size_t(n)].values;
    for (int k = 0; k < 5; ++k) {
      // Negative values are shown as dashes, as in the text report.
      if (v[size_t(k)] >= 0.0f)
        std::snprintf(text, sizeof text, "%8.2f", double(v[size_t(k)]));
      else
        std::snprintf(text, sizeof text, " -------");
      draw_text(270 + 72 * k, y, 0, 0, text, TEXT_SMALL);
    }
    const int judged = judge ? judge(int16_t(n)) : 0;
    if (judged > 0) {
      std::snprintf(text, sizeof text, "(%1d)", judged);
      draw_text(249, y, 0, 4, text, TEXT_SMALL);
    }
  }
  pc::gfx::set_color(colour);
  if (was_shown) show_pointer();
}

namespace {

// Pointer position last seen by the main loop.
int remembered_x = 0, remembered_y = 0;

}   // namespace

void item_main_loop_pass(void (*handle_key)(int key)) {
  update_clock();
  if (!test_running) scan_inputs();
  redraw_changed_input_lamps();
  follow_pointer_and_clicks(&remembered_x, &remembered_y);
  while (!quit_requested && key_waiting()) handle_key(read_key_code());
}

void item_run_main_loop(void (*handle_key)(int key)) {
  set_hand_pointer();
  move_pointer(30, 440);
  // Actual and remembered position start equal, so the first pass sees no pointer movement.
  pointer_x = remembered_x = 30;
  pointer_y = remembered_y = 440;
  click_armed = 0;
  show_pointer();
  // Takes the present input states as already shown, so that lamps are redrawn only on a later
  // change.
  for (int i = 0; i < INPUT_COUNT; ++i) shown_input_states[size_t(i)] = input_states[size_t(i)];

  while (!quit_requested) item_main_loop_pass(handle_key);

  close_graphics();
}

// ---- the modal results list ------------------------------------------------------------------

namespace {

constexpr int LIST_BUTTON_Y1 = 330, LIST_BUTTON_Y2 = 349;

// Buttons are 60 pixels wide with gaps of 15: button 0 covers x = 135 to 195 and button 1 starts
// at 210. A point in a gap belongs to no button and gives -1.
int list_button_at(int x, int y) {
  for (int i = 0; i < 5; ++i)
    if (x >= 135 + 75 * i && x <= 195 + 75 * i && y >= LIST_BUTTON_Y1 && y <= LIST_BUTTON_Y2)
      return i;
  return -1;
}

// The menu focus on the results item, the one after the program's pages.
void focus_results_item() {
  focus_mode = FOCUS_MENU;
  focus_row = 1;
  // The same number is case 1 in item_activate_menu_item, so Enter on this focus opens the list
  // again.
  focus_column = int16_t(item_page_count() + 1);
  if (program_hooks.place_menu_focus) program_hooks.place_menu_focus();
}

void draw_result_rows(int16_t last) {
  if (item_program->draw_result_rows) item_program->draw_result_rows(last);
}

}   // namespace

const char* const item_result_list_buttons[5] = {"   ↑", "   ↓", "  PgUp", "  PgDn", "   Esc"};

// Runs its own loop until Esc and returns with the whole screen redrawn. `first` is the item
// wanted at the top, but the end of the list is limited to the completed items: with 12 completed
// and first = 5, last is 14, cut to 12, and rows 3 to 12 appear. A value beyond the last item
// therefore shows the final rows.
void item_show_result_list(int16_t first) {
  const ItemFamilyProgram& p = *item_program;
  const bool was_shown = pointer_shown != 0;
  hide_pointer();
  unhighlight_rect(&focus_rect);
  focus_results_item();
  fill_rect(0, 30, 635, 390, 7);
  if (p.draw_result_header) p.draw_result_header();
  int last = first + 9;
  if (last > completed_items) last = completed_items;
  draw_result_rows(int16_t(last));

  show_hint("提示: 按 ↑、↓ 键逐行移动，按 PgUp、PgDn翻页，ESC 键返回 ...");
  for (int i = 0; i < 5; ++i)
    draw_button(135 + 75 * i, LIST_BUTTON_Y1, 195 + 75 * i, LIST_BUTTON_Y2, 7,
                p.result_list_buttons ? p.result_list_buttons[i] : "", 1);
  set_arrow_pointer();
  show_pointer();

  bool hand = false;
  // Starts false so that a button still held from opening the list does nothing. It must be
  // released once before a press counts, and each press acts only once however long it is held.
  bool armed = false;
  for (;;) {
    update_clock();
    read_pointer_state();
    const int over = list_button_at(pointer_x, pointer_y);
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
    // A click takes precedence, and reading stops at the first key that means something; further
    // keys wait for the next pass, so each step is drawn.
    while (action < 0 && key_waiting()) {
      switch (read_key_code()) {
        case KEY_UP: action = 0; break;
        case KEY_DOWN: action = 1; break;
        case KEY_PGUP: action = 2; break;
        case KEY_PGDN: action = 3; break;
        case KEY_ESC: action = 4; break;
        default: break;
      }
    }
    if (action < 0) continue;
    if (action == 4) break;
    switch (action) {
      // `last` does not go below 10 here, which keeps the first page full: 11 goes to 10, and 10
      // stays.
      case 0: last = last > 10 ? last - 1 : 10; break;
      case 1: ++last; break;
      // From 25 the page goes back to 15; from 19 it goes to 10 rather than 9.
      case 2: last = last >= 20 ? last - 10 : 10; break;
      case 3: last += 10; break;
      default: break;
    }
    // Limits every move to the results present. With only 4 results, the 10 set by an upward step
    // becomes 4 again.
    if (last > completed_items) last = completed_items;
    draw_result_rows(int16_t(last));
  }

  hide_pointer();
  unhighlight_rect(&focus_rect);
  if (program_hooks.draw_screen) program_hooks.draw_screen();
  // Comes after the redraw, which would otherwise paint over the menu focus.
  focus_results_item();
  set_hand_pointer();
  if (was_shown) show_pointer();
}
