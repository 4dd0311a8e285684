// qa-swg: the two-source swing model and the fault during the swing.
#include <cmath>

#include "swing.h"

// Models a two-source system in which source M has magnitude rho*En at power angle delta and
// source N has En at angle 0. Calculations work on swing_settings and leave their results in the
// globals below. swing_sum_impedances must run after an impedance changes, because the K-point,
// pre-swing and impedance functions read its cached sums. The pre-swing calculation also sweeps
// the angle range for the extremes, using k_point_sets as scratch. The fault calculation reads the
// settings directly and turns its result by the power angle reached at the fault time.
SwingSettings swing_settings = {
    {2.0f, 90.0f},
    {1.0f, 90.0f},
    {1.0f, 90.0f},
    57.735f,
    1.0f,
    SWING_ROTATING,
    0.0f,
    360.0f,
    0.2f,
    50.0f,
    0,
    3.0f,
    0,
    {0.5f, 90.0f},
    {0.67f, 0.0f},
    10.0f,
    0.0f,
    0.0f,
    {1, 1, 1, 1},
    1,
};

SwingSets live_sets = {};
SwingSets fault_sets = {};
SwingSets k_point_sets = {};
SwingSets preswing_sets = {};
// Rectangular caches: zln is Zl + Zn, the part between K and source N, and zsum adds Zm. The
// defaults give 2j and 4j.
Complex zm_rect = {}, zln = {}, zsum = {};
Phasor uk0 = {}, ik0 = {};
float uk_min = 0, uk_max = 0, ik_min = 0, ik_max = 0;

namespace {

void set_three(PhaseSet& set, float mag, float ang, float second, float third) {
  set[0] = Phasor{mag, ang};
  set[1] = Phasor{mag, ang + second};
  set[2] = Phasor{mag, ang + third};
}

}   // namespace

// An end angle not above the start is reached through 360, so 30 to 10 runs up to 370. Swinging
// covers the range out and back in one period, here 2 x 340 = 680 degrees.
void swing_angle_range(double* lower, double* upper, double* degrees_per_period) {
  const SwingSettings& s = swing_settings;
  *lower = s.start_angle;
  if (s.swing_mode == SWING_SWINGING) {
    *upper = s.end_angle > s.start_angle ? s.end_angle : s.end_angle + 360.0;
    *degrees_per_period = 2.0 * (*upper - *lower);
  } else {
    *upper = s.start_angle + 360.0;
    *degrees_per_period = 360.0;
  }
}

void swing_sum_impedances() {
  const SwingSettings& s = swing_settings;
  Complex zn_rect{}, zl_rect{};
  polar_to_rect(s.zn.mag, s.zn.ang, &zn_rect.re, &zn_rect.im);
  polar_to_rect(s.zl.mag, s.zl.ang, &zl_rect.re, &zl_rect.im);
  polar_to_rect(s.zm.mag, s.zm.ang, &zm_rect.re, &zm_rect.im);
  zln = Complex{zl_rect.re + zn_rect.re, zl_rect.im + zn_rect.im};
  zsum = Complex{zln.re + zm_rect.re, zln.im + zm_rect.im};
}

// Current is the source difference over zsum, and the K voltage is En plus the drop across zln.
// With the defaults at 180 degrees that is 115.47 / 4 = 28.8675 and 57.735 - 28.8675 x 2 = 0.
void swing_k_point_at_angle(float delta) {
  const SwingSettings& s = swing_settings;
  Phasor d{}, ik{}, uk{}, sum{}, ln{};
  phasor_sub(s.rho * s.en, delta, s.en, 0.0f, &d.mag, &d.ang);
  rect_to_polar(zsum.re, zsum.im, &sum.mag, &sum.ang);
  // A system with no impedance at all has no defined current: none is output.
  ik.mag = sum.mag > 0.0f ? d.mag / sum.mag : 0.0f;
  ik.ang = d.ang - sum.ang;
  rect_to_polar(zln.re, zln.im, &ln.mag, &ln.ang);
  phasor_add(s.en, 0.0f, ik.mag * ln.mag, ik.ang + ln.ang, &uk.mag, &uk.ang);
  set_three(k_point_sets.voltages, uk.mag, uk.ang, -120.0f, -240.0f);
  set_three(k_point_sets.currents, ik.mag, ik.ang, -120.0f, -240.0f);
}

void swing_compute_preswing() {
  const SwingSettings& s = swing_settings;
  const double rad = double(s.start_angle) * PI / 180.0;
  // h + j e is rho at the start angle minus 1. Multiplying by the conjugate of zsum and dividing
  // by m gives the current without a polar round trip.
  const float e = float(s.rho * std::sin(rad));
  const float h = float(s.rho * std::cos(rad) - 1.0);
  const float m = zsum.re * zsum.re + zsum.im * zsum.im;
  Complex i{0.0f, 0.0f};
  if (m > 0.0f) {
    i.re = (e * zsum.im + h * zsum.re) * s.en / m;
    i.im = s.en * (e * zsum.re - zsum.im * h) / m;
  }
  rect_to_polar(i.re, i.im, &ik0.mag, &ik0.ang);
  const float ure = i.re * zln.re - i.im * zln.im + s.en;
  const float uim = i.re * zln.im + zln.re * i.im;
  rect_to_polar(ure, uim, &uk0.mag, &uk0.ang);
  set_three(preswing_sets.voltages, uk0.mag, uk0.ang, -120.0f, 120.0f);
  set_three(preswing_sets.currents, ik0.mag, ik0.ang, -120.0f, 120.0f);

  // Starting the minimum high and the maximum at zero lets the first angle folded replace them.
  ik_min = uk_min = 100000.0f;
  ik_max = uk_max = 0.0f;
  double lower = 0, upper = 0, per_period = 0;
  swing_angle_range(&lower, &upper, &per_period);
  const double tick = tick_period_ms > 0.0 ? double(tick_period_ms) : 314.0 * 1000.0 / 1193180.0;
  // Degrees per tick: a 0.2 s rotation with the fallback tick of about 0.263 ms advances about
  // 0.47 degrees.
  const double step = per_period / (double(s.ts) * 1000.0) * tick;
  auto fold = [](double angle) {
    swing_k_point_at_angle(float(angle));
    const float u = k_point_sets.voltages[0].mag, c = k_point_sets.currents[0].mag;
    if (u <= uk_min) uk_min = u;
    if (u >= uk_max) uk_max = u;
    if (c <= ik_min) ik_min = c;
    if (c >= ik_max) ik_max = c;
  };
  // A step that cannot advance (a period of zero) evaluates the two ends only.
  if (step > 0.0 && std::isfinite(step))
    for (double a = lower; a < upper; a += step) fold(a);
  // The loop stops short of upper, so the turning point is folded separately.
  fold(upper);
}

// Reduces the fault time to its place within one period, counted in 0.1 ms units so that whole
// periods drop out by integer division. 0.25 s with Ts 0.2 s gives 2500 / 2000 = 1 period and
// leaves 0.05 s.
double swing_fault_offset() {
  const SwingSettings& s = swing_settings;
  const int32_t n = int32_t(s.ts * 10000.0f);
  const int32_t f = int32_t(s.fault_time * 10000.0f);
  if (n <= 0) return 0.0;
  return double(s.fault_time) - double(n) * double(f / n) / 10000.0;
}

double swing_fault_angle() {
  const SwingSettings& s = swing_settings;
  const double f = swing_fault_offset();
  if (s.swing_mode != SWING_SWINGING) return s.start_angle + f * 360.0 / s.ts;
  double lower = 0, upper = 0, per_period = 0;
  swing_angle_range(&lower, &upper, &per_period);
  if (f <= s.ts / 2.0) return s.start_angle + f * 2.0 * (upper - s.start_angle) / s.ts;
  // Second half of a swing, going back from upper: 0 to 145 at 0.15 s of 0.2 s gives 145 - 145 x 2
  // x 0.05 / 0.2 = 72.5.
  return upper + (s.start_angle - upper) * 2.0 * (f - s.ts / 2.0) / s.ts;
}

void swing_compute_fault() {
  const SwingSettings& s = swing_settings;
  // Cleared first, so a type outside 0 to 9 leaves zeros and not the previous fault.
  fault_sets = SwingSets{};
  const float e = s.rho * s.en;
  const int16_t type = s.fault_type;
  PhaseSet* v = &fault_sets.voltages;
  PhaseSet* c = &fault_sets.currents;
  if (type >= 0 && type <= 2)
    fault_phase_earth_zs(type, FAULT_FORWARD, e, s.zm.mag, s.zm.ang, s.k.re, s.k.im, s.zkf.mag,
                         s.zkf.ang, s.k.re, s.k.im, v, c);
  else if (type >= 3 && type <= 5)
    fault_phase_phase_zs(int16_t(type - 3), FAULT_FORWARD, e, s.zm.mag, s.zm.ang, s.k.re, s.k.im,
                         s.zkf.mag, s.zkf.ang, s.k.re, s.k.im, v, c);
  else if (type >= 6 && type <= 8)
    fault_two_phase_earth_zs(int16_t(type - 6), FAULT_FORWARD, e, s.zm.mag, s.zm.ang, s.k.re,
                             s.k.im, s.zkf.mag, s.zkf.ang, s.k.re, s.k.im, v, c);
  else if (type == 9)
    fault_three_phase_zs(FAULT_FORWARD, e, s.zm.mag, s.zm.ang, s.k.re, s.k.im, s.zkf.mag, s.zkf.ang,
                         s.k.re, s.k.im, v, c);
  else
    return;
  // The fault routines get no power angle, so all three phases are turned together afterwards and
  // the magnitudes stay as calculated.
  const float delta_f = float(swing_fault_angle());
  for (int p = 0; p < 3; ++p) {
    fault_sets.voltages[p].ang += delta_f;
    fault_sets.currents[p].ang += delta_f;
  }
}

Complex swing_impedance_at(double delta) {
  const SwingSettings& s = swing_settings;
  const double rad = delta * PI / 180.0;
  const double dr = s.rho * std::cos(rad) - 1.0, di = s.rho * std::sin(rad);
  const double m = dr * dr + di * di;
  // With the two source vectors practically equal no current flows, so a huge impedance stands for
  // infinity and the division is avoided.
  if (m < 1e-12) return Complex{1e9f, 1e9f};
  // zsum / (dr + j di)
  const double re = (zsum.re * dr + zsum.im * di) / m;
  const double im = (zsum.im * dr - zsum.re * di) / m;
  return Complex{float(re + zln.re), float(im + zln.im)};
}
