// qa-rcl on the bench: ten trip-reclose shots, a transient fault, and a three-phase trip
// contact, each against the relay model, the times checked against the bench.
#include <gtest/gtest.h>

#include "rcl_scenario_support.h"

using namespace rcl_test;
using ws_test::log_times;

namespace {

#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-rcl")) \
  GTEST_FAIL() << "qa-rcl is not in " << bench::bench_dir()

void expect_program_time(double program_ms, double bench_ms, const std::string& what) {
  EXPECT_GE(program_ms, bench_ms + 2 * TICK_MS - 0.01) << what;
  EXPECT_LE(program_ms, bench_ms + 3 * TICK_MS + 0.01) << what;
}

std::string saving_run() { return ws_test::run_script({}); }

TEST(Shots, TenShotsAreRecordedAndAgreeWithTheBench) {
  NEED_PROGRAM();
  std::map<std::string, std::string> keys = {{"recloser.shots", "10"}};
  for (int k = 1; k <= 10; ++k) keys["recloser.dead_time" + std::to_string(k)] = "0.2";
  auto r = run_rcl(saving_run(), crc(), relay(keys));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.log_contains("relay", "reclose shot=10")) << r.log_text;
  EXPECT_TRUE(r.log_contains("relay", "lockout"));
  const auto a = bench_times(r, 'A'), rc = bench_times(r, 'R');
  ASSERT_EQ(a.size(), 11u);
  ASSERT_EQ(rc.size(), 10u);
  const auto b = bench_times(r, 'B'), c = bench_times(r, 'C');
  ASSERT_EQ(b.size(), 10u);
  ASSERT_EQ(c.size(), 10u);
  const auto shots = report_shots(r.read_file("REPORT/qa-rcl-1.rpt"));
  ASSERT_EQ(shots.size(), 10u);
  for (size_t n = 0; n < 10; ++n) {
    const std::string shot = "shot " + std::to_string(n + 1);
    expect_program_time(shots[n][0], a[n], shot + " trip A");
    if (n > 0) {
      expect_program_time(shots[n][1], b[n - 1], shot + " trip B");
      expect_program_time(shots[n][2], c[n - 1], shot + " trip C");
    }
    expect_program_time(shots[n][3], rc[n], shot + " reclose");
  }
}

TEST(Shots, TransientFaultEndsAfterTheFirstReclose) {
  NEED_PROGRAM();
  auto r = run_rcl(saving_run(), crc({{10, "0"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The load follows the reclose: the relay sees no fault again.
  EXPECT_TRUE(r.log_contains("relay", "reclose shot=1"));
  EXPECT_FALSE(r.log_contains("relay", "sotf")) << r.log_text;
  const auto shots = report_shots(r.read_file("REPORT/qa-rcl-1.rpt"));
  ASSERT_EQ(shots.size(), 10u);
  expect_program_time(shots[0][0], bench_times(r, 'A').at(0), "trip A");
  expect_program_time(shots[0][3], bench_times(r, 'R').at(0), "reclose");
  for (size_t n = 1; n < 10; ++n)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(shots[n][size_t(k)], -1) << "row " << n + 1;
  EXPECT_NE(r.read_file("REPORT/qa-rcl-1.rpt").find("正向故障，瞬时故障"), std::string::npos);
}

TEST(Shots, ThreePhaseTripContactCStampsAndOpensEveryPhase) {
  NEED_PROGRAM();
  // Only C is wired, as the three-phase trip contact; the relay trips three-pole.
  auto r = run_rcl(saving_run(), crc({{32, "0"}, {33, "0"}, {34, "2"}}),
                   relay({{"trip.single_pole", "off"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The program opened all three phases: the relay saw every current go.
  EXPECT_TRUE(r.log_contains("relay", "open ABC shot=1")) << r.log_text;
  const auto c = bench_times(r, 'C'), rc = bench_times(r, 'R');
  ASSERT_EQ(c.size(), 4u);
  ASSERT_EQ(rc.size(), 3u);
  const auto shots = report_shots(r.read_file("REPORT/qa-rcl-1.rpt"));
  ASSERT_EQ(shots.size(), 10u);
  for (size_t n = 0; n < 4; ++n) {
    const std::string shot = "shot " + std::to_string(n + 1);
    for (int k = 0; k < 3; ++k) expect_program_time(shots[n][size_t(k)], c[n], shot);
    if (n < 3) expect_program_time(shots[n][3], rc[n], shot + " reclose");
  }
  EXPECT_EQ(shots[3][3], -1);
}

// The relay holds its reclose contact 100 to 500 ms: each closing is one reclose, its
// release none, and only a reclose brings the fault back.
TEST(Shots, AReclosePulseCountsOnceHoweverLongItIsHeld) {
  NEED_PROGRAM();
  for (const char* pulse : {"0.1", "0.3", "0.5"}) {
    auto r = run_rcl(saving_run(), crc(), relay({{"recloser.pulse", pulse}}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto rc = bench_times(r, 'R');
    ASSERT_EQ(rc.size(), 3u) << "pulse " << pulse << "\n" << r.log_text;
    // The relay started once for the fault and once for each reclose onto it.
    EXPECT_EQ(log_times(r, "relay", "start cause=").size(), 4u) << "pulse " << pulse;
    const auto shots = report_shots(r.read_file("REPORT/qa-rcl-1.rpt"));
    ASSERT_EQ(shots.size(), 10u);
    for (size_t n = 0; n < 3; ++n)
      expect_program_time(shots[n][3], rc[n],
                          std::string("pulse ") + pulse + " reclose " + std::to_string(n + 1));
    // The fourth trip is final: no reclose, and nothing after it.
    EXPECT_EQ(shots[3][3], -1) << "pulse " << pulse;
    for (size_t n = 4; n < 10; ++n)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(shots[n][size_t(k)], -1) << "pulse " << pulse << " row " << n + 1;
  }
}

}   // namespace
