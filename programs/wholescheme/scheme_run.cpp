// The foreground of a running whole-scheme test: the output-limit check before the
// start, the run loop that watches the run until it ends, and the steps of the start and
// the end of a run that the programs share.
#include <cstdio>

#include "pc/pc.h"
#include "scheme.h"

namespace {

// A value exactly at the limit passes, because check_run_states compares with a plain
// greater-than. The same 75 and 30 stand as literals in the screen code, as the printed limits and
// the phasor scales, so they change together.
constexpr float VOLTAGE_LIMIT = 75.0f;
constexpr float CURRENT_LIMIT = 30.0f;

// The row is the fault model 0 to 2; the column is 0 for a voltage and 1 for a current over its
// limit. An entry is used as a format string with one argument, so a new text needs exactly one %s
// for the state name.
const char* const limit_hints[3][2] = {
    {"提示: %s状态的短路电压越限, 请减小电源阻抗Zs!",
     "提示: %s状态的短路电流太大, 请增大电源阻抗Zs/增大短路阻抗Zl!"},
    {"提示: %s状态的短路电压太大, 请减小短路电压!",
     "提示: %s状态的短路电流太大, 请减小短路电压, 或增大短路阻抗Zl!"},
    {"提示: %s状态的短路电压太大, 请减小短路电流, 或减小短路阻抗Zl!",
     "提示: %s状态的短路电流太大, 请减小短路电流!"},
};

// The program supplies the end routine, and a null hook is skipped. run_test_loop leaves STATE_END
// only through test_running, so a hook that left it set would bring the end question up again.
void end_test() {
  if (state_panel_program->end_test) state_panel_program->end_test();
}

bool confirm_end() { return ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1; }

// Puts the contacts into the position opposite to the one set by output_prefault_state: mode 0
// goes from 1 to 0, the other modes from 0 to 1.
void switch_outputs() {
  outputs_on = scheme_settings.contacts.output_mode == 0 ? 0 : 1;
  show_outputs();
}

}   // namespace

void redraw_all_input_lamps() {
  for (int i = 0; i < INPUT_COUNT; ++i) {
    shown_input_states[i] = input_states[i];
    draw_input_lamp(i);
  }
}

// Returns 0 when the run may start, 1 when no trip contact is enabled and 3 when a state is over a
// limit. It has the form prepare_test_start expects of its check, where a nonzero value refuses
// the start after the hint is shown.
int16_t check_run_states() {
  const WholeSchemeSettings& s = scheme_settings;
  if (!input_enables[INPUT_A] && !input_enables[INPUT_B] && !input_enables[INPUT_C]) {
    show_hint("提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！");
    return 1;
  }
  const int16_t model = s.model.fault_model;
  const bool conversion = s.conversion.conversion_on == 1;
  for (int k = 0; k <= 4; ++k) {
    const bool converted = k == STATE_CONVERTED || k == STATE_RECLOSED_CONVERTED;
    // The converted-fault states play only with a conversion.
    if (converted && !conversion) continue;
    const char* name = k == 0 ? "负荷" : converted ? "转换故障" : "故障";
    // The limit drops to the rated voltage for a calculated fault under models 1 and 2. With 57.7
    // V rated, 60 V is then refused, while under model 0 or with fault type 0 it passes against 75
    // V.
    float voltage_limit = VOLTAGE_LIMIT;
    if (!converted && k != 0 && s.fault_type != 0 && model != 0)
      voltage_limit = s.model.rated_voltage;
    if (converted && s.conversion.fault_type != 0 && model != 0)
      voltage_limit = s.model.rated_voltage;
    // The last hit decides the hint: within one phase the current overrides the voltage, but a
    // voltage hit in a later phase replaces a current hit of an earlier one.
    int flag = 0;
    for (int p = 0; p < 3; ++p) {
      if (state_table[k].voltages[p].mag > voltage_limit) flag = 1;
      if (state_table[k].currents[p].mag > CURRENT_LIMIT) flag = 2;
    }
    if (flag) {
      // A model outside 0 to 2 falls back to the first row, so the table is not read past its end.
      const int m = model >= 0 && model <= 2 ? model : 0;
      char hint[160];
      std::snprintf(hint, sizeof hint, limit_hints[m][flag - 1], name);
      show_hint(hint);
      return 3;
    }
  }
  return 0;
}

// Runs in the foreground while the timer routine plays the samples and moves run_state. This loop
// watches the results of that and handles the guard, the contacts, the stop request and the end.
void run_test_loop() {
  const WholeSchemeSettings& s = scheme_settings;
  set_arrow_pointer();
  bool delay_started = false, outputs_switched = false;
  while (test_running) {
    update_clock();
    redraw_changed_input_lamps();

    // High-current guard.
    const OutputSet live = read_live_set();
    // The three currents come from one copied set, so a state change by the timer routine cannot
    // mix old and new phases.
    const float ia = live.currents[0].mag, ib = live.currents[1].mag, ic = live.currents[2].mag;
    if (high_current_timed_out(ia, ib, ic)) {
      end_test();
      beep(test_running);
      ask_yes_no("电流告警", "大电流输出超时限，程序已自动结束试验！", 1);
      return;
    }

    // Output switch at a delay after the fault start.
    if (s.contacts.output_delay >= 0.0f && !outputs_switched) {
      // Comparing with >= also catches a fault state that has already given way to a later one.
      // The counter starts at 1 because 0 means a stopped counter.
      if (!delay_started && run_state >= STATE_FAULT) {
        output_delay_ticks = 1;
        delay_started = true;
      }
      if (delay_started && output_delay_ticks >= delay_ticks(s.contacts.output_delay)) {
        output_delay_ticks = 0;
        outputs_switched = true;
        switch_outputs();
      }
    }

    // The stop request is polled first, so the question appears only after a request. A refusal
    // lets the loop go on.
    if (poll_stop_request() && confirm_end()) {
      test_duration = float(inception_ticks * tick_period_ms / 1000.0);
      end_test();
      return;
    }

    if (run_state == STATE_END) {
      // The set limit is taken as the duration, since the timer routine enters STATE_END when the
      // time reaches it.
      test_duration = s.time_limit;
      if (s.pt_position == 1)
        show_hint("提示: 试验结束时间到, 测试装置输出 0 状态  (PT位于线路侧)...");
      else
        show_hint("提示：试验结束时间到, 测试装置输出空载状态  (PT位于母线侧)...");
      beep(test_running);
      const char* asked = state_panel_program->end_state_question;
      const char* question = asked ? asked : "确认是否结束试验？";
      // The question comes back until it is answered with yes; there is no way from STATE_END back
      // into the run.
      while (ask_yes_no("结束试验", question, 1) != 1) {
      }
      end_test();
    }
  }
  outputs_on = 0;
  show_outputs();
}

// ---- start and end of a run ---------------------------------------------------------------------

bool prepare_test_start(int16_t menu_column, int16_t (*check)()) {
  focus_menu_item(menu_column);
  move_pointer(pointer_x, pointer_y);

  test_running = 0;
  show_hint("提示：请稍候, ...");
  set_wait_pointer();
  // The check runs with the wait pointer on. A refusal gives the arrow back here, while after a
  // success the wait pointer stays until output_prefault_state changes it.
  if (check() != 0) {
    beep(test_running);
    set_arrow_pointer();
    return false;
  }
  return true;
}

// Puts the load state out and holds it there: with the state machine off, scheme_after_frame
// returns before it looks at any start condition.
void output_prefault_state() {
  const WholeSchemeSettings& s = scheme_settings;
  inception_ref_angle = inception_reference_angle(s.fault_type);
  outputs_on = s.contacts.output_mode == 0 ? 1 : 0;
  show_outputs();

  state_machine_enabled = 0;
  run_state = STATE_LOAD;
  live_set = state_table[STATE_LOAD];
  start_test_output();
  run_state = STATE_LOAD;
  // A request left from before would otherwise start the fault as soon as the state machine is
  // enabled in manual mode.
  fault_requested = 0;
  output_enabled = 1;

  redraw_all_input_lamps();
  set_arrow_pointer();
}

// Handles a negative delay, where the contacts switch ahead of the fault; run_test_loop handles
// zero and positive ones. With -0.2 s the contacts switch now and the function returns true 0.2 s
// later. False means the operator stopped the test and end_test has already been called.
bool wait_output_delay_before_fault() {
  const WholeSchemeSettings& s = scheme_settings;
  if (s.contacts.output_delay >= 0.0f) return true;
  switch_outputs();
  const uint32_t target = delay_ticks(-s.contacts.output_delay);
  output_delay_ticks = 1;
  // The counter advances in the timer routine even with the state machine off, which is why this
  // wait can end before the fault is released.
  while (output_delay_ticks < target) {
    update_clock();
    if (poll_stop_request()) {
      output_delay_ticks = 0;
      end_test();
      return false;
    }
  }
  output_delay_ticks = 0;
  return true;
}

void stop_test_outputs() {
  output_enabled = 0;
  state_machine_enabled = 0;
  stop_test_output();
  // However the test ended, the output contacts open with it.
  outputs_on = 0;
  show_outputs();
}

void show_results_and_offer_save(int16_t results_page) {
  focus_menu_item(results_page);
  current_page = results_page;
  if (program_hooks.draw_page) program_hooks.draw_page();

  // reset_run_results sets the duration to 0, so a run stopped before the fault offers nothing to
  // save.
  if (test_duration > 0.0f) {
    beep(test_running);
    forget_pending_waveform();   // these results have no report yet
    // The flag is set before the question, so the F10 hint below appears whenever saving was
    // declined or left the flag set.
    results_unsaved = 1;
    if (ask_yes_no("结果存盘", "试验已经结束, 结果是否存盘 ?", 1) == 1)
      state_panel_program->save_results();
    if (results_unsaved) show_hint("提示：参数修改前，按 F10 键仍可保存当前的试验结果！");
  }
}

// Keeps the stop request alive while the timer routine waits for its start condition, then hands
// over to run_test_loop. A run that ends during the wait never enters the loop.
void wait_fault_start_and_run() {
  // The fault start; a state shorter than one pass is never missed.
  while (test_running && run_state < STATE_FAULT) {
    if (poll_stop_request() && confirm_end()) {
      test_duration = float(inception_ticks * tick_period_ms / 1000.0);
      end_test();
      return;
    }
  }
  if (!test_running) return;
  show_hint("");
  run_test_loop();
}
