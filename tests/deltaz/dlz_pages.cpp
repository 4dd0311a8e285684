// qa-dlz: the four parameter pages, their focus grid, the field editors, the eight-item
// menu bar and the hit tests of the page fields and menu buttons.
#include <cmath>
#include <cstdio>

#include "dlz.h"

namespace {

// ---- formats and names --------------------------------------------------------------------

constexpr const char* OHM = "%8.3f \xEA";
constexpr const char* DEG = "%8.3f \xF8";
constexpr const char* SEC = "%8.3f s";
constexpr const char* VOLT = "%8.3f V";
constexpr const char* AMP = "%8.3f A";
constexpr const char* HZ = "%7.3f Hz";
constexpr const char* PLAIN = "%8.3f ";
constexpr const char* MULT = "%8.3f";

// These name tables are indexed directly by the stored setting, so the order of the entries is
// part of the meaning: reordering one would relabel saved choices without changing them.
const char* const start_names[2] = {" 自启动", " 按键启动"};
const char* const permanent_names[2] = {" 瞬时性故障", " 永久性故障"};
const char* const pt_names[2] = {" ＰＴ位于母线侧", " ＰＴ位于线路侧"};
const char* const direction_names[2] = {" 正向故障", " 反向故障"};
const char* const contact_names[3][3] = {
    {" 关闭", " 跳Ａ接点", " 三跳接点"},
    {" 关闭", " 跳Ｂ接点", " 三跳接点"},
    {" 关闭", " 跳Ｃ接点", " 三跳接点"},
};
const char* const contact_titles[3] = {"    开入接点Ａ", "    开入接点Ｂ", "    开入接点Ｃ"};
const char* const reclose_names[2] = {" 关闭", " 重合接点"};
const char* const output_names[2] = {" 故障启动后断开", " 故障启动后闭合"};

// The page tables are indexed by the page number 1 to 4; entry 0 is a filler that keeps the index
// free of an offset.
const char* const page_titles[5] = {
    "",
    "  工频变化量阻抗继电器 -- 整定值   ( 1/ 4 )",
    "  工频变化量阻抗继电器 -- 故障选择 ( 2/ 4 )",
    "  工频变化量阻抗继电器 -- 故障设置 ( 3/ 4 )",
    "  工频变化量阻抗继电器 -- 开关量   ( 4/ 4 )",
};
const char* const page_hints[5] = {
    "", "", "", "",
    "提示：开入接点带电位时，Ａ、Ｂ、Ｃ、Ｒ接跳、合闸压板，ＴＮ、ＲＮ（相互绝缘）接正电源 !",
};
// Bottom edge of each page's panel. It has to clear the last row and any notes below it: page 1
// ends its ninth row at 39 + 24 * 9 + 19 = 274 and then carries formula lines at 286, 306 and 326,
// hence 345.
const int page_bottoms[5] = {209, 345, 233, 305, 209};
// Row counts bound the drawing and hit-test loops and the checks in row_valid. row_label indexes
// its tables with row - 1 unchecked, so a count raised here needs a label and a cell_of case to go
// with it.
const int16_t page_rows[5] = {1, 9, 7, 8, 6};

const char* const menu_labels[8] = {"整定值", " 故 障", " 设 置", "开关量",
                                    " 结 果", " 报 告", "试验 F9", "退出ESC"};

// References to the global settings: the pointers that cell_of hands out lead straight into them,
// so an edit takes effect at once with no separate store step.
ItemSettings& S = item_settings;
DeltaZSettings& D = deltaz_settings;

// ---- cells ----------------------------------------------------------------------------------

enum CellKind { CELL_NONE, CELL_NUMBER, CELL_MARK, CELL_TOGGLE, CELL_PICK };

// Describes one value field, built afresh by cell_of for every draw or edit. kind decides which
// members count: number, lower, upper, format and chars for a number, choice for the rest, with
// names and count for toggles and lists. The pointers are borrowed from the settings and the
// tables above. A default Cell has CELL_NONE and stands for a column without a value.
struct Cell {
  CellKind kind = CELL_NONE;
  float* number = nullptr;
  float lower = 0, upper = 0;
  const char* format = nullptr;
  int chars = 8;
  int16_t* choice = nullptr;
  const char* const* names = nullptr;
  int16_t count = 0;
  const char* title = nullptr;
  int blue = -1;             // the choice drawn blue (colour 1), -1 none
  int colour = 0;            // colour of a live value
};

// Takes the limits as lower, then upper, while edit_number is called with the upper limit first;
// keep the two orders apart when changing either.
Cell number(float* v, float lower, float upper, const char* format, int chars = 8) {
  Cell c;
  c.kind = CELL_NUMBER;
  c.number = v;
  c.lower = lower;
  c.upper = upper;
  c.format = format;
  c.chars = chars;
  return c;
}
// A mark has no names: draw_cell shows a tick for 1 and an empty field for any other value.
Cell mark(int16_t* v) {
  Cell c;
  c.kind = CELL_MARK;
  c.choice = v;
  return c;
}
Cell toggle(int16_t* v, const char* const* names, int blue) {
  Cell c;
  c.kind = CELL_TOGGLE;
  c.choice = v;
  c.names = names;
  c.count = 2;
  c.blue = blue;
  return c;
}
Cell pick(int16_t* v, const char* const* names, int16_t count, const char* title) {
  Cell c;
  c.kind = CELL_PICK;
  c.choice = v;
  c.names = names;
  c.count = count;
  c.title = title;
  return c;
}

bool in_page(int16_t page) { return page >= 1 && page <= 4; }
bool row_valid(int16_t page, int16_t row) { return in_page(page) && row >= 1 && row <= page_rows[page]; }

// The row must already be within page_rows for the page; nothing here checks it before the tables
// are indexed.
const char* row_label(int16_t page, int16_t row) {
  switch (page) {
    case 1: {
      static const char* const l[9] = {" 定值 DZset", " 补偿系数 K", " 短路电流", " 额定电压",
                                       "     频率", " 校验点 m =", "       m =", "       m =",
                                       "       m ="};
      return l[row - 1];
    }
    case 2: return fault_name_table[row - 1];
    case 3: {
      static const char* const l[8] = {" 故障启动", " 永久故障？", " PT 位置", " 短路合闸角",
                                       " 故障前时间", " 试验限时", " 跳闸延时", " 合闸延时"};
      return l[row - 1];
    }
    case 4: {
      static const char* const l[6] = {" 开入接点Ａ", " 开入接点Ｂ", " 开入接点Ｃ",
                                       " 开入接点Ｒ", " 开出量控制", "     延时"};
      return l[row - 1];
    }
    default: return "";
  }
}

// The cell of a value column (2 or 3) of a row.
Cell cell_of(int16_t page, int16_t row, int16_t column) {
  // Only meaningful for a row of at least 1; callers either loop from row 1 or have passed
  // row_valid. Column 1 is the label, so it yields an empty cell on every page.
  const int k = row - 1;
  switch (page) {
    case 1:
      if (row == 1) {
        if (column == 2) return number(&D.dzset.mag, 0, 500, OHM);
        if (column == 3) return number(&D.dzset.ang, -360, 360, DEG);
        return {};
      }
      if (row <= 5) {
        if (column != 2) return {};
        switch (row) {
          case 2: return number(&D.k, -10, 10, PLAIN);
          case 3: return number(&D.current, 0, 30, AMP);
          case 4: return number(&S.model.rated_voltage, 0, 75, VOLT);
          default: return number(&S.model.frequency, 25, 75, HZ);
        }
      }
      // Rows 6 to 9 are the check points: row 6 edits test_points[0] and row 9 edits
      // test_points[3]. Column 2 holds the multiple, column 3 the tick that enables it.
      if (column == 2) return number(&S.test_points[size_t(row - 6)].multiple, 0.01f, 2.0f, MULT, 6);
      if (column == 3) return mark(&S.test_points[size_t(row - 6)].enabled);
      return {};
    case 2:
      if (column == 2) return mark(&S.fault_choices[size_t(k)].selected);
      if (column == 3) return toggle(&S.fault_choices[size_t(k)].direction, direction_names, 1);
      return {};
    case 3: {
      if (column != 2) return {};
      FaultControlSettings& c = S.control;
      switch (row) {
        case 1: return toggle(&c.start_mode, start_names, 1);
        case 2: return toggle(&c.permanent, permanent_names, 1);
        case 3: return toggle(&c.pt_position, pt_names, 1);
        case 4: return number(&c.inception_angle, -360, 360, DEG);
        case 5: return number(&c.prefault_time, 0.01f, 100, SEC);
        case 6: {
          Cell n = number(&c.time_limit, 0.01f, 20, SEC);
          n.colour = 4;
          return n;
        }
        case 7: return number(&c.trip_delay, 0, 10, SEC);
        case 8: return number(&c.close_delay, 0, 10, SEC);
        default: return {};
      }
    }
    case 4: {
      if (column != 2) return {};
      ContactSettings& c = S.contacts;
      if (row <= 3) return pick(&c.contact_mode[size_t(k)], contact_names[k], 3, contact_titles[k]);
      // The reclose contact is the fourth entry of contact_mode and has two choices, so it flips
      // in place instead of opening a list as the three phase contacts do.
      if (row == 4) return toggle(&c.contact_mode[3], reclose_names, -1);
      if (row == 5) return pick(&c.output_mode, output_names, 2, "  开出量变化设置");
      if (row == 6) return number(&c.output_delay, -20, 20, SEC);
      return {};
    }
    default: return {};
  }
}

// A row's values are in use (dim and not editable otherwise).
bool row_live(int16_t page, int16_t row) {
  // The pre-fault time is out of use while the fault is started by key.
  if (page == 3 && row == 5) return S.control.start_mode != ITEM_START_KEY;
  // Once one phase contact is set to three-phase, the rows of the other two go dead. With row 2 on
  // three-phase, rows 1 and 3 are dim, while row 2 skips itself in the test and stays editable, so
  // the choice can be undone there.
  if (page == 4 && row >= 1 && row <= 3) {
    for (int q = 0; q < 3; ++q)
      if (q != row - 1 && S.contacts.contact_mode[size_t(q)] == CONTACT_THREE_PHASE) return false;
  }
  return true;
}

// Rows are 24 pixels apart and their fields 19 high: row 1 spans 63 to 82, row 2 starts at 87.
int row_y(int16_t row) { return 39 + 24 * row; }

void draw_cell(int16_t page, int16_t row, int16_t column) {
  const Cell c = cell_of(page, row, column);
  if (c.kind == CELL_NONE) return;
  const Rect r = deltaz_field_rect(page, row, column);
  const bool live = row_live(page, row);
  // A dead row is drawn in colour 11 whatever colour its cell asks for; the blue choice below is
  // likewise applied to live rows only.
  int colour = live ? c.colour : 11;
  char text[64] = "";
  switch (c.kind) {
    case CELL_NUMBER: std::snprintf(text, sizeof text, c.format, double(*c.number)); break;
    case CELL_MARK: std::snprintf(text, sizeof text, "%s", *c.choice == 1 ? "√" : ""); break;
    case CELL_TOGGLE:
    case CELL_PICK: {
      const int16_t v = *c.choice;
      // A stored value outside the table gives an empty field instead of an index past the end of
      // names.
      std::snprintf(text, sizeof text, "%s", v >= 0 && v < c.count ? c.names[v] : "");
      if (live && c.blue >= 0 && v == c.blue) colour = 1;
      break;
    }
    default: break;
  }
  draw_value_field(r.x1, r.y1, r.x2, r.y2, text, colour);
}

void draw_row(int16_t page, int16_t row) {
  const int y = row_y(row);
  draw_button(11, y, 91, y + 19, 11, row_label(page, row), row_live(page, row) ? 1 : 0);
  // Column 1 is the label button drawn above, so the value cells start at 2. The column count
  // comes from deltaz_page_columns, which also limits the focus and the hit test.
  for (int16_t column = 2; column <= deltaz_page_columns(page, row); ++column)
    draw_cell(page, row, column);
}

// Edits one cell; true when its value changed.
bool edit_cell(int16_t page, int16_t row, int16_t column) {
  Cell c = cell_of(page, row, column);
  const Rect r = deltaz_field_rect(page, row, column);
  bool changed = false;
  switch (c.kind) {
    case CELL_NUMBER: {
      // edit_number returns the value to keep, so a change is found by comparing with the value
      // held before the call.
      const float before = *c.number;
      *c.number = edit_number(r.x1, r.y1, r.x2, r.y2, c.chars, *c.number, c.upper, c.lower);
      changed = *c.number != before;
      break;
    }
    // Anything other than 1 becomes 1, so the setting is 0 or 1 after an edit, and a flip always
    // counts as a change.
    case CELL_MARK:
    case CELL_TOGGLE:
      *c.choice = *c.choice == 1 ? 0 : 1;
      changed = true;
      break;
    case CELL_PICK: {
      const int v = pick_from_list(250, 50, 400, c.count, c.names, 0, *c.choice, c.title);
      // A result outside the list, or the entry already chosen, leaves the setting alone and
      // reports no change, which spares the caller a rebuild.
      if (v >= 0 && v < c.count && v != *c.choice) {
        *c.choice = int16_t(v);
        changed = true;
      }
      break;
    }
    default: return false;
  }
  // The field is repainted even when nothing changed, since the number editor was given this same
  // rectangle to work in.
  draw_cell(page, row, column);
  return changed;
}

void redraw_whole_page() {
  if (focus_mode == FOCUS_FIELD && focus_column == 1)
    redraw_page();   // the label keeps its frame
  else
    deltaz_draw_page();
}

// The items follow the check points and faults; the results of the last run belong to
// the old list, so they go with it.
void rebuild_items() {
  // The list is built before the panel is redrawn, because the panel then shows item 1 of the new
  // list. Clearing completed_items also makes the results menu item answer with its hint instead
  // of showing old results.
  deltaz_build_item_list();
  completed_items = 0;
  results_unsaved = 0;
  shown_item = 1;
  redraw_item_panel();
}

void hide_focus() { unhighlight_rect(&focus_rect); }

}  // namespace

// ---- focus grid --------------------------------------------------------------------------------

int16_t deltaz_page_columns(int16_t page, int16_t row) {
  // The count includes the label column, so an invalid row, which has just the label, gives 1.
  if (!row_valid(page, row)) return 1;
  switch (page) {
    // On page 1, rows 2 to 5 hold a single value; row 1 has magnitude and angle, rows 6 to 9 a
    // multiple and a tick.
    case 1: return row >= 2 && row <= 5 ? 2 : 3;
    case 2: return 3;
    default: return 2;
  }
}

// The one source of field geometry: drawing, editing, the focus frame and the hit test all take
// their rectangles from here, so a field moved here moves for all of them. Columns up to 1 give
// the label at x 11 to 91.
Rect deltaz_field_rect(int16_t page, int16_t row, int16_t column) {
  const int y = row_y(row);
  Rect r{11, int16_t(y), 91, int16_t(y + 19)};
  auto span = [&r](int x1, int x2) {
    r.x1 = int16_t(x1);
    r.x2 = int16_t(x2);
  };
  if (column <= 1) return r;
  switch (page) {
    case 1:
      if (column == 2) span(101, 186);
      else if (row == 1) span(201, 286);
      else span(201, 221);
      break;
    case 2:
      if (column == 2) span(131, 151);
      else span(186, 286);
      break;
    case 3: span(101, row <= 4 ? 286 : 186); break;
    case 4: span(101, row <= 4 ? 286 : 226); break;
    default: break;
  }
  return r;
}

// Without a valid page the filler entry 0 applies and the count is 1.
int16_t deltaz_page_row_count() { return page_rows[in_page(current_page) ? current_page : 0]; }

int16_t deltaz_page_column_count() { return deltaz_page_columns(current_page, focus_row); }

// Corrects focus_row and focus_column after a move has already altered them; it draws nothing.
// Rows wrap around: below 1 goes to the last row, past the last goes to row 1.
void deltaz_adjust_field_move(int16_t move) {
  const int16_t page = current_page;
  if (!in_page(page)) return;
  const int16_t rows = page_rows[page];
  if (focus_row < 1) focus_row = rows;
  if (focus_row > rows) focus_row = 1;
  if (page == 1) {
    // Rows 2 to 5 of page 1 have no column 3, so a move ending there is carried on in its own
    // direction. Going down from row 1, column 3 lands on row 2 and jumps to row 6; going up from
    // row 6 lands on row 5 and jumps to row 1. A right move goes on to the label, a left move to
    // column 2.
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
  // Taken after the corrections above, since the number of columns depends on the final row. A
  // column that is still too high is pulled back to the last one.
  const int16_t columns = deltaz_page_columns(page, focus_row);
  if (focus_column > columns) focus_column = columns;
  if (focus_column < 1) focus_column = 1;
}

// Overwrites focus_rect without removing the old frame, so a caller that moves the focus must
// unhighlight first, while focus_rect still holds the old place.
void deltaz_place_field_focus(int16_t row, int16_t column, int16_t page) {
  focus_rect = deltaz_field_rect(page, row, column);
  highlight_rect(&focus_rect);
}

// ---- drawing -------------------------------------------------------------------------------------

void deltaz_draw_page() {
  // The pointer is kept off the screen while the page is painted, and comes back only if it was
  // visible on entry.
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  // Must come before the page tables are indexed; an invalid page falls back to page 1.
  if (!in_page(current_page)) current_page = 1;
  const int16_t page = current_page;
  // Clears the whole area down to 397, beyond the tallest panel, because the panels differ in
  // height and a shorter page would otherwise leave the end of a taller one visible.
  fill_rect(3, 31, 297, 397, 7);
  draw_titled_panel(5, 33, 295, page_bottoms[page], 9, 11, page_titles[page]);
  show_hint(page_hints[page]);
  for (int16_t row = 1; row <= page_rows[page]; ++row) draw_row(page, row);
  if (page == 1) {
    draw_text(15, 286, 0, 0, "单相 Up=(1+K)*I*DZset+(1-1.05m )*Un", TEXT_NORMAL);
    draw_text(15, 306, 0, 0, "相间 Upp=Ipp*DZset+(1-1.05m )*√3*Un", TEXT_NORMAL);
    draw_text(15, 326, 0, 0, "反方向出口短路  Up,pp=0", TEXT_NORMAL);
  }
  if (page == 3) {
    draw_text(15, 262, 0, 0, "注：带断路器试验时，跳、合闸延时至少取", TEXT_NORMAL);
    draw_text(15, 282, 0, 0, "  0.020秒，以躲开三相跳合时间的不一致 !", TEXT_NORMAL);
  }
  if (was_shown) show_pointer();
}

// ---- editing ---------------------------------------------------------------------------------------

void deltaz_edit_field() {
  params_changed = 1;
  const int16_t page = current_page, row = focus_row, column = focus_column;
  if (!row_valid(page, row)) return;
  if (!row_live(page, row)) return;
  const int16_t columns = deltaz_page_columns(page, row);
  bool changed = false;
  if (column == 1) {
    if (page == 2) {
      changed = edit_cell(page, row, 2);   // the label toggles the selection
    } else {
      // The label edits every number of the row in turn; a toggle or list acts as column 2.
      bool numbers = false;
      for (int16_t c = 2; c <= columns; ++c) {
        if (cell_of(page, row, c).kind == CELL_NUMBER) {
          // edit_cell stands to the left of || so that it runs for each number; the other way
          // round, a change in the first would skip the editor of the second. On page 1, row 1
          // this edits the magnitude and then the angle.
          changed = edit_cell(page, row, c) || changed;
          numbers = true;
        }
      }
      if (!numbers) changed = edit_cell(page, row, 2);
    }
  } else if (column <= columns) {
    changed = edit_cell(page, row, column);
  } else {
    return;
  }

  switch (page) {
    case 1:
      // Check points decide which items exist, so a change there rebuilds the list and drops the
      // results. The other rows leave the list as it is and just refresh the panel.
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
      // The start mode decides whether the pre-fault time in row 5 is live, so redrawing the
      // edited cell alone would leave that row with its old dimming.
      if (row == 1) redraw_whole_page();
      break;
    case 4:
      // A three-phase contact excludes the other two, so they are switched off here; row_live then
      // keeps them from being edited until this row is changed again.
      if (row >= 1 && row <= 3 && S.contacts.contact_mode[size_t(row - 1)] == CONTACT_THREE_PHASE)
        for (int q = 0; q < 3; ++q)
          if (q != row - 1) S.contacts.contact_mode[size_t(q)] = CONTACT_OFF;
      if (row >= 1 && row <= 4) {
        // All three phase rows are redrawn, since an edit in one can change both the value and the
        // dimming of the others.
        for (int16_t r = 1; r <= 3; ++r) draw_row(4, r);
        // draw_row has just painted the label button over the frame, so the frame is put back.
        if (focus_mode == FOCUS_FIELD && focus_column == 1) highlight_rect(&focus_rect);
        update_item_input_enables();
        draw_input_lamps();
      }
      break;
    default:
      break;
  }
}

// Finds the field under the pointer, edges included, and returns 1 for a hit. With act zero it is
// a pure test; otherwise it also moves the focus to that field, without editing it.
int16_t deltaz_hit_page_field(int16_t act) {
  const int16_t page = current_page;
  if (!in_page(page)) return 0;
  for (int16_t row = 1; row <= page_rows[page]; ++row) {
    for (int16_t column = 1; column <= deltaz_page_columns(page, row); ++column) {
      const Rect r = deltaz_field_rect(page, row, column);
      if (pointer_x < r.x1 || pointer_x > r.x2 || pointer_y < r.y1 || pointer_y > r.y2) continue;
      if (act) {
        // The old frame has to go before deltaz_place_field_focus replaces focus_rect.
        unhighlight_rect(&focus_rect);
        focus_mode = FOCUS_FIELD;
        focus_row = row;
        focus_column = column;
        deltaz_place_field_focus(row, column, page);
      }
      return 1;
    }
  }
  return 0;
}

// ---- menu bar -------------------------------------------------------------------------------------

Rect deltaz_menu_button_rect(int item) {
  // Items 1 to 6 are 50 wide at a pitch of 55: item 1 spans x 5 to 55, item 2 spans 60 to 110,
  // item 6 ends at 330.
  if (item >= 1 && item <= 6) return Rect{int16_t(5 + 55 * (item - 1)), 428, int16_t(55 * item), 447};
  // The last two buttons stand apart at the right: item 7 at 510 to 570, item 8 at 575 to 635. Any
  // other number also gets the place of item 8.
  const int k = item == 7 ? 0 : 1;
  return Rect{int16_t(510 + 65 * k), 428, int16_t(570 + 65 * k), 447};
}

void deltaz_draw_menu_bar() {
  for (int item = 1; item <= 8; ++item) {
    const Rect r = deltaz_menu_button_rect(item);
    draw_button(r.x1, r.y1, r.x2, r.y2, 11, menu_labels[item - 1], 1);
  }
}

void deltaz_place_menu_focus() {
  // The focus wraps around the bar: 9 becomes 1 and 0 becomes 8.
  if (focus_column > 8) focus_column = 1;
  if (focus_column < 1) focus_column = 8;
  focus_rect = deltaz_menu_button_rect(focus_column);
  highlight_rect(&focus_rect);
}

int16_t deltaz_hit_menu_button(int16_t act) {
  const int x = pointer_x, y = pointer_y;
  // Quick rejection by height; the limits must match those in deltaz_menu_button_rect, as the loop
  // below compares x alone. A pointer in the gap between two buttons, such as x = 57, still counts
  // as a miss.
  if (y < 428 || y > 447) return 0;
  int item = 0;
  for (int k = 1; k <= 8 && !item; ++k) {
    const Rect r = deltaz_menu_button_rect(k);
    if (x >= r.x1 && x <= r.x2) item = k;
  }
  if (!item) return 0;
  if (act) {
    focus_row = 1;
    focus_column = int16_t(item);
    focus_mode = FOCUS_MENU;
    // focus_rect still holds the previous frame at this point, whether a field or a button, so it
    // is erased before the new one is placed.
    hide_focus();
    deltaz_place_menu_focus();
  }
  return 1;
}

void deltaz_activate_menu_item() {
  const int16_t item = focus_column;
  if (item >= 1 && item <= 4) {
    hide_focus();
    focus_mode = FOCUS_FIELD;
    // The page is already on screen, so only the focus moves, to the label of its first row.
    if (item == current_page) {
      focus_row = 1;
      focus_column = 1;
      deltaz_place_field_focus(1, 1, current_page);
    } else {
      current_page = item;
      open_page();
    }
    return;
  }
  switch (item) {
    case 5:
      // Also empty after a change to the check points or faults, because rebuild_items resets the
      // count.
      if (completed_items > 0)
        deltaz_show_results(1);
      else
        show_hint("提示：没有找到试验结果 !");
      break;
    case 6:
      if (!test_running) view_text_report(deltaz_report_names);
      break;
    case 7:
      if (!test_running) deltaz_start_test();
      break;
    case 8:
      // While a test runs this item offers to end the test, and does so only on an answer of 1;
      // the question about leaving comes when none is running.
      if (test_running) {
        if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) end_item_test();
      } else {
        deltaz_ask_leave();
      }
      break;
    default:
      break;
  }
}
