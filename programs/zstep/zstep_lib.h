// The start of an item test and the item panel of the Z/t step test, which the
// zero-sequence test carries as well.
//
// start_item_test checks the settings, starts the sample timer with the output disabled
// for 3 s, outputs the pre-fault state, asks for the confirmation and hands over to the
// program's item run. What differs from one program to the next is given by the program
// in `item_test_hooks` (check, result-table header, item run) and in
// `program_hooks.place_menu_focus`. draw_item_panel draws the right-hand panel of the
// item-panel screen for one item: title, the seven output values of the item's fault
// and a small phasor diagram; the program gives its title in `item_panel_hooks` and the
// fault computation in `item_hooks.compute_item_fault` (null: compute_zone_item_fault).
#pragma once

#include <cstddef>
#include <cstdint>

#include "items.h"

struct ItemTestHooks {
  // Nonzero refuses the start; the check has written its reason on the hint line.
  int16_t (*check_settings)();
  // The empty results table in the work area, drawn when the run begins.
  void (*draw_result_header)();
  // Plays the items; always ends the test itself (end_item_test) before it returns.
  void (*run_items)();
};
extern ItemTestHooks item_test_hooks;

// The F9 key, the "试验 F9" menu item and the running lamp while no test runs.
void start_item_test();

struct ItemPanelHooks {
  // The panel title of item n (on the list) into `title` (`size` bytes); null: the Z/t
  // title " (%3d/%-3d) 测试项目：Z=%4.2f＊Z(%1d)，%s".
  void (*format_title)(int16_t n, char* title, size_t size);
};
extern ItemPanelHooks item_panel_hooks;

// The Z/t title of item n.
void step_panel_title(int16_t n, char* title, size_t size);

// The item panel for item (1-based); without items, or for an item not on the list,
// the panel says no item is chosen and shows no values.
void draw_item_panel(int16_t item);

// Length in pixels of a phasor of `magnitude` in the panel's diagram (radius 35 for the
// full scale; 37 when beyond it).
int item_panel_vector_length(float magnitude, float full_scale);
