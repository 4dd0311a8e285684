// Shared set-up of the frame's unit tests: the virtual PC in scripted mode, headless,
// with no test set on the bus (tests put their own devices there), and the frame's
// globals back at their start-up values.
#pragma once

#include "frame.h"
#include "pc/pc.h"

namespace frame_test {

inline void start_pc() {
  static const bool started = [] {
    // Test processes run side by side in one directory: no bench log there (it would
    // grow with every run).
    static char arg0[] = "frame_test", arg1[] = "--mode=scripted", arg2[] = "--lpt=none",
                arg3[] = "--bench-log=/dev/null";
    static char* argv[] = {arg0, arg1, arg2, arg3, nullptr};
    int argc = 4;
    pc::init(argc, argv);
    return true;
  }();
  (void)started;
}

inline void reset_frame_state() {
  lpt_ports = {0x378, 0x379, 0x37A};
  for (auto& s : input_states) s = 0;
  input_group = 0;
  outputs_on = 0;
  range_bits = 0;
  output_enabled = 0;
  test_running = 0;
  output_ticks = 0;
  output_seconds = 0;
  current_check_ticks = 0;
  high_current_seconds = 0;
  chain_ticks = 0;
  saved_timer_vector = nullptr;
  compute_tick_period_ms();
  program_hooks = {};
  focus_mode = FOCUS_MENU;
  focus_row = 1;
  focus_column = 1;
  current_page = 1;
  focus_rect = {0, 0, 0, 0};
  lamp_layout = {345, 290, 315, 345, 340, 315};
  shown_input_states = {};
  input_enables = {};
  pointer_x = 0;
  pointer_y = 0;
  left_button = 0;
  right_button = 0;
  click_armed = 0;
}

}   // namespace frame_test
