// The main screen of the state-panel programs: title bar, work area with the page and
// the state panel, lamps, hint line, menu bar and status line; the state panel with its
// phasor diagram, and the one-line diagram of the fault model.
#include <cmath>
#include <cstdio>

#include "pc/gfx.h"
#include "scheme.h"

// The index is the fault type: 0 free state, 1 to 3 one phase to earth, 4 to 6 phase to phase, 7
// to 9 two phases to earth, 10 three-phase. compute_fault_set splits the types at the same bounds,
// so the order is fixed.
const char* const fault_type_names[FAULT_TYPE_COUNT] = {
    " 任意状态", " Ａ相接地", " Ｂ相接地", " Ｃ相接地", " ＡＢ相间", " ＢＣ相间",
    " ＣＡ相间", " ＡＢ接地", " ＢＣ接地", " ＣＡ接地", " 三相短路",
};
// The index is ux_source and must keep the order of the cases in ux_of_voltages: 0 to 3 from the
// sum of the voltages, 4 to 6 one phase, 7 to 9 a phase pair.
const char* const ux_source_names[UX_SOURCE_COUNT] = {
    " ＋３Ｕｏ", " －３Ｕｏ", " ＋3Uo＊√3",  " －3Uo＊√3",  " 检同期Ａ",
    " 检同期Ｂ", " 检同期Ｃ", " 检同期ＡＢ", " 检同期ＢＣ", " 检同期ＣＡ",
};
const char* const fault_model_names[3] = {" Ｚｓ恒定", " 电压恒定", " 电流恒定"};

namespace {

constexpr int PANEL_X1 = 310, PANEL_Y1 = 33, PANEL_X2 = 630, PANEL_Y2 = 260;
constexpr int PANEL_ROW_Y0 = 68;
// The centre works out to y = 38 + 122 = 160. With radius 35 the circle spans y 125 to 195 and x
// 555 to 625, just inside the panel edge at 630.
constexpr int DIAGRAM_X = 590, DIAGRAM_Y = 38 + 222 * 55 / 100, DIAGRAM_R = 35;
// The loop voltage of a phase-to-phase fault: its three text lines (label, loop, value)
// between the value fields and the panel edge, above the circle at y 125.
constexpr int LOOP_LABEL_Y[3] = {88, 104, 117};
const char* const row_labels[7] = {" Ｕａ", " Ｕｂ", " Ｕｃ", " Ｉａ", " Ｉｂ", " Ｉｃ", " Ｕｘ"};
// Phases A, B and C in this order, used for the voltage and the current of a phase alike.
const int phase_colours[3] = {14, 3, 4};

void draw_phasor(const Phasor& p, float full_scale, int colour) {
  draw_diagram_phasor(p, full_scale, colour, DIAGRAM_X, DIAGRAM_Y, DIAGRAM_R);
}

// Buttons count from 1 and labels from 0, hence item - 1. A program without a screen description
// gets nine empty buttons.
void draw_menu_buttons() {
  for (int item = 1; item <= 9; ++item) {
    const Rect r = menu_button_rect(item);
    const StatePanelScreen* screen = state_panel_program->screen;
    const char* label = screen ? screen->menu_labels[item - 1] : "";
    draw_button(r.x1, r.y1, r.x2, r.y2, 11, label, 1);
  }
}

// Drawing with the pointer hidden, settings given back afterwards.
struct PanelDrawScope {
  bool was_shown;
  pc::gfx::FillSettings fill;
  int colour;
  // Notes the pointer and the drawing settings before the first drawing call, so the scope must be
  // declared at the top of the drawing function.
  PanelDrawScope() : was_shown(pointer_shown != 0) {
    if (was_shown) hide_pointer();
    fill = pc::gfx::get_fill_settings();
    colour = pc::gfx::get_color();
  }
  // Runs on leaving the function by whatever path. The pointer comes back last, over the finished
  // drawing, and only if it was visible at the start.
  ~PanelDrawScope() {
    pc::gfx::set_fill_style(fill.style, fill.colour);
    pc::gfx::set_color(colour);
    if (was_shown) show_pointer();
  }
};

}   // namespace

// Scales the magnitude so that full_scale reaches the circle; full_scale must not be zero. With
// 57.7 V at -120 degrees, scale 75 and radius 35, the length is 26.9 and the tip lies 13 pixels
// left of and 23 below the centre.
void draw_diagram_phasor(const Phasor& p, float full_scale, int colour, int cx, int cy,
                         int radius) {
  float length = p.mag / full_scale * radius;
  // A value over full scale ends two pixels outside the circle, so it shows as too large without
  // running across the panel.
  if (length > radius) length = radius + 2;
  const double a = p.ang * DEG_TO_RAD;
  const int x = cx + int(std::lround(length * std::cos(a)));
  // Screen y grows downward, so the sine part is subtracted to make positive angles turn
  // anticlockwise.
  const int y = cy - int(std::lround(length * std::sin(a)));
  pc::gfx::set_color(colour);
  pc::gfx::line(cx, cy, x, y);
  pc::gfx::set_fill_style(pc::gfx::SOLID_FILL, colour);
  pc::gfx::fill_ellipse(x, y, 1, 1);
}

// Moves between load 0, fault 1 and converted fault 2, the last reachable only with a conversion.
void step_panel_state(int delta) {
  const int cap = scheme_settings.conversion.conversion_on ? 2 : 1;
  int s = panel_state + delta;
  if (s < 0) s = 0;
  // The cap applies to upward steps. If the conversion was switched off while state 2 is shown, a
  // step down gives 1, and a step up also lands on 1.
  if (delta > 0 && s > cap) s = cap;
  if (s > 2) s = 2;
  panel_state = int16_t(s);
}

void draw_state_panel() {
  PanelDrawScope scope;
  const WholeSchemeSettings& s = scheme_settings;
  // The number is also the index into state_table, so an out-of-range panel_state is shown as the
  // fault state instead of reading outside the table.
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
  fill_rect(312, 240, 628, 258, 3);
  draw_text(315, 245, 0, 15, "注: 光标位于菜单区时, 按↑,↓键翻页...", TEXT_NORMAL);

  const OutputSet& set = state_table[shown];
  // The order must match row_labels, and the currents must stay at 3 to 5, because the unit below
  // is chosen by the row number.
  const Phasor values[7] = {set.voltages[0], set.voltages[1], set.voltages[2], set.currents[0],
                            set.currents[1], set.currents[2], set.ux};
  for (int r = 0; r < 7; ++r) {
    // Rows are 24 pixels apart and 19 high; the last one runs from 212 to 231 and so stays clear
    // of the note bar at 240.
    const int y1 = PANEL_ROW_Y0 + 24 * r, y2 = y1 + 19;
    draw_button(316, y1, 356, y2, 7, row_labels[r], 1);
    char text[32];
    const bool current = r >= 3 && r <= 5;
    std::snprintf(text, sizeof text, current ? "%8.3f A" : "%8.3f V", values[r].mag);
    draw_value_field(366, y1, 451, y2, text, 0);
    std::snprintf(text, sizeof text, "%8.3f \xF8", values[r].ang);
    draw_value_field(466, y1, 551, y2, text, 0);
  }

  pc::gfx::set_color(8);
  pc::gfx::set_fill_style(pc::gfx::SOLID_FILL, 1);
  pc::gfx::fill_ellipse(DIAGRAM_X, DIAGRAM_Y, DIAGRAM_R, DIAGRAM_R);
  pc::gfx::line(DIAGRAM_X - DIAGRAM_R, DIAGRAM_Y, DIAGRAM_X + DIAGRAM_R, DIAGRAM_Y);
  pc::gfx::line(DIAGRAM_X, DIAGRAM_Y - DIAGRAM_R, DIAGRAM_X, DIAGRAM_Y + DIAGRAM_R);
  // Voltages and currents share one circle with separate scales, 75 V and 30 A at the rim. The
  // currents are drawn second and lie on top where they coincide.
  for (int p = 0; p < 3; ++p) draw_phasor(set.voltages[p], 75.0f, phase_colours[p]);
  for (int p = 0; p < 3; ++p) draw_phasor(set.currents[p], 30.0f, phase_colours[p]);

  const int16_t type = shown == 2 ? s.conversion.fault_type : s.fault_type;
  // Only a phase-to-phase fault has a loop voltage to show, and the load state has none. Type 6
  // gives a = 2 and b = 0, which is Uc minus Ua.
  if (shown >= 1 && type >= 4 && type <= 6) {
    static const char* const loop_names[3] = {"Uab=", "Ubc=", "Uca="};
    const int a = type - 4, b = (a + 1) % 3;
    Phasor d{};
    phasor_sub(set.voltages[a].mag, set.voltages[a].ang, set.voltages[b].mag, set.voltages[b].ang,
               &d.mag, &d.ang);
    char text[32];
    std::snprintf(text, sizeof text, "%-.3fV", d.mag);
    // Three lines above the phasor circle, one under the other without touching.
    draw_text(560, LOOP_LABEL_Y[0], 0, 0, "故障电压", TEXT_SMALL);
    draw_text(560, LOOP_LABEL_Y[1], 0, 0, loop_names[a], TEXT_SMALL);
    draw_text(560, LOOP_LABEL_Y[2], 0, 0, text, TEXT_SMALL);
  }
}

// Paints the whole screen in bands and covers whatever was there, so the menu, page, panel and
// lamps have to be drawn after it.
void draw_screen_background(const char* title, double version) {
  fill_rect(0, 0, 639, 24, 3);
  fill_rect(0, 25, 639, 26, 15);
  draw_text(10, 7, 0, 0, title, TEXT_NORMAL);
  // The second copy, one pixel right and down in another colour, leaves an edge of the first one
  // visible around the letters.
  draw_text(11, 8, 0, 15, title, TEXT_NORMAL);
  char text[16];
  std::snprintf(text, sizeof text, " V%.2f", version);
  draw_text(580, 7, 0, 0, text, TEXT_NORMAL);
  draw_text(581, 8, 0, 15, text, TEXT_NORMAL);

  fill_rect(0, 27, 639, 399, 7);
  fill_rect(0, 400, 639, 420, 11);
  fill_rect(0, 421, 639, 455, 3);
  fill_rect(0, 456, 639, 479, 0);

  char limits[32];
  std::snprintf(limits, sizeof limits, "--%.0fV; %.0fA", 75.0, 30.0);
  draw_text(55, 470, 2, 4, limits, TEXT_SMALL);
}

void redraw_status_clock() {
  // The clock fields from the current time.
  fill_rect(560, 465, 584, 482, 0);
  fill_rect(584, 465, 608, 482, 0);
  fill_rect(608, 465, 624, 482, 0);
  // No real hour, minute or second equals -1, so none of the cleared fields can pass for already
  // drawn when update_clock runs.
  status_clock.last_hour = status_clock.last_minute = status_clock.last_second = -1;
  update_clock();
}

// Rebuilds the screen from the back to the front. The pointer is hidden for the whole sequence and
// returned at the end if it was visible.
void draw_screen_with_state_panel() {
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const StatePanelScreen* screen = state_panel_program->screen;
  // A program without a screen description gets an empty title and version 0.00.
  draw_screen_background(screen ? screen->title : "", screen ? screen->version : 0.0);

  draw_menu_buttons();
  if (program_hooks.draw_page) program_hooks.draw_page();
  draw_state_panel();
  draw_button(550, 266, 630, 285, 11, " 修改 Tab", 1);
  draw_input_lamps();
  show_outputs();
  draw_running_lamp();

  redraw_status_clock();
  if (was_shown) show_pointer();
}

// Draws from left to right with x as the running position, so a changed width shifts everything
// after it. The widths are fixed: the arrow head ends at x1 + 272, and the box must be at least
// that wide.
void draw_model_diagram(int x1, int y1, int x2, int y2) {
  PanelDrawScope scope;
  using namespace pc::gfx;
  fill_rect(x1 - 6, y1, x2, y2, 11);
  // The centre line sits in the middle of the box after 20 pixels are set aside at the top for the
  // labels. For y1 = 100 and y2 = 200 it is at 160.
  const int yc = y1 + (y2 - y1 - 20) / 2 + 20;
  set_color(8);
  // The source with its sine symbol.
  const int sx = x1 + 26;
  set_fill_style(SOLID_FILL, 7);
  fill_ellipse(sx, yc, 16, 16);
  arc(sx - 4, yc, 0, 180, 4);
  arc(sx + 4, yc, 180, 360, 4);
  int x = sx + 16;
  line(x, yc, x + 40, yc);
  x += 40;
  rectangle(x, yc - 5, x + 20, yc + 5);
  draw_text(x + 3, yc - 8, 0, 0, "Zs", TEXT_SMALL);
  x += 20;
  line(x, yc, x + 40, yc);
  x += 40;
  // The bus at the relay.
  line(x, yc - 15, x, yc + 15);
  line(x + 3, yc - 15, x + 3, yc + 15);
  // The two labels above the bus one under the other, the one below it inside the box.
  draw_text(x - 24, yc - 42, 0, 0, "短路电压", TEXT_SMALL);
  draw_text(x - 24, yc - 26, 0, 0, "短路电流", TEXT_SMALL);
  draw_text(x - 20, yc + 26, 0, 0, " 保 护", TEXT_SMALL);
  x += 3;
  set_color(8);
  line(x, yc, x + 50, yc);
  x += 50;
  rectangle(x, yc - 5, x + 20, yc + 5);
  draw_text(x + 3, yc - 8, 0, 0, "Zl", TEXT_SMALL);
  x += 20;
  line(x, yc, x + 50, yc);
  x += 50;
  // The fault: a zigzag arrow down to earth.
  const int zig[] = {x, yc, x + 6, yc + 6, x - 2, yc + 10, x + 4, yc + 18};
  // Four points stored as x, y pairs give three joined segments; the last point is the tip where
  // the two arrow strokes meet.
  for (int k = 0; k < 3; ++k) line(zig[2 * k], zig[2 * k + 1], zig[2 * k + 2], zig[2 * k + 3]);
  line(x + 4, yc + 18, x + 1, yc + 12);
  line(x + 4, yc + 18, x + 7, yc + 13);
}
