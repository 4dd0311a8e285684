// qa-ws on the bench: the timing of the run variants, checked against the bench log: a
// three-phase-trip contact, trip and close delays, a transient fault, a fault conversion,
// a start by contact r, and output delays before and after the fault start.
//
// A program time lies 2 to 3 ticks after the bench's contact time minus its relay start
// (see ws_scenario_test.cpp); spans between bench events are compared within a tick or two.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

#define NEED_PROGRAM()                                        \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-ws")) \
  GTEST_FAIL() << "qa-ws is not in " << bench::bench_dir()

std::vector<double> times_of(const bench::ScenarioResult& r) {
  const auto dfg = lines_of(r.read_file("REPORT/qa-ws-1.dfg"));
  std::vector<double> t;
  if (dfg.size() != 200) return t;
  for (int i = 0; i < 11; ++i) t.push_back(std::atof(dfg[size_t(97 + i)].c_str()));
  return t;
}

double first(const std::vector<double>& v, size_t nth = 0) {
  return v.size() > nth ? v[nth] : -1e9;
}

double relay_start(const bench::ScenarioResult& r, size_t nth = 0) {
  return first(log_times(r, "relay", "start cause="), nth);
}

double since_start(const bench::ScenarioResult& r, const std::string& input, size_t nth = 0) {
  return first(log_times(r, "testset", "input " + input), nth) - relay_start(r);
}

void expect_program_time(double program_ms, double bench_ms, const char* what) {
  EXPECT_GE(program_ms, bench_ms + 2 * TICK_MS - 0.01) << what;
  EXPECT_LE(program_ms, bench_ms + 3 * TICK_MS + 0.01) << what;
}

std::string report_line(const bench::ScenarioResult& r, size_t index) {
  const auto rpt = lines_of(r.read_file("REPORT/qa-ws-1.rpt"));
  return rpt.size() > index ? rpt[index] : std::string();
}

std::string right66(const char* format, double v) {
  char line[64], out[96];
  std::snprintf(line, sizeof line, format, v);
  std::snprintf(out, sizeof out, "%66s", line);
  return out;
}

TEST(Timing, ThreePhaseTripContactStampsAllPhases) {
  NEED_PROGRAM();
  auto r = run_ws(run_script({}), crc({{32, "2"}, {33, "0"}, {34, "0"}}),
                  relay({{"trip.single_pole", "off"}, {"recloser.three_pole", "on"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.log_contains("relay", "trip ABC zone=1"));
  const auto t = times_of(r);
  ASSERT_EQ(t.size(), 11u);
  expect_program_time(t[0], since_start(r, "A closed"), "trip A");
  EXPECT_EQ(t[1], t[0]);
  EXPECT_EQ(t[2], t[0]);
  // All three phases opened at once: the relay sees them open together.
  EXPECT_TRUE(r.log_contains("relay", "open ABC"));
  expect_program_time(t[3], since_start(r, "R closed"), "reclose");
}

TEST(Timing, TripAndCloseDelaysHoldTheBreaker) {
  NEED_PROGRAM();
  auto plain = run_ws(run_script({}));
  auto delayed = run_ws(run_script({}), crc({{18, "0.040000"}, {19, "0.050000"}}));
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  ASSERT_EQ(delayed.exit_code, 0) << delayed.err;
  // The phase opens 40 ms after its trip: the relay sees it open 40 ms later than without.
  auto open_after_trip = [](const bench::ScenarioResult& r) {
    return first(log_times(r, "relay", "open A")) -
           first(log_times(r, "testset", "input A closed"));
  };
  EXPECT_NEAR(open_after_trip(delayed) - open_after_trip(plain), 40.0, 2 * TICK_MS + 0.01);
  // The reclosed state goes out 50 ms after the reclose contact.
  auto restart_after_reclose = [](const bench::ScenarioResult& r) {
    return relay_start(r, 1) - first(log_times(r, "testset", "input R closed"));
  };
  EXPECT_NEAR(restart_after_reclose(delayed) - restart_after_reclose(plain), 50.0,
              2 * TICK_MS + 0.01);
  // The report's delay lines count the trip and close delays out.
  const auto t = times_of(delayed);
  ASSERT_EQ(t.size(), 11u);
  EXPECT_EQ(report_line(delayed, 18),
            right66("重合闸延时: %10.3f ms", float(t[3]) - (float(t[0]) + 40.0f)));
  EXPECT_EQ(report_line(delayed, 19),
            right66("后加速时间: %10.3f ms", float(t[7]) - (float(t[3]) + 50.0f)));
}

TEST(Timing, TransientFaultHasNoSecondTrip) {
  NEED_PROGRAM();
  auto r = run_ws(run_script({}), crc({{10, "0"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.log_contains("relay", "reclose shot=1"));
  EXPECT_FALSE(r.log_contains("relay", "sotf"));
  const auto t = times_of(r);
  ASSERT_EQ(t.size(), 11u);
  EXPECT_GE(t[3], 0.0);
  EXPECT_EQ(t[7], -1000.0);
  EXPECT_EQ(report_line(r, 10), "   **故障类型： Ａ相接地，正向故障，瞬时故障");
  char row[32];
  std::snprintf(row, sizeof row, "  %-8.2f  --------", t[3]);
  EXPECT_NE(report_line(r, 17).find(row), std::string::npos) << report_line(r, 17);
  char post[96];
  std::snprintf(post, sizeof post, "%66s", "后加速时间: --------");
  EXPECT_EQ(report_line(r, 19), post);
}

TEST(Timing, ConversionFromInceptionBringsTheSecondFault) {
  NEED_PROGRAM();
  // A-E converts to B-E 300 ms after inception; A has tripped by then and stays open.
  auto r = run_ws(run_script({}), crc({{23, "1"}, {24, "0"}, {25, "0.300000"}, {28, "2"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const double be = first(log_times(r, "relay", "loop=BE")) - relay_start(r);
  EXPECT_GT(be, 300.0);
  EXPECT_LT(be, 330.0);
  const auto t = times_of(r);
  ASSERT_EQ(t.size(), 11u);
  expect_program_time(t[0], since_start(r, "A closed"), "trip A");
  ASSERT_GE(t[1], 0.0) << r.log_text;
  EXPECT_GT(t[1], 300.0);
  expect_program_time(t[1], since_start(r, "B closed"), "trip B");
  EXPECT_EQ(report_line(r, 13),
            "   **故障转换： 有， 故障开始后   0.30 s 故障转换为  Ｂ相接地 （正向故障）");
}

// A conversion while a phase's trip delay still runs leaves that phase on until its own
// delay is over: the relay sees phase A open trip delay after its trip, conversion or not.
TEST(Timing, ConversionDuringTheTripDelayKeepsThePhaseUntilItsDelayIsOver) {
  NEED_PROGRAM();
  auto open_after_trip = [](const bench::ScenarioResult& r) {
    return first(log_times(r, "relay", "open A")) -
           first(log_times(r, "testset", "input A closed"));
  };
  auto plain = run_ws(run_script({}));
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  struct Case {
    const char* trip_delay;
    const char* conversion_time;
    double delay_ms;
  };
  const Case cases[] = {{"0.200000", "0.100000", 200.0}, {"0.150000", "0.050000", 150.0}};
  for (const Case& c : cases) {
    // A-E converts to the same A-E fault from inception, inside the trip delay of A.
    auto r =
        run_ws(run_script({}),
               crc({{18, c.trip_delay}, {23, "1"}, {24, "0"}, {25, c.conversion_time}, {28, "1"}}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NEAR(open_after_trip(r) - open_after_trip(plain), c.delay_ms, 2 * TICK_MS + 0.01)
        << "trip delay " << c.trip_delay << " conversion " << c.conversion_time << "\n"
        << r.log_text;
  }
}

TEST(Timing, StartByContactRClosing) {
  NEED_PROGRAM();
  RunScript s;
  s.second_question = false;
  s.during_fault = "wait 1500ms\nsnapshot waiting.png\ncontact r closed\n";
  auto r = run_ws(run_script(s), crc({{36, "2"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(hint_shows(r.snapshot("waiting.png"), "提示：开入接点ｒ闭合时，测试进入故障状态……"));
  const double closed = first(log_times(r, "script", "contact r closed"));
  // The fault starts with the next read of group a b c r.
  EXPECT_GE(relay_start(r) - closed, 0.0);
  EXPECT_LE(relay_start(r) - closed, 4 * TICK_MS);
  EXPECT_TRUE(r.log_contains("relay", "trip A zone=1"));
}

TEST(Timing, ContactRAlreadyClosedStartsAtOnce) {
  NEED_PROGRAM();
  RunScript s;
  s.second_question = false;
  s.before_start = "contact r closed\n";
  auto r = run_ws(run_script(s), crc({{36, "2"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The first question is answered at 5.05 s; the state machine starts right after it.
  const double answered = first(log_times(r, "script", "key Enter"));
  EXPECT_GE(relay_start(r) - answered, 0.0);
  EXPECT_LE(relay_start(r) - answered, 50.0);
}

TEST(Timing, NegativeOutputDelayOpensTheOutputsBeforeTheFault) {
  NEED_PROGRAM();
  auto r = run_ws(run_script({}), crc({{37, "0"}, {38, "-0.500000"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto closed = log_times(r, "testset", "outputs F");
  const auto open = log_times(r, "testset", "outputs 0");
  ASSERT_FALSE(closed.empty()) << r.log_text;
  ASSERT_FALSE(open.empty());
  // Closed through the load state, open 0.5 s before the search for the closing angle,
  // which finds it within one cycle.
  EXPECT_LT(closed.front(), 2000.0);
  const double lead = relay_start(r) - open.front();
  EXPECT_GE(lead, 500.0);
  EXPECT_LE(lead, 500.0 + 20.0 + 3 * TICK_MS);
  EXPECT_EQ(closed.size(), 1u);   // they stay open
}

TEST(Timing, PositiveOutputDelayClosesTheOutputsAfterTheFault) {
  NEED_PROGRAM();
  auto r = run_ws(run_script({}), crc({{37, "1"}, {38, "0.200000"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto closed = log_times(r, "testset", "outputs F");
  ASSERT_FALSE(closed.empty()) << r.log_text;
  EXPECT_NEAR(closed.front() - relay_start(r), 200.0, 3.0);
}

}   // namespace
