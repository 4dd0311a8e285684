// What the layer and the bench promise a user of any program, shown on the layer's demo
// program: the relay file a program chooses, the bench log's header and program names,
// and relay files saved with a byte-order mark.
#include <gtest/gtest.h>

#include "scenario.h"

namespace {

#define NEED_DEMO()                                             \
  if (!std::filesystem::exists(bench::bench_dir() / "pc-demo")) \
  GTEST_FAIL() << "pc-demo is not in " << bench::bench_dir()

bench::ScenarioOptions as_a_user() {
  bench::ScenarioOptions o;
  o.relay_option = false;
  return o;
}

// Without --relay a program takes relay-<program>.ini when the working directory has
// one, else relay.ini; --relay names the file itself.
TEST(RelayFileChoice, OwnFileThenRelayIniAndTheOptionWins) {
  NEED_DEMO();
  const std::string own = "[relay]\nfrequency = 60\n", other = "[relay]\nfrequency = 55\n";
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    const char* relay;
  } cases[] = {
      {"own file", {{"relay-pc-demo.ini", own}}, {}, "relay relay-pc-demo.ini,"},
      {"only relay.ini", {}, {}, "relay relay.ini,"},
      {"another program's file", {{"relay-qa-ws.ini", own}}, {}, "relay relay.ini,"},
      {"--relay",
       {{"relay-pc-demo.ini", own}, {"other.ini", other}},
       {"--relay=other.ini"},
       "relay other.ini,"},
  };
  for (const auto& c : cases) {
    auto r =
        bench::run_scenario("pc-demo", "wait 100ms\nend 0\n", "", c.args, c.files, as_a_user());
    EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.err;
    EXPECT_TRUE(r.log_contains("bench", c.relay)) << c.what << "\n" << r.log_text;
  }
}

// A relay file that an editor saved with a UTF-8 byte-order mark (and CR LF) starts the
// program; a bad line after the mark is still refused with its line number.
TEST(RelayFileChoice, ByteOrderMarkIsNoPartOfTheFirstLine) {
  NEED_DEMO();
  auto good = bench::run_scenario("pc-demo", "wait 100ms\nend 0\n",
                                  "\xEF\xBB\xBF[relay]\r\nfrequency = 60\r\n");
  EXPECT_EQ(good.exit_code, 0) << good.err;
  EXPECT_TRUE(good.log_contains("bench", "relay relay.ini,")) << good.log_text;
  auto bad = bench::run_scenario("pc-demo", "end 0\n", "\xEF\xBB\xBF[relay]\nfrequency\n");
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("relay.ini:2: expected 'key = value'"), std::string::npos) << bad.err;
}

// Each run starts its part of the (appended) bench log with a header naming the program,
// its date and the mode, and every line names the program that wrote it.
TEST(BenchLog, HeaderPerRunAndProgramOnEveryLine) {
  NEED_DEMO();
  auto r = bench::run_scenario(
      "pc-demo", "wait 100ms\nend 0\n", "", {},
      {{"bench.log", "0.000 [qa-menu] run qa-menu 2025-01-01 08:00:00 scripted\n"}}, {});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.log.size(), 4u) << r.log_text;
  EXPECT_EQ(r.log[0].program, "qa-menu");   // what was there before stays
  EXPECT_EQ(r.log[1].program, "pc-demo");
  EXPECT_EQ(r.log[1].source, "run");
  EXPECT_EQ(r.log[1].text, "pc-demo 2025-01-01 08:00:00 scripted") << r.log_text;
  for (size_t i = 1; i < r.log.size(); ++i) EXPECT_EQ(r.log[i].program, "pc-demo") << r.log_text;
  auto later = bench::run_scenario("pc-demo", "end 0\n", "", {"--start-time=2026-03-04 05:06:07"});
  ASSERT_FALSE(later.log.empty());
  EXPECT_EQ(later.log[0].text, "pc-demo 2026-03-04 05:06:07 scripted") << later.log_text;
}

}   // namespace

namespace {

// The run limits hold wherever they make sense: a scripted run without a script ends at
// the virtual time limit (the defaults, or the given one); a demo run, on the real clock,
// ends at a given limit or watchdog; live mode refuses them.
TEST(RunLimits, ScriptedWithoutScriptAndDemoRunsEndAtTheirLimits) {
  NEED_DEMO();
  bench::ScenarioOptions no_script;
  no_script.script_option = false;
  auto r = bench::run_scenario("pc-demo", "", "", {"--time-limit=3"}, {}, no_script);
  EXPECT_EQ(r.exit_code, 124) << r.err;
  EXPECT_NE(r.err.find("scripted run stopped: virtual time limit of 3 s reached"),
            std::string::npos)
      << r.err;
  ASSERT_FALSE(r.log.empty());
  EXPECT_GE(r.log.back().ms, 3000.0);

  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* said;
  } demo[] = {{"time limit",
               {"--mode=demo", "--time-limit=0.5"},
               "run stopped: run time limit of 0.5 s reached"},
              {"watchdog", {"--mode=demo", "--watchdog=0.5"}, "run stopped: wall-clock watchdog"}};
  for (const auto& c : demo) {
    bench::ScenarioOptions o;
    o.wall_timeout_s = 60;
    auto d = bench::run_scenario("pc-demo", "wait 100ms\ntype x\n", "", c.args, {}, o);
    EXPECT_FALSE(d.timed_out) << c.what;
    EXPECT_EQ(d.exit_code, 124) << c.what << "\n" << d.err;
    EXPECT_NE(d.err.find(c.said), std::string::npos) << c.what << "\n" << d.err;
    EXPECT_TRUE(d.log_contains("run", "pc-demo")) << d.log_text;
    EXPECT_TRUE(d.log_contains("run", " demo")) << d.log_text;
  }

  auto live = bench::run_scenario("pc-demo", "", "",
                                  {"--mode=live", "--lpt=none", "--time-limit=5"}, {}, no_script);
  EXPECT_EQ(live.exit_code, 2) << live.err;
  EXPECT_NE(live.err.find("--time-limit and --watchdog are limits of the simulated bench"),
            std::string::npos)
      << live.err;
}

// --help and --version are the layer's: they answer and exit 0 without starting the
// program (no bench log, no screen).
TEST(LayerOptions, HelpAndVersionAnswerAndExitZero) {
  for (const char* program : {"pc-demo", "qa-ws"}) {
    ASSERT_TRUE(std::filesystem::exists(bench::bench_dir() / program)) << program;
    auto help = bench::run_scenario(program, "", "", {"--help"});
    EXPECT_EQ(help.exit_code, 0) << program << help.err;
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + program + " [options]", 0), 0u) << help.out;
    for (const char* option : {"--mode=", "--relay=", "--scale=", "--time-limit=", "--watchdog="})
      EXPECT_NE(help.out.find(option), std::string::npos) << program << " " << option;
    EXPECT_FALSE(help.has_file("bench.log")) << program;
    auto version = bench::run_scenario(program, "", "", {"--version"});
    EXPECT_EQ(version.exit_code, 0) << program << version.err;
    EXPECT_NE(version.out.find(std::string(program) + " (VORNA"), std::string::npos) << version.out;
    EXPECT_NE(version.out.find("vorna-pc"), std::string::npos) << version.out;
  }
}

}   // namespace
