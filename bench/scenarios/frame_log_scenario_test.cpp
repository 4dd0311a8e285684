// --frame-log on a real program in scripted mode: every frame and latch the test set took
// is in the file, in order, with the values it took, and the last ones are the safe exit's
// zero frame and open latch.
#include <gtest/gtest.h>

#include <cmath>

#include "scenario.h"

namespace {

using Kind = bench::FrameLogLine::Kind;

long long summary_count(const bench::ScenarioResult& r, const std::string& key) {
  for (const auto& l : r.log_of("testset"))
    if (l.text.rfind("frames ", 0) == 0) {
      size_t at = l.text.find(key + " ");
      if (at != std::string::npos) return std::atoll(l.text.c_str() + at + key.size() + 1);
    }
  return -1;
}

TEST(FrameLogScenario, EveryFrameAndLatchOfAQaWsStartInOrder) {
  // F9 starts qa-ws's default test: three seconds of zero output, then the load state
  // (57.735 V on the three phase voltages); the end leaves the test set safe.
  auto r = bench::run_scenario("qa-ws", "wait 1s\nkey F9\nwait 5s\nend 0\n", "",
                               {"--frame-log=frames.log"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = r.frame_log();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().kind, Kind::header);
  EXPECT_EQ(lines.front().text, "# frame log of qa-ws, scripted mode, test set at 378h");

  long long frames = 0, latches = 0;
  uint64_t last_ns = 0;
  double peak_ua = 0;
  for (const auto& l : lines) {
    if (l.kind == Kind::header) continue;
    ASSERT_NE(l.kind, Kind::malformed) << l.text;
    EXPECT_GE(l.ns, last_ns) << l.text;
    last_ns = l.ns;
    if (l.kind == Kind::frame) {
      ++frames;
      peak_ua = std::max(peak_ua, l.values[0]);
    } else {
      ++latches;
    }
  }
  EXPECT_EQ(frames, summary_count(r, "frames"));
  EXPECT_EQ(latches, summary_count(r, "latches"));
  EXPECT_NEAR(peak_ua, 57.735, 0.01);

  // The safe exit: a whole zero frame, then the latch with every output open.
  ASSERT_GE(lines.size(), 3u);
  const auto& zero = lines[lines.size() - 2];
  const auto& open = lines.back();
  ASSERT_EQ(zero.kind, Kind::frame) << zero.text;
  for (int ch = 0; ch < 8; ++ch) EXPECT_EQ(zero.words[size_t(ch)], 0x8000) << ch;
  ASSERT_EQ(open.kind, Kind::latch) << open.text;
  EXPECT_EQ(open.latch, 0);
}

// Demo mode (real time, headless here): the same lines, the header says so.
TEST(FrameLogScenario, DemoModeLogsTheSameWay) {
  bench::ScenarioOptions o;
  o.expect_clean_bench = false;   // real time on a shared machine may lose a tick
  auto r = bench::run_scenario("qa-ws", "wait 200ms\nkey F9\nwait 3300ms\nend 0\n", "",
                               {"--mode=demo", "--frame-log=frames.log"}, {}, o);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = r.frame_log();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().text, "# frame log of qa-ws, demo mode, test set at 378h");
  long long frames = 0;
  for (const auto& l : lines) frames += l.kind == Kind::frame;
  EXPECT_GT(frames, 1000);
  EXPECT_EQ(frames, summary_count(r, "frames"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back().kind, Kind::latch);
  EXPECT_EQ(lines.back().latch, 0);
}

}   // namespace
