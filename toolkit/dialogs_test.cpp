// The modal dialogs: results by key and by click, the screen given back exactly, and the
// paths without memory for the saved screen.
#include "test_support.h"

namespace {

using namespace tktest;

// A patterned screen, so that a restore that misses a pixel shows.
void draw_pattern() {
  // The colour changes every two pixels across and by 3 from one line to the next, modulo 16:
  // (0,0) is 0, (2,0) is 1 and (0,1) is 3. A restore that is shifted by a line therefore shows as
  // well.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pc::gfx::put_pixel(x, y, (x / 2 + 3 * y) % 16);
}

// The yes/no box ticks the status clock, which draws below y 460; compare above it.
constexpr int ABOVE_STATUS_LINE = 459;

// keys holds key names that are queued before the box opens. The last one must decide the box, or
// the dialog loop would go on waiting.
struct YesNoCase {
  int default_button;
  std::vector<const char*> keys;
  int want;
};

// The fixture serves both the table of cases and the single tests. The TEST_F ones have no
// parameter and must not call GetParam.
class YesNo : public ToolkitTest, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(YesNo, Answer) {
  const YesNoCase& c = GetParam();
  draw_pattern();
  const auto before = screen();
  // The dialog blocks until it is answered, so all its input has to be in place before the call.
  for (const char* k : c.keys) pc::push_key(pc::key_value(k));
  EXPECT_EQ(ask_yes_no("标题", "中", c.default_button), c.want);
  EXPECT_EQ(differences(screen(), before, 0, 0, 639, ABOVE_STATUS_LINE), 0);
}

// From the default no, Right and Left both reach yes, and Right twice comes back to the start. Y
// and N answer against the default. Up, Down and Tab change nothing before Enter.
INSTANTIATE_TEST_SUITE_P(
    Keys, YesNo,
    ::testing::Values(YesNoCase{1, {"Enter"}, 1}, YesNoCase{2, {"Enter"}, 2},
                      YesNoCase{2, {"Right", "Enter"}, 1}, YesNoCase{2, {"Left", "Enter"}, 1},
                      YesNoCase{1, {"Right", "Right", "Enter"}, 1}, YesNoCase{2, {"Y"}, 1},
                      YesNoCase{2, {"y"}, 1}, YesNoCase{1, {"N"}, 2}, YesNoCase{1, {"n"}, 2},
                      YesNoCase{1, {"Esc"}, 2}, YesNoCase{1, {"Up", "Down", "Tab", "Enter"}, 1}));

TEST_F(YesNo, BoxWhileWaitingAndTheIdleHook) {
  draw_pattern();
  // The hook is a plain function pointer, so its lambda cannot capture anything, and what it
  // shares with the test must be static. Both are reset by hand since statics outlive one run.
  static int hook_calls;
  static std::vector<uint8_t> shown;
  hook_calls = 0;
  shown.clear();
  yes_no_idle_hook = [] {
    // The first call comes after the box is drawn and before any key is read, so this picture
    // shows the box with its default highlighted.
    if (hook_calls++ == 0) shown = screen();
  };
  // The late key leaves the loop time for many passes, which the count of hook calls relies on.
  key_after_ms(100, "Esc");
  EXPECT_EQ(ask_yes_no("标题", "中", 2), 2);
  EXPECT_GT(hook_calls, 1) << "the hook runs on every pass";
  ASSERT_FALSE(shown.empty());
  // The copy holds one byte per pixel in lines of 640.
  auto at = [&](int x, int y) { return int(shown[y * 640 + x]); };
  EXPECT_EQ(at(180, 150), 0);
  EXPECT_EQ(at(182, 150), 0);
  EXPECT_EQ(at(181, 150), 7);
  EXPECT_EQ(at(300, 115), 1) << "title bar";
  EXPECT_EQ(at(300, 124), 15);
  EXPECT_EQ(at(300, 125), 0);
  EXPECT_EQ(at(300, 160), 7);
  EXPECT_EQ(at(208, 142), 1) << "the text's glyph";
  EXPECT_EQ(at(270, 185), 7) << "yes: not highlighted";
  // The highlight inverts a colour to 15 minus itself, so the grey 7 of the button becomes 8.
  EXPECT_EQ(at(380, 185), 15 - 7) << "no: the default, highlighted";
  EXPECT_EQ(at(347, 176), 15) << "the highlight leaves the button's frame";
}

TEST_F(YesNo, NoMemoryAnswersNo) {
  draw_pattern();
  const auto before = screen();
  pc::gfx::set_alloc_failure(0);
  // Both the queued Y and the default 1 stand for yes, so an answer of 2 can only come from the
  // path without memory.
  push_keys({"Y"});
  const size_t log0 = bench_log_size();
  EXPECT_EQ(ask_yes_no("标题", "中", 1), 2);
  EXPECT_EQ(tones_since(log0), WARNING_TONE) << "500 Hz for 500 ms";
  EXPECT_EQ(differences(screen(), before, 0, 0, 639, 399), 0) << "nothing drawn";
  EXPECT_EQ(px(600, 410), 11) << "the warning on the hint line";
  EXPECT_EQ(key_waiting(), 1) << "the key stays for the caller";
}

TEST_F(YesNo, Clicks) {
  init_pointer();
  const struct {
    // The points include corners of the active areas: (296, 195) is the last pixel that counts as
    // yes and (347, 176) the first that counts as no.
    int x, y, want;
  } cases[] = {{240, 180, 1}, {296, 195, 1}, {347, 176, 2}, {406, 190, 2}};
  for (const auto& c : cases) {
    pc::mouse_input_move(c.x, c.y);
    // Press and release are scheduled ahead, since the next call does not return until the click
    // has been handled.
    after_ms(30, [] { pc::mouse_input_buttons(1); });
    after_ms(60, [] { pc::mouse_input_buttons(0); });
    // The default is always the other button, so a result taken from the default instead of the
    // click would fail.
    EXPECT_EQ(ask_yes_no("标题", "中", c.want == 1 ? 2 : 1), c.want) << c.x << "," << c.y;
  }
  // A click beside the buttons decides nothing; Enter then gives the default.
  pc::mouse_input_move(320, 185);
  after_ms(30, [] { pc::mouse_input_buttons(1); });
  after_ms(60, [] { pc::mouse_input_buttons(0); });
  // x 320 lies between the buttons at the right height. Enter comes after the release, when the
  // click has had its chance to decide wrongly.
  key_after_ms(100, "Enter");
  EXPECT_EQ(ask_yes_no("标题", "中", 2), 2);
}

// ---- list picker -------------------------------------------------------------------------

const char* const NAMES[] = {"A", "B", "C", "D", "E"};

// first and count select the part of NAMES that is shown. current and want are indexes into the
// whole table, not row numbers.
struct PickCase {
  int first, count, current;
  std::vector<const char*> keys;
  int want;
};

class Picker : public ToolkitTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(Picker, Choice) {
  const PickCase& c = GetParam();
  draw_pattern();
  const auto before = screen();
  for (const char* k : c.keys) pc::push_key(pc::key_value(k));
  EXPECT_EQ(pick_from_list(200, 100, 400, c.count, NAMES, c.first, c.current, "中"), c.want);
  // Here the whole screen is compared, status line included, unlike in the yes/no tests.
  EXPECT_EQ(differences(screen(), before), 0);
}

// With first 1, count 3 and current 2 the highlight starts on the second row; Down moves it to the
// third, and 1 + 2 gives 3. The last case shows that a letter and F1 are passed over.
INSTANTIATE_TEST_SUITE_P(
    Keys, Picker,
    ::testing::Values(PickCase{0, 4, 2, {"Enter"}, 2},
                      PickCase{0, 4, 9, {"Enter"}, 0},           // outside: the first row
                      PickCase{0, 4, 0, {"Up", "Enter"}, 3},     // wraps to the last
                      PickCase{0, 4, 3, {"Down", "Enter"}, 0},   // wraps to the first
                      PickCase{0, 4, 1, {"Right", "Right", "Left", "Enter"}, 2},
                      PickCase{0, 4, 1, {"Down", "Esc"}, 1},     // cancelled: current
                      PickCase{1, 3, 2, {"Down", "Enter"}, 3},   // rows of table[1..3]
                      PickCase{1, 3, 0, {"Enter"}, 1},
                      PickCase{0, 2, 0, {"a", "F1", "Down", "Enter"}, 1}));

TEST_F(Picker, DrawnBoxAndRowHighlight) {
  draw_pattern();
  std::vector<uint8_t> shown;
  // The picture is taken at 50 ms, while the list is open, and Esc closes it at 100 ms. Capturing
  // by reference works because shown outlives the call.
  after_ms(50, [&] { shown = screen(); });
  key_after_ms(100, "Esc");
  EXPECT_EQ(pick_from_list(200, 100, 400, 3, NAMES, 0, 1, "中"), 1);
  ASSERT_FALSE(shown.empty());
  auto at = [&](int x, int y) { return int(shown[y * 640 + x]); };
  const int bottom = 100 + 22 * 3 + 50;   // 216
  EXPECT_EQ(at(200, 150), 0);
  EXPECT_EQ(at(300, bottom), 0);
  EXPECT_EQ(at(300, 110), 1) << "title bar";
  EXPECT_EQ(at(300, 124), 0);
  EXPECT_EQ(at(205, 150), 0);
  EXPECT_EQ(at(395, 150), 15);
  EXPECT_EQ(at(300, bottom - 5), 15);
  EXPECT_EQ(at(210, 140), 1) << "row 0's frame";
  EXPECT_EQ(at(300, 150), 7) << "row 0 inside";
  // Row 1 reaches from y 162 to 184, and x 300 is well to the right of its text, so the plain
  // background is what gets inverted.
  EXPECT_EQ(at(300, 172), 15 - 7) << "row 1, the current one, highlighted";
  EXPECT_EQ(at(210, 172), 1) << "the row's frame";
  EXPECT_EQ(at(211, 172), 7) << "the highlight's own frame line is not inverted";
  EXPECT_EQ(at(212, 172), 15 - 7);
}

TEST_F(Picker, NoMemoryKeepsTheCurrentEntry) {
  draw_pattern();
  const auto before = screen();
  pc::gfx::set_alloc_failure(0);
  // If the list did open, these keys would choose entry 3. The expected 2 shows that they were not
  // used.
  push_keys({"Down", "Enter"});
  const size_t log0 = bench_log_size();
  EXPECT_EQ(pick_from_list(200, 100, 400, 4, NAMES, 0, 2, "中"), 2);
  EXPECT_EQ(tones_since(log0), WARNING_TONE);
  EXPECT_EQ(differences(screen(), before, 0, 0, 639, 399), 0);
  EXPECT_EQ(px(600, 410), 11);
}

TEST_F(Picker, PointerSelectsAndAClickBelowTheRowsAccepts) {
  init_pointer();
  // Rows of (200, 100)-(400, ...) with 4 entries: tops 140, 162, 184, 206; bottom 238.
  after_ms(30, [] { pc::mouse_input_move(300, 190); });   // over row 2
  // The last row ends at 206 + 22 = 228 and the pointer limit is 238 - 5 = 233, so y 231 can be
  // reached but belongs to no row, and row 2 stays selected.
  after_ms(60, [] { pc::mouse_input_move(300, 231); });   // below the last row
  after_ms(90, [] { pc::mouse_input_buttons(1); });
  after_ms(120, [] { pc::mouse_input_buttons(0); });
  EXPECT_EQ(pick_from_list(200, 100, 400, 4, NAMES, 0, 0, "中"), 2);
  // The picker had limited the pointer to its rows; closing must lift that limit again.
  EXPECT_EQ(pc::mouse_state().max_y, 479) << "the full screen again";
}

// ---- device number ------------------------------------------------------------------------

using DeviceNumber = ToolkitTest;

TEST_F(DeviceNumber, EscStraightAwayKeepsTheNumber) {
  draw_pattern();
  const auto before = screen();
  char number[16] = "77";
  push_keys({"Esc"});
  EXPECT_EQ(edit_device_number(number), 2);
  EXPECT_STREQ(number, "77");
  EXPECT_EQ(differences(screen(), before), 0);
}

TEST_F(DeviceNumber, EditThenConfirmWithTheButton) {
  char number[16] = "77";
  // The first Enter opens the editor. Pressing 1 twice turns the character into A, Right moves on
  // to the next place, and 2 follows. The second Enter closes the editor, then Down and Enter use
  // the button. The old 77 is replaced, not extended.
  push_keys({"Enter", "1", "1", "Right", "2", "Enter", "Down", "Enter"});
  EXPECT_EQ(edit_device_number(number), 1);
  EXPECT_STREQ(number, "A2");
}

TEST_F(DeviceNumber, EditedThenEscKeepsTheNewNumber) {
  char number[16] = "77";
  // The first Enter and the 3 belong to the editor and the second Enter accepts the text. Esc then
  // ends the dialog with 2, but the buffer has already been changed.
  push_keys({"Enter", "3", "Enter", "Esc"});
  EXPECT_EQ(edit_device_number(number), 2);
  EXPECT_STREQ(number, "3");
}

TEST_F(DeviceNumber, AtMostFifteenCharacters) {
  // Room for exactly 15 characters and the terminator.
  char number[16] = "";
  push_keys({"Enter"});
  // Enter and seven pairs make 15 keys, as many as the buffer takes. Right after each digit ends
  // that character, so the next 1 starts a new one instead of changing it.
  for (int i = 0; i < 7; ++i) push_keys({"1", "Right"});
  // The buffer holds 15 keys; the rest follow once the editor has taken them.
  key_after_ms(100, "1");
  key_after_ms(120, "Right");
  // Together with the eighth 1 this enters 16 characters. The expected text has eight 1s and seven
  // 2s, so the last 2 was refused.
  for (int i = 0; i < 8; ++i) {
    key_after_ms(150 + 40 * i, "2");
    key_after_ms(170 + 40 * i, "Right");
  }
  key_after_ms(600, "Enter");
  // The dialog has only two items, so Up leads from the field to the button just as Down does.
  key_after_ms(640, "Up");
  key_after_ms(660, "Enter");
  EXPECT_EQ(edit_device_number(number), 1);
  EXPECT_STREQ(number, "111111112222222");
}

TEST_F(DeviceNumber, NoMemory) {
  draw_pattern();
  const auto before = screen();
  pc::gfx::set_alloc_failure(0);
  char number[16] = "77";
  const size_t log0 = bench_log_size();
  EXPECT_EQ(edit_device_number(number), 2);
  EXPECT_EQ(tones_since(log0), WARNING_TONE);
  EXPECT_STREQ(number, "77");
  EXPECT_EQ(differences(screen(), before, 0, 0, 639, 399), 0);
  EXPECT_EQ(px(600, 410), 11);
}

}   // namespace
