// Safe exit: on every way out of the program (normal end, dos_exit, an error exit,
// SIGINT, SIGTERM, SIGHUP, a crash signal, the window closed) the layer first stops the
// sample timer and leaves the test set safe: a zero frame (every channel word 8000h)
// and a latch with the outputs open, written to the configured parallel port before
// anything else. Then the bench is detached and the host window closed.
//
// SIGINT, SIGTERM and SIGHUP are taken by a thread of their own (sigwait), which can do
// the whole orderly path. Crash signals run an async-signal-safe path on the faulting
// thread that writes the frame through the port device's crash path (no lock, no
// allocation) and dies by the signal.
//
// The orderly path takes the CPU lock first, so a timer routine running on another
// thread ends its frame before the bus is sealed; the sequence itself starts with the
// latch, which also resynchronises the test set's decoder should a routine have been cut
// between the strobes of a byte.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core.h"
#include "host_link.h"
#include "pc/bench_link.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/interrupts.h"
#include "pc/platform.h"
#include "pc/ports.h"

namespace pc {
namespace {

std::atomic<bool> made_safe{false};
std::atomic<bool> exiting{false};
std::atomic<int> code{0};
int time_fd = -1;
uint16_t safe_base = 0x378;   // copied at start so the crash path reads no std::string

// The exit may land while the timer routine is between the strobes of a byte (a routine
// cut off by the seal, or a crash). The sequence therefore starts with a latch of all
// outputs open: the latch strobe ends whatever frame the decoder had in progress (that
// one is dropped as malformed), so the zero frame after it is always taken whole, and the
// outputs are open before anything else. The latch is written again after the frame.
enum class Path { orderly, crash };   // orderly: also into the capture log
void write_safe_sequence(uint16_t base, Path path) {
  const uint16_t data = base, control = uint16_t(base + 2);
  auto put = [&](uint16_t p, uint8_t v) {
    if (path == Path::crash)
      core::bus_write_from_crash(p, v);
    else
      core::bus_write_direct(p, v, path == Path::orderly);
  };
  put(data, 0);
  put(control, 8);
  put(control, 0);
  put(control, 0);
  for (int word = 0; word < 8; ++word) {
    for (uint8_t byte : {uint8_t(0x80), uint8_t(0x00)}) {
      put(data, byte);
      put(control, 6);
      put(control, 4);
      put(control, 0);
    }
  }
  put(control, 0);
  put(control, 1);
  // Latch: all outputs open, input group 0, range bits clear.
  put(data, 0);
  put(control, 8);
  put(control, 0);
}

void report_time() {
  if (time_fd < 0) return;
  uint64_t t = now_ns();
  ssize_t w = write(time_fd, &t, sizeof t);
  (void)w;
  close(time_fd);
  time_fd = -1;
}

// The rest of the exit path after the test set is safe.
void finish(int exit_code) {
  if (exiting.exchange(true)) return;
  core::restore_terminal();
  core::speaker_off();
  host_sound(0);
  core::printer_flush_and_close();
  report_time();
  core::log_tick_gaps();
  bench_log("layer", "exit " + std::to_string(exit_code) + ", ticks " +
                         std::to_string(ticks_delivered()) + " lost " +
                         std::to_string(ticks_lost()));
  if (core::initialised() && config().mode != Mode::live) ::bench::detach(exit_code);
  if (core::on_main_thread()) host_stop();
}

void at_exit() {
  make_test_set_safe();
  finish(code.load());
}

void crash_handler(int sig) {
  // Async-signal-safe: atomics, the port device's own write, alarm, raise.
  // No lock is taken here (the crashed thread may hold any of them): the port device's
  // crash path writes the sequence.
  alarm(2);   // should the device hang here, the process still ends
  core::clock_signal_stop();
  if (!made_safe.exchange(true)) {
    core::bus_flush_burst_from_crash();
    write_safe_sequence(safe_base, Path::crash);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void signal_thread(sigset_t set) {
  int sig = 0;
  while (sigwait(&set, &sig) != 0) {
  }
  bench_log("layer", "signal " + std::to_string(sig));
  make_test_set_safe();
  code.store(128 + sig);
  finish(128 + sig);
  _exit(128 + sig);
}

}   // namespace

void make_test_set_safe() {
  if (made_safe.exchange(true)) return;
  // A timer routine in progress on another thread finishes its frame first: the CPU lock
  // is what it runs under (bounded, so a routine that hangs does not hold the exit).
  bool cpu_held = core::cpu_try_lock_for_ms(200);
  // From here on only this path writes to the ports (a program still running on
  // another thread cannot break into the frame below).
  core::seal_bus();
  // The sample timer: thread stopped, PIT back to divisor 65535, vector restored.
  core::clock_stop_timer();
  core::bus_write_direct(0x43, 0x36, true);
  core::bus_write_direct(0x40, 0xFF, true);
  core::bus_write_direct(0x40, 0xFF, true);
  set_vector(8, &bios_tick_handler);
  write_safe_sequence(core::initialised() ? config().lpt_base : safe_base, Path::orderly);
  if (cpu_held) core::cpu_unlock();
  bench_log("layer", "test set safe: zero frame and outputs open");
}

void dos_exit(int exit_code) {
  code.store(exit_code);
  make_test_set_safe();
  std::exit(exit_code);
}

namespace core {

void write_safe_frame(uint16_t base) { write_safe_sequence(base, Path::orderly); }

void set_exit_code(int c) { code.store(c); }
int exit_code() { return code.load(); }
void set_time_report_fd(int fd) { time_fd = fd; }

void install_exit_handlers() {
  safe_base = config().lpt_base;
  std::atexit(at_exit);
  signal(SIGPIPE, SIG_IGN);   // a printer command that ends early must not end us

  static char alt_stack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = crash_handler;
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) sigaction(s, &sa, nullptr);

  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(signal_thread, set).detach();
}

// Tests: the exit path may be taken again.
void rearm_safe_exit_for_test() {
  made_safe.store(false);
  unseal_bus();
  clock_resume_for_test();
}

}   // namespace core
}   // namespace pc
