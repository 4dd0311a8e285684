// The port bus, its capture log, and the safe exit's writes to the test set.
#include <fcntl.h>
#include <signal.h>

#include <optional>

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

// Records what reaches it: each write() as a run of one, each write_block as its run.
struct Recorder : pc::PortDevice {
  std::vector<std::vector<pc::PortWrite>> runs;
  uint8_t last = 0;
  uint8_t read(uint16_t) override { return last; }
  void write(uint16_t port, uint8_t v) override {
    runs.push_back({{port, v}});
    last = v;
  }
  void write_block(const pc::PortWrite* w, size_t n) override {
    runs.emplace_back(w, w + n);
    if (n) last = w[n - 1].value;
  }
  std::vector<std::pair<uint16_t, uint8_t>> flat() const {
    std::vector<std::pair<uint16_t, uint8_t>> f;
    for (const auto& r : runs)
      for (auto w : r) f.push_back({w.port, w.value});
    return f;
  }
};

// Inside a burst the writes reach no device until it ends (or a read of the same thread
// needs them); then each device has exactly its writes in order, a run per stretch of
// consecutive writes to it. A capture still records every write one by one.
TEST_F(Ports, BurstHandsEachDeviceItsWritesInOrderAtTheEnd) {
  using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
  constexpr uint16_t A = 0x278, B = 0x3BC;   // device a on A..A+2, b on B..B+2 (or near)
  Writes many;
  for (int i = 0; i < 300; ++i) many.push_back({uint16_t(A + i % 3), uint8_t(i)});
  struct Case {
    const char* what;
    Writes writes;
    int read_after = -1;     // an in_port of A after this many writes
    bool nested = false;     // the writes inside a second burst within the first
    bool capture = false;
    size_t runs_a = 0, runs_b = 0;
    uint16_t b_at = B;       // b's first port
  };
  const std::vector<Case> cases = {
      {"one device, its three ports", {{A, 1}, {A + 2, 2}, {A + 1, 3}, {A, 4}}, -1, false, false, 1, 0},
      {"two devices interleaved", {{A, 1}, {A + 2, 2}, {B, 3}, {B + 2, 4}, {A, 5}}, -1, false, false, 2, 1},
      {"an unclaimed port between", {{A, 1}, {0x300, 9}, {A, 2}}, -1, false, false, 2, 0},
      {"more than the buffer holds", many, -1, false, false, 3, 0},
      {"a read in the middle", {{A, 1}, {A, 2}, {B, 7}, {A, 3}}, 2, false, false, 2, 1},
      {"nested", {{A, 1}, {B, 2}, {A, 3}}, -1, true, false, 2, 1},
      {"capture running", {{A, 1}, {A + 2, 2}, {B, 3}}, -1, false, true, 2, 1},
      {"b on the ports just above a", {{A, 1}, {A + 2, 2}, {A + 3, 3}, {A + 1, 4}, {A + 5, 5}},
       -1, false, false, 2, 2, A + 3},
      {"b on the ports just below a", {{A + 2, 1}, {A, 2}, {A - 1, 3}, {A - 3, 4}, {A + 1, 5}},
       -1, false, false, 2, 1, A - 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder a, b;
    pc::register_device(A, A + 2, &a);
    pc::register_device(c.b_at, uint16_t(c.b_at + 2), &b);
    Writes want_a, want_b;
    for (auto w : c.writes)
      (w.first >= c.b_at && w.first <= c.b_at + 2 ? want_b : want_a).push_back(w);
    std::erase_if(want_a, [](auto w) { return w.first == 0x300; });
    if (c.capture) pc::start_port_capture();
    int read_value = -1;
    size_t delivered_inside = 0;
    {
      pc::PortBurst burst;
      std::optional<pc::PortBurst> inner;
      if (c.nested) inner.emplace();
      for (size_t i = 0; i < c.writes.size(); ++i) {
        if (int(i) == c.read_after) read_value = pc::in_port(A);
        pc::out_port(c.writes[i].first, c.writes[i].second);
      }
      inner.reset();
      if (c.read_after < 0 && c.writes.size() <= 128) delivered_inside = a.runs.size() + b.runs.size();
    }
    if (c.capture) {
      Log got = pc::stop_port_capture();
      Log want;
      for (auto w : c.writes) want.push_back({true, w.first, w.second});
      EXPECT_TRUE(same(got, want)) << got.size() << " accesses";
    }
    EXPECT_EQ(delivered_inside, 0u);
    EXPECT_EQ(a.flat(), want_a);
    EXPECT_EQ(b.flat(), want_b);
    EXPECT_EQ(a.runs.size(), c.runs_a);
    EXPECT_EQ(b.runs.size(), c.runs_b);
    if (c.read_after >= 0) {
      EXPECT_EQ(read_value, c.writes[size_t(c.read_after) - 1].second);
    }
    pc::unregister_device(&a);
    pc::unregister_device(&b);
  }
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

// Also when the crash comes inside a burst: what the burst held reaches the port first,
// as it would have without it, then the safe sequence.
TEST_F(Ports, CrashSignalStillLeavesTheTestSetSafe) {
  // Forked, so the child writes where this process reads.
  GTEST_FLAG_SET(death_test_style, "fast");
  std::string path = core_test::work_dir() + "/crash-ports.bin";
  uint16_t base = pc::config().lpt_base;
  for (bool in_burst : {false, true}) {
    SCOPED_TRACE(in_burst ? "inside a burst" : "no burst");
    std::remove(path.c_str());
    Log held;
    if (in_burst) held = {{true, base, 0x5A}, {true, uint16_t(base + 2), 6}};
    EXPECT_EXIT(
        {
          int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          static FileLogger* logger = new FileLogger(fd);
          pc::register_device(base, uint16_t(base + 2), logger);
          std::optional<pc::PortBurst> burst;
          if (in_burst) burst.emplace();
          for (auto w : held) pc::out_port(w.port, w.value);
          raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    std::string got = core_test::read_file(path);
    Log want = held;
    for (auto w : safe_sequence(base)) want.push_back(w);
    ASSERT_EQ(got.size(), 3 * want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      uint16_t port = uint16_t(uint8_t(got[3 * i]) | uint8_t(got[3 * i + 1]) << 8);
      EXPECT_EQ(port, want[i].port) << i;
      EXPECT_EQ(uint8_t(got[3 * i + 2]), want[i].value) << i;
    }
  }
}

}   // namespace
