// Routines of the power swing test that other programs link: the page-down hook of a
// program with four parameter pages (and a results page behind them), and the hit test
// of the four output lamps and the running lamp.
//
// Both work through the frame's `program_hooks` (draw_page, place_menu_focus) and
// `lamp_layout`; the running lamp starts and ends the program's test through
// `run_lamp_hooks`, which install_run_lamp_program fills from the program's description.
#pragma once

#include <cstdint>

#include "frame.h"

// What a click on the running lamp does: start a test while none runs, end the running
// one (after the operator confirms).
struct RunLampHooks {
  void (*start_test)();
  void (*end_test)();
};
extern RunLampHooks run_lamp_hooks;

// A program whose panel hit test is hit_output_and_run_lamps: the frame's description and
// what a click on its running lamp does.
struct RunLampProgram {
  ProgramDescription frame;
  RunLampHooks run_lamp;
};
// install_program(program.frame), its panel hit test hit_output_and_run_lamps when it
// gives none, and run_lamp_hooks from program.run_lamp.
void install_run_lamp_program(const RunLampProgram& program);

// PgDn over four parameter pages: the next page, at most page 4; from a page behind
// them (the results page) back to page 4. With the menu bar focused the menu focus
// follows the page and the page is drawn; with a field focused the page is opened.
void next_page_of_four();

// The output lamps (lamp_layout.output_x + 35 i, output_y, 25 x 20) and the running lamp
// (535..595, lamp_layout.running_y + 25). act 0: 1 when the pointer is over one of them.
// act 1: a click on an output lamp toggles all four outputs; a click on the running lamp
// starts a test or, with one running and the operator's yes, ends it; the result is 0.
int16_t hit_output_and_run_lamps(int16_t act);
