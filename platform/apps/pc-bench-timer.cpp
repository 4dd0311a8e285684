// make bench: the timer drivers of the virtual PC with a sample routine like a test
// program's (status read, latch, a frame of eight words: 70 port accesses a tick).
//   1. real time for 10 s at 3799.94 Hz (divisor 314): lateness min/median/p99/max, lost;
//   2. virtual time: simulated seconds per wall-clock second, with the foreground in
//      delay() and with the foreground polling for keys.
#include <time.h>

#include <atomic>
#include <cstdio>

#include "../src/core.h"
#include "pc/pc.h"

namespace {

// A stand-in for the test set: takes the writes, answers the status reads.
struct SinkPort : pc::PortDevice {
  std::atomic<uint64_t> writes{0};
  uint8_t read(uint16_t) override { return 0x7F; }
  void write(uint16_t, uint8_t) override { writes.fetch_add(1, std::memory_order_relaxed); }
} sink;

constexpr uint16_t BASE = 0x278;
std::atomic<int> chain{0};

void sample_isr() {
  uint8_t st = pc::in_port(BASE + 1);
  pc::out_port(BASE, uint8_t(0xF0 | (st & 1)));
  pc::out_port(BASE + 2, 8);
  pc::out_port(BASE + 2, 0);
  pc::out_port(BASE + 2, 0);
  for (int ch = 0; ch < 8; ++ch) {
    for (uint8_t b : {uint8_t(0x80), uint8_t(ch)}) {
      pc::out_port(BASE, b);
      pc::out_port(BASE + 2, 6);
      pc::out_port(BASE + 2, 4);
      pc::out_port(BASE + 2, 0);
    }
  }
  pc::out_port(BASE + 2, 0);
  pc::out_port(BASE + 2, 1);
  if (chain.fetch_add(1, std::memory_order_relaxed) + 1 >= 209) {
    chain.store(0, std::memory_order_relaxed);
    pc::call_as_interrupt(&pc::bios_tick_handler);
  } else {
    pc::out_port(0x20, 0x20);
  }
}

void start_sample_timer() {
  pc::disable();
  pc::set_vector(8, sample_isr);
  pc::out_port(0x43, 0x36);
  pc::out_port(0x40, 0x3A);
  pc::out_port(0x40, 0x01);
  pc::enable();
}

void stop_sample_timer() {
  pc::disable();
  pc::out_port(0x43, 0x36);
  pc::out_port(0x40, 0xFF);
  pc::out_port(0x40, 0xFF);
  pc::set_vector(8, &pc::bios_tick_handler);
  pc::enable();
}

double wall_s() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Simulated seconds per wall second of the virtual driver for about a wall second.
template <class Step>
double virtual_speed(Step step) {
  uint64_t v0 = pc::now_ns();
  double w0 = wall_s(), w = w0;
  while ((w = wall_s()) - w0 < 1.0) step();
  return (pc::now_ns() - v0) / 1e9 / (w - w0);
}

}   // namespace

int main() {
  pc::register_device(BASE, BASE + 2, &sink);

  // 1. Real time.
  pc::Config rt = pc::config();
  rt.mode = pc::Mode::demo;
  pc::core::clock_start(rt);
  start_sample_timer();
  pc::reset_tick_lateness();
  uint64_t d0 = pc::ticks_delivered(), l0 = pc::ticks_lost();
  pc::delay(10000);
  stop_sample_timer();
  pc::LatenessStats s = pc::tick_lateness();
  std::printf(
      "real time, 10 s at %.2f Hz: %llu ticks, lateness min %.1f median %.1f p99 %.1f max %.1f us, "
      "lost %llu\n",
      1193180.0 / 314, (unsigned long long)(pc::ticks_delivered() - d0), s.min_us, s.median_us,
      s.p99_us, s.max_us, (unsigned long long)(pc::ticks_lost() - l0));
  pc::core::clock_stop_timer();

  // 2. Virtual time, the same routine.
  pc::core::set_virtual_mode_for_test(true);
  pc::core::clock_resume_for_test();
  start_sample_timer();
  double in_delay = virtual_speed([] { pc::delay(100); });
  double polling = virtual_speed([] {
    for (int i = 0; i < 1000; ++i) pc::key_ready();
  });
  stop_sample_timer();
  std::printf(
      "virtual time, same routine: %.0f simulated s per wall s in delay(), %.0f with a polling "
      "foreground\n",
      in_delay, polling);
  std::fflush(stdout);
  pc::make_test_set_safe();
  return 0;
}
