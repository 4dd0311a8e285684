// The bench attached to the virtual PC in scripted mode (one layer per process): the test
// set on the bus, the GPS receiver behind COM1 with its pulses, on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "bench.h"
#include "pc/pc.h"

namespace {

void init_once() {
  static bool done = false;
  if (done) return;
  done = true;
  static char a0[] = "bench_sim_test", a1[] = "--mode=scripted", a2[] = "--lpt=sim",
              a3[] = "--com1=gps-sim", a4[] = "--com2=none",
              a5[] = "--start-time=2026-01-05 09:59:58";
  static char* argv[] = {a0, a1, a2, a3, a4, a5, nullptr};
  int argc = 6;
  pc::init(argc, argv);
}

struct AttachTest : ::testing::Test {
  void SetUp() override { init_once(); }
};

TEST_F(AttachTest, TestSetOnTheBus) {
  ASSERT_NE(bench::test_set(), nullptr);
  pc::out_port(0x378, 0xAA);
  EXPECT_EQ(pc::in_port(0x378), 0xAA);
  uint64_t before = bench::test_set()->frame_count();
  pc::out_port(0x37A, 0);
  for (int i = 0; i < 16; ++i) {
    pc::out_port(0x378, uint8_t(0x80 | i));
    for (int c : {6, 4, 0}) pc::out_port(0x37A, uint8_t(c));
  }
  pc::out_port(0x37A, 0);
  pc::out_port(0x37A, 1);
  EXPECT_EQ(bench::test_set()->frame_count(), before + 1);
  EXPECT_EQ(bench::test_set()->last_words()[0], 0x8081);
}

// Reads sentences from COM1 for a few virtual seconds: each names the second it comes
// in; CTS pulses each second; the minute pulse's trailing edge falls on 10:00:00.
TEST_F(AttachTest, GpsSentencesAndPulses) {
  ASSERT_NE(bench::gps(1), nullptr);
  pc::Regs r;
  r.ax = 0x00E3;  // 9600 baud, no parity, one stop bit, 8 data bits
  r.dx = 0;
  pc::int86(0x14, r);
  pc::in_port(0x3FE);  // clear the deltas
  std::vector<std::string> sentences;
  std::string cur;
  int cts_edges = 0, ri_edges = 0;
  uint64_t ri_at = 0;
  uint64_t end = pc::now_ns() + 3'500'000'000ull;
  while (pc::now_ns() < end) {
    uint8_t msr = pc::in_port(0x3FE);
    if (msr & 0x01) ++cts_edges;
    if (msr & 0x04) {
      ++ri_edges;
      ri_at = pc::now_ns();
    }
    if (pc::in_port(0x3FD) & 0x01) {
      char c = char(pc::in_port(0x3F8));
      cur += c;
      if (c == '\n') {
        sentences.push_back(cur);
        cur.clear();
      }
    }
  }
  ASSERT_GE(sentences.size(), 3u);
  // Seconds 09:59:59, 10:00:00, 10:00:01 (the run started at 09:59:58 and a bit).
  std::vector<std::string> times;
  for (auto& s : sentences) {
    ASSERT_EQ(s[0], 'A') << s;
    times.push_back(s.substr(9, 6));
  }
  EXPECT_EQ(times[0], "095959");
  EXPECT_EQ(times[1], "100000");
  EXPECT_EQ(times[2], "100001");
  EXPECT_GE(cts_edges, 6);  // two edges a second
  EXPECT_EQ(ri_edges, 1);
  // The trailing edge lands on the minute: 2 s after the run's start, read within a poll.
  EXPECT_GE(ri_at, 2'000'000'000ull);
  EXPECT_LT(ri_at, 2'001'000'000ull);
}

}  // namespace
