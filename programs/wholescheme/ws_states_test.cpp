// The run-state model and the contact logic of one tick, where a whole run on the bench
// would not show a fault clearly: Ux over its ten sources, the synchro-check voltage,
// the derived states, the output-limit check, and the tick-exact windows of the timer
// routine (debounce, trip delay, reclose and second-trip holds).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "pc/gfx.h"
#include "scenario.h"
#include "ws.h"

namespace {

struct Expect {
  int16_t source;
  float mag, ang;
};

void default_settings() {
  WholeSchemeSettings& s = scheme_settings;
  s = WholeSchemeSettings{};
  s.zd = {1.0f, 90.0f};
  s.multiple = 0.95f;
  s.zl = {0.95f, 90.0f};
  s.fault_type = 1;
  s.fault_current = 5.0f;
  s.fault_voltage = 25.0f;
  s.permanent = 1;
  s.tau = 0.1f;
  s.load_angle = 30.0f;
  s.time_limit = 5.0f;
  s.conversion = {0, 1, 0.1f, {0.95f, 90.0f}, 1, 0, 5.0f, 25.0f};
  s.contacts = {{1, 1, 1, 1}, 0, 1, 0.0f};
  s.model = {2, 57.735f, 50.0f, {0, 0}, {0.67f, 0}, {0.67f, 0}};
}

TEST(StateUx, EveryUxSourceOnAnUnbalancedSet) {
  default_settings();
  // Ua 10 V at 0, Ub 20 V at -90, Uc 0: the vector sum is 22.361 V at -63.435 degrees.
  const Expect table[] = {
      {0, 22.3607f, -63.4349f}, {1, 22.3607f, 116.5651f}, {2, 38.7298f, -63.4349f},
      {3, 38.7298f, 116.5651f}, {4, 10.0f, 0.0f},         {5, 20.0f, -90.0f},
      {6, 0.0f, 0.0f},          {7, 22.3607f, 63.4349f},  {8, 20.0f, -90.0f},
      {9, 10.0f, -180.0f},
  };
  for (const Expect& e : table) {
    scheme_settings.ux_source = e.source;
    OutputSet& s = state_table[1];
    s.voltages[0] = {10.0f, 0.0f};
    s.voltages[1] = {20.0f, -90.0f};
    s.voltages[2] = {0.0f, 0.0f};
    compute_state_ux(1);
    EXPECT_NEAR(s.ux.mag, e.mag, 1e-3) << "source " << e.source;
    EXPECT_NEAR(s.ux.ang, e.ang, 1e-3) << "source " << e.source;
  }
}

TEST(StateUx, CapOnlyForSumsAndDifferences) {
  default_settings();
  const Expect table[] = {
      {0, 75.0f, 0.0f}, {2, 75.0f, 0.0f}, {3, 75.0f, 180.0f}, {4, 80.0f, 0.0f}, {7, 75.0f, 0.0f}};
  for (const Expect& e : table) {
    scheme_settings.ux_source = e.source;
    OutputSet& s = state_table[1];
    s.voltages[0] = {80.0f, 0.0f};
    s.voltages[1] = {50.0f, 180.0f};   // Ua - Ub = 130 V
    s.voltages[2] = {45.0f, 0.0f};     // sum 75 V at 0
    if (e.source == 0 || e.source == 2 || e.source == 3) s.voltages[2] = {100.0f, 0.0f};
    compute_state_ux(1);
    EXPECT_NEAR(s.ux.mag, e.mag, 1e-3) << "source " << e.source;
    EXPECT_NEAR(s.ux.ang, e.ang, 1e-3) << "source " << e.source;
  }
  // A balanced set has no residual voltage: 0 V at angle 0.
  scheme_settings.ux_source = 0;
  state_table[0].voltages[0] = {57.735f, 0.0f};
  state_table[0].voltages[1] = {57.735f, -120.0f};
  state_table[0].voltages[2] = {57.735f, 120.0f};
  compute_state_ux(0);
  EXPECT_LT(state_table[0].ux.mag, 1e-4);
  EXPECT_EQ(state_table[0].ux.ang, 0.0f);
}

TEST(SyncVoltage, FromEverySource) {
  default_settings();
  const Expect table[] = {
      {0, 0, 0},          {1, 0, 0},         {2, 0, 0},       {3, 0, 0},        {4, 57.735f, 0},
      {5, 57.735f, -120}, {6, 57.735f, 120}, {7, 100.0f, 30}, {8, 100.0f, -90}, {9, 100.0f, 150},
  };
  for (const Expect& e : table) {
    scheme_settings.ux_source = e.source;
    derive_sync_voltage();
    EXPECT_NEAR(scheme_settings.sync_voltage.mag, e.mag, 1e-3) << "source " << e.source;
    EXPECT_NEAR(scheme_settings.sync_voltage.ang, e.ang, 1e-6) << "source " << e.source;
  }
}

TEST(RunStates, DerivedStatesFollowThePermanenceAndThePt) {
  struct Case {
    int16_t permanent, pt_position;
    int state3_from;   // state 3 copies this state
    float state6_volts;
  };
  const Case cases[] = {{1, 0, 1, 57.735f}, {0, 0, 0, 57.735f}, {1, 1, 1, 0.0f}};
  for (const Case& c : cases) {
    default_settings();
    scheme_settings.permanent = c.permanent;
    scheme_settings.pt_position = c.pt_position;
    scheme_settings.load_current = 1.0f;
    init_run_states();
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(state_table[3].voltages[p].mag, state_table[c.state3_from].voltages[p].mag);
      EXPECT_EQ(state_table[3].currents[p].mag, state_table[c.state3_from].currents[p].mag);
      EXPECT_NEAR(state_table[6].voltages[p].mag, c.state6_volts, 1e-4);
      EXPECT_EQ(state_table[6].voltages[p].ang, state_table[0].voltages[p].ang);
      EXPECT_EQ(state_table[6].currents[p].mag, 0.0f);
    }
  }
}

TEST(RunStates, FaultCurrentsRideOnTheLoadAndArbitraryStatesStay) {
  default_settings();
  scheme_settings.load_current = 2.0f;
  scheme_settings.load_angle = 0.0f;
  init_run_states();
  // A-E, 5 A at -90 plus 2 A load at 0 on phase A; B and C carry the load only.
  EXPECT_NEAR(state_table[1].currents[0].mag, std::sqrt(29.0f), 1e-3);
  EXPECT_NEAR(state_table[1].currents[1].mag, 2.0f, 1e-3);
  // An arbitrary fault keeps what was typed in, but its Ux is recomputed.
  scheme_settings.fault_type = 0;
  state_table[1].voltages[0] = {10.0f, 0.0f};
  state_table[1].currents[0] = {7.0f, -45.0f};
  compute_run_state(1);
  EXPECT_EQ(state_table[1].voltages[0].mag, 10.0f);
  EXPECT_EQ(state_table[1].currents[0].mag, 7.0f);
  EXPECT_EQ(state_table[1].currents[0].ang, -45.0f);
  EXPECT_NEAR(state_table[1].ux.mag, ux_of_voltages(state_table[1].voltages, 0).mag, 1e-5);
}

// ---- the output-limit check (draws its hint) ------------------------------------------

class LimitCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    static FILE* font = std::fopen((bench::bench_dir() / "cclib.dat").c_str(), "rb");
    if (!font) GTEST_FAIL() << "no cclib.dat in " << bench::bench_dir();
    font_file = font;
    // Stroked fonts from where the build made them (tests run side by side here).
    pc::gfx::set_font_dir(bench::bench_dir().c_str());
    pc::gfx::open_graphics();
    default_settings();
    update_scheme_input_enables();
    init_run_states();
  }
};

TEST_F(LimitCheck, ConvertedStatesCountOnlyWithAConversion) {
  state_table[2].currents[0] = {40.0f, 0.0f};
  state_table[4].currents[0] = {40.0f, 0.0f};
  EXPECT_EQ(check_run_states(), 0);
  scheme_settings.conversion.conversion_on = 1;
  EXPECT_EQ(check_run_states(), 3);
}

TEST_F(LimitCheck, RatedVoltageLimitsTheModelledFault) {
  // Constant voltage model: the fault state may not exceed the rated voltage.
  scheme_settings.model.fault_model = FAULT_MODEL_VOLTAGE;
  init_run_states();
  state_table[1].voltages[1] = {60.0f, 0.0f};
  EXPECT_EQ(check_run_states(), 3);
  // An arbitrary fault is limited to 75 V only.
  scheme_settings.fault_type = 0;
  EXPECT_EQ(check_run_states(), 0);
  state_table[1].voltages[1] = {75.5f, 0.0f};
  EXPECT_EQ(check_run_states(), 3);
}

TEST_F(LimitCheck, NoTripContactNoTest) {
  scheme_settings.contacts.contact_mode = {0, 0, 0, 1};
  update_scheme_input_enables();
  EXPECT_EQ(check_run_states(), 1);
}

// ---- one tick of the contact logic ------------------------------------------------------

class Tick : public ::testing::Test {
 protected:
  void SetUp() override {
    default_settings();
    compute_tick_period_ms();
    update_scheme_input_enables();
    init_run_states();
    reset_run_results();
    for (int i = 0; i < INPUT_COUNT; ++i) input_states[i] = 0;
    input_snapshot = {};
    output_enabled = 1;
    state_machine_enabled = 1;
    run_state = STATE_LOAD;
    live_set = state_table[STATE_LOAD];
    // One tick in the load state takes the snapshot; then the fault starts.
    scheme_settings.contacts.start_mode = START_R_CLOSES;
    input_states[INPUT_LOWER_R] = 1;
    step();
    ASSERT_EQ(run_state, STATE_FAULT);
    ticks = 0;
  }
  // One tick: the counters advance, then the state machine runs at the tick's time.
  void step() {
    ++ticks;
    if (run_state >= STATE_FAULT) ++inception_ticks;
    scheme_after_frame(double(inception_ticks) * tick_period_ms / 1000.0, 0.0);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  int ticks = 0;
};

// Contact A held in each state for a number of ticks, and the entries the log then holds:
// the state and the tick that confirmed it (the change has stood 57 ticks, 15 ms; the
// entry's time is that tick's less 15 ms).
struct ContactPattern {
  const char* name;
  std::vector<std::pair<int16_t, int>> held;   // state, ticks
  std::vector<std::pair<int16_t, int>> entries;   // state, confirming tick
};

void PrintTo(const ContactPattern& p, std::ostream* os) { *os << p.name; }

class TickContacts : public Tick, public ::testing::WithParamInterface<ContactPattern> {};

TEST_P(TickContacts, OnlyChangesThatStandForTheDebounceAreLogged) {
  const ContactPattern& p = GetParam();
  for (const auto& [state, n] : p.held) {
    input_states[INPUT_A] = state;
    steps(n);
  }
  const InputTrack& track = input_tracks[0];
  EXPECT_EQ(track[0].state, 0);
  for (size_t e = 0; e < p.entries.size(); ++e) {
    EXPECT_EQ(track[e + 1].state, p.entries[e].first) << e + 1;
    EXPECT_NEAR(track[e + 1].time_ms, p.entries[e].second * tick_period_ms - 15.0, 1e-3) << e + 1;
  }
  EXPECT_EQ(track[p.entries.size() + 1].time_ms, NOT_MEASURED);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, TickContacts,
    ::testing::Values(
        // Closed for 3 ticks, back within 15 ms and open for long: nothing changed.
        ContactPattern{"BounceBackToOpen", {{1, 3}, {0, 120}}, {}},
        // Closed for 56 ticks (14.7 ms), then open: too short.
        ContactPattern{"JustShorterThanTheDebounce", {{1, 56}, {0, 120}}, {}},
        // Closed for 57 ticks: logged at the 57th, then the open after it.
        ContactPattern{"JustTheDebounce", {{1, 57}, {0, 120}}, {{1, 57}, {0, 57 + 57}}},
        // Chatter that ends closed: one entry, timed from the last of its changes.
        ContactPattern{"ChatterEndingClosed", {{1, 3}, {0, 3}, {1, 120}}, {{1, 7 + 56}}},
        // A short open of a logged close: the close stays the last entry.
        ContactPattern{"DropoutOfAClose", {{1, 60}, {0, 10}, {1, 120}}, {{1, 57}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tick, TenChangesAreKept) {
  for (int k = 0; k < 12; ++k) {
    input_states[INPUT_A] = int16_t(1 - input_states[INPUT_A]);
    steps(60);
  }
  for (int e = 1; e <= 10; ++e) EXPECT_GE(input_tracks[0][e].time_ms, 0.0f) << e;
  EXPECT_EQ(input_tracks[0][10].state, 0);   // the tenth change: back to open
}

TEST_F(Tick, ThreePhaseContactStampsAllAndOpensAtOnce) {
  scheme_settings.contacts.contact_mode = {0, 0, 2, 1};
  update_scheme_input_enables();
  steps(10);
  input_states[INPUT_C] = 1;
  step();
  const float t = float(11 * tick_period_ms);
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(trip_results.times[p], t, 1e-3) << p;
  // Trip delay 0: phase C opens in the tick its contact is seen, A and B with the next.
  EXPECT_EQ(live_set.currents[2].mag, 0.0f);
  step();
  for (int p = 0; p < 3; ++p) EXPECT_EQ(live_set.currents[p].mag, 0.0f) << p;
}

TEST_F(Tick, ThreePhaseContactKeepsAnEarlierOwnPhaseTrip) {
  // A trips its own phase; B, set to three-phase trip, comes later and trips B and C.
  scheme_settings.contacts.contact_mode = {1, 2, 1, 1};
  scheme_settings.trip_delay = 0.04f;
  scheme_settings.pt_position = 1;
  update_scheme_input_enables();
  input_states[INPUT_A] = 1;
  step();
  const float t_a = float(1 * tick_period_ms);
  steps(9);
  input_states[INPUT_B] = 1;
  step();
  const float t_b = float(11 * tick_period_ms);
  EXPECT_NEAR(trip_results.times[RESULT_TRIP_A], t_a, 1e-3);
  EXPECT_NEAR(trip_results.times[RESULT_TRIP_B], t_b, 1e-3);
  EXPECT_NEAR(trip_results.times[RESULT_TRIP_C], t_b, 1e-3);
  // A opens after its own delay from its own trip, B and C ten ticks later.
  steps(int(delay_ticks(0.04)) - 12);
  EXPECT_GT(live_set.currents[0].mag, 1.0f);
  step();
  EXPECT_EQ(live_set.currents[0].mag, 0.0f);
  steps(9);
  EXPECT_GT(live_set.voltages[1].mag, 1.0f);   // PT on the line side: an open phase has 0 V
  step();
  EXPECT_EQ(live_set.voltages[1].mag, 0.0f);
  EXPECT_EQ(live_set.voltages[2].mag, 0.0f);
}

TEST_F(Tick, TripDelayHoldsThePhase) {
  scheme_settings.trip_delay = 0.04f;
  input_states[INPUT_A] = 1;
  step();
  const uint32_t hold = delay_ticks(0.04);
  steps(int(hold) - 2);
  EXPECT_GT(live_set.currents[0].mag, 1.0f);
  step();
  EXPECT_EQ(live_set.currents[0].mag, 0.0f);
}

TEST_F(Tick, RecloseWatchedFrom100MsAfterTheOpening) {
  input_states[INPUT_A] = 1;
  step();   // trip and opening in this tick
  const int hold = int(std::ceil(100.0 / tick_period_ms));
  input_states[INPUT_R] = 1;
  steps(hold - 1);
  EXPECT_EQ(trip_results.times[RESULT_RECLOSE], NOT_MEASURED);
  EXPECT_EQ(watch_stage, 0);
  step();
  EXPECT_EQ(watch_stage, 1);
  // The snapshot now holds R closed: only a change from here counts.
  steps(10);
  EXPECT_EQ(trip_results.times[RESULT_RECLOSE], NOT_MEASURED);
  input_states[INPUT_R] = 0;
  step();
  EXPECT_GE(trip_results.times[RESULT_RECLOSE], 100.0f);
  EXPECT_EQ(run_state, STATE_RECLOSED);   // close delay 0
  // Second trips are watched 8 ms after the reclosed state went out.
  steps(int(8.0 / tick_period_ms));
  EXPECT_EQ(watch_stage, 1);
  step();
  EXPECT_EQ(watch_stage, 2);
  input_states[INPUT_B] = 1;
  step();
  EXPECT_GE(trip_results.times[RESULT_SECOND_B], 108.0f);
  EXPECT_EQ(trip_results.times[RESULT_SECOND_A], NOT_MEASURED);
}

TEST_F(Tick, TimeLimitEndsAnyStage) {
  scheme_settings.time_limit = 0.01f;
  steps(int(10.0 / tick_period_ms) + 1);
  EXPECT_EQ(run_state, STATE_END);
  EXPECT_EQ(live_set.voltages[0].mag, state_table[STATE_END].voltages[0].mag);
}

}   // namespace
