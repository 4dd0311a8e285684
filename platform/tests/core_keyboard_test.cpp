// The BIOS keyboard buffer and the BIOS values of named keys.
#include "core_test_support.h"

namespace {

using core_test::CoreTest;

class Keyboard : public CoreTest {};

// Each value holds the scan code in the high byte and the character in the low one: Enter is 1Ch
// and 0Dh, while F1 has no character and ends in 00. Case counts for single letters ("a" and "A"
// differ) but not for names such as "esc"; an unknown name gives 0.
TEST_F(Keyboard, NamedKeysHaveTheirBiosValues) {
  struct Case {
    const char* name;
    uint16_t value;
  } cases[] = {
      {"Enter", 0x1C0D}, {"Esc", 0x011B},     {"Tab", 0x0F09},  {"Backspace", 0x0E08},
      {"Space", 0x3920}, {"F1", 0x3B00},      {"F8", 0x4200},   {"F10", 0x4400},
      {"F11", 0x8500},   {"F12", 0x8600},     {"Up", 0x4800},   {"Down", 0x5000},
      {"Left", 0x4B00},  {"Right", 0x4D00},   {"PgUp", 0x4900}, {"PgDn", 0x5100},
      {"Home", 0x4700},  {"End", 0x4F00},     {"Ins", 0x5200},  {"Del", 0x5300},
      {"a", 0x1E61},     {"A", 0x1E41},       {"z", 0x2C7A},    {"M", 0x324D},
      {"1", 0x0231},     {"0", 0x0B30},       {"!", 0x0221},    {".", 0x342E},
      {"-", 0x0C2D},     {"/", 0x352F},       {"Kp0", 0x5230},  {"Kp5", 0x4C35},
      {"Kp9", 0x4939},   {"Kp.", 0x532E},     {"Kp+", 0x4E2B},  {"Kp-", 0x4A2D},
      {"Kp*", 0x372A},   {"KpEnter", 0x1C0D}, {"esc", 0x011B},  {"Nonsense", 0},
      {"", 0},           {"\x01", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::key_value(c.name), c.value) << c.name;
}

TEST_F(Keyboard, BufferHoldsFifteenKeysInOrder) {
  for (int i = 0; i < 16; ++i) pc::push_key(uint16_t(0x1E61 + i));   // the 16th is dropped
  EXPECT_EQ(pc::keys_waiting(), 15);
  pc::Regs r;
  r.ax = 0x0100;   // int 16h AH=1 shows the next key and leaves it
  pc::int86(0x16, r);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 0x1E61);
  // Starting again at 0x1E61 shows that the peek removed nothing, and ending at 0x1E6F that the
  // overflow cost the newest key, 0x1E70, not the oldest.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pc::read_key(), uint16_t(0x1E61 + i));
  EXPECT_FALSE(pc::key_ready());
  // The first call returned the key in AX, so the function number has to be loaded again.
  r.ax = 0x0100;
  pc::int86(0x16, r);
  EXPECT_TRUE(r.carry);   // no key
}

TEST_F(Keyboard, ReadKeyWaitsOnTheVirtualClockForAScheduledKey) {
  uint64_t at = pc::now_ns() + 250'000'000;
  pc::schedule_at(at, [] { pc::push_key(0x011B); });
  EXPECT_EQ(pc::read_key(), 0x011B);
  // The key is due 250 ms ahead; the wait may not end early and may overshoot by less than 1 ms.
  EXPECT_GE(pc::now_ns(), at);
  EXPECT_LT(pc::now_ns(), at + 1'000'000);
}

}   // namespace
