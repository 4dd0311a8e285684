// The operating formula of the variation-impedance items, checked against what the
// element measures: for every fault type the change of the operating voltage
// Uop = U - I' x DZset from its pre-fault value, computed here with std::complex, must
// be 1.05 x m times the pre-fault loop voltage, with the loop voltage in phase with the
// pre-fault one. Also the item list order, the reverse faults, 3U0, the angle tidy-up
// and the tripped phase.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "dlz.h"

namespace {

using C = std::complex<double>;
constexpr double DEG = 3.14159265358979 / 180.0;

C phasor(const Phasor& p) { return std::polar(double(p.mag), p.ang * DEG); }

// Only check point `point` (0..3) with m and only fault `fault`, direction `dir`.
void one_item(int point, float m, int fault, int16_t dir = FAULT_FORWARD) {
  deltaz_default_settings();
  for (int i = 0; i < DELTAZ_POINT_COUNT; ++i) item_settings.test_points[size_t(i)].enabled = 0;
  item_settings.test_points[size_t(point)] = {m, 1};
  for (auto& f : item_settings.fault_choices) f.selected = 0;
  item_settings.fault_choices[size_t(fault)] = {dir, 1};
  deltaz_build_prefault_set();
  deltaz_build_item_list();
  ASSERT_EQ(item_count, 1);
  deltaz_compute_item_fault(1);
}

struct Loop {
  C u, i;   // loop voltage and the current that the element multiplies by DZset
};

// The element's loop of fault f from a set: earth loops U_p and I_p + K x 3I0, phase loops
// U_p - U_q and I_p - I_q; the three-phase fault is measured on loop A-E.
Loop loop_of(const OutputSet& s, int f, double K) {
  C u[3], i[3];
  for (int p = 0; p < 3; ++p) {
    u[p] = phasor(s.voltages[p]);
    i[p] = phasor(s.currents[p]);
  }
  const C i0x3 = i[0] + i[1] + i[2];
  if (f <= 2) return {u[f], i[f] + K * i0x3};
  if (f <= 5) {
    const int a = f - 3, b = (a + 1) % 3;
    return {u[a] - u[b], i[a] - i[b]};
  }
  return {u[0], i[0] + K * i0x3};
}

TEST(OperatingFormula, ChangeOfOperatingVoltageIs105mTimesThePrefaultLoopVoltage) {
  const float ms[] = {0.9f, 1.0f / 1.05f, 1.1f, 1.2f};
  for (int f = 0; f < ITEM_FAULT_COUNT; ++f) {
    for (float m : ms) {
      SCOPED_TRACE("fault " + std::to_string(f) + " m " + std::to_string(m));
      one_item(2, m, f);
      const double K = deltaz_settings.k;
      const C z = phasor(Phasor{deltaz_settings.dzset.mag, deltaz_settings.dzset.ang});
      const Loop pre = loop_of(prefault_set, f, K);
      const Loop flt = loop_of(computed_set, f, K);
      const C uop_pre = pre.u;   // no current before the fault
      const C uop = flt.u - flt.i * z;
      const double change = std::abs(uop - uop_pre);
      EXPECT_NEAR(change, 1.05 * m * std::abs(pre.u), 2e-4 * std::abs(pre.u));
      // The fault loop voltage lies in phase with the pre-fault one, so the element's
      // boundary is a reach along the setting's angle.
      EXPECT_NEAR(std::arg(flt.u / pre.u), 0.0, 1e-4);
      EXPECT_NEAR(std::arg(flt.u / flt.i) / DEG, deltaz_settings.dzset.ang, 1e-3);
      // The healthy phases keep Un and no current.
      for (int p = 0; p < 3; ++p) {
        const bool faulted =
            f == 6 || (f <= 2 && p == f) || (f >= 3 && f <= 5 && p != (f - 3 + 2) % 3);
        if (faulted) continue;
        EXPECT_FLOAT_EQ(computed_set.voltages[p].mag, item_settings.model.rated_voltage);
        EXPECT_FLOAT_EQ(computed_set.currents[p].mag, 0.0f);
      }
      // Ucalc is the loop voltage (Up, or Upp for the phase-phase and three-phase faults).
      const double expected_ucalc =
          f <= 2 || f == 6 ? std::abs(flt.u) * (f == 6 ? 1.732 : 1.0) : std::abs(flt.u);
      EXPECT_NEAR(deltaz_ucalc, expected_ucalc, 1e-3);
      // Ux is 3U0 of the computed voltages.
      const C u0x3 = phasor(computed_set.voltages[0]) + phasor(computed_set.voltages[1]) +
                     phasor(computed_set.voltages[2]);
      EXPECT_NEAR(std::abs(phasor(computed_set.ux) - u0x3), 0.0, 1e-3);
    }
  }
}

TEST(OperatingFormula, DefaultSettingsGiveTheKnownVoltages) {
  // 1.67 x 5 x 4.3 = 35.905 V: m = 0.9 adds 0.055 Un, m = 1.2 takes 0.26 Un off;
  // m = 1 / 1.05 leaves (1 + K) I |DZset| and 2 I |DZset|.
  struct Row {
    float m;
    int fault;
    double ucalc;
  };
  const Row rows[] = {
      {0.9f, 0, 35.905 + 0.055 * 57.735},
      {1.2f, 1, 35.905 - 0.26 * 57.735},
      {1.0f / 1.05f, 2, 35.905},
      {1.0f / 1.05f, 3, 43.0},
      {1.1f, 5, 43.0 - 0.155 * 1.732 * 57.735},
      {0.9f, 6, 1.732 * 21.5 + 0.055 * 57.735 * 1.732},
  };
  for (const Row& r : rows) {
    one_item(0, r.m, r.fault);
    EXPECT_NEAR(deltaz_ucalc, r.ucalc, 2e-3) << "fault " << r.fault << " m " << r.m;
  }
}

TEST(OperatingFormula, ReverseFaultsGiveNoLoopVoltageAndTurnedCurrents) {
  for (int f = 0; f < ITEM_FAULT_COUNT; ++f) {
    SCOPED_TRACE("fault " + std::to_string(f));
    one_item(1, 1.1f, f, FAULT_FORWARD);
    const OutputSet forward = computed_set;
    one_item(1, 1.1f, f, FAULT_REVERSE);
    EXPECT_EQ(deltaz_ucalc, 0.0f);
    const Loop loop = loop_of(computed_set, f, deltaz_settings.k);
    EXPECT_NEAR(std::abs(loop.u), 0.0, 1e-3);
    for (int p = 0; p < 3; ++p) {
      EXPECT_FLOAT_EQ(computed_set.currents[p].mag, forward.currents[p].mag);
      if (forward.currents[p].mag == 0.0f) continue;
      EXPECT_NEAR(std::abs(phasor(computed_set.currents[p]) + phasor(forward.currents[p])), 0.0,
                  1e-4);
    }
    if (f >= 3 && f <= 5) {
      // Both faulted phases at -Uh / 2.
      const int h = (f - 3 + 2) % 3;
      const C half = -phasor(prefault_set.voltages[h]) / 2.0;
      EXPECT_NEAR(std::abs(phasor(computed_set.voltages[f - 3]) - half), 0.0, 1e-4);
      EXPECT_NEAR(std::abs(phasor(computed_set.voltages[(f - 2) % 3]) - half), 0.0, 1e-4);
    }
  }
}

TEST(OperatingFormula, AnglesAreTidiedIntoOneTurn) {
  // DZset at -350 degrees: the C-E current would lie at 120 + 350 = 470 degrees.
  one_item(0, 1.1f, 2);
  deltaz_settings.dzset.ang = -350.0f;
  deltaz_compute_item_fault(1);
  EXPECT_FLOAT_EQ(computed_set.currents[2].ang, 110.0f);
  // The reverse A-E current at 0 + 350 + 180 = 530 degrees takes one correction only.
  item_settings.fault_choices[0] = {FAULT_REVERSE, 1};
  item_settings.fault_choices[2].selected = 0;
  deltaz_build_item_list();
  deltaz_compute_item_fault(1);
  EXPECT_FLOAT_EQ(computed_set.currents[0].ang, 170.0f);
}

TEST(Items, CheckPointFirstFaultSecondAndNoneWithoutSelection) {
  deltaz_default_settings();
  deltaz_build_prefault_set();
  item_results[114].values.fill(5.0f);
  deltaz_build_item_list();
  // m 0.9, 1.1, 1.2 on; A-E, AB, ABC selected.
  ASSERT_EQ(item_count, 9);
  const int points[9] = {0, 0, 0, 2, 2, 2, 3, 3, 3};
  const int faults[9] = {0, 3, 6, 0, 3, 6, 0, 3, 6};
  for (int n = 1; n <= 9; ++n) {
    EXPECT_EQ(test_items[size_t(n)].point, points[n - 1]) << n;
    EXPECT_EQ(test_items[size_t(n)].fault, faults[n - 1]) << n;
  }
  // The results of a run stay when the list is built again; only a new run clears them.
  EXPECT_FLOAT_EQ(item_results[114].values[0], 5.0f);
  clear_item_results(1, ITEM_RESULT_ROWS - 1);
  for (auto& f : item_settings.fault_choices) f.selected = 0;
  deltaz_build_item_list();
  EXPECT_EQ(item_count, 0);
  deltaz_compute_item_fault(1);   // not on the list: the pre-fault set
  EXPECT_FLOAT_EQ(computed_set.voltages[0].mag, item_settings.model.rated_voltage);
  EXPECT_NEAR(computed_set.ux.mag, 0.0f, 1e-4f);
}

TEST(OpenPhase, TrippedPhaseWithThePtOnEitherSide) {
  one_item(3, 1.2f, 0);
  for (int16_t pt : {int16_t(0), int16_t(1)}) {
    item_settings.control.pt_position = pt;
    fault_output_set = computed_set;
    const float angle = fault_output_set.currents[0].ang;
    deltaz_open_phase(0);
    EXPECT_EQ(fault_output_set.currents[0].mag, 0.0f);
    EXPECT_EQ(fault_output_set.currents[0].ang, angle);
    const C expected_a = pt == 1 ? C(0.0) : phasor(prefault_set.voltages[0]);
    EXPECT_NEAR(std::abs(phasor(fault_output_set.voltages[0]) - expected_a), 0.0, 1e-4);
    const C sum = phasor(fault_output_set.voltages[0]) + phasor(fault_output_set.voltages[1]) +
                  phasor(fault_output_set.voltages[2]);
    EXPECT_NEAR(std::abs(phasor(fault_output_set.ux) - sum), 0.0, 1e-3) << "PT " << pt;
  }
}

}   // namespace
