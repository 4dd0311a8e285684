// The timer routine tick by tick against the simulated test set: the words the test set
// receives are the record's values at each frame's time, scaled by the ratios; the first
// cycle loops until the start; the GPS pulses restart the loop and start the replay; the
// record ends on time with every word at zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench.h"
#include "replay.h"
#include "rpl_test_support.h"

using namespace rpl_test;

namespace {

constexpr int STORE_SEGMENT = 0x8000;

uint16_t expected_word(double value, double ratio, double full_scale) {
  return uint16_t(
      int32_t(std::trunc(float(value / ratio / 1.4142136) * 32767.0f / float(full_scale))) +
      0x8000);
}

void store_frames(const std::vector<ReplayFrame>& frames) {
  for (size_t k = 0; k < frames.size(); ++k) {
    std::memcpy(pc::conventional_memory() + STORE_SEGMENT * 16, frames[k].data(), FRAME_BYTES);
    ASSERT_TRUE(
        replay_ext_mem_write(STORE_SEGMENT, 0, long(FRAME_STORE_BASE + FRAME_BYTES * k), 16));
  }
  frame_count = uint32_t(frames.size());
}

class Timer : public ::testing::Test {
 protected:
  void SetUp() override {
    start_pc();
    lpt_ports = LptPorts{0x378, 0x379, 0x37A};
    compute_tick_period_ms();
    range_bits = RANGE_BITS_HIGH;
    write_file("F.CFG", fault_cfg(false));
    write_file("F.DAT", fault_dat_ascii());
    std::snprintf(comtrade_config.cfg_name, sizeof comtrade_config.cfg_name, "F.CFG");
    std::snprintf(comtrade_config.dat_name, sizeof comtrade_config.dat_name, "F.DAT");
    replay_parse_comtrade_cfg();
    ASSERT_EQ(record_state, RECORD_OK);
    replay_import_comtrade_dat();
    ASSERT_EQ(record_state, RECORD_OK);
    pt_ratio = 1100.0f;
    ct_ratio = 120.0f;
    start_mode = START_BY_KEY;
    replay_go = 0;
    replay_state = REPLAY_FIRST_CYCLE;
    replay_ticks = 0;
    frame_index = 0;
    frame_address = FRAME_STORE_BASE;
    high_current_seconds = 0;
    current_check_ticks = 0;
    gps_armed = 0;
    cts_settled = 0;
    for (int s = 0; s < 4; ++s) output_voltages[size_t(s)] = output_currents[size_t(s)] = 0.0f;
    gps_uart = gps_uart_of(0);
    pc::serial_modem_lines(1, 0);
    pc::in_port(gps_uart.modem_status);   // clears the delta bits
    lines = 0;
    output_enabled = 1;
  }
  void TearDown() override { output_enabled = 0; }

  // One tick; the words the test set holds after it.
  std::array<uint16_t, 8> tick() {
    replay_timer_isr();
    return bench::test_set()->last_words();
  }
  void set_line(uint8_t bit, bool on) {
    lines = on ? uint8_t(lines | bit) : uint8_t(lines & ~bit);
    pc::serial_modem_lines(1, lines);
  }
  // The words of record frame k as the test set must get them.
  std::array<uint16_t, 8> record_words(uint32_t k) const {
    const double t = double(k) * 1000.0 / 3800.0;
    std::array<uint16_t, 8> w;
    w.fill(ZERO_WORD);
    for (int c = 0; c < 3; ++c)
      w[size_t(CH_UA + c)] = expected_word(fault_value_at(c, t), 1100.0, 81.0);
    for (int c = 0; c < 3; ++c)
      w[size_t(CH_IA + c)] = expected_word(fault_value_at(3 + c, t), 120.0, 30.0);
    return w;
  }
  static void expect_words_near(const std::array<uint16_t, 8>& got,
                                const std::array<uint16_t, 8>& want, const char* what, uint32_t k) {
    for (int c = 0; c < 8; ++c)
      EXPECT_NEAR(int(got[size_t(c)]), int(want[size_t(c)]), 1)
          << what << " frame " << k << " channel " << c;
  }
  uint8_t lines = 0;
};

TEST_F(Timer, KeyStartPlaysTheRecordWordForWord) {
  // The first tick sends zero (nothing read yet), then frames 0..75 over and over.
  auto w = tick();
  for (uint16_t v : w) EXPECT_EQ(v, ZERO_WORD);
  for (uint32_t n = 0; n < 200; ++n) {
    w = tick();
    expect_words_near(w, record_words(n % 76), "first cycle", n % 76);
  }
  // The yes: the loop is left after frame 74, and the replay's frame 0 follows it.
  replay_go = 1;
  std::vector<uint32_t> read;   // the frame each tick read
  for (int guard = 0; guard < 200 && replay_state == REPLAY_FIRST_CYCLE; ++guard) {
    tick();
    read.push_back(frame_index - 1);
  }
  ASSERT_EQ(replay_state, REPLAY_PLAYING);
  ASSERT_GE(read.size(), 2u);
  EXPECT_EQ(read[read.size() - 2], 74u);   // the last frame of the loop
  EXPECT_EQ(read.back(), 0u);              // the replay's frame 0 on the starting tick
  // Every tick now sends the record's next frame, scaled by the PT and CT ratios.
  uint32_t k = 0;
  while (replay_state == REPLAY_PLAYING) {
    w = tick();
    expect_words_near(w, record_words(k), "replay", k);
    ++k;
    ASSERT_LT(k, 2000u);
  }
  // 200 ms of record at 0.2631618 ms a tick: the end on replay tick 760, output off.
  EXPECT_EQ(replay_state, REPLAY_END);
  EXPECT_EQ(replay_ticks, 760u);
  EXPECT_EQ(output_enabled, 0);
  w = tick();
  for (uint16_t v : w) EXPECT_EQ(v, ZERO_WORD);
}

TEST_F(Timer, GpsStartHoldsTheCurrentsAndFollowsThePulses) {
  start_mode = START_BY_GPS;
  // Not armed: voltages play, the currents stay at zero even in the fault part of a cycle.
  tick();
  for (int n = 0; n < 76; ++n) {
    const auto w = tick();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(w[size_t(CH_IA + c)], ZERO_WORD);
  }
  tick();   // a reading without a delta bit: settled
  EXPECT_EQ(cts_settled, 1);
  for (int n = 0; n < 20; ++n) tick();
  ASSERT_GT(frame_index, 5u);
  // The second pulse: the loop starts again at frame 0, once per edge.
  set_line(pc::MSR_CTS, true);   // CTS
  tick();
  EXPECT_EQ(frame_index, 1u);
  set_line(pc::MSR_CTS, false);
  tick();
  EXPECT_EQ(frame_index, 2u);   // the second delta came without a settled reading between
  // A minute pulse before arming starts nothing.
  set_line(pc::MSR_RI, true);    // RI
  set_line(pc::MSR_RI, false);   // its trailing edge
  tick();
  EXPECT_EQ(replay_state, REPLAY_FIRST_CYCLE);
  // Armed: the currents join, and the minute pulse starts the replay at frame 0.
  gps_armed = 1;
  tick();
  set_line(pc::MSR_RI, true);
  set_line(pc::MSR_RI, false);
  tick();
  EXPECT_EQ(replay_state, REPLAY_PLAYING);
  EXPECT_EQ(frame_index, 1u);
  uint32_t k = 0;
  std::array<uint16_t, 8> w;
  for (; k < 420; ++k) w = tick();
  expect_words_near(w, record_words(k - 1), "armed replay", k - 1);
  EXPECT_NE(w[CH_IA], ZERO_WORD);
}

TEST_F(Timer, WordsOfSingleFrames) {
  // 155.56 V peak (110 V x root 2) with PT 2 goes out as trunc(55.0 x 32767 / 81.0) + 8000h; the fourth
  // current is never sent; a value past the full scale is sent at it.
  pt_ratio = 2.0f;
  ct_ratio = 1.0f;
  ReplayFrame f{};
  f[0] = 155.56349f;    // Ua
  f[3] = -155.56349f;   // Ux
  f[4] = 7.0710678f;    // Ia: 5 A
  f[7] = 20.0f;         // fourth current
  f[5] = 100.0f;        // Ib beyond 30 A
  store_frames({f, f, f});
  first_cycle_frames = 2;
  tick();
  const auto w = tick();
  EXPECT_EQ(w[CH_UA], uint16_t(int(std::trunc(55.0 * 32767 / 81.0)) + 0x8000));
  EXPECT_EQ(w[CH_UX], uint16_t(0x8000 - int(std::trunc(55.0 * 32767 / 81.0))));
  EXPECT_EQ(w[CH_IA], uint16_t(int(std::trunc(5.0f * 32767.0f / 30.0f)) + 0x8000));
  EXPECT_EQ(w[CH_IB], uint16_t(0xFFFF));
  EXPECT_EQ(w[CH_SPARE], ZERO_WORD);
  // Every latch of the replay carries both range bits.
  EXPECT_EQ(bench::test_set()->latch() & 0x06, 0x06);
}

TEST_F(Timer, HighCurrentSecondsCountTheCurrentOverTheSecond) {
  // The guard takes the r.m.s. of the currents sent over each second. 3800 frames are 50
  // whole cycles, so a sine's phase at the seconds' tick is the same every second: the
  // count must not depend on it.
  ct_ratio = 1.0f;
  const double r2 = std::sqrt(2.0);
  const struct {
    const char* what;
    double rms;     // of the sine, A
    double dc;      // A
    double phase;   // degrees at the frame read on each second's tick
    int slot;       // of the frame: 4 Ia, 5 Ib, 6 Ic
    int16_t mode;
    int seconds;   // high-current seconds after 3 s
  } cases[] = {
      {"15 A crossing zero at the seconds' tick", 15.0, 0.0, 0.0, 4, START_BY_KEY, 3},
      {"15 A at its negative peak at the seconds' tick", 15.0, 0.0, 270.0, 4, START_BY_KEY, 3},
      {"11 A on Ic at its positive peak", 11.0, 0.0, 90.0, 6, START_BY_KEY, 3},
      {"9 A with a peak of 12.7 A", 9.0, 0.0, 90.0, 4, START_BY_KEY, 0},
      {"a direct current of 12 A on Ib", 0.0, 12.0, 0.0, 5, START_BY_KEY, 3},
      {"15 A held back before the GPS arming", 15.0, 0.0, 90.0, 4, START_BY_GPS, 0},
  };
  for (const auto& c : cases) {
    const int slot = c.slot;
    std::vector<ReplayFrame> frames(3800);
    for (int k = 0; k < 3800; ++k) {
      ReplayFrame f{};
      // Frame 3799 is read on the 3800th tick of each second.
      const double w = 2.0 * M_PI * 50.0 * (k - 3799) / 3800.0 + c.phase * M_PI / 180.0;
      f[size_t(slot)] = float(c.dc + c.rms * r2 * std::sin(w));
      frames[size_t(k)] = f;
    }
    store_frames(frames);
    first_cycle_frames = 3800;
    start_mode = c.mode;
    gps_armed = 0;
    replay_state = REPLAY_FIRST_CYCLE;
    frame_index = 0;
    frame_address = FRAME_STORE_BASE;
    current_check_ticks = 0;
    high_current_seconds = 0;
    for (int s = 0; s < 4; ++s) output_currents[size_t(s)] = 0.0f;
    for (int n = 0; n < 3 * 3800 + 1; ++n) tick();
    EXPECT_EQ(high_current_seconds, c.seconds) << c.what;
    // What the monitor limits by: the second's r.m.s. of the current that was sent.
    const double sent = c.mode == START_BY_GPS ? 0.0 : std::sqrt(c.rms * c.rms + c.dc * c.dc);
    EXPECT_NEAR(second_rms_currents[size_t(slot - 4)], sent, 0.01) << c.what;
  }
}

}   // namespace
