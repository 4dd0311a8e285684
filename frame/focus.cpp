// Keyboard focus over the paged work area, through the program's hooks.
#include "frame.h"

ProgramHooks program_hooks = {};

void install_program(const ProgramDescription& program) {
  program_hooks = program.hooks;
  help_file_path = program.help_file;
  install_lamps(program.lamps);
}

int16_t focus_mode = FOCUS_MENU;
int16_t focus_row = 1;
int16_t focus_column = 1;
int16_t current_page = 1;
Rect focus_rect = {0, 0, 0, 0};

namespace {

int16_t row_count() {
  int16_t n = program_hooks.page_row_count ? program_hooks.page_row_count() : 1;
  return n < 1 ? 1 : n;
}

int16_t column_count() {
  int16_t n = program_hooks.page_column_count ? program_hooks.page_column_count() : 1;
  return n < 1 ? 1 : n;
}

// The wrap test of one move: a row or column pushed past an end comes in at the other.
void wrap_focus(int16_t direction, int16_t rows, int16_t columns) {
  switch (direction) {
    case MOVE_UP:
      if (focus_row < 1) focus_row = rows;
      break;
    case MOVE_DOWN:
      if (focus_row > rows) focus_row = 1;
      break;
    case MOVE_LEFT:
      if (focus_column < 1) focus_column = columns;
      break;
    case MOVE_RIGHT:
      if (focus_column > columns) focus_column = 1;
      break;
    default: break;
  }
}

void place_field(int16_t row, int16_t column) {
  if (program_hooks.place_field_focus) program_hooks.place_field_focus(row, column, current_page);
}

void draw_page() {
  if (program_hooks.draw_page) program_hooks.draw_page();
}

// PgUp/PgDn onto `page`: with the focus in the menu bar it follows onto the page's item
// (`place_menu_focus`) and the page is drawn; in a page the new page opens.
void turn_to_page(int16_t page, void (*place_menu_focus)()) {
  if (page == current_page) return;
  current_page = page;
  unhighlight_rect(&focus_rect);
  if (focus_mode == FOCUS_MENU) {
    focus_column = current_page;
    if (place_menu_focus) place_menu_focus();
    draw_page();
  } else {
    open_page();
  }
}

}   // namespace

void move_field_focus(int16_t direction) {
  // The column count is that of the row focused before the move.
  int16_t rows = row_count();
  int16_t columns = column_count();
  unhighlight_rect(&focus_rect);
  bool valid = direction >= MOVE_UP && direction <= MOVE_RIGHT;
  if (valid) {
    switch (direction) {
      case MOVE_UP: --focus_row; break;
      case MOVE_DOWN: ++focus_row; break;
      case MOVE_LEFT: --focus_column; break;
      case MOVE_RIGHT: ++focus_column; break;
    }
    wrap_focus(direction, rows, columns);
    if (program_hooks.adjust_field_move) program_hooks.adjust_field_move(direction);
    wrap_focus(direction, rows, columns);
  }
  place_field(focus_row, focus_column);
}

void previous_page() {
  turn_to_page(current_page > 1 ? int16_t(current_page - 1) : int16_t(1),
               program_hooks.place_menu_focus);
}

void next_setting_page(int16_t last_page, void (*place_menu_focus)()) {
  turn_to_page(current_page < last_page ? int16_t(current_page + 1) : last_page,
               place_menu_focus);
}

void open_page() {
  focus_row = 1;
  focus_column = 1;
  draw_page();
  place_field(1, 1);
}

void open_page_from_menu(int16_t page) {
  unhighlight_rect(&focus_rect);
  focus_mode = FOCUS_FIELD;
  if (page == current_page) {
    focus_row = 1;
    focus_column = 1;
    place_field(1, 1);
  } else {
    current_page = page;
    open_page();
  }
}

void focus_menu_item(int16_t item) {
  unhighlight_rect(&focus_rect);
  focus_mode = FOCUS_MENU;
  focus_row = 1;
  focus_column = item;
  if (program_hooks.place_menu_focus) program_hooks.place_menu_focus();
}

void move_menu_focus(int16_t delta, int16_t page_items) {
  unhighlight_rect(&focus_rect);
  focus_column = int16_t(focus_column + delta);
  if (program_hooks.place_menu_focus) program_hooks.place_menu_focus();
  if (focus_column >= 1 && focus_column <= page_items && focus_column != current_page) {
    current_page = focus_column;
    draw_page();
  }
}

void redraw_page() {
  unhighlight_rect(&focus_rect);
  draw_page();
  highlight_rect(&focus_rect);
}
