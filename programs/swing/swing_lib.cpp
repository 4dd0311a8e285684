// Page-down over four pages and the hit test of the output and running lamps.
#include "swing_lib.h"

RunLampHooks run_lamp_hooks = {};

void install_run_lamp_program(const RunLampProgram& program) {
  ProgramDescription frame = program.frame;
  if (!frame.hooks.hit_panel_button) frame.hooks.hit_panel_button = hit_output_and_run_lamps;
  install_program(frame);
  run_lamp_hooks = program.run_lamp;
}

void next_page_of_four() { next_setting_page(4, program_hooks.place_menu_focus); }

int16_t hit_output_and_run_lamps(int16_t act) {
  const bool over =
      hit_output_or_running_lamp(act, run_lamp_hooks.start_test, run_lamp_hooks.end_test);
  return over && !act ? 1 : 0;
}
