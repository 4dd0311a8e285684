// Port bus of the virtual PC: one device pointer per port address, so dispatch from the
// timer routine costs one load. Registration happens on the foreground.
#include <array>
#include <atomic>
#include <mutex>

#include "core.h"
#include "pc/clock.h"
#include "pc/ports.h"

namespace pc {
namespace {

std::array<std::atomic<PortDevice*>, 65536> devices{};
// The bus's two rare states in one word, so that the write path of the timer routine
// (some 70 port writes a tick) tests one thing.
constexpr uint8_t SEALED = 1, CAPTURING = 2;
std::atomic<uint8_t> bus_state{0};
bool capturing() { return bus_state.load(std::memory_order_relaxed) & CAPTURING; }
bool sealed() { return bus_state.load(std::memory_order_relaxed) & SEALED; }
std::mutex capture_mutex;
std::vector<PortAccess> capture_log;

void record(bool write, uint16_t port, uint8_t value) {
  std::lock_guard<std::mutex> lock(capture_mutex);
  if (capturing()) capture_log.push_back({write, port, value});
}

// The bus sealed or a capture running: out of the common write path.
[[gnu::noinline]] void out_port_watched(uint16_t port, uint8_t value) {
  if (sealed()) return;
  if (capturing()) record(true, port, value);
  PortDevice* dev = devices[port].load(std::memory_order_acquire);
  if (dev) dev->write(port, value);
}

using core::burst;
using core::BURST_MAX;

[[gnu::optimize("tree-vectorize")]] bool in_block(const PortWrite* w, uint32_t n, uint16_t lo,
                                                 uint16_t span) {
  unsigned out = 0;
  for (uint32_t k = 0; k < n; ++k) out |= uint16_t(w[k].port - lo) > span;
  return out == 0;
}

[[gnu::noinline]] void flush_burst() {
  const uint32_t n = burst.n;
  burst.n = 0;
  if (bus_state.load(std::memory_order_relaxed) != 0) {
    for (uint32_t i = 0; i < n; ++i) out_port_watched(burst.w[i].port, burst.w[i].value);
    return;
  }
  const PortWrite* w = burst.w;
  uint32_t i = 0;
  while (i < n) {
    uint16_t seen = w[i].port, other = seen;   // two ports known to be dev's
    PortDevice* dev = devices[seen].load(std::memory_order_acquire);
    uint32_t j = i + 1;
    // Commonly all the rest goes to the block of ports dev has around the first: one pass
    // without a branch per write tells.
    uint32_t lo = seen, hi = seen;
    while (lo > 0 && hi - lo < 8 && devices[lo - 1].load(std::memory_order_relaxed) == dev) --lo;
    while (hi < 0xFFFF && hi - lo < 8 && devices[hi + 1].load(std::memory_order_relaxed) == dev)
      ++hi;
    if (in_block(w + j, n - j, uint16_t(lo), uint16_t(hi - lo))) j = n;
    for (; j < n; ++j) {
      const uint16_t port = w[j].port;
      if (port == seen || port == other) continue;
      if (devices[port].load(std::memory_order_relaxed) != dev) break;
      other = seen;
      seen = port;
    }
    if (dev) dev->write_block(&w[i], j - i);
    i = j;
  }
}


}   // namespace

void register_device(uint16_t first, uint16_t last, PortDevice* dev) {
  for (uint32_t p = first; p <= last; ++p) devices[p].store(dev, std::memory_order_release);
}

void unregister_device(PortDevice* dev) {
  for (auto& d : devices) {
    PortDevice* expected = dev;
    d.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }
}

PortBurst::PortBurst() : outer_(!burst.active) { burst.active = true; }

PortBurst::~PortBurst() {
  if (!outer_) return;
  flush_burst();
  burst.active = false;
}

uint8_t in_port(uint16_t port) {
  if (burst.n) [[unlikely]]
    flush_burst();
  // A read from the program's loop is a time step of the virtual clock, taken before the
  // read so that the device shows what fell due.
  if (core::on_main_thread() && !core::in_interrupt()) poll_point(false);
  PortDevice* dev = devices[port].load(std::memory_order_acquire);
  uint8_t v = dev ? dev->read(port) : 0xFF;
  if (capturing()) record(false, port, v);
  return v;
}

namespace core {

constinit thread_local Burst burst{};

// A full buffer: what it holds is delivered, then the write is held.
void hold_after_flush(uint16_t port, uint8_t value) {
  flush_burst();
  burst.w[burst.n++] = {port, value};
}

}   // namespace core

#if defined(__SANITIZE_ADDRESS__)
void out_port(uint16_t port, uint8_t value) {
  core::Burst& b = burst;
  if (!b.active) return out_port_unheld(port, value);
  if (b.n == BURST_MAX) return core::hold_after_flush(port, value);
  b.w[b.n++] = {port, value};
}
#endif

void out_port_unheld(uint16_t port, uint8_t value) {
  if (bus_state.load(std::memory_order_relaxed) != 0) [[unlikely]]
    return out_port_watched(port, value);
  PortDevice* dev = devices[port].load(std::memory_order_acquire);
  if (dev) dev->write(port, value);
}

void start_port_capture() {
  std::lock_guard<std::mutex> lock(capture_mutex);
  capture_log.clear();
  bus_state.fetch_or(CAPTURING);
}

std::vector<PortAccess> stop_port_capture() {
  std::lock_guard<std::mutex> lock(capture_mutex);
  bus_state.fetch_and(uint8_t(~CAPTURING));
  std::vector<PortAccess> out;
  out.swap(capture_log);
  return out;
}

namespace core {

void bus_write_direct(uint16_t port, uint8_t value, bool with_record) {
  if (with_record && capturing()) record(true, port, value);
  PortDevice* dev = devices[port].load(std::memory_order_acquire);
  if (dev) dev->write(port, value);
}

void bus_flush_burst_from_crash() {
  const uint32_t n = burst.n;
  burst.n = 0;
  burst.active = false;
  for (uint32_t i = 0; i < n; ++i) bus_write_from_crash(burst.w[i].port, burst.w[i].value);
}

void bus_write_from_crash(uint16_t port, uint8_t value) {
  PortDevice* dev = devices[port].load(std::memory_order_acquire);
  if (dev) dev->write_from_crash(port, value);
}

void seal_bus() { bus_state.fetch_or(SEALED); }
void unseal_bus() { bus_state.fetch_and(uint8_t(~SEALED)); }

}   // namespace core
}   // namespace pc
