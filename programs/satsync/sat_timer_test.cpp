// The timer routine of the GPS-synchronised test, tick by tick on the virtual PC: the
// currents held at zero until the run is armed, the second pulse re-aligning the output
// phase, the minute pulse ignored before arming and starting the fault after it, and no
// second pulse seen while the fault start is pending.
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "sat.h"
#include "sat_test_support.h"

namespace {

using sat_test::start_pc;

class SatTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    start_pc();
    sat_load_parameters();   // no qa-sat.crc here: the defaults
    scheme_settings.load_current = 2.0f;
    init_run_states();
    compute_all_states_without_ux();
    compute_tick_period_ms();
    update_input_enables();
    reset_run_results();
    clear_gps_run_flags();
    gps_uart = gps_uart_of(0);
    lines = 0;
    pc::serial_modem_lines(1, 0);
    pc::in_port(gps_uart.modem_status);   // clears the delta bits
    inception_ref_angle = inception_reference_angle(scheme_settings.fault_type);
    run_state = STATE_LOAD;
    live_set = state_table[STATE_LOAD];
    output_enabled = 1;
    state_machine_enabled = 1;
    output_ticks = 100;   // away from phase 0
    output_seconds = 3;
  }
  void TearDown() override {
    output_enabled = 0;
    state_machine_enabled = 0;
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) sat_timer_isr();
  }
  void set_line(uint8_t bit, bool on) {
    lines = on ? uint8_t(lines | bit) : uint8_t(lines & ~bit);
    pc::serial_modem_lines(1, lines);
  }
  uint8_t lines = 0;
};

TEST_F(SatTimer, CurrentsStayZeroUntilArmed) {
  tick();
  EXPECT_NE(sample_frame[CH_UA], ZERO_WORD);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(sample_frame[CH_IA + p], ZERO_WORD) << p;
  EXPECT_EQ(sample_frame[CH_UX], ZERO_WORD);
  gps_armed = 1;
  tick();
  int nonzero = 0;
  for (int p = 0; p < 3; ++p) nonzero += sample_frame[CH_IA + p] != ZERO_WORD;
  EXPECT_EQ(nonzero, 3);
  EXPECT_EQ(sample_frame[CH_UX], ZERO_WORD);
}

TEST_F(SatTimer, HeldCurrentsDoNotCountAsHigh) {
  // 25 A of load current: no high-current seconds while the currents are held at zero.
  scheme_settings.load_current = 25.0f;
  compute_all_states_without_ux();
  live_set = state_table[STATE_LOAD];
  tick(2 * TICKS_PER_SECOND);
  EXPECT_EQ(high_current_seconds, 0);
  gps_armed = 1;
  tick(2 * TICKS_PER_SECOND);
  EXPECT_GE(high_current_seconds, 1);
}

TEST_F(SatTimer, SecondPulseRealignsThePhaseOncePerEdge) {
  tick();   // a reading without a delta: settled
  EXPECT_EQ(cts_settled, 1);
  set_line(pc::MSR_CTS, true);
  tick();
  // Reset to 0 in the tick, then advanced by the tick's own count.
  EXPECT_EQ(output_ticks, 1);
  EXPECT_EQ(output_seconds, 0);
  EXPECT_EQ(cts_settled, 0);
  // A delta seen while not settled is ignored.
  set_line(pc::MSR_CTS, false);
  tick();
  EXPECT_EQ(output_ticks, 2);
  tick(5);
  EXPECT_EQ(output_ticks, 7);
  set_line(pc::MSR_CTS, true);   // the next edge after a settled reading re-aligns again
  tick();
  EXPECT_EQ(output_ticks, 1);
}

TEST_F(SatTimer, MinutePulseStartsTheFaultOnlyWhenArmed) {
  set_line(pc::MSR_RI, true);
  tick();
  set_line(pc::MSR_RI, false);   // trailing edge before arming
  tick();
  EXPECT_EQ(fault_requested, 0);
  EXPECT_EQ(run_state, STATE_LOAD);
  gps_armed = 1;
  set_line(pc::MSR_RI, true);
  tick();
  set_line(pc::MSR_RI, false);
  output_ticks = 0;   // Ua at the closing angle 0 on the next tick
  output_seconds = 0;
  tick();
  EXPECT_EQ(run_state, STATE_FAULT);
  EXPECT_EQ(fault_requested, 0);
  EXPECT_NEAR(live_set.currents[0].mag, state_table[STATE_FAULT].currents[0].mag, 1e-4);
}

TEST_F(SatTimer, FaultWaitsForTheAngleWindowAndIgnoresSecondPulses) {
  scheme_settings.closing_angle = 90.0f;
  gps_armed = 1;
  tick();   // settled
  output_ticks = 0;
  output_seconds = 0;
  set_line(pc::MSR_RI, true);
  set_line(pc::MSR_RI, false);
  tick();   // the request; Ua is near 0 degrees, not 90
  EXPECT_EQ(fault_requested, 1);
  EXPECT_EQ(run_state, STATE_LOAD);
  // A second pulse edge while the start is pending is not read.
  set_line(pc::MSR_CTS, true);
  tick();
  EXPECT_EQ(output_ticks, 2);
  // Within a quarter cycle (19 ticks at 50 Hz) Ua passes 90 degrees.
  int n = 0;
  while (run_state == STATE_LOAD && n < 40) {
    tick();
    ++n;
  }
  EXPECT_EQ(run_state, STATE_FAULT);
  const double phase = (output_ticks - 1) * 50.0 * 360.0 * tick_period_ms / 1000.0;
  EXPECT_NEAR(phase, 90.0, 360.0 / 76.0 + 1e-3);
}

}   // namespace
