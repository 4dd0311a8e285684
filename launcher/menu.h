// qa-menu: the launcher. Warning page, the 5 x 5 icon menu and program start with wait.
#pragma once
#include <array>

constexpr int MENU_ROWS = 5, MENU_COLUMNS = 5;
constexpr int MENU_SUB_ROW = 4, MENU_SUB_COLUMN = 4;   // the cell that opens the sub-menu

// Programs of the cells, started from the working directory (nullptr: the sub-menu cell).
extern const std::array<std::array<const char*, MENU_COLUMNS>, MENU_ROWS> menu_programs;
// The sub-menu's entries and their programs.
extern const std::array<const char*, 2> menu_sub_entries;
extern const std::array<const char*, 2> menu_sub_programs;

// Hit box and label strip of a cell, and the exit spot (all inclusive).
struct MenuBox {
  int x1, y1, x2, y2;
};
MenuBox menu_cell_box(int row, int column);
MenuBox menu_strip_box(int row, int column);
constexpr MenuBox MENU_EXIT_SPOT = {560, 58, 600, 68};
// The cell whose hit box holds (x, y): true and row/column set, false between cells.
bool menu_cell_at(int x, int y, int* row, int* column);

// Launcher state.
extern int menu_sel_row, menu_sel_column;
extern int menu_last_x, menu_last_y;
extern bool menu_quit;
extern bool menu_click_armed;
extern void* menu_strip_buffer;

void menu_main();
void menu_launch_cell(int row, int column);
void menu_show_screen();
void menu_load_screen_image(const char* file_name);
// Moves the selection mark from the selected cell to (row, column).
void menu_select_cell(int row, int column);
