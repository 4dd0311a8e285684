// qa-dlz: the test items from the check points and the faults, and the fault voltages
// and currents of an item from the element's operating formula.
//
// The element operates when the change of its operating voltage Uop = U - I' x DZset
// exceeds the pre-fault voltage. An item puts the loop voltage in phase with the
// pre-fault voltage and the loop current behind it by the setting's angle, so the fault
// voltage  Up = (1 + K) I |DZset| + (1 - 1.05 m) Un  (single phase)  gives a change of
// 1.05 m Un: the boundary lies at m = 1 / 1.05, points above it are inside.
#include <algorithm>
#include <cmath>

#include "dlz.h"

DeltaZSettings deltaz_settings{};
float deltaz_ucalc = 0.0f;

namespace {

constexpr double DEG = PI / 180.0;
constexpr float SQRT3 = 1.732f;

// One correction each way, on the angle truncated to a 16-bit integer.
float tidy_angle(float a) {
  const double t = std::trunc(double(a));
  if (t <= -360.0) return a + 360.0f;
  if (t >= 360.0) return a - 360.0f;
  return a;
}

}   // namespace

Phasor deltaz_3u0_of(const PhaseSet& u) {
  double re = 0.0, im = 0.0;
  for (int p = 0; p < 3; ++p) {
    re += u[p].mag * std::cos(u[p].ang * DEG);
    im += u[p].mag * std::sin(u[p].ang * DEG);
  }
  const double mag = std::sqrt(re * re + im * im);
  double ang = 0.0;
  // Rounding can put im / mag a little beyond 1.
  if (mag != 0.0) ang = std::asin(std::clamp(im / mag, -1.0, 1.0)) / DEG;
  if (re < 0.0) ang = im > 0.0 ? 180.0 - ang : -180.0 - ang;
  return Phasor{float(mag), float(ang)};
}

void deltaz_compute_3u0() { computed_set.ux = deltaz_3u0_of(computed_set.voltages); }

void deltaz_build_prefault_set() { build_balanced_prefault_set(deltaz_compute_3u0); }

void deltaz_build_item_list() {
  ItemSettings& s = item_settings;
  // Only the four check points exist in this program.
  for (int k = DELTAZ_POINT_COUNT; k < TEST_POINT_COUNT; ++k) s.test_points[size_t(k)] = {0.0f, 0};
  item_count = 0;
  for (int i = 0; i < DELTAZ_POINT_COUNT; ++i) {
    if (s.test_points[size_t(i)].enabled != 1) continue;
    for (int j = 0; j < ITEM_FAULT_COUNT; ++j) {
      if (s.fault_choices[size_t(j)].selected != 1) continue;
      ++item_count;
      test_items[size_t(item_count)] = TestItem{int16_t(i), int16_t(j)};
    }
  }
  // The results stay: they belong to the run that made them (a run start clears them).
}

float deltaz_item_m(int16_t n) {
  if (!item_number_valid(n)) return 0.0f;
  return item_settings.test_points[size_t(test_items[size_t(n)].point)].multiple;
}

void deltaz_compute_item_fault(int16_t n) {
  const ItemSettings& s = item_settings;
  const DeltaZSettings& d = deltaz_settings;
  computed_set.voltages = prefault_set.voltages;
  computed_set.currents = prefault_set.currents;
  deltaz_ucalc = 0.0f;
  if (!item_number_valid(n)) {
    deltaz_compute_3u0();
    return;
  }
  const int f = test_items[size_t(n)].fault;
  const float m = deltaz_item_m(n);
  const bool forward = s.fault_choices[size_t(f)].direction != FAULT_REVERSE;
  const float turn = forward ? 0.0f : 180.0f;
  const float I = d.current, z = d.dzset.mag, za = d.dzset.ang, K = d.k;
  const float un = s.model.rated_voltage;
  PhaseSet& v = computed_set.voltages;
  PhaseSet& c = computed_set.currents;

  if (f <= 2) {
    deltaz_ucalc = forward ? (1.0f + K) * I * z + (1.0f - 1.05f * m) * un : 0.0f;
    v[f] = Phasor{deltaz_ucalc, prefault_set.voltages[f].ang};
    c[f] = Phasor{I, v[f].ang - za + turn};
  } else if (f <= 5) {
    const int first = f - 3, second = (first + 1) % 3, healthy = (first + 2) % 3;
    deltaz_ucalc = forward ? 2.0f * I * z + (1.0f - 1.05f * m) * SQRT3 * un : 0.0f;
    const Phasor uh = prefault_set.voltages[healthy];
    const float va = uh.ang - 90.0f;
    Phasor a{}, b{};
    phasor_add(-uh.mag, uh.ang, deltaz_ucalc, va, &a.mag, &a.ang);
    phasor_add(-uh.mag, uh.ang, -deltaz_ucalc, va, &b.mag, &b.ang);
    a.mag /= 2.0f;
    b.mag /= 2.0f;
    v[first] = a;
    v[second] = b;
    c[first] = Phasor{I, va - za + turn};
    c[second] = Phasor{I, va - za - 180.0f + turn};
  } else {
    deltaz_ucalc = forward ? SQRT3 * I * z + (1.0f - 1.05f * m) * un * SQRT3 : 0.0f;
    for (int p = 0; p < 3; ++p) {
      v[p] = Phasor{deltaz_ucalc / SQRT3, prefault_set.voltages[p].ang};
      c[p] = Phasor{I, v[p].ang - za + turn};
    }
  }
  for (int p = 0; p < 3; ++p) {
    v[p].ang = tidy_angle(v[p].ang);
    c[p].ang = tidy_angle(c[p].ang);
  }
  deltaz_compute_3u0();
}
