// The shot after shot state machine of the reclosing timer routine, driven tick by tick
// with contact states set by hand: the cap of the recorded shots, the three-phase trip
// contact, and the row a reclose loads after a conversion.
#include <gtest/gtest.h>

#include "rcl.h"

namespace {

class ShotMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    rcl_load_parameters();
    compute_tick_period_ms();
    init_run_states();
  }

  // The run as the start routine leaves it once the fault is requested.
  void start() {
    compute_all_run_states();
    update_input_enables();
    reset_run_results();
    rcl_clear_results();
    for (int i = 0; i < INPUT_COUNT; ++i) input_states[i] = 0;
    inception_ref_angle = 0.0f;
    run_state = STATE_LOAD;
    live_set = state_table[STATE_LOAD];
    output_enabled = 1;
    state_machine_enabled = 1;
    fault_requested = 1;
    tick();   // at sine phase 0 the closing angle 0 is reached at once
    ASSERT_EQ(run_state, STATE_FAULT);
  }

  void tick() {
    if (run_state >= STATE_FAULT) ++inception_ticks;
    const double t = double(float(double(inception_ticks) * tick_period_ms / 1000.0));
    rcl_after_frame(t, 0.0);
  }

  void run_ms(double ms) {
    for (int n = int(ms / tick_period_ms); n > 0; --n) tick();
  }

  // One shot of the relay: contact A trips and drops, then R pulses.
  void shot() {
    input_states[INPUT_A] = 1;
    run_ms(20);
    input_states[INPUT_A] = 0;
    run_ms(120);
    input_states[INPUT_R] = 1;
    run_ms(20);
    input_states[INPUT_R] = 0;
    run_ms(20);
  }

  static bool same_set(const OutputSet& a, const OutputSet& b) {
    for (int p = 0; p < 3; ++p) {
      if (a.voltages[p].mag != b.voltages[p].mag || a.voltages[p].ang != b.voltages[p].ang ||
          a.currents[p].mag != b.currents[p].mag || a.currents[p].ang != b.currents[p].ang)
        return false;
    }
    return true;
  }
};

TEST_F(ShotMachine, TwelveShotsAreRecordedAndLaterTripsAreNot) {
  scheme_settings.time_limit = 20.0f;
  start();
  for (int n = 1; n <= 12; ++n) shot();
  EXPECT_EQ(shot_index, SHOT_INDEX_MAX);
  float previous = 0.0f;
  for (int n = 1; n <= 12; ++n) {
    const auto t = rcl_shot(n);
    EXPECT_GT(t[SHOT_TRIP_A], previous) << "shot " << n;
    EXPECT_GT(t[SHOT_RECLOSE], t[SHOT_TRIP_A] + 100.0f) << "shot " << n;
    EXPECT_EQ(t[SHOT_TRIP_B], NOT_MEASURED);
    previous = t[SHOT_RECLOSE];
  }
  const ShotTimes before = shot_times;
  // A thirteenth trip is not stamped, and the phase stays in the fault.
  input_states[INPUT_A] = 1;
  run_ms(20);
  EXPECT_EQ(shot_times.times, before.times);
  EXPECT_EQ(read_live_set().currents[0].mag, state_table[STATE_RECLOSED].currents[0].mag);
  EXPECT_GT(read_live_set().currents[0].mag, 4.0f);
  EXPECT_EQ(run_state, STATE_RECLOSED);
}

TEST_F(ShotMachine, ThreePhaseContactCStampsAndOpensEveryPhase) {
  scheme_settings.contacts.contact_mode = {CONTACT_OFF, CONTACT_OFF, CONTACT_THREE_PHASE, 1};
  start();
  run_ms(10);
  input_states[INPUT_C] = 1;
  tick();   // C's tick stamps all three; A and B, looked at before C, open in the next
  tick();
  const auto first = rcl_shot(1);
  EXPECT_GT(first[SHOT_TRIP_A], 0.0f);
  EXPECT_EQ(first[SHOT_TRIP_B], first[SHOT_TRIP_A]);
  EXPECT_EQ(first[SHOT_TRIP_C], first[SHOT_TRIP_A]);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(read_live_set().currents[p].mag, 0.0f) << p;
  // A later shot by contact C as well.
  input_states[INPUT_C] = 0;
  run_ms(120);
  input_states[INPUT_R] = 1;
  run_ms(20);
  EXPECT_EQ(run_state, STATE_RECLOSED);
  EXPECT_GT(read_live_set().currents[0].mag, 4.0f);
  input_states[INPUT_C] = 1;
  tick();
  tick();
  const auto second = rcl_shot(2);
  EXPECT_GT(second[SHOT_TRIP_C], first[SHOT_TRIP_C]);
  EXPECT_EQ(second[SHOT_TRIP_A], second[SHOT_TRIP_C]);
  EXPECT_EQ(second[SHOT_TRIP_B], second[SHOT_TRIP_C]);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(read_live_set().currents[p].mag, 0.0f) << p;
}

TEST_F(ShotMachine, RecloseAfterTheConversionLoadsTheLoadForATransientFault) {
  struct Case {
    int16_t permanent;
    int expected_row;
  };
  for (const Case c : {Case{0, STATE_LOAD}, Case{1, STATE_CONVERSION_AFTER_RECLOSE}}) {
    SCOPED_TRACE(c.permanent ? "permanent" : "transient");
    WholeSchemeSettings& s = scheme_settings;
    s.permanent = c.permanent;
    s.conversion.conversion_on = 1;
    s.conversion.reference = 1;   // after the reclose
    s.conversion.conversion_time = 0.05f;
    s.conversion.fault_type = 4;   // AB
    start();
    shot();   // the first shot: run state 3
    EXPECT_EQ(run_state, STATE_RECLOSED);
    run_ms(40);   // 60 ms after the reclose: the conversion
    EXPECT_EQ(run_state, STATE_CONVERSION_AFTER_RECLOSE);
    EXPECT_TRUE(same_set(read_live_set(), state_table[STATE_CONVERSION_AFTER_RECLOSE]));
    input_states[INPUT_A] = 1;
    run_ms(20);
    EXPECT_EQ(read_live_set().currents[0].mag, 0.0f);   // phase A opened
    input_states[INPUT_A] = 0;
    run_ms(120);
    input_states[INPUT_R] = 1;
    tick();
    EXPECT_EQ(run_state, STATE_CONVERSION_AFTER_RECLOSE);
    EXPECT_TRUE(same_set(read_live_set(), state_table[c.expected_row]));
    EXPECT_EQ(shot_index, 1);
  }
}

TEST_F(ShotMachine, TimeLimitBeforeAnyTripOutputsTheEndRow) {
  scheme_settings.time_limit = 0.1f;
  start();
  run_ms(101);
  EXPECT_EQ(run_state, STATE_END);
  EXPECT_TRUE(same_set(read_live_set(), state_table[STATE_END]));
  for (int n = 1; n <= 12; ++n)
    for (float t : rcl_shot(n)) EXPECT_EQ(t, NOT_MEASURED);
}

}   // namespace
