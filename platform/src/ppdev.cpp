// The parallel port on real hardware (--lpt=/dev/parportN): Linux ppdev, claimed for the
// program's whole run and put on the bus at the configured base (data, status, control).
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core.h"
#include "pc/ports.h"

namespace pc {
namespace {

struct Ppdev : PortDevice {
  int fd = -1;
  uint16_t base = 0x378;

  // ioctl is async-signal-safe, so the crash path may write through this device.
  void write(uint16_t port, uint8_t v) override {
    unsigned char b = v;
    switch (port - base) {
      case 0: ioctl(fd, PPWDATA, &b); break;
      case 2: ioctl(fd, PPWCONTROL, &b); break;
      default: break;   // the status register is read-only
    }
  }

  uint8_t read(uint16_t port) override {
    unsigned char b = 0xFF;
    switch (port - base) {
      case 0: ioctl(fd, PPRDATA, &b); break;
      case 1: ioctl(fd, PPRSTATUS, &b); break;
      case 2: ioctl(fd, PPRCONTROL, &b); break;
      default: break;
    }
    return b;
  }
};

Ppdev port;

}   // namespace

namespace core {

bool ppdev_open(const std::string& dev, uint16_t base, std::string& err) {
  int fd = open(dev.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    err = dev + ": " + std::strerror(errno);
    return false;
  }
  if (ioctl(fd, PPCLAIM) != 0) {
    err = dev + ": cannot claim the port: " + std::strerror(errno);
    close(fd);
    return false;
  }
  int forward = 0;
  ioctl(fd, PPDATADIR, &forward);
  port.fd = fd;
  port.base = base;
  register_device(base, uint16_t(base + 2), &port);
  return true;
}

bool ppdev_is_open() { return port.fd >= 0; }

// While a child program runs it claims the port itself: the parent lets it go and takes
// it back when the child has ended.
void ppdev_release() {
  if (port.fd >= 0) ioctl(port.fd, PPRELEASE);
}

bool ppdev_reclaim() {
  if (port.fd < 0) return false;
  return ioctl(port.fd, PPCLAIM) == 0;
}

void ppdev_close() {
  if (port.fd < 0) return;
  unregister_device(&port);
  ioctl(port.fd, PPRELEASE);
  close(port.fd);
  port.fd = -1;
}

}   // namespace core
}   // namespace pc
