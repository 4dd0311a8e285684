// qa-rcl: the five parameter pages, the five results pages, their focus geometry and the
// field editors, and the typed-in states of the state panel.
#include <cstdio>

#include "rcl.h"

// ---- geometry ------------------------------------------------------------------------------

int rcl_field_right_edge(int16_t page, int16_t row) {
  // Rows count from 1: on page 4 the contacts are rows 1 to 4 and the outputs rows 5 and 6, so the
  // limit of 5 must follow the order in contact_page.
  if (page == 4) return row >= 5 ? 226 : 286;
  return field1_right_edge(page, row);
}

namespace {

Rect field_rect(int16_t page, int16_t row, int16_t column) {
  Rect r = page_field_rect(page, row, column);
  // Only column 2 has an edge that depends on this program's page 4; the other columns keep the
  // family's rectangle.
  if (column == 2) r.x2 = int16_t(rcl_field_right_edge(page, row));
  return r;
}

// ---- rows ------------------------------------------------------------------------------------

// Page 4: the contacts and the output.
std::array<FaultPageRow, 6> contact_page() {
  const auto k = fault_contact_rows();
  const auto out = fault_output_rows(-20);
  return {{k[0], k[1], k[2], k[3], out[0], out[1]}};
}

const FaultPages& pages() {
  static const std::array<FaultPageRow, 10> page2 = fault_page2_rows(fault_row_always);
  static const std::array<FaultPageRow, 6> page4 = contact_page();
  static const std::array<FaultPageRow, 8> page5 =
      fault_model_rows("%8.3f  ", FAULT_EFFECT_SYNC_REDRAW);
  // Slot 0 is empty so that the page number 1..5 serves directly as the index. The tables are
  // built once, at the first call, and shared by drawing, hit testing and editing.
  static const FaultPages p{
      .pages = {{{}, fault_page1_rows(), page2, fault_page3_rows(), page4, page5}},
  };
  return p;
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
    // Page 6 shows shots 1 and 2, page 8 shots 5 and 6, page 10 shots 9 and 10, so n - 1 stays
    // within the ten titles. The titles fall on rows 1 and 6, with the four times of each shot
    // below, which leaves row 11 for the key hints.
    const int n = 2 * (page - 6) + 1 + k;
    const int title_row = 1 + 5 * k;
    draw_text(15, page_row_y(title_row) + 3, 0, 4, shot_titles[n - 1], TEXT_NORMAL);
    const std::array<float, 4> t = rcl_shot(n);
    for (int c = 0; c < 4; ++c) {
      const int row = title_row + 1 + c;
      draw_row_label(row, labels[c], true);
      char text[32];
      // A time not seen is stored as -1000, so any negative value prints as dashes; 0 still prints
      // as a time.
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

}   // namespace

int16_t rcl_page_row_count() {
  static const int16_t counts[11] = {1, 7, 10, 7, 6, 8, 8, 0, 0, 0, 0};
  return current_page >= 1 && current_page <= 10 ? counts[current_page] : 1;
}

void rcl_place_field_focus(int16_t row, int16_t column, int16_t page) {
  // The rectangle is stored as well as highlighted, so focus_rect names the field now in focus.
  focus_rect = field_rect(page, row, column);
  highlight_rect(&focus_rect);
}

void rcl_draw_page() {
  // The pointer comes back at the end only if it was visible on entry, so a caller that had hidden
  // it finds it still hidden.
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const int16_t page = current_page;
  // The panels differ in height: going from page 2 (bottom 350) to page 4 (bottom 210) would leave
  // the lower rows of the old page on the screen without this fill.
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
    // A page number outside 1..10 is drawn as page 1, which keeps the table lookups in range.
    const int p = page >= 1 && page <= 5 ? page : 1;
    draw_titled_panel(5, 33, 295, bottoms[p], 9, 11, titles[p]);
    show_hint(hints[p]);
    draw_fault_page_rows(pages(), int16_t(p));
  }
  if (was_shown) show_pointer();
}

// Uses the same field_rect as the focus, so the area that takes a click matches the highlighted
// box, including the narrower output rows of page 4.
int16_t rcl_hit_page_field(int16_t act) { return hit_fault_page_field(pages(), field_rect, act); }

// The state cell editor is passed along as a callback, for when a cell of the state panel is to be
// edited rather than a page field.
void rcl_edit_field() { edit_fault_page_or_state_cell(pages(), rcl_edit_state_cell); }

void rcl_edit_state_cell() { edit_typed_state_cell(); }
