// qa-ws: the five parameter pages, the results page, their focus geometry and the field
// editors, and the typed-in states of the state panel.
#include <cstdio>

#include "ws.h"

namespace {

// The picker for r gets these names together with the address of start_mode, so their order has to
// match the start mode values.
const char* const start_names[3] = {" ｒ无效：手控启动故障", " ｒ：断开启动故障",
                                    " ｒ：闭合启动故障"};

WholeSchemeSettings& S = scheme_settings;

// ---- rows ------------------------------------------------------------------------------------

// Page 4: the contacts, the names of a, b, c, the start by r, the output.
std::array<FaultPageRow, 10> contact_page() {
  const auto k = fault_contact_rows();
  const auto out = fault_output_rows(-20);
  // The row order here is the order on the page. The row count must agree with counts[4] in
  // ws_page_row_count(), which the compiler does not check.
  return {{
      k[0],
      k[1],
      k[2],
      k[3],
      fault_name_row(" 开入接点ａ", 0),
      fault_name_row(" 开入接点ｂ", 1),
      fault_name_row(" 开入接点ｃ", 2),
      fault_picker(" 开入接点ｒ", &S.contacts.start_mode, start_names, 3, "     故障启动方式", 450,
                   fault_row_always, FAULT_EFFECT_START_MODE),
      out[0],
      out[1],
  }};
}

// Built on the first call and kept. The row arrays are static because the table, which holds pages
// of different lengths, refers to them instead of owning them.
const FaultPages& pages() {
  static const std::array<FaultPageRow, 10> page2 = fault_page2_rows(fault_start_by_hand);
  static const std::array<FaultPageRow, 10> page4 = contact_page();
  static const std::array<FaultPageRow, 8> page5 =
      fault_model_rows("%8.3f  ", FAULT_EFFECT_SYNC_REDRAW);
  // Entry 0 is empty so that the page number is the index. The results, page 6, have no entry.
  static const FaultPages p{
      .pages = {{{}, fault_page1_rows(), page2, fault_page3_rows(), page4, page5}},
  };
  return p;
}

void draw_results_page() {
  const auto& r = trip_results.times;
  static const char* const labels[10] = {
      " 跳  Ａ",     " 跳  Ｂ",     " 跳  Ｃ", " 重  合", " 永  跳",
      "   重合延时", " 后加速时间", "     ａ", "     ｂ", "     ｃ",
  };
  // Same order as the labels. The two delays, at 5 and 6, are computed from the results; the
  // others are read directly.
  const float values[10] = {
      r[RESULT_TRIP_A],    r[RESULT_TRIP_B],   r[RESULT_TRIP_C],       r[RESULT_RECLOSE],
      r[RESULT_PERMANENT], reclose_delay_ms(), post_acceleration_ms(), r[RESULT_INPUT_A],
      r[RESULT_INPUT_B],   r[RESULT_INPUT_C],
  };
  draw_scheme_result_rows(labels, values, 10, 6, 7);
}

}   // namespace

int16_t ws_page_row_count() {
  static const int16_t counts[7] = {1, 7, 10, 7, 10, 8, 8};
  // Entry 0 is a filler. A page outside 1 to 6, such as 7, gives 1 instead of reading past the
  // table.
  return current_page >= 1 && current_page <= 6 ? counts[current_page] : 1;
}

void ws_place_field_focus(int16_t row, int16_t column, int16_t page) {
  // The page comes last in this hook but first in page_field_rect().
  focus_rect = page_field_rect(page, row, column);
  highlight_rect(&focus_rect);
}

void ws_draw_page() {
  // The pointer is hidden during the repaint and comes back only if it was visible on entry, so a
  // caller that hid it finds it still hidden.
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const int16_t page = current_page;
  // Clears the whole page area, since the panels differ in height: going from page 2 (bottom 350)
  // to page 1 (bottom 233) would otherwise leave old rows below the new panel.
  fill_rect(3, 31, 297, 392, 7);
  static const char* const titles[7] = {
      "",
      "    整组试验 -- 故障设置①       ( 1/ 5 )",
      "    整组试验 -- 故障设置②       ( 2/ 5 )",
      "    整组试验 -- 故障转换         ( 3/ 5 )",
      "    整组试验 -- 开关量定义       ( 4/ 5 )",
      "    整组试验 -- 计算模型         ( 5/ 5 )",
      "         整 组 试 验 -- 试 验 结 果",
  };
  static const char* const hints[7] = {
      "",
      "提示：故障设置①中的参数设置一旦改变，故障转换的参数设置将随之改变！",
      "",
      "",
      "提示：开入接点带电位时，Ａ、Ｂ、Ｃ、Ｒ接跳、合闸压板，ＴＮ、ＲＮ（相互绝缘）接正电源！",
      "提示：阻抗特性为四边形时，一般作90°阻抗角试验，零序补偿系数 Kl＝Kx＋j 0 。",
      "提示：重合延时＝重合－Max(跳Ａ,跳Ｂ,跳Ｃ)－跳闸延时， 后加速时间＝永跳－重合－合闸延时。",
  };
  // The panel holds the page's rows and notes.
  static const int bottoms[7] = {233, 233, 350, 280, 305, 350, 305};
  // Any other page number, such as 0 or 7, is drawn as page 1.
  const int p = page >= 1 && page <= 6 ? page : 1;
  draw_titled_panel(5, 33, 295, bottoms[p], 9, 11, titles[p]);
  show_hint(hints[p]);
  if (p == 6) {
    draw_results_page();
  } else {
    draw_fault_page_rows(pages(), int16_t(p));
  }
  if (was_shown) show_pointer();
}

int16_t ws_hit_page_field(int16_t act) {
  // Uses the same geometry as ws_place_field_focus(), so clicks and the focus agree on where a
  // field lies.
  return hit_fault_page_field(pages(), page_field_rect, act);
}

void ws_edit_field() { edit_fault_page_or_state_cell(pages(), ws_edit_phasor); }

void ws_edit_phasor() { edit_typed_state_cell(); }
