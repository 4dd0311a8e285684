// qa-ws on the bench: the contact log of A, B, C and R that the curve file carries. A
// change is logged once it has stood for the debounce (15 ms), with the time it happened;
// a pulse shorter than the debounce, back in the logged state, leaves no entry.
//
// The relay model plays a contact script from its start element (the fault start); its
// distance, zero-sequence and reclose elements are off, so only the script moves the
// contacts, and the script runs once (the fault is transient). The program reads each input group every second tick and logs a change at
// the tick that confirms it less the debounce, so a logged time lies 1 to 2 ticks after
// the bench's contact time minus its relay start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

// One contact of the script and the changes of it (0-based, in the order the bench saw
// them) that the log keeps.
struct ContactCase {
  const char* name;
  std::vector<const char*> events;   // "<s after the start> close|open"
  std::vector<int> kept;
};

const std::vector<ContactCase> CASES = {
    // A 20 ms pulse: both of its changes stand for the debounce.
    {"A", {"0.050 close", "0.070 open"}, {0, 1}},
    // A 10 ms pulse, back to open: nothing changed.
    {"B", {"0.100 close", "0.110 open"}, {}},
    // An 8 ms pulse, then a close that stays: only the close.
    {"C", {"0.200 close", "0.208 open", "0.300 close"}, {2}},
    // Chatter within the debounce that ends closed: the last of its changes.
    {"R", {"0.400 close", "0.403 open", "0.406 close"}, {2}},
};

std::string relay_with_script() {
  std::string text = relay({{"distance.on", "off"},
                            {"zero_sequence.on", "off"},
                            {"recloser.on", "off"},
                            {"script.on", "on"},
                            {"script.trigger", "start"}});
  text += "[script]\n";
  for (const ContactCase& c : CASES)
    for (const char* e : c.events) {
      const std::string event(e);
      const size_t space = event.find(' ');
      text += "event = " + event.substr(0, space) + " " + c.name + event.substr(space) + "\n";
    }
  return text;
}

struct LoggedChange {
  int state;
  double ms;
};

// Track `k` (0 A .. 3 R) of the curve file: its 11 entries (state, ms).
std::vector<LoggedChange> curve_track(const std::vector<std::string>& dfg, int k) {
  std::vector<LoggedChange> out;
  const size_t first = 108 + size_t(k) * 22;
  for (size_t e = 0; e < 11; ++e)
    out.push_back({std::atoi(dfg.at(first + 2 * e).c_str()),
                   std::atof(dfg.at(first + 2 * e + 1).c_str())});
  return out;
}

TEST(ContactLog, CurveFileKeepsTheChangesThatStoodForTheDebounce) {
  ASSERT_TRUE(std::filesystem::exists(bench::bench_dir() / "qa-ws")) << bench::bench_dir();
  // A transient fault: after the reclose by R no fault current starts the relay (and its
  // script) again.
  RunScript script;
  script.seconds_in_fault = 1.0;
  auto r = run_ws(run_script(script), crc({{10, "0"}}), relay_with_script());
  ASSERT_EQ(r.exit_code, 0) << r.err << r.log_text;
  const auto start = log_times(r, "relay", "start cause=");
  ASSERT_FALSE(start.empty()) << r.log_text;
  const auto dfg = lines_of(r.read_file("REPORT/qa-ws-1.dfg"));
  ASSERT_EQ(dfg.size(), 200u) << r.log_text;

  for (int k = 0; k < 4; ++k) {
    const ContactCase& c = CASES[size_t(k)];
    SCOPED_TRACE(c.name);
    const std::string contact = std::string("input ") + c.name;
    const auto closed = log_times(r, "testset", contact + " closed");
    const auto opened = log_times(r, "testset", contact + " open");
    // The bench's changes of the contact in time order, closes and opens alternating from
    // the first close.
    std::vector<LoggedChange> bench_changes;
    for (size_t i = 0; i < closed.size() + opened.size(); ++i) {
      const auto& list = i % 2 == 0 ? closed : opened;
      if (i / 2 >= list.size()) break;
      bench_changes.push_back({i % 2 == 0 ? 1 : 0, list[i / 2] - start.front()});
    }
    ASSERT_EQ(bench_changes.size(), c.events.size()) << r.log_text;

    const auto track = curve_track(dfg, k);
    EXPECT_EQ(track[0].state, 0);
    EXPECT_EQ(track[0].ms, 0.0);
    for (size_t e = 1; e < track.size(); ++e) {
      SCOPED_TRACE("entry " + std::to_string(e));
      if (e <= c.kept.size()) {
        const LoggedChange& b = bench_changes[size_t(c.kept[e - 1])];
        EXPECT_EQ(track[e].state, b.state);
        EXPECT_GE(track[e].ms, b.ms + TICK_MS - 0.01);
        EXPECT_LE(track[e].ms, b.ms + 2 * TICK_MS + 0.01);
      } else {
        EXPECT_EQ(track[e].state, 0);
        EXPECT_EQ(track[e].ms, -1000.0);
      }
    }
  }
}

}   // namespace
