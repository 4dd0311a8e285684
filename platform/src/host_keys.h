// The host's keyboard translation: an SDL key press (key code and modifier bits) to the
// BIOS value the program reads, 0 for a key that gives none. Needs no window.
#pragma once
#include <cstdint>

namespace pc {
uint16_t host_bios_key(int32_t sdl_keycode, uint16_t sdl_mod);
}
