// Test items from the test points and the fault choices, the fault quantities of an
// item through the fault model, the Ux channel rule and the pre-fault set.
#include <algorithm>
#include <cmath>

#include "items.h"

// Turns the enabled test points and selected faults into a numbered list, and a number from that
// list into the voltages and currents of its fault. build_item_list comes first, then the
// pre-fault set, and compute_zone_item_fault starts from that set and leaves its result in
// computed_set. Item numbers start at 1; a number outside the list yields zero, false or the
// pre-fault quantities. No lock is taken here, so callers must keep to the sharing rules in
// items.h.
ItemSettings item_settings{};

const char* const fault_name_table[ITEM_FAULT_COUNT] = {
    " Ａ相接地", " Ｂ相接地", " Ｃ相接地", " ＡＢ相间", " ＢＣ相间", " ＣＡ相间", " 三相短路",
};

// One slot more than the 112 possible items, so that an item number serves directly as the index
// and slot 0 stays unused.
std::array<TestItem, MAX_ITEMS + 1> test_items{};
int16_t item_count = 0;
std::array<ItemResult, ITEM_RESULT_ROWS> item_results{};
OutputSet computed_set{};
OutputSet prefault_set{};
OutputSet fault_output_set{};
int16_t shown_item = 1;
int16_t completed_items = 0;

namespace {

constexpr double DEG = PI / 180.0;
// Limits the 3U0 sources only; a phase voltage or the entered value passes unlimited.
constexpr float UX_CLAMP = 75.0f;
constexpr float SQRT3 = 1.7320508f;

}   // namespace

// Bounds are pulled into the table first, so row 0 is never touched and a range with first above
// last clears nothing.
void clear_item_results(int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, ITEM_RESULT_ROWS - 1);
  for (int n = first; n <= last; ++n) item_results[size_t(n)].values.fill(NOT_MEASURED);
}

// Points form the outer loop and faults the inner one, which fixes the numbering: with points 0
// and 5 enabled and faults 0 and 3 selected, items 1 to 4 are (0,0), (0,3), (5,0) and (5,3).
void build_item_list() {
  const ItemSettings& s = item_settings;
  item_count = 0;
  for (int k = 0; k < TEST_POINT_COUNT; ++k) {
    if (s.test_points[size_t(k)].enabled != 1) continue;
    for (int t = 0; t < ITEM_FAULT_COUNT; ++t) {
      if (s.fault_choices[size_t(t)].selected != 1) continue;
      ++item_count;
      test_items[size_t(item_count)] = TestItem{int16_t(k), int16_t(t)};
    }
  }
  // The results stay: they belong to the run that made them (a run start clears them).
}

bool item_number_valid(int n) { return n >= 1 && n <= item_count && n <= MAX_ITEMS; }

int item_zone(int n) {
  if (!item_number_valid(n)) return 0;
  // Four consecutive points belong to each zone: point 5 gives zone 1, points 12 to 15 give zone
  // 3.
  return test_items[size_t(n)].point / 4;
}

float item_multiple(int n) {
  if (!item_number_valid(n)) return 0.0f;
  return item_settings.test_points[size_t(test_items[size_t(n)].point)].multiple;
}

bool item_is_earth_fault(int n) { return item_number_valid(n) && test_items[size_t(n)].fault <= 2; }

float item_impedance(int n) {
  if (!item_number_valid(n)) return 0.0f;
  const ZoneSettings& z = item_settings.zones;
  const int zone = item_zone(n);
  const Impedance& zz = item_is_earth_fault(n) ? z.earth[size_t(zone)] : z.phase[size_t(zone)];
  return item_multiple(n) * zz.mag;
}

// Also reached from the timer routine through open_item_phase, so it works on its arguments and
// item_settings and writes no global.
Phasor item_ux_of(const PhaseSet& u, const Phasor& unchanged) {
  const ItemSettings& s = item_settings;
  const int16_t source = s.ux_source;
  if (source >= UX_PLUS_3U0 && source <= UX_MINUS_3U0_SQRT3) {
    double re = 0.0, im = 0.0;
    for (int p = 0; p < 3; ++p) {
      re += u[p].mag * std::cos(u[p].ang * DEG);
      im += u[p].mag * std::sin(u[p].ang * DEG);
    }
    const double mag = std::sqrt(re * re + im * im);
    double ang = 0.0;
    // The clamp keeps a ratio that rounding pushed past 1 from making asin return NaN; a zero sum
    // skips the division and keeps angle 0.
    if (mag > 0.0) ang = std::asin(std::clamp(im / mag, -1.0, 1.0)) / DEG;
    // asin covers only -90 to 90 degrees, so a negative real part is mirrored: re -1, im 1 gives
    // 45, then 135; re -1, im -1 gives -45, then -135.
    if (re < 0.0) ang = im > 0.0 ? 180.0 - ang : -180.0 - ang;
    Phasor ux{float(mag), float(ang)};
    // Scaling precedes the limit, so the limit holds for the magnitude put out: a sum of 50 V
    // becomes 86.6 V and is cut to 75 V.
    if (source == UX_PLUS_3U0_SQRT3 || source == UX_MINUS_3U0_SQRT3) ux.mag *= SQRT3;
    if (source == UX_MINUS_3U0 || source == UX_MINUS_3U0_SQRT3) ux.ang += 180.0f;
    ux.mag = clamp_value(ux.mag, UX_CLAMP, 0.0f);
    ux.ang = clamp_value(ux.ang, 360.0f, -360.0f);
    return ux;
  }
  if (source >= UX_PHASE_A && source <= UX_PHASE_C) return u[source - UX_PHASE_A];
  if (source == UX_ARBITRARY) return Phasor{s.ux_magnitude, s.ux_angle};
  return unchanged;
}

void compute_item_ux() { computed_set.ux = item_ux_of(computed_set.voltages, computed_set.ux); }

void compute_zone_item_fault(int16_t n) {
  const ItemSettings& s = item_settings;
  // Copying the pre-fault values first gives an invalid item or unknown model a defined result, so
  // prefault_set must be built before this call.
  computed_set.voltages = prefault_set.voltages;
  computed_set.currents = prefault_set.currents;
  if (!item_number_valid(n)) {
    compute_item_ux();
    return;
  }
  const TestItem item = test_items[size_t(n)];
  const int t = item.fault;
  const int z = item.point / 4;
  const float m = s.test_points[size_t(item.point)].multiple;
  const Impedance& zone = t <= 2 ? s.zones.earth[size_t(z)] : s.zones.phase[size_t(z)];
  // The multiple scales the magnitude only: 0.95 of 10 ohms is 9.5 ohms at the zone's own angle.
  const float zl_mag = m * zone.mag, zl_ang = zone.ang;
  const int16_t dir = s.fault_choices[size_t(t)].direction;
  const float E = s.model.rated_voltage;
  const ModelSettings& md = s.model;
  const float U = s.zone_voltages[size_t(z)], I = s.zone_currents[size_t(z)];
  PhaseSet* v = &computed_set.voltages;
  PhaseSet* c = &computed_set.currents;
  switch (md.fault_model) {
    case FAULT_MODEL_ZS:
      if (t <= 2)
        fault_phase_earth_zs(int16_t(t), dir, E, md.zs.mag, md.zs.ang, md.ks.re, md.ks.im, zl_mag,
                             zl_ang, md.kl.re, md.kl.im, v, c);
      else if (t <= 5)
        fault_phase_phase_zs(int16_t(t - 3), dir, E, md.zs.mag, md.zs.ang, md.ks.re, md.ks.im,
                             zl_mag, zl_ang, md.kl.re, md.kl.im, v, c);
      else
        fault_three_phase_zs(dir, E, md.zs.mag, md.zs.ang, md.ks.re, md.ks.im, zl_mag, zl_ang,
                             md.kl.re, md.kl.im, v, c);
      break;
    case FAULT_MODEL_VOLTAGE:
      if (t <= 2)
        fault_phase_earth_voltage(int16_t(t), dir, E, U, zl_mag, zl_ang, md.kl.re, md.kl.im, v, c);
      else if (t <= 5)
        fault_phase_phase_voltage(int16_t(t - 3), dir, E, U, zl_mag, zl_ang, md.kl.re, md.kl.im, v,
                                  c);
      else
        fault_three_phase_voltage(dir, E, U, zl_mag, zl_ang, md.kl.re, md.kl.im, v, c);
      break;
    case FAULT_MODEL_CURRENT:
      if (t <= 2)
        fault_phase_earth_current(int16_t(t), dir, E, I, zl_mag, zl_ang, md.kl.re, md.kl.im, v, c);
      else if (t <= 5)
        fault_phase_phase_current(int16_t(t - 3), dir, E, I, zl_mag, zl_ang, md.kl.re, md.kl.im, v,
                                  c);
      else
        fault_three_phase_current(dir, E, I, zl_mag, zl_ang, md.kl.re, md.kl.im, v, c);
      break;
    default: break;   // an unknown model leaves the pre-fault values
  }
  compute_item_ux();
}

void build_balanced_prefault_set(void (*compute_ux)()) {
  const float E = item_settings.model.rated_voltage;
  prefault_set.voltages[0] = {E, 0.0f};
  prefault_set.voltages[1] = {E, -120.0f};
  prefault_set.voltages[2] = {E, 120.0f};
  for (int p = 0; p < 3; ++p) prefault_set.currents[p] = {0.0f, 0.0f};
  // compute_ux works on computed_set, so the voltages go there before the call and the Ux is
  // fetched back after it. Fault quantities held in computed_set are lost, and an item must be
  // computed again afterwards.
  computed_set.voltages = prefault_set.voltages;
  computed_set.currents = prefault_set.currents;
  compute_ux();
  prefault_set.ux = computed_set.ux;
}

void build_prefault_set() { build_balanced_prefault_set(compute_item_ux); }

// Reads computed_set, so the item's fault must be computed first. Earth faults use the faulted
// phase's own angle, two-phase faults that of the difference of both phases; the default serves
// phase A, the three-phase fault and unknown numbers.
float item_reference_angle(int16_t fault) {
  const PhaseSet& u = computed_set.voltages;
  Phasor d{0.0f, 0.0f};
  switch (fault) {
    case 1: return u[1].ang;
    case 2: return u[2].ang;
    case 3: phasor_sub(u[0].mag, u[0].ang, u[1].mag, u[1].ang, &d.mag, &d.ang); return d.ang;
    case 4: phasor_sub(u[1].mag, u[1].ang, u[2].mag, u[2].ang, &d.mag, &d.ang); return d.ang;
    case 5: phasor_sub(u[2].mag, u[2].ang, u[0].mag, u[0].ang, &d.mag, &d.ang); return d.ang;
    default: return u[0].ang;
  }
}

// The order of these calls is the order of the lines in the parameter file, so moving one changes
// which value a stored line belongs to. Trip and close delay share one default.
void add_item_control_fields(std::vector<ParamField>& f, FaultControlSettings& c,
                             double time_limit_default, double delay_default) {
  f.push_back(param_int(&c.start_mode, 0, 1, 0));
  f.push_back(param_int(&c.permanent, 0, 1, 1));
  f.push_back(param_int(&c.pt_position, 0, 1, 0));
  f.push_back(param_float(&c.inception_angle, -360, 360, 0.0));
  f.push_back(param_float(&c.prefault_time, 0.01, 100, 20.0));
  f.push_back(param_float(&c.time_limit, 0.01, 20, time_limit_default));
  f.push_back(param_float(&c.trip_delay, 0, 10, delay_default));
  f.push_back(param_float(&c.close_delay, 0, 10, delay_default));
}

void add_item_contact_fields(std::vector<ParamField>& f, ContactSettings& k) {
  for (int i = 0; i < 3; ++i) f.push_back(param_int(&k.contact_mode[size_t(i)], 0, 2, 1));
  // The reclose contact takes only 0 or 1, while A, B and C also take 2; the timer routine tests
  // for the three-phase mode on those three alone.
  f.push_back(param_int(&k.contact_mode[3], 0, 1, 1));
  f.push_back(param_int(&k.output_mode, 0, 1, 1));
  f.push_back(param_float(&k.output_delay, -20, 20, 0.0));
}
