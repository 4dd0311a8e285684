// qa-ws: the actions of the nine menu items.
#include "ws.h"

void ws_activate_menu_item() {
  const int16_t item = focus_column;
  if (item >= 1 && item <= 5) {
    unhighlight_rect(&focus_rect);
    focus_mode = FOCUS_FIELD;
    // Choosing the page already shown only moves the focus to its first field. For another page
    // the number is stored before open_page(), which takes no argument.
    if (item == current_page) {
      focus_row = 1;
      focus_column = 1;
      ws_place_field_focus(1, 1, current_page);
    } else {
      current_page = item;
      open_page();
    }
    return;
  }
  switch (item) {
    case 6:
      current_page = 6;
      ws_draw_page();
      break;
    case 7: {
      // Reports cannot be opened during a test.
      if (test_running) break;
      static const char* const modes[2] = {" 文本方式", " 图形方式"};
      const int mode = pick_from_list(365, 330, 515, 2, modes, 0, 0, " 报告显示方式");
      if (mode == 1)
        view_report_waveform(ws_report_names);
      else
        view_text_report(ws_report_names);
      break;
    }
    case 8:
      if (!test_running) ws_start_test();
      break;
    case 9:
      // The last item has two meanings: it ends a running test after a confirmation, otherwise it
      // asks about leaving the program.
      if (test_running) {
        if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) ws_end_test();
      } else {
        ws_ask_leave();
      }
      break;
    default:
      break;
  }
}
