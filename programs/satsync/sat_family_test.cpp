// The shared routines on the virtual PC's clock and screen geometry: the trigger check
// and keeper across hours and midnight, the arm step, the ten-item menu hit test and the
// six-row panel cells.
#include <gtest/gtest.h>

#include "sat.h"
#include "sat_test_support.h"

namespace {

void set_clock(int h, int m, int s) { pc::set_time(pc::DosTime{h, m, s, 0}); }

TEST(TriggerCheck, ComparesWithTheEarliestTriggerTime) {
  sat_test::start_pc();
  struct Case {
    int h, m, s;   // the clock
    int th, tm;    // the trigger time
    bool valid;
  } cases[] = {
      {14, 20, 35, 14, 23, true},
      {14, 20, 35, 14, 22, false},
      {14, 20, 29, 14, 22, true},
      {14, 57, 0, 15, 0, true},
      {14, 20, 35, 16, 5, true},
      {14, 20, 35, 13, 59, false},
      // Across midnight: 00:01 is the earliest at 23:58:40; 23:59 is behind it.
      {23, 58, 40, 0, 1, true},
      {23, 58, 40, 23, 59, false},
      {23, 50, 0, 0, 5, true},
  };
  for (const Case& c : cases) {
    set_clock(c.h, c.m, c.s);
    trigger_time = TriggerTime{int16_t(c.th), int16_t(c.tm)};
    EXPECT_EQ(trigger_time_valid(), c.valid)
        << c.h << ":" << c.m << ":" << c.s << " trigger " << c.th << ":" << c.tm;
    // The keeper moves exactly the refused ones up to the earliest trigger time.
    const TriggerTime e = earliest_trigger_time(c.h, c.m, c.s);
    EXPECT_EQ(keep_trigger_time(), !c.valid);
    EXPECT_EQ(trigger_time.hour, c.valid ? c.th : e.hour);
    EXPECT_EQ(trigger_time.minute, c.valid ? c.tm : e.minute);
  }
}

TEST(ArmStep, ArmsAtSecondTwoOfTheMinuteBefore) {
  sat_test::start_pc();
  trigger_time = TriggerTime{12, 0};
  compute_arm_time();
  EXPECT_EQ(arm_time.hour, 11);
  EXPECT_EQ(arm_time.minute, 59);
  gps_armed = 0;
  set_clock(11, 58, 59);
  EXPECT_FALSE(gps_arm_step());
  set_clock(11, 59, 1);
  EXPECT_FALSE(gps_arm_step());
  set_clock(11, 59, 2);
  EXPECT_TRUE(gps_arm_step());
  EXPECT_EQ(gps_armed, 1);
  EXPECT_FALSE(gps_arm_step());   // once per run
  gps_armed = 0;
}

TEST(MenuOfTen, HitTest) {
  struct Case {
    int x, y, hit;
  } cases[] = {
      {5, 428, 1},   {55, 447, 1},  {56, 430, 0},  {60, 430, 1},  {440, 430, 1}, {445, 430, 0},
      {510, 430, 1}, {572, 430, 0}, {600, 430, 1}, {635, 430, 1}, {600, 427, 0}, {600, 448, 0},
  };
  for (const Case& c : cases) {
    pointer_x = c.x;
    pointer_y = c.y;
    EXPECT_EQ(hit_menu_button_of_ten(0), c.hit) << c.x << "," << c.y;
  }
  const Rect nine = menu_button_rect_of_ten(9), ten = menu_button_rect_of_ten(10);
  EXPECT_EQ(nine.x1, 510);
  EXPECT_EQ(nine.x2, 570);
  EXPECT_EQ(ten.x1, 575);
  EXPECT_EQ(ten.x2, 635);
  EXPECT_EQ(menu_button_rect_of_ten(8).x2, 440);
}

TEST(PanelOfSix, CellsAndRows) {
  struct Case {
    int x, y, hit;
  } cases[] = {{316, 68, 1},  {356, 87, 1}, {400, 188, 1}, {551, 207, 1},
               {400, 212, 0}, {360, 70, 0}, {460, 70, 0},  {552, 70, 0}};
  for (const Case& c : cases) {
    pointer_x = c.x;
    pointer_y = c.y;
    EXPECT_EQ(hit_panel_cell_of_six(0), c.hit) << c.x << "," << c.y;
  }
  const Rect r = panel_cell_rect_of_six(6, 3);
  EXPECT_EQ(r.y1, 188);
  EXPECT_EQ(r.y2, 207);
  EXPECT_EQ(r.x1, 466);
}

TEST(InputEnables, FollowTheContactModes) {
  ContactSettings c{};
  c.contact_mode = {0, 1, 2, 0};
  enable_contacts = &c;
  update_input_enables();
  EXPECT_EQ(input_enables, (InputStates{0, 1, 1, 0, 1, 1, 1, 1}));
  c.contact_mode = {1, 0, 0, 1};
  update_input_enables();
  EXPECT_EQ(input_enables, (InputStates{1, 0, 0, 1, 1, 1, 1, 1}));
  enable_contacts = &scheme_settings.contacts;
}

}   // namespace
