// PIT channel 0 (ports 40h..43h), programmed exactly as programs write it: 36h to 43h,
// then the divisor's low and high bytes to 40h. The interrupt controller is in pic.cpp.
#include <atomic>

#include "core.h"
#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/ports.h"

namespace pc {
namespace {

std::atomic<uint32_t> divisor{65536};
std::atomic<uint64_t> reload_time{0};

struct Pit : PortDevice {
  uint8_t access[3] = {3, 3, 3};
  bool low_next[3] = {true, true, true};
  uint8_t low_byte[3] = {0, 0, 0};
  uint16_t latched = 0;
  int latch_bytes = 0;   // bytes of a latched count still to be read

  uint16_t current_count() {
    uint32_t d = divisor.load();
    uint64_t elapsed = now_ns() - reload_time.load();
    uint64_t ticks = uint64_t((unsigned __int128)elapsed * core::PIT_HZ / 1000000000u);
    return uint16_t(d - ticks % d);
  }

  void reload(int ch, uint32_t count) {
    if (ch != 0) return;   // channels 1 and 2 have no effect here
    divisor.store(count == 0 ? 65536 : count);
    reload_time.store(now_ns());
    core::timer_reprogrammed();
  }

  void write(uint16_t port, uint8_t v) override {
    if (port == 0x43) {
      int ch = v >> 6;
      if (ch == 3) return;   // read-back command: not needed
      int acc = (v >> 4) & 3;
      if (acc == 0) {   // counter latch
        if (ch == 0) {
          latched = current_count();
          latch_bytes = 2;
        }
        return;
      }
      access[ch] = uint8_t(acc);
      low_next[ch] = true;
      return;
    }
    int ch = port - 0x40;
    switch (access[ch]) {
      case 1: reload(ch, v); break;
      case 2: reload(ch, uint32_t(v) << 8); break;
      default:
        if (low_next[ch]) {
          low_byte[ch] = v;
          low_next[ch] = false;
        } else {
          low_next[ch] = true;
          reload(ch, low_byte[ch] | (uint32_t(v) << 8));
        }
    }
  }

  uint8_t read(uint16_t port) override {
    if (port != 0x40) return 0xFF;
    uint16_t c = latch_bytes > 0 ? latched : current_count();
    bool low = latch_bytes != 1;
    if (latch_bytes > 0) --latch_bytes;
    return low ? uint8_t(c & 0xFF) : uint8_t(c >> 8);
  }
};

}   // namespace

double pit_rate_hz() { return double(core::PIT_HZ) / divisor.load(); }
uint32_t pit_divisor() { return divisor.load(); }

namespace core {

void pit_install() {
  static Pit pit;
  register_device(0x40, 0x43, &pit);
}

uint64_t tick_offset_ns(uint64_t k, uint32_t div) {
  // k * div * 1e9 / PIT_HZ, exactly, in 64 bits (the virtual clock asks for every tick):
  // with n = q * PIT_HZ + r it is q * 1e9 + r * 1e9 / PIT_HZ, and r * 1e9 < 2^64.
  if (k > UINT64_MAX / 65536) return uint64_t((unsigned __int128)k * div * 1000000000u / PIT_HZ);
  uint64_t n = k * div;
  return n / PIT_HZ * 1000000000u + n % PIT_HZ * 1000000000u / PIT_HZ;
}

void pit_reset() {
  divisor.store(65536);
  reload_time.store(now_ns());
  timer_reprogrammed();
}

}   // namespace core
}   // namespace pc
