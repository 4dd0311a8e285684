// The rows of the five fault pages of the family: the tables the programs share, drawing
// and editing of a row with its effects, the hit test of a page's fields, the typed-in
// states of the state panel and the rows of a results page.
#include <cstdio>

#include "scheme.h"

// Describes each line of a fault page as a FaultPageRow that points straight into scheme_settings,
// so drawing and editing work from the same table. An edit finds the row, asks whether it is live,
// changes the setting through the pointer, and then carries out the row's effect, which may copy
// values to the conversion, update the inputs or ask for a redraw. Except on page 4 the run states
// are then computed again and the state panel redrawn. With a fault type of 0 the states are typed
// into the panel cells instead. Row positions matter, since some effects and the column counts in
// scheme_menu.cpp go by row number.
const char* const trip_contact_names[3][3] = {
    {" 关闭", " 跳Ａ接点", " 三跳接点"},
    {" 关闭", " 跳Ｂ接点", " 三跳接点"},
    {" 关闭", " 跳Ｃ接点", " 三跳接点"},
};
const char* const trip_contact_titles[3] = {"    开入接点Ａ", "    开入接点Ｂ", "    开入接点Ｃ"};
const char* const reclose_contact_names[2] = {" 关闭", " 重合接点"};
const char* const output_contact_names[2] = {" 故障启动后断开", " 故障启动后闭合"};

namespace {

// ---- formats and names -------------------------------------------------------------------

constexpr const char* OHM = "%8.3f \xEA";
// The format carries the unit along with the number, so a FaultNumber is enough to show its value.
constexpr const char* DEG = "%8.3f \xF8";
constexpr const char* AMP = "%8.3f A";
constexpr const char* VOLT = "%8.3f V";
constexpr const char* SEC = "%8.3f s";
constexpr const char* HZ = "%7.3f Hz";
constexpr const char* PLAIN = "%8.3f";
constexpr const char* IMAG = "＋j %-8.3f";

// Indexed by the stored 0 or 1, which is also what the parameter file holds, so the order of the
// names can't be changed alone.
const char* const direction_names[2] = {" 正向故障", " 反向故障"};
const char* const permanent_names[2] = {" 瞬时性故障", " 永久性故障"};
const char* const pt_names[2] = {" ＰＴ位于母线侧", " ＰＴ位于线路侧"};
const char* const dc_names[2] = {" 不含直流（非周期）分量", " 叠加直流（非周期）分量"};
const char* const conversion_names[2] = {" 不发生故障转换", " 发生故障转换"};
const char* const reference_names[2] = {" 故障开始后", " 重合闸后"};

// ---- live conditions -----------------------------------------------------------------------

WholeSchemeSettings& S = scheme_settings;

bool always() { return true; }
// Type 0 means the state is typed into the panel by hand (see edit_typed_state_cell), so the rows
// that shape a computed fault are dead.
bool fault_typed() { return S.fault_type >= 1; }
// Live only with the current model, as the voltage row is with the voltage model, so at most one
// of the two can be edited.
bool fault_current_live() {
  return S.model.fault_model == FAULT_MODEL_CURRENT && S.fault_type >= 1;
}
bool fault_voltage_live() {
  return S.model.fault_model == FAULT_MODEL_VOLTAGE && S.fault_type >= 1;
}
bool dc_live() { return S.dc_offset_on == 1; }
bool conv_typed() { return S.conversion.fault_type >= 1; }
bool conv_current_live() {
  return S.model.fault_model == FAULT_MODEL_CURRENT && S.conversion.fault_type >= 1;
}
bool conv_voltage_live() {
  return S.model.fault_model == FAULT_MODEL_VOLTAGE && S.conversion.fault_type >= 1;
}
bool zs_model() { return S.model.fault_model == FAULT_MODEL_ZS; }
// Below 4 the sync voltage row is dim and can't be edited.
bool sync_live() { return S.ux_source >= 4; }
// A phase contact is dead while another phase is set to three-phase trip. Its own setting doesn't
// count, so with B on three-phase, A and C go dead but B can still be changed back. The reclose
// contact, index 3, plays no part.
bool contact_live(int p) {
  for (int q = 0; q < 3; ++q)
    if (q != p && S.contacts.contact_mode[q] == CONTACT_THREE_PHASE) return false;
  return true;
}
// A row's live test is a plain function without arguments, hence one wrapper per phase.
bool contact_a_live() { return contact_live(0); }
bool contact_b_live() { return contact_live(1); }
bool contact_c_live() { return contact_live(2); }

constexpr FaultNumber NONE = NO_FAULT_NUMBER;

// ---- drawing and editing -------------------------------------------------------------------

// Rows 2..7 of the conversion page are drawn dim while the conversion is off.
bool drawn_live(int16_t page, int16_t row, const FaultPageRow& r) {
  // Row 1 is left out because it is the switch that turns the conversion on. This decides the
  // drawing only; edit_fault_page_field asks r.live() itself.
  if (page == 3 && row >= 2 && !S.conversion.conversion_on) return false;
  return r.live();
}

// Number limits that depend on other settings.
FaultNumber limits_of(const FaultNumber& n) {
  // Works on a copy, so the limits in the row tables stay as they were built. The settings
  // concerned are recognised by their address.
  FaultNumber out = n;
  // Reference 0 counts from the start of the fault, and the conversion must come at least 1 ms
  // after it. Counted from reclosing, 0 is allowed.
  if (n.value == &S.conversion.conversion_time && S.conversion.reference == 0) out.lower = 0.001f;
  // In programs with this flag a negative delay is open only to a start by hand; any other start
  // mode raises the lower limit to 0.
  if (state_panel_program->delay_follows_start && n.value == &S.contacts.output_delay &&
      S.contacts.start_mode != START_MANUAL)
    out.lower = 0;
  return out;
}

// Draws field `which` (1 or 2) of a row.
void draw_row_value(int16_t page, int16_t row, const FaultPageRow& r, int which) {
  // Derived values and input names can't be edited but are information, so they are never dimmed.
  const bool live =
      drawn_live(page, row, r) || r.kind == FAULT_ROW_DERIVED || r.kind == FAULT_ROW_NAME;
  const int x2 = state_panel_program->field_right_edge(page, row);
  char text[64];
  int colour = live ? 0 : 11;
  switch (r.kind) {
    case FAULT_ROW_NUMBERS:
    case FAULT_ROW_DERIVED: {
      const FaultNumber& n = which == 1 ? r.n1 : r.n2;
      // A row with one number has no value pointer for the second, and nothing is drawn for it.
      if (!n.value) return;
      std::snprintf(text, sizeof text, n.format, double(*n.value));
      if (which == 1)
        draw_row_field(row, 101, x2, text, colour);
      else
        draw_row_field(row, 201, 286, text, colour);
      // The multiple has no second number, so a fixed text, from x 190, takes up that space.
      if (which == 1 && n.value == &S.multiple)
        draw_text(190, page_row_y(row) + 3, 0, 0, "倍整定阻抗；", TEXT_NORMAL);
      return;
    }
    case FAULT_ROW_TOGGLE:
    case FAULT_ROW_PICK: {
      const int16_t v = *r.choice;
      // A stored value outside the table shows an empty field instead of reading past the names.
      const char* name = v >= 0 && v < r.count ? r.names[v] : "";
      // Marks the second choice of a toggle in another colour, but only while the row is live; a
      // dim row keeps colour 11.
      if (live && r.blue_second && v == 1) colour = 1;
      draw_row_field(row, 101, x2, name, colour);
      return;
    }
    case FAULT_ROW_PICK_NUMBER: {
      // Here field 1 is the choice and field 2 is the number, which sits in n1, not n2.
      if (which == 1) {
        const int16_t v = *r.choice;
        draw_row_field(row, 101, 186, v >= 0 && v < r.count ? r.names[v] : "", colour);
      } else {
        std::snprintf(text, sizeof text, r.n1.format, double(*r.n1.value));
        draw_row_field(row, 201, 286, text, colour);
      }
      return;
    }
    case FAULT_ROW_NAME:
      // For a name row, count is the index of the input and not a number of choices.
      draw_row_field(row, 101, x2, state_panel_program->input_names[size_t(r.count)].data(), 0);
      return;
  }
}

void draw_row(int16_t page, int16_t row, const FaultPageRow& r) {
  const bool label_live =
      drawn_live(page, row, r) || r.kind == FAULT_ROW_DERIVED || r.kind == FAULT_ROW_NAME;
  draw_row_label(row, r.label, label_live);
  draw_row_value(page, row, r, 1);
  // A pick-and-number row is tested by kind, because its n2 is empty although it has a second
  // field.
  if (r.n2.value || r.kind == FAULT_ROW_PICK_NUMBER) draw_row_value(page, row, r, 2);
}

void edit_number_field(int16_t row, const FaultNumber& number, int x1, int x2) {
  // The limits are taken afresh at each edit, since they can shift with the reference or the start
  // mode. Only the description is copied: n.value still points to the real setting, which the
  // result is written to. Note that edit_number takes the upper limit before the lower.
  const FaultNumber n = limits_of(number);
  const int y1 = page_row_y(row);
  *n.value = edit_number(x1, y1, x2, y1 + 19, 8, *n.value, n.upper, n.lower);
}

void choose(const FaultPageRow& r) {
  const int16_t v =
      int16_t(pick_from_list(250, 50, r.picker_x2, r.count, r.names, 0, *r.choice, r.title));
  // A result outside the list leaves the setting as it was.
  if (v >= 0 && v < r.count) *r.choice = v;
}

void after_three_phase_choice(int p) {
  // Keeps at most one phase on three-phase trip, the rule fix_loaded_fault_settings applies after
  // loading. If two phases held it, each would make the other's row dead through contact_live, and
  // none of the three could be edited any more.
  ContactSettings& k = S.contacts;
  if (k.contact_mode[p] == CONTACT_THREE_PHASE)
    for (int q = 0; q < 3; ++q)
      if (q != p) k.contact_mode[q] = CONTACT_OFF;
}

void redraw_edited_page() {
  if (focus_column == 1)
    redraw_page();
  else
    program_hooks.draw_page();
}

// The states of the state panel after an edit, and the panel drawn again.
void recompute_states() {
  // The states are computed first, so that the panel shows the values after the edit.
  state_panel_program->compute_run_states();
  state_panel_program->draw_state_panel();
}

}   // namespace

// ---- rows ------------------------------------------------------------------------------------

FaultPageRow fault_numbers(const char* label, FaultNumber a, FaultNumber b, bool (*live)(),
                           FaultRowEffect e) {
  // The initialiser goes by position, so the builders here must follow the member order of
  // FaultPageRow.
  return {label, FAULT_ROW_NUMBERS, a, b, nullptr, nullptr, 0, nullptr, 0, false, live, e};
}
FaultPageRow fault_toggle(const char* label, int16_t* v, const char* const* names, bool blue,
                          bool (*live)(), FaultRowEffect e) {
  // The count of 2 serves the bounds check when the name is drawn. A toggle opens no list and so
  // needs no title.
  return {label, FAULT_ROW_TOGGLE, NONE, NONE, v, names, 2, nullptr, 0, blue, live, e};
}
FaultPageRow fault_picker(const char* label, int16_t* v, const char* const* names, int16_t count,
                          const char* title, int16_t x2, bool (*live)(), FaultRowEffect e) {
  return {label, FAULT_ROW_PICK, NONE, NONE, v, names, count, title, x2, false, live, e};
}
// The input index travels in the count member, where draw_row_value picks it up.
FaultPageRow fault_name_row(const char* label, int16_t input) {
  return {label, FAULT_ROW_NAME, NONE, NONE,  nullptr, nullptr,
          input, nullptr,        0,    false, always,  FAULT_EFFECT_NONE};
}

bool fault_row_always() { return true; }
bool fault_start_by_hand() { return S.contacts.start_mode == START_MANUAL; }

// The table is built once and is static, so the span stays valid after the return. It holds
// addresses, not values, so later changes of the settings show without rebuilding it. The limits
// repeat those in fault_parameter_fields; widening one alone would let a value be typed that lies
// outside the range given for the file. The last row is derived and never edited, hence its limits
// of 0.
std::span<const FaultPageRow> fault_page1_rows() {
  static const std::array<FaultPageRow, 7> rows = {{
      fault_numbers(" 整定阻抗Zd", {&S.zd.mag, 0, 500, OHM}, {&S.zd.ang, -360, 360, DEG}, always,
                    FAULT_EFFECT_COPY_ZL),
      fault_numbers(" 短路点", {&S.multiple, 0, 2, PLAIN}, NONE, always, FAULT_EFFECT_COPY_ZL),
      fault_picker(" 故障类型", &S.fault_type, fault_type_names, FAULT_TYPE_COUNT, "   故障类型",
                   400, always, FAULT_EFFECT_COPY_TYPE),
      fault_toggle(" 故障方向", &S.direction, direction_names, true, fault_typed,
                   FAULT_EFFECT_COPY_DIRECTION),
      fault_numbers(" 短路电流", {&S.fault_current, 0, 30, AMP}, NONE, fault_current_live,
                    FAULT_EFFECT_COPY_QUANTITIES),
      fault_numbers(" 短路电压", {&S.fault_voltage, 0, 75, VOLT}, NONE, fault_voltage_live,
                    FAULT_EFFECT_COPY_QUANTITIES),
      {" 短路阻抗Zl",
       FAULT_ROW_DERIVED,
       {&S.zl.mag, 0, 0, OHM},
       {&S.zl.ang, 0, 0, DEG},
       nullptr,
       nullptr,
       0,
       nullptr,
       0,
       false,
       always,
       FAULT_EFFECT_NONE},
  }};
  return rows;
}

// Returned by value because the test for the closing angle comes from the caller. A span over
// these rows is valid only as long as the caller keeps the array.
std::array<FaultPageRow, 10> fault_page2_rows(bool (*closing_angle_live)()) {
  return {{
      fault_toggle(" 永久故障？", &S.permanent, permanent_names, true, always, FAULT_EFFECT_NONE),
      fault_toggle(" PT安装位置", &S.pt_position, pt_names, true, always, FAULT_EFFECT_REDRAW),
      fault_toggle(" 直流分量？", &S.dc_offset_on, dc_names, true, always, FAULT_EFFECT_REDRAW),
      fault_numbers(" 衰减时间τ", {&S.tau, 0.02f, 20, SEC}, NONE, dc_live, FAULT_EFFECT_NONE),
      fault_numbers("   合闸角", {&S.closing_angle, -360, 360, DEG}, NONE, closing_angle_live,
                    FAULT_EFFECT_NONE),
      fault_numbers(" 负荷电流", {&S.load_current, 0, 30, AMP}, NONE, always, FAULT_EFFECT_NONE),
      fault_numbers(" 负荷功角", {&S.load_angle, -360, 360, DEG}, NONE, always, FAULT_EFFECT_NONE),
      fault_numbers(" 试验限时", {&S.time_limit, 0.01f, 20, SEC}, NONE, always, FAULT_EFFECT_NONE),
      fault_numbers(" 跳闸延时", {&S.trip_delay, 0, 10, SEC}, NONE, always, FAULT_EFFECT_NONE),
      fault_numbers(" 合闸延时", {&S.close_delay, 0, 10, SEC}, NONE, always, FAULT_EFFECT_NONE),
  }};
}

std::span<const FaultPageRow> fault_page3_rows() {
  ConversionSettings& c = S.conversion;
  // The time row is written out in full because no builder makes its kind. Its lower limit of 0
  // holds for reference 1; limits_of raises it for reference 0.
  static const std::array<FaultPageRow, 7> rows = {{
      fault_toggle(" 故障转换？", &c.conversion_on, conversion_names, true, always,
                   FAULT_EFFECT_CONVERSION),
      {" 转换时刻",
       FAULT_ROW_PICK_NUMBER,
       {&c.conversion_time, 0, 20, SEC},
       NONE,
       &c.reference,
       reference_names,
       2,
       " 故障转换时刻",
       400,
       false,
       always,
       FAULT_EFFECT_REFERENCE},
      fault_picker(" 故障类型", &c.fault_type, fault_type_names, FAULT_TYPE_COUNT, "   故障类型",
                   400, always, FAULT_EFFECT_REDRAW),
      fault_toggle(" 故障方向", &c.direction, direction_names, true, conv_typed, FAULT_EFFECT_NONE),
      fault_numbers(" 短路电流", {&c.fault_current, 0, 30, AMP}, NONE, conv_current_live,
                    FAULT_EFFECT_NONE),
      fault_numbers(" 短路电压", {&c.fault_voltage, 0, 75, VOLT}, NONE, conv_voltage_live,
                    FAULT_EFFECT_NONE),
      fault_numbers(" 短路阻抗Zl", {&c.zl.mag, 0, 500, OHM}, {&c.zl.ang, -360, 360, DEG},
                    conv_typed, FAULT_EFFECT_NONE),
  }};
  return rows;
}

// These must be rows 1 to 4 of their page, in this order: the contact effect takes row - 1 as the
// phase. With another row above them, a choice for A would be handled as one for B.
std::array<FaultPageRow, 4> fault_contact_rows() {
  ContactSettings& k = S.contacts;
  return {{
      fault_picker(" 开入接点Ａ", &k.contact_mode[0], trip_contact_names[0], 3,
                   trip_contact_titles[0], 400, contact_a_live, FAULT_EFFECT_CONTACT),
      fault_picker(" 开入接点Ｂ", &k.contact_mode[1], trip_contact_names[1], 3,
                   trip_contact_titles[1], 400, contact_b_live, FAULT_EFFECT_CONTACT),
      fault_picker(" 开入接点Ｃ", &k.contact_mode[2], trip_contact_names[2], 3,
                   trip_contact_titles[2], 400, contact_c_live, FAULT_EFFECT_CONTACT),
      fault_toggle(" 开入接点Ｒ", &k.contact_mode[3], reclose_contact_names, false, always,
                   FAULT_EFFECT_CONTACT),
  }};
}

// The caller sets how far below 0 the delay may go; limits_of can still raise that to 0, depending
// on the start mode.
std::array<FaultPageRow, 2> fault_output_rows(float delay_lower) {
  ContactSettings& k = S.contacts;
  return {{
      fault_picker(" 开出量控制", &k.output_mode, output_contact_names, 2, "  开出量变化设置", 400,
                   always, FAULT_EFFECT_NONE),
      fault_numbers("     延时", {&k.output_delay, delay_lower, 20, SEC}, NONE, always,
                    FAULT_EFFECT_NONE),
  }};
}

std::array<FaultPageRow, 8> fault_model_rows(const char* real_format,
                                             FaultRowEffect rated_voltage_effect) {
  // The sync voltage can be typed up to 75 V, while the parameter file takes up to about 129.9 V,
  // because a derived line-pair voltage may be the rated voltage times the square root of 3.
  ModelSettings& m = S.model;
  return {{
      fault_picker(" 计算模型", &m.fault_model, fault_model_names, 3, "   计算模型", 400, always,
                   FAULT_EFFECT_REDRAW),
      fault_numbers(" 额定电压", {&m.rated_voltage, 0, 75, VOLT}, NONE, always,
                    rated_voltage_effect),
      fault_numbers("     频率", {&m.frequency, 25, 75, HZ}, NONE, always, FAULT_EFFECT_NONE),
      fault_numbers(" 电源阻抗Zs", {&m.zs.mag, 0, 500, OHM}, {&m.zs.ang, -360, 360, DEG}, zs_model,
                    FAULT_EFFECT_NONE),
      fault_numbers(" 补偿系数Ks", {&m.ks.re, -10, 10, real_format}, {&m.ks.im, -10, 10, IMAG},
                    zs_model, FAULT_EFFECT_NONE),
      fault_numbers(" 补偿系数Kl", {&m.kl.re, -10, 10, real_format}, {&m.kl.im, -10, 10, IMAG},
                    always, FAULT_EFFECT_NONE),
      fault_picker(" Ｕｘ设置", &S.ux_source, ux_source_names, UX_SOURCE_COUNT, "  Ｕｘ方式设置",
                   400, always, FAULT_EFFECT_SYNC_REDRAW),
      fault_numbers(" 同期电压", {&S.sync_voltage.mag, 0, 75, VOLT},
                    {&S.sync_voltage.ang, -360, 360, DEG}, sync_live, FAULT_EFFECT_NONE),
  }};
}

// ---- pages -----------------------------------------------------------------------------------

const FaultPageRow* fault_page_row(const FaultPages& pages, int16_t page, int16_t row) {
  // Pages are indexed by their own number, so entry 0 is never reached from here. A null return
  // means there is no such page or row, and callers that take numbers from the focus have to test
  // for it.
  if (page < 1 || page > 5 || row < 1) return nullptr;
  const std::span<const FaultPageRow> rows = pages.pages[size_t(page)];
  const size_t r = size_t(row - 1);
  return r < rows.size() ? &rows[r] : nullptr;
}

int fault_page_rows(const FaultPages& pages, int16_t page) {
  // An unknown page counts as having no rows, so loops over it do nothing.
  return page >= 1 && page <= 5 ? int(pages.pages[size_t(page)].size()) : 0;
}

void draw_fault_page_rows(const FaultPages& pages, int16_t page) {
  for (int16_t row = 1; row <= fault_page_rows(pages, page); ++row)
    draw_row(page, row, *fault_page_row(pages, page, row));
  if (page == 2) {
    // This is advice on the screen only; the row for the closing delay still accepts values from
    // 0.
    draw_text(15, 318, 0, 0, "注：带断路器试验时，建议合闸延时至少取", TEXT_NORMAL);
    draw_text(15, 338, 0, 0, "  0.020秒，以躲开三相重合时间的不一致！", TEXT_NORMAL);
  } else if (page == 3) {
    draw_text(15, 240, 0, 0, "注：此处故障“转换时刻”为相对时刻，可", TEXT_NORMAL);
    draw_text(15, 260, 0, 0, "   根据需要选择“故障后”或“重合后”！", TEXT_NORMAL);
  } else if (page == 5) {
    draw_model_diagram(12, 262, 290, 345);
  }
}

void edit_fault_page_field(const FaultPages& pages, int16_t page, int16_t row, int16_t column) {
  const FaultPageRow* rp = fault_page_row(pages, page, row);
  // A dead or missing row ends here, before any effect or recomputation.
  if (!rp || !rp->live()) return;
  const FaultPageRow& r = *rp;
  const int x2 = state_panel_program->field_right_edge(page, row);

  switch (r.kind) {
    case FAULT_ROW_NUMBERS:
      // On the label, column 1, both numbers are asked for one after the other; column 2 or 3
      // edits just its own. On the Zd row of page 1 that is the magnitude first and then the
      // angle.
      if (column == 1 || column == 2) {
        edit_number_field(row, r.n1, 101, x2);
        draw_row_value(page, row, r, 1);
      }
      if (r.n2.value && (column == 1 || column == 3)) {
        edit_number_field(row, r.n2, 201, 286);
        draw_row_value(page, row, r, 2);
      }
      break;
    case FAULT_ROW_TOGGLE:
      *r.choice = *r.choice ? 0 : 1;
      // A toggle flips whichever column has the focus.
      draw_row_value(page, row, r, 1);
      break;
    case FAULT_ROW_PICK:
      choose(r);
      draw_row_value(page, row, r, 1);
      break;
    case FAULT_ROW_PICK_NUMBER:
      if (column == 1 || column == 2) {
        choose(r);
        draw_row_value(page, row, r, 1);
      }
      // The new reference can make the stored time too small: 0 s after reclosing is allowed, but
      // with reference 0 it becomes 0.001 s. This is done before the number is edited, so the
      // editor starts from a value within its limits.
      if (r.effect == FAULT_EFFECT_REFERENCE && S.conversion.reference == 0 &&
          S.conversion.conversion_time < 0.001f) {
        S.conversion.conversion_time = 0.001f;
        draw_row_value(page, row, r, 2);
      }
      if (column == 1 || column == 3) {
        edit_number_field(row, r.n1, 201, 286);
        draw_row_value(page, row, r, 2);
      }
      break;
    // Nothing was changed, so the effects and the recomputation are skipped.
    case FAULT_ROW_DERIVED:
    case FAULT_ROW_NAME: return;
  }

  bool redraw = false;
  // The effects run after the new value is stored, since they read it from the settings. The
  // number given to copy_fault_to_conversion selects the group: 0 for Zl, 1 for the type, 2 for
  // the direction, 3 for the current and voltage.
  switch (r.effect) {
    case FAULT_EFFECT_COPY_ZL: copy_fault_to_conversion(0); break;
    case FAULT_EFFECT_COPY_TYPE:
      copy_fault_to_conversion(1);
      redraw = true;
      break;
    case FAULT_EFFECT_COPY_DIRECTION: copy_fault_to_conversion(2); break;
    case FAULT_EFFECT_COPY_QUANTITIES: copy_fault_to_conversion(3); break;
    case FAULT_EFFECT_REDRAW: redraw = true; break;
    case FAULT_EFFECT_CONVERSION:
      // State 2 belongs to the conversion being switched, so the panel goes back to state 1, the
      // fault itself.
      panel_state = 1;
      redraw = true;
      break;
    case FAULT_EFFECT_CONTACT:
      // Row 4 is the reclose contact, which is outside the rule of one three-phase contact.
      if (row >= 1 && row <= 3) after_three_phase_choice(row - 1);
      // The enables are brought up to date before the lamps are drawn.
      state_panel_program->update_input_enables();
      draw_input_lamps();
      redraw = true;
      break;
    case FAULT_EFFECT_START_MODE:
      // The output delay is negative only with a start by hand.
      if (S.contacts.start_mode != START_MANUAL && S.contacts.output_delay < 0.0f)
        S.contacts.output_delay = 0.0f;
      state_panel_program->update_input_enables();
      draw_input_lamps();
      redraw = true;
      break;
    case FAULT_EFFECT_SYNC_REDRAW:
      // A new source can change the sync voltage shown one row below, so it is derived before the
      // redraw.
      derive_sync_voltage();
      redraw = true;
      break;
    default: break;
  }
  if (redraw) redraw_edited_page();
  // Runs even if the edit left the value unchanged. Page 4 is the one page whose edits don't
  // recompute the states.
  if (page != 4) recompute_states();
}

int16_t hit_fault_page_field(const FaultPages& pages, Rect (*rect)(int16_t, int16_t, int16_t),
                             int16_t act) {
  const int16_t page = current_page;
  // Other pages, such as the results page after the fifth, have no fields here and report a miss.
  if (page < 1 || page > 5) return 0;
  return hit_page_field_grid(page, int16_t(fault_page_rows(pages, page)), fault_page_columns, rect,
                             program_hooks.place_field_focus, act);
}

void edit_fault_page_or_state_cell(const FaultPages& pages, void (*edit_state_cell)()) {
  // Set before the edit and whatever its outcome, so an edit that leaves the value alone still
  // leads to the question about saving on leaving.
  params_changed = 1;
  if (focus_mode == FOCUS_PANEL) {
    edit_state_cell();
    return;
  }
  edit_fault_page_field(pages, current_page, focus_row, focus_column);
}

int16_t hit_page_field_grid(int16_t page, int16_t rows, int16_t (*columns)(int16_t, int16_t),
                            Rect (*rect)(int16_t, int16_t, int16_t),
                            void (*place_focus)(int16_t, int16_t, int16_t), int16_t act) {
  for (int16_t row = 1; row <= rows; ++row) {
    // Only as many columns as the row really has are tested, so the empty space beside a single
    // field is no hit.
    for (int16_t column = 1; column <= columns(page, row); ++column) {
      const Rect r = rect(page, row, column);
      // All four edges belong to the field.
      if (pointer_x < r.x1 || pointer_x > r.x2 || pointer_y < r.y1 || pointer_y > r.y2) continue;
      if (act) {
        focus_row = row;
        focus_column = column;
        focus_mode = FOCUS_FIELD;
        // The old frame comes off while focus_rect still holds it; place_focus then sets the new
        // one.
        unhighlight_rect(&focus_rect);
        // The order here is row, column, page, whereas rect takes page, row, column. All are
        // int16_t, so the compiler won't notice a swap.
        place_focus(row, column, page);
      }
      return 1;
    }
  }
  return 0;
}

void edit_typed_state_cell() {
  // State 1 can be typed only with fault type 0, and state 2 only with conversion type 0. Every
  // other state is computed, and typing into it is ignored.
  const bool typed_fault = panel_state == 1 && S.fault_type == 0;
  const bool typed_conversion = panel_state == 2 && S.conversion.fault_type == 0;
  if (!typed_fault && !typed_conversion) return;
  OutputSet& set = state_table[panel_state];
  const int row = focus_row, column = focus_column;
  // Rows 1 to 3 are voltages and 4 to 6 currents. The seventh row, which the panel's hit test also
  // accepts, is not typed here.
  if (row < 1 || row > 6) return;
  const int y = 68 + 24 * (row - 1);
  // Row 4 is currents[0], at y 140. The pointer p leads into state_table, so the edits below
  // change the state itself.
  Phasor& p = row <= 3 ? set.voltages[row - 1] : set.currents[row - 4];
  const float magnitude_limit = row <= 3 ? 75.0f : 30.0f;
  // As on the pages, column 1 asks for both values, magnitude first.
  if (column == 1 || column == 2)
    p.mag = edit_number(366, y, 451, y + 18, 8, p.mag, magnitude_limit, 0.0f);
  if (column == 1 || column == 3)
    p.ang = edit_number(466, y, 551, y + 18, 8, p.ang, 360.0f, -360.0f);
  // Ux is worked out from the voltages, so a change of current doesn't touch it.
  if (row <= 3) compute_state_ux(panel_state);
  // The label cell keeps its focus frame through the redraw.
  if (column == 1) unhighlight_rect(&focus_rect);
  draw_state_panel();
  if (column == 1) highlight_rect(&focus_rect);
  // Comes last, when the typed values and Ux are final, so the states derived from them get the
  // new figures.
  copy_derived_states();
}

void draw_scheme_result_rows(const char* const* labels, const float* values, int count,
                             int indented_first, int indented_last) {
  // Labels and values must each hold count entries. The label's height comes from page_row_y, but
  // line and text use a fixed pitch of 24, so a change of row spacing has to be made in both
  // places.
  for (int row = 1; row <= count; ++row) {
    draw_row_label(row, labels[row - 1], true);
    draw_etched_line(101, 286, 81 + 24 * (row - 1));
    char text[32];
    // Any negative time stands for not measured and shows dashes; 0 is a real result and shows as
    // 0.000 ms.
    if (values[row - 1] < 0.0f)
      std::snprintf(text, sizeof text, " ------");
    else
      std::snprintf(text, sizeof text, "%10.3f ms", double(values[row - 1]));
    // Both ends are included, so a first row above the last, such as 1 and 0, indents nothing.
    const bool indented = row >= indented_first && row <= indented_last;
    draw_text(indented ? 161 : 121, 73 + 24 * (row - 1), 0, indented ? 0 : 4, text, TEXT_SMALL);
  }
}
