// Value entry: clamp_value, the number editor and the multi-tap keypad editor, driven by
// keys in the keyboard buffer.
#include <cmath>

#include "test_support.h"

namespace {

using namespace tktest;

// The fields follow the parameter order of clamp_value, upper before lower; swapping them would
// still compile.
struct ClampCase {
  float v, upper, lower, want;
};

// Needs no ToolkitTest base, because clamp_value touches neither screen nor keyboard.
class Clamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(Clamp, Value) {
  const ClampCase c = GetParam();
  EXPECT_FLOAT_EQ(clamp_value(c.v, c.upper, c.lower), c.want)
      << c.v << " in " << c.lower << ".." << c.upper;
}

// The angle cases show that the remainder keeps its sign and that 360 itself becomes 0. The case
// 10 in 0..10 pins the limit as an allowed value.
INSTANTIATE_TEST_SUITE_P(
    Cases, Clamp,
    ::testing::Values(ClampCase{370, 360, -360, 10}, ClampCase{-725, 360, -360, -5},
                      ClampCase{360, 360, -360, 0}, ClampCase{-90, 360, -360, -90},
                      ClampCase{5, 10, 20, 20},   // a lower bound above the upper wins
                      ClampCase{15, 10, 0, 10}, ClampCase{-3, 10, 0, 0}, ClampCase{10, 10, 0, 10},
                      ClampCase{4.5f, 10, 0, 4.5f},
                      ClampCase{370, 360, 0, 360}));   // only -360..360 takes the remainder

// The current value (7) and the upper limit (100) are fixed in the test body, so a want of 7 means
// that the entry was cancelled.
struct NumberCase {
  std::vector<const char*> keys;
  int max_chars;
  float lower, want;
};

// Serves both TEST_P and TEST_F. The TEST_F tests have no parameter and must not call GetParam.
class NumberEditor : public ToolkitTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberEditor, TypedValue) {
  const NumberCase& c = GetParam();
  // The keys are in the buffer before the editor opens, and it drains them in one go. Every list
  // must end in a key that closes the editor, Enter or Esc, or the call would go on waiting.
  for (const char* k : c.keys) pc::push_key(pc::key_value(k));
  EXPECT_FLOAT_EQ(edit_number(100, 100, 200, 119, c.max_chars, 7.0f, 100.0f, c.lower), c.want);
}

// In the first case the buffer ends as "12.5.3" and strtof stops at the second point. The case
// with "a", F1, Up and "x" covers both filters: the letters are no number characters, the other
// two arrive as codes above 127.
INSTANTIATE_TEST_SUITE_P(
    Keys, NumberEditor,
    ::testing::Values(
        NumberCase{{"1", "2", ".", "5", ".", "3", "Enter"}, 10, 0, 12.5f},
        NumberCase{{"Esc"}, 10, 0, 7},
        NumberCase{{"1", "2", "Esc"}, 10, 0, 7},   // Esc after typing: current
        NumberCase{{"Enter"}, 10, 0, 7},           // confirmed empty: current
        NumberCase{{"-", "Enter"}, 10, -5, 0},     // a lone minus sign is 0
        NumberCase{{"-", "Enter"}, 10, 1, 1},      // ... then clamped
        NumberCase{{".", "Enter"}, 10, -5, 0},
        NumberCase{{"2", "0", "0", "Enter"}, 10, 0, 100},      // clamped to the upper limit
        NumberCase{{"1", "2", "3", "4", "Enter"}, 2, 0, 12},   // beyond max_chars: ignored
        NumberCase{{"1", "2", "Backspace", "3", "Enter"}, 10, 0, 13},
        NumberCase{{"Backspace", "4", "Enter"}, 10, 0, 4},
        NumberCase{{"a", "F1", "Up", "4", "x", "2", "Enter"}, 10, 0, 42},
        NumberCase{{"-", "2", ".", "5", "Enter"}, 10, -5, -2.5f}));

TEST_F(NumberEditor, DrawsTheEditMarkAndTheTypedCharacters) {
  clear_screen(5);
  // Esc still leaves the drawing on the screen, because edit_number does not repaint its field on
  // return; the pixels can be checked afterwards.
  push_keys({"8", "Esc"});
  edit_number(100, 100, 200, 119, 10, 7.0f, 100.0f, 0.0f);
  // The mark covers x 100..101 and y 103..115: these two points are opposite corners, and (100,
  // 102) lies just above it.
  EXPECT_EQ(px(100, 103), 12);
  EXPECT_EQ(px(101, 115), 12);
  EXPECT_EQ(px(100, 102), 7);
  EXPECT_EQ(px(150, 110), 7);
  EXPECT_EQ(px(99, 110), 5) << "only the field is filled";
  EXPECT_GT(count_colour(0, 102, 102, 130, 119), 0) << "the typed 8";
  // The search starts at x 102 so that the mark, also in colour 12, is not counted as the cursor.
  EXPECT_GT(count_colour(12, 102, 104, 140, 119), 0) << "the cursor bar";
}

// The 7 is read before the first mouse poll. That poll finds the button down but not armed, so it
// only waits for the release at 50 ms. The 8 follows at 100 ms, and the press at 150 ms confirms
// once it is released at 200 ms. A result of 1 would mean a cancel, 7 that the held button had
// confirmed.
TEST_F(NumberEditor, ClickConfirmsOnlyAfterARelease) {
  init_pointer();
  ASSERT_EQ(pointer_present, 1);
  // The button is held while the editor opens; it is released, then 8 and a click follow.
  pc::mouse_input_buttons(1);
  push_keys({"7"});
  after_ms(50, [] { pc::mouse_input_buttons(0); });
  key_after_ms(100, "8");
  after_ms(150, [] { pc::mouse_input_buttons(1); });
  after_ms(200, [] { pc::mouse_input_buttons(0); });
  EXPECT_FLOAT_EQ(edit_number(100, 100, 200, 119, 10, 1.0f, 100.0f, 0.0f), 78.0f);
}

// text is what the caller's string holds afterwards; with result -1 it stays "OLD".
struct KeypadCase {
  std::vector<const char*> keys;
  int max_chars;
  int result;
  const char* text;
};

class KeypadEditor : public ToolkitTest, public ::testing::WithParamInterface<KeypadCase> {};

TEST_P(KeypadEditor, TypedText) {
  const KeypadCase& c = GetParam();
  for (const char* k : c.keys) pc::push_key(pc::key_value(k));
  // Larger than the longest entry of 15 characters plus the zero, since edit_text copies without
  // knowing the size.
  char text[32] = "OLD";
  EXPECT_EQ(edit_text(290, 180, 420, 198, c.max_chars, text), c.result);
  EXPECT_STREQ(text, c.text);
}

// Six taps on 9 give step 5 % 4 = 1, which is 'X'. With 2 Left Left after a committed 1, the first
// Left drops the pending 2, the second removes the 1, and Enter then confirms nothing, hence -1.
// In the case with limit 2, the third digit never becomes pending.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeypadEditor,
    ::testing::Values(
        KeypadCase{{"1", "1", "Right", "1", "1", "1", "Right", "1", "Enter"}, 15, 1, "AB1"},
        KeypadCase{{"5", "Enter"}, 15, 1, "5"}, KeypadCase{{"5", "5", "Enter"}, 15, 1, "M"},
        KeypadCase{{"5", "5", "5", "Enter"}, 15, 1, "N"},
        KeypadCase{{"5", "5", "5", "5", "Enter"}, 15, 1, "5"},   // key 5 has three steps
        KeypadCase{{"9", "9", "9", "9", "9", "9", "Enter"}, 15, 1, "X"},
        KeypadCase{{"0", "0", "Enter"}, 15, 1, "0"},
        KeypadCase{{"1", "2", "Enter"}, 15, 1, "2"},   // another key replaces the pending one
        KeypadCase{{"1", "Right", "2", "Right", "Backspace", "Enter"}, 15, 1, "1"},
        KeypadCase{{"1", "Right", "2", "Left", "Enter"}, 15, 1, "1"},   // pending dropped
        KeypadCase{{"1", "Right", "2", "Left", "Left", "Enter"}, 15, -1, "OLD"},
        KeypadCase{{".", "Right", "-", "Enter"}, 15, 1, ".-"},
        KeypadCase{{"1", "Right", "2", "Right", "3", "Right", "Enter"}, 2, 1, "12"},
        KeypadCase{{"Esc"}, 15, -1, "OLD"}, KeypadCase{{"4", "Esc"}, 15, -1, "OLD"},
        KeypadCase{{"Enter"}, 15, -1, "OLD"}, KeypadCase{{"Right", "Enter"}, 15, -1, "OLD"}));

TEST_F(KeypadEditor, LegendIsShownAndTheScreenGivenBack) {
  init_pointer();
  show_pointer();
  // Neighbouring pixels differ in this pattern, so a background put back even one pixel off would
  // show.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pc::gfx::put_pixel(x, y, (x + y) % 16);
  const auto before = screen();
  // A narrow range set beforehand, so that the later check of 0..639 proves that the editor
  // widened it.
  limit_pointer_x(100, 200);
  std::vector<uint8_t> during;
  // Runs while the editor waits for a key; the Esc must come later than this picture.
  after_ms(50, [&] { during = screen(); });
  key_after_ms(100, "Esc");
  char text[16] = "";
  EXPECT_EQ(edit_text(290, 180, 420, 198, 15, text), -1);
  // The index is y * 640 + x. Point (550, 285) is in the face of key 1, which spans x 515..555 and
  // y 275..305.
  ASSERT_FALSE(during.empty());
  // While it waits: the twelve keys (face 11, raised edges) cover the legend's frame.
  EXPECT_EQ(during[285 * 640 + 550], 11);
  // Column 630 is the right edge of the legend's back panel; face colour here shows that the
  // bottom right key lies over it.
  EXPECT_EQ(during[370 * 640 + 630], 11);
  EXPECT_EQ(during[278 * 640 + 515], 15);
  // The dark edge is looked for at x 554, because key 2 is drawn later and starts at 555.
  EXPECT_EQ(during[300 * 640 + 554], 8);
  // Afterwards only the edited field differs; the pointer has the whole screen again.
  EXPECT_EQ(differences(screen(), before, 510, 270, 635, 395), 0);
  EXPECT_EQ(differences(screen(), before, 0, 200, 639, 479), 0);
  EXPECT_EQ(pc::mouse_state().min_x, 0);
  EXPECT_EQ(pc::mouse_state().max_x, 639);
  EXPECT_EQ(pointer_shown, 1);
}

TEST_F(KeypadEditor, NoMemoryForTheLegend) {
  pc::gfx::set_alloc_failure(0);
  push_keys({"1", "Enter"});
  // Taken just before the call, so that only the editor's own tones are compared.
  const size_t log0 = bench_log_size();
  char text[16] = "OLD";
  // Reported like a cancel: the caller cannot tell it from Esc by the result, and its text stays
  // untouched.
  EXPECT_EQ(edit_text(290, 180, 420, 198, 15, text), -1);
  EXPECT_STREQ(text, "OLD");
  EXPECT_EQ(tones_since(log0), WARNING_TONE) << "500 Hz for 500 ms";
  EXPECT_EQ(px(600, 410), 11);
}

}   // namespace
