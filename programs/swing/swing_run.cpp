// qa-swg: the checks, the start of a swing run, its run loop and its end.
#include <cmath>

#include "items.h"
#include "pc/clock.h"
#include "pc/pc.h"
#include "swing.h"

namespace {

constexpr float VOLTAGE_LIMIT = 75.0f;
constexpr float CURRENT_LIMIT = 30.0f;
constexpr double ZERO_CROSSING_WINDOW = 4.7368421;

bool confirm_end() { return ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1; }

void redraw_all_input_lamps_live() {
  for (int i = 0; i < INPUT_COUNT; ++i) {
    shown_input_states[size_t(i)] = input_states[i];
    draw_input_lamp(i);
  }
}

// The phases of a set scanned A, B, C, voltage before current; the last value over its
// limit decides. 0 none, 1 a voltage, 2 a current.
int set_over_limit(const SwingSets& sets) {
  int which = 0;
  for (int p = 0; p < 3; ++p) {
    if (sets.voltages[p].mag > VOLTAGE_LIMIT) which = 1;
    if (sets.currents[p].mag > CURRENT_LIMIT) which = 2;
  }
  return which;
}

int16_t refuse(const char* hint, int16_t code) {
  show_hint(hint);
  return code;
}

}   // namespace

void swing_update_input_enables() {
  // The distance test's enable rule over this program's contact modes.
  for (int i = 0; i < 4; ++i)
    item_settings.contacts.contact_mode[size_t(i)] = swing_settings.contact_mode[size_t(i)];
  update_item_input_enables();
  for (int i = INPUT_LOWER_A; i <= INPUT_LOWER_R; ++i) input_enables[size_t(i)] = 1;
}

int16_t swing_check_settings() {
  const SwingSettings& s = swing_settings;
  if (!input_enables[INPUT_A] && !input_enables[INPUT_B] && !input_enables[INPUT_C])
    return refuse("提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！", 1);
  const float span = std::fabs(s.end_angle - s.start_angle);
  if (s.swing_mode == SWING_SWINGING && span >= 360.0f)
    return refuse("提示：功角δ摇摆振荡时，起始角与终止角之间的振幅不应超过 360 度！", 2);
  if (s.swing_mode == SWING_SWINGING && span <= 0.001f)
    return refuse("提示：功角δ摇摆振荡时，起始角不应等于终止角！", 2);
  const int pre = set_over_limit(preswing_sets);
  if (pre == 1) return refuse("提示：振荡前的起始电压过大，越限！", 3);
  if (pre == 2) return refuse("提示：振荡前的起始电流过大，越限！", 3);
  if (uk_max > VOLTAGE_LIMIT) return refuse("提示：振荡时，振荡电压过大，越限！", 4);
  if (ik_max > CURRENT_LIMIT) return refuse("提示：振荡时，振荡电流过大，越限！", 4);
  // A tripped phase outputs rho x En: within the voltage limit like every other set.
  if (s.rho * s.en > VOLTAGE_LIMIT) return refuse("提示：断开相电压过大，越限！", 4);
  if (s.fault_on) {
    const int f = set_over_limit(fault_sets);
    if (f == 1) return refuse("提示：故障电压过大，越限！", 5);
    if (f == 2) return refuse("提示：故障电流过大，越限！", 5);
    // At the total time limit the swing ends: a later fault would never be applied.
    if (s.fault_time >= s.time_limit)
      return refuse("提示：故障时刻应小于总试验限时，否则故障不会发生！", 6);
  }
  return 0;
}

void swing_start_test() {
  const SwingSettings& s = swing_settings;
  focus_menu_item(current_page);
  if (current_page == 5) swing_draw_page();

  test_running = 0;
  show_hint("提示：请稍候, ...");
  set_wait_pointer();
  if (swing_check_settings() != 0) {
    beep(0);
    set_arrow_pointer();
    return;
  }

  results_unsaved = 0;
  copy_settings_for_run();
  high_current_seconds = 0;
  current_check_ticks = 0;
  output_seconds = 0;
  output_ticks = 0;
  swing_ticks = 0;
  for (auto& c : trip_delay_ticks) c = 0;
  close_delay_ticks = 0;
  test_duration = 0.0f;
  trip_results.times.fill(NOT_MEASURED);
  watch_stage = 0;
  breaker_event_time = -10.0f;

  outputs_on = s.output_mode == 0 ? 1 : 0;
  show_outputs();
  if (current_page == 5) swing_draw_page();

  swing_state = SWING_PRESWING;
  live_sets = preswing_sets;
  angle_direction = 1;
  double per_period = 0;
  swing_angle_range(&angle_lower, &angle_upper, &per_period);
  angle_step = per_period / (double(s.ts) * 1000.0) * tick_period_ms;
  power_angle = angle_lower;

  start_test_output();
  swing_state = SWING_PRESWING;
  output_enabled = 1;

  redraw_all_input_lamps_live();
  set_arrow_pointer();
  show_hint("提示: 当前输出为振荡前状态，确认后正式开始进入功率振荡，否则退出试验...");
  const int go = ask_yes_no("振荡前状态", "确认是否开始试验？", 1);
  show_hint("");
  if (go != 1) {
    swing_end_test();
    return;
  }
  for (int i = 0; i < INPUT_COUNT; ++i) {
    const int16_t v = input_states[i];
    input_snapshot[size_t(i)] = v;
    shown_input_states[size_t(i)] = v;
    draw_input_lamp(i);
  }
  swing_run_test();
}

void swing_run_test() {
  const SwingSettings& s = swing_settings;
  angle_direction = 1;
  power_angle = angle_lower;

  // The swing starts at a zero crossing of the A-phase voltage.
  for (;;) {
    const double ticks = double(read_output_tick_count());
    const SwingSets live = read_live_sets();
    double phi = ticks * double(s.frequency) * 360.0 * tick_period_ms / 1000.0 +
                 double(live.voltages[0].ang);
    phi -= 360.0 * std::trunc(phi / 360.0);
    if (phi > 180.0) phi -= 360.0;
    if (phi < -180.0) phi += 360.0;
    if (std::fabs(phi) <= ZERO_CROSSING_WINDOW) break;
    pc::poll_point(false);
  }
  // The sine phase runs on: the first swing step outputs the pre-swing set at the start
  // angle again, so the waveform goes on without a step.
  swing_state = SWING_SWINGING_STATE;
  show_hint("提示：试验进入功率振荡状态 ...");

  bool fault_seen = false;
  while (test_running == 1) {
    update_clock();
    redraw_changed_input_lamps();

    const SwingSets live = read_live_sets();
    const float ia = live.currents[0].mag, ib = live.currents[1].mag, ic = live.currents[2].mag;
    if (high_current_timed_out(ia, ib, ic)) {
      swing_end_test();
      beep(0);
      ask_yes_no("电流告警", "大电流输出超时限，程序已自动结束试验！", 1);
      return;
    }
    // The fault is seen also when it was reclosed onto before this pass looked.
    const int16_t state = swing_state;
    if (!fault_seen && (state == SWING_FAULT || state == SWING_RECLOSED_FAULT)) {
      fault_seen = true;
      outputs_on = s.output_mode == 0 ? 0 : 1;
      show_outputs();
      show_hint("提示：试验进入故障状态 ...");
    }
    if (poll_stop_request() == 1 && confirm_end()) {
      test_duration = float(double(swing_ticks) * tick_period_ms / 1000.0);
      swing_end_test();
      return;
    }
    if (swing_state == SWING_END) {
      test_duration = s.time_limit;
      show_hint("提示: 试验结束时间到, 测试装置输出 0 状态 ...");
      beep(1);
      while (ask_yes_no("结束试验", "确认是否结束试验？", 1) != 1) {
      }
      swing_end_test();
    }
  }
  outputs_on = 0;
  show_outputs();
}

void swing_end_test() {
  stop_test_output();
  // However the test ended, the output contacts open with it.
  outputs_on = 0;
  show_outputs();

  auto& r = trip_results.times;
  float latest = NOT_MEASURED;
  for (int p = 0; p < 3; ++p)
    if (r[size_t(RESULT_SECOND_A + p)] >= 0.0f && r[size_t(RESULT_SECOND_A + p)] > latest)
      latest = r[size_t(RESULT_SECOND_A + p)];
  r[RESULT_PERMANENT] = latest;

  unhighlight_rect(&focus_rect);
  focus_mode = FOCUS_MENU;
  focus_column = 5;
  swing_place_menu_focus();
  current_page = 5;
  swing_draw_page();

  if (test_duration <= 0.0f) return;
  beep(0);
  results_unsaved = 1;
  if (ask_yes_no("结果存盘", "试验已经结束, 结果是否存盘 ?", 1) == 1) swing_write_report();
  if (results_unsaved) show_hint("提示：参数修改前，按 F10 键仍可保存当前的试验结果！");
}
