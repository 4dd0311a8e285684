// qa-st: the seven parameter pages, their focus grid, the mouse hit test and the field
// editors (on the item family's page routines).
#include <cstdio>

#include "item_pages.h"
#include "st.h"

namespace {

const char* const zone_labels[4] = {"Ⅰ段阻抗 Z1", "Ⅱ段阻抗 Z2", "Ⅲ段阻抗 Z3", "Ⅳ段阻抗 Z4"};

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
const int page_bottoms[8] = {161, 161, 161, 257, 233, 185, 209, 353};
const int16_t page_rows[8] = {1, 4, 4, 8, 7, 5, 6, 12};

// The fault settings of this test: no permanent fault, no trip or close delay.
const int16_t control_rows[5] = {CONTROL_START, CONTROL_PT, CONTROL_ANGLE, CONTROL_PREFAULT,
                                 CONTROL_LIMIT};

ItemSettings& S = item_settings;

const char* row_label(int16_t page, int16_t row) {
  switch (page) {
    case 1:
    case 2: return zone_labels[(row - 1) % 4];
    case 3: return item_point_labels[row - 1];
    case 4: return fault_name_table[row - 1];
    case 5: {
      static const char* const l[5] = {" 故障启动", " PT 位置", " 短路合闸角", " 故障前时间",
                                       " 故障限时"};
      return l[row - 1];
    }
    case 6: return item_contact_label(row);
    case 7: return item_model_label(row);
    default: return "";
  }
}

// The cell of a value column (2..5) of a row.
PageCell cell_of(int16_t page, int16_t row, int16_t column) {
  const int k = row - 1;
  switch (page) {
    case 1:
    case 2: {
      auto& zones = page == 1 ? S.zones.phase : S.zones.earth;
      if (column == 2) return page_number(&zones[size_t(k)].mag, 0, 500, PAGE_OHM);
      if (column == 3) return page_number(&zones[size_t(k)].ang, -360, 360, PAGE_DEG);
      return {};
    }
    case 3: return item_test_point_cell(row, column);
    case 4: return item_fault_choice_cell(row, column);
    case 5:
      if (column != 2 || row < 1 || row > 5) return {};
      return item_fault_control_cell(control_rows[k], 0);
    case 6: return item_contact_cell(row, column);
    case 7: return item_model_cell(row, column);
    default: return {};
  }
}

// A row's values are in use (pale and not editable otherwise).
bool row_live(int16_t page, int16_t row) {
  if (page == 5 && row == 4) return S.control.start_mode != ITEM_START_KEY;
  if (page == 6) return item_contact_row_live(row);
  if (page == 7) return item_model_row_live(row);
  return true;
}

}   // namespace

const ItemPages step_pages = {
    .page_count = 7,
    .titles = item_distance_page_titles,
    .hints = page_hints,
    .bottoms = page_bottoms,
    .rows = page_rows,
    .fill_bottom = 392,
    .row_label = row_label,
    .cell_of = cell_of,
    .row_live = row_live,
    .columns = step_page_columns,
    .field_rect = step_field_rect,
    .draw_notes = nullptr,
};

int16_t step_page_columns(int16_t page, int16_t row) {
  if (!item_page_row_valid(step_pages, page, row)) return 1;
  switch (page) {
    case 1:
    case 2: return 3;
    case 3: return 5;
    case 4: return 3;
    case 5:
    case 6: return 2;
    case 7: return item_model_columns(row);
    default: return 1;
  }
}

Rect step_field_rect(int16_t page, int16_t row, int16_t column) {
  return item_distance_field_rect(page, row, column, 3);
}

void step_edit_field() {
  if (item_page_edit_focused(step_pages) < 0) return;
  const int16_t page = current_page, row = focus_row;
  switch (page) {
    case 1:
      if (row >= 1 && row <= 4) S.zones.earth[size_t(row - 1)] = S.zones.phase[size_t(row - 1)];
      draw_item_panel(shown_item);
      break;
    case 2: draw_item_panel(shown_item); break;
    case 3:
    case 4:
      build_item_list();
      shown_item = 1;
      draw_item_panel(shown_item);
      break;
    case 5:
      if (row == 1) item_page_redraw_whole(step_pages);
      break;
    case 6: item_after_contact_edit(step_pages, row); break;
    case 7:
      if (row == 1 || row == 11) item_page_redraw_whole(step_pages);
      if (row != 3) {
        // The pre-fault set follows the rated voltage and the Ux source at once, so the
        // panel's unfaulted phases and Ux show what the next test will output.
        build_prefault_set();
        draw_item_panel(shown_item);
      }
      break;
    default: break;
  }
}
