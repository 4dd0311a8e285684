// Port bus of the virtual PC: in_port/out_port dispatched to devices on address ranges.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

// One port write of a run handed to a device at once (see PortBurst).
struct PortWrite {
  uint16_t port;
  uint8_t value;
};

// A device on the port bus. read/write get the absolute port address.
struct PortDevice {
  virtual ~PortDevice() = default;
  virtual uint8_t read(uint16_t port) = 0;
  virtual void write(uint16_t port, uint8_t value) = 0;
  // A write from the crash signal handler (the exit path of a crashed program). It must
  // take no lock and allocate nothing: the crashed thread may hold them. Devices whose
  // write() does either give a path of their own.
  virtual void write_from_crash(uint16_t port, uint8_t value) { write(port, value); }
  // A run of consecutive writes to this device's ports, in order (a PortBurst's). The
  // effect must be that of write() on each in turn; a device may take a run it knows
  // whole at once.
  virtual void write_block(const PortWrite* w, size_t n) {
    for (size_t i = 0; i < n; ++i) write(w[i].port, w[i].value);
  }
};

// Claims ports first..last (inclusive) for dev (not owned). A later claim of the same
// range replaces the earlier one. unregister_device removes every claim of dev.
void register_device(uint16_t first, uint16_t last, PortDevice* dev);
void unregister_device(PortDevice* dev);

// An unclaimed port reads FFh and ignores writes. Both calls are safe from the timer
// routine. In virtual-clock mode a foreground in_port is a time step (see clock.h).
uint8_t in_port(uint16_t port);
void out_port(uint16_t port, uint8_t value);   // inline below

// While a PortBurst lives, this thread's out_port calls are held and handed to the
// devices when it ends, each device's consecutive writes as one run (write_block): the
// timer routine's sample frame is one such run. An in_port of the same thread, a full
// buffer or a crash signal delivers what is held first, so every device sees the same
// writes in the same order as without it. With the bus sealed or a capture running the
// writes go one by one as ever. Nested bursts are part of the outer one.
class PortBurst {
 public:
  PortBurst();
  ~PortBurst();
  PortBurst(const PortBurst&) = delete;
  PortBurst& operator=(const PortBurst&) = delete;

 private:
  bool outer_;
};

namespace core {
// The writes a PortBurst holds, per thread (plain data: the crash signal handler reads it
// on its own thread). Only the layer touches it.
constexpr uint32_t BURST_MAX = 128;
struct Burst {
  bool active;
  uint32_t n;
  PortWrite w[BURST_MAX];
};
extern constinit thread_local Burst burst;
void hold_after_flush(uint16_t port, uint8_t value);
}   // namespace core
void out_port_unheld(uint16_t port, uint8_t value);

// Inline so that a burst's write costs a store. The sanitizer build calls it out of line:
// its null check of member accesses, inlined into loops the optimiser has rearranged,
// misreads the address of the thread-local buffer (which is never null) as null.
#if defined(__SANITIZE_ADDRESS__)
void out_port(uint16_t port, uint8_t value);
#else
inline void out_port(uint16_t port, uint8_t value) {
  core::Burst& b = core::burst;
  if (!b.active) return out_port_unheld(port, value);
  const uint32_t n = b.n;
  if (n == core::BURST_MAX) [[unlikely]]
    return core::hold_after_flush(port, value);
  b.w[n] = {port, value};
  b.n = n + 1;
}
#endif

// Capture mode (for tests): every access in order.
struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;   // value written, or value read
};
void start_port_capture();
std::vector<PortAccess> stop_port_capture();

}   // namespace pc
