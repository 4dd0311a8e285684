// The parameter pages of the item family: cells, drawing, editing, focus and hit tests,
// and the pages several programs share.
#include "item_pages.h"

#include <cstdio>

namespace {

// Used for the real part of ks and kl; the cell beside it is drawn with PAGE_IMAG, so the two
// fields read as one complex number.
constexpr const char* MODEL_REAL = "%8.3f  ";

// The stored setting indexes each of these pairs directly, so their order is part of the data: 0
// is the first name and 1 the second.
const char* const start_names[2] = {" 自启动", " 按键启动"};
const char* const permanent_names[2] = {" 瞬时性故障", " 永久性故障"};
const char* const pt_names[2] = {" ＰＴ位于母线侧", " ＰＴ位于线路侧"};
const char* const direction_names[2] = {" 正向故障", " 反向故障"};
const char* const ux_names[ITEM_UX_SOURCE_COUNT] = {
    " ＋３Ｕｏ", " －３Ｕｏ", " ＋3Uo＊√3", " －3Uo＊√3", " Ｕａ", " Ｕｂ", " Ｕｃ", " 任意方式",
};
const char* const zone_voltage_labels[4] = {" Ⅰ段电压", " Ⅱ段电压", " Ⅲ段电压", " Ⅳ段电压"};
const char* const zone_current_labels[4] = {" Ⅰ段电流", " Ⅱ段电流", " Ⅲ段电流", " Ⅳ段电流"};

// The cells below point straight into these settings, so an edit takes effect in them at once,
// with no separate step that copies values back.
ItemSettings& S = item_settings;

}   // namespace

// ---- cells ---------------------------------------------------------------------------------

PageCell page_number(float* v, float lower, float upper, const char* format, int chars) {
  // The cell holds the address of the number, not its value: drawing reads through it and editing
  // writes through it, so the number must outlive the cell.
  PageCell c;
  c.kind = CELL_NUMBER;
  c.number = v;
  c.lower = lower;
  c.upper = upper;
  c.format = format;
  c.chars = chars;
  return c;
}

PageCell page_mark(int16_t* v) {
  PageCell c;
  c.kind = CELL_MARK;
  c.choice = v;
  return c;
}

// The count is fixed at 2, so a stored value other than 0 or 1 is drawn blank, and the next edit
// turns it into 1.
PageCell page_toggle(int16_t* v, const char* const* names, int blue) {
  PageCell c;
  c.kind = CELL_TOGGLE;
  c.choice = v;
  c.names = names;
  c.count = 2;
  c.blue = blue;
  return c;
}

PageCell page_pick(int16_t* v, const char* const* names, int16_t count, const char* title,
                   int list_x2) {
  PageCell c;
  c.kind = CELL_PICK;
  c.choice = v;
  c.names = names;
  c.count = count;
  c.title = title;
  c.list_x2 = list_x2;
  return c;
}

// Takes the address of a single name pointer, because drawing reads only names[0]; the count stays
// 0 and is not consulted for this kind.
PageCell page_fixed(const char* const* name) {
  PageCell c;
  c.kind = CELL_FIXED;
  c.names = name;
  return c;
}

// ---- pages -----------------------------------------------------------------------------------

bool item_page_valid(const ItemPages& p, int16_t page) { return page >= 1 && page <= p.page_count; }

// The page is tested first, so rows[] is not read with a page number outside the table.
bool item_page_row_valid(const ItemPages& p, int16_t page, int16_t row) {
  return item_page_valid(p, page) && row >= 1 && row <= p.rows[page];
}

// Rows are 24 apart: row 1 starts at 63 and row 12 at 327.
int item_page_row_y(int16_t row) { return 39 + 24 * row; }

void item_page_draw_cell(const ItemPages& p, int16_t page, int16_t row, int16_t column) {
  const PageCell c = p.cell_of(page, row, column);
  // An empty cell leaves before its rectangle is asked for, so a row may have gaps among its
  // columns.
  if (c.kind == CELL_NONE) return;
  const Rect r = p.field_rect(page, row, column);
  const bool live = p.row_live(page, row);
  int colour = live ? c.colour : 11;
  char text[64] = "";
  switch (c.kind) {
    // The format must take exactly one floating-point value; text beyond 63 bytes is cut off by
    // snprintf.
    case CELL_NUMBER: std::snprintf(text, sizeof text, c.format, double(*c.number)); break;
    case CELL_MARK: std::snprintf(text, sizeof text, "%s", *c.choice == 1 ? "√" : ""); break;
    case CELL_TOGGLE:
    case CELL_PICK: {
      const int16_t v = *c.choice;
      // A stored choice outside the list gives an empty text instead of reading past the names.
      std::snprintf(text, sizeof text, "%s", v >= 0 && v < c.count ? c.names[v] : "");
      // Liveness is tested first, so a pale row keeps colour 11 even when its blue choice is set.
      if (live && c.blue >= 0 && v == c.blue) colour = 1;
      break;
    }
    case CELL_FIXED: std::snprintf(text, sizeof text, "%s", c.names[0]); break;
    default: break;
  }
  draw_value_field(r.x1, r.y1, r.x2, r.y2, text, colour);
}

void item_page_draw_row(const ItemPages& p, int16_t page, int16_t row) {
  const Rect label = p.field_rect(page, row, 1);
  draw_button(label.x1, label.y1, label.x2, label.y2, 11, p.row_label(page, row),
              p.row_live(page, row) ? 1 : 0);
  // Column 1 is the label already drawn above, so the values start at 2.
  for (int16_t column = 2; column <= p.columns(page, row); ++column)
    item_page_draw_cell(p, page, row, column);
}

bool item_page_edit_cell(const ItemPages& p, int16_t page, int16_t row, int16_t column) {
  PageCell c = p.cell_of(page, row, column);
  const Rect r = p.field_rect(page, row, column);
  bool changed = false;
  switch (c.kind) {
    case CELL_NUMBER: {
      // The old value is kept because the edit result is written straight into the setting;
      // comparing the two tells whether it changed. edit_number takes the upper limit before the
      // lower, the reverse of page_number.
      const float before = *c.number;
      *c.number = edit_number(r.x1, r.y1, r.x2, r.y2, c.chars, *c.number, c.upper, c.lower);
      changed = *c.number != before;
      break;
    }
    case CELL_MARK:
    case CELL_TOGGLE:
      *c.choice = *c.choice == 1 ? 0 : 1;
      changed = true;
      break;
    case CELL_PICK: {
      // Only a result inside the list that differs from the present choice is stored; anything
      // else leaves the setting alone and counts as no change.
      const int v = pick_from_list(250, 50, c.list_x2, c.count, c.names, 0, *c.choice, c.title);
      if (v >= 0 && v < c.count && v != *c.choice) {
        *c.choice = int16_t(v);
        changed = true;
      }
      break;
    }
    // Empty and fixed cells have nothing to edit, so they also skip the redraw below.
    default: return false;
  }
  // Only this cell is redrawn. When a value decides whether other rows are live, as the fault
  // model does, the caller has to redraw the whole page.
  item_page_draw_cell(p, page, row, column);
  return changed;
}

void item_page_draw(const ItemPages& p) {
  // The pointer is shown again only if it was visible on entry, so a caller that has already
  // hidden it finds it still hidden.
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  // The correction is written back to the global, so focus moves and hit tests that follow work on
  // the page actually drawn.
  if (!item_page_valid(p, current_page)) current_page = 1;
  const int16_t page = current_page;
  fill_rect(3, 31, 297, p.fill_bottom, 7);
  draw_titled_panel(5, 33, 295, p.bottoms[page], 9, 11, p.titles[page]);
  show_hint(p.hints[page]);
  for (int16_t row = 1; row <= p.rows[page]; ++row) item_page_draw_row(p, page, row);
  // Notes come last because the fill and the panel would otherwise paint over them.
  if (p.draw_notes) p.draw_notes(page);
  if (was_shown) show_pointer();
}

int item_page_edit_focused(const ItemPages& p) {
  params_changed = 1;
  const int16_t page = current_page, row = focus_row, column = focus_column;
  if (!item_page_row_valid(p, page, row)) return -1;
  if (!p.row_live(page, row)) return -1;
  const int16_t columns = p.columns(page, row);
  bool changed = false;
  if (column == 1) {
    bool numbers = false;
    for (int16_t c = 2; c <= columns; ++c) {
      if (p.cell_of(page, row, c).kind == CELL_NUMBER) {
        // The edit stands to the left of ||, so it runs for each number even after an earlier one
        // changed. On a test point row this edits columns 2 and 4 and passes over the marks in 3
        // and 5.
        changed = item_page_edit_cell(p, page, row, c) || changed;
        numbers = true;
      }
    }
    if (!numbers) changed = item_page_edit_cell(p, page, row, 2);
  } else if (column <= columns) {
    changed = item_page_edit_cell(p, page, row, column);
  } else {
    return -1;
  }
  return changed ? 1 : 0;
}

int16_t item_page_row_count(const ItemPages& p) {
  // A bad page number falls back to page 1 for the count only; current_page itself is not altered
  // here.
  return p.rows[item_page_valid(p, current_page) ? current_page : 1];
}

void item_page_adjust_move(const ItemPages& p, int16_t move) {
  const int16_t page = current_page;
  if (!item_page_valid(p, page)) return;
  const int16_t rows = p.rows[page];
  // Stepping up from row 1 gives 0, which becomes the last row; stepping below the last row gives
  // row 1.
  if (focus_row < 1) focus_row = rows;
  if (focus_row > rows) focus_row = 1;
  if (move == MOVE_UP || move == MOVE_DOWN) {
    // At most one full round is made, so the loop ends even if no row has the focused column. With
    // item_model_columns, moving down in column 3 from row 6 arrives at 7 and goes on to 12, the
    // next row with three columns.
    for (int n = 0; n < rows && p.columns(page, focus_row) < focus_column; ++n) {
      if (move == MOVE_UP)
        focus_row = int16_t(focus_row <= 1 ? rows : focus_row - 1);
      else
        focus_row = int16_t(focus_row >= rows ? 1 : focus_row + 1);
    }
  }
  // Asked only after the row has settled, since the limit belongs to the new row. Columns are
  // clamped, not wrapped, and the lower bound is applied last so the result is at least 1.
  const int16_t columns = p.columns(page, focus_row);
  if (focus_column > columns) focus_column = columns;
  if (focus_column < 1) focus_column = 1;
}

// This overwrites focus_rect, so the old highlight must be removed beforehand, while its rectangle
// is still known.
void item_page_place_focus(const ItemPages& p, int16_t row, int16_t column, int16_t page) {
  focus_rect = p.field_rect(page, row, column);
  highlight_rect(&focus_rect);
}

int16_t item_page_hit_field(const ItemPages& p, int16_t act) {
  const int16_t page = current_page;
  if (!item_page_valid(p, page)) return 0;
  for (int16_t row = 1; row <= p.rows[page]; ++row) {
    for (int16_t column = 1; column <= p.columns(page, row); ++column) {
      const Rect r = p.field_rect(page, row, column);
      // All four edges belong to the field. Labels and pale rows count as hits too; it is the edit
      // routine that turns pale rows away.
      if (pointer_x < r.x1 || pointer_x > r.x2 || pointer_y < r.y1 || pointer_y > r.y2) continue;
      if (act) {
        focus_mode = FOCUS_FIELD;
        focus_row = row;
        focus_column = column;
        // Must precede the placing of the new focus, which replaces the rectangle needed here.
        unhighlight_rect(&focus_rect);
        item_page_place_focus(p, row, column, page);
      }
      return 1;
    }
  }
  return 0;
}

void item_page_redraw_whole(const ItemPages& p) {
  if (focus_mode == FOCUS_FIELD && focus_column == 1)
    redraw_page();   // the label keeps its frame
  else
    item_page_draw(p);
}

// ---- the pages the programs share ------------------------------------------------------------------

PageCell item_fault_choice_cell(int16_t row, int16_t column) {
  // Rows count from 1 and faults from 0; the caller must pass a row that has an entry in
  // fault_choices.
  const size_t k = size_t(row - 1);
  if (column == 2) return page_mark(&S.fault_choices[k].selected);
  if (column == 3) return page_toggle(&S.fault_choices[k].direction, direction_names, 1);
  return {};
}

PageCell item_fault_control_cell(int16_t what, int limit_colour) {
  FaultControlSettings& c = S.control;
  switch (what) {
    case CONTROL_START: return page_toggle(&c.start_mode, start_names, 1);
    case CONTROL_PERMANENT: return page_toggle(&c.permanent, permanent_names, 1);
    case CONTROL_PT: return page_toggle(&c.pt_position, pt_names, 1);
    case CONTROL_ANGLE: return page_number(&c.inception_angle, -360, 360, PAGE_DEG);
    case CONTROL_PREFAULT: return page_number(&c.prefault_time, 0.01f, 100, PAGE_SEC);
    case CONTROL_LIMIT: {
      // The colour is set on the finished cell and shows only while the row is live; a pale row is
      // drawn in 11 regardless.
      PageCell n = page_number(&c.time_limit, 0.01f, 20, PAGE_SEC);
      n.colour = limit_colour;
      return n;
    }
    case CONTROL_TRIP_DELAY: return page_number(&c.trip_delay, 0, 10, PAGE_SEC);
    case CONTROL_CLOSE_DELAY: return page_number(&c.close_delay, 0, 10, PAGE_SEC);
    default: return {};
  }
}

const char* item_contact_label(int16_t row) {
  static const char* const l[6] = {" 开入接点Ａ", " 开入接点Ｂ", " 开入接点Ｃ",
                                   " 开入接点Ｒ", " 开出量控制", "     延时"};
  return row >= 1 && row <= 6 ? l[row - 1] : "";
}

PageCell item_contact_cell(int16_t row, int16_t column) {
  if (column != 2) return {};
  const int k = row - 1;
  ContactSettings& c = S.contacts;
  // Each input has its own three names and its own list title, picked by the same index as its
  // setting.
  if (row >= 1 && row <= 3)
    return page_pick(&c.contact_mode[size_t(k)], trip_contact_names[k], 3, trip_contact_titles[k]);
  // With -1 as the blue choice, neither state is drawn blue.
  if (row == 4) return page_toggle(&c.contact_mode[3], reclose_contact_names, -1);
  if (row == 5) return page_pick(&c.output_mode, output_contact_names, 2, "  开出量变化设置");
  if (row == 6) return page_number(&c.output_delay, -20, 20, PAGE_SEC);
  return {};
}

bool item_contact_row_live(int16_t row) {
  // Rows 4 to 6 do not depend on the trip inputs. For 1 to 3 the row's own mode is skipped: if B
  // is the three-phase contact, A and C go pale while B stays editable and can be changed back.
  if (row < 1 || row > 3) return true;
  for (int q = 0; q < 3; ++q)
    if (q != row - 1 && S.contacts.contact_mode[size_t(q)] == CONTACT_THREE_PHASE) return false;
  return true;
}

void item_after_contact_choice(int p) {
  // Keeps at most one input as the three-phase contact; with two of them, all three rows would be
  // pale and none could be edited. Choosing any other mode leaves the other inputs as they are.
  ContactSettings& k = S.contacts;
  if (k.contact_mode[size_t(p)] == CONTACT_THREE_PHASE)
    for (int q = 0; q < 3; ++q)
      if (q != p) k.contact_mode[size_t(q)] = CONTACT_OFF;
}

void item_after_contact_edit(const ItemPages& p, int16_t row) {
  if (row < 1 || row > 4) return;
  // The other inputs are switched off first, so the enables and lamps that follow are worked out
  // from the final modes. Row 4 has no such effect on its neighbours.
  if (row <= 3) item_after_contact_choice(row - 1);
  if (item_program->update_input_enables) item_program->update_input_enables();
  draw_input_lamps();
  // The whole page is needed because the edit can change which of rows 1 to 3 are pale.
  item_page_redraw_whole(p);
}

PageCell item_test_point_cell(int16_t row, int16_t column) {
  const int k = row - 1;
  // Two rows make a zone and each row holds two points. Row 4 gives k = 3, z = 1, first = 4 + 2 =
  // 6, so it shows points 6 and 7.
  const int z = k / 2, first = 4 * z + 2 * (k % 2);
  switch (column) {
    case 2: return page_number(&S.test_points[size_t(first)].multiple, 0.01f, 2.0f, PAGE_MULT, 6);
    case 3: return page_mark(&S.test_points[size_t(first)].enabled);
    case 4:
      return page_number(&S.test_points[size_t(first + 1)].multiple, 0.01f, 2.0f, PAGE_MULT, 6);
    case 5: return page_mark(&S.test_points[size_t(first + 1)].enabled);
    default: return {};
  }
}

const char* item_model_label(int16_t row) {
  static const char* const l[12] = {
      " 计算模型", " 额定电压", "     频率", " 电源阻抗Zs", " 补偿系数Ks", " 补偿系数Kl", "",
      "",          "",          "",          " Ｕｘ设置",   " Ｕｘ电压"};
  // The labels of these four rows follow the model, which is why they are blank in the table. Any
  // model other than the voltage one shows the current labels.
  if (row >= 7 && row <= 10)
    return S.model.fault_model == FAULT_MODEL_VOLTAGE ? zone_voltage_labels[row - 7]
                                                      : zone_current_labels[row - 7];
  return row >= 1 && row <= 12 ? l[row - 1] : "";
}

PageCell item_model_cell(int16_t row, int16_t column) {
  ModelSettings& m = S.model;
  if (column == 2) {
    switch (row) {
      case 1: return page_pick(&m.fault_model, fault_model_names, 3, "   计算模型");
      case 2: return page_number(&m.rated_voltage, 0, 75, PAGE_VOLT);
      case 3: return page_number(&m.frequency, 25, 75, PAGE_HZ);
      case 4: return page_number(&m.zs.mag, 0, 500, PAGE_OHM);
      case 5: return page_number(&m.ks.re, -10, 10, MODEL_REAL);
      case 6: return page_number(&m.kl.re, -10, 10, MODEL_REAL);
      case 7:
      case 8:
      case 9:
      case 10:
        // The test must match the one in item_model_label, or a label would name a different
        // quantity from its value. Voltages and currents are stored apart, so switching models
        // keeps both sets.
        if (m.fault_model == FAULT_MODEL_VOLTAGE)
          return page_number(&S.zone_voltages[size_t(row - 7)], 0, 75, PAGE_VOLT);
        return page_number(&S.zone_currents[size_t(row - 7)], 0, 30, PAGE_AMP);
      case 11: return item_ux_source_cell();
      case 12: return page_number(&S.ux_magnitude, 0, 75, PAGE_VOLT);
      default: return {};
    }
  }
  if (column == 3) {
    switch (row) {
      case 4: return page_number(&m.zs.ang, -360, 360, PAGE_DEG);
      case 5: return page_number(&m.ks.im, -10, 10, PAGE_IMAG);
      case 6: return page_number(&m.kl.im, -10, 10, PAGE_IMAG);
      case 12: return page_number(&S.ux_angle, -360, 360, PAGE_DEG);
      default: return {};
    }
  }
  return {};
}

bool item_model_row_live(int16_t row) {
  const int16_t model = S.model.fault_model;
  // The impedance rows and the zone rows 7 to 10 are live in turn, never together; row 6 stays
  // live under each model.
  if (row == 4 || row == 5) return model == FAULT_MODEL_ZS;
  if (row >= 7 && row <= 10) return model != FAULT_MODEL_ZS;
  if (row == 12) return S.ux_source == UX_ARBITRARY;
  return true;
}

int16_t item_model_columns(int16_t row) {
  // These are the rows for which item_model_cell has a column 3; keep the two in step, or the
  // focus could land on a field without a cell.
  return row == 4 || row == 5 || row == 6 || row == 12 ? 3 : 2;
}

PageCell item_ux_source_cell() {
  return page_pick(&S.ux_source, ux_names, ITEM_UX_SOURCE_COUNT, "  Ｕｘ方式设置");
}

Rect item_distance_field_rect(int16_t page, int16_t row, int16_t column, int16_t page5_long_rows) {
  const int y = item_page_row_y(row);
  // The label rectangle is the starting value and is also returned for an unknown page. Fields are
  // 20 high with inclusive edges, leaving a gap of 4 between rows.
  Rect r{11, int16_t(y), 91, int16_t(y + 19)};
  auto span = [&r](int x1, int x2) {
    r.x1 = int16_t(x1);
    r.x2 = int16_t(x2);
  };
  if (column <= 1) return r;
  switch (page) {
    case 1:
    case 2:
    case 7:
      if (column == 2)
        span(101, 186);
      else
        span(201, 286);
      break;
    case 3: {
      static const int x[4][2] = {{101, 161}, {166, 186}, {201, 261}, {266, 286}};
      // A column beyond 5 falls back to the first pair, keeping the index inside the table. Column
      // 4 gives c = 2 and spans 201 to 261.
      const int c = column >= 2 && column <= 5 ? column - 2 : 0;
      span(x[c][0], x[c][1]);
      break;
    }
    case 4:
      if (column == 2)
        span(131, 151);
      else
        span(186, 286);
      break;
    case 5: span(101, row <= page5_long_rows ? 286 : 186); break;
    case 6: span(101, row <= 4 ? 286 : 226); break;
    default: break;
  }
  return r;
}

// Each zone takes two rows and is named only on the first, matching the row pairs of
// item_test_point_cell.
const char* const item_point_labels[8] = {
    "Ⅰ段阻抗 Z1", "        Z1", "Ⅱ段阻抗 Z2", "        Z2",
    "Ⅲ段阻抗 Z3", "        Z3", "Ⅳ段阻抗 Z4", "        Z4",
};

// The page total is written into each title, so adding or removing a page means changing them all.
const char* const item_distance_page_titles[8] = {
    "",
    "   距离保护定值校验 -- 相间阻抗   ( 1/ 7 )",
    "   距离保护定值校验 -- 接地阻抗   ( 2/ 7 )",
    "   距离保护定值校验 -- 测试项目   ( 3/ 7 )",
    "   距离保护定值校验 -- 故障选择   ( 4/ 7 )",
    "   距离保护定值校验 -- 故障设置   ( 5/ 7 )",
    "   距离保护定值校验 -- 开关量定义 ( 6/ 7 )",
    "   距离保护定值校验 -- 计算模型   ( 7/ 7 )",
};

// ---- the pages of the installed program ------------------------------------------------------------

int16_t item_page_count() { return item_program->pages ? item_program->pages->page_count : 0; }

void draw_item_page() {
  if (item_program->pages) item_page_draw(*item_program->pages);
}

// Without a page table the answer is 1, not 0, so the caller still has one row to work with.
int16_t count_item_page_rows() {
  return item_program->pages ? item_page_row_count(*item_program->pages) : 1;
}

int16_t count_item_page_columns() {
  const ItemPages* p = item_program->pages;
  // The focused row is passed as it stands, so the result follows focus_row and may differ from
  // one row to the next.
  return p && p->columns ? p->columns(current_page, focus_row) : 1;
}

void adjust_item_field_move(int16_t move) {
  if (item_program->pages) item_page_adjust_move(*item_program->pages, move);
}

void place_item_field_focus(int16_t row, int16_t column, int16_t page) {
  if (item_program->pages) item_page_place_focus(*item_program->pages, row, column, page);
}

int16_t hit_item_page_field(int16_t act) {
  return item_program->pages ? item_page_hit_field(*item_program->pages, act) : 0;
}
