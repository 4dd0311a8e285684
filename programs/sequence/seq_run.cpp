// qa-seq: the start of a test (zero output, the initial state, two confirmations), the
// run of the states by key or by time, and the end of a test.
#include <cmath>

#include "seq.h"

float sequence_start_ms = -1000.0f;
std::array<float, 8> state_entry_times{};

namespace {

constexpr double ONE_TICK_DEG = 4.736842105;   // 360 / 76

bool confirm_end() { return ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1; }

double phase_of_ua(int state) {
  const double f = state_sequence.model.frequency;
  return seq_output_time_s() * f * 360.0 +
         double(state_sequence.states[size_t(state)].voltages[0].ang);
}

// Waits for the zero crossing of the initial state's Ua (|phi| within one tick).
void wait_first_zero_crossing() {
  for (;;) {
    double phi = phase_of_ua(SEQ_INITIAL);
    phi = phi - std::trunc(phi / 360.0) * 360.0;
    if (phi > 180.0) phi -= 360.0;
    if (phi < -180.0) phi += 360.0;
    if (std::fabs(phi) <= ONE_TICK_DEG) return;
    pc::poll_point(false);
  }
}

// Waits for the positive-going zero crossing of a state's Ua. Above 50 Hz one tick turns
// the phase by more than the window, so the window is one tick of phase wide.
void wait_positive_zero_crossing(int state) {
  const double step = 360.0 * double(state_sequence.model.frequency) * tick_period_ms / 1000.0;
  const double window = step > ONE_TICK_DEG ? step : ONE_TICK_DEG;
  for (;;) {
    double phi = std::fmod(phase_of_ua(state), 360.0);
    if (phi < 0.0) phi += 360.0;
    if (phi <= window) return;
    pc::poll_point(false);
  }
}

void announce(int16_t state) {
  char text[64];
  std::snprintf(text, sizeof text, "提示：试验进入状态%3d", int(state));
  show_hint(text);
}

void sync_lamps() {
  update_clock();
  redraw_changed_input_lamps();
  seq_redraw_changed_outputs();
}

void set_outputs_of(int state) {
  for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k) {
    const int16_t v = state_sequence.states[size_t(state)].outputs[size_t(k)].state;
    seq_output_states[size_t(k)] = v;
    shown_output_states[size_t(k)] = v;
  }
  seq_show_outputs();
}

void redraw_input_lamps() {
  for (int i = 0; i < INPUT_COUNT; ++i) {
    shown_input_states[i] = input_states[i];
    draw_input_lamp(i);
  }
}

// Key control: the question of a state 1..5.
void key_step() {
  const int16_t current = playing_state;
  char text[80];
  std::snprintf(text, sizeof text, "试验进入状态%3d，按确认键，进入下一状态...", int(current));
  show_hint(text);
  if (ask_yes_no("按键控制", "按确认键进入下一状态!", 1) == 1) {
    wait_positive_zero_crossing(current);
    const int16_t next = int16_t(current + 1);
    // The state and its tick count change together, between two ticks: a tick between
    // the two stores would count for the next state before it starts, and its outputs
    // would switch a tick early.
    pc::disable();
    state_ticks = 0;
    playing_state = next;
    state_entry_times[size_t(next)] = float(seq_output_time_s());
    pc::enable();
    return;
  }
  beep(test_running);
  std::snprintf(text, sizeof text, "试验进入状态%3d，确认：结束试验？ ...", int(current));
  show_hint(text);
  if (confirm_end()) {
    seq_end_test();
    return;
  }
  show_hint("");
}

}   // namespace

double seq_output_time_s() { return double(read_output_tick_count()) * tick_period_ms / 1000.0; }

void seq_start_test() {
  focus_menu_item(current_page);
  test_running = 0;
  show_hint("提示：请稍候, ...");
  set_wait_pointer();

  if (seq_check_states() != 0) {
    beep(0);
    set_hand_pointer();
    return;
  }

  results_unsaved = 0;
  playing_state = 0;
  loop_counter = 1;
  high_current_seconds = 0;
  current_check_ticks = 0;
  output_seconds = 0;
  output_ticks = 0;
  sequence_ticks = 0;
  state_ticks = 0;
  sequence_start_ms = -1000.0f;
  state_entry_times.fill(0.0f);
  for (auto& track : seq_input_tracks) {
    track[0] = InputChange{0, 0.0f};
    for (int e = 1; e < SEQ_TRACK_ENTRIES; ++e) track[size_t(e)] = InputChange{0, -1000.0f};
  }
  seq_reset_tracking();

  for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k) {
    seq_output_states[size_t(k)] = 0;
    shown_output_states[size_t(k)] = 0;
  }
  seq_show_outputs();

  start_test_output();
  redraw_input_lamps();

  set_arrow_pointer();
  show_hint("提示: 当前输出为 0 状态，确认后进入起始状态，否则退出试验...");
  int go = ask_yes_no("开始试验", "确认是否开始试验？", 1);
  show_hint("");
  if (go != 1) {
    seq_end_test();
    return;
  }

  set_wait_pointer();
  output_seconds = 0;
  output_ticks = 0;
  playing_state = 0;
  output_enabled = 1;
  set_outputs_of(SEQ_INITIAL);
  pc::delay(1000);
  redraw_input_lamps();

  set_arrow_pointer();
  show_hint("提示：确认后, 进入状态① , 正式开始试验, 否则退出试验 ...");
  go = ask_yes_no("进入状态①", "确认试验是否进入状态①？", 1);
  show_hint("");
  if (go != 1) {
    seq_end_test();
    return;
  }
  seq_run_sequence();
}

void seq_run_sequence() {
  set_arrow_pointer();
  loop_counter = 1;
  wait_first_zero_crossing();

  int16_t first = 1;
  if (state_sequence.control_mode == CONTROL_BY_TIME) {
    first = SEQ_END;
    for (int i = 1; i <= 5; ++i)
      if (state_sequence.states[size_t(i)].duration != 0.0f) {
        first = int16_t(i);
        break;
      }
  }
  // The state and its time base start together, between two ticks.
  pc::disable();
  sequence_ticks = 0;
  state_ticks = 0;
  playing_state = first;
  const double start_s =
      double(uint32_t(output_seconds) * TICKS_PER_SECOND + output_ticks) * tick_period_ms / 1000.0;
  pc::enable();
  sequence_start_ms = float(start_s * 1000.0);
  state_entry_times[1] = float(start_s);

  int16_t announced = -1;
  bool hand = false;
  while (test_running) {
    const int16_t current = playing_state;
    if (current != announced) {
      announced = current;
      announce(current);
    }
    if (state_sequence.control_mode == CONTROL_BY_KEY && current >= 1 && current <= 5) {
      key_step();
      if (!test_running) break;
    }
    sync_lamps();

    // The guard of every state, also one that a key or the end box ended: a current
    // held past its limit while a box waited has been cut already (high_current_cut).
    const SeqState& s = state_sequence.states[size_t(playing_state)];
    if (high_current_timed_out(s.currents[0].mag, s.currents[1].mag, s.currents[2].mag)) {
      seq_end_test();
      beep(0);
      ask_yes_no("电流告警", "大电流输出超时限，程序已自动结束试验！", 1);
      return;
    }

    if (playing_state == SEQ_END) {
      show_hint("提示：试验进入结束状态...");
      set_outputs_of(SEQ_END);
      beep(test_running);
      pc::delay(1000);
      while (ask_yes_no("结束试验", "试验已经进入结束状态, 是否结束试验？", 1) != 1) {
      }
      show_hint("");
      seq_end_test();
      break;
    }

    read_pointer_state();
    const bool over = seq_over_running_lamp(pointer_x, pointer_y);
    if (over != hand) {
      hand = over;
      if (over)
        set_hand_pointer();
      else
        set_arrow_pointer();
    }
    if (left_button || right_button) {
      if (over && left_button && click_armed) {
        click_armed = 0;
        if (confirm_end()) {
          seq_end_test();
          break;
        }
      }
      click_armed = 0;
    } else {
      click_armed = 1;
    }
    bool esc = false;
    while (key_waiting())
      if (read_key_code() == KEY_ESC) esc = true;
    if (esc && confirm_end()) {
      seq_end_test();
      break;
    }
  }
}

void seq_end_test() {
  stop_test_output();
  // However the test ended, the output contacts open with it.
  for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k) {
    seq_output_states[size_t(k)] = 0;
    shown_output_states[size_t(k)] = 0;
  }
  seq_show_outputs();
  if (playing_state != SEQ_END) return;
  beep(0);
  results_unsaved = 1;
  if (ask_yes_no("结果存盘", "试验已经结束, 结果是否存盘 ?", 1) == 1) seq_save_results();
  if (results_unsaved) show_hint("提示：参数修改前，按 F10 键仍可保存当前的试验结果！");
}
