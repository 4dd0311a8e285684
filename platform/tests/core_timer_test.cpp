// The interval timer and the interrupt controller as programs drive them through ports.
#include <atomic>
#include <map>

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
      {0x3A, 0x01, 314, 3799.936},    // the sample timer
      {0xFF, 0xFF, 65535, 18.2068},   // its stop sequence
      {0x00, 0x00, 65536, 18.2065},   // 0 counts as 65536 (the BIOS rate)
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
  EXPECT_EQ(isr_calls.load(), 1);    // the held tick runs at once
  EXPECT_EQ(pc::ticks_lost(), 6u);   // 7 fell due in those 2 ms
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

}   // namespace

namespace {

// The real-time driver on a machine of the test's own: time passes only when the driver
// sleeps or waits for the CPU, so each case is exact. Ticks at divisor 314 fall due at
// 263162, 526324, 789486, 1052649, ... ns (k * 314 / 1193180 s).
struct FakeMachine : pc::core::TimerPort {
  uint64_t t = 0, end = 0;
  bool fresh = true;
  std::map<int, uint64_t> late_wake;   // sleep number (1-based) -> ns it wakes late
  uint64_t every_wake_late = 0;
  uint64_t cli_from = 0, cli_to = 0;   // the foreground holds interrupts in [from, to)
  int sleeps = 0;
  struct Delivery {
    uint64_t due, at;
  };
  std::vector<Delivery> delivered;
  struct Gap {
    uint64_t n, first_due, at;
    bool operator==(const Gap& o) const {
      return n == o.n && first_due == o.first_due && at == o.at;
    }
  };
  std::vector<Gap> gaps;

  uint64_t now() override { return t; }
  void sleep_until(uint64_t u) override {
    t = std::max(t, u) + every_wake_late;
    auto it = late_wake.find(++sleeps);
    if (it != late_wake.end()) t += it->second;
  }
  bool schedule_changed(uint64_t& base, uint32_t& div) override {
    if (!fresh) return false;
    fresh = false;
    base = 0;
    div = 314;
    return true;
  }
  bool try_cpu(int ms) override {
    if (t < cli_from || t >= cli_to) return true;
    t = std::min(t + uint64_t(ms) * 1'000'000, cli_to);
    return t >= cli_to;
  }
  void release_cpu() override {}
  bool stopping() override { return t >= end; }
  void deliver(uint64_t due) override { delivered.push_back({due, t}); }
  void lost(uint64_t n, uint64_t first_due, uint64_t at) override {
    gaps.push_back({n, first_due, at});
  }
};

TEST(RealTimeDriver, AfterAStallOneTickComesLateAndTheRestAreLost) {
  constexpr uint64_t PERIOD = 263163;   // ns, rounded up
  struct Case {
    const char* what;
    uint64_t end;
    std::map<int, uint64_t> late_wake;
    uint64_t every_wake_late, cli_from, cli_to;
    size_t deliveries;
    std::vector<FakeMachine::Gap> gaps;
    // The late tick (due, delivered at) and the one after it (due, at) when there is a gap.
    FakeMachine::Delivery late, next;
  } cases[] = {
      {"on time", 10'000'000, {}, 0, 0, 0, 37, {}, {}, {}},
      {"each tick 100 us late (less than a period)", 10'000'000, {}, 100'000, 0, 0, 37, {}, {}, {}},
      // The 10th wake 400 us late: tick 10 (due 2631623) then, tick 11 lost, 12 on time.
      {"one wake 1.5 periods late",
       4'000'000,
       {{10, 400'000}},
       0,
       0,
       0,
       14,
       {{1, 2'894'785, 3'031'623}},
       {2'631'623, 3'031'623},
       {3'157'947, 3'157'947}},
      // The process stands still for 2 s at tick 20: one late tick, 7600 lost, then the
      // schedule goes on where it stands (tick 7621), not with a burst of the missed ones.
      {"a 2 s stall",
       2'006'000'000,
       {{20, 2'000'100'000}},
       0,
       0,
       0,
       22,
       {{7600, 5'526'408, 2'005'363'246}},
       {5'263'246, 2'005'363'246},
       {2'005'559'932, 2'005'559'932}},
      // Interrupts held from 1 ms to 3 ms: tick 4 waits for enable(), ticks 5..11 lost.
      {"interrupts held 2 ms",
       4'000'000,
       {},
       0,
       1'000'000,
       3'000'000,
       8,
       {{7, 1'315'811, 3'000'000}},
       {1'052'649, 3'000'000},
       {3'157'947, 3'157'947}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMachine m;
    m.end = c.end;
    m.late_wake = c.late_wake;
    m.every_wake_late = c.every_wake_late;
    m.cli_from = c.cli_from;
    m.cli_to = c.cli_to;
    pc::core::run_real_time_timer(m);
    EXPECT_EQ(m.delivered.size(), c.deliveries);
    EXPECT_EQ(m.gaps, c.gaps);
    // In time order, each tick once, a period apart (never two at once); only the one
    // after a gap is more than a period late.
    size_t late_ones = 0;
    for (size_t i = 0; i < m.delivered.size(); ++i) {
      const auto& d = m.delivered[i];
      EXPECT_GE(d.at, d.due);
      if (d.at - d.due >= PERIOD) {
        ++late_ones;
        ASSERT_FALSE(c.gaps.empty());
        EXPECT_EQ(d.due, c.late.due);
        EXPECT_EQ(d.at, c.late.at);
        ASSERT_LT(i + 1, m.delivered.size());
        EXPECT_EQ(m.delivered[i + 1].due, c.next.due);
        EXPECT_EQ(m.delivered[i + 1].at, c.next.at);
      }
      if (i > 0) {
        const auto& p = m.delivered[i - 1];
        EXPECT_GT(d.due, p.due);
        if (p.at - p.due < PERIOD) {
          EXPECT_GE(d.at - p.at, PERIOD - 1) << "tick " << i;
        }
      }
    }
    EXPECT_EQ(late_ones, c.gaps.size());
  }
}

// A gap is counted in the layer's lost ticks and logged in the bench log: when, how many.
TEST_F(Timer, TickGapIsCountedAndLogged) {
  uint64_t before = pc::ticks_lost();
  pc::core::count_lost_ticks(7600, 5'526'408, 2'005'363'246);
  EXPECT_EQ(pc::ticks_lost(), before + 7600);
  std::string log = core_test::read_file(core_test::work_dir() + "/bench.log");
  EXPECT_NE(log.find("pic tick gap at 5.526 ms: 7600 ticks lost (1999.837 ms), one delivered late"),
            std::string::npos);
}

}   // namespace
