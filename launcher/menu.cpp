// qa-menu: start of the mouse driver, the warning page, the icon menu and program start.
#include "launcher/menu.h"

#include <cstdio>
#include <vector>

#include "launcher/menu_toolkit.h"
#include "pc/pc.h"

namespace gfx = pc::gfx;

// Indexed [row][column] in step with menu_cell_box. The one nullptr sits at (4, 4), which is
// MENU_SUB_ROW and MENU_SUB_COLUMN, so menu_launch_cell takes the name from menu_sub_programs
// there.
const std::array<std::array<const char*, MENU_COLUMNS>, MENU_ROWS> menu_programs = {{
    {"unit-01.exe", "unit-02.exe", "unit-03.exe", "unit-04.exe", "unit-05.exe"},
    {"qa-ws.exe", "qa-ds.exe", "qa-zsq.exe", "qa-st.exe", "qa-seq.exe"},
    {"unit-06.exe", "unit-07.exe", "unit-08.exe", "unit-09.exe", "qa-sat.exe"},
    {"unit-10.exe", "unit-11.exe", "unit-12.exe", "unit-13.exe", "unit-14.exe"},
    {"unit-15.exe", "qa-rcl.exe", "qa-swg.exe", "qa-rpl.exe", nullptr},
}};

// Entry i starts menu_sub_programs[i], so both arrays keep the same order, and the entry count 2
// is repeated as a literal in menu_launch_cell.
const std::array<const char*, 2> menu_sub_entries = {
    " VORNA 测试仪硬件参数设置",
    " 工频变化量阻抗继电器定值校验",
};
const std::array<const char*, 2> menu_sub_programs = {"qa-aux2.exe", "qa-dlz.exe"};

int menu_sel_row = 0, menu_sel_column = 0;
int menu_last_x = 500, menu_last_y = 400;
bool menu_quit = false;
// False until the main loop has seen the buttons released once, so a press carried over from
// before the menu appeared does not count as a click.
bool menu_click_armed = false;
void* menu_strip_buffer = nullptr;

// The unmarked strip of the selected cell is in the buffer.
static bool strip_saved = false;

// Cells repeat every 100 pixels across and 65 down: (0, 1) covers x 180 to 248 and y 100 to 144.
// The gaps between the boxes belong to no cell.
MenuBox menu_cell_box(int row, int column) {
  return {80 + 100 * column, 100 + 65 * row, 148 + 100 * column, 144 + 65 * row};
}

// Reaches two pixels right of the hit box and one below it. Every strip measures 71 x 16, which is
// why one buffer sized for cell (0, 0) serves them all.
MenuBox menu_strip_box(int row, int column) {
  return {80 + 100 * column, 130 + 65 * row, 150 + 100 * column, 145 + 65 * row};
}

static bool inside(const MenuBox& b, int x, int y) {
  return x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2;
}

bool menu_cell_at(int x, int y, int* row, int* column) {
  for (int r = 0; r < MENU_ROWS; ++r)
    for (int c = 0; c < MENU_COLUMNS; ++c)
      if (inside(menu_cell_box(r, c), x, y)) {
        *row = r;
        *column = c;
        return true;
      }
  return false;
}

// Saves the unmarked strip of the selected cell and draws it inverted there.
static void mark_selected_strip() {
  strip_saved = false;
  if (menu_strip_buffer == nullptr) return;
  const MenuBox s = menu_strip_box(menu_sel_row, menu_sel_column);
  // The read must come before the inverted write: the buffer then holds the plain picture, which
  // menu_select_cell puts back later.
  gfx::get_image(s.x1, s.y1, s.x2, s.y2, menu_strip_buffer);
  gfx::put_image(s.x1, s.y1, menu_strip_buffer, gfx::NOT_PUT);
  strip_saved = true;
}

void menu_select_cell(int row, int column) {
  const bool was_shown = menu_pointer_shown != 0;
  // The pointer has to be off the screen here, or its pixels would be saved with the strip and
  // reappear when it is restored.
  menu_hide_pointer();
  // Runs before the selection variables change, because the old strip's position is computed from
  // them.
  if (strip_saved) {
    const MenuBox old = menu_strip_box(menu_sel_row, menu_sel_column);
    gfx::put_image(old.x1, old.y1, menu_strip_buffer, gfx::COPY_PUT);
  }
  menu_sel_row = row;
  menu_sel_column = column;
  mark_selected_strip();
  if (was_shown) menu_show_pointer();
}

void menu_load_screen_image(const char* file_name) {
  // A missing or short file leaves the rest of the screen as it is (black after a fresh
  // start of graphics).
  FILE* f = pc::dos_fopen(file_name, "rb");
  constexpr size_t PLANE_BYTES = 38400;
  std::vector<uint8_t> plane(PLANE_BYTES);
  // The file holds four planes one after another, each 640 x 480 / 8 = 38400 bytes. Plane k
  // carries bit k of the pixels' colour numbers, and the mask 1 << k limits the write to that
  // plane.
  for (int k = 0; k < 4 && f != nullptr; ++k) {
    pc::out_port(0x3C4, 2);
    pc::out_port(0x3C5, uint8_t(1 << k));
    const size_t got = std::fread(plane.data(), 1, PLANE_BYTES, f);
    gfx::video_write_block(0, plane.data(), got);
    if (got < PLANE_BYTES) break;
  }
  if (f != nullptr) std::fclose(f);
  // Enables all four planes again; otherwise later drawing would reach just the plane loaded last.
  pc::out_port(0x3C5, 0x0F);
}

void menu_show_screen() {
  menu_open_graphics();
  menu_init_pointer();
  menu_hide_pointer();
  menu_load_screen_image("init.ini");
  // The strip buffer is allocated once and kept; when it cannot be had the menu works
  // without the mark and asks again next time.
  if (menu_strip_buffer == nullptr) {
    const MenuBox s = menu_strip_box(0, 0);
    menu_strip_buffer = gfx::alloc_image(gfx::image_size(s.x1, s.y1, s.x2, s.y2));
  }
  // Follows the picture load, since the strip is read back from the screen, and precedes showing
  // the pointer.
  mark_selected_strip();
  menu_move_pointer(menu_last_x, menu_last_y);
  menu_click_armed = false;
  menu_show_pointer();
  menu_quit = false;
}

void menu_launch_cell(int row, int column) {
  const char* program = menu_programs[row][column];
  if (row == MENU_SUB_ROW && column == MENU_SUB_COLUMN) {
    bool no_memory = false;
    const int choice = menu_pick_from_list_checked(180, 140, 450, 2, menu_sub_entries.data(), 0, 0,
                                                   "请选择专用测试的项目：", &no_memory);
    // Esc, or a box that could not be shown: nothing is started.
    if (choice < 0 || no_memory) return;
    program = menu_sub_programs[choice];
  }
  if (program == nullptr) return;
  menu_close_graphics();
  // The result is not looked at: a program that cannot be started also leads back to the menu.
  pc::spawn_wait(program, nullptr);
  menu_show_screen();
}

// The warning page over the title picture. Returns when the operator goes on; Esc ends
// the launcher.
static void show_warning_page() {
  menu_load_screen_image("cover.ini");
  menu_fill_rect(50, 140, 400, 330, 14);
  menu_fill_rect(53, 143, 397, 327, 1);
  menu_draw_text(65, 160, 1, 14, "提示：测试仪使用前，请确认：", 1);
  menu_draw_text(65, 190, 1, 14, "  １、地线插孔（电源开关旁）必须可靠接地；", 1);
  menu_draw_text(65, 215, 1, 14, "  ２、红色 Power 键（面版上）按下；", 1);
  menu_draw_text(65, 240, 1, 14, "  ３、开入量外接带电位接点时，正电源侧应接于", 1);
  menu_draw_text(65, 260, 1, 14, "      公共端（黑色）；", 1);
  menu_draw_text(65, 300, 1, 14, "                           按任意键继续 ...", 1);
  menu_tone(500, 100);
  menu_move_pointer(450, 350);
  menu_set_pointer_shape(&arrow_pointer, 1, 1);
  menu_show_pointer();

  // A button already down on the first pass is waited out, not taken as the answer; a left press
  // seen on a later pass leaves the page.
  bool armed = false;
  for (;;) {
    int x = 450, y = 350;
    char left = 0, right = 0;
    menu_read_pointer(&x, &y, &left, &right);
    if (armed && left) return;
    while (left || right) {
      left = right = 0;
      menu_read_pointer(&x, &y, &left, &right);
    }
    armed = true;
    if (key_waiting()) {
      if (read_key_code() == KEY_ESC) {
        menu_close_graphics();
        menu_close_font_file();
        pc::dos_exit(0);
      }
      return;
    }
  }
}

static void move_selection(int drow, int dcolumn) {
  // Adding MENU_ROWS keeps the dividend from going negative, as % would keep the sign: up from row
  // 0 gives (0 - 1 + 5) % 5 = 4.
  const int row = (menu_sel_row + drow + MENU_ROWS) % MENU_ROWS;
  const int column = (menu_sel_column + dcolumn + MENU_COLUMNS) % MENU_COLUMNS;
  menu_select_cell(row, column);
}

void menu_main() {
  pc::command("AMOUSE.COM");   // the mouse driver; its outcome does not matter
  menu_open_font_file();
  menu_open_graphics();
  menu_init_pointer();
  show_warning_page();

  // Closed here because menu_show_screen opens graphics itself, as it also must after each started
  // program.
  menu_close_graphics();
  menu_last_x = 500;
  menu_last_y = 400;
  menu_show_screen();

  while (!menu_quit) {
    int x = menu_last_x, y = menu_last_y;
    char left = 0, right = 0;
    menu_read_pointer(&x, &y, &left, &right);
    menu_last_x = x;
    menu_last_y = y;
    int row = 0, column = 0;
    const bool on_cell = menu_cell_at(x, y, &row, &column);
    if (on_cell)
      menu_set_pointer_shape(&hand_pointer, 5, 0);
    else
      menu_set_pointer_shape(&arrow_pointer, 0, 0);

    if (left && menu_click_armed) {
      // A click on the marked cell starts it, and one on another cell just moves the mark. Cell
      // (0, 0) is marked at the start, so a single click starts it.
      if (on_cell && row == menu_sel_row && column == menu_sel_column)
        menu_launch_cell(row, column);
      else if (on_cell)
        menu_select_cell(row, column);
      if (inside(MENU_EXIT_SPOT, x, y)) menu_quit = true;
    }
    // Holds the loop until both buttons are up, so one press gives one action. After a launch,
    // left still has its value from before, so the buttons are read afresh here.
    while (left || right) {
      left = right = 0;
      menu_read_pointer(&x, &y, &left, &right);
    }
    menu_click_armed = true;

    while (!menu_quit && key_waiting()) {
      switch (read_key_code()) {
        case KEY_ENTER: menu_launch_cell(menu_sel_row, menu_sel_column); break;
        case KEY_ESC: menu_quit = true; break;
        case KEY_UP: move_selection(-1, 0); break;
        case KEY_DOWN: move_selection(1, 0); break;
        case KEY_LEFT: move_selection(0, -1); break;
        case KEY_RIGHT: move_selection(0, 1); break;
        default: break;
      }
    }
  }

  menu_close_graphics();
  menu_close_font_file();
  gfx::free_image(menu_strip_buffer);
  menu_strip_buffer = nullptr;
}
