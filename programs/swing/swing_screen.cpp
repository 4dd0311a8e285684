// qa-swg: the main screen, the system diagram and the display area with the K-point
// waveforms or the impedance locus.
#include <cmath>
#include <cstdio>

#include "pc/gfx.h"
#include "swing.h"

// Draws the main screen of the swing program: the menu buttons, the system diagram and a display
// area that holds either two waveform panels or the impedance locus. display_mode chooses the
// content of that area: 0 draws three phases, 1 to 3 a single phase, 4 the locus.
// swing_draw_screen paints the background first and the parts on top of it, while
// swing_draw_waveform_area repaints its own area alone. Curves and locus are worked out from the
// settings angle by angle, starting from swing_angle_range, so they are a preview and no record of
// the output.
int16_t display_mode = 0;
const char* const display_mode_names[5] = {
    " K点: ABC波形", " K点: A相波形", " K点: B相波形", " K点: C相波形", " K点: 振荡阻抗",
};

namespace {

const char* const menu_labels[9] = {"系统模型", "振荡设置", "故障设置", "时间设置", " 结 果",
                                    "显示切换", " 报 告",   "试验 F9",  "退出ESC"};
const int phase_colours[3] = {14, 2, 4};

// Drawing with the pointer hidden, the settings given back afterwards.
struct DrawScope {
  bool was_shown;
  pc::gfx::FillSettings fill;
  pc::gfx::LineSettings line;
  int colour;
  DrawScope() : was_shown(pointer_shown != 0) {
    if (was_shown) hide_pointer();
    fill = pc::gfx::get_fill_settings();
    line = pc::gfx::get_line_settings();
    colour = pc::gfx::get_color();
  }
  // The pointer comes back last, when fill, line and colour are again as the caller had them.
  ~DrawScope() {
    pc::gfx::restore_fill_settings(fill);
    pc::gfx::restore_line_settings(line);
    pc::gfx::set_color(colour);
    if (was_shown) show_pointer();
  }
};

void sunken_frame(int x1, int y1, int x2, int y2) {
  using namespace pc::gfx;
  set_color(8);
  line(x1, y1, x2, y1);
  line(x1, y1, x1, y2);
  set_color(15);
  line(x1, y2, x2, y2);
  line(x2, y1, x2, y2);
}

// The upper half circle left of the centre and the lower one right of it join into one sine wave.
void draw_source(int x, int y, const char* label) {
  using namespace pc::gfx;
  set_color(0);
  set_fill_style(SOLID_FILL, 7);
  fill_ellipse(x, y, 12, 12);
  arc(x - 3, y, 0, 180, 3);
  arc(x + 3, y, 180, 360, 3);
  draw_text(x - 8, y + 22, 0, 15, label, TEXT_SMALL);
}

// x is the left end of the box on the wire, so the caller's wire goes on at x + 22.
void draw_box(int x, int y, const char* label) {
  pc::gfx::set_color(0);
  pc::gfx::rectangle(x, y - 5, x + 22, y + 5);
  draw_text(x + 3, y - 9, 0, 15, label, TEXT_SMALL);
}

void draw_bus(int x, int y) {
  pc::gfx::set_color(0);
  pc::gfx::line(x, y - 14, x, y + 14);
  pc::gfx::line(x + 3, y - 14, x + 3, y + 14);
}

// ---- impedance locus ----------------------------------------------------------------------

constexpr int LOCUS_X0 = 470, LOCUS_Y0 = 167;
// The plot keeps 2 pixels clear of the filled area, which is 310 to 630 by 30 to 305.
constexpr int PLOT_X1 = 312, PLOT_X2 = 628, PLOT_Y1 = 32, PLOT_Y2 = 303;

// The stroked "X" reaches this far above the y it is drawn at.
constexpr int X_LABEL_DROP = 8;

// Set by draw_impedance_locus before it calls locus_x or locus_y. A division is 25 pixels, so at 2
// ohms per division a resistance of 8 ohms lies 100 pixels right of the origin.
double locus_ohms_per_division = 1.0;

int locus_x(double r) { return int(std::lround(LOCUS_X0 + 25.0 * r / locus_ohms_per_division)); }
int locus_y(double x) { return int(std::lround(LOCUS_Y0 - 25.0 * x / locus_ohms_per_division)); }
bool in_plot(int x, int y) { return x >= PLOT_X1 && x <= PLOT_X2 && y >= PLOT_Y1 && y <= PLOT_Y2; }

void polar_of(double re, double im, double* mag, double* ang) {
  *mag = std::sqrt(re * re + im * im);
  *ang = *mag > 0.0 ? std::atan2(im, re) * 57.29578049 : 0.0;
}

void label_point(int y, double delta, const Complex& z) {
  char text[48];
  std::snprintf(text, sizeof text, "\xEB=%-.1f\xF8", delta);
  draw_text(314, y, 0, 15, text, TEXT_SMALL);
  double mag = 0, ang = 0;
  polar_of(z.re, z.im, &mag, &ang);
  if (mag >= 100000.0 || !std::isfinite(mag))
    std::snprintf(text, sizeof text, "  Z=... \xEA, ... \xF8");
  else
    std::snprintf(text, sizeof text, "  Z=%-.1f\xEA, %-.1f\xF8", mag, ang);
  draw_text(314, y + 12, 0, 15, text, TEXT_SMALL);
}

// Tests the centre alone, so a marker on the edge may reach 4 pixels past the plot.
void marker(int x, int y, int colour) {
  if (!in_plot(x, y)) return;
  pc::gfx::set_color(colour);
  pc::gfx::circle(x, y, 2);
  pc::gfx::circle(x, y, 4);
}

// Changes colours without giving them back and leaves the pointer alone: it relies on the
// DrawScope of swing_draw_waveform_area.
void draw_impedance_locus() {
  using namespace pc::gfx;
  const SwingSettings& s = swing_settings;
  fill_rect(310, 30, 630, 305, 9);
  // Six divisions cover 1.5 times the longer side of the system, so that side is 100 pixels long
  // at most and stays inside the plot in every direction. Example: Zm 4, Zl 5 and Zn 3 give 12,
  // which is 2 ohms per division.
  double scale = std::fmax(double(s.zm.mag), double(s.zl.mag) + double(s.zn.mag)) * 1.5;
  // With all impedances zero the scale would be a division by zero; 1 ohm per division is used.
  // The negated test catches NaN too.
  if (!(scale > 0.0)) scale = 6.0;
  locus_ohms_per_division = scale / 6.0;

  // Axes with ticks, every second one labelled.
  set_color(0);
  line(PLOT_X1, LOCUS_Y0, PLOT_X2, LOCUS_Y0);
  line(LOCUS_X0, PLOT_Y1, LOCUS_X0, PLOT_Y2);
  line(PLOT_X2, LOCUS_Y0, PLOT_X2 - 6, LOCUS_Y0 - 3);
  line(PLOT_X2, LOCUS_Y0, PLOT_X2 - 6, LOCUS_Y0 + 3);
  line(LOCUS_X0, PLOT_Y1, LOCUS_X0 - 3, PLOT_Y1 + 6);
  line(LOCUS_X0, PLOT_Y1, LOCUS_X0 + 3, PLOT_Y1 + 6);
  draw_text(PLOT_X2 - 10, LOCUS_Y0 + 6, 0, 0, "R", TEXT_SMALL);
  // Beside the arrow head and below the top of the plot, so that the label lies inside the
  // display area and goes with it when the area is drawn over.
  draw_text(LOCUS_X0 + 6, PLOT_Y1 + X_LABEL_DROP, 0, 0, "X", TEXT_SMALL);
  char text[48];
  // The plot is wider than it is high, so each axis tests its own limits: k = 6 gives x = 620,
  // inside, but y = 17, above the top.
  for (int k = -6; k <= 6; ++k) {
    if (k == 0) continue;
    const int x = LOCUS_X0 + 25 * k, y = LOCUS_Y0 - 25 * k;
    if (x > PLOT_X1 && x < PLOT_X2) line(x, LOCUS_Y0 - 2, x, LOCUS_Y0 + 2);
    if (y > PLOT_Y1 && y < PLOT_Y2) line(LOCUS_X0 - 2, y, LOCUS_X0 + 2, y);
    if (k % 2) continue;
    std::snprintf(text, sizeof text, "%-4.1f", k * locus_ohms_per_division);
    if (x > PLOT_X1 && x < PLOT_X2 - 20) draw_text(x - 8, LOCUS_Y0 + 5, 0, 0, text, TEXT_SMALL);
    if (y > PLOT_Y1 + 5 && y < PLOT_Y2) draw_text(LOCUS_X0 + 5, y - 4, 0, 0, text, TEXT_SMALL);
  }

  // The centre of the locus (a line for rho 1, else a circle).
  const double rho = s.rho;
  double cre = 0, cim = 0;
  // Near rho 1 the circle formulas would divide by almost zero. The point used instead is the
  // midpoint between -Zm and Zln, where the locus crosses at 180 degrees.
  if (std::fabs(rho - 1.0) < 0.001) {
    cre = (zln.re - zm_rect.re) / 2.0;
    cim = (zln.im - zm_rect.im) / 2.0;
    double mag = 0, ang = 0;
    polar_of(cre, cim, &mag, &ang);
    draw_text(506, 285, 0, 15, "\xEB=180\xF8", TEXT_SMALL);
    std::snprintf(text, sizeof text, "Z=%-.1f\xEA, %-.1f\xF8", mag, ang);
    draw_text(506, 297, 0, 15, text, TEXT_SMALL);
  } else {
    const double r2 = rho * rho;
    // The centre lies beyond Zln for rho above 1 and beyond -Zm for rho below 1. With rho 2 it is
    // a third of zsum past Zln, and the radius is two thirds of the length of zsum.
    if (rho > 1.0) {
      cre = zsum.re / (r2 - 1.0) + zln.re;
      cim = zsum.im / (r2 - 1.0) + zln.im;
    } else {
      cre = -zm_rect.re - r2 * zsum.re / (1.0 - r2);
      cim = -zm_rect.im - r2 * zsum.im / (1.0 - r2);
    }
    const double radius = std::sqrt(double(zsum.re) * zsum.re + double(zsum.im) * zsum.im) * rho /
                          std::fabs(r2 - 1.0);
    double mag = 0, ang = 0;
    polar_of(cre, cim, &mag, &ang);
    std::snprintf(text, sizeof text, "Zo =%-.1f\xEA,%-.0f\xF8", mag, ang);
    draw_text(506, 285, 0, 15, text, TEXT_SMALL);
    std::snprintf(text, sizeof text, "Rd =%-.1f\xEA", radius);
    draw_text(506, 297, 0, 15, text, TEXT_SMALL);
  }
  marker(locus_x(cre), locus_y(cim), 4);

  double lower = 0, upper = 0, per_period = 0;
  swing_angle_range(&lower, &upper, &per_period);
  // The two labels take four lines, at y 261, 273, 285 and 297, in the lower left corner.
  label_point(261, lower, swing_impedance_at(lower));
  label_point(285, upper, swing_impedance_at(upper));

  // The system impedance line: -Zm, the origin, Zl, Zl + Zn.
  set_color(14);
  Complex zl_rect{};
  polar_to_rect(s.zl.mag, s.zl.ang, &zl_rect.re, &zl_rect.im);
  const int mx = locus_x(-zm_rect.re), my = locus_y(-zm_rect.im);
  const int lx = locus_x(zl_rect.re), ly = locus_y(zl_rect.im);
  const int nx = locus_x(zln.re), ny = locus_y(zln.im);
  line(LOCUS_X0, LOCUS_Y0, mx, my);
  line(LOCUS_X0, LOCUS_Y0, lx, ly);
  line(lx, ly, nx, ny);
  marker(mx, my, 14);
  marker(nx, ny, 14);
  if (in_plot(mx + 6, my)) draw_text(mx + 6, my, 0, 14, "-Zm", TEXT_SMALL);
  if (in_plot(nx + 6, ny)) draw_text(nx + 6, ny - 10, 0, 14, "Zln", TEXT_SMALL);

  // The locus, degree by degree.
  for (double a = lower; a <= upper + 1e-9; a += 1.0) {
    const Complex z = swing_impedance_at(a);
    const double px = LOCUS_X0 + 25.0 * z.re / locus_ohms_per_division;
    const double py = LOCUS_Y0 - 25.0 * z.im / locus_ohms_per_division;
    // Tested as doubles before rounding, because an infinite or NaN impedance has no integer
    // pixel; the negated form rejects NaN. The bottom limit is one less since each point is two
    // pixels high.
    if (!(px >= PLOT_X1 && px <= PLOT_X2 && py >= PLOT_Y1 && py <= PLOT_Y2 - 1)) continue;
    const int x = int(std::lround(px)), y = int(std::lround(py));
    put_pixel(x, y, 1);
    put_pixel(x, y + 1, 1);
  }
}

}   // namespace

void swing_draw_system_diagram(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  DrawScope scope;
  using namespace pc::gfx;
  fill_rect(x1, y1, x2, y2, 9);
  set_color(9);
  line(x1, y1, x2, y1);
  line(x1, y1, x1, y2);
  set_color(15);
  line(x1, y2, x2, y2);
  line(x2, y1, x2, y2);
  const int yc = (y1 + y2) / 2;
  int x = x1 + 20;
  draw_source(x, yc, "Em");
  // The colour is set again before each wire, so that it does not depend on what the helpers left
  // behind.
  set_color(0);
  line(x + 12, yc, x + 30, yc);
  x += 30;
  draw_box(x, yc, "Zm");
  set_color(0);
  line(x + 22, yc, x + 50, yc);
  x += 50;
  draw_bus(x, yc);
  draw_text(x - 14, yc - 30, 0, 15, "Uk,Ik", TEXT_SMALL);
  draw_text(x - 8, yc - 20, 0, 15, "――→", TEXT_SMALL);
  draw_text(x - 8, yc + 16, 0, 15, " K", TEXT_SMALL);
  set_color(0);
  line(x + 3, yc, x + 35, yc);
  x += 35;
  draw_box(x, yc, "Zl");
  // The fault: a zigzag arrow under the left part of the line.
  const int fx = x + 4;
  line(fx, yc + 5, fx + 5, yc + 11);
  line(fx + 5, yc + 11, fx - 1, yc + 15);
  line(fx - 1, yc + 15, fx + 4, yc + 22);
  line(fx + 4, yc + 22, fx + 1, yc + 17);
  line(fx + 4, yc + 22, fx + 6, yc + 17);
  draw_text(fx - 6, yc + 22, 0, 15, " F", TEXT_SMALL);
  set_color(0);
  line(x + 22, yc, x + 50, yc);
  x += 50;
  draw_bus(x, yc);
  set_color(0);
  line(x + 3, yc, x + 25, yc);
  x += 25;
  draw_box(x, yc, "Zn");
  set_color(0);
  line(x + 22, yc, x + 40, yc);
  // 40 to the end of the wire plus the radius 12, so the circle touches the wire. From x1 = 5 the
  // centre comes to 267.
  x += 52;
  if (x + 12 > x2) x = x2 - 14;
  draw_source(x, yc, "En");
}

// which 0 draws the voltages in the upper panel, any other value the currents in the lower one.
// Two swing periods fill the width, the first without a fault and the second with it if one is
// set.
void swing_draw_waveform_panel(int16_t which) {
  DrawScope scope;
  using namespace pc::gfx;
  const SwingSettings& s = swing_settings;
  const int x1 = 312, x2 = 628;
  const int y1 = which == 0 ? 33 : 173, y2 = which == 0 ? 162 : 302;
  fill_rect(x1, y1, x2, y2, 9);
  const int width = x2 - x1, height = y2 - y1;
  const int y0 = y1 + height / 2, xm = x1 + width / 2;
  set_line_style(DOTTED_LINE);
  set_color(8);
  for (int k = 1; k <= 7; ++k) line(x1 + width * k / 8, y1, x1 + width * k / 8, y2);
  for (int k = 1; k <= 3; ++k) line(x1, y1 + height * k / 4, x2, y1 + height * k / 4);
  set_line_style(SOLID_LINE);
  set_color(1);
  line(x1, y0, x2, y0);
  line(xm, y1, xm, y2);

  const SwingSets& fault = fault_sets;
  const PhaseSet& fault_values = which == 0 ? fault.voltages : fault.currents;
  // The scale takes in all three fault phases even when one phase is displayed, so switching
  // phases keeps the curves comparable.
  double peak = which == 0 ? uk_max : ik_max;
  if (s.fault_on)
    for (int p = 0; p < 3; ++p) peak = std::fmax(peak, double(fault_values[p].mag));
  // Nothing to scale by: the grid stays empty.
  if (!(peak > 0.0)) return;
  const double half = height / 2.0;
  const double period_ms = double(s.ts) * 1000.0;
  if (!(period_ms > 0.0)) return;

  double lower = 0, upper = 0, per_period = 0;
  swing_angle_range(&lower, &upper, &per_period);
  // The time the angle needs for half a degree: 360 degrees in 1000 ms give about 1.39 ms.
  const double step_ms = period_ms / per_period * 0.5;
  const double fault_ms = swing_fault_offset() * 1000.0;
  const bool swinging = s.swing_mode == SWING_SWINGING;

  // swing_k_point_at_angle leaves its result in this global, which swing_step also uses, so the
  // old value is put back at the end.
  const SwingSets saved = k_point_sets;
  std::array<int, 3> last_x{}, last_y{};
  bool first = true;
  for (int period = 0; period < 2; ++period) {
    // Each period starts again at the lower angle, but t runs on, so the sine keeps its phase
    // across the middle of the panel.
    double angle = lower;
    int direction = 1;
    for (double tp = 0.0; tp <= period_ms + 1e-9; tp += step_ms) {
      const double t = tp + period * period_ms;
      const PhaseSet* values = nullptr;
      // From the fault on the values are constant and the angle is no longer advanced.
      if (period == 1 && s.fault_on && tp >= fault_ms) {
        values = &fault_values;
      } else {
        swing_k_point_at_angle(float(angle));
        values = which == 0 ? &k_point_sets.voltages : &k_point_sets.currents;
        // Turned after the point at the upper angle is computed; the way down lasts until the
        // period ends.
        if (swinging && direction == 1 && angle >= upper) direction = -1;
        angle += 0.5 * direction;
      }
      const int x = int(std::lround(x1 + t / (2.0 * period_ms) * width));
      for (int p = 0; p < 3; ++p) {
        if (display_mode != 0 && display_mode != p + 1) continue;
        const Phasor& v = (*values)[p];
        // t is in milliseconds, hence the 1000. A value equal to peak reaches the panel edge, and
        // the minus makes positive values go up.
        const double y =
            y0 - half *
                     (v.mag * std::sin(t * s.frequency * 2.0 * PI / 1000.0 + v.ang * PI / 180.0)) /
                     peak;
        const int iy = int(std::lround(y));
        // The first pass just stores the starting points, as there is nothing yet to join them to.
        if (!first) {
          set_color(phase_colours[p]);
          line(last_x[size_t(p)], last_y[size_t(p)], x, iy);
        }
        last_x[size_t(p)] = x;
        last_y[size_t(p)] = iy;
      }
      first = false;
    }
  }
  k_point_sets = saved;
}

void swing_draw_waveform_area() {
  DrawScope scope;
  if (display_mode == 4) {
    draw_impedance_locus();
    return;
  }
  // Clears the whole area, also the strip between the panels, so that nothing of a locus remains.
  fill_rect(310, 30, 630, 305, 7);
  sunken_frame(310, 30, 630, 165);
  sunken_frame(310, 170, 630, 305);
  swing_draw_waveform_panel(0);
  swing_draw_waveform_panel(1);
}

void swing_draw_screen() {
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  draw_screen_background("ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  功率振荡", 5.70);
  for (int item = 1; item <= 9; ++item) {
    // Menu items count from 1, the labels from 0.
    const Rect r = swing_menu_rect(item);
    draw_button(r.x1, r.y1, r.x2, r.y2, 11, menu_labels[item - 1], 1);
  }
  swing_draw_page();
  swing_draw_system_diagram(5, 320, 295, 394);
  swing_draw_waveform_area();
  draw_input_lamps();
  show_outputs();
  draw_running_lamp();
  redraw_status_clock();
  if (was_shown) show_pointer();
}
