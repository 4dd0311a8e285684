// qa-zsq: the results table with the stage judgement, the modal results list and the
// text report.
#include <cstdio>
#include <cstring>

#include "pc/gfx.h"
#include "pc/pc.h"
#include "satsync.h"
#include "zseq.h"

namespace {

// First index 0 is the currents, 1 the times. Each string is used directly as a format and must
// keep exactly one floating-point conversion.
const char* const stage_lines[2][STAGE_COUNT] = {
    {"     零序定值：３Ｉ。Ⅰ段 %8.3f A\n", "                     Ⅱ段 %8.3f A\n",
     "                     Ⅲ段 %8.3f A\n", "                     Ⅳ段 %8.3f A\n"},
    {"     时间定值：      Ⅰ段 %8.3f 秒\n", "                     Ⅱ段 %8.3f 秒\n",
     "                     Ⅲ段 %8.3f 秒\n", "                     Ⅳ段 %8.3f 秒\n"},
};

// The item and its zero-sequence current.
void result_columns(FILE* fp, int16_t n) {
  // Stages are zero-based inside the program and printed from 1. With the default settings item 1
  // gives 1.05*I1 and 15.750. The widths must stay in step with the heading passed to
  // write_item_result_table.
  std::fprintf(fp, "  %-4.2f*I%1d", double(item_multiple(n)), zseq_item_stage(n) + 1);
  std::fprintf(fp, "  %-7.3f", double(zseq_item_current(n)));
}

// The item and its zero-sequence current in a row of the results table.
void row_columns(int16_t n, int y) {
  char text[32];
  std::snprintf(text, sizeof text, "%4.2f*I%1d", double(item_multiple(n)), zseq_item_stage(n) + 1);
  draw_text(55, y, 0, 0, text, TEXT_SMALL);
  std::snprintf(text, sizeof text, "%7.3f", double(zseq_item_current(n)));
  draw_text(122, y, 0, 0, text, TEXT_SMALL);
}

}   // namespace

// The results list's buttons, their labels set further right than the family's.
const char* const zseq_result_list_buttons[5] = {"   ↑", "   ↓", "   PgUp", "   PgDn", "    Esc"};

// One phase decides: C if it tripped, else B, else A, not the longest time. With A at 1700 ms, B
// at 950 ms and C not measured, B counts and the default times give stage 2.
int zseq_judged_stage(int16_t n) {
  if (n < 1 || n >= ITEM_RESULT_ROWS) return 0;
  const auto& v = item_results[size_t(n)].values;
  float t = NOT_MEASURED;
  // Zero is a valid trip time; NOT_MEASURED fails this comparison.
  if (v[ITEM_TRIP_C] >= 0.0f)
    t = v[ITEM_TRIP_C];
  else if (v[ITEM_TRIP_B] >= 0.0f)
    t = v[ITEM_TRIP_B];
  else if (v[ITEM_TRIP_A] >= 0.0f)
    t = v[ITEM_TRIP_A];
  if (!(t >= 0.0f)) return 0;
  const auto& T = zseq_settings.stage_times;
  // A trip faster than T2 is stage I, whatever T1 is.
  if (t >= T[3] * 1000.0f) return 4;
  // Trip times are in milliseconds, settings in seconds. The tests must run from the longest time
  // down, since the first match returns; a trip exactly at a setting belongs to that stage. With
  // T3 = 1.6 s, 1599.9 ms is stage 2 and 1600 ms stage 3.
  if (t >= T[2] * 1000.0f) return 3;
  if (t >= T[1] * 1000.0f) return 2;
  return 1;
}

void zseq_draw_result_header() {
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const int colour = pc::gfx::get_color();
  fill_rect(0, 30, 300, 390, 7);
  draw_titled_panel(5, 30, 635, 270, 9, 11, "");
  static const struct {
    int x;
    const char* text;
  } columns[] = {{12, "序 号"},     {63, "项  目"},  {130, " 3I0 "},
                 {194, "故障类型"}, {285, "跳  Ａ"}, {358, "跳  Ｂ"},
                 {431, "跳  Ｃ"},   {504, "重  合"}, {577, "永  跳"}};
  for (const auto& c : columns) draw_text(c.x, 33, 0, 0, c.text, TEXT_NORMAL);
  pc::gfx::set_color(8);
  // Nine rules 21 pixels apart, from y = 77 to 245.
  for (int i = 0; i <= 8; ++i) pc::gfx::line(7, 77 + 21 * i, 633, 77 + 21 * i);
  pc::gfx::set_color(colour);
  if (was_shown) show_pointer();
}

void zseq_draw_result_rows(int16_t last) {
  // The bound is one past the last row: rows start at 1 and the longest list has 48 items.
  draw_item_result_rows(last, ZSEQ_RESULT_ROWS, row_columns, zseq_judged_stage);
}

// The caller opens and closes the file; this only appends to it.
void zseq_write_report_record(FILE* fp) {
  const ZeroSeqSettings& z = zseq_settings;
  const ItemSettings& s = item_settings;
  for (int k = 0; k < STAGE_COUNT; ++k)
    std::fprintf(fp, stage_lines[0][k], double(z.stage_currents[size_t(k)]));
  for (int k = 0; k < STAGE_COUNT; ++k)
    std::fprintf(fp, stage_lines[1][k], double(z.stage_times[size_t(k)]));
  // Limited to the three earth faults, the only ones this test can select.
  write_item_fault_choices(fp, ZSEQ_FAULT_COUNT);
  std::fputs(
      s.control.permanent == 1 ? "     故障性质：永久性故障\n" : "     故障性质：瞬时性故障\n", fp);
  write_item_result_table(
      fp, "   项 目   ３Ｉ。    故 障    跳Ａ ms   跳Ｂ ms   跳Ｃ ms   重合 ms   永跳 ms",
      result_columns);
}
