// Focus geometry of the fault pages, the nine-item menu bar and the hit tests of the
// state-panel programs.
#include "scheme.h"

namespace {

// Turns page, row, column and menu item numbers into screen rectangles, and turns the pointer
// position back into a focus place. The globals focus_rect, focus_row, focus_column and focus_mode
// hold the one focus of the screen. The old frame has to be taken off while focus_rect still holds
// its place, and only then may focus_rect be overwritten and drawn again. With act at 0 the hit
// tests only tell whether the pointer is over something; otherwise they also move the focus or
// carry out the click. Choosing a menu item then runs from focus_column, with the item numbers
// counted from the program's number of setting pages.
constexpr int PANEL_CELL_Y0 = 68;
// Left and right edges of the three panel columns, both inside the cell; hit test and focus frame
// share them.
const int panel_cell_x[3][2] = {{316, 356}, {366, 451}, {466, 551}};

bool inside(int x, int y, int x1, int y1, int x2, int y2) {
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

void hide_focus() { unhighlight_rect(&focus_rect); }
void show_focus() { highlight_rect(&focus_rect); }

}   // namespace

// ---- page geometry ----------------------------------------------------------------------

int16_t fault_page_columns(int16_t page, int16_t row) {
  // Column 1 is the label, 2 the first field, 3 the second. The rows with 3 must be those that
  // have a second field in the row tables of scheme_pages.cpp, such as impedance rows with
  // magnitude and angle; otherwise a field can't be reached or the focus lands on nothing.
  switch (page) {
    case 1: return row == 1 || row == 7 ? 3 : 2;
    case 3: return row == 2 || row == 7 ? 3 : 2;
    case 5: return row == 4 || row == 5 || row == 6 || row == 8 ? 3 : 2;
    case 2:
    case 4: return 2;
    default: return 1;
  }
}

int16_t fault_page_column_count() { return fault_page_columns(current_page, focus_row); }

void adjust_fault_page_move(int16_t direction) {
  const int16_t rows = program_hooks.page_row_count ? program_hooks.page_row_count() : 1;
  // focus_row already holds the row moved to. In column 3 the move runs on, wrapping at the ends,
  // to the next row with a third column: on page 1 with 7 rows, down from row 1 arrives at row 2
  // and goes on to row 7.
  if ((direction == MOVE_UP || direction == MOVE_DOWN) && focus_column == 3) {
    // The count n ends the search after one full round when no row of the page has a third column.
    for (int n = 0; n < rows && fault_page_columns(current_page, focus_row) < 3; ++n) {
      if (direction == MOVE_UP)
        focus_row = int16_t(focus_row <= 1 ? rows : focus_row - 1);
      else
        focus_row = int16_t(focus_row >= rows ? 1 : focus_row + 1);
    }
  }
  // Catches sideways moves and pages without a third column, so the focus never stays on a missing
  // field.
  if (focus_column == 3 && fault_page_columns(current_page, focus_row) < 3) focus_column = 2;
}

int field1_right_edge(int16_t page, int16_t row) {
  // 286 gives a lone field the full width. The default 186 leaves room for the second field, which
  // starts at 201.
  if (page == 2 && row >= 1 && row <= 7) return 286;
  if (page == 3 && row == 1) return 286;
  if (page == 4 && row >= 1 && row <= 8) return 286;
  if (page == 4 && (row == 9 || row == 10)) return 226;
  return 186;
}

Rect page_field_rect(int16_t page, int16_t row, int16_t column) {
  const int y1 = page_row_y(row);
  // Starts as the label cell; a column other than 2 or 3 keeps it.
  Rect r{11, int16_t(y1), 91, int16_t(y1 + 19)};
  if (column == 2) {
    r.x1 = 101;
    r.x2 = int16_t(field1_right_edge(page, row));
  } else if (column == 3) {
    r.x1 = 201;
    r.x2 = 286;
  }
  return r;
}

void draw_row_label(int row, const char* label, bool live) {
  const int y1 = page_row_y(row);
  draw_button(11, y1, 91, y1 + 19, 11, label, live ? 1 : 0);
}

void draw_row_field(int row, int x1, int x2, const char* text, int colour) {
  const int y1 = page_row_y(row);
  draw_value_field(x1, y1, x2, y1 + 19, text, colour);
}

// ---- menu bar ----------------------------------------------------------------------------

Rect menu_bar_button_rect(int16_t items, int item) {
  // The items before the last two stand 55 pixels apart: item 1 covers 5 to 55, item 2 covers 60
  // to 110. With 9 items, 8 and 9 are the wider pair at 510 to 570 and 575 to 635.
  if (item >= 1 && item <= items - 2)
    return Rect{int16_t(5 + 55 * (item - 1)), MENU_Y1, int16_t(55 * item), MENU_Y2};
  const int j = item == items - 1 ? 0 : 1;
  return Rect{int16_t(510 + 65 * j), MENU_Y1, int16_t(570 + 65 * j), MENU_Y2};
}

void place_menu_bar_focus(int16_t items) {
  // Stepping past either end wraps round. The old frame must be off before this call, since
  // focus_rect is replaced here.
  if (focus_column > items) focus_column = 1;
  if (focus_column < 1) focus_column = items;
  focus_rect = menu_bar_button_rect(items, focus_column);
  show_focus();
}

int16_t hit_menu_bar_button(int16_t act, int16_t items, void (*place_menu_focus)()) {
  const int x = pointer_x, y = pointer_y;
  if (y < MENU_Y1 || y > MENU_Y2) return 0;
  int item = 0;
  // These bounds repeat those of menu_bar_button_rect and must change with them. A pointer in a
  // gap, such as x 57, hits nothing.
  for (int k = 1; k <= items - 2 && !item; ++k)
    if (x >= 5 + 55 * (k - 1) && x <= 55 * k) item = k;
  for (int j = 0; j < 2 && !item; ++j)
    if (x >= 510 + 65 * j && x <= 570 + 65 * j) item = items - 1 + j;
  if (!item) return 0;
  if (act) {
    // Has to come before place_menu_focus, which overwrites the rectangle of the old frame.
    hide_focus();
    focus_row = 1;
    focus_column = int16_t(item);
    focus_mode = FOCUS_MENU;
    place_menu_focus();
  }
  return 1;
}

Rect menu_button_rect(int item) { return menu_bar_button_rect(9, item); }

void place_menu_focus_of_nine() { place_menu_bar_focus(9); }

void next_page_of_five() { next_setting_page(5, place_menu_focus_of_nine); }

void step_setting_page(int delta) {
  // A delta of 0 also goes forward.
  if (delta < 0)
    previous_page();
  else
    program_hooks.next_page();
}

void enter_panel_focus() {
  hide_focus();
  focus_mode = FOCUS_PANEL;
  focus_row = 1;
  focus_column = 1;
  // The same rectangle as panel_cell_rect(1, 1).
  focus_rect = Rect{316, 68, 356, 87};
  show_focus();
}

// ---- hit tests ------------------------------------------------------------------------------

int16_t hit_menu_button_of_nine(int16_t act) {
  return hit_menu_bar_button(act, 9, place_menu_focus_of_nine);
}

int16_t hit_lamps_and_state_arrows(int16_t act) {
  const StatePanelProgram& program = *state_panel_program;
  // Unlike the menu and cell tests, this one returns 1 only for a probe; a click that was carried
  // out returns 0.
  if (hit_output_or_running_lamp(act, program.start_test, program.end_test)) return act ? 0 : 1;
  const int x = pointer_x, y = pointer_y;
  const bool left = inside(x, y, 310, 245, 355, 264);
  const bool right = inside(x, y, 585, 245, 630, 264);
  if (left || right) {
    if (!act) return 1;
    step_panel_state(left ? -1 : 1);
    // The frame comes off before the panel is redrawn and goes back on top of the new drawing.
    hide_focus();
    draw_state_panel();
    show_focus();
    return 0;
  }
  if (inside(x, y, 550, 266, 630, 285)) {
    if (!act) return 1;
    // While a test runs the click is taken but the focus stays where it is.
    if (!test_running) enter_panel_focus();
    return 0;
  }
  return 0;
}

Rect panel_cell_rect(int row, int column) {
  // A column outside 1 to 3 falls back to the first, so the table is never read out of bounds.
  const int c = column >= 1 && column <= 3 ? column - 1 : 0;
  const int16_t y1 = int16_t(PANEL_CELL_Y0 + 24 * (row - 1));
  return Rect{int16_t(panel_cell_x[c][0]), y1, int16_t(panel_cell_x[c][1]), int16_t(y1 + 19)};
}

int16_t hit_panel_cell_of(int16_t act, int rows) {
  const int x = pointer_x, y = pointer_y;
  for (int row = 1; row <= rows; ++row) {
    const int y1 = PANEL_CELL_Y0 + 24 * (row - 1);
    // Cells are 20 pixels high at a pitch of 24, so row 1 covers y 68 to 87 and 88 to 91 belongs
    // to no row.
    if (y < y1 || y > y1 + 19) continue;
    for (int c = 0; c < 3; ++c) {
      if (x < panel_cell_x[c][0] || x > panel_cell_x[c][1]) continue;
      if (act) {
        focus_row = int16_t(row);
        focus_column = int16_t(c + 1);
        focus_mode = FOCUS_PANEL;
        hide_focus();
        focus_rect = panel_cell_rect(row, c + 1);
        show_focus();
      }
      return 1;
    }
  }
  return 0;
}

int16_t hit_panel_cell_of_seven(int16_t act) { return hit_panel_cell_of(act, 7); }

// ---- menu items ---------------------------------------------------------------------------------

void activate_state_panel_menu_item() {
  const StatePanelProgram& program = *state_panel_program;
  const int16_t item = focus_column;
  const int16_t pages = program.setting_pages;
  // With 5 setting pages the items are 1 to 5 for the pages, then 6 to 9 for the four below, which
  // fits the nine-item bar.
  if (item >= 1 && item <= pages) {
    open_page_from_menu(item);
    return;
  }
  if (item == pages + 1) {
    // Set before the call, because the draw_page hook takes no page argument.
    current_page = int16_t(pages + 1);
    program_hooks.draw_page();
  } else if (item == pages + 2) {
    if (test_running) return;
    // An x of 0 means the program offers no choice of report form and goes straight to the text.
    if (program.report_mode_x == 0) {
      view_text_report(*program.report_names);
      return;
    }
    static const char* const modes[2] = {" 文本方式", " 图形方式"};
    const int x = program.report_mode_x;
    const int mode = pick_from_list(x, 330, x + 150, 2, modes, 0, 0, " 报告显示方式");
    // Only choice 1 gives the waveform; any other result of the list gives the text report.
    if (mode == 1)
      view_report_waveform(*program.report_names);
    else
      view_text_report(*program.report_names);
  } else if (item == pages + 3) {
    if (!test_running) program.start_test();
  } else if (item == pages + 4) {
    // The last item has two meanings: it ends a running test after a question, and otherwise asks
    // about leaving.
    if (test_running) {
      if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) program.end_test();
    } else {
      ask_leave_state_panel_program();
    }
  }
}
