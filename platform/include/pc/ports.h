// Port bus of the virtual PC: in_port/out_port dispatched to devices on address ranges.
#pragma once
#include <cstdint>
#include <vector>

namespace pc {

// A device on the port bus. read/write get the absolute port address.
struct PortDevice {
  virtual ~PortDevice() = default;
  virtual uint8_t read(uint16_t port) = 0;
  virtual void write(uint16_t port, uint8_t value) = 0;
  // A write from the crash signal handler (the exit path of a crashed program). It must
  // take no lock and allocate nothing: the crashed thread may hold them. Devices whose
  // write() does either give a path of their own.
  virtual void write_from_crash(uint16_t port, uint8_t value) { write(port, value); }
};

// Claims ports first..last (inclusive) for dev (not owned). A later claim of the same
// range replaces the earlier one. unregister_device removes every claim of dev.
void register_device(uint16_t first, uint16_t last, PortDevice* dev);
void unregister_device(PortDevice* dev);

// An unclaimed port reads FFh and ignores writes. Both calls are safe from the timer
// routine. In virtual-clock mode a foreground in_port is a time step (see clock.h).
uint8_t in_port(uint16_t port);
void out_port(uint16_t port, uint8_t value);

// Capture mode (for tests): every access in order.
struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;   // value written, or value read
};
void start_port_capture();
std::vector<PortAccess> stop_port_capture();

}   // namespace pc
