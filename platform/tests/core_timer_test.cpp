// The interval timer and the interrupt controller as programs drive them through ports.
#include <atomic>

#include "core_test_support.h"

namespace {

using core_test::CoreTest;

std::atomic<int> isr_calls{0};
void counting_isr() {
  ++isr_calls;
  pc::out_port(0x20, 0x20);
}
void isr_without_eoi() { ++isr_calls; }

void program_divisor(uint8_t lo, uint8_t hi) {
  pc::out_port(0x43, 0x36);
  pc::out_port(0x40, lo);
  pc::out_port(0x40, hi);
}

class Timer : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    isr_calls = 0;
  }
};

TEST_F(Timer, RateFollowsTheDivisorWrittenToThePorts) {
  struct Case {
    uint8_t lo, hi;
    uint32_t divisor;
    double hz;
  } cases[] = {
      {0x3A, 0x01, 314, 3799.936},   // the sample timer
      {0xFF, 0xFF, 65535, 18.2068},  // its stop sequence
      {0x00, 0x00, 65536, 18.2065},  // 0 counts as 65536 (the BIOS rate)
  };
  for (const auto& c : cases) {
    program_divisor(c.lo, c.hi);
    EXPECT_EQ(pc::pit_divisor(), c.divisor);
    EXPECT_NEAR(pc::pit_rate_hz(), c.hz, 0.001);
  }
  // The divisor changes only when its high byte has been written.
  pc::out_port(0x43, 0x36);
  pc::out_port(0x40, 0x10);
  EXPECT_EQ(pc::pit_divisor(), 65536u);
}

TEST_F(Timer, VirtualTicksFallAtTheRateAndRepeat) {
  pc::set_vector(8, counting_isr);
  program_divisor(0x3A, 0x01);
  uint64_t t0 = pc::now_ns();
  pc::delay(1000);
  // Ticks at k * 314 / 1193180 s: 3799 of them in the first second.
  EXPECT_EQ(isr_calls.load(), 3799);
  EXPECT_EQ(pc::now_ns() - t0, 1'000'000'000u);
  // Poll points add the fixed quantum; the tick count goes on from there exactly.
  for (int i = 0; i < 50'000; ++i) pc::poll_point();
  EXPECT_EQ(pc::now_ns() - t0, 1'000'000'000u + 50'000 * pc::virtual_quantum_ns());
  EXPECT_EQ(isr_calls.load(), 7599);   // 2 s: 7599.87 periods
  EXPECT_EQ(pc::ticks_lost(), 0u);
}

TEST_F(Timer, UnacknowledgedTickHoldsOneAndLosesTheRest) {
  pc::set_vector(8, isr_without_eoi);
  program_divisor(0x3A, 0x01);
  pc::delay(3);   // 11 periods: one delivered, one held, nine lost
  EXPECT_EQ(isr_calls.load(), 1);
  EXPECT_EQ(pc::ticks_lost(), 9u);
  // The EOI lets the held tick in at the next time step.
  pc::out_port(0x20, 0x20);
  pc::poll_point();
  EXPECT_EQ(isr_calls.load(), 2);
  EXPECT_EQ(pc::ticks_delivered(), 2u);
}

TEST_F(Timer, TicksWhileDisabledAreHeldUntilEnable) {
  pc::set_vector(8, counting_isr);
  program_divisor(0x3A, 0x01);
  pc::disable();
  pc::disable();
  for (int i = 0; i < 100; ++i) pc::in_port(0x379);   // 2 ms of port reads
  EXPECT_EQ(isr_calls.load(), 0);
  pc::enable();   // still disabled: nesting is counted
  EXPECT_EQ(isr_calls.load(), 0);
  pc::enable();
  EXPECT_EQ(isr_calls.load(), 1);   // the held tick runs at once
  EXPECT_EQ(pc::ticks_lost(), 6u);  // 7 fell due in those 2 ms
}

TEST_F(Timer, BiosHandlerCountsTicksAndAcknowledges) {
  // A program's routine chains to the BIOS handler instead of sending the EOI.
  static uint32_t before;
  before = pc::bios_tick_count();
  pc::InterruptHandler saved = pc::get_vector(8);
  EXPECT_EQ(saved, &pc::bios_tick_handler);
  static pc::InterruptHandler chained;
  chained = saved;
  pc::set_vector(8, [] { pc::call_as_interrupt(chained); });
  program_divisor(0x3A, 0x01);
  pc::delay(10);
  EXPECT_EQ(pc::bios_tick_count() - before, 37u);
  EXPECT_EQ(pc::ticks_lost(), 0u);
  EXPECT_FALSE(pc::core::pic_in_service());
}

TEST_F(Timer, BenchEventsRunInTimeOrderWithTicks) {
  static std::vector<std::string> order;
  order.clear();
  pc::set_vector(8, [] {
    order.push_back("tick@" + std::to_string(pc::now_ns()));
    pc::out_port(0x20, 0x20);
  });
  uint64_t t0 = pc::now_ns();
  program_divisor(0x3A, 0x01);   // ticks at t0 + 263162 ns, + 526324 ns, ...
  pc::schedule_at(t0 + 400'000, [] { order.push_back("event@" + std::to_string(pc::now_ns())); });
  pc::schedule_at(t0 + 100'000, [] { order.push_back("event@" + std::to_string(pc::now_ns())); });
  pc::delay(0);
  for (int i = 0; i < 30; ++i) pc::poll_point();   // 600 us
  std::vector<std::string> want = {
      "event@" + std::to_string(t0 + 100'000), "tick@" + std::to_string(t0 + 263'162),
      "event@" + std::to_string(t0 + 400'000), "tick@" + std::to_string(t0 + 526'324)};
  EXPECT_EQ(order, want);
}

}  // namespace
