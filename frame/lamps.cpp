// The binary-input, output and running lamps at the right of the work area, the click on
// the output and running lamps, and the start and end of a test's output.
#include <cstdio>

#include "frame.h"
#include "pc/clock.h"

// The lamps are drawn from the shared input_states, outputs_on and test_running at positions taken
// from lamp_layout. Clicks go the other way: they flip outputs_on and call show_outputs, which
// writes the latch and redraws, or hand over to the caller's start and end callbacks. The two
// test-output functions bracket a run around the sample timer, with output_enabled held at 0 at
// both ends.
LampLayout lamp_layout = {345, 290, 315, 345, 340, 315};
InputStates shown_input_states = {};
InputStates input_enables = {};

namespace {

constexpr const char* INPUT_LABELS[INPUT_COUNT] = {"A", "B", "C", "R", "a", "b", "c", "r"};
constexpr int OUTPUT_COUNT = 4;
constexpr int OUTPUT_NUMBER_COLOUR = 3;

bool inside(int x, int y, int x1, int y1, int x2, int y2) {
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

}   // namespace

void install_lamps(const LampLayout& layout) {
  lamp_layout = layout;
  // The yes/no box keeps the input lamps live while it waits.
  yes_no_idle_hook = redraw_changed_input_lamps;
}

void draw_input_lamp(int input) {
  if (input < 0 || input >= INPUT_COUNT) return;
  // Four lamps to a row: input 5 goes in column 1 of the lower row, input 3 in column 3 of the
  // upper.
  int x = lamp_layout.x + LAMP_PITCH * (input % 4);
  int y = input < 4 ? lamp_layout.y_upper : lamp_layout.y_lower;
  draw_contact(x, y, x + LAMP_WIDTH, y + LAMP_HEIGHT, input_states[input], INPUT_LABELS[input],
               input_enables[input]);
}

void draw_input_lamps() {
  // One scan reads a single group of four and switches to the other, so the other four lamps show
  // their previous reading.
  scan_inputs();
  for (int i = 0; i < INPUT_COUNT; ++i) draw_input_lamp(i);
}

void redraw_changed_input_lamps() {
  for (int i = 0; i < INPUT_COUNT; ++i) {
    int16_t live = input_states[i];
    if (live != shown_input_states[i]) {
      // Recorded before drawing, so an input that changes during the drawing differs again on the
      // next pass.
      shown_input_states[i] = live;
      draw_input_lamp(i);
    }
  }
}

void draw_output_lamps() {
  // Read once, so that all four lamps agree.
  int closed = outputs_on;
  for (int k = 0; k < OUTPUT_COUNT; ++k) {
    int x = lamp_layout.output_x + LAMP_PITCH * k;
    int y = lamp_layout.output_y;
    draw_contact(x, y, x + LAMP_WIDTH, y + LAMP_HEIGHT, closed, "", 1);
    char number[8];
    std::snprintf(number, sizeof number, "%d", k + 1);
    draw_text(lamp_layout.output_x + 10 + LAMP_PITCH * k, y + 30, 0, OUTPUT_NUMBER_COLOUR, number,
              TEXT_SMALL);
  }
}

void draw_running_lamp() {
  draw_switch(RUNNING_LAMP_X1, lamp_layout.running_y, RUNNING_LAMP_X2,
              lamp_layout.running_y + RUNNING_LAMP_HEIGHT, test_running);
}

// With act 0 it only reports whether the pointer is over a lamp; a null callback is skipped.
bool hit_output_or_running_lamp(int16_t act, void (*start_test)(), void (*end_test)()) {
  const int x = pointer_x, y = pointer_y;
  const LampLayout& l = lamp_layout;
  for (int k = 0; k < OUTPUT_COUNT; ++k) {
    const int x1 = l.output_x + LAMP_PITCH * k;
    if (inside(x, y, x1, l.output_y, x1 + LAMP_WIDTH, l.output_y + LAMP_HEIGHT)) {
      if (!act) return true;
      // The four outputs switch together, whichever lamp was clicked.
      outputs_on = outputs_on ? 0 : 1;
      show_outputs();
      return true;
    }
  }
  if (!inside(x, y, RUNNING_LAMP_X1, l.running_y, RUNNING_LAMP_X2,
              l.running_y + RUNNING_LAMP_HEIGHT))
    return false;
  if (!act) return true;
  if (!test_running) {
    if (start_test) start_test();
  } else if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) {
    if (end_test) end_test();
  }
  return true;
}

void start_test_output() {
  test_running = 1;
  draw_running_lamp();
  // Cleared before the timer starts, so a value left at 1 cannot let the output counters run
  // during the three-second lead-in.
  output_enabled = 0;
  start_sample_timer();
  pc::delay(3000);
}

void stop_test_output() {
  // The timer keeps running for another second with output disabled before its vector is given
  // back.
  output_enabled = 0;
  show_hint("");
  pc::delay(1000);
  stop_sample_timer();
  test_running = 0;
  draw_running_lamp();
}
