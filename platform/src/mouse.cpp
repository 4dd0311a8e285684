// The int 33h mouse driver: show/hide counter, position confined to the x and y ranges,
// button state and the pointer shape (16-word screen and cursor masks with a hot spot).
// The host composites the pointer from this state; nothing is drawn into the screen.
#include <algorithm>
#include <cstring>

#include "core.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/gfx.h"

namespace pc {
namespace {

// The driver's default pointer: an arrow with its tip at the top-left pixel.
constexpr uint16_t DEFAULT_SCREEN[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                         0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x10FF,
                                         0x30FF, 0x787F, 0xF87F, 0xFCFF};
constexpr uint16_t DEFAULT_CURSOR[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                         0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                         0x0600, 0x0300, 0x0300, 0x0000};

MouseState state = [] {
  MouseState s{};
  s.installed = true;
  s.show_count = -1;
  s.x = gfx::WIDTH / 2;
  s.y = gfx::HEIGHT / 2;
  s.min_x = 0;
  s.max_x = gfx::WIDTH - 1;
  s.min_y = 0;
  s.max_y = gfx::HEIGHT - 1;
  std::memcpy(s.screen_mask, DEFAULT_SCREEN, sizeof DEFAULT_SCREEN);
  std::memcpy(s.cursor_mask, DEFAULT_CURSOR, sizeof DEFAULT_CURSOR);
  return s;
}();

// Presses that no poll has seen yet. The host and the script deliver button changes as
// they come; a press and its release can both arrive between two polls of a program
// (a touchpad tap, a remote desktop, a synthetic click). Such a press is held: the next
// poll of function 3 reports the button down, the one after it up again, so every click
// reaches the program once. Functions 5 and 6 count every press and release for
// themselves.
constexpr int MAX_OWED = 8;
int owed[3] = {};   // presses per button not yet reported by function 3
int reported = 0;   // the buttons function 3 reported last
int press_count[3] = {}, release_count[3] = {};
int press_x[3] = {}, press_y[3] = {}, release_x[3] = {}, release_y[3] = {};

void clear_button_history(int buttons) {
  for (int b = 0; b < 3; ++b) {
    owed[b] = 0;
    press_count[b] = release_count[b] = 0;
    press_x[b] = press_y[b] = release_x[b] = release_y[b] = 0;
  }
  reported = buttons;
}

// Function 3's buttons: each button with a held press goes down, else the button as it
// is. When the poll before showed the button down and a release and a press came since,
// the button is down if it is held now (one press, as the poll sees it), and first up
// when that click is over too, so that it still counts.
int poll_buttons() {
  int out = 0;
  for (int b = 0; b < 3; ++b) {
    const int bit = 1 << b;
    bool down;
    if (owed[b] > 0) {
      if ((reported & bit) && (state.buttons & bit)) {
        down = true;   // pressed again before the release was seen: still down
        owed[b] = 0;
      } else if (reported & bit) {
        down = false;   // a whole click after the one shown: its release first
      } else {
        down = true;
        --owed[b];
      }
    } else {
      down = (state.buttons & bit) != 0;
    }
    if (down) out |= bit;
  }
  reported = out;
  return out;
}

void clamp_position() {
  state.x = std::clamp(state.x, state.min_x, state.max_x);
  state.y = std::clamp(state.y, state.min_y, state.max_y);
}

void reset_driver() {
  state.show_count = -1;
  state.min_x = 0;
  state.max_x = gfx::WIDTH - 1;
  state.min_y = 0;
  state.max_y = gfx::HEIGHT - 1;
  state.x = gfx::WIDTH / 2;
  state.y = gfx::HEIGHT / 2;
  std::memcpy(state.screen_mask, DEFAULT_SCREEN, sizeof DEFAULT_SCREEN);
  std::memcpy(state.cursor_mask, DEFAULT_CURSOR, sizeof DEFAULT_CURSOR);
  state.hot_x = state.hot_y = 0;
}

}   // namespace

const MouseState& mouse_state() { return state; }

void mouse_input_move(int x, int y) {
  state.x = x;
  state.y = y;
  clamp_position();
}

void mouse_input_buttons(int buttons) {
  buttons &= 7;
  const int pressed = buttons & ~state.buttons, released = state.buttons & ~buttons;
  for (int b = 0; b < 3; ++b) {
    const int bit = 1 << b;
    if (pressed & bit) {
      if (owed[b] < MAX_OWED) ++owed[b];
      ++press_count[b];
      press_x[b] = state.x;
      press_y[b] = state.y;
    }
    if (released & bit) {
      ++release_count[b];
      release_x[b] = state.x;
      release_y[b] = state.y;
    }
  }
  state.buttons = buttons;
}

namespace core {

void mouse_reset_state(bool installed) {
  state.installed = installed;
  state.buttons = 0;
  clear_button_history(0);
  reset_driver();
}

// A child program had the mouse: what it took is gone, and the buttons are as they are
// now (the release of the click that started the child went to the child).
void mouse_child_ended(int buttons) {
  state.buttons = buttons & 7;
  clear_button_history(state.buttons);
}

// int 33h. Without a driver the interrupt does nothing at all, so a reset returns the
// AX = 0 it was called with.
void mouse_int33(Regs& r) {
  if (!state.installed) return;
  switch (r.ax) {
    case 0:
      reset_driver();
      clear_button_history(state.buttons);
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 1:
      if (state.show_count < 0) ++state.show_count;
      break;
    case 2: --state.show_count; break;
    case 3:
      poll_point(true);   // programs read the pointer in their idle loops
      r.bx = uint16_t(poll_buttons());
      r.cx = uint16_t(state.x);
      r.dx = uint16_t(state.y);
      break;
    case 5:
    case 6: {
      // Press (5) or release (6) information of button BX: the count since the last call
      // for that button, and where the latest one happened.
      poll_point(true);
      const bool press = r.ax == 5;
      const int b = r.bx;
      r.ax = uint16_t(state.buttons);
      if (b < 0 || b > 2) {
        r.bx = r.cx = r.dx = 0;
        break;
      }
      int& count = press ? press_count[b] : release_count[b];
      r.bx = uint16_t(count);
      r.cx = uint16_t(press ? press_x[b] : release_x[b]);
      r.dx = uint16_t(press ? press_y[b] : release_y[b]);
      count = 0;
      break;
    }
    case 4:
      state.x = int16_t(r.cx);
      state.y = int16_t(r.dx);
      clamp_position();
      break;
    case 7: {
      int a = int16_t(r.cx), b = int16_t(r.dx);
      state.min_x = std::min(a, b);
      state.max_x = std::max(a, b);
      clamp_position();
      break;
    }
    case 8: {
      int a = int16_t(r.cx), b = int16_t(r.dx);
      state.min_y = std::min(a, b);
      state.max_y = std::max(a, b);
      clamp_position();
      break;
    }
    case 9:
      state.hot_x = int16_t(r.bx);
      state.hot_y = int16_t(r.cx);
      if (r.es_ptr) {
        const uint16_t* w = static_cast<const uint16_t*>(r.es_ptr);
        std::memcpy(state.screen_mask, w, 16 * sizeof(uint16_t));
        std::memcpy(state.cursor_mask, w + 16, 16 * sizeof(uint16_t));
      }
      break;
    default: r.carry = true;
  }
}

}   // namespace core
}   // namespace pc
