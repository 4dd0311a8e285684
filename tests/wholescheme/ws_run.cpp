// qa-ws: the timer routine, the start of a test and its end.
#include "pc/pc.h"
#include "ws.h"

// The channel words must be set between begin_frame() and clock_out_frame() to go out in this
// tick. With output_enabled at 0 frames are still clocked, but without the scheme's values.
void ws_timer_isr() {
  timer_tick_begin();
  // Time counts only from the fault on, so t stays put during the load state. At a period of 0.25
  // ms, 4000 ticks make t 1 s.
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

namespace {

bool confirm_end() { return ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1; }

// Puts the outputs in the opposite position to the one set at the start of the test: mode 0 starts
// at 1 and switches to 0.
void set_outputs_for_switch() {
  outputs_on = scheme_settings.contacts.output_mode == 0 ? 0 : 1;
  show_outputs();
}

}  // namespace

void ws_start_test() {
  WholeSchemeSettings& s = scheme_settings;
  unhighlight_rect(&focus_rect);
  focus_mode = FOCUS_MENU;
  focus_row = 1;
  focus_column = current_page;
  place_menu_focus_of_nine();
  move_pointer(pointer_x, pointer_y);
  if (current_page == 6) ws_draw_page();

  test_running = 0;
  show_hint("提示：请稍候, ...");
  set_wait_pointer();
  if (check_run_states() != 0) {
    beep(test_running);
    set_arrow_pointer();
    return;
  }

  results_unsaved = 0;
  reset_run_results();
  inception_ref_angle = inception_reference_angle(s.fault_type);
  outputs_on = s.contacts.output_mode == 0 ? 1 : 0;
  show_outputs();

  // The interrupt routine reads these values, so they are set before the timer starts. Output
  // stays off for the first three seconds.
  state_machine_enabled = 0;
  run_state = STATE_LOAD;
  live_set = state_table[STATE_LOAD];
  test_running = 1;
  draw_running_lamp();
  output_enabled = 0;
  start_sample_timer();
  pc::delay(3000);
  run_state = STATE_LOAD;
  fault_requested = 0;
  output_enabled = 1;

  redraw_all_input_lamps();
  set_arrow_pointer();

  show_hint("提示: 当前输出为故障前状态，确认后正式开始试验，否则退出试验...");
  const int go = ask_yes_no("故障前状态", "确认是否开始试验？", 1);
  show_hint("");
  if (go != 1) {
    ws_end_test();
    return;
  }

  // Enabled only after the confirmation, so the load state holds for as long as the operator takes
  // to answer.
  state_machine_enabled = 1;
  pc::delay(1000);
  redraw_all_input_lamps();

  if (s.contacts.start_mode == START_MANUAL) {
    show_hint("提示: 确认后, 进入故障状态, 否则退出试验 ...");
    const int fault = ask_yes_no("模拟故障", "是否进入模拟故障状态？", 1);
    show_hint("");
    if (fault != 1) {
      // Set before ws_end_test(), which offers to save only if the duration is above zero.
      test_duration = float(inception_ticks * tick_period_ms / 1000.0);
      ws_end_test();
      return;
    }
    // A negative delay switches the outputs ahead of the fault: -0.2 waits delay_ticks(0.2) before
    // the fault is requested. A stop request in this wait ends the test without a question.
    if (s.contacts.output_delay < 0.0f) {
      set_outputs_for_switch();
      const uint32_t target = delay_ticks(-s.contacts.output_delay);
      output_delay_ticks = 1;
      while (output_delay_ticks < target) {
        update_clock();
        if (poll_stop_request()) {
          output_delay_ticks = 0;
          ws_end_test();
          return;
        }
      }
      output_delay_ticks = 0;
    }
    fault_requested = 1;
  } else if (s.contacts.start_mode == START_R_OPENS) {
    show_hint("提示：开入接点ｒ断开时，测试进入故障状态……");
  } else {
    show_hint("提示：开入接点ｒ闭合时，测试进入故障状态……");
  }

  // The fault start; a state shorter than one pass is never missed.
  while (test_running && run_state < STATE_FAULT) {
    // The question comes only after a stop request, and answering no goes back to waiting.
    if (poll_stop_request() && confirm_end()) {
      test_duration = float(inception_ticks * tick_period_ms / 1000.0);
      ws_end_test();
      return;
    }
  }
  if (!test_running) return;
  show_hint("");
  run_test_loop();
}

// Output is turned off first and the timer runs on for another second, so frames without the
// scheme's values still go out before it stops.
void ws_end_test() {
  output_enabled = 0;
  state_machine_enabled = 0;
  show_hint("");
  pc::delay(1000);
  stop_sample_timer();
  test_running = 0;
  draw_running_lamp();

  auto& r = trip_results.times;
  float latest = NOT_MEASURED;
  // Keeps the longest second trip time of the three phases: 45.2, not measured and 47.0 give 47.0.
  // With no trip at all the result stays NOT_MEASURED.
  for (int p = 0; p < 3; ++p)
    if (r[RESULT_SECOND_A + p] >= 0.0f && r[RESULT_SECOND_A + p] > latest)
      latest = r[RESULT_SECOND_A + p];
  r[RESULT_PERMANENT] = latest;

  unhighlight_rect(&focus_rect);
  focus_mode = FOCUS_MENU;
  focus_row = 1;
  focus_column = 6;
  place_menu_focus_of_nine();
  current_page = 6;
  ws_draw_page();

  if (test_duration > 0.0f) {
    beep(test_running);
    // Raised before the question, so that a refusal leaves it set and the F10 hint appears.
    results_unsaved = 1;
    if (ask_yes_no("结果存盘", "试验已经结束, 结果是否存盘 ?", 1) == 1) ws_save_results();
    if (results_unsaved) show_hint("提示：参数修改前，按 F10 键仍可保存当前的试验结果！");
  }
}
