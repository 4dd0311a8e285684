// qa-ds: the results table with the zone judgement, the modal results list and the
// text report.
#include <cstdio>
#include <cstring>

#include "ds.h"
#include "pc/gfx.h"
#include "pc/pc.h"

namespace {

const char* const roman[ZONE_COUNT] = {"Ⅰ", "Ⅱ", "Ⅲ", "Ⅳ"};

// The item and its short-circuit impedance.
void result_columns(FILE* fp, int16_t n) {
  // item_zone counts from 0, the printed zone from 1.
  std::fprintf(fp, "  %-4.2f*Z%1d", double(item_multiple(n)), item_zone(n) + 1);
  std::fprintf(fp, "  %-7.3f", double(item_impedance(n)));
}

// The item and its short-circuit impedance in a row of the results table.
void row_columns(int16_t n, int y) {
  char text[32];
  std::snprintf(text, sizeof text, "%4.2f*Z%1d", double(item_multiple(n)), item_zone(n) + 1);
  draw_text(55, y, 0, 0, text, TEXT_SMALL);
  std::snprintf(text, sizeof text, "%7.3f", double(item_impedance(n)));
  draw_text(124, y, 0, 0, text, TEXT_SMALL);
}

}   // namespace

// Judges the zone from the measured trip time alone; 0 means no judgement. With T2 = 0.5 s, T3 =
// 1.0 s and T4 = 1.5 s, a trip at 1020 ms is past T3 but before T4 and gives 3.
int dist_judged_zone(int16_t n) {
  if (n < 1 || n >= ITEM_RESULT_ROWS || !item_number_valid(n)) return 0;
  const auto& v = item_results[size_t(n)].values;
  float t = NOT_MEASURED;
  // One phase's time stands for the item: C if it tripped, else B, else A. If none did, t stays
  // negative and the result is 0.
  if (v[ITEM_TRIP_C] >= 0.0f)
    t = v[ITEM_TRIP_C];
  else if (v[ITEM_TRIP_B] >= 0.0f)
    t = v[ITEM_TRIP_B];
  else if (v[ITEM_TRIP_A] >= 0.0f)
    t = v[ITEM_TRIP_A];
  if (t < 0.0f) return 0;
  const auto& times =
      item_is_earth_fault(n) ? item_settings.zones.earth_times : item_settings.zones.phase_times;
  // Settings are in seconds, results in milliseconds.
  const float T2 = times[1] * 1000.0f, T3 = times[2] * 1000.0f, T4 = times[3] * 1000.0f;
  // The chain relies on rising times. A trip exactly at T2 already counts as zone 2, and T1 plays
  // no part.
  if (t < T2) return 1;
  if (t < T3) return 2;
  if (t < T4) return 3;
  return 4;
}

void dist_draw_result_rows(int16_t last) {
  draw_item_result_rows(last, ITEM_RESULT_ROWS - 1, row_columns, dist_judged_zone);
}

void dist_write_report_record(FILE* fp) {
  const ItemSettings& s = item_settings;
  const ZoneSettings& z = s.zones;
  // Only the first line carries the heading; the others start with blanks of the same width to
  // keep the columns aligned.
  for (int k = 0; k < ZONE_COUNT; ++k) {
    std::fprintf(fp,
                 k == 0 ? "     整定阻抗：相间%s段 %8.3f∠%-7.2f 欧 ， 接地%s段 %8.3f∠%-7.2f 欧\n"
                        : "               相间%s段 %8.3f∠%-7.2f 欧 ， 接地%s段 %8.3f∠%-7.2f 欧\n",
                 roman[k], double(z.phase[size_t(k)].mag), double(z.phase[size_t(k)].ang), roman[k],
                 double(z.earth[size_t(k)].mag), double(z.earth[size_t(k)].ang));
  }
  for (int k = 0; k < ZONE_COUNT; ++k) {
    std::fprintf(fp,
                 k == 0 ? "     时间定值：相间%s段 %8.3f 秒 ，         接地%s段 %8.3f 秒\n"
                        : "               相间%s段 %8.3f 秒 ，         接地%s段 %8.3f 秒\n",
                 roman[k], double(z.phase_times[size_t(k)]), roman[k],
                 double(z.earth_times[size_t(k)]));
  }
  write_item_model_lines(fp);
  write_item_fault_choices(fp, ITEM_FAULT_COUNT);
  std::fputs(
      s.control.permanent == 1 ? "     故障性质：永久性故障\n" : "     故障性质：瞬时性故障\n", fp);
  // The first two headings belong to result_columns, so a change to its widths must be matched
  // here.
  write_item_result_table(
      fp, "   项 目  短路阻抗   故 障    跳Ａ ms   跳Ｂ ms   跳Ｃ ms   重合 ms   永跳 ms",
      result_columns);
}
