// The start of an item test: checks, 3 s of zero output, the pre-fault output with its
// confirmation, then the program's item run.
#include "zstep_lib.h"
#include "pc/pc.h"

// Every hook may be null and is tested before its call.
ItemTestHooks item_test_hooks = {};

void start_item_test() {
  unhighlight_rect(&focus_rect);
  focus_mode = FOCUS_MENU;
  focus_row = 1;
  focus_column = current_page;
  if (program_hooks.place_menu_focus) program_hooks.place_menu_focus();
  move_pointer(pointer_x, pointer_y);

  test_running = 0;
  show_hint("提示：请稍候, ...");
  set_wait_pointer();
  if (item_test_hooks.check_settings && item_test_hooks.check_settings() != 0) {
    beep(test_running);
    set_arrow_pointer();
    return;
  }

  // Counters and old results are cleared before the sample timer starts, so the new test counts
  // from zero.
  results_unsaved = 0;
  high_current_seconds = 0;
  current_check_ticks = 0;
  output_seconds = 0;
  output_ticks = 0;
  inception_ticks = 0;
  prefault_ticks = 0;
  clear_item_results(1, item_count);
  completed_items = 0;
  build_prefault_set();

  // Stays 0 through the zero output and the question; only a confirmed start sets it, so the
  // pre-fault output holds until then.
  sequence_enabled = 0;
  item_state = ITEM_PREFAULT;
  fault_requested = 0;
  test_running = 1;
  draw_running_lamp();
  output_enabled = 0;
  start_sample_timer();
  pc::delay(3000);   // the test set outputs zero (every channel 8000h)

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
    return;
  }
  sequence_enabled = 1;
  set_wait_pointer();
  item_state = ITEM_PREFAULT;
  fault_requested = 0;
  output_enabled = 1;
  if (item_test_hooks.draw_result_header) item_test_hooks.draw_result_header();
  // A program's run_items hook takes over from here, ending the test included. Without one the
  // test is ended at once, since the timer and the output are already on.
  if (item_test_hooks.run_items)
    item_test_hooks.run_items();
  else
    end_item_test();
}
