// qa-swg: the four parameter pages, the results page, the field editors, the menu bar
// and the page hooks of the frame.
#include <cstdio>

#include "swing.h"

// Describes the four parameter pages as tables of rows whose fields point straight into
// swing_settings, so drawing, editing and hit testing share one description. The table is rebuilt
// on each use, and row_top and first_right give the geometry that drawing, focus and pointer tests
// have in common. An edit writes through the field pointer, then recalculates the model values
// that depend on it and redraws. Page 5 shows trip results and has no fields. The frame's
// current_page, focus_row and focus_column select what the hooks act on.
const char* const swing_fault_names[SWING_FAULT_TYPES] = {
    " Ａ相接地", " Ｂ相接地", " Ｃ相接地", " ＡＢ相间", " ＢＣ相间",
    " ＣＡ相间", " ＡＢ接地", " ＢＣ接地", " ＣＡ接地", " 三相短路",
};

namespace {

// An alias, not a copy: an edit through a field pointer changes the settings the model reads at
// once.
SwingSettings& S = swing_settings;

const char* const mode_names[2] = {" 功角δ旋转振荡", " 功角δ摇摆振荡"};
const char* const fault_on_names[2] = {" 振荡，无故障", " 振荡中发生故障"};

constexpr const char* OHM = "%8.3f \xEA";
constexpr const char* DEG = "%8.3f \xF8";

enum FieldKind { NONE, NUMBER, PICK, TOGGLE };

// A tagged record: kind decides which pointers are valid. NUMBER uses value, the limits and
// format; PICK and TOGGLE use choice, names and count. The unused pointers are null, so kind must
// be checked before either is followed.
struct Field {
  FieldKind kind;
  float* value;
  float lower, upper;
  const char* format;
  int16_t* choice;
  const char* const* names;
  int count;
  int px, py, px2;   // picker position
  const char* title;
};

// f[0] belongs to focus column 2 and f[1] to column 3; column 1 is the label.
struct Row {
  const char* label;
  Field f[2];
};

Field number(float* v, float lower, float upper, const char* fmt) {
  return Field{NUMBER, v, lower, upper, fmt, nullptr, nullptr, 0, 0, 0, 0, nullptr};
}
Field pick(int16_t* c, const char* const* names, int count, int x, int y, int x2,
           const char* title) {
  return Field{PICK, nullptr, 0, 0, nullptr, c, names, count, x, y, x2, title};
}
Field none() { return Field{NONE, nullptr, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr}; }

// The rows of a page (1-4), 0 when there is none.
int page_rows(int page, Row* rows) {
  switch (page) {
    case 1:
      rows[0] = {" 阻抗 Zm", {number(&S.zm.mag, 0, 500, OHM), number(&S.zm.ang, -360, 360, DEG)}};
      rows[1] = {" 阻抗 Zl", {number(&S.zl.mag, 0, 500, OHM), number(&S.zl.ang, -360, 360, DEG)}};
      rows[2] = {" 阻抗 Zn", {number(&S.zn.mag, 0, 500, OHM), number(&S.zn.ang, -360, 360, DEG)}};
      rows[3] = {"      En =", {number(&S.en, 0, 75, "%8.3f V"), none()}};
      // Em has no field of its own, because it follows from En, rho and the angle.
      // draw_parameter_page fills its two cells with fixed text.
      rows[4] = {"      Em =", {none(), none()}};
      rows[5] = {"      ρ =", {number(&S.rho, 0.1f, 20, "%8.3f"), none()}};
      return 6;
    case 2:
      rows[0] = {" 振荡方式",
                 {pick(&S.swing_mode, mode_names, 2, 250, 100, 450, "     振荡方式"), none()}};
      rows[1] = {" 振荡起始角", {number(&S.start_angle, 0, 360, DEG), none()}};
      rows[2] = {" 振荡终止角", {number(&S.end_angle, 0, 360, DEG), none()}};
      rows[3] = {" 振荡周期Ts", {number(&S.ts, 0.1f, 20, "%8.3f s"), none()}};
      rows[4] = {" 振荡频率", {number(&S.frequency, 25, 75, "%7.2f Hz"), none()}};
      return 5;
    case 3:
      rows[0] = {" 是否故障?",
                 {pick(&S.fault_on, fault_on_names, 2, 250, 100, 450, "   是否发生故障"), none()}};
      rows[1] = {" 故障时刻", {number(&S.fault_time, 0, 100, "%8.3f s"), none()}};
      // The list position picked is stored as fault_type, so the order of swing_fault_names must
      // match the type ranges tested in swing_compute_fault: 0 to 2, 3 to 5, 6 to 8 and 9.
      rows[2] = {" 故障类型",
                 {pick(&S.fault_type, swing_fault_names, 10, 250, 50, 400, "   故障类型"), none()}};
      rows[3] = {" 短路阻抗",
                 {number(&S.zkf.mag, 0, 500, OHM), number(&S.zkf.ang, -360, 360, DEG)}};
      rows[4] = {" 补偿系数",
                 {number(&S.k.re, -10, 10, "%8.3f "), number(&S.k.im, -10, 10, "＋j %-8.3f")}};
      return 5;
    case 4:
      for (int p = 0; p < 3; ++p) {
        static const char* const labels[3] = {" 开入接点Ａ", " 开入接点Ｂ", " 开入接点Ｃ"};
        rows[p] = {labels[p],
                   {pick(&S.contact_mode[size_t(p)], trip_contact_names[p], 3, 250, 50, 400,
                         trip_contact_titles[p]),
                    none()}};
      }
      rows[3] = {" 开入接点Ｒ",
                 {Field{TOGGLE, nullptr, 0, 0, nullptr, &S.contact_mode[3], reclose_contact_names,
                        2, 0, 0, 0, nullptr},
                  none()}};
      rows[4] = {" 开出量控制",
                 {pick(&S.output_mode, output_contact_names, 2, 250, 100, 400, "  开出量变化设置"),
                  none()}};
      rows[5] = {" 总试验限时", {number(&S.time_limit, 0.1f, 100, "%8.3f s"), none()}};
      rows[6] = {" 跳闸延时", {number(&S.trip_delay, 0, 20, "%8.3f s"), none()}};
      rows[7] = {" 合闸延时", {number(&S.close_delay, 0, 20, "%8.3f s"), none()}};
      // The longest page. Callers pass an array of exactly 8 rows, so a ninth row here needs those
      // arrays enlarged too.
      return 8;
    default: return 0;
  }
}

// Rows count from 1 at a pitch of 24 pixels. On page 4 the time rows sit 12 pixels lower: row 6
// starts at 63 + 120 + 12 = 195.
int row_top(int page, int row) { return 63 + 24 * (row - 1) + (page == 4 && row >= 6 ? 12 : 0); }

// Right edge of the first value's focus rectangle.
int first_right(int page, int row) {
  switch (page) {
    case 2: return row <= 4 ? 286 : 186;
    case 3: return row == 1 ? 286 : 186;
    case 4: return row <= 4 ? 286 : 226;
    default: return 186;
  }
}

// Must agree with page_rows: these are the rows whose second field is a number. Focus movement and
// hit testing rely on it without looking at the table.
bool has_third_column(int page, int row) {
  return (page == 1 && row >= 1 && row <= 3) || (page == 3 && (row == 4 || row == 5));
}

// A row that is not live is drawn dimmed and refuses edits. On page 4 a contact goes dead while
// another of the three is set to three-phase, so that one has to be changed first.
bool row_live(int page, int row) {
  if (page == 2 && row == 3) return S.swing_mode == SWING_SWINGING;
  if (page == 3 && row >= 2) return S.fault_on == 1;
  if (page == 4 && row <= 3) {
    for (int q = 0; q < 3; ++q)
      if (q != row - 1 && S.contact_mode[size_t(q)] == CONTACT_THREE_PHASE) return false;
  }
  return true;
}

void value_text(const Field& f, char* text, size_t size) {
  text[0] = 0;
  if (f.kind == NUMBER) {
    std::snprintf(text, size, f.format, double(*f.value));
  } else if (f.kind == PICK || f.kind == TOGGLE) {
    const int c = *f.choice;
    // A stored choice outside the list shows as an empty field, so the name table is not read out
    // of bounds.
    std::snprintf(text, size, "%s", c >= 0 && c < f.count ? f.names[c] : "");
  }
}

void draw_field(int page, int row, int which, const Field& f, bool live) {
  char text[48];
  value_text(f, text, sizeof text);
  const int y = row_top(page, row);
  // The drawn field stops 6 pixels short of the focus rectangle and starts 6 pixels before it, at
  // 95 against 101.
  int x1 = 95, x2 = first_right(page, row) - 6;
  if (which == 1) {
    x1 = 195;
    x2 = 280;
  }
  draw_value_field(x1, y, x2, y + 19, text, live ? 0 : 11);
}

void draw_info_text(int x, int y, const char* text, bool live) {
  draw_text(x, y, 0, live ? 0 : 8, text, TEXT_SMALL);
}

// Shows what swing_compute_preswing last left in the globals, so that must run before the page is
// redrawn.
void draw_swing_box() {
  fill_rect(1, 187, 293, 311, 11);
  char text[64];
  draw_text(8, 192, 0, 4, " 振荡前", TEXT_NORMAL);
  std::snprintf(text, sizeof text, " Uk_0 = %8.3f V∠%8.3f \xF8", double(uk0.mag), double(uk0.ang));
  draw_info_text(8, 214, text, true);
  std::snprintf(text, sizeof text, " Ik_0 = %8.3f A∠%8.3f \xF8", double(ik0.mag), double(ik0.ang));
  draw_info_text(8, 228, text, true);
  draw_text(8, 246, 0, 4, " 振荡中", TEXT_NORMAL);
  std::snprintf(text, sizeof text, " Uk_min = %8.3f V", double(uk_min));
  draw_info_text(8, 268, text, true);
  std::snprintf(text, sizeof text, " Uk_max = %8.3f V", double(uk_max));
  draw_info_text(150, 268, text, true);
  std::snprintf(text, sizeof text, " Ik_min = %8.3f A", double(ik_min));
  draw_info_text(8, 284, text, true);
  std::snprintf(text, sizeof text, " Ik_max = %8.3f A", double(ik_max));
  draw_info_text(150, 284, text, true);
}

void draw_fault_box() {
  // The fault values are calculated whether or not the fault is switched on; when it is off they
  // are still shown, but in grey.
  const bool live = S.fault_on == 1;
  fill_rect(1, 187, 293, 311, 11);
  char text[64];
  static const char* const u[3] = {" Ua = %8.3f V∠%8.3f \xF8", " Ub = %8.3f V∠%8.3f \xF8",
                                   " Uc = %8.3f V∠%8.3f \xF8"};
  static const char* const i[3] = {" Ia = %8.3f A∠%8.3f \xF8", " Ib = %8.3f A∠%8.3f \xF8",
                                   " Ic = %8.3f A∠%8.3f \xF8"};
  draw_text(8, 190, 0, live ? 4 : 8, " 故障电压", TEXT_NORMAL);
  for (int p = 0; p < 3; ++p) {
    std::snprintf(text, sizeof text, u[p], double(fault_sets.voltages[p].mag),
                  double(fault_sets.voltages[p].ang));
    draw_info_text(8, 208 + 13 * p, text, live);
  }
  draw_text(8, 248, 0, live ? 4 : 8, " 故障电流", TEXT_NORMAL);
  for (int p = 0; p < 3; ++p) {
    std::snprintf(text, sizeof text, i[p], double(fault_sets.currents[p].mag),
                  double(fault_sets.currents[p].ang));
    draw_info_text(8, 266 + 13 * p, text, live);
  }
}

void draw_results_page() {
  fill_rect(5, 33, 295, 315, 7);   // the taller parameter page under it
  draw_titled_panel(5, 33, 295, 257, 9, 11, "         功 率 振 荡 -- 试 验 结 果");
  static const char* const labels[8] = {" 跳  Ａ", " 跳  Ｂ",   " 跳  Ｃ",   " 重  合",
                                        " 永  跳", "   永跳Ａ", "   永跳Ｂ", "   永跳Ｃ"};
  // Maps the display order to positions in trip_results.times; it must stay in step with the
  // labels above.
  static const int index[8] = {RESULT_TRIP_A,    RESULT_TRIP_B,   RESULT_TRIP_C,   RESULT_RECLOSE,
                               RESULT_PERMANENT, RESULT_SECOND_A, RESULT_SECOND_B, RESULT_SECOND_C};
  for (int r = 0; r < 8; ++r) {
    const int y = 63 + 24 * r;
    draw_button(11, y, 91, y + 19, 11, labels[r], 1);
    const float v = trip_results.times[size_t(index[r])];
    char text[32];
    // A negative time marks an event without a recorded time and is shown as dashes, while zero
    // prints as a real time.
    if (v < 0.0f)
      std::snprintf(text, sizeof text, " ------");
    else
      std::snprintf(text, sizeof text, "%10.3f ms", double(v));
    draw_value_field(95, y, 280, y + 19, text, r >= 5 ? 0 : 4);
  }
}

void draw_parameter_page(int page) {
  static const char* const titles[4] = {
      "   功率振荡测试 -- 系统模型      ( 1/ 4 )", "   功率振荡测试 -- 振荡设置      ( 2/ 4 )",
      "   功率振荡测试 -- 故障设置      ( 3/ 4 )", "   功率振荡测试 -- 时间设置      ( 4/ 4 )"};
  // The page must be 1 to 4, as it indexes titles directly; swing_draw_page checks this before
  // calling.
  draw_titled_panel(5, 33, 295, 315, 9, 11, titles[page - 1]);
  Row rows[8];
  const int n = page_rows(page, rows);
  for (int r = 1; r <= n; ++r) {
    const bool live = row_live(page, r);
    const int y = row_top(page, r);
    draw_button(11, y, 91, y + 19, 11, rows[r - 1].label, live ? 1 : 0);
    for (int k = 0; k < 2; ++k)
      if (rows[r - 1].f[k].kind != NONE) draw_field(page, r, k, rows[r - 1].f[k], live);
  }
  if (page == 1) {
    draw_text(200, row_top(1, 4) + 5, 0, 0, " ∠0°", TEXT_SMALL);
    draw_value_field(95, row_top(1, 5), 180, row_top(1, 5) + 19, " ρ│En│", 0);
    draw_value_field(195, row_top(1, 5), 280, row_top(1, 5) + 19, " ∠δ°", 0);
    show_hint("");
  } else if (page == 2) {
    draw_swing_box();
  } else if (page == 3) {
    draw_fault_box();
    show_hint("提示：“短路阻抗”指保护安装处 K 到故障点 F 之间的阻抗 Zkf ！");
  } else {
    draw_text(12, 270, 0, 4, "注：带断路器试验时，建议合闸延时至少取", TEXT_SMALL);
    draw_text(12, 286, 0, 4, "  0.020秒，以躲开三相重合时间的不一致！", TEXT_SMALL);
  }
}

// Returns false without touching anything when the field is not a number, so a column 1 edit can
// try both fields on a row that has just one.
bool edit_value(int page, int row, int which, Field& f) {
  if (f.kind != NUMBER) return false;
  const int y = row_top(page, row);
  const int x1 = which == 0 ? 101 : 201;
  const int x2 = which == 0 ? first_right(page, row) : 286;
  *f.value = edit_number(x1, y, x2, y + 19, 8, *f.value, f.upper, f.lower);
  draw_field(page, row, which, f, true);
  return true;
}

// Returns true when a valid entry was chosen, even if it equals the stored one, and false when the
// picker gives a position outside the list, which leaves the setting alone.
bool pick_value(Field& f) {
  if (f.kind == TOGGLE) {
    *f.choice = *f.choice ? 0 : 1;
    return true;
  }
  if (f.kind != PICK) return false;
  // A stored choice outside the list opens the picker on its first entry.
  const int c = *f.choice >= 0 && *f.choice < f.count ? *f.choice : 0;
  const int v = pick_from_list(f.px, f.py, f.px2, f.count, f.names, 0, c, f.title);
  if (v < 0 || v >= f.count || v == *f.choice) return v >= 0 && v < f.count;
  *f.choice = int16_t(v);
  return true;
}

void redraw_after(bool from_label) {
  if (from_label)
    redraw_page();
  else
    swing_draw_page();
}

}   // namespace

// ---- pages ------------------------------------------------------------------------------------

void swing_draw_page() {
  if (current_page >= 1 && current_page <= 4)
    draw_parameter_page(current_page);
  else if (current_page == 5)
    draw_results_page();
}

void swing_edit_field() {
  params_changed = 1;
  const int page = current_page, row = focus_row, column = focus_column;
  if (page < 1 || page > 4) return;
  Row rows[8];
  const int n = page_rows(page, rows);
  if (row < 1 || row > n) return;
  // The rows are local, but their pointers lead into swing_settings, so the edits outlast this
  // call.
  Row& r = rows[row - 1];
  if (!row_live(page, row)) return;

  if (page == 4 && row <= 3) {
    const int p = row - 1;
    const int16_t before = S.contact_mode[size_t(p)];
    pick_value(r.f[0]);
    // Only the change into three-phase clears the other two contacts. If A becomes three-phase, B
    // and C go off, and row_live then keeps them from being edited until A is changed again.
    if (S.contact_mode[size_t(p)] == CONTACT_THREE_PHASE && before != CONTACT_THREE_PHASE)
      for (int q = 0; q < 3; ++q)
        if (q != p) S.contact_mode[size_t(q)] = CONTACT_OFF;
    redraw_after(column == 1);
    // Runs after the contact modes are final, including the two that may just have been cleared.
    swing_update_input_enables();
    draw_input_lamps();
    return;
  }
  if (page == 4 && row == 4) {
    pick_value(r.f[0]);
    redraw_after(column == 1);
    swing_update_input_enables();
    draw_input_lamps();
    return;
  }

  // Kept to tell a real change of mode from picking the same one again, which must not overwrite
  // the angles the user entered.
  const int16_t mode_before = S.swing_mode;
  if (r.f[0].kind == PICK) {
    pick_value(r.f[0]);
  } else {
    // Column 1, the label, walks through both values in turn; column 2 edits just the first and
    // column 3 just the second.
    if (column == 1 || column == 2) edit_value(page, row, 0, r.f[0]);
    if (column == 1 || column == 3) edit_value(page, row, 1, r.f[1]);
  }

  if (page == 1) {
    // The sums must be refreshed before the pre-swing calculation reads them. En and rho are read
    // straight from the settings, so rows 4 to 6 need no new sums.
    if (row <= 3) swing_sum_impedances();
    swing_compute_preswing();
    swing_compute_fault();
    swing_draw_waveform_area();
  } else if (page == 2) {
    if (row == 1 && S.swing_mode != mode_before) {
      // The old angles belong to the other mode, so a new mode starts from its own range: 0 to 145
      // for swinging, 0 to 360 for rotating.
      S.start_angle = 0.0f;
      S.end_angle = S.swing_mode == SWING_SWINGING ? 145.0f : 360.0f;
    }
    // Recalculated before the redraw, because the box on this page prints these results. The fault
    // follows as well, since its angle depends on the start, end and period.
    swing_compute_preswing();
    swing_compute_fault();
    redraw_after(column == 1);
    swing_draw_waveform_area();
  } else if (page == 3) {
    // Nothing on this page enters the pre-swing state, so the fault sets alone are recalculated.
    swing_compute_fault();
    redraw_after(column == 1);
    swing_draw_waveform_area();
  } else {
    // The time rows of page 4 do not enter the model; a redraw is enough.
    redraw_after(column == 1);
  }
}

void swing_pick_display_mode() {
  // The display mode stays fixed while a test runs.
  if (test_running) return;
  const int v = pick_from_list(250, 100, 400, 5, display_mode_names, 0, display_mode, "  显示方式");
  if (v < 0 || v > 4) return;
  display_mode = int16_t(v);
  swing_draw_waveform_area();
}

// ---- focus geometry -------------------------------------------------------------------------------

Rect swing_field_rect(int16_t page, int16_t row, int16_t column) {
  // Columns other than 2 and 3 give the label's rectangle. The result serves both the focus frame
  // and the pointer test, so the two cannot drift apart.
  const int y = row_top(page, row);
  Rect r{11, int16_t(y), 91, int16_t(y + 19)};
  if (column == 2) {
    r.x1 = 101;
    r.x2 = int16_t(first_right(page, row));
  } else if (column == 3) {
    r.x1 = 201;
    r.x2 = 286;
  }
  return r;
}

int16_t swing_page_row_count() {
  switch (current_page) {
    // In the third column page 1 offers its first three rows alone, so vertical movement there has
    // to count 3 and not 6.
    case 1: return focus_column > 2 ? 3 : 6;
    case 2:
    case 3: return 5;
    case 4: return 8;
    default: return 1;
  }
}

int16_t swing_page_column_count() { return has_third_column(current_page, focus_row) ? 3 : 2; }

void swing_adjust_field_move(int16_t direction) {
  const int page = current_page;
  if (page != 1 && page != 3) return;
  // Handles a move that left the focus in column 3 on a row without a second value. On page 3,
  // going up from row 4 lands on row 3 and the walk continues 2, 1, then round to 5, which has
  // one. The count of 8 bounds the walk.
  if (focus_column == 3 && !has_third_column(page, focus_row)) {
    if (direction == MOVE_UP || direction == MOVE_DOWN) {
      // Walk on to the next row that has a third column.
      for (int n = 0; n < 8 && !has_third_column(page, focus_row); ++n) {
        focus_row = int16_t(focus_row + (direction == MOVE_UP ? -1 : 1));
        if (focus_row < 1) focus_row = 5;
        if (focus_row > (page == 1 ? 3 : 5)) focus_row = 1;
      }
    } else if (direction == MOVE_LEFT) {
      focus_column = 2;
    } else {
      // One past the last field column, so a move to the right does not stop on a column this row
      // lacks.
      focus_column = 4;
    }
  }
}

void swing_place_field_focus(int16_t row, int16_t column, int16_t page) {
  focus_rect = swing_field_rect(page, row, column);
  highlight_rect(&focus_rect);
}

// ---- menu bar and hit tests --------------------------------------------------------------------------

Rect swing_menu_rect(int item) {
  // Two groups of buttons 60 wide at a pitch of 65: items 1 to 7 start at x = 5, items 8 and 9 at
  // x = 510. Item 7 therefore covers 395 to 455, and a gap follows it.
  if (item >= 1 && item <= 7) {
    const int16_t x1 = int16_t(5 + 65 * (item - 1));
    return Rect{x1, 428, int16_t(x1 + 60), 447};
  }
  const int16_t x1 = int16_t(510 + 65 * (item - 8));
  return Rect{x1, 428, int16_t(x1 + 60), 447};
}

void swing_place_menu_focus() {
  // Wraps the focus round the nine items before the rectangle is worked out.
  if (focus_column > 9) focus_column = 1;
  if (focus_column < 1) focus_column = 9;
  focus_rect = swing_menu_rect(focus_column);
  highlight_rect(&focus_rect);
}

void swing_activate_menu_item() {
  const int item = focus_column;
  if (item >= 1 && item <= 4) {
    open_page_from_menu(int16_t(item));
  } else if (item == 5) {
    current_page = 5;
    // The results page is opened with the focus left on the menu, so the highlight is taken off
    // before drawing and put back afterwards.
    unhighlight_rect(&focus_rect);
    swing_draw_page();
    highlight_rect(&focus_rect);
  } else if (item == 6) {
    swing_pick_display_mode();
  } else if (item == 7) {
    if (!test_running) view_text_report(swing_report_names);
  } else if (item == 8) {
    if (!test_running) swing_start_test();
  } else if (item == 9) {
    // The last button has two meanings: during a test it ends the test once the user confirms,
    // otherwise it asks about leaving the program.
    if (test_running) {
      if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) swing_end_test();
    } else {
      swing_ask_leave();
    }
  }
}

// With act zero this just reports whether the pointer is on a field; otherwise it also moves the
// focus there. Rows that are not live can be hit too, and swing_edit_field refuses them later.
int16_t swing_hit_page_field(int16_t act) {
  const int page = current_page;
  if (page < 1 || page > 4) return 0;
  Row rows[8];
  const int n = page_rows(page, rows);
  for (int row = 1; row <= n; ++row) {
    const int columns = has_third_column(page, row) ? 3 : 2;
    for (int column = 1; column <= columns; ++column) {
      const Rect r = swing_field_rect(int16_t(page), int16_t(row), int16_t(column));
      if (pointer_x < r.x1 || pointer_x > r.x2 || pointer_y < r.y1 || pointer_y > r.y2) continue;
      if (act) {
        // Must come before swing_place_field_focus, which overwrites focus_rect; afterwards the
        // old rectangle would be lost and its highlight would remain.
        unhighlight_rect(&focus_rect);
        focus_mode = FOCUS_FIELD;
        focus_row = int16_t(row);
        focus_column = int16_t(column);
        swing_place_field_focus(focus_row, focus_column, int16_t(page));
      }
      return 1;
    }
  }
  return 0;
}

int16_t swing_hit_menu_button(int16_t act) {
  if (pointer_y < 428 || pointer_y > 447) return 0;
  for (int item = 1; item <= 9; ++item) {
    const Rect r = swing_menu_rect(item);
    // The gaps between buttons belong to no item: x = 67 lies between item 1, ending at 65, and
    // item 2, starting at 70, and returns 0.
    if (pointer_x < r.x1 || pointer_x > r.x2) continue;
    if (act) focus_menu_item(int16_t(item));
    return 1;
  }
  return 0;
}
