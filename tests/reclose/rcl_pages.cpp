// qa-rcl: the five parameter pages, the five results pages, their focus geometry and the
// field editors, and the typed-in states of the state panel.
#include <cstdio>

#include "rcl.h"

namespace {

// ---- formats and names -------------------------------------------------------------------

constexpr const char* OHM = "%8.3f \xEA";
constexpr const char* DEG = "%8.3f \xF8";
constexpr const char* AMP = "%8.3f A";
constexpr const char* VOLT = "%8.3f V";
constexpr const char* SEC = "%8.3f s";
constexpr const char* HZ = "%7.3f Hz";
constexpr const char* PLAIN = "%8.3f";
constexpr const char* REAL = "%8.3f  ";
constexpr const char* IMAG = "＋j %-8.3f";

// In the two-way name tables the index is the stored setting: entry 0 is shown for 0 and entry 1
// for 1.
const char* const direction_names[2] = {" 正向故障", " 反向故障"};
const char* const permanent_names[2] = {" 瞬时性故障", " 永久性故障"};
const char* const pt_names[2] = {" ＰＴ位于母线侧", " ＰＴ位于线路侧"};
const char* const dc_names[2] = {" 不含直流（非周期）分量", " 叠加直流（非周期）分量"};
const char* const conversion_names[2] = {" 不发生故障转换", " 发生故障转换"};
const char* const reference_names[2] = {" 故障开始后", " 重合闸后"};
// One row per contact A, B, C. The column picked from the list is stored as that contact's mode,
// so the order of the names must follow the mode values.
const char* const contact_names[3][3] = {
    {" 关闭", " 跳Ａ接点", " 三跳接点"},
    {" 关闭", " 跳Ｂ接点", " 三跳接点"},
    {" 关闭", " 跳Ｃ接点", " 三跳接点"},
};
const char* const reclose_names[2] = {" 关闭", " 重合接点"};
const char* const output_names[2] = {" 故障启动后断开", " 故障启动后闭合"};
const char* const contact_titles[3] = {"    开入接点Ａ", "    开入接点Ｂ", "    开入接点Ｃ"};

// ---- live conditions -----------------------------------------------------------------------

WholeSchemeSettings& S = scheme_settings;

// These conditions are plain functions kept in the row tables. They read the settings at each
// call, so a row turns live or dim without its table being rebuilt.
bool always() { return true; }
// With fault type 0 the fault state is typed directly into the state panel, see
// rcl_edit_state_cell, and the rows that describe a fault go dim.
bool fault_typed() { return S.fault_type >= 1; }
bool fault_current_live() { return S.model.fault_model == FAULT_MODEL_CURRENT && S.fault_type >= 1; }
bool fault_voltage_live() { return S.model.fault_model == FAULT_MODEL_VOLTAGE && S.fault_type >= 1; }
bool dc_live() { return S.dc_offset_on == 1; }
bool conv_typed() { return S.conversion.fault_type >= 1; }
bool conv_current_live() {
  return S.model.fault_model == FAULT_MODEL_CURRENT && S.conversion.fault_type >= 1;
}
bool conv_voltage_live() {
  return S.model.fault_model == FAULT_MODEL_VOLTAGE && S.conversion.fault_type >= 1;
}
bool zs_model() { return S.model.fault_model == FAULT_MODEL_ZS; }
bool sync_live() { return S.ux_source >= 4; }
// A contact is locked while one of the other two is set to three-phase. With B on three-phase, A
// and C are dim and B stays live, so the choice can still be taken back there.
bool contact_live(int p) {
  for (int q = 0; q < 3; ++q)
    if (q != p && S.contacts.contact_mode[q] == CONTACT_THREE_PHASE) return false;
  return true;
}
bool contact_a_live() { return contact_live(0); }
bool contact_b_live() { return contact_live(1); }
bool contact_c_live() { return contact_live(2); }

// ---- geometry ------------------------------------------------------------------------------

// The right edge of field 1: page 4 has the wide box on the contacts A, B, C, R and the
// narrow one on the output rows; the other pages as the family's fault pages.
int value_right_edge(int16_t page, int16_t row) {
  if (page == 4) return row >= 5 ? 226 : 286;
  return field1_right_edge(page, row);
}

// Column 1 is the label, column 2 the first value and column 3 the second. Column 2 takes its
// right edge from value_right_edge, as draw_row_value does, so that the focus frame fits the box
// drawn.
Rect field_rect(int16_t page, int16_t row, int16_t column) {
  Rect r = page_field_rect(page, row, column);
  if (column == 2) r.x2 = int16_t(value_right_edge(page, row));
  return r;
}

// ---- rows ------------------------------------------------------------------------------------

enum RowKind { ROW_NUMBERS, ROW_TOGGLE, ROW_PICK, ROW_PICK_NUMBER, ROW_DERIVED };

// What has to follow once a row's value has been edited. rcl_edit_field carries it out after
// storing and redrawing the value.
enum Effect {
  EFFECT_NONE, EFFECT_COPY_ZL, EFFECT_COPY_TYPE, EFFECT_COPY_DIRECTION, EFFECT_COPY_QUANTITIES,
  EFFECT_REDRAW, EFFECT_CONVERSION, EFFECT_REFERENCE, EFFECT_CONTACT,
  EFFECT_SYNC, EFFECT_SYNC_REDRAW,
};

// `value` points straight at the setting, so drawing reads it and editing writes it in place. A
// null `value` means that the row has no such number.
struct Number {
  float* value;
  float lower, upper;
  const char* format;
};

// One table entry drives the label, the drawing, the editing and the follow-up of a row. Which
// members count depends on `kind`; the helpers below fill the others with null, zero or NONE.
struct PageRow {
  const char* label;
  RowKind kind;
  Number n1, n2;              // numbers (n2.value null: one value)
  int16_t* choice;            // toggles and pickers
  const char* const* names;
  int16_t count;
  const char* title;
  int16_t picker_x2;
  bool blue_second;           // a two-way value is blue in its second state
  bool (*live)();
  Effect effect;
};

constexpr Number NONE{nullptr, 0, 0, nullptr};

PageRow numbers(const char* label, Number a, Number b, bool (*live)(), Effect e) {
  return {label, ROW_NUMBERS, a, b, nullptr, nullptr, 0, nullptr, 0, false, live, e};
}
PageRow toggle(const char* label, int16_t* v, const char* const* names, bool blue,
               bool (*live)(), Effect e) {
  return {label, ROW_TOGGLE, NONE, NONE, v, names, 2, nullptr, 0, blue, live, e};
}
PageRow picker(const char* label, int16_t* v, const char* const* names, int16_t count,
               const char* title, int16_t x2, bool (*live)(), Effect e) {
  return {label, ROW_PICK, NONE, NONE, v, names, count, title, x2, false, live, e};
}

// The tables are built at the first call and hold addresses of settings, not their values, so a
// loaded or recomputed setting shows at the next drawing. The position in the array fixes the row
// number on the page, starting at 1.
const std::array<PageRow, 7>& page1() {
  static const std::array<PageRow, 7> rows = {{
      numbers(" 整定阻抗Zd", {&S.zd.mag, 0, 500, OHM}, {&S.zd.ang, -360, 360, DEG}, always,
              EFFECT_COPY_ZL),
      numbers(" 短路点", {&S.multiple, 0, 2, PLAIN}, NONE, always, EFFECT_COPY_ZL),
      picker(" 故障类型", &S.fault_type, fault_type_names, FAULT_TYPE_COUNT, "   故障类型", 400,
             always, EFFECT_COPY_TYPE),
      toggle(" 故障方向", &S.direction, direction_names, true, fault_typed,
             EFFECT_COPY_DIRECTION),
      numbers(" 短路电流", {&S.fault_current, 0, 30, AMP}, NONE, fault_current_live,
              EFFECT_COPY_QUANTITIES),
      numbers(" 短路电压", {&S.fault_voltage, 0, 75, VOLT}, NONE, fault_voltage_live,
              EFFECT_COPY_QUANTITIES),
      {" 短路阻抗Zl", ROW_DERIVED, {&S.zl.mag, 0, 0, OHM}, {&S.zl.ang, 0, 0, DEG}, nullptr,
       nullptr, 0, nullptr, 0, false, always, EFFECT_NONE},
  }};
  return rows;
}

const std::array<PageRow, 10>& page2() {
  static const std::array<PageRow, 10> rows = {{
      toggle(" 永久故障？", &S.permanent, permanent_names, true, always, EFFECT_NONE),
      toggle(" PT安装位置", &S.pt_position, pt_names, true, always, EFFECT_REDRAW),
      toggle(" 直流分量？", &S.dc_offset_on, dc_names, true, always, EFFECT_REDRAW),
      numbers(" 衰减时间τ", {&S.tau, 0.02f, 20, SEC}, NONE, dc_live, EFFECT_NONE),
      numbers("   合闸角", {&S.closing_angle, -360, 360, DEG}, NONE, always, EFFECT_NONE),
      numbers(" 负荷电流", {&S.load_current, 0, 30, AMP}, NONE, always, EFFECT_NONE),
      numbers(" 负荷功角", {&S.load_angle, -360, 360, DEG}, NONE, always, EFFECT_NONE),
      numbers(" 试验限时", {&S.time_limit, 0.01f, 20, SEC}, NONE, always, EFFECT_NONE),
      numbers(" 跳闸延时", {&S.trip_delay, 0, 10, SEC}, NONE, always, EFFECT_NONE),
      numbers(" 合闸延时", {&S.close_delay, 0, 10, SEC}, NONE, always, EFFECT_NONE),
  }};
  return rows;
}

// Row 2 joins a pick list and a number: the reference goes in the first box and the time in the
// second. The time is nevertheless kept in n1.
const std::array<PageRow, 7>& page3() {
  ConversionSettings& c = S.conversion;
  static const std::array<PageRow, 7> rows = {{
      toggle(" 故障转换？", &c.conversion_on, conversion_names, true, always, EFFECT_CONVERSION),
      {" 转换时刻", ROW_PICK_NUMBER, {&c.conversion_time, 0, 20, SEC}, NONE, &c.reference,
       reference_names, 2, " 故障转换时刻", 400, false, always, EFFECT_REFERENCE},
      picker(" 故障类型", &c.fault_type, fault_type_names, FAULT_TYPE_COUNT, "   故障类型", 400,
             always, EFFECT_REDRAW),
      toggle(" 故障方向", &c.direction, direction_names, true, conv_typed, EFFECT_NONE),
      numbers(" 短路电流", {&c.fault_current, 0, 30, AMP}, NONE, conv_current_live, EFFECT_NONE),
      numbers(" 短路电压", {&c.fault_voltage, 0, 75, VOLT}, NONE, conv_voltage_live, EFFECT_NONE),
      numbers(" 短路阻抗Zl", {&c.zl.mag, 0, 500, OHM}, {&c.zl.ang, -360, 360, DEG}, conv_typed,
              EFFECT_NONE),
  }};
  return rows;
}

// The first three rows must stay contacts A, B, C in this order, because rcl_edit_field turns the
// row number into the contact index.
const std::array<PageRow, 6>& page4() {
  ContactSettings& k = S.contacts;
  static const std::array<PageRow, 6> rows = {{
      picker(" 开入接点Ａ", &k.contact_mode[0], contact_names[0], 3, contact_titles[0], 400,
             contact_a_live, EFFECT_CONTACT),
      picker(" 开入接点Ｂ", &k.contact_mode[1], contact_names[1], 3, contact_titles[1], 400,
             contact_b_live, EFFECT_CONTACT),
      picker(" 开入接点Ｃ", &k.contact_mode[2], contact_names[2], 3, contact_titles[2], 400,
             contact_c_live, EFFECT_CONTACT),
      toggle(" 开入接点Ｒ", &k.contact_mode[3], reclose_names, false, always, EFFECT_CONTACT),
      picker(" 开出量控制", &k.output_mode, output_names, 2, "  开出量变化设置", 400, always,
             EFFECT_NONE),
      numbers("     延时", {&k.output_delay, -20, 20, SEC}, NONE, always, EFFECT_NONE),
  }};
  return rows;
}

// Source impedance and Ks are live only with the Zs model. The rated voltage and the Ux source
// both lead to a new sync voltage, which the last row shows.
const std::array<PageRow, 8>& page5() {
  ModelSettings& m = S.model;
  static const std::array<PageRow, 8> rows = {{
      picker(" 计算模型", &m.fault_model, fault_model_names, 3, "   计算模型", 400, always,
             EFFECT_REDRAW),
      numbers(" 额定电压", {&m.rated_voltage, 0, 75, VOLT}, NONE, always, EFFECT_SYNC_REDRAW),
      numbers("     频率", {&m.frequency, 25, 75, HZ}, NONE, always, EFFECT_NONE),
      numbers(" 电源阻抗Zs", {&m.zs.mag, 0, 500, OHM}, {&m.zs.ang, -360, 360, DEG}, zs_model,
              EFFECT_NONE),
      numbers(" 补偿系数Ks", {&m.ks.re, -10, 10, REAL}, {&m.ks.im, -10, 10, IMAG}, zs_model,
              EFFECT_NONE),
      numbers(" 补偿系数Kl", {&m.kl.re, -10, 10, REAL}, {&m.kl.im, -10, 10, IMAG}, always,
              EFFECT_NONE),
      picker(" Ｕｘ设置", &S.ux_source, ux_source_names, UX_SOURCE_COUNT, "  Ｕｘ方式设置", 400,
             always, EFFECT_SYNC_REDRAW),
      numbers(" 同期电压", {&S.sync_voltage.mag, 0, 75, VOLT}, {&S.sync_voltage.ang, -360, 360, DEG},
              sync_live, EFFECT_NONE),
  }};
  return rows;
}

// Rows count from 1. A page or row outside the tables gives null: page 4 has 6 entries, so row 7
// becomes index 6 and is refused.
const PageRow* page_row(int16_t page, int16_t row) {
  if (row < 1) return nullptr;
  const size_t r = size_t(row - 1);
  switch (page) {
    case 1: return r < page1().size() ? &page1()[r] : nullptr;
    case 2: return r < page2().size() ? &page2()[r] : nullptr;
    case 3: return r < page3().size() ? &page3()[r] : nullptr;
    case 4: return r < page4().size() ? &page4()[r] : nullptr;
    case 5: return r < page5().size() ? &page5()[r] : nullptr;
    default: return nullptr;
  }
}

int page_rows(int16_t page) {
  // Must agree with the sizes of the page tables: rcl_draw_page dereferences page_row for every
  // row up to this count without a null check. Entry 0 is a filler, as pages start at 1.
  static const int counts[6] = {0, 7, 10, 7, 6, 8};
  return page >= 1 && page <= 5 ? counts[page] : 0;
}

// Rows 2..7 of the conversion page are drawn dim while the conversion is off.
bool drawn_live(int16_t page, int16_t row, const PageRow& r) {
  // Row 1 is the conversion switch itself and therefore keeps its normal look. This test serves
  // the drawing only; rcl_edit_field asks live() alone.
  if (page == 3 && row >= 2 && !S.conversion.conversion_on) return false;
  return r.live();
}

// Number limits that depend on other settings.
Number limits_of(const Number& n) {
  Number out = n;
  // The row is recognised by the address of its setting. Counted from the fault start (reference
  // 0) the time must be at least 0.001 s; counted from the reclosing it may be 0.
  if (n.value == &S.conversion.conversion_time && S.conversion.reference == 0) out.lower = 0.001f;
  return out;
}

// Draws field `which` (1 or 2) of a row.
void draw_row_value(int16_t page, int16_t row, const PageRow& r, int which) {
  const bool live = drawn_live(page, row, r) || r.kind == ROW_DERIVED;
  const int x2 = value_right_edge(page, row);
  char text[64];
  // Colour 0 is for live values and 11 for dim ones.
  int colour = live ? 0 : 11;
  switch (r.kind) {
    case ROW_NUMBERS:
    case ROW_DERIVED: {
      const Number& n = which == 1 ? r.n1 : r.n2;
      // A row with a single value has nothing to draw in its second field.
      if (!n.value) return;
      std::snprintf(text, sizeof text, n.format, double(*n.value));
      if (which == 1)
        draw_row_field(row, 101, x2, text, colour);
      else
        draw_row_field(row, 201, 286, text, colour);
      // The short-circuit point is a multiple of the set impedance, so its unit text follows the
      // number. It is drawn after the field, and again each time the value is redrawn.
      if (which == 1 && n.value == &S.multiple)
        draw_text(190, page_row_y(row) + 3, 0, 0, "倍整定阻抗；", TEXT_NORMAL);
      return;
    }
    case ROW_TOGGLE:
    case ROW_PICK: {
      const int16_t v = *r.choice;
      // A stored choice outside the list shows as an empty box instead of reading past the names.
      const char* name = v >= 0 && v < r.count ? r.names[v] : "";
      // Blue marks the second state only on a live row. A fault direction of 1 is blue while a
      // fault type is set, but keeps the dim colour with type 0.
      if (live && r.blue_second && v == 1) colour = 1;
      draw_row_field(row, 101, x2, name, colour);
      return;
    }
    case ROW_PICK_NUMBER: {
      if (which == 1) {
        const int16_t v = *r.choice;
        draw_row_field(row, 101, 186, v >= 0 && v < r.count ? r.names[v] : "", colour);
      } else {
        // The number shown in field 2 comes from n1, since n2 of this kind of row is NONE.
        std::snprintf(text, sizeof text, r.n1.format, double(*r.n1.value));
        draw_row_field(row, 201, 286, text, colour);
      }
      return;
    }
  }
}

void draw_row(int16_t page, int16_t row, const PageRow& r) {
  const bool label_live = drawn_live(page, row, r) || r.kind == ROW_DERIVED;
  draw_row_label(row, r.label, label_live);
  draw_row_value(page, row, r, 1);
  // A pick-and-number row has a null n2.value and yet a second box, so its kind has to be tested
  // as well.
  if (r.n2.value || r.kind == ROW_PICK_NUMBER) draw_row_value(page, row, r, 2);
}

void edit_number_field(int16_t page, int16_t row, const Number& number, int x1, int x2) {
  // The limits are worked out at each edit, because the lower one can change with the reference
  // chosen.
  const Number n = limits_of(number);
  const int y1 = page_row_y(row);
  *n.value = edit_number(x1, y1, x2, y1 + 19, 8, *n.value, n.upper, n.lower);
  (void)page;
}

void choose(const PageRow& r) {
  const int16_t v = int16_t(pick_from_list(250, 50, r.picker_x2, r.count, r.names, 0, *r.choice,
                                           r.title));
  // A result outside the list leaves the old choice standing.
  if (v >= 0 && v < r.count) *r.choice = v;
}

void after_three_phase_choice(int p) {
  ContactSettings& k = S.contacts;
  // Keeps at most one contact on three-phase: setting B to it turns A and C off. Any other choice
  // leaves the other two as they are.
  if (k.contact_mode[p] == CONTACT_THREE_PHASE)
    for (int q = 0; q < 3; ++q)
      if (q != p) k.contact_mode[q] = CONTACT_OFF;
}

void redraw_edited_page() {
  if (focus_column == 1)
    redraw_page();
  else
    rcl_draw_page();
}

const char* const shot_titles[SHOTS_SHOWN] = {
    "第一次跳闸", "第二次跳闸", "第三次跳闸", "第四次跳闸", "第五次跳闸",
    "第六次跳闸", "第七次跳闸", "第八次跳闸", "第九次跳闸", "第十次跳闸",
};

constexpr int RESULTS_PANEL_X = 5;

// Results page 6..10: shots 2 (page - 6) + 1 and + 2, five rows of 24 pixels each.
void draw_results_page(int16_t page) {
  static const char* const labels[4] = {" 跳Ａ", " 跳Ｂ", " 跳Ｃ", " 重合"};
  for (int k = 0; k < 2; ++k) {
    // Page 6 shows shots 1 and 2, page 10 shows shots 9 and 10.
    const int n = 2 * (page - 6) + 1 + k;
    // The two titles stand on rows 1 and 6, their values on rows 2 to 5 and 7 to 10. Row 11 is
    // left for the paging keys.
    const int title_row = 1 + 5 * k;
    draw_text(15, page_row_y(title_row) + 3, 0, 4, shot_titles[n - 1], TEXT_NORMAL);
    // The four times are taken in the order of the labels: trip A, trip B, trip C, reclosing.
    const std::array<float, 4> t = rcl_shot(n);
    for (int c = 0; c < 4; ++c) {
      const int row = title_row + 1 + c;
      draw_row_label(row, labels[c], true);
      char text[32];
      // A negative time stands for no time and shows as dashes; 0 is a valid time and prints as
      // 0.000 ms.
      if (t[size_t(c)] < 0.0f)
        std::snprintf(text, sizeof text, " ------");
      else
        std::snprintf(text, sizeof text, "%10.3f ms", double(t[size_t(c)]));
      draw_row_field(row, RESULTS_PANEL_X + 90, RESULTS_PANEL_X + 275, text, 0);
    }
  }
  const int y = page_row_y(11) + 3;
  draw_text(15, y, 0, 14, "上翻 PgUp ", TEXT_NORMAL);
  draw_text(15 + 210, y, 0, 14, "下翻 PgDn", TEXT_NORMAL);
}

}  // namespace

int16_t rcl_page_row_count() {
  // Entries 1 to 5 repeat the row counts of the parameter pages and must change together with
  // their tables. Entry 0 is not reached, because a page outside 1 to 10 gives 1.
  static const int16_t counts[11] = {1, 7, 10, 7, 6, 8, 8, 0, 0, 0, 0};
  return current_page >= 1 && current_page <= 10 ? counts[current_page] : 1;
}

// Overwrites focus_rect, so a caller that moves the focus must first unhighlight the old
// rectangle, or its frame can no longer be found and stays on the screen.
void rcl_place_field_focus(int16_t row, int16_t column, int16_t page) {
  focus_rect = field_rect(page, row, column);
  highlight_rect(&focus_rect);
}

void rcl_draw_page() {
  // The pointer is taken off while the page is painted and comes back only if it was shown before.
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const int16_t page = current_page;
  // The panels differ in height, so the whole area is cleared first. Otherwise the lower part of
  // page 2, which ends at 350, would remain under page 4, which ends at 210.
  fill_rect(3, 31, 297, 392, 7);
  static const char* const titles[6] = {
      "",
      "    多次重合闸 -- 故障设置①     ( 1/ 5 )",
      "    多次重合闸 -- 故障设置②     ( 2/ 5 )",
      "    多次重合闸 -- 故障转换       ( 3/ 5 )",
      "    多次重合闸 -- 开关量定义     ( 4/ 5 )",
      "    多次重合闸 -- 计算模型       ( 5/ 5 )",
  };
  static const char* const hints[6] = {
      "",
      "提示：故障设置①中的参数设置一旦改变，故障转换的参数设置将随之改变！",
      "",
      "",
      "提示：开入接点带电位时，Ａ、Ｂ、Ｃ、Ｒ接跳、合闸压板，ＴＮ、ＲＮ（相互绝缘）接正电源！",
      "提示：阻抗特性为四边形时，一般作90°阻抗角试验，零序补偿系数 Kl＝Kx＋j 0 。",
  };
  if (page >= 6 && page <= 10) {
    static const char* const result_titles[5] = {
        "       多次重合闸 -- 试验结果      1/5", "       多次重合闸 -- 试验结果      2/5",
        "       多次重合闸 -- 试验结果      3/5", "       多次重合闸 -- 试验结果      4/5",
        "       多次重合闸 -- 试验结果      5/5",
    };
    draw_titled_panel(RESULTS_PANEL_X, 33, 295, 330, 9, 11, result_titles[page - 6]);
    draw_results_page(page);
  } else {
    static const int bottoms[6] = {233, 233, 350, 280, 210, 350};
    // A page number outside 1 to 10 is drawn as page 1, which keeps the lookups in the title, hint
    // and height tables within range.
    const int p = page >= 1 && page <= 5 ? page : 1;
    draw_titled_panel(5, 33, 295, bottoms[p], 9, 11, titles[p]);
    show_hint(hints[p]);
    for (int16_t row = 1; row <= page_rows(int16_t(p)); ++row)
      draw_row(int16_t(p), row, *page_row(int16_t(p), row));
    // These notes and the diagram lie below the last row, inside the panel, and so must be drawn
    // after it.
    if (p == 2) {
      draw_text(15, 318, 0, 0, "注：带断路器试验时，建议合闸延时至少取", TEXT_NORMAL);
      draw_text(15, 338, 0, 0, "  0.020秒，以躲开三相重合时间的不一致！", TEXT_NORMAL);
    } else if (p == 3) {
      draw_text(15, 240, 0, 0, "注：此处故障“转换时刻”为相对时刻，可", TEXT_NORMAL);
      draw_text(15, 260, 0, 0, "   根据需要选择“故障后”或“重合后”！", TEXT_NORMAL);
    } else if (p == 5) {
      draw_model_diagram(12, 262, 290, 345);
    }
  }
  if (was_shown) show_pointer();
}

// Returns 1 when the pointer is on a field of the current parameter page, else 0. With `act` 0 it
// only tests; otherwise it also moves the focus there.
int16_t rcl_hit_page_field(int16_t act) {
  const int16_t page = current_page;
  if (page < 1 || page > 5) return 0;
  for (int16_t row = 1; row <= page_rows(page); ++row) {
    for (int16_t column = 1; column <= fault_page_columns(page, row); ++column) {
      const Rect r = field_rect(page, row, column);
      // The edges belong to the field, and the first field that holds the pointer wins.
      if (pointer_x < r.x1 || pointer_x > r.x2 || pointer_y < r.y1 || pointer_y > r.y2) continue;
      if (act) {
        focus_row = row;
        focus_column = column;
        focus_mode = FOCUS_FIELD;
        // Has to come before rcl_place_field_focus, which replaces the rectangle that is to be
        // unhighlighted.
        unhighlight_rect(&focus_rect);
        rcl_place_field_focus(row, column, page);
      }
      return 1;
    }
  }
  return 0;
}

// Works in three steps: store and redraw the value, carry out the row's effect, then recompute the
// states and redraw the state panel. Later steps read what earlier ones stored, so the order
// matters.
void rcl_edit_field() {
  // Set before any check, so an edit that ends without a new value also counts as a change.
  params_changed = 1;
  if (focus_mode == FOCUS_PANEL) {
    rcl_edit_state_cell();
    return;
  }
  const int16_t page = current_page, row = focus_row, column = focus_column;
  const PageRow* rp = page_row(page, row);
  // A dim row is left before anything is edited or recomputed.
  if (!rp || !rp->live()) return;
  const PageRow& r = *rp;
  const int x2 = value_right_edge(page, row);

  switch (r.kind) {
    case ROW_NUMBERS:
      // With the focus on the label both values are edited one after the other; on column 2 only
      // the first, on column 3 only the second.
      if (column == 1 || column == 2) {
        edit_number_field(page, row, r.n1, 101, x2);
        draw_row_value(page, row, r, 1);
      }
      if (r.n2.value && (column == 1 || column == 3)) {
        edit_number_field(page, row, r.n2, 201, 286);
        draw_row_value(page, row, r, 2);
      }
      break;
    // Any value other than 0 goes to 0, and 0 goes to 1.
    case ROW_TOGGLE:
      *r.choice = *r.choice ? 0 : 1;
      draw_row_value(page, row, r, 1);
      break;
    case ROW_PICK:
      choose(r);
      draw_row_value(page, row, r, 1);
      break;
    case ROW_PICK_NUMBER:
      if (column == 1 || column == 2) {
        choose(r);
        draw_row_value(page, row, r, 1);
      }
      // Moving the reference to the fault start can leave a time below the new minimum. A time of
      // 0 s set for the reclosing becomes 0.001 s here, before the number editor opens with it.
      if (r.effect == EFFECT_REFERENCE && S.conversion.reference == 0 &&
          S.conversion.conversion_time < 0.001f) {
        S.conversion.conversion_time = 0.001f;
        draw_row_value(page, row, r, 2);
      }
      if (column == 1 || column == 3) {
        edit_number_field(page, row, r.n1, 201, 286);
        draw_row_value(page, row, r, 2);
      }
      break;
    case ROW_DERIVED:
      // A derived value cannot be edited, so the effect and the recomputation are skipped too.
      return;
  }

  bool redraw = false;
  // The value is already stored here, so the copies and derivations below work with the new one.
  switch (r.effect) {
    case EFFECT_COPY_ZL: copy_fault_to_conversion(0); break;
    // The fault type decides which rows are live, so the page is drawn again as well.
    case EFFECT_COPY_TYPE: copy_fault_to_conversion(1); redraw = true; break;
    case EFFECT_COPY_DIRECTION: copy_fault_to_conversion(2); break;
    case EFFECT_COPY_QUANTITIES: copy_fault_to_conversion(3); break;
    case EFFECT_REDRAW: redraw = true; break;
    // Also brings the state panel to state 1, which the redraw at the end then shows.
    case EFFECT_CONVERSION: panel_state = 1; redraw = true; break;
    case EFFECT_CONTACT:
      // Contact R on row 4 shares this effect but takes no part in the three-phase rule. Rows 1 to
      // 3 become contact indices 0 to 2.
      if (row >= 1 && row <= 3) after_three_phase_choice(row - 1);
      // The enables are updated before the lamps are drawn, and the page is redrawn because the
      // choice can lock or free the other contacts.
      update_input_enables();
      draw_input_lamps();
      redraw = true;
      break;
    // Derived before the page is redrawn, so that the sync voltage row shows the new value.
    case EFFECT_SYNC_REDRAW: derive_sync_voltage(); redraw = true; break;
    default: break;
  }
  if (redraw) redraw_edited_page();
  // Edits on the contact page skip the recomputation of the run states and the redraw of their
  // panel.
  if (page != 4) {
    compute_all_run_states();
    draw_state_panel();
  }
}

// State 1 can be typed only while the fault type is 0, state 2 only while the conversion's fault
// type is 0. In all other cases nothing is edited.
void rcl_edit_state_cell() {
  const bool typed_fault = panel_state == 1 && S.fault_type == 0;
  const bool typed_conversion = panel_state == 2 && S.conversion.fault_type == 0;
  if (!typed_fault && !typed_conversion) return;
  // The test above leaves only 1 or 2 as the index.
  OutputSet& set = state_table[panel_state];
  const int row = focus_row, column = focus_column;
  if (row < 1 || row > 6) return;
  // The rows are 24 pixels apart: row 1 starts at y 68, row 6 at 188.
  const int y = 68 + 24 * (row - 1);
  // Rows 1 to 3 are the voltages and rows 4 to 6 the currents, so row 5 is currents[1]. The
  // reference makes the edits go straight into the state table.
  Phasor& p = row <= 3 ? set.voltages[row - 1] : set.currents[row - 4];
  // 75 for a voltage and 30 for a current, the same upper limits as for the fault voltage and
  // current on page 1.
  const float magnitude_limit = row <= 3 ? 75.0f : 30.0f;
  if (column == 1 || column == 2)
    p.mag = edit_number(366, y, 451, y + 18, 8, p.mag, magnitude_limit, 0.0f);
  if (column == 1 || column == 3)
    p.ang = edit_number(466, y, 551, y + 18, 8, p.ang, 360.0f, -360.0f);
  // Ux is computed again only after a voltage row, and before the panel is redrawn.
  if (row <= 3) compute_state_ux(panel_state);
  // The label cell keeps its focus frame through the redraw.
  if (column == 1) unhighlight_rect(&focus_rect);
  draw_state_panel();
  if (column == 1) highlight_rect(&focus_rect);
  // Comes last, when the typed phasor and Ux are both up to date.
  copy_derived_states();
}
