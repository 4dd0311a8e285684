// The status clock and its animated word, tones, the high-current time limit, the
// parallel-port search and the key codes.
#include "test_support.h"

namespace {

using namespace tktest;

// ---- status clock ---------------------------------------------------------------------------

using StatusClockTest = ToolkitTest;

// Letters of the product word with ink (colour 4) on the status line.
std::string visible_letters() {
  // Each letter has a cell 10 pixels wide, so letter k is looked for in x 10k to 10k + 9; "N" (k =
  // 3) is judged by x 30 to 39 alone. A cell without ink gives '.', which keeps the result five
  // characters long and comparable by position.
  std::string s;
  for (int k = 0; k < 5; ++k)
    s += count_colour(4, 10 * k, 455, 10 * k + 9, 479) > 0 ? "VORNA"[k] : '.';
  return s;
}

// The status line as update_clock should leave it, drawn on a black screen.
std::vector<uint8_t> expected_status_line(const pc::DosDate& d, int h, int m, int s,
                                          const std::string& letters) {
  // This wipes the live screen, so a caller must take its own screen() copy before asking for the
  // expected one.
  clear_screen(0);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  draw_text(440, 470, 1, 14, text, TEXT_SMALL);
  std::snprintf(text, sizeof text, "%02d", s);
  draw_text(608, 470, 1, 14, text, TEXT_SMALL);
  // Seconds, minutes and hours are separate fields 24 pixels apart. With gap 1 a single byte
  // advances int(pen + 8.7), 8 pixels, so the three characters of "12:" from x 584 end where the
  // seconds at 608 begin.
  std::snprintf(text, sizeof text, "%02d:", m);
  draw_text(584, 470, 1, 14, text, TEXT_SMALL);
  std::snprintf(text, sizeof text, "%02d:", h);
  draw_text(560, 470, 1, 14, text, TEXT_SMALL);
  for (int k = 0; k < 5; ++k)
    if (letters[k] != '.') {
      char one[2] = {letters[k], 0};
      draw_text(10 * k, 470, 0, 4, one, TEXT_SMALL);
    }
  return screen();
}

TEST_F(StatusClockTest, FirstCallDrawsDateTimeAndTheFirstLetter) {
  clear_screen(0);
  // The box is filled with a colour the expected picture does not have: a pixel of it that
  // update_clock failed to clear would count as a difference.
  pc::gfx::set_fill_style(pc::gfx::SOLID_FILL, 5);
  pc::gfx::bar(440, 465, 560, 482);   // the date box is cleared first
  update_clock();
  const auto drawn = screen();
  EXPECT_EQ(status_clock.anim_step, 1);
  // SetUp leaves these at -1. The expected time is built from the values the clock stored, not
  // from a second reading of the time, so a second passing in between cannot fail the comparison.
  ASSERT_GE(status_clock.last_second, 0);
  ASSERT_GE(status_clock.last_minute, 0);
  ASSERT_GE(status_clock.last_hour, 0);
  const auto want =
      expected_status_line(pc::get_date(), status_clock.last_hour, status_clock.last_minute,
                           status_clock.last_second, "V....");
  EXPECT_EQ(differences(drawn, want), 0);
}

TEST_F(StatusClockTest, SevenSecondCycleOfTheWord) {
  clear_screen(0);
  const char* const want[] = {
      "V....", "VO...", "VOR..", "VORN.", "VORNA",   // one letter a second
      ".....", "VORNA", "V....",                     // all vanish, all appear, the first stays
      "VO...", "VOR..", "VORN.", "VORNA", ".....", "VORNA", "V....", "VO..."};
  // The step after each call runs 1 to 7 and then returns to 1, not 0; 0 is just the starting
  // value from SetUp. Step 6 is the blank word and step 7 the whole one, so call i = 7 is back at
  // step 1 with "V....".
  const int16_t steps[] = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 1, 2};
  for (int i = 0; i < 16; ++i) {
    update_clock();
    EXPECT_EQ(visible_letters(), want[i]) << "second " << i;
    EXPECT_EQ(status_clock.anim_step, steps[i]) << "second " << i;
    // Calls within the same second change nothing.
    const int16_t step = status_clock.anim_step;
    update_clock();
    EXPECT_EQ(status_clock.anim_step, step);
    pc::delay(1000);
  }
}

TEST_F(StatusClockTest, OldValuesAreErasedAndTheDateDrawnOnce) {
  clear_screen(0);
  update_clock();
  // Paint over the date: later calls must not draw it again.
  pc::gfx::set_fill_style(pc::gfx::SOLID_FILL, 5);
  pc::gfx::bar(440, 465, 555, 479);
  // 75 seconds exceed a full minute, so the minutes change at least once whatever second the test
  // starts at.
  for (int i = 0; i < 75; ++i) {   // over a minute change
    pc::delay(1000);
    update_clock();
  }
  // The painted box is 555 - 440 + 1 = 116 pixels wide and 479 - 465 + 1 = 15 high; a single pixel
  // drawn over it lowers the count.
  EXPECT_EQ(count_colour(5, 440, 465, 555, 479), 116 * 15);
  const auto drawn = screen();
  const auto want =
      expected_status_line(pc::get_date(), status_clock.last_hour, status_clock.last_minute,
                           status_clock.last_second, "VORNA");
  // The comparison starts at x 560, so neither the painted date box nor the word takes part, and
  // the "VORNA" passed above has no bearing on the result.
  EXPECT_EQ(differences(drawn, want, 560, 440, 639, 479), 0) << "only the new time shows";
}

// ---- tones ----------------------------------------------------------------------------------

TEST_F(StatusClockTest, BeepLengthByTheRunningFlag) {
  // Only the value 1 asks for the long tone. The cases 2 and -1 keep the flag from being treated
  // as any nonzero value.
  const struct {
    int long_tone;
    const char* tone;
  } cases[] = {{1, "500 10000"}, {0, "500 100"}, {2, "500 100"}, {-1, "500 100"}};
  for (const auto& c : cases) {
    // The log keeps growing from case to case, so its size is noted before the beep and only what
    // is added after it is read.
    const size_t at = bench_log_size();
    const uint64_t t0 = pc::now_ns();
    beep(c.long_tone);
    EXPECT_EQ(tones_since(at), std::vector<std::string>{c.tone}) << c.long_tone;
    EXPECT_GE(pc::now_ns() - t0, c.long_tone == 1 ? 10'000'000'000u : 100'000'000u)
        << "beep returns when the tone ends";
  }
}

// ---- high-current time limit ------------------------------------------------------------------

struct LimitCase {
  float ia, ib, ic;
  int16_t seconds;
};

class HighCurrentLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(HighCurrentLimit, Seconds) {
  const LimitCase c = GetParam();
  EXPECT_EQ(high_current_time_limit(c.ia, c.ib, c.ic), c.seconds)
      << c.ia << ", " << c.ib << ", " << c.ic;
}

// The limit depends on how many currents are high, not on which: 30 in the third place alone gives
// 10 s, as does 31 in the first beside two of 25. Two at 31 give 5 s and three at 30 give 3 s. 30
// itself counts as the top range, since 29.99 alone gives 60 s, while three currents of exactly 10
// still get the 180 s of no current.
INSTANTIATE_TEST_SUITE_P(Table, HighCurrentLimit,
                         ::testing::Values(LimitCase{31, 31, 5, 5}, LimitCase{31, 25, 25, 10},
                                           LimitCase{30, 30, 30, 3}, LimitCase{29.99f, 0, 0, 60},
                                           LimitCase{25, 25, 25, 20}, LimitCase{20, 20, 0, 30},
                                           LimitCase{10, 10, 10, 180}, LimitCase{10.5f, 0, 0, 180},
                                           LimitCase{11, 12, 13, 60}, LimitCase{11, 12, 0, 90},
                                           LimitCase{0, 0, 0, 180}, LimitCase{0, 0, 30, 10}));

// ---- parallel-port search -----------------------------------------------------------------------

// A data port that reads back what was written (an unclaimed port reads FFh).
struct EchoPort : pc::PortDevice {
  // It starts at 0, so a port nobody has written to does not read back AAh by chance.
  uint8_t latch = 0;
  uint8_t read(uint16_t) override { return latch; }
  void write(uint16_t, uint8_t v) override { latch = v; }
};

// present lists the base addresses that get a device; data is the base expected to win and is not
// looked at when result is 0.
struct LptCase {
  std::vector<uint16_t> present;
  int result;
  int data;
};

class LptSearch : public ToolkitTest, public ::testing::WithParamInterface<LptCase> {};

TEST_P(LptSearch, BaseFound) {
  const LptCase& c = GetParam();
  // The vector gets its final size here because the addresses of its elements are registered
  // below; growing it later could move them.
  std::vector<EchoPort> ports(c.present.size());
  // Each device claims base to base + 2, and one latch answers for all three addresses.
  for (size_t i = 0; i < c.present.size(); ++i)
    pc::register_device(c.present[i], uint16_t(c.present[i] + 2), &ports[i]);
  // -7 is no port address, so it shows whether the outputs were written or left alone.
  int data = -7, control = -7, status = -7;
  // The key must be queued before the call, which otherwise would wait for one that never comes.
  if (c.result == 0) push_keys({"Space"});   // the key the message waits for
  ::testing::internal::CaptureStdout();
  pc::start_port_capture();
  const int result = find_lpt_port(&data, &control, &status);
  const auto log = pc::stop_port_capture();
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The devices are local to this test, so they are removed before the first ASSERT, which could
  // leave the function early and let dangling registrations reach the next case.
  for (auto& p : ports) pc::unregister_device(&p);

  EXPECT_EQ(result, c.result);
  // AAh goes to all three data ports first, in this order.
  ASSERT_GE(log.size(), 3u);
  const uint16_t order[3] = {0x378, 0x3BC, 0x278};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(log[i].write);
    EXPECT_EQ(log[i].port, order[i]);
    EXPECT_EQ(log[i].value, 0xAA);
  }
  if (c.result == 1) {
    EXPECT_EQ(data, c.data);
    // Status lies at base + 1 and control at base + 2, though the function takes control before
    // status: with base 378h they are 379h and 37Ah.
    EXPECT_EQ(status, c.data + 1);
    EXPECT_EQ(control, c.data + 2);
    EXPECT_EQ(out, "");
  } else {
    EXPECT_EQ(data, -7);
    EXPECT_EQ(control, -7);
    EXPECT_EQ(status, -7);
    EXPECT_EQ(out, "No LPT is Available! Press any key to exit...\n");
    EXPECT_EQ(key_waiting(), 0) << "the key was taken";
  }
}

// The pairs fix the priority 378h, 3BCh, 278h. {0x278, 0x378} yields 378h although 278h was
// registered first, so registration order does not matter.
INSTANTIATE_TEST_SUITE_P(Bases, LptSearch,
                         ::testing::Values(LptCase{{0x378}, 1, 0x378}, LptCase{{0x3BC}, 1, 0x3BC},
                                           LptCase{{0x278}, 1, 0x278},
                                           LptCase{{0x3BC, 0x278}, 1, 0x3BC},
                                           LptCase{{0x278, 0x378}, 1, 0x378},
                                           LptCase{{0x378, 0x3BC, 0x278}, 1, 0x378},
                                           LptCase{{}, 0, 0}));

// ---- key codes and the pointer without a mouse ---------------------------------------------------

TEST_F(StatusClockTest, KeyCodes) {
  const struct {
    const char* name;
    int code;
  } cases[] = {{"Enter", 13},    {"Esc", 27},       {"Tab", 9},       {"Backspace", 8},
               {"a", 'a'},       {"5", '5'},        {"F1", 0x3B00},   {"F8", 0x4200},
               {"F9", 0x4300},   {"F10", 0x4400},   {"Up", 0x4800},   {"Down", 0x5000},
               {"Left", 0x4B00}, {"Right", 0x4D00}, {"PgUp", 0x4900}, {"PgDn", 0x5100}};
  for (const auto& c : cases) {
    // From the second key on, this also proves that read_key_code removed the previous one from
    // the buffer.
    EXPECT_EQ(key_waiting(), 0);
    pc::push_key(pc::key_value(c.name));
    EXPECT_EQ(key_waiting(), 1);
    EXPECT_EQ(read_key_code(), c.code) << c.name;
  }
}

TEST_F(StatusClockTest, ReadPointerWithoutAMouseLeavesTheCallersValues) {
  pointer_present = 0;
  // Four different values, so an output that was overwritten or swapped with another is noticed.
  int x = 11, y = 22;
  char left = 3, right = 4;
  read_pointer(&x, &y, &left, &right);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 22);
  EXPECT_EQ(left, 3);
  EXPECT_EQ(right, 4);
  show_pointer();
  EXPECT_EQ(pointer_shown, 0);
}

TEST_F(StatusClockTest, ReadPointerButtons) {
  // SetUp sets pointer_present to 0, so the mouse has to be initialised before read_pointer
  // delivers anything.
  init_pointer();
  ASSERT_EQ(pointer_present, 1);
  // Bit 0 is the left button and bit 1 the right, but the bits are not decoded independently: with
  // bit 2 also set, as in 5 = 4 + 1, both outputs are 0.
  const struct {
    int buttons;
    char left, right;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 0}, {5, 0, 0}, {7, 0, 0}};
  for (const auto& c : cases) {
    pc::mouse_input_move(123, 234);
    pc::mouse_input_buttons(c.buttons);
    int x = -1, y = -1;
    char left = 9, right = 9;
    read_pointer(&x, &y, &left, &right);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 234);
    EXPECT_EQ(left, c.left) << c.buttons;
    EXPECT_EQ(right, c.right) << c.buttons;
  }
  // The button state belongs to the mouse driver and outlasts this test, so it is released here.
  pc::mouse_input_buttons(0);
}

TEST_F(StatusClockTest, PaletteAndPointerShapes) {
  set_program_palette();
  int r, g, b;
  pc::gfx::get_dac(2, r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{15, 25, 25}));
  pc::gfx::get_dac(57, r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{35, 45, 50}));
  pc::gfx::get_dac(59, r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{35, 40, 40}));

  init_pointer();
  set_hand_pointer();
  EXPECT_EQ(pc::mouse_state().hot_x, 5);
  EXPECT_EQ(pc::mouse_state().hot_y, 0);
  // Bit 15 is the leftmost pixel, so F3FFh has its zeros in columns 4 and 5 of the top row, and
  // the hot spot (5, 0) falls on one of them.
  EXPECT_EQ(pc::mouse_state().screen_mask[0], 0xF3FF);
  EXPECT_EQ(pc::mouse_state().cursor_mask[9], 0x4FFE);
  set_wait_pointer();
  // The hand left the hot spot at x 5; 0 here shows that a shape change sets the hot spot too.
  EXPECT_EQ(pc::mouse_state().hot_x, 0);
  EXPECT_EQ(pc::mouse_state().cursor_mask[2], 0x2FF4);
  set_arrow_pointer();
  EXPECT_EQ(pc::mouse_state().screen_mask[15], 0xFCFF);
}

}   // namespace
