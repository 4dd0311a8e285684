// The focus cells and move rules of the four pages and the menu bar, and the hit tests of
// page 4's trigger fields and of the waveform cursors.
#include <gtest/gtest.h>

#include "replay.h"
#include "rpl_test_support.h"

namespace {

// Puts the focus or the pointer at a known place through the program's globals, makes one call and
// compares the focus that results. The fixture installs the replay program and its start values
// before each test, with the focus in the page fields. The tables carry a text for each case,
// which names the failing one, since the checks go on after a failure.
class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    rpl_test::start_pc();
    install_run_lamp_program(replay_program);
    replay_set_start_values();
    focus_mode = FOCUS_FIELD;
  }
  void at(int page, int row, int column) {
    current_page = int16_t(page);
    focus_row = int16_t(row);
    focus_column = int16_t(column);
  }
  void expect_at(int row, int column, const char* what) {
    EXPECT_EQ(focus_row, row) << what;
    EXPECT_EQ(focus_column, column) << what;
  }
};

// Row 8 of page 4 runs in the order hour, minute, button, which are columns 2, 3 and 1, so a move
// right from column 3 comes to column 1 and a move left from there goes back to 3.
TEST_F(Pages, FieldMovesKeepToTheCellsARowHas) {
  const struct {
    const char* what;
    int page, row, column;
    int16_t move;
    int want_row, want_column;
  } cases[] = {
      {"page 2: down from row 7, column 4, wraps to row 1", 2, 7, 4, MOVE_DOWN, 1, 4},
      {"page 2: up from row 1, column 1, to the CT ratio", 2, 1, 1, MOVE_UP, 9, 1},
      {"page 2: right past the ratio's value field", 2, 8, 2, MOVE_RIGHT, 8, 1},
      {"page 2: left from a ratio button", 2, 9, 1, MOVE_LEFT, 9, 2},
      {"page 2: right along a channel row", 2, 3, 4, MOVE_RIGHT, 3, 5},
      {"page 4: right from the hour to the minute", 4, 8, 2, MOVE_RIGHT, 8, 3},
      {"page 4: right from the minute to the button", 4, 8, 3, MOVE_RIGHT, 8, 1},
      {"page 4: down from the minute stays on it", 4, 8, 3, MOVE_DOWN, 8, 3},
      {"page 4: up from the minute stays on it", 4, 8, 3, MOVE_UP, 8, 3},
      {"page 4: down from row 7 to the hour", 4, 7, 2, MOVE_DOWN, 8, 2},
      {"page 4: left from the trigger button to the minute", 4, 8, 1, MOVE_LEFT, 8, 3},
      {"page 3: down from the last row", 3, 6, 1, MOVE_DOWN, 1, 1},
  };
  for (const auto& c : cases) {
    at(c.page, c.row, c.column);
    move_field_focus(c.move);
    expect_at(c.want_row, c.want_column, c.what);
  }
}

TEST_F(Pages, HitTestsFindTheCells) {
  const struct {
    const char* what;
    int page, x, y;
    int row, column;
  } cases[] = {
      {"page 1: the open button", 1, 550, 110, 1, 1},
      {"page 2: the maximum of Ib", 2, 450, 240, 6, 4},
      {"page 2: the PT ratio", 2, 200, 290, 8, 2},
      {"page 3: cursor 2's position", 3, 40, 300, 6, 1},
      {"page 4: the trigger minute", 4, 230, 300, 8, 3},
      {"page 4: the baud rate", 4, 200, 150, 3, 2},
  };
  for (const auto& c : cases) {
    // Starts each case from row 1, column 1, so a focus left by the case before cannot pass for a
    // hit.
    at(c.page, 1, 1);
    pointer_x = c.x;
    pointer_y = c.y;
    EXPECT_EQ(replay_hit_page_field(0), 1) << c.what;
    EXPECT_EQ(replay_hit_page_field(1), 1) << c.what;
    expect_at(c.row, c.column, c.what);
  }
  at(2, 1, 1);
  pointer_x = 200;
  pointer_y = 281;   // between Ic (259..278) and the PT ratio (285..304)
  EXPECT_EQ(replay_hit_page_field(0), 0);
}

TEST_F(Pages, MenuBarWrapsOverSixItems) {
  focus_mode = FOCUS_MENU;
  // One past either end: 7 has to come round to 1, and 0 to 6.
  focus_column = 7;
  replay_place_menu_focus();
  EXPECT_EQ(focus_column, 1);
  focus_column = 0;
  replay_place_menu_focus();
  EXPECT_EQ(focus_column, 6);
  pointer_x = 540;
  pointer_y = 437;
  EXPECT_EQ(replay_hit_menu_button(1), 1);
  EXPECT_EQ(focus_column, 5);
  pointer_x = 262;   // between item 4 and the start item
  EXPECT_EQ(replay_hit_menu_button(0), 0);
}

TEST_F(Pages, CursorHitToggleItsFocus) {
  current_page = 3;
  view_start_ms = 0.0f;
  view_end_ms = 1000.0f;
  cursor_one_ms = 0.0f;     // x 130
  cursor_two_ms = 500.0f;   // x 350
  cursor_focus = 0;
  pointer_y = 200;
  // One pixel right of cursor 2, still a hit; 353 further down is three pixels off and misses. An
  // act of 0 only reports the hit, while an act of 1 toggles the focus and returns 0, so the
  // return value alone does not tell a click on a cursor from a miss.
  pointer_x = 351;
  EXPECT_EQ(replay_hit_wave_cursor(0), 1);
  EXPECT_EQ(replay_hit_wave_cursor(1), 0);
  EXPECT_EQ(cursor_focus, 2);
  EXPECT_EQ(replay_hit_wave_cursor(1), 0);
  EXPECT_EQ(cursor_focus, 0);
  pointer_x = 353;
  EXPECT_EQ(replay_hit_wave_cursor(0), 0);
  pointer_x = 131;
  EXPECT_EQ(replay_hit_wave_cursor(1), 0);
  EXPECT_EQ(cursor_focus, 1);
}

}   // namespace
