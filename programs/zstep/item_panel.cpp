// The item panel at the right of the item-panel screen: title, the seven output values of
// the item's fault and the phasor diagram.
#include <cmath>
#include <cstdio>

#include "zstep_lib.h"
#include "pc/gfx.h"

namespace {

// Redraws the item panel for one item: the title, then, for an item on the list, its fault is
// computed into the shared computed_set, from which both the value table and the phasors are
// drawn. An item off the list gets a notice and an empty diagram area. The program's own title and
// fault hooks take precedence over the defaults here.
constexpr int DIAGRAM_X = 590, DIAGRAM_Y = 149, DIAGRAM_R = 35;
constexpr int BEYOND_R = 37;
const char* const row_labels[7] = {" Ｕａ", " Ｕｂ", " Ｕｃ", " Ｉａ", " Ｉｂ", " Ｉｃ", " Ｕｘ"};
const int phase_colours[3] = {14, 3, 4};

void draw_phasor(const Phasor& p, float full_scale, int colour) {
  const int length = item_panel_vector_length(p.mag, full_scale);
  const double a = double(p.ang) * PI / 180.0;
  const int x = DIAGRAM_X + int(std::trunc(std::cos(a) * length));
  // Screen y grows downwards, so the sine is subtracted to make positive angles turn
  // anticlockwise.
  const int y = DIAGRAM_Y - int(std::trunc(std::sin(a) * length));
  pc::gfx::set_color(colour);
  pc::gfx::line(DIAGRAM_X, DIAGRAM_Y, x, y);
  pc::gfx::circle(x, y, 1);
}

}   // namespace

// Scales a magnitude to whole pixels, cutting the fraction: 57.735 at full scale 75 gives 26.94,
// so 26. A negative magnitude gives 0.
int item_panel_vector_length(float magnitude, float full_scale) {
  if (!(full_scale > 0.0f)) return 0;
  const double scaled = std::trunc(double(magnitude) / double(full_scale) * DIAGRAM_R);
  // The negated test also catches NaN, which must not reach the conversion to int.
  if (!(scaled <= DIAGRAM_R)) return BEYOND_R;   // beyond the circle (or not a number)
  if (scaled < 0.0) return 0;
  return int(scaled);
}

// n must be on the item list, since it indexes test_items unchecked.
void step_panel_title(int16_t n, char* title, size_t size) {
  std::snprintf(title, size, " (%3d/%-3d) 测试项目：Z=%4.2f＊Z(%1d)，%s", int(n), int(item_count),
                double(item_multiple(n)), item_zone(n) + 1,
                fault_name_table[test_items[size_t(n)].fault % ITEM_FAULT_COUNT]);
}

void draw_item_panel(int16_t item) {
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const pc::gfx::FillSettings fill = pc::gfx::get_fill_settings();
  const int colour = pc::gfx::get_color();

  // Guards the title and the fault computation below against an invalid item number.
  const bool on_list = item >= 1 && item <= item_count && item <= MAX_ITEMS;
  char title[160];
  if (on_list) {
    if (item_program->format_panel_title)
      item_program->format_panel_title(item, title, sizeof title);
    else
      step_panel_title(item, title, sizeof title);
  } else {
    std::snprintf(title, sizeof title, " ( 尚未选择测试项目或故障! )");
  }
  fill_rect(310, 33, 630, 260, 7);
  draw_titled_panel(310, 33, 630, 260, 9, 11, title);
  fill_rect(312, 240, 628, 258, 3);
  draw_text(315, 245, 0, 15, "注: 光标位于菜单区时, 按↑,↓键翻页...", TEXT_NORMAL);

  if (on_list) {
    if (item_program->compute_item_fault)
      item_program->compute_item_fault(item);
    else
      compute_zone_item_fault(item);
    const OutputSet& set = computed_set;
    draw_item_panel_values(set, row_labels, DIAGRAM_X, DIAGRAM_Y, DIAGRAM_R);
    // Voltages reach the circle at 75, currents at 30, so the two kinds of phasor lengths are not
    // comparable.
    for (int p = 0; p < 3; ++p) draw_phasor(set.voltages[p], 75.0f, phase_colours[p]);
    for (int p = 0; p < 3; ++p) draw_phasor(set.currents[p], 30.0f, phase_colours[p]);
  }

  pc::gfx::set_fill_style(fill.style, fill.colour);
  pc::gfx::set_color(colour);
  if (was_shown) show_pointer();
}
