// The item rules where a whole run on the bench would not show a fault clearly: the
// item list and its order, the Ux rule over its sources, the fault quantities of an item,
// and the tick at which the timer routine starts the fault.
#include <gtest/gtest.h>

#include <cmath>

#include "ds.h"
#include "item_port_test_set.h"

namespace {

void defaults() {
  item_settings = ItemSettings{};
  dist_default_settings();
  build_prefault_set();
  build_item_list();
}

TEST(ItemList, DefaultsGiveTwentyOneItemsInPointOrder) {
  defaults();
  ASSERT_EQ(item_count, 21);
  // Zone I points 0.70, 0.95, 1.05; zones II and III 0.95, 1.05; each with A-E, AB, ABC.
  const TestItem expected[] = {{0, 0}, {0, 3}, {0, 6}, {1, 0}, {1, 3},  {1, 6},  {3, 0},
                               {3, 3}, {3, 6}, {5, 0}, {5, 3}, {5, 6},  {7, 0},  {7, 3},
                               {7, 6}, {9, 0}, {9, 3}, {9, 6}, {11, 0}, {11, 3}, {11, 6}};
  for (int n = 1; n <= 21; ++n) {
    EXPECT_EQ(test_items[size_t(n)].point, expected[n - 1].point) << n;
    EXPECT_EQ(test_items[size_t(n)].fault, expected[n - 1].fault) << n;
  }
}

TEST(ItemList, AllPointsAndFaultsAndFlagsOtherThanOne) {
  defaults();
  for (auto& p : item_settings.test_points) p.enabled = 1;
  for (auto& f : item_settings.fault_choices) f.selected = 1;
  item_results[114].values.fill(5.0f);
  build_item_list();
  EXPECT_EQ(item_count, 112);
  EXPECT_EQ(test_items[1].point, 0);
  EXPECT_EQ(test_items[1].fault, 0);
  EXPECT_EQ(test_items[7].fault, 6);
  EXPECT_EQ(test_items[8].point, 1);
  EXPECT_EQ(test_items[8].fault, 0);
  EXPECT_EQ(test_items[112].point, 15);
  // The results of a run stay when the list is built again; only a new run clears them.
  EXPECT_EQ(item_results[114].values[0], 5.0f);
  clear_item_results(1, ITEM_RESULT_ROWS - 1);
  // Only a flag of exactly 1 counts.
  item_settings.test_points[0].enabled = 2;
  item_settings.fault_choices[6].selected = -1;
  build_item_list();
  EXPECT_EQ(item_count, 15 * 6);
  EXPECT_EQ(test_items[1].point, 1);
  for (auto& p : item_settings.test_points) p.enabled = 0;
  build_item_list();
  EXPECT_EQ(item_count, 0);
}

TEST(ItemFault, ZoneImpedanceByFaultKind) {
  defaults();
  ItemSettings& s = item_settings;
  s.zones.earth[0] = {2.0f, 80.0f};
  s.zones.phase[0] = {4.0f, 70.0f};
  s.test_points[1] = {0.95f, 1};
  for (auto& f : s.fault_choices) f.selected = 0;
  s.fault_choices[1].selected = 1;   // B-E
  s.fault_choices[5].selected = 1;   // C-A
  for (auto& p : s.test_points) p.enabled = 0;
  s.test_points[1].enabled = 1;
  build_item_list();
  ASSERT_EQ(item_count, 2);
  EXPECT_NEAR(item_impedance(1), 1.9f, 1e-5);
  EXPECT_NEAR(item_impedance(2), 3.8f, 1e-5);

  // The constant-current model at 10 A: the faulted phase carries the zone current.
  // B-E at Zl = 1.9 ohm / 80 degrees, KL = 0.67: Ib = 10 A lagging Eb by 80 degrees
  // (-200), Ub = 10 x 1.9 x 1.67 = 31.73 V at Eb's angle; A and C at the rated voltage,
  // no current.
  const auto expect_set = [](const char* what, const std::array<Phasor, 3>& u,
                             const std::array<Phasor, 3>& i) {
    for (int p = 0; p < 3; ++p) {
      SCOPED_TRACE(testing::Message() << what << " phase " << p);
      EXPECT_NEAR(computed_set.voltages[p].mag, u[size_t(p)].mag, 1e-3);
      EXPECT_NEAR(std::remainder(computed_set.voltages[p].ang - u[size_t(p)].ang, 360.0f), 0.0f,
                  1e-2);
      EXPECT_NEAR(computed_set.currents[p].mag, i[size_t(p)].mag, 1e-3);
      if (i[size_t(p)].mag > 0) {
        EXPECT_NEAR(std::remainder(computed_set.currents[p].ang - i[size_t(p)].ang, 360.0f), 0.0f,
                    1e-2);
      }
    }
  };
  compute_zone_item_fault(1);
  expect_set("B-E", {{{57.735f, 0.0f}, {31.73f, -120.0f}, {57.735f, 120.0f}}},
             {{{0.0f, 0.0f}, {10.0f, -200.0f}, {0.0f, 0.0f}}});
  // C-A at Zl = 3.8 ohm / 70 degrees: Ic = 10 A lagging Ec - Ea (100 V / 150) by 70
  // degrees (80), Ia = -Ic; Uc,a = (Ec + Ea)/2 +- Ic Zl = 47.7214 V / 112.777 and / 7.223.
  compute_zone_item_fault(2);
  expect_set("C-A", {{{47.7214f, 7.2229f}, {57.735f, -120.0f}, {47.7214f, 112.7771f}}},
             {{{10.0f, -100.0f}, {0.0f, 0.0f}, {10.0f, 80.0f}}});
}

TEST(ItemUx, EverySource) {
  defaults();
  struct Row {
    int16_t source;
    float mag, ang;
  } table[] = {
      {UX_PLUS_3U0, 22.3607f, -63.4349f},
      {UX_MINUS_3U0, 22.3607f, 116.5651f},
      {UX_PLUS_3U0_SQRT3, 38.7298f, -63.4349f},
      {UX_MINUS_3U0_SQRT3, 38.7298f, 116.5651f},
      {UX_PHASE_A, 10.0f, 0.0f},
      {UX_PHASE_B, 20.0f, -90.0f},
      {UX_PHASE_C, 0.0f, 0.0f},
      {UX_ARBITRARY, 12.5f, 33.0f},
      {9, 1.0f, 2.0f},   // an unknown source leaves Ux as it was
  };
  item_settings.ux_magnitude = 12.5f;
  item_settings.ux_angle = 33.0f;
  for (const Row& r : table) {
    item_settings.ux_source = r.source;
    computed_set.voltages[0] = {10.0f, 0.0f};
    computed_set.voltages[1] = {20.0f, -90.0f};
    computed_set.voltages[2] = {0.0f, 0.0f};
    computed_set.ux = {1.0f, 2.0f};
    compute_item_ux();
    EXPECT_NEAR(computed_set.ux.mag, r.mag, 1e-3) << r.source;
    EXPECT_NEAR(computed_set.ux.ang, r.ang, 1e-3) << r.source;
  }
}

TEST(ItemUx, ClampOnlyForTheZeroSequenceSources) {
  defaults();
  // |3U0| = 50 V: times sqrt 3 is 86.6 V, clamped to 75 V.
  computed_set.voltages[0] = {50.0f, 30.0f};
  computed_set.voltages[1] = {0.0f, 0.0f};
  computed_set.voltages[2] = {0.0f, 0.0f};
  item_settings.ux_source = UX_PLUS_3U0_SQRT3;
  compute_item_ux();
  EXPECT_FLOAT_EQ(computed_set.ux.mag, 75.0f);
  EXPECT_NEAR(computed_set.ux.ang, 30.0f, 1e-3);
  computed_set.voltages[0] = {80.0f, 30.0f};
  item_settings.ux_source = UX_PHASE_A;
  compute_item_ux();
  EXPECT_FLOAT_EQ(computed_set.ux.mag, 80.0f);
  // Balanced rated voltages: the pre-fault 3U0 is practically 0, a phase source the phase.
  item_settings.ux_source = UX_PLUS_3U0;
  build_prefault_set();
  EXPECT_LT(prefault_set.ux.mag, 1e-3);
  item_settings.ux_source = UX_PHASE_C;
  build_prefault_set();
  EXPECT_NEAR(prefault_set.ux.mag, 57.735f, 1e-3);
  EXPECT_NEAR(prefault_set.ux.ang, 120.0f, 1e-3);
}

// ---- the fault start in the timer routine ------------------------------------------------

class Inception : public ::testing::Test {
 protected:
  void SetUp() override {
    defaults();
    install_item_program(dist_program);
    compute_tick_period_ms();
    output_seconds = 0;
    output_ticks = 0;
    item_state = ITEM_PREFAULT;
    fault_requested = 0;
    inception_ticks = 0;
    output_enabled = 1;
    sequence_enabled = 1;
  }
  void TearDown() override {
    output_enabled = 0;
    sequence_enabled = 0;
    fault_requested = 0;
  }
  // The wave angle (reference + sine phase) of the tick in progress, in -180..180.
  static double wave_angle(float ref, uint32_t tick) {
    double a = ref + double(tick) * 50.0 * 360.0 * tick_period_ms / 1000.0;
    a = std::fmod(a, 360.0);
    if (a > 180.0) a -= 360.0;
    return a;
  }
};

TEST_F(Inception, FaultStartsAtTheFirstTickWithinOneSampleOfTheAngle) {
  struct Row {
    float ref, angle;
  } table[] = {{0.0f, 0.0f},    {0.0f, 90.0f},  {-120.0f, 0.0f},
               {30.0f, -90.0f}, {0.0f, 270.0f}, {150.0f, 359.0f}};
  for (const Row& r : table) {
    SetUp();
    item_settings.control.inception_angle = r.angle;
    fault_output_set = prefault_set;
    fault_output_set.currents[0] = {10.0f, 0.0f};
    inception_ref_angle = r.ref;
    // Ten ticks before the request run no fault.
    for (int k = 0; k < 10; ++k) item_timer_isr();
    ASSERT_EQ(int(item_state), ITEM_PREFAULT);
    fault_requested = 1;
    uint32_t tick = 0;
    for (int k = 0; k < 200 && item_state == ITEM_PREFAULT; ++k) {
      tick = read_output_tick_count();
      item_timer_isr();
    }
    ASSERT_EQ(int(item_state), ITEM_FAULT) << r.ref << " " << r.angle;
    double target = std::fmod(double(r.angle), 360.0);
    if (target > 180.0) target -= 360.0;
    auto off = [&](uint32_t t) {
      double d = wave_angle(r.ref, t) - target;
      d = std::fmod(d + 540.0, 360.0) - 180.0;
      return std::fabs(d);
    };
    EXPECT_LE(off(tick), 4.7368421 + 1e-6) << r.ref << " " << r.angle;
    EXPECT_GT(off(tick - 1), 4.7368421) << "a tick earlier was already close enough";
    // The starting tick counts as fault time but its sample still carries the pre-fault set.
    EXPECT_EQ(uint32_t(inception_ticks), 1u);
    EXPECT_EQ(sample_frame[CH_IA], ZERO_WORD);
  }
}

// ---- a three-phase trip contact ------------------------------------------------------------

// Whichever of A, B, C is the three-phase trip contact, the three phase currents go to
// zero in the same frame of the test set (trip delay 0: in the tick the trip is seen).
TEST(ThreePhaseTripContact, OpensAllThreePhasesInTheSameFrame) {
  for (int contact = 0; contact < 3; ++contact) {
    defaults();
    install_item_program(dist_program);
    item_test::PortTestSet bench_set;
    compute_tick_period_ms();
    item_settings.control.trip_delay = 0.0f;
    item_settings.contacts.contact_mode = {CONTACT_OFF, CONTACT_OFF, CONTACT_OFF, 1};
    item_settings.contacts.contact_mode[size_t(contact)] = CONTACT_THREE_PHASE;
    update_item_input_enables();
    // An ABC fault of 5 A in every phase.
    fault_output_set = prefault_set;
    for (int p = 0; p < 3; ++p) fault_output_set.currents[size_t(p)] = {5.0f, -90.0f - 120.0f * p};
    inception_ref_angle = 0.0f;
    output_seconds = 0;
    output_ticks = 0;
    item_state = ITEM_PREFAULT;
    inception_ticks = 0;
    watch_stage = 0;
    breaker_event_time = -10.0f;
    item_trip_times.fill(NOT_MEASURED);
    second_trip_times.fill(NOT_MEASURED);
    for (auto& c : trip_delay_ticks) c = 0;
    output_enabled = 1;
    sequence_enabled = 1;
    for (int k = 0; k < 4; ++k) item_timer_isr();
    fault_requested = 1;
    for (int k = 0; k < 200 && item_state == ITEM_PREFAULT; ++k) item_timer_isr();
    ASSERT_EQ(int(item_state), ITEM_FAULT);
    for (int k = 0; k < 40; ++k) item_timer_isr();
    bench_set.close(contact);
    for (int k = 0; k < 40; ++k) item_timer_isr();
    output_enabled = 0;
    sequence_enabled = 0;
    fault_requested = 0;

    const auto frames = bench_set.set.frames();
    const long a = item_test::PortTestSet::zero_from(frames, CH_IA);
    // Opened within the 40 frames after the contact closed.
    ASSERT_GE(a, long(frames.size()) - 40) << "contact " << contact << ": phase A open";
    EXPECT_EQ(item_test::PortTestSet::zero_from(frames, CH_IB), a) << "contact " << contact;
    EXPECT_EQ(item_test::PortTestSet::zero_from(frames, CH_IC), a) << "contact " << contact;
    EXPECT_EQ(item_trip_times[0], item_trip_times[2]) << "contact " << contact;
  }
}

TEST(ResultZone, JudgedFromTheLastTrippedPhaseAgainstTheZoneTimes) {
  defaults();
  completed_items = 0;
  // Item 2 is AB at 0.70 x Z1 (phase-phase times 0, 0.8, 1.5, 10 s).
  struct Row {
    float a, b, c;
    int zone;
  } table[] = {{25.0f, 900.0f, NOT_MEASURED, 2},
               {25.0f, NOT_MEASURED, NOT_MEASURED, 1},
               {1500.0f, 1500.0f, 1500.0f, 3},
               {10000.0f, NOT_MEASURED, NOT_MEASURED, 4},
               {NOT_MEASURED, NOT_MEASURED, NOT_MEASURED, 0},
               {799.9f, 0.0f, 0.0f, 1}};
  for (const Row& r : table) {
    item_results[2].values = {r.a, r.b, r.c, 600.0f, NOT_MEASURED};
    EXPECT_EQ(dist_judged_zone(2), r.zone) << r.a << " " << r.b << " " << r.c;
  }
}

}   // namespace
