// qa-ds: the seven parameter pages, their focus grid, the mouse hit test and the field
// editors (on the item family's page routines).
#include <cstdio>

#include "ds.h"
#include "item_pages.h"

namespace {

// First index 0 gives the impedance labels and 1 the time labels; row_label picks it from the row,
// so both tables must keep the same zone order.
const char* const zone_labels[2][4] = {
    {"Ⅰ段阻抗 Z1", "Ⅱ段阻抗 Z2", "Ⅲ段阻抗 Z3", "Ⅳ段阻抗 Z4"},
    {"Ⅰ段时间 T1", "Ⅱ段时间 T2", "Ⅲ段时间 T3", "Ⅳ段时间 T4"},
};

const char* const page_hints[8] = {
    "",
    "提示：各段的相间阻抗一旦改变，相应的接地阻抗将随之改变！",
    "",
    "",
    "",
    "",
    "提示：开入接点带电位时，Ａ、Ｂ、Ｃ、Ｒ接跳、合闸压板，ＴＮ、ＲＮ（相互绝缘）接正电源！",
    "提示：阻抗特性为四边形时，一般作90°阻抗角试验，零序补偿系数 Kl＝Kx＋j 0 。",
};
// Indexed by page number, entry 0 being a filler. A bottom is 65 plus 24 per row, so 6 rows give
// 209. Page 5 has 8 rows but ends at 305, 48 lower than 257, to make room for the two note lines
// at 262 and 282.
const int page_bottoms[8] = {257, 257, 257, 257, 233, 305, 209, 353};
const int16_t page_rows[8] = {1, 8, 8, 8, 7, 8, 6, 12};

ItemSettings& S = item_settings;

// Rows count from 1. On pages 1 and 2, row 6 takes the second table and (6 - 1) % 4 = 1, the zone
// 2 time.
const char* row_label(int16_t page, int16_t row) {
  switch (page) {
    case 1:
    case 2: return zone_labels[row <= 4 ? 0 : 1][(row - 1) % 4];
    case 3: return item_point_labels[row - 1];
    case 4: return fault_name_table[row - 1];
    case 5: {
      static const char* const l[8] = {" 故障启动",   " 永久故障？", " PT 位置",  " 短路合闸角",
                                       " 故障前时间", " 故障限时",   " 跳闸延时", " 合闸延时"};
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
      const bool phase = page == 1;
      auto& zones = phase ? S.zones.phase : S.zones.earth;
      auto& times = phase ? S.zones.phase_times : S.zones.earth_times;
      // Rows 1 to 4 hold magnitude and angle, rows 5 to 8 a single time: row 6 has k = 5 and edits
      // times[1]. Other columns fall through to the empty cell.
      if (row <= 4) {
        if (column == 2) return page_number(&zones[size_t(k)].mag, 0, 500, PAGE_OHM);
        if (column == 3) return page_number(&zones[size_t(k)].ang, -360, 360, PAGE_DEG);
      } else if (column == 2) {
        return page_number(&times[size_t(k - 4)], 0, 500, PAGE_SEC);
      }
      return {};
    }
    case 3: return item_test_point_cell(row, column);
    case 4: return item_fault_choice_cell(row, column);
    case 5: return column == 2 ? item_fault_control_cell(int16_t(k), 4) : PageCell{};
    case 6: return item_contact_cell(row, column);
    case 7: return item_model_cell(row, column);
    default: return {};
  }
}

// A row's values are in use (pale and not editable otherwise).
bool row_live(int16_t page, int16_t row) {
  // With a start by key the pre-fault time has no use, so its row goes pale.
  if (page == 5 && row == 5) return S.control.start_mode != ITEM_START_KEY;
  if (page == 6) return item_contact_row_live(row);
  if (page == 7) return item_model_row_live(row);
  return true;
}

void draw_notes(int16_t page) {
  if (page == 1) draw_text(215, 195, 0, 1, "相间定值", TEXT_NORMAL);
  if (page == 2) draw_text(215, 195, 0, 1, "接地定值", TEXT_NORMAL);
  if (page == 5) {
    draw_text(15, 262, 0, 0, "注：带断路器试验时，建议合闸延时至少取", TEXT_NORMAL);
    draw_text(15, 282, 0, 0, "   0.020s，以躲开三相重合时间的不一致！", TEXT_NORMAL);
  }
}

}   // namespace

const ItemPages dist_pages = {
    .page_count = 7,
    .titles = item_distance_page_titles,
    .hints = page_hints,
    .bottoms = page_bottoms,
    .rows = page_rows,
    .fill_bottom = 392,
    .row_label = row_label,
    .cell_of = cell_of,
    .row_live = row_live,
    .columns = dist_page_columns,
    .field_rect = dist_field_rect,
    .draw_notes = draw_notes,
};

// The count includes the label column, so 1 means no editable value. It must agree with cell_of:
// an impedance row has 3 (label, magnitude, angle), a time row 2.
int16_t dist_page_columns(int16_t page, int16_t row) {
  if (!item_page_row_valid(dist_pages, page, row)) return 1;
  switch (page) {
    case 1:
    case 2: return row <= 4 ? 3 : 2;
    case 3: return 5;
    case 4: return 3;
    case 5:
    case 6: return 2;
    case 7: return item_model_columns(row);
    default: return 1;
  }
}

Rect dist_field_rect(int16_t page, int16_t row, int16_t column) {
  return item_distance_field_rect(page, row, column, 4);
}

int16_t dist_page_row_count() {
  const int16_t page = item_page_valid(dist_pages, current_page) ? current_page : 1;
  // Column 3, the angle, exists only in the impedance rows, so the focus may not run down into the
  // time rows.
  if ((page == 1 || page == 2) && focus_column == 3) return 4;
  return page_rows[page];
}

void dist_edit_field() {
  // A negative result ends the edit here, before any follow-up work on the settings or the screen.
  if (item_page_edit_focused(dist_pages) < 0) return;
  const int16_t page = current_page, row = focus_row;
  switch (page) {
    case 1:
      if (row >= 1 && row <= 8) {
        const size_t k = size_t((row - 1) % 4);
        // Phase values carry over to earth, never back: editing row 6 copies both impedance and
        // time of zone 2. Page 2 can then set earth values apart, until the same zone is edited on
        // page 1 again.
        S.zones.earth[k] = S.zones.phase[k];
        if (row >= 5) S.zones.earth_times[k] = S.zones.phase_times[k];
      }
      redraw_item_panel();
      break;
    case 2: redraw_item_panel(); break;
    case 3:
    case 4:
      // Test points and fault types determine the items, so the list is rebuilt before the panel
      // is drawn. The shown item returns to 1 because the old number may no longer exist.
      build_item_list();
      shown_item = 1;
      redraw_item_panel();
      break;
    case 5:
      // The start mode in row 1 decides whether row 5 is live, so the other rows need drawing
      // again too.
      if (row == 1) item_page_redraw_whole(dist_pages);
      break;
    case 6: item_after_contact_edit(dist_pages, row); break;
    case 7:
      if (row == 1 || row == 11) item_page_redraw_whole(dist_pages);
      if (row != 3) {
        // The pre-fault set follows the rated voltage and the Ux source at once, so the
        // panel's unfaulted phases and Ux show what the next test will output.
        build_prefault_set();
        redraw_item_panel();
      }
      break;
    default: break;
  }
}
