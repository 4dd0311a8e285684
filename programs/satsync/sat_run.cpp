// qa-sat: the timer routine, the checks before a run, the start with its wait for the
// GPS minute pulse, the end of a run, and the run states with the state panel.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pc/pc.h"
#include "sat.h"

namespace {

// The channel words of one tick: the voltages from the moment output is enabled, the
// currents only once the run is armed (or the fault has started), no Ux.
void sat_channel_words(double t, double theta) {
  const WholeSchemeSettings& s = scheme_settings;
  for (int p = 0; p < 3; ++p)
    sample_frame[CH_UA + p] =
        channel_word(live_set.voltages[p].mag, live_set.voltages[p].ang, theta, true);
  const int16_t state = run_state;
  if (state == STATE_LOAD && gps_armed == 0) return;   // currents stay 8000h
  const bool dc = state >= STATE_FAULT && s.dc_offset_on == 1 && s.fault_type >= 1;
  for (int p = 0; p < 3; ++p) {
    const Phasor& c = live_set.currents[p];
    if (dc) {
      const double a = std::min(double(c.mag), double(CURRENT_FULL_SCALE));
      const double decay = s.tau > 0.0f ? std::exp(-t / s.tau) : 0.0;
      const double v = dc_offsets[p] * decay + a * std::sin(theta + c.ang * PI / 180.0);
      sample_frame[CH_IA + p] = instant_word(v, CURRENT_FULL_SCALE);
    } else {
      sample_frame[CH_IA + p] = channel_word(c.mag, c.ang, theta, false);
    }
  }
}

// Before the run is armed the test set outputs no current, so none counts as high.
bool currents_held() { return run_state == STATE_LOAD && gps_armed == 0; }

bool high_current_expired() {
  if (high_current_cut) return true;
  if (currents_held()) return false;
  const OutputSet live = read_live_set();
  return high_current_timed_out(live.currents[0].mag, live.currents[1].mag, live.currents[2].mag);
}

void show_waiting_hint() {
  char hint[128];
  std::snprintf(hint, sizeof hint, "提示：正在输出空载状态，故障时刻设定为 %2d 时 %2d 分......",
                trigger_time.hour, trigger_time.minute);
  show_hint(hint);
}

// Seconds after the start of the trigger minute by which the minute pulse has started the
// fault, or has been missed.
constexpr int TRIGGER_MISSED_AFTER_S = 5;

// The next trigger time by the keeper's rule (the earliest one from now), armed again one
// minute before it; the currents are held off until then, as at the start.
void take_next_trigger_time() {
  default_trigger_time();
  compute_arm_time();
  gps_armed = 0;
  if (current_page == 6) sat_draw_page();   // the trigger fields (the page clears the hint)
  show_waiting_hint();
}

}   // namespace

void sat_timer_isr() {
  timer_tick_begin();
  if (run_state >= STATE_FAULT) ++inception_ticks;
  const double t = double(inception_ticks) * tick_period_ms / 1000.0;
  begin_frame();
  const double theta = sample_phase(scheme_settings.model.frequency);
  if (output_enabled) sat_channel_words(t, theta);
  clock_out_frame();
  if (output_enabled && state_machine_enabled && run_state == STATE_LOAD) gps_pulse_step();
  scheme_after_frame(t, theta);
  if (currents_held())
    advance_output_counters(0.0f, 0.0f, 0.0f);
  else
    advance_output_counters(live_set);
  timer_tick_end();
}

int16_t sat_check_before_test() {
  const int16_t states = check_run_states();
  if (states != 0) return states;
  if (gps_sync_state != GPS_SYNCED) {
    show_hint("提示：试验前必须先进行ＧＰＳ对时！");
    beep(0);
    return 5;
  }
  if (!trigger_time_valid()) {
    show_hint("提示：故障触发时刻设置有误，应大于当前时间至少２～３分钟！");
    beep(0);
    return 6;
  }
  return 0;
}

void sat_start_test() {
  if (!prepare_test_start(current_page, sat_check_before_test)) return;

  results_unsaved = 0;
  copy_settings_for_run();
  compute_arm_time();
  clear_gps_run_flags();
  reset_run_results();
  if (current_page == 7) sat_draw_page();
  output_prefault_state();

  state_machine_enabled = 1;
  show_waiting_hint();
  run_state = STATE_LOAD;
  fault_requested = 0;
  output_enabled = 1;
  pc::delay(1000);
  redraw_all_input_lamps();

  // The wait for the minute pulse: armed one minute before the trigger minute.
  while (test_running) {
    update_clock();
    if (gps_arm_step())
      show_hint("提示：进入故障前的同步负荷状态，等待触发时刻ＧＰＳ的ＰＰＭ信号，准备启动故障 ...");
    // A state that lasts less than one pass is never missed.
    if (run_state >= STATE_FAULT) {
      show_hint("提示：正式进入启动故障 ...");
      break;
    }
    // The armed load state may carry a high load current for a minute and more.
    if (high_current_expired()) {
      sat_end_test();
      beep(test_running);
      ask_yes_no("电流告警", "大电流输出超时限，程序已自动结束试验！", 1);
      break;
    }
    if (poll_stop_request() && ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) {
      sat_end_test();
      show_hint("");
      break;
    }
    // The trigger minute went by without a fault start (the run was not armed in time,
    // or no minute pulse came): the operator ends the test or takes the next trigger time.
    if (run_state == STATE_LOAD && trigger_minute_passed(TRIGGER_MISSED_AFTER_S)) {
      show_hint("提示：触发时刻已过，未能启动故障！结束试验，或改在下一触发时刻？");
      beep(0);
      if (ask_yes_no("触发时刻已过", "确认是否结束试验？", 1) == 1) {
        sat_end_test();
        show_hint("");
        break;
      }
      take_next_trigger_time();
    }
  }
  run_test_loop();
}

void sat_end_test() {
  stop_test_outputs();

  auto& r = trip_results.times;
  float latest = r[RESULT_PERMANENT];
  for (int p = 0; p < 3; ++p)
    if (r[RESULT_SECOND_A + p] >= 0.0f && r[RESULT_SECOND_A + p] > latest)
      latest = r[RESULT_SECOND_A + p];
  r[RESULT_PERMANENT] = latest;

  show_results_and_offer_save(7);
}

// ---- run states, state panel, typed-in states ------------------------------------------------

void sat_compute_state(int16_t state) { compute_state_without_ux(state); }

void sat_draw_state_panel() { draw_state_panel_of_six(); }

void sat_edit_state_cell() {
  const WholeSchemeSettings& s = scheme_settings;
  const bool editable = panel_state == 0 || (panel_state == 1 && s.fault_type == 0) ||
                        (panel_state == 2 && s.conversion.fault_type == 0);
  if (!editable) return;
  const int row = focus_row, column = focus_column;
  if (row < 1 || row > PANEL_ROWS_OF_SIX) return;
  OutputSet& set = state_table[panel_state];
  const int y = 68 + 24 * (row - 1);
  Phasor& p = row <= 3 ? set.voltages[row - 1] : set.currents[row - 4];
  const float magnitude_limit = row <= 3 ? 75.0f : 30.0f;
  if (column == 1 || column == 2)
    p.mag = edit_number(366, y, 451, y + 18, 8, p.mag, magnitude_limit, 0.0f);
  if (column == 1 || column == 3)
    p.ang = edit_number(466, y, 551, y + 18, 8, p.ang, 360.0f, -360.0f);
  if (column == 1) unhighlight_rect(&focus_rect);
  sat_draw_state_panel();
  if (column == 1) highlight_rect(&focus_rect);
  // The fault states carry the load currents, and the later states are derived from the
  // first three: they follow an edit of the state they come from.
  if (panel_state == 0)
    for (int k = 1; k < RUN_STATE_COUNT; ++k) sat_compute_state(k);
  else
    copy_derived_states();
}
