// qa-rcl: the actions of the nine menu items.
#include "rcl.h"

void rcl_activate_menu_item() {
  const int16_t item = focus_column;
  if (item >= 1 && item <= 5) {
    unhighlight_rect(&focus_rect);
    focus_mode = FOCUS_FIELD;
    if (item == current_page) {
      focus_row = 1;
      focus_column = 1;
      rcl_place_field_focus(1, 1, current_page);
    } else {
      current_page = item;
      open_page();
    }
    return;
  }
  switch (item) {
    case 6:
      current_page = 6;
      rcl_draw_page();
      break;
    case 7:
      // Text reports only: the reclosing test keeps no curve file.
      if (!test_running) view_text_report(rcl_report_names);
      break;
    case 8:
      if (!test_running) rcl_start_test();
      break;
    case 9:
      if (test_running) {
        if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) rcl_end_test();
      } else {
        rcl_ask_leave();
      }
      break;
    default:
      break;
  }
}
