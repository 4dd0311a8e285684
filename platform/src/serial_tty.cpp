// A host serial port behind a UART (--com1=/dev/ttyS0): raw mode, the line set up as
// int 14h asks, received bytes fed to the UART, and the modem lines watched with
// TIOCMIWAIT (plus the interrupt counters, so a pulse shorter than the wake-up is still
// seen as two edges), or polled every 5 ms where the driver cannot wait.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "core.h"
#include "pc/serial.h"

namespace pc {
namespace {

uint8_t msr_from_tiocm(int m) {
  uint8_t v = 0;
  if (m & TIOCM_CTS) v |= MSR_CTS;
  if (m & TIOCM_DSR) v |= MSR_DSR;
  if (m & TIOCM_RNG) v |= MSR_RI;
  if (m & TIOCM_CD) v |= MSR_DCD;
  return v;
}

speed_t speed_of(unsigned baud) {
  switch (baud) {
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
  }
}

struct TtyBackend : SerialBackend {
  int com;
  int fd;
  std::mutex line_mutex;
  uint8_t last_lines = 0;
  std::atomic<bool> poll_lines{true};

  TtyBackend(int c, int f) : com(c), fd(f) {}

  void setup(unsigned baud, uint8_t lc) override {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    static constexpr tcflag_t SIZE[4] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= SIZE[lc & 3] | CLOCAL | CREAD;
    if (lc & 0x04) t.c_cflag |= CSTOPB;
    if (lc & 0x08) {
      t.c_cflag |= PARENB;
      if (!(lc & 0x10)) t.c_cflag |= PARODD;
    }
    cfsetispeed(&t, speed_of(baud));
    cfsetospeed(&t, speed_of(baud));
    tcsetattr(fd, TCSANOW, &t);
    tcflush(fd, TCIFLUSH);
  }

  void transmit(uint8_t b) override {
    while (::write(fd, &b, 1) < 0 && errno == EINTR) {
    }
  }

  void report(uint8_t lines) {
    std::lock_guard<std::mutex> lock(line_mutex);
    if (lines != last_lines) serial_modem_lines(com, lines);
    last_lines = lines;
  }

  uint8_t current_lines() {
    int m = 0;
    if (ioctl(fd, TIOCMGET, &m) != 0) return last_lines;
    return msr_from_tiocm(m);
  }

  void reader() {
    uint8_t buf[64];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      int r = poll(&p, 1, 5);
      if (r > 0 && (p.revents & POLLIN)) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) serial_receive(com, buf[i]);
      }
      if (poll_lines.load()) report(current_lines());
    }
  }

  void watcher() {
    serial_icounter_struct prev{};
    ioctl(fd, TIOCGICOUNT, &prev);
    for (;;) {
      if (ioctl(fd, TIOCMIWAIT, TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CD) != 0) {
        if (errno == EINTR) continue;
        poll_lines.store(true);   // this driver cannot wait: poll instead
        return;
      }
      serial_icounter_struct now{};
      ioctl(fd, TIOCGICOUNT, &now);
      uint8_t lines = current_lines();
      uint8_t before;
      {
        std::lock_guard<std::mutex> lock(line_mutex);
        before = last_lines;
      }
      // An edge that came and went before this thread woke: report both edges.
      if (now.cts != prev.cts && ((lines ^ before) & MSR_CTS) == 0) report(uint8_t(before ^ MSR_CTS));
      if (now.rng != prev.rng && !(lines & MSR_RI) && !(before & MSR_RI)) report(uint8_t(before | MSR_RI));
      report(lines);
      prev = now;
    }
  }
};

}  // namespace

namespace core {

// Opens a host tty for COM1/COM2; false with err set when it cannot be opened.
bool open_tty_backend(int com, const std::string& path, std::string& err) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    err = path + ": " + std::strerror(errno);
    return false;
  }
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    err = path + " is not a serial port";
    close(fd);
    return false;
  }
  auto* be = new TtyBackend(com, fd);   // lives until the program ends
  be->setup(9600, 0x03);
  serial_icounter_struct ic{};
  bool can_wait = ioctl(fd, TIOCGICOUNT, &ic) == 0;
  be->poll_lines.store(!can_wait);
  be->report(be->current_lines());
  std::thread([be] { be->reader(); }).detach();
  if (can_wait) std::thread([be] { be->watcher(); }).detach();
  attach_serial(com, be);
  return true;
}

}  // namespace core
}  // namespace pc
