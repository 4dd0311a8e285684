// qa-swg: the timer routine of a swing run.
#include <cmath>

#include "pc/pc.h"
#include "swing.h"

// Runs a swing test tick by tick from the timer interrupt. swing_timer_isr sends out the samples
// of live_sets, advances the delays and the swing time, and ends the swing at the time limit. Then
// swing_step chooses the sets for the next tick, and the trip routines compare the inputs with
// input_snapshot. swing_state selects which of them run; the foreground starts the swing by
// setting it and reads the sets through read_live_sets.
Shared<int16_t> swing_state{SWING_PRESWING};
// Degrees, the step per tick: 360 degrees in 2 s make 0.18 degrees for each millisecond of the
// tick period.
double power_angle = 0.0, angle_lower = 0.0, angle_upper = 360.0, angle_step = 0.0;
int16_t angle_direction = 1;
Shared<uint32_t> swing_ticks{0};

namespace {

constexpr float OPEN_PHASE_CURRENT = 0.0f;
constexpr double RECLOSE_WATCH_AFTER_MS = 100.0;
constexpr double SECOND_TRIP_WATCH_AFTER_MS = 8.0;

// In interrupt context: a plain copy (no interrupt hold that would enable them again).
void take_input_snapshot() {
  for (int i = 0; i < INPUT_COUNT; ++i) input_snapshot[size_t(i)] = input_states[i];
}

float& trip_time(int phase) { return trip_results.times[size_t(RESULT_TRIP_A + phase)]; }
float& second_trip_time(int phase) { return trip_results.times[size_t(RESULT_SECOND_A + phase)]; }
float& reclose_time() { return trip_results.times[RESULT_RECLOSE]; }

// A counter at 0 is idle; detection starts it at 1.
bool delay_reached(const Shared<uint32_t>& counter, float delay_s) {
  return uint32_t(counter) >= delay_ticks(delay_s);
}

// Phases that are open in a swing step: the tripped ones whose delay has run out.
void apply_open_phases(bool second) {
  const SwingSettings& s = swing_settings;
  for (int p = 0; p < 3; ++p) {
    const float t = second ? second_trip_time(p) : trip_time(p);
    // A recorded time with its counter back at 0 means the delay is over, not that it never began.
    if (t >= 0.0f && trip_delay_ticks[size_t(p)] == 0) {
      live_sets.voltages[p] = Phasor{s.rho * s.en, float(power_angle)};
      live_sets.currents[p] = Phasor{OPEN_PHASE_CURRENT, 0.0f};
    }
  }
}

void swing_step(double t) {
  const SwingSettings& s = swing_settings;
  const bool second = swing_state == SWING_RECLOSED;
  if (s.fault_on && t >= double(s.fault_time)) {
    // This overwrites all phases, so those already open must be opened again.
    live_sets = fault_sets;
    apply_open_phases(second);
    // A fault inserted after a reclose of the swing is watched by the second-trip rules,
    // so a trip on it is recorded and its phases open as for the first fault.
    swing_state = second ? SWING_RECLOSED_FAULT : SWING_FAULT;
    return;
  }
  // The set is computed before the angle moves, so the first step outputs the starting angle.
  swing_k_point_at_angle(float(power_angle));
  live_sets = k_point_sets;
  apply_open_phases(second);
  const bool swinging = s.swing_mode == SWING_SWINGING;
  if (swinging && angle_direction == 1 && power_angle >= angle_upper)
    angle_direction = -1;
  else if (swinging && angle_direction == -1 && power_angle <= angle_lower)
    angle_direction = 1;
  power_angle += angle_step * angle_direction;
  // Drops whole multiples of 720 and keeps the sign: 725 becomes 5, 700 stays.
  power_angle -= 720.0 * double(int32_t(power_angle / 720.0));
}

// A trip contact of phase i that changed: stamps the time and starts the delay (all three
// phases for a three-phase trip contact).
void detect_trip(int i, double t_ms, bool second) {
  // Any change against the snapshot counts, closing or opening, and a phase already stamped is
  // left alone.
  const SwingSettings& s = swing_settings;
  float& stamp = second ? second_trip_time(i) : trip_time(i);
  if (stamp >= 0.0f || input_enables[size_t(i)] != 1 ||
      input_states[i] == input_snapshot[size_t(i)])
    return;
  if (s.contact_mode[size_t(i)] == CONTACT_THREE_PHASE) {
    for (int p = 0; p < 3; ++p) {
      (second ? second_trip_time(p) : trip_time(p)) = float(t_ms);
      trip_delay_ticks[size_t(p)] = 1;
    }
  } else {
    stamp = float(t_ms);
    trip_delay_ticks[size_t(i)] = 1;
  }
}

void first_trips_and_reclose(double t_ms) {
  const SwingSettings& s = swing_settings;
  const bool in_fault = swing_state == SWING_FAULT;
  for (int i = 0; i < 3; ++i) {
    detect_trip(i, t_ms, false);
    if (trip_time(i) >= 0.0f && trip_delay_ticks[size_t(i)] != 0 &&
        delay_reached(trip_delay_ticks[size_t(i)], s.trip_delay)) {
      trip_delay_ticks[size_t(i)] = 0;
      // During a fault swing_step no longer runs, so the phase is opened here. While swinging, the
      // next step does it.
      if (in_fault) swing_open_phase(i);
      if (breaker_event_time < 0.0f) breaker_event_time = float(t_ms);
    }
  }
  if (watch_stage == 0 && breaker_event_time >= 0.0f &&
      t_ms - breaker_event_time >= RECLOSE_WATCH_AFTER_MS) {
    // The new snapshot makes the reclose contact count from its present position. A first phase
    // opened at 250 ms starts this watch at 350 ms.
    watch_stage = 1;
    take_input_snapshot();
  }
  if (watch_stage != 1) return;
  if (reclose_time() < 0.0f && input_enables[INPUT_R] == 1 &&
      input_states[INPUT_R] != input_snapshot[INPUT_R]) {
    reclose_time() = float(t_ms);
    close_delay_ticks = 1;
  }
  if (reclose_time() >= 0.0f && close_delay_ticks != 0 &&
      delay_reached(close_delay_ticks, s.close_delay)) {
    close_delay_ticks = 0;
    if (in_fault) live_sets = fault_sets;
    // Relies on the numbering of the states: the reclosed form of each must be two above it.
    swing_state = int16_t(swing_state + 2);
    // From here on this is the reclose time, from which second_trips counts its 8 ms.
    breaker_event_time = float(t_ms);
  }
}

void second_trips(double t_ms) {
  const SwingSettings& s = swing_settings;
  if (watch_stage == 1 && t_ms - breaker_event_time >= SECOND_TRIP_WATCH_AFTER_MS) {
    watch_stage = 2;
    take_input_snapshot();
  }
  if (watch_stage != 2 || reclose_time() < 0.0f) return;
  for (int i = 0; i < 3; ++i) {
    detect_trip(i, t_ms, true);
    if (second_trip_time(i) >= 0.0f && trip_delay_ticks[size_t(i)] != 0 &&
        delay_reached(trip_delay_ticks[size_t(i)], s.trip_delay)) {
      trip_delay_ticks[size_t(i)] = 0;
      if (swing_state == SWING_RECLOSED_FAULT) swing_open_phase(i);
    }
  }
}

}   // namespace

// Changes magnitudes alone; the angles of the fault set stay, so the voltage has no phase jump.
void swing_open_phase(int phase) {
  const SwingSettings& s = swing_settings;
  live_sets.voltages[phase].mag = s.rho * s.en;
  live_sets.currents[phase].mag = 0.0f;
}

// Interrupts are held off so that a tick cannot change the sets halfway through the copy. They are
// enabled afterwards in any case, so this is for foreground use.
SwingSets read_live_sets() {
  pc::disable();
  const SwingSets copy = live_sets;
  pc::enable();
  return copy;
}

void swing_timer_isr() {
  const SwingSettings& s = swing_settings;
  timer_tick_begin();
  begin_frame();
  if (output_enabled) {
    const double theta = sample_phase(s.frequency);
    for (int p = 0; p < 3; ++p) {
      sample_frame[size_t(CH_UA + p)] =
          channel_word(live_sets.voltages[p].mag, live_sets.voltages[p].ang, theta, true);
      sample_frame[size_t(CH_IA + p)] =
          channel_word(live_sets.currents[p].mag, live_sets.currents[p].ang, theta, false);
    }
  }
  // The frame leaves before the logic below, so a set chosen in this tick is heard in the next
  // one.
  clock_out_frame();
  // Advanced before detection, so a delay started in this tick still stands at 1 when it is first
  // tested.
  for (auto& c : trip_delay_ticks) advance_delay_counter(c);
  advance_delay_counter(close_delay_ticks);
  if (output_enabled) {
    if (swing_state >= SWING_SWINGING_STATE) ++swing_ticks;
    const double t = double(swing_ticks) * tick_period_ms / 1000.0;
    const double t_ms = t * 1000.0;
    // Checked before swing_step, so no swing or fault set can replace the cleared one.
    if (swing_state < SWING_END && t >= double(s.time_limit)) {
      swing_state = SWING_END;
      live_sets = SwingSets{};
    }
    const int16_t state = swing_state;
    if (state == SWING_SWINGING_STATE || state == SWING_RECLOSED) swing_step(t);
    // Read again, because swing_step may just have applied the fault and its trips are watched
    // from this tick.
    const int16_t now = swing_state;
    if (now == SWING_SWINGING_STATE || now == SWING_FAULT)
      first_trips_and_reclose(t_ms);
    else if (now == SWING_RECLOSED || now == SWING_RECLOSED_FAULT)
      second_trips(t_ms);
    advance_output_counters(live_sets.currents[0].mag, live_sets.currents[1].mag,
                            live_sets.currents[2].mag);
  }
  timer_tick_end();
}
