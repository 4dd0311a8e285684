// The input-enable rule of the contact settings, the ten-item menu bar with PgDn over six
// pages, and the six-row state panel (run states without Ux) with its cells.
#include <cmath>
#include <cstdio>

#include "pc/gfx.h"
#include "satsync.h"

// Fits the shared menu, page and panel routines to a program with ten menu items, six pages and
// six panel rows, and draws that panel. Run states come from the shared computation and then lose
// their Ux; the panel reads them from state_table, so they have to be computed before it is drawn.
// enable_contacts selects the contact settings behind the input enables, with those in
// scheme_settings used when it is null.
const ContactSettings* enable_contacts = &scheme_settings.contacts;

namespace {

constexpr int PANEL_CELL_Y0 = 68;

}   // namespace

// ---- input enables ----------------------------------------------------------------------------

void update_input_enables() {
  const ContactSettings& c = enable_contacts ? *enable_contacts : scheme_settings.contacts;
  // Any nonzero mode enables its input, while the inputs from INPUT_LOWER_A to INPUT_LOWER_R are
  // enabled regardless: modes 0, 1, 2, 0 give 0, 1, 1, 0 and then four ones.
  for (int i = 0; i < 4; ++i) input_enables[i] = c.contact_mode[i] != 0 ? 1 : 0;
  for (int i = INPUT_LOWER_A; i <= INPUT_LOWER_R; ++i) input_enables[i] = 1;
}

// ---- menu bar -------------------------------------------------------------------------------------

Rect menu_button_rect_of_ten(int item) { return menu_bar_button_rect(10, item); }

// Takes no arguments so that it can be passed as the callback of next_setting_page and
// hit_menu_bar_button.
void place_menu_focus_of_ten() { place_menu_bar_focus(10); }

void next_page_of_six() { next_setting_page(6, place_menu_focus_of_ten); }

int16_t hit_menu_button_of_ten(int16_t act) {
  return hit_menu_bar_button(act, 10, place_menu_focus_of_ten);
}

// ---- six-row panel --------------------------------------------------------------------------------

Rect panel_cell_rect_of_six(int row, int column) { return panel_cell_rect(row, column); }

int16_t hit_panel_cell_of_six(int16_t act) { return hit_panel_cell_of(act, PANEL_ROWS_OF_SIX); }

void compute_state_without_ux(int state) {
  if (state < 0 || state >= RUN_STATE_COUNT) return;
  compute_run_state(state);
  // Has to follow compute_run_state, so that no Ux it may have written stays in the state.
  state_table[state].ux = {0.0f, 0.0f};
}

void compute_all_states_without_ux() {
  for (int k = 0; k < RUN_STATE_COUNT; ++k) compute_state_without_ux(k);
}

namespace {

constexpr int PANEL_X1 = 310, PANEL_Y1 = 33, PANEL_X2 = 630, PANEL_Y2 = 236;
// The circle spans x 555 to 625 and y 102 to 172, clear of the value fields that end at 551 and of
// the loop voltage text from 176 down.
constexpr int DIAGRAM_X = 590, DIAGRAM_Y = 137, DIAGRAM_R = 35;
const char* const row_labels[6] = {" Ｕａ", " Ｕｂ", " Ｕｃ", " Ｉａ", " Ｉｂ", " Ｉｃ"};
const int phase_colours[3] = {14, 3, 4};

void draw_phasor(const Phasor& p, float full_scale, int colour) {
  draw_diagram_phasor(p, full_scale, colour, DIAGRAM_X, DIAGRAM_Y, DIAGRAM_R);
}

}   // namespace

void draw_state_panel_of_six() {
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const pc::gfx::FillSettings fill = pc::gfx::get_fill_settings();
  const int colour = pc::gfx::get_color();

  const WholeSchemeSettings& s = scheme_settings;
  // A panel_state outside 0 to 2 is drawn as the fault state, which also keeps the state_table
  // index in range.
  const int shown = panel_state >= 0 && panel_state <= 2 ? panel_state : 1;
  char title[64];
  if (shown == 0)
    std::snprintf(title, sizeof title, " ⒈ 负荷状态");
  else if (shown == 1)
    std::snprintf(title, sizeof title, " ⒉ 故障状态 --%s", fault_type_name(s.fault_type));
  else
    std::snprintf(title, sizeof title, " ⒊ 故障转换后 --%s",
                  fault_type_name(s.conversion.fault_type));
  draw_titled_panel(PANEL_X1, PANEL_Y1, PANEL_X2, PANEL_Y2, 9, 11, title);
  fill_rect(312, 216, 628, 234, 3);
  draw_text(315, 221, 0, 15, "注: 光标位于菜单区时, 按↑,↓键翻页...", TEXT_NORMAL);

  const OutputSet& set = state_table[shown];
  const Phasor values[6] = {set.voltages[0], set.voltages[1], set.voltages[2],
                            set.currents[0], set.currents[1], set.currents[2]};
  for (int r = 0; r < 6; ++r) {
    // The rows have to match panel_cell_rect, which places the focus: row 6 has r = 5, so y runs
    // from 68 + 120 = 188 to 207.
    const int y1 = PANEL_CELL_Y0 + 24 * r, y2 = y1 + 19;
    draw_button(316, y1, 356, y2, 7, row_labels[r], 1);
    char text[32];
    std::snprintf(text, sizeof text, r >= 3 ? "%8.3f A" : "%8.3f V", double(values[r].mag));
    draw_value_field(366, y1, 451, y2, text, 0);
    std::snprintf(text, sizeof text, "%8.3f \xF8", double(values[r].ang));
    draw_value_field(466, y1, 551, y2, text, 0);
  }

  pc::gfx::set_color(8);
  pc::gfx::set_fill_style(pc::gfx::SOLID_FILL, 8);
  pc::gfx::fill_ellipse(DIAGRAM_X, DIAGRAM_Y, DIAGRAM_R, DIAGRAM_R);
  pc::gfx::set_color(7);
  pc::gfx::line(DIAGRAM_X - DIAGRAM_R, DIAGRAM_Y, DIAGRAM_X + DIAGRAM_R, DIAGRAM_Y);
  pc::gfx::line(DIAGRAM_X, DIAGRAM_Y - DIAGRAM_R, DIAGRAM_X, DIAGRAM_Y + DIAGRAM_R);
  // Voltages and currents have separate full scales, 75 V and 30 A, so the lengths of the two
  // kinds cannot be compared.
  for (int p = 0; p < 3; ++p) draw_phasor(set.voltages[p], 75.0f, phase_colours[p]);
  for (int p = 0; p < 3; ++p) draw_phasor(set.currents[p], 30.0f, phase_colours[p]);

  // The loop voltage of a phase-phase or two-phase-earth fault, below the diagram.
  const int16_t type = shown == 2 ? s.conversion.fault_type : s.fault_type;
  if (shown >= 1 && type >= 4 && type <= 9) {
    static const char* const loop_names[3] = {"Uab=", "Ubc=", "Uca="};
    // Types 4 to 6 and 7 to 9 both run through ab, bc, ca: type 6 gives a = 2 and b = 0, so Uc -
    // Ua under the label Uca.
    const int a = (type - 4) % 3, b = (a + 1) % 3;
    Phasor d{};
    phasor_sub(set.voltages[a].mag, set.voltages[a].ang, set.voltages[b].mag, set.voltages[b].ang,
               &d.mag, &d.ang);
    char text[32];
    std::snprintf(text, sizeof text, "%-.2f V", double(d.mag));
    draw_text(560, 176, 0, 0, "故障电压", TEXT_SMALL);
    draw_text(560, 188, 0, 0, loop_names[a], TEXT_SMALL);
    draw_text(560, 200, 0, 0, text, TEXT_SMALL);
  }

  pc::gfx::set_fill_style(fill.style, fill.colour);
  pc::gfx::set_color(colour);
  if (was_shown) show_pointer();
}
