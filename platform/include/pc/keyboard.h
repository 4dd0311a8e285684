// BIOS keyboard buffer of the virtual PC: 15 keys, each scan code * 256 + character.
#pragma once
#include <cstdint>
#include <string_view>

namespace pc {

// Key waiting? (a poll point). Does not remove the key.
bool key_ready();
// Removes and returns the next key; waits (poll points) while none is waiting.
uint16_t read_key();

// Input side: the host window and the operator script push keys. A key beyond 15
// waiting keys is dropped (as the BIOS beeps and drops it).
void push_key(uint16_t bios_value);
void clear_keys();
// Keys waiting in the buffer (0..15), without a time step.
int keys_waiting();

// BIOS values of named keys: "Enter", "Esc", "Tab", "Backspace", "F1".."F12", "Up",
// "Down", "Left", "Right", "PgUp", "PgDn", "Home", "End", "Ins", "Del", "Space",
// a single printable character ("a", "A", "5", "."), or "Kp0".."Kp9", "Kp.", "Kp+",
// "Kp-", "Kp*", "Kp/", "KpEnter". Returns 0 for an unknown name.
uint16_t key_value(std::string_view name);

}   // namespace pc
