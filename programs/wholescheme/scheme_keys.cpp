// The keys and the main loop pass of the state-panel programs.
#include "scheme.h"

// Turns keys and mouse activity into actions for the state-panel programs, reaching what differs
// between them through state_panel_program. state_panel_main_pass updates the clock, inputs, lamps
// and pointer, then hands each waiting key to handle_state_panel_key, which chooses by key,
// focus_mode and whether a test is running.
int remembered_pointer_x = 0, remembered_pointer_y = 0;

namespace {

void hide_focus() { unhighlight_rect(&focus_rect); }
void show_focus() { highlight_rect(&focus_rect); }

// The frame comes off before the panel is drawn and goes back last, so the drawing can't cover it.
void panel_step_redraw(int delta) {
  step_panel_state(delta);
  hide_focus();
  state_panel_program->draw_state_panel();
  show_focus();
}

}   // namespace

void move_panel_row_of_seven(int delta) {
  // Must come before focus_rect changes, because the frame is removed at the rectangle's present
  // position.
  hide_focus();
  focus_row = int16_t(focus_row + delta);
  // Rows wrap round: a step down from 7 gives 8, which becomes 1.
  if (focus_row < 1) focus_row = 7;
  if (focus_row > 7) focus_row = 1;
  // Rows are 24 pixels apart and 19 high, so row 3 runs from 68 + 48 = 116 to 135.
  focus_rect.y1 = int16_t(68 + 24 * (focus_row - 1));
  focus_rect.y2 = int16_t(focus_rect.y1 + 19);
  show_focus();
}

void move_panel_column_of_seven(int delta) {
  // Left and right edges of columns 1 to 3. A step left from column 1 wraps to 3 and takes 466 to
  // 551.
  static const int16_t x[3][2] = {{316, 356}, {366, 451}, {466, 551}};
  hide_focus();
  focus_column = int16_t(focus_column + delta);
  if (focus_column < 1) focus_column = 3;
  if (focus_column > 3) focus_column = 1;
  focus_rect.x1 = x[focus_column - 1][0];
  focus_rect.x2 = x[focus_column - 1][1];
  show_focus();
}

void handle_state_panel_key(int key) {
  const StatePanelProgram& program = *state_panel_program;
  const int mode = focus_mode;
  switch (key) {
    case KEY_TAB:
      if (!test_running) enter_panel_focus();
      break;
    case KEY_ENTER:
      if (mode == FOCUS_MENU)
        program_hooks.activate_menu_item();
      else
        edit_focused_field();
      break;
    case KEY_ESC:
      // Esc backs out one level at a time: from a field or the panel to the menu, and only from
      // there to ending the test or leaving.
      if (mode != FOCUS_MENU) {
        focus_menu_item(current_page);
      } else if (test_running) {
        if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) program.end_test();
      } else {
        ask_leave_state_panel_program();
      }
      break;
    case KEY_F1:
      if (!test_running) show_help();
      break;
    case KEY_F9:
      if (!test_running) program.start_test();
      break;
    case KEY_F10:
      if (!test_running && results_unsaved &&
          ask_yes_no("结果存盘", "确认：将当前的试验结果存盘 ?", 1) == 1)
        program.save_results();
      break;
    case KEY_UP:
      if (mode == FOCUS_FIELD)
        move_field_focus(MOVE_UP);
      else if (mode == FOCUS_MENU)
        panel_step_redraw(-1);
      else
        program.panel_row_move(-1);
      break;
    case KEY_DOWN:
      if (mode == FOCUS_FIELD)
        move_field_focus(MOVE_DOWN);
      else if (mode == FOCUS_MENU)
        panel_step_redraw(1);
      else
        program.panel_row_move(1);
      break;
    case KEY_LEFT:
      if (mode == FOCUS_FIELD)
        move_field_focus(MOVE_LEFT);
      else if (mode == FOCUS_MENU)
        move_menu_focus(-1, state_panel_program->setting_pages);
      else
        program.panel_column_move(-1);
      break;
    case KEY_RIGHT:
      if (mode == FOCUS_FIELD)
        move_field_focus(MOVE_RIGHT);
      else if (mode == FOCUS_MENU)
        move_menu_focus(1, state_panel_program->setting_pages);
      else
        program.panel_column_move(1);
      break;
    // In the panel the arrows move between rows, so the page keys step the state there, as up and
    // down do from the menu.
    case KEY_PGUP:
      if (mode == FOCUS_PANEL)
        panel_step_redraw(-1);
      else
        program.page_key(-1);
      break;
    case KEY_PGDN:
      if (mode == FOCUS_PANEL)
        panel_step_redraw(1);
      else
        program.page_key(1);
      break;
    default: break;
  }
}

void follow_pointer_and_clicks(int* remembered_x, int* remembered_y) {
  read_pointer_state();
  if (pointer_x != *remembered_x || pointer_y != *remembered_y) {
    *remembered_x = pointer_x;
    *remembered_y = pointer_y;
    track_mouse_hover();
  }
  if (left_button && click_armed) {
    // Disarmed before the dispatch, so the flag is already off while the click is handled.
    click_armed = 0;
    dispatch_mouse_click();
  }
  // Waits until both buttons are up, so one press gives one click; the main pass stands still
  // meanwhile.
  while (left_button || right_button) {
    read_pointer_state();
    click_armed = 0;
  }
  click_armed = 1;
}

// quit_requested is tested before each key, so keys queued behind the one that quits stay unread.
void state_panel_main_pass() {
  update_clock();
  if (state_panel_program->each_pass) state_panel_program->each_pass();
  if (!test_running) scan_inputs();
  redraw_changed_input_lamps();
  follow_pointer_and_clicks(&remembered_pointer_x, &remembered_pointer_y);
  while (!quit_requested && key_waiting()) handle_state_panel_key(read_key_code());
}
