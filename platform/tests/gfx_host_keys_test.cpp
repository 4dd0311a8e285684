// The window's keyboard translation into BIOS values (US layout).
#include <SDL.h>
#include <gtest/gtest.h>

#include "host_keys.h"

namespace {

// Modifiers act per key group: Shift and Caps Lock cancel out on letters (0x1E61 again), Caps Lock
// leaves digits alone, and Num Lock turns keypad 8 from the Up value 0x4800 into 0x4838.
TEST(HostKeys, SdlKeysBecomeBiosValues) {
  struct {
    SDL_Keycode key;
    uint16_t mod;
    // Scan code in the high byte, character in the low: 0x1E61 is scan 0x1E with 'a' (0x61), and
    // Ctrl+C keeps scan 0x2E with character 3. Arrows and function keys have a low byte of 0; a
    // whole value of 0 means the key yields nothing, as for F12 or Shift alone.
    uint16_t bios;
  } table[] = {
      {SDLK_a, 0, 0x1E61},
      {SDLK_a, KMOD_LSHIFT, 0x1E41},
      {SDLK_a, KMOD_CAPS, 0x1E41},
      {SDLK_a, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
      {SDLK_z, 0, 0x2C7A},
      {SDLK_c, KMOD_LCTRL, 0x2E03},
      {SDLK_1, 0, 0x0231},
      {SDLK_1, KMOD_LSHIFT, 0x0221},
      {SDLK_0, 0, 0x0B30},
      {SDLK_PERIOD, 0, 0x342E},
      {SDLK_MINUS, 0, 0x0C2D},
      {SDLK_SLASH, KMOD_LSHIFT, 0x353F},
      {SDLK_1, KMOD_CAPS, 0x0231},
      {SDLK_SPACE, 0, 0x3920},
      {SDLK_RETURN, 0, 0x1C0D},
      {SDLK_ESCAPE, 0, 0x011B},
      {SDLK_TAB, 0, 0x0F09},
      {SDLK_BACKSPACE, 0, 0x0E08},
      {SDLK_F1, 0, 0x3B00},
      {SDLK_F10, 0, 0x4400},
      {SDLK_UP, 0, 0x4800},
      {SDLK_DOWN, 0, 0x5000},
      {SDLK_LEFT, 0, 0x4B00},
      {SDLK_RIGHT, 0, 0x4D00},
      {SDLK_PAGEUP, 0, 0x4900},
      {SDLK_PAGEDOWN, 0, 0x5100},
      {SDLK_HOME, 0, 0x4700},
      {SDLK_END, 0, 0x4F00},
      {SDLK_INSERT, 0, 0x5200},
      {SDLK_DELETE, 0, 0x5300},
      {SDLK_KP_8, KMOD_NUM, 0x4838},
      {SDLK_KP_8, 0, 0x4800},
      {SDLK_KP_0, KMOD_NUM, 0x5230},
      {SDLK_KP_PERIOD, KMOD_NUM, 0x532E},
      {SDLK_KP_MINUS, 0, 0x4A2D},
      {SDLK_KP_PLUS, 0, 0x4E2B},
      {SDLK_F12, 0, 0},
      {SDLK_LSHIFT, KMOD_LSHIFT, 0},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
  for (auto t : table)
    EXPECT_EQ(pc::host_bios_key(t.key, t.mod), t.bios)
        << SDL_GetKeyName(t.key) << " mod " << std::hex << t.mod;
}

}   // namespace
