// The port bus, its capture log, and the safe exit's writes to the test set.
#include <fcntl.h>
#include <signal.h>

#include "core_test_support.h"

namespace {

using core_test::CoreTest;

struct Latch : pc::PortDevice {
  uint8_t value = 0;
  int writes = 0;
  uint8_t read(uint16_t) override { return value; }
  void write(uint16_t, uint8_t v) override {
    value = v;
    ++writes;
  }
};

using Log = std::vector<pc::PortAccess>;

bool same(const Log& a, const Log& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].write != b[i].write || a[i].port != b[i].port || a[i].value != b[i].value)
      return false;
  return true;
}

// The frame and latch sequence every exit path must leave on the port at base.
Log safe_sequence(uint16_t base) {
  Log l;
  uint16_t data = base, control = uint16_t(base + 2);
  l.push_back({true, data, 0});
  l.push_back({true, control, 8});
  l.push_back({true, control, 0});
  l.push_back({true, control, 0});
  for (int w = 0; w < 8; ++w)
    for (uint8_t b : {uint8_t(0x80), uint8_t(0x00)}) {
      l.push_back({true, data, b});
      for (uint8_t c : {6, 4, 0}) l.push_back({true, control, c});
    }
  l.push_back({true, control, 0});
  l.push_back({true, control, 1});
  l.push_back({true, data, 0});
  l.push_back({true, control, 8});
  l.push_back({true, control, 0});
  return l;
}

class Ports : public CoreTest {};

TEST_F(Ports, UnclaimedPortsReadFFAndDevicesGetTheirRange) {
  Latch a, b;
  EXPECT_EQ(pc::in_port(0x278), 0xFF);
  pc::out_port(0x278, 0x12);   // ignored
  pc::register_device(0x278, 0x27A, &a);
  pc::out_port(0x27A, 0x55);
  EXPECT_EQ(a.writes, 1);
  EXPECT_EQ(pc::in_port(0x278), 0x55);
  pc::register_device(0x27A, 0x27A, &b);   // a later claim replaces the earlier one
  pc::out_port(0x27A, 0x66);
  EXPECT_EQ(b.value, 0x66);
  EXPECT_EQ(a.value, 0x55);
  pc::unregister_device(&a);
  pc::unregister_device(&b);
  EXPECT_EQ(pc::in_port(0x278), 0xFF);
  EXPECT_EQ(pc::in_port(0x27A), 0xFF);
}

TEST_F(Ports, CaptureRecordsWritesAndReadsInOrder) {
  Latch dev;
  dev.value = 0x7F;
  pc::register_device(0x378, 0x37A, &dev);
  pc::start_port_capture();
  // One word of a frame, then a status read.
  pc::out_port(0x37A, 0);
  pc::out_port(0x378, 0x81);
  for (uint8_t c : {6, 4, 0}) pc::out_port(0x37A, c);
  uint8_t st = pc::in_port(0x379);
  Log got = pc::stop_port_capture();
  pc::unregister_device(&dev);
  Log want = {{true, 0x37A, 0}, {true, 0x378, 0x81}, {true, 0x37A, 6},
              {true, 0x37A, 4}, {true, 0x37A, 0},    {false, 0x379, 0}};
  EXPECT_EQ(st, 0);   // the device saw the last write, 0
  EXPECT_TRUE(same(got, want));
  EXPECT_TRUE(pc::stop_port_capture().empty());   // capture is off again
}

TEST_F(Ports, SafeExitStopsTheTimerAndLeavesTheTestSetSafe) {
  static int ticks;
  ticks = 0;
  pc::set_vector(8, [] {
    ++ticks;
    pc::out_port(0x20, 0x20);
  });
  pc::out_port(0x43, 0x36);
  pc::out_port(0x40, 0x3A);
  pc::out_port(0x40, 0x01);
  pc::start_port_capture();
  pc::make_test_set_safe();
  pc::make_test_set_safe();   // idempotent: nothing more is written
  pc::out_port(0x37A, 4);     // and the program can no longer write
  Log got = pc::stop_port_capture();

  Log want = {{true, 0x43, 0x36}, {true, 0x40, 0xFF}, {true, 0x40, 0xFF}};
  for (const auto& a : safe_sequence(pc::config().lpt_base)) want.push_back(a);
  EXPECT_TRUE(same(got, want)) << got.size() << " accesses";
  EXPECT_EQ(pc::pit_divisor(), 65535u);
  EXPECT_EQ(pc::get_vector(8), &pc::bios_tick_handler);
  int before = ticks;
  pc::delay(100);
  EXPECT_EQ(ticks, before);   // the sample timer is stopped
  EXPECT_NE(core_test::read_file(core_test::work_dir() + "/bench.log").find("layer test set safe"),
            std::string::npos);
}

}   // namespace

namespace {

// Appends each write to a file: what a crashing program left on the port.
struct FileLogger : pc::PortDevice {
  int fd;
  explicit FileLogger(int f) : fd(f) {}
  uint8_t read(uint16_t) override { return 0xFF; }
  void write(uint16_t port, uint8_t v) override {
    uint8_t rec[3] = {uint8_t(port & 0xFF), uint8_t(port >> 8), v};
    ssize_t w = ::write(fd, rec, 3);
    (void)w;
  }
};

TEST_F(Ports, CrashSignalStillLeavesTheTestSetSafe) {
  // Forked, so the child writes where this process reads.
  GTEST_FLAG_SET(death_test_style, "fast");
  std::string path = core_test::work_dir() + "/crash-ports.bin";
  std::remove(path.c_str());
  uint16_t base = pc::config().lpt_base;
  EXPECT_EXIT(
      {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        static FileLogger* logger = new FileLogger(fd);
        pc::register_device(base, uint16_t(base + 2), logger);
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  std::string got = core_test::read_file(path);
  Log want = safe_sequence(base);
  ASSERT_EQ(got.size(), 3 * want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    uint16_t port = uint16_t(uint8_t(got[3 * i]) | uint8_t(got[3 * i + 1]) << 8);
    EXPECT_EQ(port, want[i].port) << i;
    EXPECT_EQ(uint8_t(got[3 * i + 2]), want[i].value) << i;
  }
}

}   // namespace
