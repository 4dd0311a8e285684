// qa-ws: the timer routine, the start of a test and its end.
#include "pc/pc.h"
#include "ws.h"

// Runs once per timer tick. The channel words are set between begin_frame and clock_out_frame, so
// that they go out with this tick's frame.
void ws_timer_isr() {
  timer_tick_begin();
  // Counted before t is computed: the first tick in the fault state already has t one tick period
  // later, while before the fault t stands still.
  if (run_state >= STATE_FAULT) ++inception_ticks;
  const double t = double(inception_ticks) * tick_period_ms / 1000.0;
  begin_frame();
  const double theta = sample_phase(scheme_settings.model.frequency);
  if (output_enabled) scheme_channel_words(t);
  clock_out_frame();
  scheme_after_frame(t, theta);
  advance_output_counters(live_set);
  timer_tick_end();
}

void ws_start_test() {
  WholeSchemeSettings& s = scheme_settings;
  // Nothing has been changed yet when the preparation refuses, so a plain return is enough; later
  // exits go through ws_end_test because outputs are on.
  if (!prepare_test_start(current_page, check_run_states)) return;

  results_unsaved = 0;
  copy_settings_for_run();
  reset_run_results();
  if (current_page == 6) ws_draw_page();
  output_prefault_state();

  show_hint("提示: 当前输出为故障前状态，确认后正式开始试验，否则退出试验...");
  const int go = ask_yes_no("故障前状态", "确认是否开始试验？", 1);
  show_hint("");
  if (go != 1) {
    ws_end_test();
    return;
  }

  state_machine_enabled = 1;
  pc::delay(1000);
  redraw_all_input_lamps();

  if (s.contacts.start_mode == START_MANUAL) {
    show_hint("提示: 确认后, 进入故障状态, 否则退出试验 ...");
    const int fault = ask_yes_no("模拟故障", "是否进入模拟故障状态？", 1);
    show_hint("");
    if (fault != 1) {
      test_duration = float(inception_ticks * tick_period_ms / 1000.0);
      ws_end_test();
      return;
    }
    if (!wait_output_delay_before_fault()) return;
    fault_requested = 1;
  } else if (s.contacts.start_mode == START_R_OPENS) {
    show_hint("提示：开入接点ｒ断开时，测试进入故障状态……");
  } else {
    show_hint("提示：开入接点ｒ闭合时，测试进入故障状态……");
  }

  wait_fault_start_and_run();
}

void ws_end_test() {
  stop_test_outputs();

  auto& r = trip_results.times;
  // Takes the latest of the three second trip times: 40, none and 55 give 55. With no valid time
  // it stays NOT_MEASURED.
  float latest = NOT_MEASURED;
  for (int p = 0; p < 3; ++p)
    if (r[RESULT_SECOND_A + p] >= 0.0f && r[RESULT_SECOND_A + p] > latest)
      latest = r[RESULT_SECOND_A + p];
  r[RESULT_PERMANENT] = latest;

  show_results_and_offer_save(6);
}
