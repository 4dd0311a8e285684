// qa-dlz: the item panel with the computed voltage, the results table and list, and the
// text report.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dlz.h"
#include "pc/gfx.h"
#include "pc/pc.h"

namespace {

constexpr int DIAGRAM_X = 590, DIAGRAM_Y = 160, DIAGRAM_R = 35;
// The computed voltage: caption, "Up="/"Upp=" and the value, 25 and 15 px apart as the
// loop voltage of the distance test's panel.
constexpr int UCALC_X = 560, UCALC_CAPTION_Y = 74, UCALC_NAME_Y = 99, UCALC_VALUE_Y = 114;
const char* const row_labels[7] = {" Ｕａ", " Ｕｂ", " Ｕｃ", " Ｉａ", " Ｉｂ", " Ｉｃ", "３Ｕｏ"};
const int phase_colours[3] = {14, 3, 4};

void draw_phasor(const Phasor& p, float full_scale, int colour) {
  const double scaled = std::fabs(p.mag) / full_scale * DIAGRAM_R;
  int length = scaled <= DIAGRAM_R ? int(scaled) : DIAGRAM_R + 2;
  // A negative magnitude points the other way.
  if (p.mag < 0.0f) length = -length;
  const double a = p.ang * PI / 180.0;
  const int x = DIAGRAM_X + int(std::cos(a) * length);
  const int y = DIAGRAM_Y - int(std::sin(a) * length);
  pc::gfx::set_color(colour);
  pc::gfx::line(DIAGRAM_X, DIAGRAM_Y, x, y);
  pc::gfx::circle(x, y, 1);
}

// The item's multiple and the impedance setting.
void result_columns(FILE* fp, int16_t n) {
  std::fprintf(fp, "  m=%-4.2f ", double(deltaz_item_m(n)));
  std::fprintf(fp, "  %-7.3f", double(deltaz_settings.dzset.mag));
}

// The item's multiple and the impedance setting in a row of the results table.
void row_columns(int16_t n, int y) {
  char text[32];
  std::snprintf(text, sizeof text, " m=%4.2f", double(deltaz_item_m(n)));
  draw_text(55, y, 0, 0, text, TEXT_SMALL);
  std::snprintf(text, sizeof text, "%7.3f", double(deltaz_settings.dzset.mag));
  draw_text(124, y, 0, 0, text, TEXT_SMALL);
}

}   // namespace

void deltaz_draw_item_panel(int16_t n) {
  ItemDrawScope scope;
  const bool shown = item_number_valid(n);
  char title[128];
  if (shown)
    std::snprintf(title, sizeof title, " (%3d/%-3d) 测试项目：m = %4.2f，%s", int(shown_item),
                  int(item_count), double(deltaz_item_m(n)),
                  fault_name_table[test_items[size_t(n)].fault]);
  else
    std::snprintf(title, sizeof title, " ( 尚未选择测试项目或故障! )");
  fill_rect(310, 33, 630, 260, 7);
  draw_titled_panel(310, 33, 630, 260, 9, 11, title);
  fill_rect(312, 240, 628, 258, 3);
  draw_text(315, 245, 0, 15, "注: 光标位于菜单区时, 按↑,↓键翻页...", TEXT_NORMAL);
  if (!shown) return;

  deltaz_compute_item_fault(n);
  const OutputSet& set = computed_set;
  draw_item_panel_values(set, row_labels, DIAGRAM_X, DIAGRAM_Y, DIAGRAM_R);
  for (int p = 0; p < 3; ++p) draw_phasor(set.voltages[p], 75.0f, phase_colours[p]);
  for (int p = 0; p < 3; ++p) draw_phasor(set.currents[p], 30.0f, phase_colours[p]);

  // The computed voltage in the free corner above the diagram, where the distance test
  // shows its loop voltage: black on the panel's light blue (on the dark disc it could
  // not be read).
  const bool single = test_items[size_t(n)].fault <= 2;
  char text[32];
  std::snprintf(text, sizeof text, "%-.2f V", double(deltaz_ucalc));
  draw_text(UCALC_X, UCALC_CAPTION_Y, 0, 0, "计算电压", TEXT_SMALL);
  draw_text(UCALC_X, UCALC_NAME_Y, 0, 0, single ? "Up=" : "Upp=", TEXT_SMALL);
  draw_text(UCALC_X, UCALC_VALUE_Y, 0, 0, text, TEXT_SMALL);
}

void deltaz_draw_result_rows(int16_t last) {
  if (completed_items <= 0) return;
  ItemDrawScope scope;   // the fill settings are given back too
  draw_item_result_rows(last, ITEM_RESULT_ROWS - 1, row_columns, nullptr);
}

void deltaz_write_report_record(FILE* fp) {
  const ItemSettings& s = item_settings;
  const DeltaZSettings& d = deltaz_settings;
  std::fprintf(fp, "     工频变化量阻抗定值：%8.3f∠%-7.2f 欧 \n", double(d.dzset.mag),
               double(d.dzset.ang));
  write_item_fault_choices(fp, ITEM_FAULT_COUNT);
  std::fputs(
      s.control.permanent == 1 ? "     故障性质：永久性故障\n" : "     故障性质：瞬时性故障\n", fp);
  std::fprintf(fp, "     短路电流：%8.3f A \n", double(d.current));
  write_item_result_table(
      fp, "   项 目  阻抗定值   故 障    跳Ａ ms   跳Ｂ ms   跳Ｃ ms   重合 ms   永跳 ms",
      result_columns);
}
