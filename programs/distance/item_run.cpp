// The foreground of an item test run: the checks, the start with the pre-fault output
// and its confirmation, the items one after another, and the end routine.
#include <cstdio>

#include "items.h"
#include "pc/pc.h"

namespace {

constexpr float VOLTAGE_LIMIT = 75.0f;
constexpr float CURRENT_LIMIT = 30.0f;

const char* const limit_hints[3][2] = {
    {"提示: 状态 %3d 的短路电压越限, 请减小电源阻抗Zs!",
     "提示: 状态 %3d 的短路电流太大, 请增大电源阻抗Zs/增大短路阻抗Zl!"},
    {"提示: 状态 %3d 的短路电压太大, 请减小短路电压!",
     "提示: 状态 %3d 的短路电流太大, 请减小短路电压, 或增大短路阻抗Zl!"},
    {"提示: 状态 %3d 的短路电压太大, 请减小短路电流, 或减小短路阻抗Zl!",
     "提示: 状态 %3d 的短路电流太大, 请减小短路电流!"},
};

bool confirm_end() { return ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1; }

bool times_rise(const std::array<float, ZONE_COUNT>& t) {
  return t[1] > t[0] && t[2] > t[1] && t[3] > t[2];
}

void show_results(int16_t first) {
  if (item_program->show_results) item_program->show_results(first);
}

// Output contacts before the fault (true) or after it (false).
void set_outputs(bool before_fault) {
  const int16_t mode = item_settings.contacts.output_mode;
  if (before_fault)
    outputs_on = mode == 0 ? 1 : 0;
  else
    outputs_on = mode == 0 ? 0 : 1;
  show_outputs();
}

// Waits until `counter` reaches `ticks`, with the clock and the stop request. false when
// the operator stopped the test (it is then ended).
bool wait_ticks(Shared<uint32_t>& counter, uint32_t ticks, bool (*reached)(uint32_t, uint32_t)) {
  while (!reached(counter, ticks)) {
    update_clock();
    if (poll_stop_request() && confirm_end()) {
      counter = 0;
      end_item_test();
      return false;
    }
  }
  return true;
}

void reset_item_variables() {
  item_state = ITEM_PREFAULT;
  fault_requested = 0;
  output_delay_ticks = 0;
  watch_stage = 0;
  breaker_event_time = -10.0f;
  inception_ticks = 0;
  prefault_ticks = 0;
  item_trip_times.fill(NOT_MEASURED);
  second_trip_times.fill(NOT_MEASURED);
  for (auto& c : trip_delay_ticks) c = 0;
  close_delay_ticks = 0;
}

void show_item_hint(int16_t n) {
  const TestItem item = test_items[size_t(n)];
  const bool reverse = item_settings.fault_choices[size_t(item.fault)].direction == FAULT_REVERSE;
  char hint[128];
  std::snprintf(hint, sizeof hint,
                reverse ? "（%3d/%3d）测试项目：Z=%4.2f＊Z(%1d)， %s，反向故障"
                        : "（%3d/%3d）测试项目：Z=%4.2f＊Z(%1d)， %s，正向故障",
                int(n), int(item_count), double(item_multiple(n)), item_zone(n) + 1,
                fault_name_table[item.fault]);
  show_hint(hint);
}

// One item from its reset to its end. false when the run ended on the way.
bool run_one_item(int16_t n) {
  const ItemSettings& s = item_settings;
  reset_item_variables();
  set_outputs(true);
  if (item_program->compute_item_fault)
    item_program->compute_item_fault(n);
  else
    compute_zone_item_fault(n);
  fault_output_set = computed_set;
  if (item_program->show_item_hint)
    item_program->show_item_hint(n);
  else
    show_item_hint(n);
  inception_ref_angle = item_reference_angle(test_items[size_t(n)].fault);

  if (s.control.start_mode == ITEM_START_KEY) {
    if (ask_yes_no("模拟故障", "是否进入故障状态？", 1) != 1) {
      end_item_test();
      return false;
    }
  } else {
    prefault_ticks = 1;
    for (;;) {
      update_clock();
      if (double(prefault_ticks) * tick_period_ms / 1000.0 >= s.control.prefault_time) {
        prefault_ticks = 0;
        break;
      }
      if (poll_stop_request() && confirm_end()) {
        prefault_ticks = 0;
        end_item_test();
        return false;
      }
    }
  }

  const float D = s.contacts.output_delay;
  if (D < 0.0f) {
    set_outputs(false);
    output_delay_ticks = 1;
    if (!wait_ticks(output_delay_ticks, delay_ticks(-D),
                    [](uint32_t c, uint32_t t) { return c >= t; }))
      return false;
    output_delay_ticks = 0;
  }

  // The request between disable and enable: the routine, which reads the item's fault
  // only once it sees the request, then also sees everything written for it above.
  pc::disable();
  fault_requested = 1;
  pc::enable();
  // The timer routine finds the inception angle within one period; the clock read keeps
  // the layer's time going while we wait.
  while (item_state == ITEM_PREFAULT && output_enabled == 1) update_clock();

  bool delay_started = false, outputs_switched = D < 0.0f;
  while (item_state < ITEM_END) {
    update_clock();
    redraw_changed_input_lamps();

    const OutputSet live = read_fault_output_set();
    const float ia = live.currents[0].mag, ib = live.currents[1].mag, ic = live.currents[2].mag;
    if (high_current_timed_out(ia, ib, ic, item_program->high_current_at_level)) {
      end_item_test_on_high_current();
      return false;
    }

    if (!outputs_switched) {
      if (!delay_started) {
        output_delay_ticks = 1;
        delay_started = true;
      }
      if (output_delay_ticks >= delay_ticks(D)) {
        output_delay_ticks = 0;
        outputs_switched = true;
        set_outputs(false);
      }
    }

    if (poll_stop_request() && confirm_end()) {
      end_item_test();
      return false;
    }
  }

  set_arrow_pointer();
  redraw_changed_input_lamps();
  pc::disable();
  const std::array<float, 4> trips = item_trip_times;
  const std::array<float, 3> seconds = second_trip_times;
  pc::enable();
  ItemResult& row = item_results[size_t(n)];
  for (int k = 0; k < 4; ++k) row.values[size_t(k)] = trips[size_t(k)];
  float latest = NOT_MEASURED;
  for (float v : seconds)
    if (v > latest) latest = v;
  row.values[ITEM_PERMANENT] = latest;
  ++completed_items;
  if (item_program->draw_result_rows) item_program->draw_result_rows(n);
  return true;
}

}   // namespace

void redraw_item_input_lamps() {
  for (int i = 0; i < INPUT_COUNT; ++i) {
    shown_input_states[size_t(i)] = input_states[size_t(i)];
    draw_input_lamp(i);
  }
}

bool hint_first_item_over_limit() {
  const ItemSettings& s = item_settings;
  const int16_t model = s.model.fault_model;
  const float voltage_limit = model == FAULT_MODEL_ZS ? VOLTAGE_LIMIT : s.model.rated_voltage;
  for (int16_t n = 1; n <= item_count; ++n) {
    compute_zone_item_fault(n);
    int mark = 0;
    for (int p = 0; p < 3; ++p) {
      // A value that is not a number counts as beyond its limit.
      if (!(computed_set.voltages[p].mag <= voltage_limit)) mark = 1;
      if (!(computed_set.currents[p].mag <= CURRENT_LIMIT)) mark = 2;
    }
    if (mark) {
      const int m = model >= 0 && model <= 2 ? model : 0;
      char hint[160];
      std::snprintf(hint, sizeof hint, limit_hints[m][mark - 1], int(n));
      show_hint(hint);
      return true;
    }
  }
  return false;
}

int16_t dist_check_settings() {
  const ItemSettings& s = item_settings;
  if (!times_rise(s.zones.phase_times)) {
    show_hint("提示：相间故障的时间定值输入有误！ （ T4 > T3 > T2 > T1）");
    return 1;
  }
  if (!times_rise(s.zones.earth_times)) {
    show_hint("提示：接地故障的时间定值输入有误！ （ T4 > T3 > T2 > T1）");
    return 1;
  }
  if (input_enables[INPUT_A] == 0 && input_enables[INPUT_B] == 0 && input_enables[INPUT_C] == 0) {
    show_hint("提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！");
    return 1;
  }
  return hint_first_item_over_limit() ? 2 : 0;
}

bool item_output_prefault_and_confirm(void (*build_prefault)(), bool wait_pointer_for_run) {
  results_unsaved = 0;
  high_current_seconds = 0;
  current_check_ticks = 0;
  output_seconds = 0;
  output_ticks = 0;
  inception_ticks = 0;
  prefault_ticks = 0;
  clear_item_results(1, ITEM_RESULT_ROWS - 1);
  completed_items = 0;
  build_prefault();
  copy_settings_for_run();   // what the results of this run are reported with

  sequence_enabled = 0;
  item_state = ITEM_PREFAULT;
  fault_requested = 0;
  start_test_output();
  item_state = ITEM_PREFAULT;
  fault_requested = 0;
  output_enabled = 1;

  redraw_item_input_lamps();
  set_arrow_pointer();

  show_hint("提示: 当前输出为故障前状态，确认后正式开始试验，否则退出试验...");
  const int go = ask_yes_no("故障前状态", "确认是否开始试验？", 1);
  show_hint("");
  if (go != 1) {
    end_item_test();
    return false;
  }
  sequence_enabled = 1;
  if (wait_pointer_for_run) set_wait_pointer();
  item_state = ITEM_PREFAULT;
  fault_requested = 0;
  output_enabled = 1;
  return true;
}

void dist_start_test() {
  focus_menu_item(current_page);

  test_running = 0;
  show_hint("提示：请稍候, ...");
  set_wait_pointer();
  if (dist_check_settings() != 0) {
    beep(test_running);
    set_arrow_pointer();
    return;
  }

  if (!item_output_prefault_and_confirm(build_prefault_set, false)) return;
  draw_item_result_header();
  dist_run_items();
}

void dist_run_items() {
  set_arrow_pointer();
  for (int16_t n = 1; n <= item_count; ++n) {
    if (!run_one_item(n)) {
      show_results(n);
      return;
    }
  }
  beep(test_running);
  end_item_test();
  show_hint("");
  show_results(int16_t(item_count + 1));
}

void stop_item_test_output() {
  output_enabled = 0;
  sequence_enabled = 0;
  stop_test_output();
  // However the test ended, the output contacts open with it.
  outputs_on = 0;
  show_outputs();
}

void offer_item_results_save() {
  if (completed_items >= 1) {
    beep(test_running);
    forget_pending_waveform();   // these results have no report yet
    results_unsaved = 1;
    if (ask_yes_no("结果存盘", "试验已经结束, 结果是否存盘 ?", 1) == 1 &&
        item_program->write_report)
      item_program->write_report();
    if (results_unsaved) show_hint("提示：参数修改前，按 F10 键仍可保存当前的试验结果！");
  }
}

void end_item_test() {
  stop_item_test_output();
  offer_item_results_save();
}

void end_item_test_on_high_current() {
  stop_item_test_output();
  // Why the test stopped comes before the question about its results.
  beep(test_running);
  ask_yes_no("电流告警", "大电流输出超时限，程序已自动结束试验！", 1);
  offer_item_results_save();
}
