// qa-rpl: start-up, the main loop, the main screen, and the program's hover and click
// dispatch (the page fields, the waveform cursors, the menu bar, the lamps).
#include <cstdio>

#include "pc/pc.h"
#include "replay.h"

namespace {

// The pointer position at the last pass that saw a move. main_loop_pass does its hover and cursor
// work only when the new position differs from it, and replay_main passes both addresses to
// home_menu_focus_and_pointer before the loop begins.
int remembered_x = 0, remembered_y = 0;

using HitTest = int16_t (*)(int16_t act);

// The hit tests in the order the program asks them; the first nonzero answer wins.
int16_t first_hit(int16_t act) {
  // The table is built at each call because the waveform cursors can be hit only on page 3; on
  // other pages their entry is null and the loop skips it. An act of 0 asks what lies under the
  // pointer, while 1 also lets the page field and menu tests move the focus.
  const HitTest tests[4] = {replay_hit_page_field,
                            current_page == 3 ? replay_hit_wave_cursor : nullptr,
                            replay_hit_menu_button, hit_output_and_run_lamps};
  for (HitTest hit : tests) {
    if (!hit) continue;
    const int16_t result = hit(act);
    if (result != 0) return result;
  }
  return 0;
}

bool cursor_keys_active() { return current_page == 3 && cursor_focus != 0; }

void handle_key(int key) {
  const bool menu = focus_mode == FOCUS_MENU;
  switch (key) {
    case KEY_ENTER:
      if (menu)
        replay_activate_menu_item();
      else
        edit_focused_field();
      break;
    case KEY_ESC:
      // Esc backs out one level at a time: a focused waveform cursor is let go first, otherwise a
      // field gives the focus to the menu item of the current page, and from the menu the program
      // asks whether to leave.
      if (menu) {
        replay_ask_leave();
      } else if (cursor_keys_active()) {
        cursor_focus = 0;
        show_hint("");
      } else {
        focus_menu_item(current_page);
      }
      break;
    case KEY_F1: show_help(); break;
    case KEY_F9: replay_start(); break;
    case KEY_UP:
    case KEY_DOWN:
      if (!menu) move_field_focus(key == KEY_UP ? MOVE_UP : MOVE_DOWN);
      break;
    case KEY_LEFT:
    case KEY_RIGHT:
      if (menu)
        move_menu_focus(key == KEY_LEFT ? -1 : 1, 4);
      else if (cursor_keys_active())
        replay_move_focused_cursor(key == KEY_LEFT ? -1.0f : 1.0f);
      else
        move_field_focus(key == KEY_LEFT ? MOVE_LEFT : MOVE_RIGHT);
      break;
    case KEY_PGUP:
    case KEY_PGDN:
      if (cursor_keys_active()) {
        // The page keys move a focused cursor by 100 where the arrow keys move it by 1. Pages turn
        // only while cursor_focus is 0.
        replay_move_focused_cursor(key == KEY_PGUP ? -100.0f : 100.0f);
      } else if (cursor_focus == 0) {
        if (key == KEY_PGUP)
          previous_page();
        else
          next_page_of_four();
      }
      break;
    default: break;
  }
}

void main_loop_pass() {
  update_clock();
  replay_keep_trigger_ahead();
  scan_inputs();
  redraw_changed_input_lamps();
  read_pointer_state();
  if (pointer_x != remembered_x || pointer_y != remembered_y) {
    remembered_x = pointer_x;
    remembered_y = pointer_y;
    replay_track_mouse_hover();
    if (current_page == 3 && cursor_focus != 0) replay_cursor_follow_mouse();
  }
  if (left_button && click_armed) {
    // The click is disarmed before the dispatch and armed again only once both buttons are up, so
    // holding a button down does not repeat the action.
    click_armed = 0;
    replay_dispatch_mouse_click();
  }
  // The pass waits here for the release, so the clock, the input scan and the keys stand still
  // while a button is held.
  while (left_button || right_button) {
    read_pointer_state();
    click_armed = 0;
  }
  click_armed = 1;
  while (!quit_requested && key_waiting()) handle_key(read_key_code());
}

}   // namespace

void replay_track_mouse_hover() {
  if (first_hit(0) != 0)
    set_pointer_shape(&hand_pointer, 5, 0);
  else
    set_pointer_shape(&arrow_pointer, 0, 0);
}

void replay_dispatch_mouse_click() {
  // Only an answer of 1 leads to an action here. For a page field the test has already moved the
  // focus to the clicked cell, so the field that is edited is the one under the pointer.
  if (first_hit(1) != 1) return;
  if (focus_mode == FOCUS_MENU)
    replay_activate_menu_item();
  else if (focus_mode == FOCUS_FIELD)
    edit_focused_field();
}

void replay_draw_screen() {
  // The state is remembered so that a pointer hidden on entry stays hidden after the drawing.
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  draw_screen_background("ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  故障再现", 5.70);
  static const char* const labels[6] = {"文件打开",  "通道设置", "ＵＩ波形",
                                        "试验设置 ", "试验 F9",  "退出ESC"};
  for (int item = 1; item <= 6; ++item) {
    const Rect r = replay_menu_rect(item);
    draw_button(r.x1, r.y1, r.x2, r.y2, 11, labels[item - 1], 1);
  }
  replay_draw_page();
  for (int i = 0; i < INPUT_COUNT; ++i) draw_input_lamp(i);
  show_outputs();
  draw_running_lamp();
  redraw_status_clock();
  if (was_shown) show_pointer();
}

const RunLampProgram replay_program = {
    .frame = {.hooks = {.main = replay_main,
                        .draw_screen = replay_draw_screen,
                        .draw_page = replay_draw_page,
                        .place_menu_focus = replay_place_menu_focus,
                        .activate_menu_item = replay_activate_menu_item,
                        .next_page = next_page_of_four,
                        .adjust_field_move = replay_adjust_field_move,
                        .page_row_count = replay_page_row_count,
                        .page_column_count = replay_page_column_count,
                        .place_field_focus = replay_place_field_focus,
                        .edit_field = replay_edit_field,
                        .hit_page_field = replay_hit_page_field,
                        .hit_menu_button = replay_hit_menu_button,
                        .timer_isr = replay_timer_isr},
              .help_file = "HELP\\qa-rpl.hlp",   // the replay's own manual
              .lamps = {.x = 145,
                        .y_upper = 350,
                        .y_lower = 375,
                        .output_x = 325,
                        .output_y = 360,
                        .running_y = 360}},
    .run_lamp = {.start_test = replay_start, .end_test = replay_stop},
};


void replay_set_start_values() {
  std::snprintf(comtrade_config.cfg_name, sizeof comtrade_config.cfg_name, ".");
  std::snprintf(comtrade_config.dat_name, sizeof comtrade_config.dat_name, ".");
  replay_reset_record();
  record_state = RECORD_NONE;
  record_end_ms = 1000.0f;
  view_start_ms = 0.0f;
  view_end_ms = 1000.0f;
  cursor_one_ms = 0.0f;
  cursor_two_ms = 500.0f;
  cursor_focus = 0;
  pt_ratio = 1.0f;
  ct_ratio = 1.0f;
  start_mode = START_BY_KEY;
  gps_serial_settings = SerialPortSettings{0, 0, 0, 0, 0};
  gps_sync_state = GPS_NOT_SYNCED;
  default_trigger_time();
  compute_tick_period_ms();
  range_bits = RANGE_BITS_HIGH;   // every latch carries both range bits
  for (int i = 0; i < INPUT_COUNT; ++i) {
    // The live and the shown state start equal, so a later difference between them means an input
    // has changed.
    input_states[i] = 0;
    shown_input_states[size_t(i)] = 0;
    input_enables[size_t(i)] = 1;
  }
  outputs_on = 0;
  test_running = 0;
  current_page = 1;
  focus_mode = FOCUS_MENU;
  focus_row = 1;
  focus_column = 1;
  quit_requested = 0;
}

int replay_main(int, char**) {
  install_run_lamp_program(replay_program);
  int data = 0, control = 0, status = 0;
  // The port search comes before open_graphics, so the failure message is still printed as text
  // and there is no graphics mode to close.
  if (!find_lpt_port(&data, &control, &status)) {
    pc::text_print("No LPT is Available! \n");
    pc::dos_exit(EXIT_NO_LPT);
  }
  // The structure takes the status port before the control port, while find_lpt_port fills in
  // control before status; keep the two orders apart when editing.
  lpt_ports = LptPorts{int16_t(data), int16_t(status), int16_t(control)};
  open_font_file();
  open_graphics();
  set_program_palette();
  init_pointer();
  if (!replay_alloc_cursor_strips()) {
    warn_no_memory();
    close_graphics();
    return 0;
  }
  // The values must be set before the first drawing, which reads the current page, the record
  // state and the lamp states.
  replay_set_start_values();
  replay_draw_screen();
  home_menu_focus_and_pointer(&remembered_x, &remembered_y);

  while (!quit_requested) main_loop_pass();

  replay_free_cursor_strips();
  close_graphics();
  return 0;
}
