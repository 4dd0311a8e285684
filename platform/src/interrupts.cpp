// Interrupt vectors, cli/sti, and the interrupt controller's handling of IRQ0: a tick that
// falls due while the previous one is not acknowledged (or while interrupts are disabled)
// is held, one at most; further ones are counted as lost.
#include <algorithm>
#include <array>
#include <cstdio>
#include <atomic>
#include <mutex>
#include <vector>

#include "core.h"
#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/ports.h"

namespace pc {
namespace {

std::array<std::atomic<InterruptHandler>, 256> vectors{};
std::atomic<uint32_t> bios_ticks{0};
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

// PIC state for IRQ0.
std::atomic<bool> in_service{false};
std::atomic<bool> held{false};
std::atomic<uint64_t> held_due{0};
std::atomic<uint64_t> delivered{0};
std::atomic<uint64_t> lost{0};
std::atomic<uint64_t> gaps{0};   // stalls of the real-time driver
std::atomic<uint8_t> imr{0};

thread_local int isr_depth = 0;
thread_local int cli_depth = 0;
thread_local bool holds_cpu = false;

std::recursive_timed_mutex cpu_mutex;
std::atomic<uint64_t> enable_time{0};

// Lateness samples of the real-time driver (ns), written by the timer thread only. Static
// zeros: a process that never runs the real-time timer (a scripted run) does not write
// 4 MB at its start; the real-time timer touches the pages before its first tick.
constexpr size_t LATENESS_CAPACITY = 1 << 20;
std::atomic<uint32_t> lateness[LATENESS_CAPACITY];
std::atomic<uint64_t> lateness_count{0};
std::atomic<uint64_t> lateness_min{UINT64_MAX};
std::atomic<uint64_t> lateness_max{0};

bool masked_now() { return cli_depth > 0 || (imr.load(std::memory_order_relaxed) & 1); }

void note_lost() {
  uint64_t n = lost.fetch_add(1) + 1;
  if (n <= 100 || n % 1000 == 0) bench_log("pic", "lost tick, " + std::to_string(n) + " lost");
}

void hold(uint64_t due) {
  if (held.exchange(true)) {
    note_lost();
  } else {
    held_due.store(due);
  }
}

void run_irq0(uint64_t due) {
  in_service.store(true);
  delivered.fetch_add(1, std::memory_order_relaxed);
  if (!core::virtual_clock()) {
    uint64_t now = now_ns();
    core::record_lateness(now > due ? now - due : 0);
  }
  // The handler runs under the CPU lock (the timer thread holds it already in real time;
  // in virtual time this is what lets the exit path wait for the routine's frame).
  std::lock_guard<std::recursive_timed_mutex> cpu(cpu_mutex);
  ++isr_depth;
  InterruptHandler h = vectors[8].load(std::memory_order_acquire);
  if (h)
    h();
  else
    core::pic_eoi();
  --isr_depth;
}

void deliver_held_loop() {
  while (held.load() && !in_service.load() && !masked_now()) {
    held.store(false);
    run_irq0(held_due.load());
  }
}

struct PowerOn {
  PowerOn() {
    core::note_main_thread();
    vectors[8].store(&bios_tick_handler);
    core::pit_install();
    core::pic_install();
    core::uart_install();
  }
} power_on;

}   // namespace

InterruptHandler get_vector(int n) {
  if (n < 0 || n > 255) return nullptr;
  return vectors[n].load(std::memory_order_acquire);
}

void set_vector(int n, InterruptHandler handler) {
  if (n < 0 || n > 255) return;
  vectors[n].store(handler, std::memory_order_release);
}

void disable() {
  if (cli_depth++ == 0 && !core::virtual_clock() && !core::in_interrupt()) {
    cpu_mutex.lock();
    holds_cpu = true;
  }
}

void enable() {
  if (cli_depth == 0) return;   // unmatched sti: interrupts are already on
  if (--cli_depth > 0) return;
  if (holds_cpu) {
    holds_cpu = false;
    enable_time.store(now_ns());
    cpu_mutex.unlock();
  } else if (core::virtual_clock() && !core::in_interrupt()) {
    core::deliver_held_foreground();
  }
}

void call_as_interrupt(InterruptHandler handler) {
  if (!handler) return;
  ++isr_depth;
  handler();
  --isr_depth;
}

bool in_interrupt_routine() { return isr_depth > 0; }

void bios_tick_handler() {
  uint32_t t = bios_ticks.load(std::memory_order_relaxed) + 1;
  if (t >= TICKS_PER_DAY) t = 0;
  bios_ticks.store(t, std::memory_order_relaxed);
  // The user timer hook, when a program installed one.
  if (InterruptHandler user = vectors[0x1C].load(std::memory_order_acquire)) user();
  out_port(0x20, 0x20);
}

uint32_t bios_tick_count() { return bios_ticks.load(std::memory_order_relaxed); }

uint64_t ticks_delivered() { return delivered.load(); }
uint64_t ticks_lost() { return lost.load(); }

LatenessStats tick_lateness() {
  LatenessStats s{0, 0, 0, 0, 0, ticks_lost()};
  uint64_t n = lateness_count.load();
  if (n == 0) return s;
  size_t m = size_t(std::min<uint64_t>(n, LATENESS_CAPACITY));
  std::vector<uint32_t> v(m);
  for (size_t i = 0; i < m; ++i) v[i] = lateness[i].load(std::memory_order_relaxed);
  std::sort(v.begin(), v.end());
  s.samples = n;
  s.min_us = lateness_min.load() / 1000.0;
  s.max_us = lateness_max.load() / 1000.0;
  s.median_us = v[m / 2] / 1000.0;
  s.p99_us = v[std::min(m - 1, size_t(m * 0.99))] / 1000.0;
  return s;
}

void reset_tick_lateness() {
  lateness_count.store(0);
  lateness_min.store(UINT64_MAX);
  lateness_max.store(0);
}

namespace core {

void prepare_lateness_record() {
  constexpr size_t PER_PAGE = 4096 / sizeof lateness[0];
  for (size_t i = 0; i < LATENESS_CAPACITY; i += PER_PAGE)
    lateness[i].store(0, std::memory_order_relaxed);
}

void record_lateness(uint64_t late_ns) {
  uint64_t i = lateness_count.load(std::memory_order_relaxed);
  lateness[i % LATENESS_CAPACITY].store(uint32_t(std::min<uint64_t>(late_ns, UINT32_MAX)),
                                        std::memory_order_relaxed);
  lateness_count.store(i + 1, std::memory_order_relaxed);
  if (late_ns < lateness_min.load(std::memory_order_relaxed)) lateness_min.store(late_ns);
  if (late_ns > lateness_max.load(std::memory_order_relaxed)) lateness_max.store(late_ns);
}

void irq0_due(uint64_t due) {
  deliver_held_loop();
  if (in_service.load() || masked_now()) {
    hold(due);
    return;
  }
  run_irq0(due);
  deliver_held_loop();
}

bool irq0_held_deliverable() { return held.load() && !in_service.load() && !masked_now(); }
void irq0_deliver_held() { deliver_held_loop(); }

void count_lost_tick() { note_lost(); }

// Gaps found by the timer thread wait here for the foreground to log them: a file write
// on the timer thread would make the next tick late. One writer (the timer thread, or the
// foreground in tests), one reader (log_tick_gaps); a full ring only drops log lines.
struct GapRecord {
  uint64_t n, first_due, at, all;
};
constexpr size_t GAP_RING = 256;
std::array<GapRecord, GAP_RING> gap_ring;
std::atomic<uint64_t> gap_head{0}, gap_tail{0};

void count_lost_ticks(uint64_t n, uint64_t first_due, uint64_t at) {
  if (n == 0) return;
  uint64_t all = lost.fetch_add(n) + n;
  uint64_t g = gaps.fetch_add(1) + 1;
  if (g > 100 && g % 1000 != 0) return;
  uint64_t h = gap_head.load(std::memory_order_relaxed);
  if (h - gap_tail.load(std::memory_order_acquire) >= GAP_RING) return;
  gap_ring[h % GAP_RING] = {n, first_due, at, all};
  gap_head.store(h + 1, std::memory_order_release);
  if (!core::on_main_thread() || core::in_interrupt()) return;
  log_tick_gaps();
}

void log_tick_gaps() {
  uint64_t t = gap_tail.load(std::memory_order_relaxed);
  while (t != gap_head.load(std::memory_order_acquire)) {
    GapRecord r = gap_ring[t % GAP_RING];
    gap_tail.store(++t, std::memory_order_release);
    char buf[160];
    std::snprintf(
        buf, sizeof buf,
        "tick gap at %.3f ms: %llu ticks lost (%.3f ms), one delivered late, %llu lost in all",
        r.first_due / 1e6, (unsigned long long)r.n, (r.at - r.first_due) / 1e6,
        (unsigned long long)r.all);
    bench_log("pic", buf);
  }
}

uint64_t tick_gaps() { return gaps.load(); }

void pic_eoi() { in_service.store(false); }
bool pic_in_service() { return in_service.load(); }
void pic_set_imr(uint8_t v) { imr.store(v); }
uint8_t pic_imr() { return imr.load(); }

void reset_interrupt_state() {
  for (auto& v : vectors) v.store(nullptr);
  vectors[8].store(&bios_tick_handler);
  in_service.store(false);
  held.store(false);
  delivered.store(0);
  lost.store(0);
  gaps.store(0);
  imr.store(0);
  bios_ticks.store(0);
  reset_tick_lateness();
}

bool in_interrupt() { return isr_depth > 0; }
int disable_depth() { return cli_depth; }

bool cpu_try_lock_for_ms(int ms) { return cpu_mutex.try_lock_for(std::chrono::milliseconds(ms)); }
void cpu_unlock() { cpu_mutex.unlock(); }
uint64_t last_enable_ns() { return enable_time.load(); }

}   // namespace core
}   // namespace pc
