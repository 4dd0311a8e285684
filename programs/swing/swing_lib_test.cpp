// The page-down hook over four pages and the lamp hit test, with the hooks of a
// stand-in program.
#include <gtest/gtest.h>

#include "frame_test_support.h"
#include "swing_lib.h"

namespace {

int pages_drawn, menu_placed, starts, ends, fields_placed;
void count_draw_page() { ++pages_drawn; }
void count_menu_focus() { ++menu_placed; }
void count_start() { ++starts; }
void count_end() { ++ends; }
void count_field_focus(int16_t, int16_t, int16_t) { ++fields_placed; }

class SwingLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_test::start_pc();
    frame_test::reset_frame_state();
    lpt_ports = {0, 1, 2};   // no test set: latch writes go nowhere
    pages_drawn = menu_placed = starts = ends = fields_placed = 0;
    program_hooks.draw_page = count_draw_page;
    program_hooks.place_menu_focus = count_menu_focus;
    program_hooks.place_field_focus = count_field_focus;
    run_lamp_hooks = {count_start, count_end};
    lamp_layout = {345, 315, 340, 345, 365, 340};   // the swing test's lamps
  }
};

TEST_F(SwingLibTest, PageDownStopsAtPageFourAndComesBackFromTheResults) {
  struct Case {
    int16_t from, mode, to;
    int draws, menus, fields;
  };
  const Case cases[] = {
      {1, FOCUS_MENU, 2, 1, 1, 0},  {3, FOCUS_MENU, 4, 1, 1, 0},
      {4, FOCUS_MENU, 4, 0, 0, 0},    // the last page: nothing happens
      {5, FOCUS_MENU, 4, 1, 1, 0},    // results page back to page 4
      {2, FOCUS_FIELD, 3, 1, 0, 1},   // field focus: the page is opened at row 1
  };
  for (const Case& c : cases) {
    SetUp();
    current_page = c.from;
    focus_mode = c.mode;
    focus_column = 7;
    focus_row = 3;
    next_page_of_four();
    EXPECT_EQ(current_page, c.to) << "from " << c.from;
    EXPECT_EQ(pages_drawn, c.draws) << "from " << c.from;
    EXPECT_EQ(menu_placed, c.menus) << "from " << c.from;
    EXPECT_EQ(fields_placed, c.fields) << "from " << c.from;
    if (c.mode == FOCUS_MENU && c.to != c.from) {
      EXPECT_EQ(focus_column, c.to);
    }
    if (c.mode == FOCUS_FIELD) {
      EXPECT_EQ(focus_row, 1);
    }
  }
}

TEST_F(SwingLibTest, OutputLampsToggleAllOutputsAndOnlyInsideTheLamps) {
  struct Case {
    int x, y, over;
  };
  const Case cases[] = {
      {345, 365, 1}, {370, 385, 1}, {380, 375, 1}, {475, 375, 1},   // lamps 0, 0, 1, 3
      {371, 375, 0}, {345, 386, 0}, {500, 375, 0}, {400, 300, 0},   // gaps and outside
  };
  for (const Case& c : cases) {
    pointer_x = c.x;
    pointer_y = c.y;
    EXPECT_EQ(hit_output_and_run_lamps(0), c.over) << c.x << "," << c.y;
    const int16_t before = outputs_on;
    EXPECT_EQ(hit_output_and_run_lamps(1), 0);
    EXPECT_EQ(outputs_on != before, c.over == 1) << c.x << "," << c.y;
  }
}

TEST_F(SwingLibTest, RunningLampStartsATestAndLampsFollowTheLayout) {
  pointer_x = 560;
  pointer_y = 350;
  EXPECT_EQ(hit_output_and_run_lamps(0), 1);
  EXPECT_EQ(hit_output_and_run_lamps(1), 0);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 0);

  // Another program's lamps: outputs at x 325 + 35 i, y 360..380, running lamp 360..385.
  lamp_layout.output_x = 325;
  lamp_layout.output_y = 360;
  lamp_layout.running_y = 360;
  pointer_x = 350;
  pointer_y = 380;
  EXPECT_EQ(hit_output_and_run_lamps(0), 1);
  pointer_x = 560;
  pointer_y = 385;
  EXPECT_EQ(hit_output_and_run_lamps(0), 1);
  pointer_y = 355;
  EXPECT_EQ(hit_output_and_run_lamps(0), 0);
}

}   // namespace
