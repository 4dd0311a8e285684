// qa-zsq: the six parameter pages, their focus grid, the mouse hit test and the field
// editors (on the item family's page routines).
#include <cstdio>

#include "item_pages.h"
#include "satsync.h"
#include "zseq.h"

namespace {

constexpr const char* REAL = "%8.3f ";

constexpr int PAGE_COUNT = 6;

const char* const model_names[1] = {" 电流恒定"};
const char* const mode_notes[CURRENT_OUTPUT_MODE_COUNT] = {
    "注：3I0输出方式为--测试仪故障相输出！",  "注：3I0输出方式为--测试仪AB两并输出！",
    "注：3I0输出方式为--测试仪BC两并输出！",  "注：3I0输出方式为--测试仪CA两并输出！",
    "注：3I0输出方式为--测试仪ABC三并输出！",
};

// Pages are numbered from 1, so entry 0 of this table and of the hints, bottoms and rows tables is
// a placeholder. A new page needs an entry in all four, a higher PAGE_COUNT and a case in the
// switches below.
const char* const page_titles[PAGE_COUNT + 1] = {
    "",
    "   零序保护定值校验 -- 定值(3I0)  ( 1/ 6 )",
    "   零序保护定值校验 -- 测试项目   ( 2/ 6 )",
    "   零序保护定值校验 -- 故障选择   ( 3/ 6 )",
    "   零序保护定值校验 -- 故障设置   ( 4/ 6 )",
    "   零序保护定值校验 -- 开关量定义 ( 5/ 6 )",
    "   零序保护定值校验 -- 计算模型   ( 6/ 6 )",
};
const char* const page_hints[PAGE_COUNT + 1] = {
    "",
    "",
    "",
    "",
    "",
    "提示：开入接点带电位时，Ａ、Ｂ、Ｃ、Ｒ接跳、合闸压板，ＴＮ、ＲＮ（相互绝缘）接正电源！",
    "提示：阻抗特性为四边形时，一般作90°阻抗角试验，零序补偿系数 Kl＝Kx＋j 0 。",
};
// Each bottom is 65 + 24 per row, plus 24 per line of notes: page 1 has 9 rows, 65 + 216 = 281;
// page 3 has 3 rows and one note, 65 + 96 = 161; page 4 has 8 rows and two notes, 305.
const int page_bottoms[PAGE_COUNT + 1] = {281, 281, 257, 161, 305, 209, 233};
// Must agree with the label tables in row_label, which are indexed by row - 1 without a check.
const int16_t page_rows[PAGE_COUNT + 1] = {1, 9, 8, 3, 8, 6, 7};

// References to the live settings: the cells hand out pointers to these fields, so there is no
// separate copy of a page to apply or cancel.
ItemSettings& S = item_settings;
ZeroSeqSettings& Z = zseq_settings;

// The row must lie in 1..page_rows[page]; row 0 would read before the start of a label table.
const char* row_label(int16_t page, int16_t row) {
  switch (page) {
    case 1: {
      static const char* const l[9] = {" 零序Ⅰ段 3I0", " 零序Ⅱ段 3I0",  " 零序Ⅲ段 3I0",
                                       " 零序Ⅳ段 3I0", " 3I0 输出方式", "  Ⅰ段时间 T1",
                                       "  Ⅱ段时间 T2", "  Ⅲ段时间 T3",  "  Ⅳ段时间 T4"};
      return l[row - 1];
    }
    case 2: {
      static const char* const l[8] = {" 零序Ⅰ段", "     Ⅰ段", " 零序Ⅱ段", "     Ⅱ段",
                                       " 零序Ⅲ段", "     Ⅲ段", " 零序Ⅳ段", "     Ⅳ段"};
      return l[row - 1];
    }
    case 3: return fault_name_table[row - 1];
    case 4: {
      static const char* const l[8] = {" 故障启动",   " 永久故障？", " PT 位置",  " 短路合闸角",
                                       " 故障前时间", " 故障限时",   " 跳闸延时", " 合闸延时"};
      return l[row - 1];
    }
    case 5: return item_contact_label(row);
    case 6: {
      static const char* const l[7] = {" 计算模型",   " 额定电压", "     频率", " 短路阻抗Zl",
                                       " 补偿系数Kl", " Ｕｘ设置", " Ｕｘ电压"};
      return l[row - 1];
    }
    default: return "";
  }
}

// The cell of a value column (2..5) of a row.
PageCell cell_of(int16_t page, int16_t row, int16_t column) {
  // Zero-based index for the stage currents (row 1 is stage I, index 0) and for the fault control
  // list.
  const int k = row - 1;
  switch (page) {
    case 1:
      if (column != 2) return {};
      // The upper limit is worked out from the output mode at each call: 30 A with the faulted
      // phase's output alone, 60 A with two outputs in parallel, 90 A with three.
      if (row <= 4)
        return page_number(&Z.stage_currents[size_t(k)], 0,
                           output_mode_current_limit(Z.output_mode), PAGE_AMP);
      if (row == 5)
        return page_pick(&Z.output_mode, current_output_mode_names, CURRENT_OUTPUT_MODE_COUNT,
                         "  电流输出方式", 450);
      // Rows 6..9 map to times 0..3, so T4 in row 9 is index 3. The rising order of the times is
      // not enforced here; zseq_check_settings refuses the run when T1 < T2 < T3 < T4 does not
      // hold.
      return page_number(&Z.stage_times[size_t(row - 6)], 0, 500, PAGE_SEC);
    case 2: return item_test_point_cell(row, column);
    case 3: return item_fault_choice_cell(row, column);
    case 4: return column == 2 ? item_fault_control_cell(int16_t(k), 0) : PageCell{};
    case 5: return item_contact_cell(row, column);
    case 6: {
      // The ranges on this page repeat those in parameter_fields. Keep both alike: a value
      // accepted here but outside the file's range would be saved and then replaced by its default
      // at the next load.
      ModelSettings& m = S.model;
      if (column == 2) {
        switch (row) {
          case 1: return page_fixed(model_names);
          case 2: return page_number(&m.rated_voltage, 0, 75, PAGE_VOLT);
          case 3: return page_number(&m.frequency, 25, 75, PAGE_HZ);
          case 4: return page_number(&Z.zl.mag, 0, 500, PAGE_OHM);
          case 5: return page_number(&m.kl.re, -10, 10, REAL);
          case 6: return item_ux_source_cell();
          case 7: return page_number(&S.ux_magnitude, 0, 75, PAGE_VOLT);
          default: return {};
        }
      }
      // Second part of a two-part value: the angle of Zl or Ux, or the imaginary part of Kl. The
      // rows answered here must be the ones for which zseq_page_columns returns 3.
      if (column == 3) {
        switch (row) {
          case 4: return page_number(&Z.zl.ang, -360, 360, PAGE_DEG);
          case 5: return page_number(&m.kl.im, -10, 10, PAGE_IMAG);
          case 7: return page_number(&S.ux_angle, -360, 360, PAGE_DEG);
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
  // The pre-fault time has no use when the fault is started by key.
  if (page == 4 && row == 5) return S.control.start_mode != ITEM_START_KEY;
  if (page == 5) return item_contact_row_live(row);
  // The Ux magnitude and angle count only when the Ux source is the arbitrary one.
  if (page == 6 && row == 7) return S.ux_source == UX_ARBITRARY;
  return true;
}

void draw_notes(int16_t page) {
  if (page == 3) {
    const int16_t mode = Z.output_mode;
    // An output mode outside the name table draws an empty note instead of indexing past it.
    draw_text(15, 140, 0, 0, mode >= 0 && mode < CURRENT_OUTPUT_MODE_COUNT ? mode_notes[mode] : "",
              TEXT_NORMAL);
  }
  if (page == 4) {
    draw_text(15, 262, 0, 0, "注：带断路器试验时，建议合闸延时至少取", TEXT_NORMAL);
    draw_text(15, 282, 0, 0, "   0.020s，以躲开三相重合时间的不一致！", TEXT_NORMAL);
  }
}

}   // namespace

// Gives the shared item page routines this program's tables and callbacks. The extern declaration
// in zseq.h gives the constant external linkage, which zseq_program needs to take its address.
const ItemPages zseq_pages = {
    .page_count = PAGE_COUNT,
    .titles = page_titles,
    .hints = page_hints,
    .bottoms = page_bottoms,
    .rows = page_rows,
    .fill_bottom = 392,
    .row_label = row_label,
    .cell_of = cell_of,
    .row_live = row_live,
    .columns = zseq_page_columns,
    .field_rect = zseq_field_rect,
    .draw_notes = draw_notes,
};

namespace {

// The shown item goes back to 1 because an old number may now mean another test or lie past the
// end: with the default settings, dropping one fault type shortens the list from 18 to 12.
void rebuild_items() {
  zseq_build_item_list();
  shown_item = 1;
  redraw_item_panel();
}

}   // namespace

// The count includes the label column, so an invalid page or row yields 1, the label alone.
int16_t zseq_page_columns(int16_t page, int16_t row) {
  if (!item_page_row_valid(zseq_pages, page, row)) return 1;
  switch (page) {
    case 2: return 5;
    case 3: return 3;
    case 6: return row == 4 || row == 5 || row == 7 ? 3 : 2;
    default: return 2;
  }
}

// Fields are 19 pixels high, and their width depends on page, row and column. Page 1, row 6,
// column 2 spans 123..208, while row 5 above it reaches 283 to hold the output mode's name.
Rect zseq_field_rect(int16_t page, int16_t row, int16_t column) {
  const int y = item_page_row_y(row);
  Rect r{11, int16_t(y), 91, int16_t(y + 19)};
  auto span = [&r](int x1, int x2) {
    r.x1 = int16_t(x1);
    r.x2 = int16_t(x2);
  };
  if (page == 1 && column <= 1) span(11, 113);
  if (column <= 1) return r;
  switch (page) {
    case 1: span(123, row <= 5 ? 283 : 208); break;
    case 2: {
      static const int x[4][2] = {{101, 161}, {166, 186}, {201, 261}, {266, 286}};
      // A column outside 2..5 falls back to the first value column, which keeps the table index in
      // range.
      const int c = column >= 2 && column <= 5 ? column - 2 : 0;
      span(x[c][0], x[c][1]);
      break;
    }
    case 3:
      if (column == 2)
        span(131, 151);
      else
        span(186, 286);
      break;
    case 4: span(101, row <= 4 ? 286 : 186); break;
    case 5: span(101, row <= 4 ? 286 : 226); break;
    case 6:
      if (column == 2)
        span(101, 186);
      else
        span(201, 286);
      break;
    default: break;
  }
  return r;
}

int16_t zseq_page_row_count() { return item_page_row_count(zseq_pages); }

// A vertical move keeps going past rows that lack the focused column (page 6: column 3
// only on rows 4, 5 and 7), wrapping around the page.
void zseq_adjust_field_move(int16_t move) { item_page_adjust_move(zseq_pages, move); }

void zseq_edit_field() {
  // A negative result means there is nothing to refresh. Otherwise the redraws below run after the
  // edit, so they see the new value.
  if (item_page_edit_focused(zseq_pages) < 0) return;
  const int16_t page = current_page, row = focus_row;
  switch (page) {
    // The list holds only point and fault indices, and currents are computed from the settings on
    // demand, so a new stage current needs a redraw but no rebuild.
    case 1: redraw_item_panel(); break;
    case 2:
    case 3: rebuild_items(); break;
    case 4:
      // The start mode in row 1 decides whether row 5 is live, so the other rows must be redrawn
      // too.
      if (row == 1) item_page_redraw_whole(zseq_pages);
      break;
    case 5: item_after_contact_edit(zseq_pages, row); break;
    case 6:
      // The model is a single fixed choice and the frequency is not passed to the fault
      // calculation, so neither needs the steps below.
      if (row == 1 || row == 3) break;
      // The Ux source decides whether row 7 is live.
      if (row == 6) item_page_redraw_whole(zseq_pages);
      // The pre-fault set follows the rated voltage and the Ux setting at once, so the
      // panel's unfaulted phases and Ux show what the next test will output.
      build_prefault_set();
      redraw_item_panel();
      break;
    default: break;
  }
}
