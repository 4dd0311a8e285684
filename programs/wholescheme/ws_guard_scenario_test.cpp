// The outputs of a running test are watched whatever the operator does, and a test that
// ends leaves nothing energised: read from what the test set received (the frame log).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

// Three phases at 30 A: they may flow for 10 / 3 = 3 s (the relay does not trip).
std::string thirty_amperes() {
  return crc({{6, "10"}, {8, "30.000000"}, {17, "20.000000"}, {28, "10"}, {30, "30.000000"}});
}

std::string quiet_relay() { return relay({{"distance.on", "off"}, {"zero_sequence.on", "off"}}); }

// Milliseconds from the first to the last frame with a current above 10 A.
double high_current_span(const bench::ScenarioResult& r) {
  double first = -1, last = -1;
  for (const auto& f : r.frames())
    for (int ch = 3; ch <= 5; ++ch)
      if (std::fabs(f.values[size_t(ch)]) > 10.0) {
        const double ms = double(f.ns) / 1e6;
        if (first < 0) first = ms;
        last = ms;
      }
  return first < 0 ? -1 : last - first;
}

// The latch byte in force when the bench log has `marker` (the script's `log`).
int latch_at_marker(const bench::ScenarioResult& r, const std::string& marker) {
  const auto at = log_times(r, "script", "log " + marker);
  if (at.empty()) return -1;
  int latch = -1;
  for (const auto& l : r.frame_log())
    if (l.kind != bench::FrameLogLine::Kind::header && double(l.ns) / 1e6 <= at.front())
      latch = l.latch;
  return latch;
}

struct Wait {
  const char* name;
  const char* during_fault;   // script lines 0.5 s after the fault started
};

}   // namespace

// The high-current guard on every pass of the run loop and through its waits.
TEST(OutputGuard, HighCurrentLimitHoldsWhateverTheOperatorDoes) {
  const Wait waits[] = {
      {"the stop question left open", "key Esc\nwait 15s\n"},
      {"a mouse button held down", "press 100 100\nwait 15s\nrelease 100 100\n"},
  };
  for (const Wait& w : waits) {
    SCOPED_TRACE(w.name);
    const std::string script = std::string(
                                   "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 2s\nkey Enter\n"
                                   "wait 500ms\n") +
                               w.during_fault + "wait 2s\nend 0\n";
    auto r = bench::run_scenario("qa-ws", script, quiet_relay(), {"--frame-log=frames.log"},
                                 {{"qa-ws.crc", thirty_amperes()}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const double span = high_current_span(r);
    EXPECT_GT(span, 2500.0) << "the current never flowed";
    EXPECT_LT(span, 4500.0) << "held past its 3 s limit";
  }
}

struct End {
  const char* name;
  const char* program;
  std::map<int, std::string> lines;   // of qa-ws.crc; empty: the program's defaults
  const char* script;                 // ends the test, then "log ended"
};

// However a test ends, the output contacts open with it (not only when the program exits).
TEST(OutputGuard, EveryEndOfATestOpensTheOutputContacts) {
  const char* start = "wait 1s\nkey F9\nwait 4s\n";
  const End ends[] = {
      // Output mode 1: the contacts close 0.2 s after the fault starts.
      {"qa-ws stopped by Esc",
       "qa-ws",
       {{37, "1"}, {38, "0.200000"}},
       "key Enter\nwait 2s\nkey Enter\nwait 1s\nkey Esc\nwait 500ms\nkey Enter\nwait 2s\nkey n\n"},
      // Output mode 0: closed through the load state.
      {"qa-ws: no to the first question",
       "qa-ws",
       {{37, "0"}, {38, "0.000000"}},
       "key n\nwait 2s\n"},
      {"qa-ws stopped in a negative output delay",
       "qa-ws",
       {{37, "1"}, {38, "-5.000000"}},
       "key Enter\nwait 2s\nkey Enter\nwait 1s\nkey Esc\nwait 2s\n"},
      // Its defaults: output mode 1, the contacts close at the fault start.
      {"qa-rcl stopped by Esc",
       "qa-rcl",
       {},
       "key Enter\nwait 2s\nkey Enter\nwait 1s\nkey Esc\nwait 500ms\nkey Enter\nwait 2s\nkey n\n"},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(e.name);
    std::map<std::string, std::string> files;
    if (!e.lines.empty()) files["qa-ws.crc"] = crc(e.lines);
    const std::string script =
        std::string(start) + "log started\n" + e.script + "wait 1s\nlog ended\nwait 1s\nend 0\n";
    auto r = bench::run_scenario(e.program, script, "", {"--frame-log=frames.log"}, files);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    bool closed_during = false;
    for (const auto& l : r.frame_log())
      if (l.kind != bench::FrameLogLine::Kind::header && (l.latch & 0xF0) != 0)
        closed_during = true;
    EXPECT_TRUE(closed_during) << "the contacts never closed";
    const int latch = latch_at_marker(r, "ended");
    ASSERT_GE(latch, 0);
    EXPECT_EQ(latch & 0xF0, 0) << "contacts left closed after the end of the test";
  }
}

namespace {

struct LampClick {
  const char* name;
  const char* program;
  int x, y;
  bool closes_outputs;   // the latch after the click has the four output contacts closed
  bool starts;           // the test starts: its 3 s of zero frames, then the load question
};

}   // namespace

// While no test runs the output lamps turn the output contacts over and the running lamp
// starts a test, each only where it is drawn: outputs (345 + 35 k, 340)-(+25, +20), the
// running lamp (535, 315)-(595, 340).
TEST(LampClicks, OutputAndRunningLampsActOnlyWhereTheyAreDrawn) {
  const LampClick clicks[] = {
      {"first output lamp", "qa-ws", 350, 350, true, false},
      {"corner of the fourth output lamp", "qa-ws", 475, 360, true, false},
      {"between two output lamps", "qa-ws", 372, 350, false, false},
      {"below the output lamps", "qa-ws", 350, 361, false, false},
      {"running lamp", "qa-ws", 565, 327, false, true},
      {"corner of the running lamp", "qa-ws", 595, 340, false, true},
      {"below the running lamp", "qa-ws", 565, 341, false, false},
      {"running lamp of qa-rcl", "qa-rcl", 540, 316, false, true},
  };
  for (const LampClick& c : clicks) {
    SCOPED_TRACE(c.name);
    std::ostringstream script;
    script << "wait 1s\nclick " << c.x << " " << c.y << "\nwait 500ms\nlog clicked\n"
           << "wait 4s\nsnapshot after.png\nkey n\nwait 2s\nend 0\n";
    auto r = bench::run_scenario(c.program, script.str(), "", {"--frame-log=frames.log"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const int latch = latch_at_marker(r, "clicked");
    EXPECT_EQ(latch >= 0 && (latch & 0xF0) == 0xF0, c.closes_outputs) << "latch " << latch;
    EXPECT_EQ(box_shows(r.snapshot("after.png"), "故障前状态", "确认是否开始试验？"), c.starts);
    if (c.starts)
      EXPECT_GT(frames_clocked(r), 3000);
    else
      EXPECT_LE(frames_clocked(r), 1);
  }
}
