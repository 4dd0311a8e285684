// qa-seq: the eight parameter pages (the initial state, states 1..5, the end state and
// the calculation model), the phasor panel of a page's state, the focus geometry and the
// field editors.
#include <cmath>
#include <cstdio>

#include "seq.h"

namespace {

// Draws the page in current_page with its phasor panel, places the focus frame and edits the field
// under it. An edit enters through seq_edit_field, which picks the panel, model or state editor;
// that editor changes the global sequence, recomputes phasors where the setting affects them, and
// redraws. Row and column numbers tie it together: column 1 is the label, 2 and 3 are the fields,
// and drawing, editing, frame placement and cursor moves must agree on what each row holds.
constexpr const char* OHM = "%8.3f \xEA";
constexpr const char* DEG = "%8.3f \xF8";
constexpr const char* AMP = "%8.3f A";
constexpr const char* VOLT = "%8.3f V";
constexpr const char* SEC = "%8.3f s";
constexpr const char* HZ = "%7.3f Hz";
constexpr const char* PLAIN = "%8.3f ";
// Left-justified, so the number follows the j directly; a negative part keeps its own sign, as in
// ＋j -0.500.
constexpr const char* IMAG = "＋j %-8.3f";

const char* const output_names[2] = {" 断 开", " 闭 合"};
const char* const direction_names[2] = {" 正向故障", " 反向故障"};
const char* const control_names[2] = {" 按键控制", " 时间控制"};
// In the order of the fault_model values, because the picker's result is stored as the model
// unchanged.
const char* const model_names[3] = {" Ｚｓ恒定", " 电压恒定", " 电流恒定"};
const char* const output_labels[4] = {" 开出量 1", " 开出量 2", " 开出量 3", " 开出量 4"};

// A reference, not a copy: an edit made here is at once what the model code computes, checks and
// saves.
StateSequence& Q = state_sequence;

// Pages 1..7 map to states 0..6. Page 8, which has no state, falls back to the initial state.
int state_of_page(int16_t page) { return page >= 1 && page <= 7 ? page - 1 : 0; }

bool by_time() { return Q.control_mode == CONTROL_BY_TIME; }
bool zs_model() { return Q.model.fault_model == FAULT_MODEL_ZS; }

// Rows 1, 2 and 7 of the initial and end pages have no third column and use its space for longer
// text. Drawing, entry boxes and the focus frame all take the edge from here, so they stay
// aligned.
int column2_end(int16_t page, int16_t row) {
  return (page == 1 || page == 7) && (row <= 2 || row == 7) ? 286 : 186;
}

void row_label(int16_t row, const char* label, bool live) { draw_row_label(row, label, live); }

// A field that does not apply at present is still drawn with its value, in 11 instead of 0.
void field(int16_t page, int16_t row, int column, const char* text, bool live) {
  const int x1 = column == 3 ? 201 : 101;
  const int x2 = column == 3 ? 286 : column2_end(page, row);
  draw_row_field(row, x1, x2, text, live ? 0 : 11);
}

void number_text(char* out, size_t size, const char* format, float v) {
  std::snprintf(out, size, format, double(v));
}

// ---- drawing -----------------------------------------------------------------------------------

void draw_state_rows(int16_t page) {
  const int i = state_of_page(page);
  const SeqState& s = Q.states[size_t(i)];
  char text[48];
  // States 1..5 share a twelve-row layout; the initial and end states have a shorter one, in which
  // the same row numbers mean other fields.
  const bool middle = i >= 1 && i <= 5;
  row_label(1, " 状态名称", true);
  // An index outside the table shows as empty text instead of reading past its end.
  field(page, 1, 2,
        s.name_index >= 0 && s.name_index < SEQ_NAME_COUNT ? seq_state_names[s.name_index] : "",
        true);
  row_label(2, " 状态类型", true);
  field(page, 2, 2, s.type >= 0 && s.type < SEQ_TYPE_COUNT ? seq_type_names[s.type] : "", true);
  if (!middle) {
    // Outputs sit on rows 3..6 here and have no time field, since these two states switch on
    // entry. edit_state_field relies on this when it takes row - 3 as the output index.
    for (int k = 0; k < 4; ++k) {
      const int16_t row = int16_t(3 + k);
      row_label(row, output_labels[k], true);
      field(page, row, 2, output_names[s.outputs[size_t(k)].state ? 1 : 0], true);
    }
    if (i == SEQ_INITIAL) {
      row_label(7, " 控制方式", true);
      field(page, 7, 2, control_names[Q.control_mode ? 1 : 0], true);
      // The loop count can be edited only under time control, so the row is drawn as inactive
      // under key control.
      row_label(8, " 循环次数", by_time());
      std::snprintf(text, sizeof text, "%3d", int(Q.loop_count));
      field(page, 8, 2, text, by_time());
      draw_text(15, 270, 0, 0, "注：“循环次数”仅限于测试状态①～⑤ ！", TEXT_NORMAL);
    } else {
      row_label(7, " 持续时间", false);
      field(page, 7, 2, " 结束状态：手动控制", false);
    }
    return;
  }
  // An arbitrary or no-load state shows its fault rows as inactive but keeps their values, which
  // apply again once a fault type is picked.
  const bool fault = seq_fault_type(s.type);
  row_label(3, " 故障方向", fault);
  field(page, 3, 2, direction_names[s.direction ? 1 : 0], fault);
  row_label(4, " 整定阻抗Zd", fault);
  number_text(text, sizeof text, OHM, s.zd.mag);
  field(page, 4, 2, text, fault);
  number_text(text, sizeof text, DEG, s.zd.ang);
  field(page, 4, 3, text, fault);
  row_label(5, " 倍 数", fault);
  number_text(text, sizeof text, PLAIN, s.multiple);
  field(page, 5, 2, text, fault);
  // At most one of the two rows is live, the one whose quantity the model holds constant. With
  // constant Zs neither is, as both voltage and current are then results.
  const bool usc = fault && Q.model.fault_model == FAULT_MODEL_VOLTAGE;
  const bool isc = fault && Q.model.fault_model == FAULT_MODEL_CURRENT;
  row_label(6, " 短路电压", usc);
  number_text(text, sizeof text, VOLT, s.usc);
  field(page, 6, 2, text, usc);
  row_label(7, " 短路电流", isc);
  number_text(text, sizeof text, AMP, s.isc);
  field(page, 7, 2, text, isc);
  // Rows 8..11; edit_state_field uses row - 8 as the output index, so both have to move together.
  for (int k = 0; k < 4; ++k) {
    const int16_t row = int16_t(8 + k);
    row_label(row, output_labels[k], true);
    field(page, row, 2, output_names[s.outputs[size_t(k)].state ? 1 : 0], true);
    number_text(text, sizeof text, SEC, s.outputs[size_t(k)].time);
    field(page, row, 3, text, true);
  }
  row_label(12, " 持续时间", by_time());
  number_text(text, sizeof text, SEC, s.duration);
  field(page, 12, 2, text, by_time());
}

// The rows for Zs and Ks are live only with the constant Zs model. Kl belongs to the line
// impedance and stays live with every model.
void draw_model_rows() {
  const ModelSettings& m = Q.model;
  char text[48];
  const int16_t page = 8;
  row_label(1, " 计算模型", true);
  field(page, 1, 2, model_names[m.fault_model >= 0 && m.fault_model <= 2 ? m.fault_model : 2],
        true);
  row_label(2, " 额定电压", true);
  number_text(text, sizeof text, VOLT, m.rated_voltage);
  field(page, 2, 2, text, true);
  row_label(3, "     频率", true);
  number_text(text, sizeof text, HZ, m.frequency);
  field(page, 3, 2, text, true);
  row_label(4, " 电源阻抗Zs", zs_model());
  number_text(text, sizeof text, OHM, m.zs.mag);
  field(page, 4, 2, text, zs_model());
  number_text(text, sizeof text, DEG, m.zs.ang);
  field(page, 4, 3, text, zs_model());
  row_label(5, " 补偿系数Ks", zs_model());
  number_text(text, sizeof text, PLAIN, m.ks.re);
  field(page, 5, 2, text, zs_model());
  number_text(text, sizeof text, IMAG, m.ks.im);
  field(page, 5, 3, text, zs_model());
  row_label(6, " 补偿系数Kl", true);
  number_text(text, sizeof text, PLAIN, m.kl.re);
  field(page, 6, 2, text, true);
  number_text(text, sizeof text, IMAG, m.kl.im);
  field(page, 6, 3, text, true);
  draw_model_diagram(12, 212, 290, 295);
}

// ---- phasor diagram --------------------------------------------------------------------------------

constexpr int DIAGRAM_X = 630 - 40, DIAGRAM_Y = 140, DIAGRAM_R = 35;

// Full scale reaches the rim of the circle: a magnitude of 60 against 75 gives 35 x 60 / 75 = 28
// pixels.
void draw_phasor(const Phasor& p, float full_scale, int colour) {
  float length = p.mag * float(DIAGRAM_R) / full_scale;
  // Written as a negated comparison so that a magnitude that is not a number is caught as well.
  // Such a phasor, or one over full scale, ends two pixels outside the circle.
  if (!(length <= float(DIAGRAM_R))) length = float(DIAGRAM_R + 2);
  const double a = double(p.ang) * DEG_TO_RAD;
  const int x = DIAGRAM_X + int(std::lround(length * std::cos(a)));
  // Screen y grows downwards, hence the minus: 28 pixels at 90 degrees end at y = 112, above the
  // centre at 140, and positive angles turn counter-clockwise.
  const int y = DIAGRAM_Y - int(std::lround(length * std::sin(a)));
  pc::gfx::set_color(colour);
  pc::gfx::line(DIAGRAM_X, DIAGRAM_Y, x, y);
  pc::gfx::circle(x, y, 1);
}

// ---- editing ------------------------------------------------------------------------------------------

float edit_in(int16_t row, int column, float value, float upper, float lower) {
  // The same edges as in field(), so the entry box covers the value drawn there.
  const int y1 = page_row_y(row);
  const int x1 = column == 3 ? 201 : 101;
  const int x2 = column == 3 ? 286 : column2_end(current_page, row);
  return edit_number(x1, y1, x2, y1 + 19, 8, value, upper, lower);
}

// Typed angles pass through the same clamp as computed ones.
float edit_angle(int16_t row, int column, float value) {
  return clamp_value(edit_in(row, column, value, 360.0f, -360.0f), 360.0f, -360.0f);
}

// The caller has taken the focus frame off unless the focus is on a label (column 1).
void redraw_after_edit() {
  if (focus_column == 1) {
    redraw_page();
  } else {
    seq_draw_page();
  }
}

// The fault settings of state 1 go to states 2..5 and the end state as well.
void copy_fault_settings_from_first() {
  const SeqState& first = Q.states[1];
  // Type, name, outputs and duration are not copied, so each state keeps its own kind of fault and
  // its timing. Values set separately in states 2..5 are overwritten. A state with typed-in
  // phasors keeps them, because seq_compute_state skips it.
  for (int i = 2; i <= SEQ_END; ++i) {
    SeqState& s = Q.states[size_t(i)];
    s.direction = first.direction;
    s.zd = first.zd;
    s.multiple = first.multiple;
    s.usc = first.usc;
    s.isc = first.isc;
    seq_compute_state(i);
  }
}

// Rows are numbered as draw_state_rows lays them out. A field that does not apply to the state,
// model or control mode returns without changing or redrawing anything.
void edit_state_field(int16_t page, int16_t row, int16_t column) {
  const int i = state_of_page(page);
  SeqState& s = Q.states[size_t(i)];
  const bool middle = i >= 1 && i <= 5;
  if (row == 1) {
    // The names of the initial and end states are fixed; loading sets them to 0 and 6 as well.
    if (!middle) return;
    const int v = pick_from_list(250, 20, 400, SEQ_NAME_COUNT, seq_state_names, 0, s.name_index,
                                 "   状态名称");
    if (v >= 0 && v < SEQ_NAME_COUNT) s.name_index = int16_t(v);
    redraw_after_edit();
    return;
  }
  if (row == 2) {
    // The initial and end states are offered the first two types, arbitrary and no load, the same
    // restriction that loading applies.
    const int count = middle ? SEQ_TYPE_COUNT : 2;
    const int v = pick_from_list(250, 20, 400, count, seq_type_names, 0, s.type, "   状态类型");
    if (v >= 0 && v < count) s.type = int16_t(v);
    // After a change to arbitrary this leaves the phasors as they were, so typing starts from the
    // last computed values.
    seq_compute_state(i);
    redraw_after_edit();
    return;
  }
  if (!middle) {
    if (row >= 3 && row <= 6) {
      OutputSwitch& o = s.outputs[size_t(row - 3)];
      o.state = o.state ? 0 : 1;
      o.time = 0.0f;
      // On these two pages a new position goes to both global output arrays and is shown at once.
      // Output edits in states 1..5 change just the stored settings.
      for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k)
        seq_output_states[size_t(k)] = s.outputs[size_t(k)].state;
      for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k)
        shown_output_states[size_t(k)] = seq_output_states[size_t(k)];
      seq_show_outputs();
      redraw_after_edit();
    } else if (i == SEQ_INITIAL && row == 7) {
      Q.control_mode = Q.control_mode ? CONTROL_BY_KEY : CONTROL_BY_TIME;
      redraw_after_edit();
    } else if (i == SEQ_INITIAL && row == 8 && by_time()) {
      // The editor returns a float, so 2.6 becomes 3; the bounds are applied again to the rounded
      // integer.
      Q.loop_count = int16_t(std::lround(edit_in(row, 2, Q.loop_count, 30.0f, 1.0f)));
      if (Q.loop_count < 1) Q.loop_count = 1;
      if (Q.loop_count > 30) Q.loop_count = 30;
      redraw_after_edit();
    }
    return;
  }
  const bool fault = seq_fault_type(s.type);
  bool recompute = false;
  switch (row) {
    case 3:
      if (!fault) return;
      s.direction = s.direction ? 0 : 1;
      recompute = true;
      break;
    case 4:
      if (!fault) return;
      // With the focus on the label both parts are asked for in turn; in a field, just that one.
      // The other two-field rows work the same way.
      if (column == 1 || column == 2) s.zd.mag = edit_in(row, 2, s.zd.mag, 500.0f, 0.0f);
      if (column == 1 || column == 3) s.zd.ang = edit_angle(row, 3, s.zd.ang);
      recompute = true;
      break;
    case 5:
      if (!fault) return;
      s.multiple = edit_in(row, 2, s.multiple, 2.0f, 0.0f);
      recompute = true;
      break;
    case 6:
      if (!fault || Q.model.fault_model != FAULT_MODEL_VOLTAGE) return;
      s.usc = edit_in(row, 2, s.usc, 75.0f, 0.0f);
      recompute = true;
      break;
    case 7:
      if (!fault || Q.model.fault_model != FAULT_MODEL_CURRENT) return;
      s.isc = edit_in(row, 2, s.isc, 30.0f, 0.0f);
      recompute = true;
      break;
    case 8:
    case 9:
    case 10:
    case 11: {
      OutputSwitch& o = s.outputs[size_t(row - 8)];
      if (column == 1 || column == 2) o.state = o.state ? 0 : 1;
      // The state's duration is the upper limit, so a state of 0.065 s takes no later switching
      // time. Outputs and duration do not enter the phasors, so these rows leave recompute false.
      if (column == 1 || column == 3) o.time = edit_in(row, 3, o.time, s.duration, 0.0f);
      break;
    }
    case 12:
      if (!by_time()) return;
      s.duration = edit_in(row, 2, s.duration, 500.0f, 0.0f);
      // A switching time never lies beyond the state's end.
      for (auto& o : s.outputs)
        if (o.time > s.duration) o.time = s.duration;
      break;
    default: return;
  }
  // The settings of state 1 serve as a master for the later states, while an edit in states 2..5
  // stays local.
  if (recompute) {
    seq_compute_state(i);
    if (i == 1) copy_fault_settings_from_first();
  }
  redraw_after_edit();
}

// These settings are shared by all states, so an accepted edit ends by recomputing the whole
// sequence; typed-in phasors are left alone.
void edit_model_field(int16_t row, int16_t column) {
  ModelSettings& m = Q.model;
  switch (row) {
    case 1: {
      const int v = pick_from_list(250, 50, 400, 3, model_names, 0, m.fault_model, "   计算模型");
      if (v >= 0 && v <= 2) m.fault_model = int16_t(v);
      break;
    }
    case 2: m.rated_voltage = edit_in(row, 2, m.rated_voltage, 75.0f, 0.0f); break;
    case 3: m.frequency = edit_in(row, 2, m.frequency, 75.0f, 25.0f); break;
    case 4:
      // The source impedance and Ks are used by the constant Zs functions alone, and are locked
      // under the other two models.
      if (!zs_model()) return;
      if (column == 1 || column == 2) m.zs.mag = edit_in(row, 2, m.zs.mag, 500.0f, 0.0f);
      if (column == 1 || column == 3) m.zs.ang = edit_angle(row, 3, m.zs.ang);
      break;
    case 5:
      if (!zs_model()) return;
      if (column == 1 || column == 2) m.ks.re = edit_in(row, 2, m.ks.re, 10.0f, -10.0f);
      if (column == 1 || column == 3) m.ks.im = edit_in(row, 3, m.ks.im, 10.0f, -10.0f);
      break;
    case 6:
      if (column == 1 || column == 2) m.kl.re = edit_in(row, 2, m.kl.re, 10.0f, -10.0f);
      if (column == 1 || column == 3) m.kl.im = edit_in(row, 3, m.kl.im, 10.0f, -10.0f);
      break;
    default: return;
  }
  seq_compute_all_states();
  redraw_after_edit();
}

}   // namespace

// Has to name exactly the rows where the drawing code fills column 3; the column count and the
// cursor correction below both depend on it.
bool seq_has_column3(int16_t page, int16_t row) {
  if (page >= 2 && page <= 6) return row == 4 || (row >= 8 && row <= 11);
  if (page == 8) return row >= 4 && row <= 6;
  return false;
}

int16_t seq_page_row_count() {
  switch (current_page) {
    case 1: return 8;
    case 7: return 7;
    case 8: return 6;
    // Row 12, the duration, has no third column, so a cursor in column 3 gets 11 rows and does not
    // stop there.
    default: return focus_mode == FOCUS_FIELD && focus_column == 3 ? 11 : 12;
  }
}

int16_t seq_page_column_count() { return seq_has_column3(current_page, focus_row) ? 3 : 2; }

// Computes the frame from the same edges as the drawn fields and puts it on. The previous frame is
// not taken off here, and focus_rect must stay unchanged until this one is removed.
void seq_place_field_focus(int16_t row, int16_t column, int16_t page) {
  const int y1 = page_row_y(row);
  Rect r{11, int16_t(y1), 91, int16_t(y1 + 19)};
  if (column == 2) {
    r.x1 = 101;
    r.x2 = int16_t(column2_end(page, row));
  } else if (column == 3) {
    r.x1 = 201;
    r.x2 = 286;
  }
  focus_rect = r;
  highlight_rect(&focus_rect);
}

// Runs after the focus has moved and repairs a landing in column 3 of a row that lacks one. Left
// goes to column 2 and right wraps to the label. Up or down continues to the next row with a third
// column: on page 2, down from row 4 lands on 5 and moves on to 8, while up lands on 3 and wraps
// through 12 to 11.
void seq_adjust_field_move(int16_t move) {
  const int16_t page = current_page;
  if (focus_column != 3 || seq_has_column3(page, focus_row)) return;
  if (move == MOVE_LEFT) {
    focus_column = 2;
    return;
  }
  if (move == MOVE_RIGHT) {
    focus_column = 1;
    return;
  }
  const int16_t rows = page == 8 ? 6 : 12;
  for (int n = 0; n < rows; ++n) {
    focus_row = int16_t(focus_row + (move == MOVE_UP ? -1 : 1));
    if (focus_row < 1) focus_row = rows;
    if (focus_row > rows) focus_row = 1;
    if (seq_has_column3(page, focus_row)) return;
  }
  // No row of the page has a third column. After a full round of steps the row is back where it
  // began, and the focus settles in column 2.
  focus_column = 2;
}

void seq_draw_page() {
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  static const char* const titles[9] = {
      "",
      "    状态序列 -- 起始状态         ( 1/ 8 )",
      "    状态序列 -- 测试：状态①     ( 2/ 8 )",
      "    状态序列 -- 测试：状态②     ( 3/ 8 )",
      "    状态序列 -- 测试：状态③     ( 4/ 8 )",
      "    状态序列 -- 测试：状态④     ( 5/ 8 )",
      "    状态序列 -- 测试：状态⑤     ( 6/ 8 )",
      "    状态序列 -- 结束状态         ( 7/ 8 )",
      "    状态序列 -- 计算模型         (  8/ 8 )",
  };
  // A page number out of range is drawn as page 1, which keeps the indices into titles and bottoms
  // valid.
  const int16_t page = current_page >= 1 && current_page <= 8 ? current_page : 1;
  static const int bottoms[9] = {0, 295, 355, 355, 355, 355, 355, 240, 305};
  // The panels end between 240 and 355, so the whole area is cleared first; otherwise the lower
  // part of a taller page would remain under a shorter one.
  fill_rect(3, 31, 297, 392, 7);
  draw_titled_panel(5, 33, 295, bottoms[page], 9, 11, titles[page]);
  if (page == 1)
    show_hint("");
  else if (page <= 6)
    show_hint(
        "提示：开出量(断开/闭合)时间为进入本状态后的相对时间！ 按 Ｆ８(Aux2) 可进行状态预览...");
  else if (page == 7)
    show_hint("提示：按 Ｆ８(Aux2) 可进行状态预览...");
  else
    show_hint("提示：阻抗特性为四边形时，一般作90°阻抗角试验，零序补偿系数 Kl＝Kx＋j 0 。");
  if (page == 8)
    draw_model_rows();
  else
    draw_state_rows(page);
  // Drawn with every page so that the panel follows the page's state; on the model page it shows
  // the initial state.
  seq_draw_phasor_panel();
  if (was_shown) show_pointer();
}

// Shows the stored phasors without computing them, so an edit has to recompute before it redraws.
// The drawing colour and the pointer are put back as they were found.
void seq_draw_phasor_panel() {
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const int colour = pc::gfx::get_color();
  const int16_t page = current_page;
  const int i = page >= 1 && page <= 7 ? page - 1 : 0;
  const SeqState& s = Q.states[size_t(i)];
  char title[64];
  if (i == SEQ_INITIAL)
    std::snprintf(title, sizeof title, "  ― 起始状态下的各相电压电流");
  else if (i == SEQ_END)
    std::snprintf(title, sizeof title, "  ― 结束状态下的各相电压电流");
  else
    std::snprintf(title, sizeof title, "  ― 状态 %d 下的各相电压电流", i);
  draw_titled_panel(310, 33, 630, 236, 9, 11, title);
  fill_rect(312, 216, 628, 234, 3);
  static const char* const labels[6] = {"Ｕａ", "Ｕｂ", "Ｕｃ", "Ｉａ", "Ｉｂ", "Ｉｃ"};
  for (int r = 0; r < 6; ++r) {
    // seq_edit_phasor repeats this formula for its entry boxes, so a change of spacing has to be
    // made in both places.
    const int y1 = 68 + 24 * r, y2 = y1 + 19;
    const Phasor& p = r < 3 ? s.voltages[r] : s.currents[r - 3];
    draw_button(316, y1, 356, y2, 7, labels[r], 1);
    char text[32];
    std::snprintf(text, sizeof text, r < 3 ? "%8.3f V" : "%8.3f A", double(p.mag));
    draw_value_field(366, y1, 451, y2, text, 0);
    std::snprintf(text, sizeof text, "%8.3f \xF8", double(p.ang));
    draw_value_field(466, y1, 551, y2, text, 0);
  }
  pc::gfx::set_color(8);
  pc::gfx::set_fill_style(pc::gfx::SOLID_FILL, 1);
  pc::gfx::fill_ellipse(DIAGRAM_X, DIAGRAM_Y, DIAGRAM_R, DIAGRAM_R);
  pc::gfx::line(DIAGRAM_X - DIAGRAM_R, DIAGRAM_Y, DIAGRAM_X + DIAGRAM_R, DIAGRAM_Y);
  pc::gfx::line(DIAGRAM_X, DIAGRAM_Y - DIAGRAM_R, DIAGRAM_X, DIAGRAM_Y + DIAGRAM_R);
  static const int phase_colours[3] = {14, 3, 4};
  // Voltages and currents share the circle and the phase colours, but each kind is scaled to its
  // own limit. Currents are drawn last and cover a voltage at the same angle.
  for (int p = 0; p < 3; ++p) draw_phasor(s.voltages[p], SEQ_VOLTAGE_LIMIT, phase_colours[p]);
  for (int p = 0; p < 3; ++p) draw_phasor(s.currents[p], SEQ_CURRENT_LIMIT, phase_colours[p]);
  pc::gfx::set_color(colour);
  if (was_shown) show_pointer();
}

// The settings count as changed as soon as an edit starts, even if the value stays the same. Run
// results are dropped only on a real difference in the text.
void seq_edit_field() {
  params_changed = 1;
  // The results of a run are saved with the settings it ran with: once a setting has
  // changed, F10 has nothing left to save.
  const std::string before = seq_parameter_text();
  // Panel focus is tested before the page, because the panel accompanies every page and its rows
  // 1..6 would otherwise be taken for page fields.
  if (focus_mode == FOCUS_PANEL)
    seq_edit_phasor();
  else if (current_page == 8)
    edit_model_field(focus_row, focus_column);
  else if (current_page >= 1 && current_page <= 7)
    edit_state_field(current_page, focus_row, focus_column);
  // Comparing the whole text also catches side effects, such as settings copied from state 1 or
  // shortened switching times. Values are printed with six decimals, so a smaller change goes
  // unnoticed.
  if (seq_parameter_text() != before) results_unsaved = 0;
}

void seq_edit_phasor() {
  const int16_t page = current_page;
  if (page < 1 || page > 7) return;
  SeqState& s = Q.states[size_t(page - 1)];
  // Phasors of the other types follow from the settings, and the next computation would overwrite
  // a typed value.
  if (s.type != SEQ_TYPE_ARBITRARY) return;
  const int row = focus_row, column = focus_column;
  if (row < 1 || row > 6) return;
  const int y = 68 + 24 * (row - 1);
  // Rows 1..3 are the voltages and 4..6 the currents: row 4 edits currents[0] in the box at y =
  // 140.
  Phasor& p = row <= 3 ? s.voltages[row - 1] : s.currents[row - 4];
  const float limit = row <= 3 ? SEQ_VOLTAGE_LIMIT : SEQ_CURRENT_LIMIT;
  if (column == 1 || column == 2) p.mag = edit_number(366, y, 451, y + 19, 8, p.mag, limit, 0.0f);
  if (column == 1 || column == 3)
    p.ang =
        clamp_value(edit_number(466, y, 551, y + 19, 8, p.ang, 360.0f, -360.0f), 360.0f, -360.0f);
  // With the focus on a label the frame is still on screen, so it comes off before the panel is
  // repainted and goes back on afterwards.
  if (column == 1) unhighlight_rect(&focus_rect);
  seq_draw_phasor_panel();
  if (column == 1) highlight_rect(&focus_rect);
}
