// The real-time part of one test item: pre-fault or fault output, the fault start at the
// inception angle, the phase trips with the trip delay, the reclose with the close delay,
// the second trips and the fault time limit. Runs inside the sample timer interrupt.
#include <cmath>

#include "items.h"
#include "pc/interrupts.h"

Shared<int16_t> item_state{ITEM_PREFAULT};
Shared<int16_t> sequence_enabled{0};
std::array<float, 4> item_trip_times{NOT_MEASURED, NOT_MEASURED, NOT_MEASURED, NOT_MEASURED};
std::array<float, 3> second_trip_times{NOT_MEASURED, NOT_MEASURED, NOT_MEASURED};
Shared<uint32_t> prefault_ticks{0};

namespace {

constexpr double START_WINDOW_DEG = 4.736842105;   // 360/76: one tick of phase at 50 Hz
constexpr float RECLOSE_HOLD_MS = 100.0f;          // reclose watched from 100 ms after the opening
constexpr float SECOND_TRIP_HOLD_MS = 8.0f;   // second trips watched from 8 ms after the reclose

bool delay_reached(const Shared<uint32_t>& counter, float seconds) {
  const uint32_t c = counter;
  return c != 0 && c >= delay_ticks(seconds);
}

void take_snapshot() {
  for (int i = 0; i < INPUT_COUNT; ++i) input_snapshot[size_t(i)] = input_states[size_t(i)];
}

void open_phase(int phase) {
  if (item_program->open_phase)
    item_program->open_phase(phase);
  else
    open_item_phase(phase);
}

// Trips of phases A, B, C into `times`: seen against the snapshot, opened after the delay.
// Every contact is looked at before any phase opens, so a three-phase trip contact seen on
// B or C opens A with the others in the same tick.
void watch_trips(float* times, float T, bool first_trips) {
  const ItemSettings& s = item_settings;
  for (int i = 0; i < 3; ++i) {
    if (times[i] < 0.0f && input_enables[size_t(i)] == 1 &&
        input_states[size_t(i)] != input_snapshot[size_t(i)]) {
      if (s.contacts.contact_mode[size_t(i)] == CONTACT_THREE_PHASE) {
        for (int q = 0; q < 3; ++q) {
          times[q] = T;
          trip_delay_ticks[size_t(q)] = 1;
        }
      } else {
        times[i] = T;
        trip_delay_ticks[size_t(i)] = 1;
      }
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (times[i] >= 0.0f && delay_reached(trip_delay_ticks[size_t(i)], s.control.trip_delay)) {
      trip_delay_ticks[size_t(i)] = 0;
      open_phase(i);
      if (first_trips && breaker_event_time < 0.0f) breaker_event_time = T;
    }
  }
}

void run_item_state_machine(double theta) {
  const ItemSettings& s = item_settings;
  if (item_state == ITEM_PREFAULT) {
    take_snapshot();
    if (fault_requested == 1) {
      double d = inception_ref_angle + theta * 180.0 / PI - s.control.inception_angle;
      d -= std::trunc(d / 360.0) * 360.0;
      if (d > 180.0) d -= 360.0;
      if (d < -180.0) d += 360.0;
      if (std::fabs(d) <= START_WINDOW_DEG) item_state = ITEM_FAULT;
    }
  }
  const int16_t state = item_state;
  if (state < ITEM_FAULT || state > 4) return;

  ++inception_ticks;
  const float t = float(double(inception_ticks) * tick_period_ms / 1000.0);
  const float T = t * 1000.0f;

  if (state == ITEM_FAULT) {
    watch_trips(item_trip_times.data(), T, true);
    if (watch_stage == 0 && breaker_event_time >= 0.0f &&
        T - breaker_event_time >= RECLOSE_HOLD_MS) {
      watch_stage = 1;
      take_snapshot();
    }
    if (watch_stage == 1) {
      float& reclose = item_trip_times[ITEM_RECLOSE];
      if (reclose < 0.0f && input_enables[INPUT_R] == 1 &&
          input_states[INPUT_R] != input_snapshot[INPUT_R]) {
        reclose = T;
        close_delay_ticks = 1;
      }
      if (reclose >= 0.0f && delay_reached(close_delay_ticks, s.control.close_delay)) {
        close_delay_ticks = 0;
        item_state = ITEM_RECLOSED;
        breaker_event_time = T;
        const OutputSet& back = s.control.permanent == 0 ? prefault_set : computed_set;
        fault_output_set.voltages = back.voltages;
        fault_output_set.currents = back.currents;
        fault_output_set.ux = back.ux;
      }
    }
  } else if (state == ITEM_RECLOSED) {
    if (watch_stage == 1 && T - breaker_event_time >= SECOND_TRIP_HOLD_MS) {
      watch_stage = 2;
      take_snapshot();
    }
    if (watch_stage == 2 && item_trip_times[ITEM_RECLOSE] >= 0.0f)
      watch_trips(second_trip_times.data(), T, false);
  }

  if (t >= s.control.time_limit) {
    fault_requested = 0;
    item_state = ITEM_END;
  }
}

const OutputSet& set_being_output() {
  const int16_t state = item_state;
  return state == ITEM_PREFAULT || state == ITEM_END ? prefault_set : fault_output_set;
}

}   // namespace

void item_timer_isr() {
  timer_tick_begin();
  begin_frame();
  const double theta = sample_phase(item_settings.model.frequency);
  if (output_enabled == 1) sine_channel_words(set_being_output(), theta);
  clock_out_frame();

  advance_delay_counter(output_delay_ticks);
  for (auto& c : trip_delay_ticks) advance_delay_counter(c);
  advance_delay_counter(close_delay_ticks);
  advance_delay_counter(prefault_ticks);

  if (output_enabled == 1 && sequence_enabled == 1) run_item_state_machine(theta);

  advance_output_counters(set_being_output(), item_program->high_current_at_level);
  timer_tick_end();
}

void open_item_phase(int phase) {
  if (phase < 0 || phase > 2) return;
  fault_output_set.currents[phase].mag = 0.0f;
  if (item_settings.control.pt_position == 0)
    fault_output_set.voltages[phase] = prefault_set.voltages[phase];
  else
    fault_output_set.voltages[phase] = Phasor{0.0f, 0.0f};
  fault_output_set.ux = item_ux_of(fault_output_set.voltages, fault_output_set.ux);
}

OutputSet read_fault_output_set() {
  pc::disable();
  const OutputSet copy = fault_output_set;
  pc::enable();
  return copy;
}

void update_item_input_enables() {
  const ContactSettings& k = item_settings.contacts;
  for (int i = 0; i < INPUT_COUNT; ++i) input_enables[size_t(i)] = 0;
  for (int i = 0; i < 4; ++i)
    input_enables[size_t(i)] = k.contact_mode[size_t(i)] != CONTACT_OFF ? 1 : 0;
}
