// qa-dlz: the four parameter pages, their focus grid, the field editors, the eight-item
// menu bar and the hit tests of the page fields and menu buttons (the pages on the item
// family's page routines).
#include <cmath>
#include <cstdio>

#include "dlz.h"
#include "item_pages.h"

namespace {

// ---- names ---------------------------------------------------------------------------------

constexpr const char* PLAIN = "%8.3f ";
constexpr const char* MULT = "%8.3f";

// Entry 0 is a filler here and in the tables below, so that they can be indexed directly with the
// page number 1 to 4.
const char* const page_titles[5] = {
    "",
    "  工频变化量阻抗继电器 -- 整定值   ( 1/ 4 )",
    "  工频变化量阻抗继电器 -- 故障选择 ( 2/ 4 )",
    "  工频变化量阻抗继电器 -- 故障设置 ( 3/ 4 )",
    "  工频变化量阻抗继电器 -- 开关量   ( 4/ 4 )",
};
const char* const page_hints[5] = {
    "",
    "",
    "",
    "",
    "提示：开入接点带电位时，Ａ、Ｂ、Ｃ、Ｒ接跳、合闸压板，ＴＮ、ＲＮ（相互绝缘）接正电源 !",
};
const int page_bottoms[5] = {209, 345, 233, 305, 209};
// These counts must match what row_label and cell_of can answer. Raising one without adding a
// label would make row_label read past its array.
const int16_t page_rows[5] = {1, 9, 7, 8, 6};

// S and D are references to the global settings, not copies. The cells below carry addresses
// inside them, so an edit on a page changes the live settings at once.
ItemSettings& S = item_settings;
DeltaZSettings& D = deltaz_settings;

// ---- cells ----------------------------------------------------------------------------------

const char* row_label(int16_t page, int16_t row) {
  switch (page) {
    case 1: {
      static const char* const l[9] = {
          " 定值 DZset", " 补偿系数 K", " 短路电流",  " 额定电压", "     频率",
          " 校验点 m =", "       m =",  "       m =", "       m ="};
      return l[row - 1];
    }
    case 2: return fault_name_table[row - 1];
    case 3: {
      static const char* const l[8] = {" 故障启动",   " 永久故障？", " PT 位置",  " 短路合闸角",
                                       " 故障前时间", " 试验限时",   " 跳闸延时", " 合闸延时"};
      return l[row - 1];
    }
    case 4: return item_contact_label(row);
    default: return "";
  }
}

// The cell of a value column (2 or 3) of a row.
PageCell cell_of(int16_t page, int16_t row, int16_t column) {
  // An empty PageCell means there is nothing to show or edit at that place. The limits repeat
  // those of parameter_fields in dlz_main.cpp and have to be changed together with them: a value
  // accepted here but outside the file's range would fall back to its default at the next start.
  switch (page) {
    case 1:
      if (row == 1) {
        if (column == 2) return page_number(&D.dzset.mag, 0, 500, PAGE_OHM);
        if (column == 3) return page_number(&D.dzset.ang, -360, 360, PAGE_DEG);
        return {};
      }
      if (row <= 5) {
        if (column != 2) return {};
        switch (row) {
          case 2: return page_number(&D.k, -10, 10, PLAIN);
          case 3: return page_number(&D.current, 0, 30, PAGE_AMP);
          case 4: return page_number(&S.model.rated_voltage, 0, 75, PAGE_VOLT);
          default: return page_number(&S.model.frequency, 25, 75, PAGE_HZ);
        }
      }
      // Rows 6 to 9 are check points 0 to 3, multiple in column 2 and on/off mark in column 3.
      // Typing 3 as a multiple ends up as 2.0, typing 0 as 0.01.
      if (column == 2)
        return page_number(&S.test_points[size_t(row - 6)].multiple, 0.01f, 2.0f, MULT, 6);
      if (column == 3) return page_mark(&S.test_points[size_t(row - 6)].enabled);
      return {};
    case 2: return item_fault_choice_cell(row, column);
    case 3: return column == 2 ? item_fault_control_cell(int16_t(row - 1), 4) : PageCell{};
    case 4: return item_contact_cell(row, column);
    default: return {};
  }
}

// A row's values are in use (dim and not editable otherwise).
bool row_live(int16_t page, int16_t row) {
  // Row 5 is the pre-fault time, which has no use when the fault is started by key. Row 1 selects
  // the start mode, hence the redraw of the whole page in deltaz_edit_field.
  if (page == 3 && row == 5) return S.control.start_mode != ITEM_START_KEY;
  if (page == 4) return item_contact_row_live(row);
  return true;
}

void draw_notes(int16_t page) {
  if (page == 1) {
    // With the defaults at m = 0.9 this gives Up = 1.67 * 5 * 4.3 + (1 - 0.945) * 57.735 = 39.08
    // V. In the phase-phase line Ipp is twice the set current, so Upp = 43 + 0.055 * 1.732 *
    // 57.735 = 48.50 V.
    draw_text(15, 286, 0, 0, "单相 Up=(1+K)*I*DZset+(1-1.05m )*Un", TEXT_NORMAL);
    draw_text(15, 306, 0, 0, "相间 Upp=Ipp*DZset+(1-1.05m )*√3*Un", TEXT_NORMAL);
    draw_text(15, 326, 0, 0, "反方向出口短路  Up,pp=0", TEXT_NORMAL);
  }
  if (page == 3) {
    draw_text(15, 262, 0, 0, "注：带断路器试验时，跳、合闸延时至少取", TEXT_NORMAL);
    draw_text(15, 282, 0, 0, "  0.020秒，以躲开三相跳合时间的不一致 !", TEXT_NORMAL);
  }
}

}   // namespace

const ItemPages deltaz_pages = {
    .page_count = 4,
    .titles = page_titles,
    .hints = page_hints,
    .bottoms = page_bottoms,
    .rows = page_rows,
    .fill_bottom = 397,
    .row_label = row_label,
    .cell_of = cell_of,
    .row_live = row_live,
    .columns = deltaz_page_columns,
    .field_rect = deltaz_field_rect,
    .draw_notes = draw_notes,
};

namespace {

bool in_page(int16_t page) { return item_page_valid(deltaz_pages, page); }

// The items follow the check points and faults; the results of the last run stay with
// the settings of that run until a new run replaces them.
void rebuild_items() {
  deltaz_build_item_list();
  // The new list may be shorter than the old one, so the former item number might no longer exist.
  shown_item = 1;
  redraw_item_panel();
}

void hide_focus() { unhighlight_rect(&focus_rect); }

}   // namespace

// ---- focus grid --------------------------------------------------------------------------------

int16_t deltaz_page_columns(int16_t page, int16_t row) {
  // The count includes the label in column 1. A page or row that is not valid gets 1, which leaves
  // the focus on the label column.
  if (!item_page_row_valid(deltaz_pages, page, row)) return 1;
  switch (page) {
    case 1: return row >= 2 && row <= 5 ? 2 : 3;
    case 2: return 3;
    default: return 2;
  }
}

Rect deltaz_field_rect(int16_t page, int16_t row, int16_t column) {
  const int y = item_page_row_y(row);
  Rect r{11, int16_t(y), 91, int16_t(y + 19)};
  auto span = [&r](int x1, int x2) {
    r.x1 = int16_t(x1);
    r.x2 = int16_t(x2);
  };
  if (column <= 1) return r;
  switch (page) {
    case 1:
      // Column 3 is wide only in row 1, where it holds the angle of DZset. In the check point rows
      // it is a 20 px box for the mark.
      if (column == 2)
        span(101, 186);
      else if (row == 1)
        span(201, 286);
      else
        span(201, 221);
      break;
    case 2:
      if (column == 2)
        span(131, 151);
      else
        span(186, 286);
      break;
    case 3: span(101, row <= 4 ? 286 : 186); break;
    case 4: span(101, row <= 4 ? 286 : 226); break;
    default: break;
  }
  return r;
}

int16_t deltaz_page_row_count() { return page_rows[in_page(current_page) ? current_page : 0]; }

void deltaz_adjust_field_move(int16_t move) {
  // Works on a focus position that the move has already changed and brings it back into the grid.
  // Rows wrap around: on page 1 row 0 becomes 9 and row 10 becomes 1.
  const int16_t page = current_page;
  if (!in_page(page)) return;
  const int16_t rows = page_rows[page];
  if (focus_row < 1) focus_row = rows;
  if (focus_row > rows) focus_row = 1;
  if (page == 1) {
    // Rows 2 to 5 have no column 3, so a move landing there is carried on in its own direction.
    // Going down from the angle in row 1 arrives at row 2 and jumps to the mark in row 6; going up
    // from row 6 jumps to row 1.
    const bool narrow = focus_row >= 2 && focus_row <= 5;
    if (narrow && focus_column == 3) {
      switch (move) {
        case MOVE_UP: focus_row = 1; break;
        case MOVE_DOWN: focus_row = 6; break;
        case MOVE_LEFT: focus_column = 2; break;
        case MOVE_RIGHT: focus_column = 1; break;
        default: break;
      }
    }
  }
  // Done last, because the number of columns depends on the row settled above.
  const int16_t columns = deltaz_page_columns(page, focus_row);
  if (focus_column > columns) focus_column = columns;
  if (focus_column < 1) focus_column = 1;
}

// ---- drawing -------------------------------------------------------------------------------------

// ---- editing ---------------------------------------------------------------------------------------

void deltaz_edit_field() {
  const int edited = item_page_edit_focused(deltaz_pages);
  // A negative result ends the edit without any follow-up. Of the others only 1 counts as a
  // change, and the item list is rebuilt only then.
  if (edited < 0) return;
  const bool changed = edited == 1;
  const int16_t page = current_page, row = focus_row;
  switch (page) {
    case 1:
      // Only the check points decide which items exist. Rows 1 to 5 alter the values computed for
      // an item, so redrawing the panel is enough and the shown item stays.
      if (row >= 6 && changed) {
        rebuild_items();
      } else {
        // The pre-fault set follows the rated voltage.
        if (row == 4) deltaz_build_prefault_set();
        redraw_item_panel();
      }
      break;
    case 2:
      if (changed) rebuild_items();
      break;
    case 3:
      if (row == 1) item_page_redraw_whole(deltaz_pages);
      break;
    case 4:
      // Choosing the three-phase trip for one contact switches the other two off, which is why all
      // three rows are redrawn below and not just the edited one.
      if (row >= 1 && row <= 3) item_after_contact_choice(row - 1);
      if (row >= 1 && row <= 4) {
        for (int16_t r = 1; r <= 3; ++r) item_page_draw_row(deltaz_pages, 4, r);
        // Redrawing the rows paints over a highlighted label in column 1, so the highlight is put
        // back.
        if (focus_mode == FOCUS_FIELD && focus_column == 1) highlight_rect(&focus_rect);
        // deltaz_check_settings refuses a run by these enables, so they have to follow each
        // contact edit.
        update_item_input_enables();
        draw_input_lamps();
      }
      break;
    default: break;
  }
}

// ---- menu bar -------------------------------------------------------------------------------------

Rect deltaz_menu_button_rect(int item) {
  // Items 1 to 6 are 50 px wide at a pitch of 55, so item 3 spans x 115 to 165. Items 7 and 8 span
  // 510 to 570 and 575 to 635. A number outside 1 to 8 gets the rectangle of item 8.
  if (item >= 1 && item <= 6)
    return Rect{int16_t(5 + 55 * (item - 1)), 428, int16_t(55 * item), 447};
  const int k = item == 7 ? 0 : 1;
  return Rect{int16_t(510 + 65 * k), 428, int16_t(570 + 65 * k), 447};
}

void deltaz_draw_menu_bar() {
  for (int item = 1; item <= 8; ++item) {
    const Rect r = deltaz_menu_button_rect(item);
    draw_button(r.x1, r.y1, r.x2, r.y2, 11, deltaz_screen.menu_labels[size_t(item - 1)], 1);
  }
}

void deltaz_place_menu_focus() {
  // Moving right from item 8 gives 9 and wraps to 1; moving left from item 1 gives 0 and wraps to
  // 8.
  if (focus_column > 8) focus_column = 1;
  if (focus_column < 1) focus_column = 8;
  focus_rect = deltaz_menu_button_rect(focus_column);
  highlight_rect(&focus_rect);
}

int16_t deltaz_hit_menu_button(int16_t act) {
  const int x = pointer_x, y = pointer_y;
  // Edges count as hits. The gaps between buttons, such as x = 56 to 59, belong to no item and
  // return 0.
  if (y < 428 || y > 447) return 0;
  int item = 0;
  for (int k = 1; k <= 8 && !item; ++k) {
    const Rect r = deltaz_menu_button_rect(k);
    if (x >= r.x1 && x <= r.x2) item = k;
  }
  if (!item) return 0;
  // With act equal to 0 this is a pure test that leaves the focus alone.
  if (act) {
    focus_row = 1;
    focus_column = int16_t(item);
    focus_mode = FOCUS_MENU;
    // The old highlight must go first: deltaz_place_menu_focus overwrites focus_rect, and
    // afterwards nothing would know which area to restore.
    hide_focus();
    deltaz_place_menu_focus();
  }
  return 1;
}
