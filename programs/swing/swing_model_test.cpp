// The two-source model: the K-point quantities, the angle range and the power angle at
// the fault instant, against hand calculations.
#include <gtest/gtest.h>

#include <cmath>

#include "frame_test_support.h"
#include "swing.h"

namespace {

class SwingModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_test::start_pc();
    compute_tick_period_ms();
    saved_ = swing_settings;
    swing_sum_impedances();
  }
  void TearDown() override { swing_settings = saved_; }
  SwingSettings saved_{};
};

TEST_F(SwingModelTest, KPointAtZeroAndAtTheElectricalCentre) {
  // delta 0 with rho 1: no current, Uk = En at 0.
  swing_k_point_at_angle(0.0f);
  EXPECT_NEAR(k_point_sets.currents[0].mag, 0.0f, 1e-4);
  EXPECT_NEAR(k_point_sets.voltages[0].mag, 57.735f, 1e-3);
  EXPECT_NEAR(k_point_sets.voltages[0].ang, 0.0f, 1e-3);
  // delta 180: I = 2 En / |Zsum| = 2 x 57.735 / 4, Uk = En (1 - 2 |Zln| / |Zsum|) = 0.
  swing_k_point_at_angle(180.0f);
  EXPECT_NEAR(k_point_sets.currents[0].mag, 28.8675f, 1e-3);
  EXPECT_NEAR(k_point_sets.voltages[0].mag, 0.0f, 1e-3);
  // Zl 2: Uk = En (1 - 2 x 3 / 5) magnitude 0.2 En.
  swing_settings.zl.mag = 2.0f;
  swing_sum_impedances();
  swing_k_point_at_angle(180.0f);
  EXPECT_NEAR(k_point_sets.voltages[0].mag, 0.2f * 57.735f, 1e-3);
  EXPECT_NEAR(k_point_sets.voltages[1].ang - k_point_sets.voltages[0].ang, -120.0f, 1e-3);
  EXPECT_NEAR(k_point_sets.voltages[2].ang - k_point_sets.voltages[0].ang, -240.0f, 1e-3);
}

TEST_F(SwingModelTest, PreSwingStateAndExtremesOverTheRange) {
  swing_settings.start_angle = 90.0f;
  swing_compute_preswing();
  // Ik0 = (j En - En) / 4j: |Ik0| = sqrt(2) En / 4.
  EXPECT_NEAR(ik0.mag, std::sqrt(2.0f) * 57.735f / 4.0f, 1e-3);
  swing_k_point_at_angle(90.0f);
  EXPECT_NEAR(uk0.mag, k_point_sets.voltages[0].mag, 1e-3);
  EXPECT_NEAR(preswing_sets.currents[2].ang - preswing_sets.currents[0].ang, 120.0f, 1e-3);
  // A full rotation passes 180 degrees: the largest current and the smallest voltage.
  EXPECT_NEAR(ik_max, 28.8675f, 1e-2);
  EXPECT_NEAR(uk_min, 0.0f, 0.1f);
  EXPECT_NEAR(uk_max, 57.735f, 1e-2);
}

TEST_F(SwingModelTest, SwingingRangeAndTheAngleAtTheFault) {
  struct Case {
    int16_t mode;
    float start, end, ts, fault_time;
    double angle;
  };
  const Case cases[] = {
      {SWING_ROTATING, 0, 360, 0.2f, 0.4f, 0.0},       // an exact multiple of Ts
      {SWING_ROTATING, 30, 360, 0.2f, 0.25f, 120.0},   // a quarter period on
      {SWING_SWINGING, 0, 145, 0.2f, 0.3f, 145.0},     // 1.5 Ts: the turning point
      {SWING_SWINGING, 0, 145, 0.2f, 0.35f, 72.5},     // 1.75 Ts: half way back
      {SWING_SWINGING, 30, 10, 1.0f, 0.25f, 200.0},    // 30 up to 370
  };
  for (const Case& c : cases) {
    swing_settings.swing_mode = c.mode;
    swing_settings.start_angle = c.start;
    swing_settings.end_angle = c.end;
    swing_settings.ts = c.ts;
    swing_settings.fault_time = c.fault_time;
    EXPECT_NEAR(swing_fault_angle(), c.angle, 0.01)
        << c.start << " " << c.end << " " << c.fault_time;
  }
  double lower = 0, upper = 0, per = 0;
  swing_angle_range(&lower, &upper, &per);
  EXPECT_DOUBLE_EQ(lower, 30.0);
  EXPECT_DOUBLE_EQ(upper, 370.0);
  EXPECT_DOUBLE_EQ(per, 680.0);
}

TEST_F(SwingModelTest, FaultSetsTurnWithThePowerAngleAndUnknownTypesGiveZero) {
  swing_settings.fault_time = 0.05f;   // a quarter of the 0.2 s period: 90 degrees
  swing_settings.fault_type = 0;
  swing_compute_fault();
  const PhaseSet turned = fault_sets.currents;
  swing_settings.fault_time = 0.0f;
  swing_compute_fault();
  EXPECT_NEAR(turned[0].ang - fault_sets.currents[0].ang, 90.0f, 0.01);
  EXPECT_NEAR(turned[0].mag, fault_sets.currents[0].mag, 1e-4);
  // A-E from source M, both impedances with the factor K: I = E / ((Zm + Zkf) (1 + K)).
  EXPECT_NEAR(fault_sets.currents[0].mag, 57.735f / (2.5f * 1.67f), 0.01);
  swing_settings.fault_type = 10;
  swing_compute_fault();
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(fault_sets.currents[p].mag, 0.0f);
    EXPECT_EQ(fault_sets.voltages[p].mag, 0.0f);
  }
}

TEST_F(SwingModelTest, TheImpedanceAtKLiesOnTheBisectorForEqualSources) {
  swing_settings.zl.mag = 2.0f;
  swing_sum_impedances();
  for (double delta : {30.0, 90.0, 180.0, 270.0}) {
    const Complex z = swing_impedance_at(delta);
    EXPECT_NEAR(z.im, 0.5f, 1e-3) << delta;   // (Zln - Zm) / 2 = (3j - 2j) / 2
    EXPECT_NEAR(z.re, 2.5 / std::tan(delta * 3.1415926 / 360.0), 1e-3) << delta;
  }
}

}   // namespace
