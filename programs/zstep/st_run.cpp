// The Z/t run: the checks before a run and the items one after another.
#include <cstdio>

#include "st.h"
#include "pc/pc.h"

namespace {

bool stop_confirmed() {
  return poll_stop_request() && ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1;
}

// Output contacts to their position before (true) or after (false) the fault start.
void set_outputs(bool before_fault) {
  const int16_t mode = item_settings.contacts.output_mode;
  outputs_on = before_fault ? (mode == 0 ? 1 : 0) : (mode == 0 ? 0 : 1);
  show_outputs();
}

void reset_item_variables() {
  item_state = ITEM_PREFAULT;
  fault_requested = 0;
  output_delay_ticks = 0;
  reclose_armed = 0;
  first_trip_time = -10.0f;
  inception_ticks = 0;
  prefault_ticks = 0;
  item_trip_times.fill(NOT_MEASURED);
}

void show_item_hint(int16_t n) {
  const TestItem item = test_items[size_t(n)];
  const bool reverse = item_settings.fault_choices[size_t(item.fault)].direction == FAULT_REVERSE;
  char hint[160];
  std::snprintf(hint, sizeof hint,
                reverse ? "（%3d/%3d）测试项目：Z=%4.2f＊Z(%1d)， %s，反向故障"
                        : "（%3d/%3d）测试项目：Z=%4.2f＊Z(%1d)， %s，正向故障",
                int(n), int(item_count), double(item_multiple(n)), item_zone(n) + 1,
                fault_name_table[item.fault]);
  show_hint(hint);
}

enum ItemOutcome { ITEM_DONE, ITEM_STOPPED, ITEM_ABORTED };

// One item from its reset to its end. Stopped: the test is not ended yet; aborted: it is.
ItemOutcome run_one_item(int16_t n) {
  const ItemSettings& s = item_settings;
  reset_item_variables();
  set_outputs(true);
  compute_zone_item_fault(n);
  fault_output_set = computed_set;
  show_item_hint(n);
  inception_ref_angle = item_reference_angle(test_items[size_t(n)].fault);

  if (s.control.start_mode == ITEM_START_KEY) {
    if (ask_yes_no("模拟故障", "是否进入故障状态？", 1) != 1) return ITEM_STOPPED;
  } else {
    prefault_ticks = 1;
    for (;;) {
      update_clock();
      if (double(prefault_ticks) * tick_period_ms / 1000.0 >= s.control.prefault_time) break;
      if (stop_confirmed()) {
        prefault_ticks = 0;
        return ITEM_STOPPED;
      }
    }
    prefault_ticks = 0;
  }

  const float D = s.contacts.output_delay;
  if (D < 0.0f) {
    set_outputs(false);
    const uint32_t ticks = delay_ticks(-D);
    output_delay_ticks = 1;
    while (output_delay_ticks < ticks) {
      update_clock();
      if (stop_confirmed()) {
        output_delay_ticks = 0;
        return ITEM_STOPPED;
      }
    }
    output_delay_ticks = 0;
  }

  // The request between disable and enable: the routine, which reads the item's fault
  // only once it sees the request, then also sees everything written for it above.
  pc::disable();
  fault_requested = 1;
  pc::enable();
  // The timer routine finds the inception angle within one period; the clock read keeps
  // time going while we wait (and a test stopped on the way ends the wait).
  while (item_state == ITEM_PREFAULT && output_enabled == 1) update_clock();

  bool delay_started = false, outputs_switched = D < 0.0f;
  while (item_state != ITEM_END) {
    update_clock();
    redraw_changed_input_lamps();

    const OutputSet live = read_fault_output_set();
    const float ia = live.currents[0].mag, ib = live.currents[1].mag, ic = live.currents[2].mag;
    if (high_current_timed_out(ia, ib, ic)) {
      end_item_test_on_high_current();
      return ITEM_ABORTED;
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

    if (stop_confirmed()) return ITEM_STOPPED;
  }
  output_delay_ticks = 0;

  set_arrow_pointer();
  redraw_changed_input_lamps();
  pc::disable();
  const std::array<float, 4> trips = item_trip_times;
  pc::enable();
  ItemResult& row = item_results[size_t(n)];
  for (int k = 0; k < 4; ++k) row.values[size_t(k)] = trips[size_t(k)];
  row.values[ITEM_IMPEDANCE] = item_impedance(n);
  ++completed_items;
  step_draw_result_rows(n);
  return ITEM_DONE;
}

}   // namespace

int16_t step_check_settings() {
  if (input_enables[INPUT_A] == 0 && input_enables[INPUT_B] == 0 && input_enables[INPUT_C] == 0) {
    show_hint("提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！");
    return 1;
  }
  return hint_first_item_over_limit() ? 3 : 0;
}

void step_run_items() {
  set_arrow_pointer();
  for (int16_t n = 1; n <= item_count; ++n) {
    const ItemOutcome outcome = run_one_item(n);
    if (outcome == ITEM_DONE) continue;
    if (outcome == ITEM_STOPPED) end_item_test();
    outputs_on = 0;
    show_outputs();
    step_show_results(n);
    return;
  }
  beep(test_running);
  end_item_test();
  show_hint("");
  step_show_results(int16_t(item_count + 1));
  outputs_on = 0;
  show_outputs();
}
