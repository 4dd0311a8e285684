// The bench attached to the virtual PC in scripted mode (one layer per process): the test
// set on the bus, the GPS receiver behind COM1 with its pulses, on the virtual clock.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "../../../platform/src/core.h"
#include "bench.h"
#include "pc/pc.h"

namespace {

void init_once() {
  static bool done = false;
  if (done) return;
  done = true;
  static char a0[] = "bench_sim_test", a1[] = "--mode=scripted", a2[] = "--lpt=sim",
              a3[] = "--com1=gps-sim", a4[] = "--com2=none",
              a5[] = "--start-time=2026-01-05 09:59:58", a6[] = "--bench-log=/dev/null";
  static char* argv[] = {a0, a1, a2, a3, a4, a5, a6, nullptr};
  int argc = 7;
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
  r.ax = 0x00E3;   // 9600 baud, no parity, one stop bit, 8 data bits
  r.dx = 0;
  pc::int86(0x14, r);
  pc::in_port(0x3FE);   // clear the deltas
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
  EXPECT_GE(cts_edges, 6);   // two edges a second
  EXPECT_EQ(ri_edges, 1);
  // The trailing edge lands on the minute: 2 s after the run's start, read within a poll.
  EXPECT_GE(ri_at, 2'000'000'000ull);
  EXPECT_LT(ri_at, 2'001'000'000ull);
}

// The exit path cuts the timer routine wherever it stands: between the strobes of a
// byte, between bytes, before the frame's closing 1, inside a latch. Whatever the cut, the
// test set's last frame is the whole zero frame and its latch has all outputs open.
TEST_F(AttachTest, ExitCuttingTheRoutineAnywhereLeavesAWholeZeroFrameAndAnOpenLatch) {
  struct Cut {
    const char* where;
    int bytes;               // whole bytes clocked before the cut
    std::vector<int> then;   // control strobes after them
  } cuts[] = {
      {"between frames", 0, {}},
      {"after the opening 0", 0, {0}},
      {"after strobe 6 of the first byte", 0, {0, 6}},
      {"after strobes 6 and 4 of byte 5", 5, {6, 4}},
      {"after strobe 6 of byte 9", 9, {6}},
      {"after 16 bytes", 16, {}},
      {"after 16 bytes and the closing 0", 16, {0}},
      {"after the latch strobe 8", 0, {8}},
  };
  bench::TestSet* ts = bench::test_set();
  ASSERT_NE(ts, nullptr);
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.where);
    pc::core::rearm_safe_exit_for_test();
    // Outputs on and a frame of live words (9000h) first, as during a test.
    pc::out_port(0x378, 0xF0);
    pc::out_port(0x37A, 8);
    pc::out_port(0x37A, 0);
    pc::out_port(0x37A, 0);
    for (int i = 0; i < 16; ++i) {
      pc::out_port(0x378, uint8_t(i % 2 ? 0x00 : 0x90));
      for (int s : {6, 4, 0}) pc::out_port(0x37A, uint8_t(s));
    }
    pc::out_port(0x37A, 0);
    pc::out_port(0x37A, 1);
    ASSERT_EQ(ts->last_words()[0], 0x9000);
    ASSERT_EQ(ts->latch(), 0xF0);
    // The next routine, cut.
    if (c.bytes > 0 || !c.then.empty()) pc::out_port(0x37A, 0);
    for (int i = 0; i < c.bytes; ++i) {
      pc::out_port(0x378, 0x90);
      for (int s : {6, 4, 0}) pc::out_port(0x37A, uint8_t(s));
    }
    pc::out_port(0x378, 0xF0);
    for (int s : c.then) pc::out_port(0x37A, uint8_t(s));
    uint64_t frames = ts->frame_count();
    pc::make_test_set_safe();
    EXPECT_EQ(ts->frame_count(), frames + 1);   // the zero frame, taken whole
    for (uint16_t w : ts->last_words()) EXPECT_EQ(w, 0x8000);
    EXPECT_EQ(ts->latch(), 0x00);
  }
  pc::core::rearm_safe_exit_for_test();
}

// A crash while the crashed thread holds the test set's lock (here: in its clock, called
// under the lock by a status read) still writes the safe sequence and dies by the crash
// signal, not by the exit path's alarm.
TEST_F(AttachTest, CrashHoldingTheTestSetLockStillDiesByItsSignal) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        pc::core::rearm_safe_exit_for_test();
        static bool crash = false;
        static bench::TestSet* ts = new bench::TestSet(0x378, nullptr, [] {
          if (crash) raise(SIGSEGV);
          return pc::now_ns();
        });
        pc::register_device(0x378, 0x37A, ts);
        crash = true;
        pc::in_port(0x379);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
}

}   // namespace
