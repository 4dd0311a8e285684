// A host serial port behind a UART (--com1=/dev/ttyS0): raw mode, the line set up as
// int 14h asks, received bytes fed to the UART, and the modem lines watched with
// TIOCMIWAIT (plus the interrupt counters, so a pulse shorter than the wake-up is still
// seen as two edges), or polled every 5 ms where the driver cannot wait. A tty that hangs
// up or vanishes (an unplugged adapter) is told once on stderr and in the bench log; the
// reader then tries to open it again once a second until it is back.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "core.h"
#include "pc/platform.h"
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

// How long the reader waits between attempts to open a tty that hung up or vanished.
constexpr int REOPEN_WAIT_MS = 1000;

struct TtyBackend : SerialBackend {
  int com;
  std::string path;
  std::atomic<int> fd;
  std::mutex fd_mutex;   // set-up, transmit and the re-opening of the tty
  std::mutex line_mutex;
  uint8_t last_lines = 0;
  std::atomic<bool> poll_lines{true};
  std::atomic<bool> watching{false};   // the watcher thread waits on the tty
  unsigned baud = 9600;                // the line as last set up, for a re-opened tty
  uint8_t line_control = 0x03;

  TtyBackend(int c, std::string p, int f) : com(c), path(std::move(p)), fd(f) {}

  void setup(unsigned b, uint8_t lc) override {
    std::lock_guard<std::mutex> lock(fd_mutex);
    baud = b;
    line_control = lc;
    apply_line(fd.load());
  }

  void apply_line(int f) {
    termios t{};
    if (f < 0 || tcgetattr(f, &t) != 0) return;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    static constexpr tcflag_t SIZE[4] = {CS5, CS6, CS7, CS8};
    const uint8_t lc = line_control;
    t.c_cflag |= SIZE[lc & 3] | CLOCAL | CREAD;
    if (lc & 0x04) t.c_cflag |= CSTOPB;
    if (lc & 0x08) {
      t.c_cflag |= PARENB;
      if (!(lc & 0x10)) t.c_cflag |= PARODD;
    }
    cfsetispeed(&t, speed_of(baud));
    cfsetospeed(&t, speed_of(baud));
    tcsetattr(f, TCSANOW, &t);
    tcflush(f, TCIFLUSH);
  }

  void transmit(uint8_t b) override {
    std::lock_guard<std::mutex> lock(fd_mutex);
    const int f = fd.load();
    if (f < 0) return;   // the tty is gone: the byte is lost, as on an unplugged line
    while (::write(f, &b, 1) < 0 && errno == EINTR) {
    }
  }

  void report(uint8_t lines) {
    std::lock_guard<std::mutex> lock(line_mutex);
    if (lines != last_lines) serial_modem_lines(com, lines);
    last_lines = lines;
  }

  uint8_t current_lines() {
    int m = 0;
    const int f = fd.load();
    if (f < 0 || ioctl(f, TIOCMGET, &m) != 0) return last_lines;
    return msr_from_tiocm(m);
  }

  void tell(const std::string& what) {
    const std::string text = "COM" + std::to_string(com) + " " + path + " " + what;
    std::fprintf(stderr, "vorna: %s\n", text.c_str());
    bench_log("serial", text);
  }

  // The tty hung up or vanished: said once, then the reader waits for it to come back,
  // trying to open it again once a second; it never spins on the dead descriptor.
  void wait_for_tty() {
    tell("hung up or vanished; waiting for it to come back");
    // The watcher leaves its wait on a dead tty with an error; the descriptor is closed
    // only after that, so that no other file can take its number under the watcher.
    for (int i = 0; i < 200 && watching.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
      std::lock_guard<std::mutex> lock(fd_mutex);
      const int old = fd.exchange(-1);
      if (old >= 0 && !watching.load()) close(old);
    }
    report(0);   // no modem lines from a line that is not there
    poll_lines.store(true);
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(REOPEN_WAIT_MS));
      const int f = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (f < 0) continue;
      termios t{};
      if (tcgetattr(f, &t) != 0) {
        close(f);
        continue;
      }
      std::lock_guard<std::mutex> lock(fd_mutex);
      apply_line(f);
      fd.store(f);
      break;
    }
    tell("open again");
  }

  void reader() {
    uint8_t buf[64];
    for (;;) {
      const int f = fd.load();
      pollfd p{f, POLLIN, 0};
      const int r = poll(&p, 1, 5);
      bool lost = r < 0 && errno != EINTR;
      if (r > 0 && (p.revents & POLLIN)) {
        const ssize_t n = ::read(f, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) serial_receive(com, buf[i]);
        // End of file or an error other than an interruption: the line is gone.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) lost = true;
      } else if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        lost = true;
      }
      if (lost) {
        wait_for_tty();
        continue;
      }
      if (poll_lines.load()) report(current_lines());
    }
  }

  void watcher() {
    const int f = fd.load();
    serial_icounter_struct prev{};
    ioctl(f, TIOCGICOUNT, &prev);
    for (;;) {
      if (ioctl(f, TIOCMIWAIT, TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CD) != 0) {
        if (errno == EINTR) continue;
        poll_lines.store(true);   // this driver cannot wait, or the tty is gone: poll instead
        watching.store(false);
        return;
      }
      serial_icounter_struct now{};
      ioctl(f, TIOCGICOUNT, &now);
      uint8_t lines = current_lines();
      uint8_t before;
      {
        std::lock_guard<std::mutex> lock(line_mutex);
        before = last_lines;
      }
      // An edge that came and went before this thread woke: report both edges.
      if (now.cts != prev.cts && ((lines ^ before) & MSR_CTS) == 0)
        report(uint8_t(before ^ MSR_CTS));
      if (now.rng != prev.rng && !(lines & MSR_RI) && !(before & MSR_RI))
        report(uint8_t(before | MSR_RI));
      report(lines);
      prev = now;
    }
  }
};

}   // namespace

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
  auto* be = new TtyBackend(com, path, fd);   // lives until the program ends
  be->setup(9600, 0x03);
  serial_icounter_struct ic{};
  bool can_wait = ioctl(fd, TIOCGICOUNT, &ic) == 0;
  be->poll_lines.store(!can_wait);
  be->report(be->current_lines());
  // The watcher counts as waiting from here, before its thread runs.
  be->watching.store(can_wait);
  std::thread([be] { be->reader(); }).detach();
  if (can_wait) std::thread([be] { be->watcher(); }).detach();
  attach_serial(com, be);
  return true;
}

}   // namespace core
}   // namespace pc
