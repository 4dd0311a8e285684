// The port protocol as the bus sees it: one tick of the timer routine, the input scan
// of both groups, the latch of show_outputs, the sample timer and the BIOS chaining.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "frame.h"
#include "frame_test_support.h"
#include "pc/pc.h"

namespace {

// A test set of our own on 378h..37Ah: the status port reads `status`.
struct FakeTestSet : pc::PortDevice {
  uint8_t status = 0xFF;
  uint8_t read(uint16_t port) override { return port == 0x379 ? status : 0xFF; }
  void write(uint16_t, uint8_t) override {}
};

OutputSet test_live{};

// A timer routine built from the frame's skeleton, as a program writes it.
void test_timer_isr() {
  timer_tick_begin();
  begin_frame();
  if (output_enabled) sine_channel_words(test_live, sample_phase(50.0));
  clock_out_frame();
  advance_output_counters(test_live);
  timer_tick_end();
}

int bios_calls = 0;
void fake_bios_handler() {
  ++bios_calls;
  pc::out_port(0x20, 0x20);
}

using Log = std::vector<pc::PortAccess>;

void expect_latch(Log& log, uint8_t byte) {
  log.push_back({true, 0x378, byte});
  log.push_back({true, 0x37A, 8});
  log.push_back({true, 0x37A, 0});
}

void expect_frame(Log& log, const SampleFrame& words) {
  log.push_back({true, 0x37A, 0});
  for (uint16_t w : words) {
    for (uint8_t b : {uint8_t(w >> 8), uint8_t(w & 0xFF)}) {
      log.push_back({true, 0x378, b});
      log.push_back({true, 0x37A, 6});
      log.push_back({true, 0x37A, 4});
      log.push_back({true, 0x37A, 0});
    }
  }
  log.push_back({true, 0x37A, 0});
  log.push_back({true, 0x37A, 1});
}

// One tick: status read, latch, frame, end of interrupt.
Log expected_tick(uint8_t status, uint8_t latch, const SampleFrame& words) {
  Log log;
  log.push_back({false, 0x379, status});
  expect_latch(log, latch);
  expect_frame(log, words);
  log.push_back({true, 0x20, 0x20});
  return log;
}

std::string describe(const Log& log) {
  std::string s;
  char item[32];
  for (const auto& a : log) {
    std::snprintf(item, sizeof item, "%s %03X %02X\n", a.write ? "out" : "in ", a.port, a.value);
    s += item;
  }
  return s;
}

Log run_tick() {
  pc::start_port_capture();
  pc::call_as_interrupt(test_timer_isr);
  return pc::stop_port_capture();
}

class FramePorts : public ::testing::Test {
 protected:
  FakeTestSet test_set;
  void SetUp() override {
    frame_test::start_pc();
    frame_test::reset_frame_state();
    pc::register_device(0x378, 0x37A, &test_set);
    test_live = OutputSet{};
  }
  void TearDown() override {
    stop_sample_timer();
    pc::unregister_device(&test_set);
  }
};

constexpr SampleFrame ZERO_FRAME = {0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000};

TEST_F(FramePorts, TickWithOutputDisabledClocksZeroFrameAndAlternatesGroups) {
  test_live.voltages[0] = {57.7f, 0.0f};
  test_live.currents[0] = {5.0f, 0.0f};
  Log first = run_tick();
  EXPECT_EQ(describe(first), describe(expected_tick(0xFF, 0x01, ZERO_FRAME)));
  Log second = run_tick();
  EXPECT_EQ(describe(second), describe(expected_tick(0xFF, 0x00, ZERO_FRAME)));
  // Output disabled: the counters stand still.
  EXPECT_EQ(output_ticks, 0);
  EXPECT_EQ(current_check_ticks, 0);
}

TEST_F(FramePorts, TickWithOutputEnabledSendsWordsAndRangeOnNextLatch) {
  // Phase 0 (counters at 0): a channel at 90 degrees is at its peak.
  test_live.voltages[0] = {80.0f, 90.0f};    // exactly 80 V: range stays 0
  test_live.voltages[1] = {80.01f, 90.0f};   // above 80 V: range 6
  test_live.voltages[2] = {90.0f, 90.0f};    // sent as 81 V full scale
  test_live.currents[0] = {35.0f, 90.0f};    // sent as 30 A full scale
  test_live.currents[1] = {35.0f, -90.0f};   // truncated toward zero: 0002h, not 0001h
  test_live.currents[2] = {5.0f, 90.0f};
  test_live.ux = {0.0f, 0.0f};
  outputs_on = 1;
  output_enabled = 1;
  const SampleFrame words = {0xFE6A, 0xFE6E, 0xFFFE, 0xFFFE, 0x0002, 0x9555, 0x8000, 0x8000};
  Log first = run_tick();
  // The latch of this tick still carries the range of the tick before (none).
  EXPECT_EQ(describe(first), describe(expected_tick(0xFF, 0xF1, words)));
  EXPECT_EQ(range_bits, 6);
  EXPECT_EQ(output_ticks, 1);

  // Only 80.0 V: the next tick's latch carries 6, the one after it 0.
  test_live.voltages[1] = {80.0f, 90.0f};
  test_live.voltages[2] = {80.0f, 90.0f};
  Log second = run_tick();
  ASSERT_GE(second.size(), 2u);
  EXPECT_EQ(second[1].value, 0xF0 | 6 | 0);
  EXPECT_EQ(range_bits, 0);
  Log third = run_tick();
  ASSERT_GE(third.size(), 2u);
  EXPECT_EQ(third[1].value, 0xF0 | 0 | 1);
}

TEST_F(FramePorts, ScanInputsReadsBothGroupsFromTheStatusBits) {
  struct Case {
    uint8_t status;
    std::array<int16_t, 4> states;   // A B C R (or a b c r)
  };
  // A/a bit 3, B/b bit 4, C/c bit 5 active low; R/r bit 7 active high.
  const Case cases[] = {
      {0x00, {1, 1, 1, 0}}, {0xB8, {0, 0, 0, 1}},
      {0x90, {1, 0, 1, 1}}, {0x47, {1, 1, 1, 0}},   // the other bits mean nothing
      {0x28, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    for (int group = 0; group < 2; ++group) {
      SCOPED_TRACE(testing::Message() << "status " << int(c.status) << " group " << group);
      frame_test::reset_frame_state();
      input_group = int16_t(group);
      outputs_on = 1;
      range_bits = 6;
      test_set.status = c.status;
      pc::start_port_capture();
      scan_inputs();
      Log log = pc::stop_port_capture();
      Log expected;
      expected.push_back({false, 0x379, c.status});
      expect_latch(expected, uint8_t(0xF0 | 6 | (1 - group)));
      EXPECT_EQ(describe(log), describe(expected));
      EXPECT_EQ(input_group, 1 - group);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(input_states[4 * group + k], c.states[k]) << "input " << 4 * group + k;
        EXPECT_EQ(input_states[4 * (1 - group) + k], 0) << "other group untouched";
      }
    }
  }
}

TEST_F(FramePorts, ShowOutputsLatchKeepsTheGroupOfTheNextScan) {
  struct Case {
    int16_t outputs, group;
    uint8_t range, latch;
  };
  const Case cases[] = {{0, 0, 0, 0x00}, {1, 0, 0, 0xF0}, {1, 1, 6, 0xF7}, {0, 1, 6, 0x07}};
  for (const Case& c : cases) {
    outputs_on = c.outputs;
    input_group = c.group;
    range_bits = c.range;
    pc::start_port_capture();
    show_outputs();
    Log log = pc::stop_port_capture();
    Log expected;
    expect_latch(expected, c.latch);
    EXPECT_EQ(describe(log), describe(expected));
    EXPECT_EQ(input_group, c.group);
  }
}

TEST_F(FramePorts, SampleTimerProgramsThePitAndGivesTheVectorBack) {
  pc::set_vector(8, fake_bios_handler);
  program_hooks.timer_isr = test_timer_isr;
  pc::start_port_capture();
  start_sample_timer();
  Log start = pc::stop_port_capture();
  EXPECT_EQ(describe(start),
            describe(Log{{true, 0x43, 0x36}, {true, 0x40, 0x3A}, {true, 0x40, 0x01}}));
  EXPECT_EQ(pc::get_vector(8), &test_timer_isr);
  EXPECT_EQ(pc::pit_divisor(), 314u);

  // Starting twice must not take our own routine for the BIOS handler.
  start_sample_timer();
  EXPECT_EQ(saved_timer_vector, &fake_bios_handler);

  pc::start_port_capture();
  stop_sample_timer();
  Log stop = pc::stop_port_capture();
  EXPECT_EQ(describe(stop),
            describe(Log{{true, 0x43, 0x36}, {true, 0x40, 0xFF}, {true, 0x40, 0xFF}}));
  EXPECT_EQ(pc::get_vector(8), &fake_bios_handler);
  pc::set_vector(8, pc::bios_tick_handler);
}

TEST_F(FramePorts, BiosHandlerIsChainedEvery209TicksInsteadOfTheEoi) {
  saved_timer_vector = fake_bios_handler;
  bios_calls = 0;
  int eoi_writes = 0;
  auto tick = [&] {
    Log log = run_tick();
    for (const auto& a : log) eoi_writes += a.write && a.port == 0x20;
  };
  for (int i = 0; i < 208; ++i) tick();
  EXPECT_EQ(bios_calls, 0);
  EXPECT_EQ(eoi_writes, 208);
  EXPECT_EQ(chain_ticks, 208);
  tick();   // 209 x 0.26316 ms = 55.0 ms >= 54.93 ms
  EXPECT_EQ(bios_calls, 1);
  EXPECT_EQ(eoi_writes, 209);   // the one of this tick came from the BIOS handler
  EXPECT_EQ(chain_ticks, 0);
  for (int i = 0; i < 209; ++i) tick();
  EXPECT_EQ(bios_calls, 2);
  EXPECT_EQ(eoi_writes, 418);
}

TEST_F(FramePorts, OneSecondOfSampleTimerOnTheLayer) {
  // The layer delivers the ticks; every one must be acknowledged (EOI or the BIOS
  // handler), or ticks are held and lost.
  program_hooks.timer_isr = test_timer_isr;
  uint64_t delivered = pc::ticks_delivered(), lost = pc::ticks_lost();
  uint32_t bios = pc::bios_tick_count();
  start_sample_timer();
  output_enabled = 1;
  pc::delay(1000);
  output_enabled = 0;
  stop_sample_timer();
  EXPECT_EQ(pc::ticks_lost(), lost);
  EXPECT_NEAR(double(pc::ticks_delivered() - delivered), 3800.0, 2.0);
  EXPECT_NEAR(double(read_output_tick_count()), 3800.0, 2.0);
  EXPECT_EQ(pc::bios_tick_count() - bios, 18u);   // every 209 ticks = 55.0 ms
  EXPECT_EQ(pc::get_vector(8), &pc::bios_tick_handler);
}

TEST_F(FramePorts, ATestsOutputStartsWithThreeSecondsOfZeroFramesAndTheRunningLamp) {
  if (!pc::gfx::graphics_open()) open_graphics();
  program_hooks.timer_isr = test_timer_isr;
  test_live.currents = {Phasor{5.0f, 0.0f}, Phasor{5.0f, -120.0f}, Phasor{5.0f, 120.0f}};
  output_enabled = 1;   // as a test before may have left it
  const uint64_t delivered = pc::ticks_delivered();

  start_test_output();

  EXPECT_EQ(test_running, 1);
  EXPECT_TRUE(sample_timer_running());
  EXPECT_EQ(output_enabled, 0);
  EXPECT_NEAR(double(pc::ticks_delivered() - delivered), 3.0 * TICKS_PER_SECOND, 3.0);
  // The output counters stand still while the output is disabled: no tick sent a set.
  EXPECT_EQ(read_output_tick_count(), 0u);
  // The running lamp is drawn lit.
  auto lamp = [] {
    std::vector<uint8_t> pixels;
    const uint8_t* fb = pc::gfx::framebuffer();
    for (int y = lamp_layout.running_y; y <= lamp_layout.running_y + RUNNING_LAMP_HEIGHT; ++y)
      for (int x = RUNNING_LAMP_X1; x <= RUNNING_LAMP_X2; ++x)
        pixels.push_back(fb[y * pc::gfx::WIDTH + x]);
    return pixels;
  };
  const auto shown = lamp();
  const auto draw_lamp = [](int on) {
    draw_switch(RUNNING_LAMP_X1, lamp_layout.running_y, RUNNING_LAMP_X2,
                lamp_layout.running_y + RUNNING_LAMP_HEIGHT, on);
  };
  draw_lamp(0);
  EXPECT_FALSE(lamp() == shown);
  draw_lamp(1);
  EXPECT_TRUE(lamp() == shown);
}

TEST(FrameTimer, TickPeriodAndDelayRule) {
  EXPECT_EQ(sample_timer_divisor(313), 314);
  EXPECT_EQ(sample_timer_divisor(314), 314);
  EXPECT_NEAR(compute_tick_period_ms(), 0.26316231, 1e-8);
  struct Case {
    double seconds;
    uint32_t ticks;
  };
  const Case cases[] = {{0.0, 1}, {0.1, 380}, {1.0, 3800}, {-0.2, 1}, {1e12, 0xFFFFFFFFu}};
  for (const Case& c : cases) EXPECT_EQ(delay_ticks(c.seconds), c.ticks) << c.seconds;
}

TEST(FrameTimer, OutputAndHighCurrentCounters) {
  frame_test::reset_frame_state();
  output_enabled = 1;
  struct Case {
    float current;
    bool at_level;
    uint16_t start, after_one_second;
  };
  const Case cases[] = {
      {10.01f, false, 0, 1},
      {10.0f, false, 2, 1},
      {10.0f, false, 0, 0},   // never below 0
      {10.0f, true, 0, 1},    // counted at 10 A
  };
  for (const Case& c : cases) {
    high_current_seconds = c.start;
    current_check_ticks = 0;
    output_ticks = 0;
    output_seconds = 0;
    for (int i = 0; i < 3799; ++i) advance_output_counters(0.0f, c.current, 0.0f, c.at_level);
    EXPECT_EQ(high_current_seconds, c.start);
    EXPECT_EQ(output_ticks, 3799);
    advance_output_counters(0.0f, c.current, 0.0f, c.at_level);
    EXPECT_EQ(high_current_seconds, c.after_one_second) << c.current;
    EXPECT_EQ(output_ticks, 0);
    EXPECT_EQ(output_seconds, 1);
    EXPECT_EQ(read_output_tick_count(), 3800u);
  }
  output_enabled = 0;
  advance_output_counters(20.0f, 20.0f, 20.0f);
  EXPECT_EQ(output_ticks, 0);
}

// In the real-time modes the timer routine runs on its own thread while the foreground
// starts and stops a delay counter (the output delay). A stop must hold: the routine may
// never step a counter that the foreground has just set to 0.
TEST(FrameTimer, StoppedDelayCounterStaysStoppedWhileTheTimerRuns) {
  Shared<uint32_t> counter{0};
  std::atomic<uint64_t> passes{0};
  std::atomic<bool> done{false};
  std::thread timer([&] {
    while (!done.load()) {
      advance_delay_counter(counter);
      passes.fetch_add(1);
    }
  });
  int restarted = 0;
  for (int i = 0; i < 2000; ++i) {
    counter = 1;
    while (counter < 3) {
    }
    counter = 0;
    const uint64_t seen = passes.load();
    while (passes.load() < seen + 2) {
    }
    if (counter != 0) ++restarted;
  }
  done = true;
  timer.join();
  EXPECT_EQ(restarted, 0);
}

TEST(FrameTimer, InstantWordsNeverWrap) {
  struct Case {
    double value;
    uint16_t word;
  };
  const Case cases[] = {{45.0, 0xFFFF}, {-45.0, 0x0001}, {30.0, 0xFFFF},
                        {0.0, 0x8000},  {15.0, 0xBFFF},  {-15.0, 0x4001}};
  for (const Case& c : cases) EXPECT_EQ(instant_word(c.value, 30.0f), c.word) << c.value;
}

}   // namespace
