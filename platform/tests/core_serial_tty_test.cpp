// A host tty behind COM2, played by a pseudo-terminal: bytes from the line reach the UART,
// and a line that hangs up (the other end closed, as an unplugged adapter) is told once
// while the reader waits for it without spinning on the dead descriptor.
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "core_test_support.h"
#include "pc/serial.h"

namespace {

using core_test::CoreTest;

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class SerialTty : public CoreTest {};

TEST_F(SerialTty, AHungUpTtyIsToldOnceAndTheReaderWaitsWithoutSpinning) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  std::string err;
  ASSERT_TRUE(pc::core::open_tty_backend(2, slave, err)) << err;

  // A byte from the line reaches COM2's receiver (the reader thread feeds it).
  ASSERT_EQ(write(master, "A", 1), 1);
  bool ready = false;
  for (int i = 0; i < 500 && !ready; ++i) {
    ready = (pc::in_port(0x2FD) & 0x01) != 0;
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(ready);
  EXPECT_EQ(pc::in_port(0x2F8), 'A');

  // The far end goes: the reader sees the hang-up. Over the next second and a half it
  // may try to open the tty again, but it must not spin: the whole process stays far
  // below one busy core.
  close(master);
  const double cpu_before = process_cpu_seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const double cpu_used = process_cpu_seconds() - cpu_before;
  EXPECT_LT(cpu_used, 0.3) << "seconds of CPU while the tty was gone";

  const std::string log = core_test::read_file(core_test::work_dir() + "/bench.log");
  EXPECT_EQ(count_of(log, "serial COM2 " + slave + " hung up or vanished"), 1u) << log;
  pc::attach_serial(2, nullptr);   // the other tests of the binary see COM2 empty again
}

}   // namespace
