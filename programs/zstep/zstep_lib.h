// The start of an item test and the item panel of the Z/t step test, which the
// zero-sequence test carries as well.
//
// start_item_test checks the settings, starts the sample timer with the output disabled
// for 3 s, outputs the pre-fault state, asks for the confirmation and hands over to the
// program's item run. What differs from one program to the next is read from the
// installed description (item_program, items.h): its check_settings, draw_result_header
// and run_items, and the frame's place_menu_focus. draw_item_panel draws the right-hand
// panel of the item-panel screen for one item: title, the seven output values of the
// item's fault and a small phasor diagram; the program gives its title in
// format_panel_title and the fault computation in compute_item_fault (null for either:
// the Z/t title, compute_zone_item_fault).
#pragma once

#include <cstddef>
#include <cstdint>

#include "items.h"

// The F9 key, the "试验 F9" menu item and the running lamp while no test runs.
void start_item_test();

// The Z/t title of item n.
void step_panel_title(int16_t n, char* title, size_t size);

// The item panel for item (1-based); without items, or for an item not on the list,
// the panel says no item is chosen and shows no values.
void draw_item_panel(int16_t item);

// Length in pixels of a phasor of `magnitude` in the panel's diagram (radius 35 for the
// full scale; 37 when beyond it).
int item_panel_vector_length(float magnitude, float full_scale);
