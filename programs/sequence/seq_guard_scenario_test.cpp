// The high-current guard holds through the waits of a running state sequence: a state
// ended by a key whose question waits, and the end state whose tone and question wait.
// 3 x 25 A may flow for 20 s; what the test set received says how long it flowed.
#include <gtest/gtest.h>

#include <cmath>

#include "seq_scenario_support.h"

using namespace seq_test;

namespace {

struct GuardedWait {
  const char* name;
  int state;      // the state that outputs 3 x 25 A (6: the end state)
  bool by_time;   // control by time (state 1 lasts 0.1 s), else by key
};

}   // namespace

TEST(HighCurrentGuard, HoldsThroughTheWaitsOfEveryState) {
  const GuardedWait waits[] = {
      {"a key-controlled state waiting for its key", 1, false},
      {"the end state's tone and question", 6, true},
  };
  for (const GuardedWait& w : waits) {
    SCOPED_TRACE(w.name);
    std::map<int, std::string> l{{state_line(w.state, TYPE), "0"}};
    for (int p = 0; p < 3; ++p) l[state_line(w.state, IA_MAG + 2 * p)] = "25.000000";
    l[LINE_CONTROL_MODE] = w.by_time ? "1" : "0";
    if (w.by_time) {
      l[state_line(1, DURATION)] = "0.100000";
      for (int i = 2; i <= 5; ++i) l[state_line(i, DURATION)] = "0.000000";
      l[LINE_LOOPS] = "1";
    }
    // Nobody answers for 45 s.
    // A relay that never trips: nothing but the guard ends the current.
    auto r = bench::run_scenario("qa-seq", start_script() + "wait 45s\nend 0\n", script_relay({}),
                                 {"--frame-log=frames.log"}, {{"qa-seq.crc", crc(l)}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    double first = -1, last = -1;
    for (const auto& f : r.frames())
      for (int ch = 3; ch <= 5; ++ch)
        if (std::fabs(f.values[size_t(ch)]) > 10.0) {
          const double ms = double(f.ns) / 1e6;
          if (first < 0) first = ms;
          last = ms;
        }
    ASSERT_GE(first, 0.0) << "the high current never flowed";
    EXPECT_GT(last - first, 19000.0);
    EXPECT_LT(last - first, 21000.0) << "held past its 20 s limit";
  }
}
