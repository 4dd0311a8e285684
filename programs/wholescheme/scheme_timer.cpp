// The real-time part of a whole-scheme run: the live output set with the DC offset, the
// fault start, trips, reclose, second trips, conversions, the time limit and the
// debounced contact logs. Everything here runs inside the timer routine, except
// reset_run_results and inception_reference_angle, which the start routine calls before
// the timer is installed.
#include <cmath>

#include "scheme.h"

// The timer routine changes this set during the run, so the foreground takes it through
// read_live_set. output_prefault_state writes it directly while the state machine is off.
OutputSet live_set;
Shared<int16_t> run_state{0};
Shared<int16_t> state_machine_enabled{0};
Shared<int16_t> fault_requested{0};
float inception_ref_angle = 0.0f;
Shared<uint32_t> inception_ticks{0};
float inception_time_ms = 0.0f;
// Starting values of the decaying part of the phase currents, fixed once at the fault start.
std::array<float, 3> dc_offsets{};
// Stage 0 covers the first trips up to the end of the hold after the opening, stage 1 the reclose
// and the short hold after it, stage 2 the second trips.
int16_t watch_stage = 0;
// Holds the first opening and later the reclose. It returns to NOT_MEASURED once the hold counted
// from it is over.
float breaker_event_time = NOT_MEASURED;
// An input has acted when it differs from this copy, so contacts that open and contacts that close
// are both recognised.
InputStates input_snapshot{};
// In the delay counters 0 means stopped; a delay is started by writing 1.
std::array<Shared<uint32_t>, 3> trip_delay_ticks;
Shared<uint32_t> close_delay_ticks{0};
Shared<uint32_t> output_delay_ticks{0};

namespace {

// The log holds views of the four tracks and writes the entries straight into input_tracks.
constinit ContactLog contact_log{
    {input_tracks[0], input_tracks[1], input_tracks[2], input_tracks[3]}};

constexpr double START_WINDOW_DEG = 4.7368421;   // 360/76: one tick at 50 Hz
constexpr float RECLOSE_HOLD_MS = 100.0f;        // reclose contact ignored after the opening
constexpr float SECOND_TRIP_HOLD_MS = 8.0f;      // second trips ignored after the reclose

bool delay_complete(const Shared<uint32_t>& counter, float seconds) {
  // The counter is read once, so both comparisons judge the same value. A stopped counter is never
  // complete, even for a zero delay.
  const uint32_t c = counter;
  return c != 0 && c >= delay_ticks(seconds);
}

// Replaces the whole live set, so phases opened before are closed again. A conversion that must
// keep them open goes through convert_keeping_open_phases.
void set_live_state(int16_t state) {
  run_state = state;
  live_set = state_table[state];
}

// Trips (first or second, by the results they go into) of phases A, B, C.
void watch_trips(int first_result, float t_ms) {
  const WholeSchemeSettings& s = scheme_settings;
  // The results of phases A, B and C lie next to each other, so the same code serves first and
  // second trips.
  float* times = &trip_results.times[first_result];
  for (int p = 0; p < 3; ++p) {
    // A negative time means not yet measured, so only the first change of a phase is recorded.
    if (times[p] < 0.0f && input_enables[p] && input_states[p] != input_snapshot[p]) {
      if (s.contacts.contact_mode[p] == CONTACT_THREE_PHASE) {
        // A phase that its own contact tripped earlier keeps its time and its delay.
        for (int q = 0; q < 3; ++q) {
          if (times[q] >= 0.0f) continue;
          times[q] = t_ms;
          trip_delay_ticks[q] = 1;
        }
      } else {
        times[p] = t_ms;
        trip_delay_ticks[p] = 1;
      }
    }
    // The trip time is that of the contact; the phase itself opens after the trip delay, and the
    // phases can open at different times.
    if (times[p] >= 0.0f && delay_complete(trip_delay_ticks[p], s.trip_delay)) {
      // Stopping the counter keeps the phase from opening again on the next tick, and it is also
      // how phase_opened recognises an opened phase.
      trip_delay_ticks[p] = 0;
      open_state_phase(p);
      // Only the first opening counts, so later phases do not push back the hold before the
      // reclose.
      if (breaker_event_time < 0.0f) breaker_event_time = t_ms;
    }
  }
}

// A phase whose trip delay has run out has been opened; one still in its delay has not.
bool phase_opened(float trip_time, int phase) {
  // The time alone is not enough, because it is set while the delay still runs; the counter is 0
  // only after the opening.
  return trip_time >= 0.0f && trip_delay_ticks[phase] == 0u;
}

// The state `state` replaces the live set; the phases already opened stay open. A phase
// whose trip delay still runs opens when the delay is over.
void convert_keeping_open_phases(int16_t state, int first_result) {
  // The state has to be loaded first, since loading it would overwrite the opened phases.
  set_live_state(state);
  for (int p = 0; p < 3; ++p)
    if (phase_opened(trip_results.times[first_result + p], p)) open_state_phase(p);
}

void take_snapshot() {
  for (int i = 0; i < INPUT_COUNT; ++i) input_snapshot[i] = input_states[i];
}

// The angle a reduced into (-180, 180].
double reduce_angle(double a) {
  // Whole turns go first, then one correction suffices: 540 becomes 180 and stays, while -540
  // becomes -180 and then 180.
  a -= std::trunc(a / 360.0) * 360.0;
  if (a > 180.0) a -= 360.0;
  if (a <= -180.0) a += 360.0;
  return a;
}

}   // namespace

// Called again on each tick of the load state, so entry 0 ends up with the contact state just
// before the fault at time 0, and the first change goes into entry 1.
void start_contact_log(ContactLog& log) {
  for (size_t k = 0; k < log.tracks.size(); ++k) {
    const uint8_t state = uint8_t(input_states[k] ? 1 : 0);
    log.last_state[k] = state;
    log.stable_ticks[k] = 0;
    log.next_entry[k] = 1;
    if (!log.tracks[k].empty()) log.tracks[k][0] = {int16_t(state), 0.0f};
  }
}

void log_contact_changes(ContactLog& log, double now_ms) {
  const double tick = tick_period_ms;
  for (size_t k = 0; k < log.tracks.size(); ++k) {
    const uint8_t state = uint8_t(input_states[k] ? 1 : 0);
    // A change restarts the count at 1, so a bouncing contact is not logged until it has stayed
    // still for the full debounce time. A count of 0 means nothing is pending.
    if (state != log.last_state[k]) {
      log.last_state[k] = state;
      log.stable_ticks[k] = 1;
    } else if (log.stable_ticks[k] != 0) {
      ++log.stable_ticks[k];
    }
    if (log.stable_ticks[k] == 0 || log.stable_ticks[k] * tick < CONTACT_DEBOUNCE_MS) continue;
    log.stable_ticks[k] = 0;
    const std::span<InputChange> track = log.tracks[k];
    // Once a track is full, further changes are dropped and the earlier ones kept.
    const uint16_t e = log.next_entry[k];
    // A contact back in its logged state within the debounce made no change: no entry.
    if (e == 0 || e >= track.size() || track[e - 1].state == int16_t(state)) continue;
    // The entry is dated back by the debounce time, to about the moment the contact moved.
    track[e] = {int16_t(state), float(now_ms - CONTACT_DEBOUNCE_MS)};
    log.next_entry[k] = uint16_t(e + 1);
  }
}

OutputSet read_live_set() {
  // Without the interrupt lock the timer routine could change the state halfway through the copy.
  // Interrupts are enabled afterwards in any case, so do not call this where they must stay off.
  pc::disable();
  OutputSet copy = live_set;
  pc::enable();
  return copy;
}

// Fixes the time and the offsets of the fault start, once per run, on the tick that enters the
// fault state.
void latch_fault_inception() {
  const double tick = tick_period_ms;
  inception_time_ms = float((double(output_seconds) * TICKS_PER_SECOND + output_ticks) * tick);
  // Turns the elapsed time into the angle within the cycle: 25 ms at 50 Hz is 450 degrees, reduced
  // to 90.
  double e = scheme_settings.model.frequency * 360.0 * inception_time_ms / 1000.0;
  e -= std::trunc(e / 360.0) * 360.0;
  const PhaseSet& load = state_table[STATE_LOAD].currents;
  const PhaseSet& fault = state_table[STATE_FAULT].currents;
  for (int i = 0; i < 3; ++i) {
    // The offset is the jump from the fault current back to the load current at this instant,
    // which keeps the current continuous. Without load, a 10 A fault current at its peak gives -10
    // A, so the sum starts at zero.
    dc_offsets[i] = float(load[i].mag * std::sin((load[i].ang + e) * PI / 180.0) -
                          fault[i].mag * std::sin((e + fault[i].ang) * PI / 180.0));
  }
}

// Changes the live set alone; the table keeps the full state. An opened phase carries no current,
// and its voltage is zero with the transformer on the line side or the load voltage on the bus
// side.
void open_state_phase(int phase) {
  if (phase < 0 || phase > 2) return;
  const WholeSchemeSettings& s = scheme_settings;
  live_set.currents[phase] = {0.0f, 0.0f};
  if (s.pt_position == 1)
    live_set.voltages[phase] = {0.0f, 0.0f};
  else
    live_set.voltages[phase] = state_table[STATE_LOAD].voltages[phase];
  const int16_t source = s.ux_source;
  // These sources are sums of the three voltages, so Ux must follow the voltage just changed.
  if (source >= 0 && source <= 3) {
    live_set.ux = ux_of_voltages(live_set.voltages, source);
  } else if (source >= 4 && source <= 6) {
    if (phase == source - 4) live_set.ux = s.sync_voltage;
  } else if (source >= 7 && source <= 9) {
    if (phase == source - 7) live_set.ux = s.sync_voltage;
  }
}

void scheme_channel_words(double t) {
  const WholeSchemeSettings& s = scheme_settings;
  // One angle serves all channels of the sample, which keeps their phase relation exact.
  const double theta = sample_phase(s.model.frequency);
  sample_frame[CH_UA] =
      channel_word(live_set.voltages[0].mag, live_set.voltages[0].ang, theta, true);
  sample_frame[CH_UB] =
      channel_word(live_set.voltages[1].mag, live_set.voltages[1].ang, theta, true);
  sample_frame[CH_UC] =
      channel_word(live_set.voltages[2].mag, live_set.voltages[2].ang, theta, true);
  // The offset belongs to calculated faults; a free state of type 0 is played without it, as is
  // the load state.
  const bool dc = run_state >= STATE_FAULT && s.dc_offset_on == 1 && s.fault_type >= 1;
  for (int i = 0; i < 3; ++i) {
    const Phasor& c = live_set.currents[i];
    if (dc) {
      const double a = std::min(double(c.mag), double(CURRENT_FULL_SCALE));
      // The factor is 1 at t = 0 and about 0.37 at t = tau. A tau of zero gives no offset instead
      // of a division by zero.
      const double decay = s.tau > 0.0f ? std::exp(-t / s.tau) : 0.0;
      const double v = dc_offsets[i] * decay + a * std::sin(theta + c.ang * PI / 180.0);
      sample_frame[CH_IA + i] = instant_word(v, CURRENT_FULL_SCALE);
    } else {
      sample_frame[CH_IA + i] = channel_word(c.mag, c.ang, theta, false);
    }
  }
  sample_frame[CH_UX] = channel_word(live_set.ux.mag, live_set.ux.ang, theta, true);
}

// Advances the run by one tick after a sample: the counters, the start from the load state, the
// time limit, the contact logs, then the trips, reclose and conversion of the present state.
void scheme_after_frame(double t, double theta) {
  const WholeSchemeSettings& s = scheme_settings;
  // The counters advance before the enable check because wait_output_delay_before_fault counts on
  // them while the state machine is still off.
  for (auto& c : trip_delay_ticks) advance_delay_counter(c);
  advance_delay_counter(close_delay_ticks);
  advance_delay_counter(output_delay_ticks);
  if (!output_enabled || !state_machine_enabled) return;

  const float t_ms = float(t * 1000.0);
  if (run_state == STATE_LOAD) {
    // Taken anew until the fault starts, so the trips are judged against the inputs as they stood
    // at the start.
    take_snapshot();
    start_contact_log(contact_log);
    bool start = false;
    switch (s.contacts.start_mode) {
      case START_MANUAL:
        if (fault_requested == 1) {
          const double a = reduce_angle(inception_ref_angle + theta * 180.0 / PI - s.closing_angle);
          // The window is two tick steps wide at 50 Hz, so a cycle cannot slip past the wanted
          // angle. With reference 0 and closing angle 30, a theta of 27 degrees gives -3 and
          // starts the fault.
          if (std::fabs(a) <= START_WINDOW_DEG) {
            start = true;
            fault_requested = 0;
          }
        }
        break;
      case START_R_OPENS: start = input_states[INPUT_LOWER_R] == 0; break;
      case START_R_CLOSES: start = input_states[INPUT_LOWER_R] == 1; break;
      default: break;
    }
    if (start) {
      set_live_state(STATE_FAULT);
      latch_fault_inception();
    }
  }

  // Comes before the state is read below, so from this tick on no further trip or reclose is
  // evaluated; the contact logs and the lower inputs still are.
  if (t >= s.time_limit) set_live_state(STATE_END);

  log_contact_changes(contact_log, t * 1000.0);

  // The lower inputs are only timed: the first change is kept, and no phase opens because of it.
  for (int k = 0; k < 3; ++k) {
    float& result = trip_results.times[RESULT_INPUT_A + k];
    const int input = INPUT_LOWER_A + k;
    if (result < 0.0f && input_enables[input] && input_states[input] != input_snapshot[input])
      result = t_ms;
  }

  // The branch is chosen from this copy, so a conversion during this tick still goes on through
  // the trip and reclose checks.
  const int16_t state = run_state;
  if (state == STATE_FAULT || state == STATE_CONVERTED) {
    if (state == STATE_FAULT && s.conversion.conversion_on == 1 && s.conversion.reference == 0 &&
        t >= s.conversion.conversion_time) {
      convert_keeping_open_phases(STATE_CONVERTED, RESULT_TRIP_A);
    }
    watch_trips(RESULT_TRIP_A, t_ms);
    // An opening at 60 ms lets the reclose be watched from 160 ms. The new snapshot makes changes
    // of the reclose contact during the hold count for nothing.
    if (watch_stage == 0 && breaker_event_time >= 0.0f &&
        t_ms - breaker_event_time >= RECLOSE_HOLD_MS) {
      watch_stage = 1;
      breaker_event_time = NOT_MEASURED;
      take_snapshot();
    }
    if (watch_stage == 1) {
      float& reclose = trip_results.times[RESULT_RECLOSE];
      if (reclose < 0.0f && input_enables[INPUT_R] &&
          input_states[INPUT_R] != input_snapshot[INPUT_R]) {
        // The contact time is the result; the breaker closes after the close delay, counted from
        // here.
        reclose = t_ms;
        close_delay_ticks = 1;
      }
      if (reclose >= 0.0f && delay_complete(close_delay_ticks, s.close_delay)) {
        close_delay_ticks = 0;
        breaker_event_time = t_ms;
        // The step of 2 leads from the fault to the reclosed state and from the converted fault to
        // its reclosed one. run_state is read again because a conversion may have come in this
        // same tick. Loading the whole state closes all phases.
        set_live_state(int16_t(run_state + 2));
      }
    }
  } else if (state == STATE_RECLOSED || state == STATE_RECLOSED_CONVERTED ||
             state == STATE_CONVERSION_AFTER_RECLOSE) {
    if (state == STATE_RECLOSED && s.conversion.conversion_on == 1) {
      const ConversionSettings& c = s.conversion;
      const double reclose_s = trip_results.times[RESULT_RECLOSE] / 1000.0;
      // Reference 0 counts from the start of the time t, reference 1 from the breaker closing.
      // With the reclose contact at 0.9 s, a close delay of 0.1 s and a conversion time of 0.2 s,
      // the second form fires at 1.2 s.
      const bool fire = (c.reference == 0 && t >= c.conversion_time) ||
                        (c.reference == 1 && t - reclose_s - s.close_delay >= c.conversion_time);
      if (fire) {
        // Here the second trips decide which phases stay open, since the reclose has closed those
        // of the first.
        convert_keeping_open_phases(STATE_CONVERSION_AFTER_RECLOSE, RESULT_SECOND_A);
      }
    }
    // The fresh snapshot makes a contact count as a second trip only if it changes after the hold,
    // so one that dropped out before is not mistaken for a trip.
    if (watch_stage == 1 && t_ms - breaker_event_time >= SECOND_TRIP_HOLD_MS) {
      watch_stage = 2;
      breaker_event_time = NOT_MEASURED;
      take_snapshot();
    }
    if (watch_stage == 2) watch_trips(RESULT_SECOND_A, t_ms);
  }
}

// Must run before each start: watch_trips and the reclose check record a time only where the
// result is still negative, so old results would block the new ones.
void reset_run_results() {
  high_current_seconds = 0;
  current_check_ticks = 0;
  output_seconds = 0;
  output_ticks = 0;
  output_delay_ticks = 0;
  inception_ticks = 0;
  for (auto& c : trip_delay_ticks) c = 0;
  close_delay_ticks = 0;
  test_duration = 0.0f;
  trip_results.times.fill(NOT_MEASURED);
  for (auto& track : input_tracks) {
    // Entry 0 stands for the state at time 0 and is valid from the beginning; the negative time
    // marks the others as empty.
    track[0] = {0, 0.0f};
    for (int e = 1; e < TRACK_ENTRIES; ++e) track[e] = {0, NOT_MEASURED};
  }
  watch_stage = 0;
  breaker_event_time = NOT_MEASURED;
  dc_offsets.fill(0.0f);
}

// Gives the load angle of the voltage that the closing angle refers to: the phase for faults to
// earth, the difference of two phases for phase-to-phase faults. It reads STATE_LOAD, which must
// be computed before.
float inception_reference_angle(int16_t fault_type) {
  const PhaseSet& u = state_table[STATE_LOAD].voltages;
  Phasor d{0.0f, 0.0f};
  switch (fault_type) {
    case 2:
    case 8: return u[1].ang;
    case 3:
    case 9: return u[2].ang;
    // With phases at 0 and -120 degrees this gives 30 degrees, the angle of A minus B.
    case 4: phasor_sub(u[0].mag, u[0].ang, u[1].mag, u[1].ang, &d.mag, &d.ang); return d.ang;
    case 5: phasor_sub(u[1].mag, u[1].ang, u[2].mag, u[2].ang, &d.mag, &d.ang); return d.ang;
    case 6: phasor_sub(u[2].mag, u[2].ang, u[0].mag, u[0].ang, &d.mag, &d.ang); return d.ang;
    // Phase A serves for types 1 and 7, the three-phase fault and the free state.
    default: return u[0].ang;
  }
}
