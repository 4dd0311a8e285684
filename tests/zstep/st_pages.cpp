// qa-st: the seven parameter pages, their focus grid, the mouse hit test and the field
// editors.
#include <cstdio>

#include "st.h"

namespace {

// ---- formats and names --------------------------------------------------------------------

constexpr const char* OHM = "%8.3f \xEA";
constexpr const char* DEG = "%8.3f \xF8";
constexpr const char* SEC = "%8.3f s";
constexpr const char* VOLT = "%8.3f V";
constexpr const char* AMP = "%8.3f A";
constexpr const char* HZ = "%7.3f Hz";
constexpr const char* MULT = "%6.2f";
// Page 7 spreads one complex value over two fields: REAL fills column 2 and IMAG column 3. IMAG
// prints its plus sign and j as fixed text, so an imaginary part of -0.5 appears as the fixed
// prefix followed by -0.500.
constexpr const char* REAL = "%8.3f  ";
constexpr const char* IMAG = "＋j %-8.3f";

const char* const start_names[2] = {" 自启动", " 按键启动"};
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
const char* const model_names[3] = {" Ｚｓ恒定", " 电压恒定", " 电流恒定"};
const char* const ux_names[ITEM_UX_SOURCE_COUNT] = {
    " ＋３Ｕｏ", " －３Ｕｏ", " ＋3Uo＊√3", " －3Uo＊√3", " Ｕａ", " Ｕｂ", " Ｕｃ", " 任意方式",
};
const char* const zone_labels[4] = {"Ⅰ段阻抗 Z1", "Ⅱ段阻抗 Z2", "Ⅲ段阻抗 Z3", "Ⅳ段阻抗 Z4"};
const char* const point_labels[8] = {
    "Ⅰ段阻抗 Z1", "        Z1", "Ⅱ段阻抗 Z2", "        Z2",
    "Ⅲ段阻抗 Z3", "        Z3", "Ⅳ段阻抗 Z4", "        Z4",
};
const char* const zone_voltage_labels[4] = {" Ⅰ段电压", " Ⅱ段电压", " Ⅲ段电压", " Ⅳ段电压"};
const char* const zone_current_labels[4] = {" Ⅰ段电流", " Ⅱ段电流", " Ⅲ段电流", " Ⅳ段电流"};

// Entry 0 is blank here and in the three tables below, so a page number from 1 to 7 is the index
// as it stands.
const char* const page_titles[8] = {
    "",
    "   距离保护定值校验 -- 相间阻抗   ( 1/ 7 )",
    "   距离保护定值校验 -- 接地阻抗   ( 2/ 7 )",
    "   距离保护定值校验 -- 测试项目   ( 3/ 7 )",
    "   距离保护定值校验 -- 故障选择   ( 4/ 7 )",
    "   距离保护定值校验 -- 故障设置   ( 5/ 7 )",
    "   距离保护定值校验 -- 开关量定义 ( 6/ 7 )",
    "   距离保护定值校验 -- 计算模型   ( 7/ 7 )",
};
const char* const page_hints[8] = {
    "",
    "提示：各段的相间阻抗一旦改变，相应的接地阻抗将随之改变！",
    "",
    "",
    "提示：本试验中所有故障均视为瞬时故障！",
    "提示：本试验中所有故障均视为瞬时故障！",
    "提示：开入接点带电位时，Ａ、Ｂ、Ｃ、Ｒ接跳、合闸压板，ＴＮ、ＲＮ（相互绝缘）接正电源！",
    "提示：阻抗特性为四边形时，一般作90°阻抗角试验，零序补偿系数 Kl＝Kx＋j 0 。",
};
// Each bottom lies 7 pixels below the last row's box, which makes it 65 + 24 * rows: 4 rows give
// 161 and 12 rows give 353. A page that gains a row needs a new value here as well as in
// page_rows.
const int page_bottoms[8] = {161, 161, 161, 257, 233, 185, 209, 353};
// Drawing, focus wrapping, the hit test and the editor all take their row limit from this table,
// so row_label and cell_of must be able to answer for every row counted here.
const int16_t page_rows[8] = {1, 4, 4, 8, 7, 5, 6, 12};

ItemSettings& S = item_settings;

// ---- cells ----------------------------------------------------------------------------------

enum CellKind { CELL_NONE, CELL_NUMBER, CELL_MARK, CELL_TOGGLE, CELL_PICK };

// One value field of a page, built afresh by cell_of whenever it is drawn or edited. The kind
// tells which members count. number and choice point straight into item_settings, so a write
// through them changes the setting itself.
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

// The bounds are only carried along here; edit_cell hands them to the number editor. A stored
// value outside them is still drawn as it is.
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
// A value of 1 shows the tick, and anything else shows an empty box.
Cell mark(int16_t* v) {
  Cell c;
  c.kind = CELL_MARK;
  c.choice = v;
  return c;
}
// names must have two entries, because count is fixed at 2 and the stored value is the index. blue
// is compared with that same value, so 1 colours the second name and -1 colours neither.
Cell toggle(int16_t* v, const char* const* names, int blue) {
  Cell c;
  c.kind = CELL_TOGGLE;
  c.choice = v;
  c.names = names;
  c.count = 2;
  c.blue = blue;
  return c;
}
// count must not exceed the length of names: it is the range check in draw_cell and also the
// number of rows offered by the picker.
Cell pick(int16_t* v, const char* const* names, int16_t count, const char* title) {
  Cell c;
  c.kind = CELL_PICK;
  c.choice = v;
  c.names = names;
  c.count = count;
  c.title = title;
  return c;
}

bool in_page(int16_t page) { return page >= 1 && page <= 7; }

// Rows count from 1. Apart from pages 1 and 2 the row indexes a table unchecked, so the caller
// must keep it within page_rows, as the loop in step_draw_page does.
const char* row_label(int16_t page, int16_t row) {
  switch (page) {
    case 1: case 2: return zone_labels[(row - 1) % 4];
    case 3: return point_labels[row - 1];
    case 4: return fault_name_table[row - 1];
    case 5: {
      static const char* const l[5] = {" 故障启动", " PT 位置", " 短路合闸角", " 故障前时间",
                                       " 故障限时"};
      return l[row - 1];
    }
    case 6: {
      static const char* const l[6] = {" 开入接点Ａ", " 开入接点Ｂ", " 开入接点Ｃ",
                                       " 开入接点Ｒ", " 开出量控制", "     延时"};
      return l[row - 1];
    }
    case 7: {
      // The four empty strings hold the places of rows 7 to 10, whose labels depend on the fault
      // model, so that rows 11 and 12 still find theirs at index 10 and 11.
      static const char* const l[12] = {" 计算模型", " 额定电压", "     频率", " 电源阻抗Zs",
                                        " 补偿系数Ks", " 补偿系数Kl", "", "", "", "",
                                        " Ｕｘ设置", " Ｕｘ电压"};
      // With the constant Zs model these rows carry the current labels, but row_live reports them
      // as not in use and they are drawn pale.
      if (row >= 7 && row <= 10)
        return S.model.fault_model == FAULT_MODEL_VOLTAGE ? zone_voltage_labels[row - 7]
                                                           : zone_current_labels[row - 7];
      return l[row - 1];
    }
    default: return "";
  }
}

// The cell of a value column (2..5) of a row.
Cell cell_of(int16_t page, int16_t row, int16_t column) {
  // The arrays count from 0 and the rows from 1. A row or column without a value yields an empty
  // Cell, which draw_cell and edit_cell both ignore.
  const int k = row - 1;
  switch (page) {
    case 1:
    case 2: {
      // This has to be a reference: the cell keeps the address of mag or ang, and with a copy it
      // would point at a local that is gone when the function returns.
      auto& zones = page == 1 ? S.zones.phase : S.zones.earth;
      if (column == 2) return number(&zones[size_t(k)].mag, 0, 500, OHM);
      if (column == 3) return number(&zones[size_t(k)].ang, -360, 360, DEG);
      return {};
    }
    case 3: {
      // Each zone owns four consecutive test points, shown as two rows of two. Row 4 has k = 3, so
      // z = 1 and first = 4 + 2 = 6: columns 2 and 3 handle point 6, columns 4 and 5 point 7.
      const int z = k / 2, first = 4 * z + 2 * (k % 2);
      switch (column) {
        case 2: return number(&S.test_points[size_t(first)].multiple, 0.01f, 2.0f, MULT, 6);
        case 3: return mark(&S.test_points[size_t(first)].enabled);
        case 4: return number(&S.test_points[size_t(first + 1)].multiple, 0.01f, 2.0f, MULT, 6);
        case 5: return mark(&S.test_points[size_t(first + 1)].enabled);
        default: return {};
      }
    }
    case 4:
      if (column == 2) return mark(&S.fault_choices[size_t(k)].selected);
      if (column == 3) return toggle(&S.fault_choices[size_t(k)].direction, direction_names, 1);
      return {};
    case 5: {
      if (column != 2) return {};
      FaultControlSettings& c = S.control;
      switch (row) {
        case 1: return toggle(&c.start_mode, start_names, 1);
        case 2: return toggle(&c.pt_position, pt_names, 1);
        case 3: return number(&c.inception_angle, -360, 360, DEG);
        case 4: return number(&c.prefault_time, 0.01f, 100, SEC);
        case 5: return number(&c.time_limit, 0.01f, 20, SEC);
        default: return {};
      }
    }
    case 6: {
      if (column != 2) return {};
      ContactSettings& c = S.contacts;
      if (row <= 3) return pick(&c.contact_mode[size_t(k)], contact_names[k], 3, contact_titles[k]);
      if (row == 4) return toggle(&c.contact_mode[3], reclose_names, -1);
      if (row == 5) return pick(&c.output_mode, output_names, 2, "  开出量变化设置");
      if (row == 6) return number(&c.output_delay, -20, 20, SEC);
      return {};
    }
    case 7: {
      ModelSettings& m = S.model;
      if (column == 2) {
        switch (row) {
          case 1: return pick(&m.fault_model, model_names, 3, "   计算模型");
          case 2: return number(&m.rated_voltage, 0, 75, VOLT);
          case 3: return number(&m.frequency, 25, 75, HZ);
          case 4: return number(&m.zs.mag, 0, 500, OHM);
          case 5: return number(&m.ks.re, -10, 10, REAL);
          case 6: return number(&m.kl.re, -10, 10, REAL);
          case 7: case 8: case 9: case 10:
            // Rows 7 to 10 show one of two separate arrays. Switching the model only changes which
            // one is seen, so the voltages entered earlier are still there when the voltage model
            // is chosen again.
            if (m.fault_model == FAULT_MODEL_VOLTAGE)
              return number(&S.zone_voltages[size_t(row - 7)], 0, 75, VOLT);
            return number(&S.zone_currents[size_t(row - 7)], 0, 30, AMP);
          case 11: return pick(&S.ux_source, ux_names, ITEM_UX_SOURCE_COUNT, "  Ｕｘ方式设置");
          case 12: return number(&S.ux_magnitude, 0, 75, VOLT);
          default: return {};
        }
      }
      if (column == 3) {
        switch (row) {
          case 4: return number(&m.zs.ang, -360, 360, DEG);
          case 5: return number(&m.ks.im, -10, 10, IMAG);
          case 6: return number(&m.kl.im, -10, 10, IMAG);
          case 12: return number(&S.ux_angle, -360, 360, DEG);
          default: return {};
        }
      }
      return {};
    }
    default: return {};
  }
}

// A row's values are in use (pale and not editable otherwise).
bool row_live(int16_t page, int16_t row) {
  if (page == 5 && row == 4) return S.control.start_mode != ITEM_START_KEY;
  if (page == 6 && row >= 1 && row <= 3) {
    // A contact set to three-phase puts the other two out of use. With A on three-phase, rows 2
    // and 3 go dead while row 1 stays live, so the choice can still be taken back there.
    for (int q = 0; q < 3; ++q)
      if (q != row - 1 && S.contacts.contact_mode[size_t(q)] == CONTACT_THREE_PHASE) return false;
    return true;
  }
  if (page == 7) {
    const int16_t model = S.model.fault_model;
    // The source impedance rows and the zone rows 7 to 10 exclude each other: the Zs model uses
    // the first group, the other two models the second.
    if (row == 4 || row == 5) return model == FAULT_MODEL_ZS;
    if (row >= 7 && row <= 10) return model != FAULT_MODEL_ZS;
    if (row == 12) return S.ux_source == UX_ARBITRARY;
  }
  return true;
}

// Row 1 starts at y 63 and row 12 at 327. A box reaches from y to y + 19, which leaves a small gap
// before the next row 24 pixels further down.
int row_y(int16_t row) { return 39 + 24 * row; }

void draw_cell(int16_t page, int16_t row, int16_t column) {
  const Cell c = cell_of(page, row, column);
  if (c.kind == CELL_NONE) return;
  const Rect r = step_field_rect(page, row, column);
  const bool live = row_live(page, row);
  // A dead row is drawn in colour 11 whatever its value; the blue of a chosen name further down is
  // therefore also tied to live.
  int colour = live ? c.colour : 11;
  char text[64] = "";
  switch (c.kind) {
    case CELL_NUMBER: std::snprintf(text, sizeof text, c.format, double(*c.number)); break;
    case CELL_MARK: std::snprintf(text, sizeof text, "%s", *c.choice == 1 ? "√" : ""); break;
    case CELL_TOGGLE:
    case CELL_PICK: {
      const int16_t v = *c.choice;
      // A stored choice outside the table gives an empty field instead of a read past the end of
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
  // The label button gets the same live state as the values, so a whole row turns pale together.
  draw_button(11, y, 91, y + 19, 11, row_label(page, row), row_live(page, row) ? 1 : 0);
  for (int16_t column = 2; column <= step_page_columns(page, row); ++column)
    draw_cell(page, row, column);
}

void edit_cell(int16_t page, int16_t row, int16_t column) {
  // Edits the setting in place and repaints just this field. Whatever else depends on the value,
  // such as other rows or the item panel, is left to step_edit_field.
  Cell c = cell_of(page, row, column);
  const Rect r = step_field_rect(page, row, column);
  switch (c.kind) {
    // The editor takes the upper bound before the lower one, the reverse of the order in number().
    case CELL_NUMBER:
      *c.number = edit_number(r.x1, r.y1, r.x2, r.y2, c.chars, *c.number, c.upper, c.lower);
      break;
    case CELL_MARK: *c.choice = *c.choice == 1 ? 0 : 1; break;
    // Every value other than 1 becomes 1, so an out-of-range setting is back on a valid choice
    // after one press.
    case CELL_TOGGLE: *c.choice = *c.choice == 1 ? 0 : 1; break;
    case CELL_PICK: {
      const int v = pick_from_list(250, 50, 400, c.count, c.names, 0, *c.choice, c.title);
      // On cancel the picker returns the value it was given, which may itself be out of range. The
      // check means that only a valid index is stored.
      if (v >= 0 && v < c.count) *c.choice = int16_t(v);
      break;
    }
    default: return;
  }
  draw_cell(page, row, column);
}

// p counts from 0, unlike the row. Clearing the other two keeps at most one contact on
// three-phase. If two were set, row_live would find all three rows dead and none could be edited
// back.
void after_contact_choice(int p) {
  ContactSettings& k = S.contacts;
  if (k.contact_mode[size_t(p)] == CONTACT_THREE_PHASE)
    for (int q = 0; q < 3; ++q)
      if (q != p) k.contact_mode[size_t(q)] = CONTACT_OFF;
}

void redraw_whole_page() {
  // step_draw_page paints the rows without any focus highlight, so the case with the focus on a
  // label goes through redraw_page instead.
  if (focus_mode == FOCUS_FIELD && focus_column == 1)
    redraw_page();   // the label keeps its frame
  else
    step_draw_page();
}

}  // namespace

// The count includes the label as column 1. An unknown page or row also gives 1, so loops that
// start at column 2 simply do nothing there.
int16_t step_page_columns(int16_t page, int16_t row) {
  if (!in_page(page) || row < 1 || row > page_rows[page]) return 1;
  switch (page) {
    case 1: case 2: return 3;
    case 3: return 5;
    case 4: return 3;
    case 5: case 6: return 2;
    // These are the rows for which cell_of has a column 3 on page 7. The two lists must agree, or
    // the focus would stop on an empty place or miss a field.
    case 7: return row == 4 || row == 5 || row == 6 || row == 12 ? 3 : 2;
    default: return 1;
  }
}

// Drawing, hit test, editors and focus all take their rectangle from here, so moving a field in
// this function moves it for all of them. It checks no ranges of its own.
Rect step_field_rect(int16_t page, int16_t row, int16_t column) {
  const int y = row_y(row);
  Rect r{11, int16_t(y), 91, int16_t(y + 19)};
  auto span = [&r](int x1, int x2) {
    r.x1 = int16_t(x1);
    r.x2 = int16_t(x2);
  };
  if (column <= 1) return r;
  switch (page) {
    case 1: case 2: case 7:
      if (column == 2) span(101, 186);
      else span(201, 286);
      break;
    case 3: {
      static const int x[4][2] = {{101, 161}, {166, 186}, {201, 261}, {266, 286}};
      // A column outside 2 to 5 falls back to the first pair, which keeps the table index in
      // range.
      const int c = column >= 2 && column <= 5 ? column - 2 : 0;
      span(x[c][0], x[c][1]);
      break;
    }
    case 4:
      if (column == 2) span(131, 151);
      else span(186, 286);
      break;
    case 5: span(101, row <= 3 ? 286 : 186); break;
    case 6: span(101, row <= 4 ? 286 : 226); break;
    default: break;
  }
  return r;
}

// A page number out of range counts as page 1, the same page step_draw_page falls back to.
int16_t step_page_row_count() {
  const int16_t page = in_page(current_page) ? current_page : 1;
  return page_rows[page];
}

// The answer belongs to the row that has the focus now and must be asked again after focus_row
// changes, since rows of one page can differ in length.
int16_t step_page_column_count() { return step_page_columns(current_page, focus_row); }

// Brings focus_row and focus_column back onto the page after a move has changed them. It changes
// only these two numbers and draws nothing.
void step_adjust_field_move(int16_t move) {
  const int16_t page = current_page;
  if (!in_page(page)) return;
  const int16_t rows = page_rows[page];
  // Stepping above row 1 lands on the last row, and stepping past the last lands on row 1.
  if (focus_row < 1) focus_row = rows;
  if (focus_row > rows) focus_row = 1;
  if (move == MOVE_UP || move == MOVE_DOWN) {
    // A vertical move keeps its column by skipping rows that are too short. On page 7 in column 3,
    // a downward move that arrives at row 7 runs on to row 12. If no row is long enough, the limit
    // of one full round ends the search on the row where it began, and the column is cut back
    // below.
    for (int n = 0; n < rows && step_page_columns(page, focus_row) < focus_column; ++n) {
      if (move == MOVE_UP)
        focus_row = int16_t(focus_row <= 1 ? rows : focus_row - 1);
      else
        focus_row = int16_t(focus_row >= rows ? 1 : focus_row + 1);
    }
  }
  const int16_t columns = step_page_columns(page, focus_row);
  if (focus_column > columns) focus_column = columns;
  if (focus_column < 1) focus_column = 1;
}

// Stores the rectangle as well, because unhighlight_rect needs the same one later. The old
// highlight has to be taken off before this call, as focus_rect is overwritten.
void step_place_field_focus(int16_t row, int16_t column, int16_t page) {
  focus_rect = step_field_rect(page, row, column);
  highlight_rect(&focus_rect);
}

void step_draw_page() {
  // The pointer is hidden while the page is painted and comes back only if it was visible before,
  // so a caller that had already hidden it finds it still hidden.
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  if (!in_page(current_page)) current_page = 1;
  const int16_t page = current_page;
  // Clears the full height, not just the new panel: after page 7, which ends at 353, page 5 ends
  // at 185 and the old rows would remain below it.
  fill_rect(3, 31, 297, 392, 7);
  draw_titled_panel(5, 33, 295, page_bottoms[page], 9, 11, page_titles[page]);
  show_hint(page_hints[page]);
  for (int16_t row = 1; row <= page_rows[page]; ++row) draw_row(page, row);
  if (was_shown) show_pointer();
}

// Returns 1 when the pointer is on a field, edges included, and 0 in the gaps between fields. With
// act 0 it only tests; otherwise it also moves the focus there. Dead rows count as hits too, and
// step_edit_field then refuses them.
int16_t step_hit_page_field(int16_t act) {
  const int16_t page = current_page;
  if (!in_page(page)) return 0;
  for (int16_t row = 1; row <= page_rows[page]; ++row) {
    for (int16_t column = 1; column <= step_page_columns(page, row); ++column) {
      const Rect r = step_field_rect(page, row, column);
      if (pointer_x < r.x1 || pointer_x > r.x2 || pointer_y < r.y1 || pointer_y > r.y2) continue;
      if (act) {
        focus_mode = FOCUS_FIELD;
        focus_row = row;
        focus_column = column;
        // The old frame goes first, while focus_rect still describes it.
        unhighlight_rect(&focus_rect);
        step_place_field_focus(row, column, page);
      }
      return 1;
    }
  }
  return 0;
}

void step_edit_field() {
  // Set before the checks, so it is raised for a dead row or a cancelled editor too.
  params_changed = 1;
  const int16_t page = current_page, row = focus_row, column = focus_column;
  if (!in_page(page) || row < 1 || row > page_rows[page]) return;
  // The focus may rest on a dead row, and this is where its values are protected from editing.
  if (!row_live(page, row)) return;
  const int16_t columns = step_page_columns(page, row);
  if (column == 1) {
    // The label edits every number of the row in turn; a toggle or list acts as column 2.
    bool numbers = false;
    for (int16_t c = 2; c <= columns; ++c) {
      if (cell_of(page, row, c).kind == CELL_NUMBER) {
        edit_cell(page, row, c);
        numbers = true;
      }
    }
    // On page 4 no cell is a number, so the label flips the mark in column 2 and leaves the
    // direction alone. On page 3 the loop above edits the multiples in columns 2 and 4 and passes
    // over the marks.
    if (!numbers) edit_cell(page, row, 2);
  } else if (column <= columns) {
    edit_cell(page, row, column);
  } else {
    return;
  }

  // The field itself is already repainted; what follows refreshes only the things that depend on
  // it.
  switch (page) {
    case 1:
      // Magnitude and angle are copied one way, from phase to earth. An edit on page 2 changes the
      // earth value alone and lasts until the same zone is edited on page 1.
      if (row >= 1 && row <= 4) S.zones.earth[size_t(row - 1)] = S.zones.phase[size_t(row - 1)];
      draw_item_panel(shown_item);
      break;
    case 2:
      draw_item_panel(shown_item);
      break;
    case 3:
    case 4:
      // The list is built from the new settings before the panel draws, and the display starts
      // again at item 1 because an old number need not fit the new list.
      build_item_list();
      shown_item = 1;
      draw_item_panel(shown_item);
      break;
    case 5:
      // The start mode decides whether row 4 is live, so a change in row 1 has to repaint more
      // than its own field.
      if (row == 1) redraw_whole_page();
      break;
    case 6:
      if (row >= 1 && row <= 4) {
        // This comes before the enables and the lamps, so that both work from the final modes,
        // with the other contacts already switched off.
        if (row <= 3) after_contact_choice(row - 1);
        update_item_input_enables();
        draw_input_lamps();
        redraw_whole_page();
      }
      break;
    case 7:
      // Row 1 changes the labels of rows 7 to 10 and which rows are live; row 11 decides whether
      // row 12 is. The other rows affect no neighbour on the page.
      if (row == 1 || row == 11) redraw_whole_page();
      if (row != 3) {
        // The pre-fault set follows the rated voltage and the Ux source at once, so the
        // panel's unfaulted phases and Ux show what the next test will output.
        build_prefault_set();
        draw_item_panel(shown_item);
      }
      break;
    default:
      break;
  }
}
