// qa-rcl: the timer routine with the shot after shot state machine, the start of a test
// and its end.
#include <cmath>

#include "pc/pc.h"
#include "rcl.h"

ShotTimes shot_times{};
int16_t shot_index = 0;

namespace {

constexpr double START_WINDOW_DEG = 4.736842105;   // 360/76: one tick at 50 Hz
constexpr float RECLOSE_HOLD_MS = 100.0f;          // R watched this long after an opening
constexpr float TRIP_HOLD_MS = 8.0f;               // later trips watched this long after a reclose

bool delay_complete(const Shared<uint32_t>& counter, float seconds) {
  const uint32_t c = counter;
  return c != 0 && c >= delay_ticks(seconds);
}

void load_row(int16_t row) { live_set = state_table[row]; }

void set_state(int16_t state) {
  run_state = state;
  load_row(state);
}

// A phase whose trip delay has run out has been opened; one still in its delay opens when
// the delay is over, conversion or not.
bool phase_opened(float trip_time, int phase) {
  return trip_time >= 0.0f && trip_delay_ticks[phase] == 0u;
}

void take_snapshot() {
  for (int i = 0; i < INPUT_COUNT; ++i) input_snapshot[i] = input_states[i];
}

double reduce_angle(double a) {
  a -= std::trunc(a / 360.0) * 360.0;
  if (a > 180.0) a -= 360.0;
  if (a < -180.0) a += 360.0;
  return a;
}

// Trips of phases A, B, C into times[0..2] (the first shot's trip_results, or the
// entries of a later shot), each phase opened when the trip delay is over. `detect`
// false: only the openings of trips already stamped go on.
void watch_trips(float* const times[3], float t_ms, bool detect) {
  const WholeSchemeSettings& s = scheme_settings;
  for (int p = 0; p < 3; ++p) {
    if (detect && *times[p] < 0.0f && input_enables[p] && input_states[p] != input_snapshot[p]) {
      if (s.contacts.contact_mode[p] == CONTACT_THREE_PHASE) {
        for (int q = 0; q < 3; ++q) {
          *times[q] = t_ms;
          trip_delay_ticks[q] = 1;
        }
      } else {
        *times[p] = t_ms;
        trip_delay_ticks[p] = 1;
      }
    }
    if (*times[p] >= 0.0f && delay_complete(trip_delay_ticks[p], s.trip_delay)) {
      trip_delay_ticks[p] = 0;
      open_state_phase(p);
      if (breaker_event_time < 0.0f) breaker_event_time = t_ms;
    }
  }
}

// The stage that waits 100 ms after the first opening of a shot before it watches R.
void hold_after_opening(int16_t from, int16_t to, float t_ms) {
  if (watch_stage == from && breaker_event_time >= 0.0f &&
      t_ms - breaker_event_time >= RECLOSE_HOLD_MS) {
    watch_stage = to;
    breaker_event_time = NOT_MEASURED;
    take_snapshot();
  }
}

// A reclose is the closing of contact R: once per closing, however long the relay holds
// it. R found open while it is watched becomes the state the next closing is measured
// against, so the release of a pulse that outlasts the stage change is not a reclose.
bool reclose_seen(float* reclose) {
  if (*reclose >= 0.0f || !input_enables[INPUT_R]) return false;
  if (input_states[INPUT_R] == 0) {
    input_snapshot[INPUT_R] = 0;
    return false;
  }
  return input_snapshot[INPUT_R] == 0;
}

void first_shot(float t_ms, double t) {
  const WholeSchemeSettings& s = scheme_settings;
  const ConversionSettings& c = s.conversion;
  auto& r = trip_results.times;
  if (run_state == STATE_FAULT && c.conversion_on == 1 && c.reference == 0 &&
      t >= c.conversion_time) {
    set_state(STATE_CONVERTED);
    for (int p = 0; p < 3; ++p)
      if (phase_opened(r[RESULT_TRIP_A + p], p)) open_state_phase(p);
  }
  float* const trips[3] = {&r[RESULT_TRIP_A], &r[RESULT_TRIP_B], &r[RESULT_TRIP_C]};
  watch_trips(trips, t_ms, true);
  hold_after_opening(0, 1, t_ms);
  if (watch_stage == 1) {
    float& reclose = r[RESULT_RECLOSE];
    if (reclose_seen(&reclose)) {
      reclose = t_ms;
      close_delay_ticks = 1;
    }
    if (reclose >= 0.0f && delay_complete(close_delay_ticks, s.close_delay)) {
      close_delay_ticks = 0;
      breaker_event_time = t_ms;
      set_state(int16_t(run_state + 2));
    }
  }
}

void later_shots(float t_ms, double t) {
  const WholeSchemeSettings& s = scheme_settings;
  const ConversionSettings& c = s.conversion;
  auto& shot = shot_times.times;
  const int k = shot_index;
  if (run_state == STATE_RECLOSED && c.conversion_on == 1) {
    const double reclose_s = trip_results.times[RESULT_RECLOSE] / 1000.0;
    const bool fire = (c.reference == 0 && t >= c.conversion_time) ||
                      (c.reference == 1 && t - reclose_s - s.close_delay >= c.conversion_time);
    if (fire) {
      set_state(STATE_CONVERSION_AFTER_RECLOSE);
      for (int p = 0; p < 3; ++p)
        if (phase_opened(shot[p][k], p)) open_state_phase(p);
    }
  }
  if (watch_stage == 1 && t_ms - breaker_event_time >= TRIP_HOLD_MS) {
    watch_stage = 2;
    breaker_event_time = NOT_MEASURED;
    take_snapshot();
  }
  // A trip stamped while the shot's trips were watched is opened when its delay is over,
  // also once the reclose contact is watched (as in the first shot).
  if (watch_stage == 2 || watch_stage == 3) {
    float* const trips[3] = {&shot[SHOT_TRIP_A][k], &shot[SHOT_TRIP_B][k], &shot[SHOT_TRIP_C][k]};
    watch_trips(trips, t_ms, watch_stage == 2);
  }
  hold_after_opening(2, 3, t_ms);
  if (watch_stage == 3) {
    float& reclose = shot[SHOT_RECLOSE][k];
    if (reclose_seen(&reclose)) {
      reclose = t_ms;
      close_delay_ticks = 1;
    }
    if (reclose >= 0.0f && delay_complete(close_delay_ticks, s.close_delay)) {
      close_delay_ticks = 0;
      // A trip delay still running belongs to the shot that has ended.
      for (auto& d : trip_delay_ticks) d = 0;
      shot_index = int16_t(k + 1 > SHOT_INDEX_MAX ? SHOT_INDEX_MAX : k + 1);
      watch_stage = 1;
      breaker_event_time = t_ms;
      if (run_state == STATE_CONVERSION_AFTER_RECLOSE && s.permanent == 0)
        load_row(STATE_LOAD);
      else
        load_row(run_state);
    }
  }
}

}   // namespace

std::array<float, 4> rcl_shot(int n) {
  std::array<float, 4> out{NOT_MEASURED, NOT_MEASURED, NOT_MEASURED, NOT_MEASURED};
  if (n == 1) {
    for (int c = 0; c < 4; ++c) out[size_t(c)] = trip_results.times[size_t(RESULT_TRIP_A + c)];
  } else if (n >= 2 && n - 2 < SHOT_ENTRIES) {
    for (int c = 0; c < 4; ++c) out[size_t(c)] = shot_times.times[size_t(c)][size_t(n - 2)];
  }
  return out;
}

void rcl_clear_results() {
  trip_results.times.fill(NOT_MEASURED);
  for (auto& column : shot_times.times) column.fill(NOT_MEASURED);
  shot_index = 0;
}

void rcl_after_frame(double t, double theta) {
  const WholeSchemeSettings& s = scheme_settings;
  for (auto& c : trip_delay_ticks) advance_delay_counter(c);
  advance_delay_counter(close_delay_ticks);
  advance_delay_counter(output_delay_ticks);
  if (!output_enabled || !state_machine_enabled) return;

  const float t_ms = float(t * 1000.0);
  if (run_state == STATE_LOAD) {
    take_snapshot();
    if (fault_requested == 1) {
      const double d = reduce_angle(theta * 180.0 / PI + inception_ref_angle - s.closing_angle);
      if (std::fabs(d) <= START_WINDOW_DEG) {
        fault_requested = 0;
        set_state(STATE_FAULT);
        latch_fault_inception();
      }
    }
  }

  if (t >= s.time_limit) set_state(STATE_END);

  const int16_t state = run_state;
  if (state == STATE_FAULT || state == STATE_CONVERTED)
    first_shot(t_ms, t);
  else if (state >= STATE_RECLOSED && state <= STATE_CONVERSION_AFTER_RECLOSE)
    later_shots(t_ms, t);
}

void rcl_timer_isr() {
  timer_tick_begin();
  if (run_state >= STATE_FAULT) ++inception_ticks;
  const double t = double(float(double(inception_ticks) * tick_period_ms / 1000.0));
  begin_frame();
  const double theta = sample_phase(scheme_settings.model.frequency);
  if (output_enabled) scheme_channel_words(t);
  clock_out_frame();
  rcl_after_frame(t, theta);
  advance_output_counters(live_set);
  timer_tick_end();
}

namespace {

float seconds_in_fault() { return float(inception_ticks * tick_period_ms / 1000.0); }

}   // namespace

void rcl_start_test() {
  WholeSchemeSettings& s = scheme_settings;
  s.contacts.start_mode = START_MANUAL;
  // The results pages 6..10 have one menu item, 结果 (6); from the later ones the focus
  // goes to the test item.
  if (!prepare_test_start(current_page <= 6 ? current_page : 8, check_run_states)) return;

  results_unsaved = 0;
  copy_settings_for_run();
  reset_run_results();
  rcl_clear_results();
  if (current_page >= 6) rcl_draw_page();
  output_prefault_state();

  show_hint("提示: 当前输出为故障前状态，确认后正式开始试验，否则退出试验...");
  const int go = ask_yes_no("故障前状态", "确认是否开始试验？", 1);
  show_hint("");
  if (go != 1) {
    rcl_end_test();
    return;
  }

  state_machine_enabled = 1;
  run_state = STATE_LOAD;
  fault_requested = 0;
  output_enabled = 1;
  pc::delay(1000);
  redraw_all_input_lamps();

  show_hint("提示: 确认后, 进入故障状态, 否则退出试验 ...");
  const int fault = ask_yes_no("模拟故障", "是否进入模拟故障状态？", 1);
  show_hint("");
  if (fault != 1) {
    test_duration = seconds_in_fault();
    rcl_end_test();
    return;
  }

  if (!wait_output_delay_before_fault()) return;

  fault_requested = 1;
  wait_fault_start_and_run();
}

void rcl_end_test() {
  stop_test_outputs();

  show_results_and_offer_save(6);
}
