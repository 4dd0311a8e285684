// The layer's demo program on the bench: a scripted run that types, clicks and takes
// snapshots gives the same picture every time; the run limits and a bad start stop it
// the way the bench promises.
#include <gtest/gtest.h>

#include "scenario.h"

namespace {

bool have_demo() { return std::filesystem::exists(bench::bench_dir() / "pc-demo"); }

#define NEED_DEMO() \
  if (!have_demo()) GTEST_FAIL() << "pc-demo is not in " << bench::bench_dir()

const char* kDemoScript =
    "# type, click, move, snapshot, leave\n"
    "wait 300ms\n"
    "type Vorna 1.5\n"
    "key Enter\n"
    "click 320 240\n"
    "click 100 400 right\n"
    "move 200 150\n"
    "wait 200ms\n"
    "snapshot demo.png\n"
    "key Esc\n"
    "wait 2s\n"
    "end 7\n";   // only when Esc did not end it

TEST(DemoScenario, SameSnapshotTwice) {
  NEED_DEMO();
  auto a = bench::run_scenario("pc-demo", kDemoScript);
  auto b = bench::run_scenario("pc-demo", kDemoScript);
  for (const auto* r : {&a, &b}) {
    EXPECT_EQ(r->exit_code, 0) << r->err;
    EXPECT_FALSE(r->timed_out);
    ASSERT_TRUE(std::filesystem::exists(r->snapshot("demo.png"))) << r->log_text;
    EXPECT_TRUE(r->log_contains("script", "snapshot demo.png"));
    EXPECT_TRUE(r->log_contains("script", "key Esc"));
    EXPECT_FALSE(r->log_contains("script", "end 7"));
  }
  long differing = -1;
  EXPECT_TRUE(bench::same_png_pixels(a.snapshot("demo.png"), b.snapshot("demo.png"), &differing))
      << differing << " pixels differ";
  EXPECT_TRUE(bench::same_png_bytes(a.snapshot("demo.png"), b.snapshot("demo.png")));
}

TEST(DemoScenario, StuckRunEndsAtTheTimeLimit) {
  NEED_DEMO();
  // No Esc: the demo waits for ever; the virtual time limit ends it.
  auto r = bench::run_scenario("pc-demo", "wait 100ms\ntype x\n", "", {"--time-limit=3"});
  EXPECT_EQ(r.exit_code, 124) << r.err;
  EXPECT_NE(r.err.find("virtual time limit"), std::string::npos) << r.err;
  EXPECT_TRUE(r.log_contains("bench", "virtual time limit"));
  EXPECT_TRUE(std::filesystem::exists(r.snapshot("last.png")));
  ASSERT_FALSE(r.log.empty());
  EXPECT_GE(r.log.back().ms, 3000.0);
}

TEST(DemoScenario, EndGivesTheExitCode) {
  NEED_DEMO();
  auto r = bench::run_scenario("pc-demo", "wait 100ms\nend 5\n");
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_TRUE(r.log_contains("testset", "frames "));
  EXPECT_TRUE(r.log_contains("bench", "exit 5"));
}

TEST(DemoScenario, BadScriptOrRelayFileStopsTheStart) {
  NEED_DEMO();
  auto s = bench::run_scenario("pc-demo", "wait 100ms\nkey Enter\nclick 10\n");
  EXPECT_EQ(s.exit_code, 2);
  EXPECT_NE(s.err.find("script.txt:3:"), std::string::npos) << s.err;
  auto r = bench::run_scenario("pc-demo", "end\n", "[relay]\nfrequency = fifty\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("relay.ini:2:"), std::string::npos) << r.err;
}

}   // namespace

namespace {

TEST(DemoScenario, WallClockWatchdogEndsARunThatTakesTooLong) {
  NEED_DEMO();
  auto r = bench::run_scenario("pc-demo", "wait 100ms\ntype x\n", "",
                               {"--time-limit=1000000", "--watchdog=1"});
  EXPECT_EQ(r.exit_code, 124) << r.err;
  EXPECT_FALSE(r.timed_out);
  EXPECT_NE(r.err.find("wall-clock watchdog"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(r.snapshot("last.png")));
}

}   // namespace
