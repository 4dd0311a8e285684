// Page-down over four pages and the hit test of the output and running lamps.
#include "swing_lib.h"

RunLampHooks run_lamp_hooks = {};

namespace {

constexpr int16_t LAST_PARAMETER_PAGE = 4;

bool inside(int x, int y, int x1, int y1, int x2, int y2) {
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

}   // namespace

void install_run_lamp_program(const RunLampProgram& program) {
  install_program(program.frame);
  run_lamp_hooks = program.run_lamp;
}

void next_page_of_four() {
  int16_t page = int16_t(current_page + 1);
  if (page > LAST_PARAMETER_PAGE) page = LAST_PARAMETER_PAGE;
  if (page == current_page) return;
  current_page = page;
  unhighlight_rect(&focus_rect);
  if (focus_mode == FOCUS_MENU) {
    focus_column = current_page;
    if (program_hooks.place_menu_focus) program_hooks.place_menu_focus();
    if (program_hooks.draw_page) program_hooks.draw_page();
  } else {
    open_page();
  }
}

int16_t hit_output_and_run_lamps(int16_t act) {
  const int x = pointer_x, y = pointer_y;
  const LampLayout& l = lamp_layout;
  for (int i = 0; i < 4; ++i) {
    const int x1 = l.output_x + LAMP_PITCH * i;
    if (inside(x, y, x1, l.output_y, x1 + LAMP_WIDTH, l.output_y + LAMP_HEIGHT)) {
      if (!act) return 1;
      outputs_on = outputs_on ? 0 : 1;
      show_outputs();
      return 0;
    }
  }
  if (inside(x, y, RUNNING_LAMP_X1, l.running_y, RUNNING_LAMP_X2,
             l.running_y + RUNNING_LAMP_HEIGHT)) {
    if (!act) return 1;
    if (!test_running) {
      if (run_lamp_hooks.start_test) run_lamp_hooks.start_test();
    } else if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) {
      if (run_lamp_hooks.end_test) run_lamp_hooks.end_test();
    }
    return 0;
  }
  return 0;
}
