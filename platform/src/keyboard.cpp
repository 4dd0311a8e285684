// The BIOS keyboard buffer (15 keys) and the BIOS values of named keys on a US layout.
#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>

#include "core.h"
#include "pc/clock.h"
#include "pc/keyboard.h"

namespace pc {
namespace {

constexpr int CAPACITY = 15;
std::mutex key_mutex;
std::array<uint16_t, CAPACITY> ring{};
int head = 0;
// Changed under the lock; read without it by key_ready, which programs call in every pass
// of their main loops.
std::atomic<int> count{0};

bool has_key() { return count.load(std::memory_order_acquire) > 0; }

struct Named {
  const char* name;
  uint16_t value;
};

// Keys by name. Keypad keys are the values with NumLock on; keypad / and Enter are
// the values the BIOS reports to the standard read call (as the main keys).
constexpr Named NAMED[] = {
    {"Enter", 0x1C0D},   {"Return", 0x1C0D},    {"Esc", 0x011B},      {"Escape", 0x011B},
    {"Tab", 0x0F09},     {"Backspace", 0x0E08}, {"Space", 0x3920},    {"F1", 0x3B00},
    {"F2", 0x3C00},      {"F3", 0x3D00},        {"F4", 0x3E00},       {"F5", 0x3F00},
    {"F6", 0x4000},      {"F7", 0x4100},        {"F8", 0x4200},       {"F9", 0x4300},
    {"F10", 0x4400},     {"F11", 0x8500},       {"F12", 0x8600},      {"Up", 0x4800},
    {"Down", 0x5000},    {"Left", 0x4B00},      {"Right", 0x4D00},    {"PgUp", 0x4900},
    {"PageUp", 0x4900},  {"PgDn", 0x5100},      {"PageDown", 0x5100}, {"Home", 0x4700},
    {"End", 0x4F00},     {"Ins", 0x5200},       {"Insert", 0x5200},   {"Del", 0x5300},
    {"Delete", 0x5300},  {"Kp0", 0x5230},       {"Kp1", 0x4F31},      {"Kp2", 0x5032},
    {"Kp3", 0x5133},     {"Kp4", 0x4B34},       {"Kp5", 0x4C35},      {"Kp6", 0x4D36},
    {"Kp7", 0x4737},     {"Kp8", 0x4838},       {"Kp9", 0x4939},      {"Kp.", 0x532E},
    {"Kp+", 0x4E2B},     {"Kp-", 0x4A2D},       {"Kp*", 0x372A},      {"Kp/", 0x352F},
    {"KpEnter", 0x1C0D},
};

// Scan codes of the printable characters of the main block (unshifted, shifted).
struct Printable {
  uint8_t scan;
  char plain, shifted;
};
constexpr Printable PRINTABLE[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
};

bool same_name(std::string_view a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}   // namespace

bool key_ready() {
  bool waiting = has_key();
  poll_point(!waiting);
  return waiting || has_key();
}

uint16_t read_key() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(key_mutex);
      if (count > 0) {
        uint16_t k = ring[head];
        head = (head + 1) % CAPACITY;
        --count;
        return k;
      }
    }
    poll_point(true);
  }
}

void push_key(uint16_t bios_value) {
  std::lock_guard<std::mutex> lock(key_mutex);
  if (count >= CAPACITY) return;
  ring[(head + count) % CAPACITY] = bios_value;
  ++count;
}

void window_close_requested() {
  bench_log("layer", "window close: Esc to the program");
  push_key(0x011B);   // Esc: scan code 1, character 27
}

void clear_keys() {
  std::lock_guard<std::mutex> lock(key_mutex);
  head = count = 0;
}

uint16_t key_value(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    for (const auto& p : PRINTABLE) {
      if (p.plain == c) return uint16_t(p.scan << 8 | uint8_t(c));
      if (p.shifted == c) return uint16_t(p.scan << 8 | uint8_t(c));
    }
    return 0;
  }
  for (const auto& n : NAMED)
    if (same_name(name, n.name)) return n.value;
  return 0;
}

int keys_waiting() {
  std::lock_guard<std::mutex> lock(key_mutex);
  return count;
}

namespace core {
// A key for the text screen: taken from the buffer without waiting.
bool take_buffered_key() {
  std::lock_guard<std::mutex> lock(key_mutex);
  if (count == 0) return false;
  head = (head + 1) % CAPACITY;
  --count;
  return true;
}
// int 16h AH=1: the next key without removing it.
bool peek_key(uint16_t& k) {
  std::lock_guard<std::mutex> lock(key_mutex);
  if (count == 0) return false;
  k = ring[head];
  return true;
}
}   // namespace core
}   // namespace pc
