// qa-rpl: the run of a replay: the checks before a start, the start that holds the
// record's first cycle until the operator's yes or the GPS minute pulse, the monitor loop
// while the record plays, the stop; and the GPS time synchronisation and trigger keeper.
#include <cmath>
#include <cstdio>

#include "pc/pc.h"
#include "replay.h"

namespace {

void copy_inputs_to_lamps() {
  for (int i = 0; i < INPUT_COUNT; ++i) {
    shown_input_states[size_t(i)] = input_states[i];
    draw_input_lamp(i);
  }
}

bool peak_over(int16_t channel, float ratio, float limit) {
  if (channel < 0 || channel >= MAX_ANALOG_CHANNELS) return false;
  const ComtradeChannel& c = comtrade_channels[size_t(channel)];
  return std::fabs(c.max) / ratio > limit || std::fabs(c.min) / ratio > limit;
}

float second_rms(int s) { return second_rms_currents[size_t(s)]; }

// The stop request while the first cycle loops or the record plays: true when the
// operator confirmed the stop (the replay has then been stopped).
bool stop_confirmed() {
  if (poll_stop_request() != 1) return false;
  if (ask_yes_no("结束试验", "确认是否结束试验？", 1) != 1) return false;
  replay_stop();
  return true;
}

}   // namespace

int replay_check_ready() {
  if (record_state >= 99) {
    show_hint("提示：请首先打开需要进行试验的录波文件！");
    return 1;
  }
  if (record_state != RECORD_OK || record_end_ms < 0.001f) {
    replay_show_record_hint("提示：当前录波文件的数据读取不成功！");
    return 1;
  }
  bool mapped = false;
  for (int s = 0; s < 4; ++s) mapped = mapped || voltage_channel_map[size_t(s)] != -1;
  for (int s = 0; s < 3; ++s) mapped = mapped || current_channel_map[size_t(s)] != -1;
  if (!mapped) {
    show_hint("提示：请选择测试仪电压／电流所输出的录波通道！");
    return 2;
  }
  for (int s = 0; s < 4; ++s) {
    if (peak_over(voltage_channel_map[size_t(s)], pt_ratio, REPLAY_VOLTAGE_PEAK_LIMIT)) {
      show_hint("提示：测试仪电压输出越限，请调整“电压变比”的大小！");
      return 3;
    }
  }
  for (int s = 0; s < 3; ++s) {
    if (peak_over(current_channel_map[size_t(s)], ct_ratio, REPLAY_CURRENT_PEAK_LIMIT)) {
      show_hint("提示：测试仪电流输出越限，请调整“电流变比”的大小！");
      return 4;
    }
  }
  if (start_mode == START_BY_GPS) {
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
  }
  return 0;
}

void replay_stop() {
  output_enabled = 0;
  replay_go = 0;
  stop_test_output();
  // However the replay ended, the output contacts open with it.
  outputs_on = 0;
  show_outputs();
}

void replay_start() {
  focus_menu_item(current_page);
  {
    int x = 0, y = 0;
    char left = 0, right = 0;
    read_pointer(&x, &y, &left, &right);
    move_pointer(x, y);
  }
  test_running = 0;
  show_hint("提示：请稍候, ...");
  set_wait_pointer();
  const int check = replay_check_ready();
  if (check != 0) {
    if (check < 5) beep(0);
    return;
  }
  compute_arm_time();

  gps_armed = 0;
  cts_settled = 0;
  high_current_seconds = 0;
  current_check_ticks = 0;
  replay_ticks = 0;
  for (int s = 0; s < 4; ++s) {
    output_voltages[size_t(s)] = 0.0f;
    output_currents[size_t(s)] = 0.0f;
  }
  for (auto& rms : second_rms_currents) rms = 0.0f;
  outputs_on = 0;
  show_outputs();
  replay_go = 0;
  replay_state = REPLAY_FIRST_CYCLE;
  first_cycle_frames = replay_cycle_frames(comtrade_config.line_frequency);
  frame_index = 0;
  frame_address = FRAME_STORE_BASE;

  start_test_output();
  replay_state = REPLAY_FIRST_CYCLE;
  output_enabled = 1;

  copy_inputs_to_lamps();
  set_arrow_pointer();

  if (start_mode == START_BY_KEY) {
    show_hint("提示: 当前输出为第一周波状态，确认后正式启动故障再现，否则退出试验...");
    const int go = ask_yes_no("第一周波状态", "确认是否开始试验？", 1);
    show_hint("");
    if (go != 1) {
      replay_stop();
      return;
    }
    copy_inputs_to_lamps();
    replay_go = 1;
    // The timer routine starts the replay within one cycle of the record. The wait is
    // bounded so that a timer that has stopped cannot hold the program.
    for (int waited = 0; replay_state == REPLAY_FIRST_CYCLE && waited < 2000; ++waited)
      pc::delay(1);
    if (replay_state == REPLAY_FIRST_CYCLE) {
      replay_stop();
      return;
    }
  } else {
    char hint[160];
    std::snprintf(hint, sizeof hint,
                  "提示：正在输出第一周波状态(无电流)，试验触发时刻设定为 %2d 时 %2d 分......",
                  int(trigger_time.hour), int(trigger_time.minute));
    show_hint(hint);
    copy_inputs_to_lamps();
    while (replay_state == REPLAY_FIRST_CYCLE) {
      update_clock();
      if (gps_armed == 0 && gps_arm_step())
        show_hint(
            "提示：进入第一周波的同步状态(加入电流)，等待触发时刻ＧＰＳ的ＰＰＭ信号，准备启动试验 "
            "...");
      if (stop_confirmed()) {
        show_hint("");
        return;
      }
    }
  }
  show_hint("提示：正式启动故障再现试验 ...");
  replay_monitor();
}

void replay_monitor() {
  set_arrow_pointer();
  bool natural_end = false;
  while (test_running == 1) {
    update_clock();
    for (int i = 0; i < INPUT_COUNT; ++i) {
      const int16_t live = input_states[i];
      if (live != shown_input_states[size_t(i)]) {
        shown_input_states[size_t(i)] = live;
        draw_input_lamp(i);
      }
    }
    // The currents of the last whole second, as the timer routine counts them.
    const float ia = second_rms(0), ib = second_rms(1), ic = second_rms(2);
    if (ia > HIGH_CURRENT_LEVEL || ib > HIGH_CURRENT_LEVEL || ic > HIGH_CURRENT_LEVEL) {
      const int16_t limit = high_current_time_limit(ia, ib, ic);
      if (high_current_seconds >= uint16_t(limit < 0 ? 0 : limit)) {
        replay_stop();
        beep(0);
        ask_yes_no("电流告警", "大电流输出超时限，程序已自动结束试验！", 1);
        return;
      }
    }
    if (stop_confirmed()) return;
    if (replay_state == REPLAY_END) {
      show_hint("提示: 试验结束时间到, 测试装置输出 0 状态 ...");
      beep(test_running);
      while (ask_yes_no("结束试验", "确认是否结束试验？", 1) != 1) {
      }
      replay_stop();
      natural_end = true;
    }
  }
  if (natural_end) {
    outputs_on = 0;
    show_outputs();
  }
}

// ---- GPS ----------------------------------------------------------------------------------

int replay_sync_time_from_gps() { return gps_sync_time(); }

void replay_keep_trigger_ahead() {
  if (start_mode != START_BY_GPS) return;
  if (!keep_trigger_time()) return;
  if (current_page != 4) return;
  unhighlight_rect(&focus_rect);
  replay_draw_trigger_fields();
  highlight_rect(&focus_rect);
}
