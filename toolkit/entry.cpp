// Value entry: the number editor in a sunken field, the multi-tap keypad editor for text,
// and the clamp to a field's limits.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pc/pc.h"
#include "toolkit.h"
#include "toolkit_local.h"

using toolkit_local::ModalMouse;
using toolkit_local::poll_modal_mouse;
using toolkit_local::solid_bar;

namespace {

// One byte of the buffer stays back for the terminating zero.
constexpr int MAX_ENTRY_CHARS = ENTRY_BUFFER_SIZE - 1;

// A negative limit becomes 0, and then the editors take no character at all. Applying it twice
// changes nothing, so edit_number and read_number_text can both call it.
int limit_chars(int max_chars) { return std::clamp(max_chars, 0, MAX_ENTRY_CHARS); }

// Must run before the first measure, since text_width and text_height answer for the font in
// force. The user size scales width by 6/5 and height by 7/5; TOP_TEXT makes the y of draw_char
// the top of the glyph.
void select_entry_font() {
  using namespace pc::gfx;
  set_text_style(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
  set_user_char_size(6, 5, 7, 5);
  set_text_justify(LEFT_TEXT, TOP_TEXT);
}

// The cursor: a 2-pixel bar in colour 12 under the next character cell, as wide and as
// low as the character last drawn.
struct EntryCursor {
  int x;      // left of the next character cell
  int top;    // the text line's top (y + 2)
  int w, h;   // of the character last drawn
};

int char_width(char c) {
  char one[2] = {c, 0};
  return pc::gfx::text_width(one);
}
int char_height(char c) {
  char one[2] = {c, 0};
  return pc::gfx::text_height(one);
}

// The bar fills rows top+h+1 and top+h+2. It can be erased only with the same x, w and h it was
// drawn with, so the editors call erase_cursor before they change the cursor.
void draw_cursor(const EntryCursor& cur, int colour) {
  solid_bar(cur.x, cur.top + cur.h + 1, cur.x + cur.w, cur.top + cur.h + 2, colour);
}
void show_cursor(const EntryCursor& cur) { draw_cursor(cur, 12); }
// Colour 7 is the one edit_number and edit_text fill the field with.
void erase_cursor(const EntryCursor& cur) { draw_cursor(cur, 7); }

void draw_char(int x, int top, char c, int colour) {
  char one[2] = {c, 0};
  pc::gfx::set_color(colour);
  pc::gfx::out_text_xy(x, top, one);
}

// Overwrites the size that erase_cursor relies on; erase the old bar first.
void measure(EntryCursor& cur, char c) {
  cur.w = char_width(c);
  cur.h = char_height(c);
}

// Checks the character alone, not its place, so "12.5.3" or "1-2" can be typed. What such a text
// is worth is decided by strtof in edit_number.
bool is_number_char(int k) { return (k >= '0' && k <= '9') || k == '.' || k == '-'; }

// Multi-tap columns of the keypad editor.
const char* const TAP_TABLE[10] = {"0",   "1ABC", "2DEF", "3GHI", "4JKL",
                                   "5MN", "6OPQ", "7RST", "8UVW", "9XYZ"};

// Key 5 has three steps ("5MN"), the other letter keys four. '0', '.' and '-' have one, so
// repeated taps leave them as they are.
int tap_steps(int key) {
  if (key >= '0' && key <= '9') return int(std::strlen(TAP_TABLE[key - '0']));
  return 1;
}
// For a digit, count must lie in 0..tap_steps(key)-1; the modulo in read_keypad_text keeps it
// there.
char tap_char(int key, int count) {
  if (key >= '0' && key <= '9') return TAP_TABLE[key - '0'][count];
  return char(key);
}

// Draws the keypad legend in the window (510, 270)-(635, 395).
void draw_keypad_legend() {
  // Must agree with TAP_TABLE: row r, column c shows digit '1' + 3r + c, so r = 1, c = 2 gives key
  // 6 with "OPQ".
  static const char* const letters[9] = {"ABC", "DEF", "GHI", "JKL", " MN",
                                         "OPQ", "RST", "UVW", "XYZ"};
  static const char* const bottom[3] = {"←Bk", "  0", " →"};
  draw_button(515, 275, 630, 390, 7, "", 0);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Keys are 41 by 31 pixels on a 40 by 30 grid, so neighbours share an edge. The last one
      // ends at (635, 395), the corner of the area read_keypad_text saves; a larger legend needs a
      // larger saved area.
      const int kx = 510 + 40 * c, ky = 270 + 30 * r;
      if (r < 3) {
        char digit[2] = {char('1' + r * 3 + c), 0};
        draw_button(kx + 5, ky + 5, kx + 45, ky + 35, 11, digit, 1);
        draw_text(kx + 16, ky + 28, 1, 0, letters[r * 3 + c], TEXT_SMALL);
      } else {
        draw_button(kx + 5, ky + 5, kx + 45, ky + 35, 11, "", 1);
        draw_text(kx + 10, 375, 1, 0, bottom[c], TEXT_NORMAL);
      }
    }
  }
}

}   // namespace

// The upper limit comes before the lower one in the parameters. The exact pair -360..360 marks an
// angle and wraps with the sign kept: 370 gives 10, -725 gives -5, and 360 gives 0. Otherwise the
// lower limit is applied last and wins if the two are crossed.
float clamp_value(float v, float upper, float lower) {
  if (lower == -360.0f && upper == 360.0f) return std::fmod(v, 360.0f);
  if (v >= upper) v = upper;
  if (v <= lower) v = lower;
  return v;
}

// Returns 1 for Enter or a click, -1 for Esc or an empty entry. The buffer must hold the limited
// max_chars plus a zero. Waiting keys are drained before each look at the mouse, so typed
// characters are in the buffer before a click confirms.
int read_number_text(int x, int y, char* buffer, int max_chars) {
  const int colour = pc::gfx::get_color();
  max_chars = limit_chars(max_chars);
  select_entry_font();
  pc::gfx::set_color(0);
  const int top = y + 2;
  int length = 0;
  buffer[0] = 0;
  EntryCursor cur{x, top, 0, 0};
  measure(cur, ' ');
  show_cursor(cur);

  ModalMouse mouse{0, 0, false};
  int result = 0;
  while (result == 0) {
    while (result == 0 && key_waiting()) {
      const int k = read_key_code();
      // Drops extended keys, which read_key_code reports as multiples of 256, and characters above
      // ASCII.
      if (k > 127) continue;
      if (is_number_char(k)) {
        if (length >= max_chars) continue;
        draw_char(cur.x, top, char(k), 0);
        buffer[length++] = char(k);
        erase_cursor(cur);
        measure(cur, char(k));
        cur.x += cur.w;
        show_cursor(cur);
      } else if (k == KEY_BACKSPACE) {
        if (length == 0) continue;
        // The bar goes first, while cur still describes it; then the removed character's own width
        // moves x back, and drawing it again in the field colour wipes it.
        erase_cursor(cur);
        const char c = buffer[--length];
        measure(cur, c);
        cur.x -= cur.w;
        draw_char(cur.x, top, c, 7);
        show_cursor(cur);
      } else if (k == KEY_ENTER) {
        result = 1;
      } else if (k == KEY_ESC) {
        result = -1;
      }
    }
    if (result != 0) break;
    bool moved = false;
    if (poll_modal_mouse(mouse, moved)) result = 1;
  }
  buffer[length] = 0;
  // An empty confirmation counts as a cancel, so callers never convert or copy an empty text.
  if (result == 1 && length == 0) result = -1;
  pc::gfx::set_color(colour);
  return result;
}

float edit_number(int x1, int y1, int x2, int y2, int max_chars, float current, float upper,
                  float lower) {
  const uint8_t was_shown = pointer_shown;
  if (was_shown) hide_pointer();
  fill_rect(x1, y1, x2, y2, 7);
  fill_rect(x1, y1 + 3, x1 + 1, y1 + 15, 12);
  char buffer[ENTRY_BUFFER_SIZE];
  // On a cancel, current comes back as it was, without being clamped.
  float value = current;
  // strtof reads the longest valid beginning: "12.5.3" gives 12.5, and a lone "-" gives 0, which
  // is then clamped. The text starts at x1 + 2, right of the two-pixel mark.
  if (read_number_text(x1 + 2, y1, buffer, limit_chars(max_chars)) == 1)
    value = clamp_value(std::strtof(buffer, nullptr), upper, lower);
  if (was_shown) show_pointer();
  return value;
}

// The character being tapped is pending: drawn at cur.x but not yet in buffer. Right commits it,
// Enter or a click takes it along, and a different key replaces it. Results are those of
// read_number_text, with -1 also when the legend's background cannot be saved; buffer is not
// written then.
int read_keypad_text(int x, int y, char* buffer, int max_chars) {
  const uint8_t was_shown = pointer_shown;
  const int colour = pc::gfx::get_color();
  max_chars = limit_chars(max_chars);
  // The pointer must be off before save_area, or its picture would be saved and later put back
  // with the background.
  if (was_shown) hide_pointer();
  toolkit_local::SavedArea legend = toolkit_local::save_area(510, 270, 635, 395);
  if (!legend.buffer) {
    warn_no_memory();
    if (was_shown) show_pointer();
    return -1;
  }
  show_pointer();
  draw_keypad_legend();
  select_entry_font();
  pc::gfx::set_color(0);
  const int top = y + 2;
  int committed = 0;
  bool pending = false;
  char pending_char = 0;
  int last_key = -1;
  int count = -1;
  EntryCursor cur{x, top, 0, 0};
  measure(cur, ' ');

  ModalMouse mouse{0, 0, false};
  int result = 0;
  while (result == 0) {
    while (result == 0 && key_waiting()) {
      const int k = read_key_code();
      if (k > 127 && k != KEY_LEFT && k != KEY_RIGHT) continue;
      if (is_number_char(k)) {
        if (k == last_key) {
          // Wraps to the digit: a fourth tap on 5 gives (2 + 1) % 3 = 0, which is '5' again.
          count = (count + 1) % tap_steps(k);
        } else {
          last_key = k;
          count = 0;
        }
        // With the limit reached nothing becomes pending, so committed plus a pending character
        // never exceeds max_chars.
        if (committed < max_chars) {
          if (pending) draw_char(cur.x, top, pending_char, 7);
          erase_cursor(cur);
          pending_char = tap_char(k, count);
          pending = true;
          draw_char(cur.x, top, pending_char, 0);
          measure(cur, pending_char);
          show_cursor(cur);
        }
      } else if (k == KEY_RIGHT) {
        if (pending && committed < max_chars) {
          erase_cursor(cur);
          buffer[committed++] = pending_char;
          cur.x += char_width(pending_char);
          pending = false;
          // Forgetting the key lets the same one start a new character: 1 1 Right 1 gives "A1".
          last_key = -1;
          show_cursor(cur);
        }
      } else if (k == KEY_BACKSPACE || k == KEY_LEFT) {
        erase_cursor(cur);
        // The first press drops only the pending character; the next one takes back a committed
        // one.
        if (pending) {
          draw_char(cur.x, top, pending_char, 7);
          pending = false;
        } else if (committed > 0) {
          const char c = buffer[--committed];
          measure(cur, c);
          cur.x -= cur.w;
          draw_char(cur.x, top, c, 7);
        }
        last_key = -1;
        show_cursor(cur);
      } else if (k == KEY_ENTER) {
        result = 1;
      } else if (k == KEY_ESC) {
        result = -1;
      }
    }
    if (result != 0) break;
    bool moved = false;
    if (poll_modal_mouse(mouse, moved)) result = 1;
  }
  int length = committed;
  if (pending) buffer[length++] = pending_char;
  buffer[length] = 0;
  if (result == 1 && length == 0) result = -1;

  pc::gfx::set_color(colour);
  hide_pointer();
  // Gives the pointer the whole screen and the arrow shape; limits set before the call do not come
  // back.
  toolkit_local::release_pointer();
  toolkit_local::restore_area(legend);
  if (was_shown) show_pointer();
  return result;
}

// text is written only when the result is 1, so it keeps its old content on a cancel. It must have
// room for the limited max_chars plus the zero.
int edit_text(int x1, int y1, int x2, int y2, int max_chars, char* text) {
  const uint8_t was_shown = pointer_shown;
  if (was_shown) hide_pointer();
  fill_rect(x1, y1, x2, y2, 7);
  fill_rect(x1, y1 + 3, x1 + 1, y1 + 15, 12);
  char buffer[ENTRY_BUFFER_SIZE];
  const int result = read_keypad_text(x1 + 2, y1, buffer, limit_chars(max_chars));
  if (result == 1) std::strcpy(text, buffer);
  if (was_shown) show_pointer();
  return result;
}
