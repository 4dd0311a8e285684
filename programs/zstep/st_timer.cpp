// The Z/t timer routine: pre-fault or fault output, the fault start at the inception
// angle, the phase trips (each tripped phase opens at once), the reclose that gives the
// pre-fault output back, and the end of the item at the fault time limit.
#include <cmath>

#include "st.h"

float first_trip_time = -10.0f;
Shared<int16_t> reclose_armed{0};

namespace {

constexpr double START_WINDOW_DEG = 4.7368421;   // 360/76: one tick of phase at 50 Hz
constexpr float RECLOSE_HOLD_MS = 100.0f;        // reclose watched from 100 ms after the first trip

void take_snapshot() {
  for (int i = 0; i < INPUT_COUNT; ++i) input_snapshot[size_t(i)] = input_states[size_t(i)];
}

void run_state_machine(double theta) {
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
    for (int i = 0; i < 3; ++i) {
      if (item_trip_times[size_t(i)] >= 0.0f || input_enables[size_t(i)] != 1 ||
          input_states[size_t(i)] == input_snapshot[size_t(i)])
        continue;
      if (s.contacts.contact_mode[size_t(i)] == CONTACT_THREE_PHASE) {
        for (int q = 0; q < 3; ++q) item_trip_times[size_t(q)] = T;
        for (int q = 0; q < 3; ++q) open_item_phase(q);
      } else {
        item_trip_times[size_t(i)] = T;
        open_item_phase(i);
      }
      if (first_trip_time < 0.0f) first_trip_time = T;
    }
    if (reclose_armed == 0 && first_trip_time >= 0.0f && T - first_trip_time >= RECLOSE_HOLD_MS) {
      reclose_armed = 1;
      take_snapshot();
    }
    if (reclose_armed == 1 && item_trip_times[ITEM_RECLOSE] < 0.0f && input_enables[INPUT_R] == 1 &&
        input_states[INPUT_R] != input_snapshot[INPUT_R]) {
      item_trip_times[ITEM_RECLOSE] = T;
      item_state = ITEM_RECLOSED;
      fault_output_set.voltages = prefault_set.voltages;
      fault_output_set.currents = prefault_set.currents;
      fault_output_set.ux = prefault_set.ux;
    }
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

void step_timer_isr() {
  timer_tick_begin();
  begin_frame();
  const double theta = sample_phase(item_settings.model.frequency);
  if (output_enabled == 1) sine_channel_words(set_being_output(), theta);
  clock_out_frame();

  advance_delay_counter(output_delay_ticks);
  advance_delay_counter(prefault_ticks);

  if (output_enabled == 1 && sequence_enabled == 1) run_state_machine(theta);

  advance_output_counters(set_being_output(), false);
  timer_tick_end();
}
