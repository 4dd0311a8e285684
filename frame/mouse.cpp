// Mouse dispatch through the program's hit tests, the stop request and the help file.
#include "frame.h"
#include "pc/dos.h"

int pointer_x = 0, pointer_y = 0;
char left_button = 0, right_button = 0;
uint8_t click_armed = 0;
const char* help_file_path = "HELP\\qa-ws.hlp";

namespace {

using HitTest = int16_t (*)(int16_t act);

// The four hit tests in the order the frame asks them; the first nonzero answer wins.
int16_t first_hit(int16_t act) {
  const HitTest tests[] = {program_hooks.hit_page_field, program_hooks.hit_menu_button,
                           program_hooks.hit_panel_button, program_hooks.hit_panel_cell};
  for (HitTest hit : tests) {
    if (hit == nullptr) continue;
    int16_t result = hit(act);
    if (result != 0) return result;
  }
  return 0;
}

bool inside_stop_area(int x, int y) {
  return x >= RUNNING_LAMP_X1 && x <= RUNNING_LAMP_X2 && y >= lamp_layout.running_y &&
         y <= lamp_layout.running_y + RUNNING_LAMP_HEIGHT;
}

}   // namespace

void read_pointer_state() {
  // With no mouse read_pointer writes nothing back: the last position stays, and the
  // buttons must not keep a press that was read before.
  left_button = 0;
  right_button = 0;
  read_pointer(&pointer_x, &pointer_y, &left_button, &right_button);
}

void track_mouse_hover() {
  if (first_hit(0) != 0) {
    set_pointer_shape(&hand_pointer, 5, 0);
  } else {
    set_pointer_shape(&arrow_pointer, 0, 0);
  }
}

void dispatch_mouse_click() {
  if (first_hit(1) != 1) return;
  if (focus_mode == FOCUS_MENU) {
    if (program_hooks.activate_menu_item) program_hooks.activate_menu_item();
    return;
  }
  if (focus_mode != FOCUS_FIELD && focus_mode != FOCUS_PANEL) return;
  edit_focused_field();
}

void edit_focused_field() {
  // Hide and show the same frame: the column is taken once, before the edit.
  const bool framed = focus_column != 1;
  if (framed) unhighlight_rect(&focus_rect);
  if (program_hooks.edit_field) program_hooks.edit_field();
  if (framed) highlight_rect(&focus_rect);
}

int16_t poll_stop_request() {
  read_pointer_state();
  bool inside = inside_stop_area(pointer_x, pointer_y);
  if (inside) {
    set_pointer_shape(&hand_pointer, 5, 0);
  } else {
    set_pointer_shape(&arrow_pointer, 0, 0);
  }
  if (inside && left_button && click_armed) {
    click_armed = 0;
    return 1;
  }
  // A held button is one click; the loop is not held up until it is released.
  click_armed = (left_button || right_button) ? 0 : 1;
  int16_t stop = 0;
  while (key_waiting()) {
    if (read_key_code() == KEY_ESC) stop = 1;
  }
  return stop;
}

void show_help() {
  bool was_shown = pointer_shown != 0;
  pc::FindData found;
  if (help_file_path == nullptr || pc::find_first(help_file_path, 0, found) != 0) {
    beep(0);
    ask_yes_no("帮助显示", "对不起，没有找到帮助文件 !", 1);
    return;
  }
  hide_pointer();
  view_text_file(help_file_path);
  if (program_hooks.draw_screen) program_hooks.draw_screen();
  highlight_rect(&focus_rect);
  move_pointer(pointer_x, pointer_y);
  set_pointer_shape(&hand_pointer, 5, 0);
  if (was_shown) show_pointer();
}
