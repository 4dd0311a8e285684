// Focus moves and pages through a small fake hook table, mouse dispatch, the stop
// request on the running lamp, the help key, and the input and output lamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame.h"
#include "frame_test_support.h"
#include "pc/pc.h"

namespace {

std::vector<std::string> calls;
int16_t fake_rows = 7;

// Row 2 of the fake page has a single field; every other row has three.
int16_t columns_of_row(int16_t row) { return row == 2 ? 1 : 3; }

Rect field_rect(int16_t row, int16_t column) {
  return {int16_t(20 + 60 * (column - 1)), int16_t(40 + 25 * (row - 1)),
          int16_t(70 + 60 * (column - 1)), int16_t(60 + 25 * (row - 1))};
}

int16_t fake_row_count() { return fake_rows; }
int16_t fake_column_count() { return columns_of_row(focus_row); }
void fake_adjust(int16_t move) {
  calls.push_back("adjust " + std::to_string(move));
  if (focus_column > columns_of_row(focus_row)) focus_column = columns_of_row(focus_row);
}
void fake_place_field(int16_t row, int16_t column, int16_t page) {
  calls.push_back("place " + std::to_string(row) + " " + std::to_string(column) + " " +
                  std::to_string(page));
  focus_rect = field_rect(row, column);
  highlight_rect(&focus_rect);
}
void fake_place_menu() {
  calls.push_back("menu " + std::to_string(focus_column));
  focus_rect = {int16_t(10 + 70 * (focus_column - 1)), 425, int16_t(70 + 70 * (focus_column - 1)),
                450};
  highlight_rect(&focus_rect);
}
void fake_draw_page() { calls.push_back("draw_page"); }
void fake_draw_screen() {
  calls.push_back("draw_screen");
  fill_rect(0, 0, 639, 479, 1);
}
void fake_edit_field() { calls.push_back("edit"); }
void fake_activate() { calls.push_back("activate"); }

void install_fake_hooks() {
  program_hooks = {};
  program_hooks.page_row_count = fake_row_count;
  program_hooks.page_column_count = fake_column_count;
  program_hooks.adjust_field_move = fake_adjust;
  program_hooks.place_field_focus = fake_place_field;
  program_hooks.place_menu_focus = fake_place_menu;
  program_hooks.draw_page = fake_draw_page;
  program_hooks.draw_screen = fake_draw_screen;
  program_hooks.edit_field = fake_edit_field;
  program_hooks.activate_menu_item = fake_activate;
}

std::vector<uint8_t> screen() {
  const uint8_t* fb = pc::gfx::framebuffer();
  return std::vector<uint8_t>(fb, fb + pc::gfx::WIDTH * pc::gfx::HEIGHT);
}

// A screen with some structure, so an inversion shows wherever it lands.
void draw_pattern() {
  for (int i = 0; i < 16; ++i) fill_rect(i * 40, 0, i * 40 + 39, 479, i);
}

void invert_interior(std::vector<uint8_t>& s, const Rect& r) {
  for (int y = r.y1 + 1; y <= r.y2 - 1; ++y)
    for (int x = r.x1 + 1; x <= r.x2 - 1; ++x) s[y * pc::gfx::WIDTH + x] ^= 0x0F;
}

class FrameScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_test::start_pc();
    frame_test::reset_frame_state();
    if (!pc::gfx::graphics_open()) open_graphics();
    install_fake_hooks();
    calls.clear();
    fake_rows = 7;
    pc::clear_keys();
  }
};

TEST_F(FrameScreen, MoveFieldFocusWrapsAndHidesTheOldFrame) {
  struct Case {
    int16_t row, column, direction, end_row, end_column;
  };
  const Case cases[] = {
      {1, 1, MOVE_UP, 7, 1},      // up from the first row to the last
      {7, 2, MOVE_DOWN, 1, 2},    // down from the last row to the first
      {1, 3, MOVE_RIGHT, 1, 1},   // right from the last column, same row
      {4, 1, MOVE_LEFT, 4, 3},
      {1, 3, MOVE_DOWN, 2, 1},    // the hook corrects a column row 2 does not have
      {2, 1, MOVE_RIGHT, 2, 1},   // wraps with the count of the row itself
      {3, 2, 9, 3, 2},            // not a direction: nothing moves, the focus is redrawn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "from " << c.row << "," << c.column << " dir " << c.direction);
    draw_pattern();
    std::vector<uint8_t> base = screen();
    current_page = 2;
    focus_row = c.row;
    focus_column = c.column;
    fake_place_field(c.row, c.column, current_page);
    calls.clear();

    move_field_focus(c.direction);

    EXPECT_EQ(focus_row, c.end_row);
    EXPECT_EQ(focus_column, c.end_column);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(),
              "place " + std::to_string(c.end_row) + " " + std::to_string(c.end_column) + " 2");
    bool valid = c.direction >= MOVE_UP && c.direction <= MOVE_RIGHT;
    EXPECT_EQ(calls.size(), valid ? 2u : 1u);
    // Only the new frame is shown: the old one was hidden first.
    std::vector<uint8_t> expected = base;
    invert_interior(expected, field_rect(c.end_row, c.end_column));
    EXPECT_TRUE(screen() == expected);
  }
}

TEST_F(FrameScreen, PreviousPageOnPageOneDoesNothing) {
  for (int16_t mode : {FOCUS_FIELD, FOCUS_MENU, FOCUS_PANEL}) {
    draw_pattern();
    focus_mode = mode;
    current_page = 1;
    focus_column = 1;
    fake_place_menu();
    std::vector<uint8_t> before = screen();
    calls.clear();
    previous_page();
    EXPECT_EQ(current_page, 1);
    EXPECT_TRUE(calls.empty()) << mode;
    EXPECT_TRUE(screen() == before) << mode;
  }
}

TEST_F(FrameScreen, PreviousPageInMenuAndFieldMode) {
  draw_pattern();
  std::vector<uint8_t> base = screen();
  focus_mode = FOCUS_MENU;
  current_page = 3;
  focus_column = 3;
  fake_place_menu();
  calls.clear();
  previous_page();
  EXPECT_EQ(current_page, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"menu 2", "draw_page"}));
  std::vector<uint8_t> expected = base;
  invert_interior(expected, focus_rect);
  EXPECT_TRUE(screen() == expected);

  focus_mode = FOCUS_FIELD;
  focus_row = 4;
  focus_column = 2;
  unhighlight_rect(&focus_rect);
  fake_place_field(4, 2, 2);
  calls.clear();
  previous_page();
  EXPECT_EQ(current_page, 1);
  EXPECT_EQ(focus_row, 1);
  EXPECT_EQ(focus_column, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"draw_page", "place 1 1 1"}));
}

TEST_F(FrameScreen, MenuItemOfAPageTakesTheFocusToItsFirstField) {
  struct Case {
    int16_t shown_page, item;
    std::vector<std::string> calls;   // what the hooks were asked, in order
  };
  const Case cases[] = {
      {2, 2, {"place 1 1 2"}},                // the page shown: not drawn again
      {2, 3, {"draw_page", "place 1 1 3"}},   // another page: drawn, then the focus
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.shown_page << ", item " << c.item);
    draw_pattern();
    const std::vector<uint8_t> base = screen();
    focus_mode = FOCUS_MENU;
    current_page = c.shown_page;
    focus_row = 1;
    focus_column = c.item;
    fake_place_menu();
    calls.clear();

    open_page_from_menu(c.item);

    EXPECT_EQ(focus_mode, FOCUS_FIELD);
    EXPECT_EQ(current_page, c.item);
    EXPECT_EQ(focus_row, 1);
    EXPECT_EQ(focus_column, 1);
    EXPECT_EQ(calls, c.calls);
    // The menu item's frame is gone; only the first field's is shown.
    std::vector<uint8_t> expected = base;
    invert_interior(expected, field_rect(1, 1));
    EXPECT_TRUE(screen() == expected);
  }
}

TEST_F(FrameScreen, TheFocusGoesToAMenuItemFromAFieldACellOrTheBar) {
  const struct {
    int16_t mode, row, column, item;
  } cases[] = {
      {FOCUS_FIELD, 4, 2, 3},   // Esc from a page: its own item
      {FOCUS_PANEL, 2, 3, 1},
      {FOCUS_MENU, 1, 2, 6},   // a click on another item
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " to item " << c.item);
    draw_pattern();
    const std::vector<uint8_t> base = screen();
    focus_mode = c.mode;
    focus_row = c.row;
    focus_column = c.column;
    if (c.mode == FOCUS_MENU)
      fake_place_menu();
    else
      fake_place_field(c.row, c.column, current_page);
    calls.clear();

    focus_menu_item(c.item);

    EXPECT_EQ(focus_mode, FOCUS_MENU);
    EXPECT_EQ(focus_row, 1);
    EXPECT_EQ(focus_column, c.item);
    EXPECT_EQ(calls, (std::vector<std::string>{"menu " + std::to_string(c.item)}));
    std::vector<uint8_t> expected = base;   // only the item's frame is shown
    invert_interior(expected, focus_rect);
    EXPECT_TRUE(screen() == expected);
  }
}

TEST_F(FrameScreen, MenuFocusMovesAndDrawsThePageOfAPageItem) {
  struct Case {
    int16_t shown_page, column, delta, page_items;
    int16_t end_page;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {1, 1, 1, 4, 2, {"menu 2", "draw_page"}},   // onto another page's item
      {1, 3, 1, 4, 4, {"menu 4", "draw_page"}},   // onto the last page's item
      {3, 2, 1, 4, 3, {"menu 3"}},                // onto the page shown: not drawn again
      {4, 4, 1, 4, 4, {"menu 5"}},                // past the pages (results, test ...)
      {5, 6, -1, 4, 5, {"menu 5"}},               // onto an item that is no page
      {1, 1, 1, 0, 1, {"menu 2"}},                // no item opens a page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.shown_page << ", item " << c.column << " by "
                                    << c.delta << ", " << c.page_items << " page items");
    draw_pattern();
    const std::vector<uint8_t> base = screen();
    focus_mode = FOCUS_MENU;
    current_page = c.shown_page;
    focus_column = c.column;
    fake_place_menu();
    calls.clear();

    move_menu_focus(c.delta, c.page_items);

    EXPECT_EQ(focus_column, c.column + c.delta);
    EXPECT_EQ(current_page, c.end_page);
    EXPECT_EQ(calls, c.calls);
    // Only the new item's frame is shown.
    std::vector<uint8_t> expected = base;
    invert_interior(expected, focus_rect);
    EXPECT_TRUE(screen() == expected);
  }
}

// Hit tests that answer from a table and log their calls.
int16_t hit_answers[4];
int16_t hit_page(int16_t act) {
  calls.push_back("page " + std::to_string(act));
  return hit_answers[0];
}
int16_t hit_menu(int16_t act) {
  calls.push_back("menu_hit " + std::to_string(act));
  return hit_answers[1];
}
int16_t hit_button(int16_t act) {
  calls.push_back("button " + std::to_string(act));
  return hit_answers[2];
}
int16_t hit_cell(int16_t act) {
  calls.push_back("cell " + std::to_string(act));
  return hit_answers[3];
}

TEST_F(FrameScreen, MouseClickAsksHitTestsInOrderAndActs) {
  program_hooks.hit_page_field = hit_page;
  program_hooks.hit_menu_button = hit_menu;
  program_hooks.hit_panel_button = hit_button;
  program_hooks.hit_panel_cell = hit_cell;
  struct Case {
    std::array<int16_t, 4> answers;
    int16_t mode, column;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {{1, 0, 0, 0}, FOCUS_FIELD, 1, {"page 1", "edit"}},
      {{0, 1, 0, 0}, FOCUS_MENU, 4, {"page 1", "menu_hit 1", "activate"}},
      {{0, 0, 0, 1}, FOCUS_PANEL, 2, {"page 1", "menu_hit 1", "button 1", "cell 1", "edit"}},
      {{0, 0, 0, 0}, FOCUS_FIELD, 1, {"page 1", "menu_hit 1", "button 1", "cell 1"}},
  };
  for (const Case& c : cases) {
    draw_pattern();
    focus_mode = c.mode;
    focus_column = c.column;
    focus_rect = field_rect(2, 2);
    highlight_rect(&focus_rect);
    std::vector<uint8_t> before = screen();
    std::copy(c.answers.begin(), c.answers.end(), hit_answers);
    calls.clear();
    dispatch_mouse_click();
    EXPECT_EQ(calls, c.calls);
    // Hidden around the edit (column 2) or left alone: the frame is still shown once.
    EXPECT_TRUE(screen() == before);
  }
  calls.clear();
  hit_answers[0] = 0;
  hit_answers[1] = 0;
  hit_answers[2] = 1;   // over a lamp: hover shows the hand, nothing acts
  track_mouse_hover();
  EXPECT_EQ(calls, (std::vector<std::string>{"page 0", "menu_hit 0", "button 0"}));
}

// What the screen showed when the edit hook ran: the pattern alone, or with the frame.
std::vector<uint8_t> screen_at_edit;
void record_screen_at_edit() { screen_at_edit = screen(); }

TEST_F(FrameScreen, AValueFieldsFrameIsHiddenWhileItsEditorIsOpen) {
  program_hooks.edit_field = record_screen_at_edit;
  const struct {
    int16_t column;
    bool framed_at_edit;   // the first column (a button or a label) keeps its frame
  } cases[] = {{1, true}, {2, false}, {3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column);
    draw_pattern();
    const std::vector<uint8_t> pattern = screen();
    focus_mode = FOCUS_FIELD;
    focus_row = 2;
    focus_column = c.column;
    fake_place_field(2, c.column, current_page);
    const std::vector<uint8_t> framed = screen();
    screen_at_edit.clear();

    edit_focused_field();

    EXPECT_TRUE(screen_at_edit == (c.framed_at_edit ? framed : pattern));
    EXPECT_TRUE(screen() == framed);   // shown once afterwards
  }
}

class FrameStopRequest : public FrameScreen {
 protected:
  void SetUp() override {
    FrameScreen::SetUp();
    init_pointer();
    ASSERT_EQ(pointer_present, 1);
  }
  void TearDown() override {
    pc::mouse_input_buttons(0);
    pc::delay(5);
  }
};

TEST_F(FrameStopRequest, ClickOnTheRunningLampAnywhereStops) {
  struct Case {
    int x, y;
    int16_t stop;
  };
  // The whole-scheme running lamp is (535, 315)-(595, 340).
  const Case cases[] = {{535, 315, 1}, {595, 340, 1}, {565, 335, 1},   // lower half
                        {565, 310, 0},                                 // 5 pixels above
                        {534, 320, 0}, {596, 320, 0}, {565, 341, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    pc::mouse_input_move(c.x, c.y);
    pc::mouse_input_buttons(1);
    uint64_t release_at = pc::now_ns() + 20'000'000;
    pc::schedule_at(release_at, [] { pc::mouse_input_buttons(0); });
    click_armed = 1;
    EXPECT_EQ(poll_stop_request(), c.stop);
    // The poll never waits for the release (the run loop's guard must go on): the held
    // press is used up, and the first poll after the release arms the next click.
    EXPECT_LT(pc::now_ns(), release_at);
    EXPECT_EQ(click_armed, 0);
    EXPECT_EQ(poll_stop_request(), 0) << "a held press is one click";
    pc::delay(30);
    EXPECT_EQ(poll_stop_request(), 0);
    EXPECT_EQ(click_armed, 1);
  }
}

TEST_F(FrameStopRequest, HeldButtonIsNotAClickAndOtherLampsMove) {
  lamp_layout.running_y = 305;   // the GPS test's lamp: (535, 305)-(595, 330)
  pc::mouse_input_move(560, 330);
  pc::mouse_input_buttons(1);
  const uint64_t release_at = pc::now_ns() + 10'000'000;
  pc::schedule_at(release_at, [] { pc::mouse_input_buttons(0); });
  click_armed = 0;
  // Held from before the poll: no click, and the poll does not wait for the release.
  while (pc::now_ns() < release_at) {
    EXPECT_EQ(poll_stop_request(), 0);
    EXPECT_EQ(click_armed, 0);
  }
  EXPECT_EQ(poll_stop_request(), 0);
  EXPECT_EQ(click_armed, 1);
  pc::mouse_input_buttons(1);
  EXPECT_EQ(poll_stop_request(), 1);
}

TEST_F(FrameStopRequest, KeysAreSwallowedAndOnlyEscStops) {
  pc::mouse_input_move(100, 100);
  struct Case {
    std::vector<const char*> keys;
    int16_t stop;
  };
  const Case cases[] = {{{"x", "F1", "Esc", "Up"}, 1}, {{"x", "Up", "Enter"}, 0}, {{}, 0}};
  for (const Case& c : cases) {
    for (const char* k : c.keys) pc::push_key(pc::key_value(k));
    EXPECT_EQ(poll_stop_request(), c.stop);
    EXPECT_EQ(key_waiting(), 0);
  }
}

TEST_F(FrameScreen, HelpKeyWithNoHelpFileBeepsAndLeavesTheScreen) {
  help_file_path = "HELP\\nosuch.hlp";
  draw_pattern();
  focus_rect = field_rect(1, 1);
  highlight_rect(&focus_rect);
  std::vector<uint8_t> before = screen();
  pc::push_key(pc::key_value("Enter"));   // answers the message box
  uint64_t start = pc::now_ns();
  show_help();
  EXPECT_GE(pc::now_ns() - start, 100'000'000u);   // the short beep
  EXPECT_EQ(key_waiting(), 0);
  EXPECT_TRUE(calls.empty());
  // Everything above the status line, where the box's wait kept the clock going.
  std::vector<uint8_t> after = screen();
  const size_t status_line = 456 * pc::gfx::WIDTH;
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + status_line, after.begin()));
}

TEST_F(FrameScreen, HelpKeyShowsTheFileAndRepaintsTheScreen) {
  pc::dos_mkdir("HELP");
  FILE* f = pc::dos_fopen("HELP\\frmtest.hlp", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("line one\nline two\n", f);
  std::fclose(f);
  help_file_path = "HELP\\frmtest.hlp";
  focus_rect = field_rect(1, 1);
  pc::push_key(pc::key_value("Esc"));   // leaves the viewer
  show_help();
  EXPECT_EQ(calls, (std::vector<std::string>{"draw_screen"}));
  const uint8_t* fb = pc::gfx::framebuffer();
  EXPECT_EQ(fb[(focus_rect.y1 + 2) * pc::gfx::WIDTH + focus_rect.x1 + 2], 14);   // shown again
  EXPECT_EQ(fb[(focus_rect.y1) * pc::gfx::WIDTH + focus_rect.x1], 1);
  std::remove(pc::map_path("HELP\\frmtest.hlp").c_str());
}

// Pixels of a rectangle, to tell whether a lamp was redrawn.
std::vector<uint8_t> region(int x1, int y1, int x2, int y2) {
  std::vector<uint8_t> out;
  const uint8_t* fb = pc::gfx::framebuffer();
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) out.push_back(fb[y * pc::gfx::WIDTH + x]);
  return out;
}

TEST_F(FrameScreen, YesNoBoxKeepsTheInputLampsLive) {
  install_lamps(lamp_layout);
  EXPECT_EQ(yes_no_idle_hook, &redraw_changed_input_lamps);
  fill_rect(0, 0, 639, 479, 7);
  for (int i = 0; i < INPUT_COUNT; ++i) draw_input_lamp(i);
  std::vector<uint8_t> lamp_b = region(380, 290, 405, 310);
  // While the box waits the timer routine sees input B close; then the operator answers.
  uint64_t now = pc::now_ns();
  pc::schedule_at(now + 10'000'000, [] { input_states[INPUT_B] = 1; });
  pc::schedule_at(now + 30'000'000, [] { pc::push_key(pc::key_value("Enter")); });
  EXPECT_EQ(ask_yes_no("T", "text", 1), 1);
  EXPECT_EQ(shown_input_states[INPUT_B], 1);
  EXPECT_NE(region(380, 290, 405, 310), lamp_b);
  input_states[INPUT_B] = 0;
}

TEST_F(FrameScreen, OutputLampsAreDrawnAlike) {
  std::vector<uint8_t> lamp_of[2];
  for (int16_t on : {0, 1}) {
    fill_rect(0, 0, 639, 479, 7);
    outputs_on = on;
    show_outputs();
    lamp_of[on] = region(345, 340, 370, 360);
    for (int k = 1; k < 4; ++k) {
      EXPECT_EQ(region(345 + 35 * k, 340, 370 + 35 * k, 360), lamp_of[on]) << "output " << k;
    }
  }
  EXPECT_NE(lamp_of[0], lamp_of[1]);
}

}   // namespace
