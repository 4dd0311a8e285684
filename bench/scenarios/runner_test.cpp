// The scenario runner itself, with a stand-in program (a shell script) in a bench
// directory of the test's own.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>

#include "scenario.h"

namespace fs = std::filesystem;

namespace {

struct RunnerTest : ::testing::Test {
  // Has the same name as the namespace; `bench::` still means the namespace, since lookup before
  // `::` passes over variables.
  fs::path bench;
  std::string saved;
  void SetUp() override {
    if (const char* e = getenv("VORNA_BENCH_DIR")) saved = e;
    // mkdtemp writes the unique name over the X's, so this has to be a writable array, and `bench`
    // is taken from it only afterwards.
    char t[] = "/tmp/vorna-runner-test-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    bench = t;
    // The stand-in: prints its arguments, writes a report and a bench log, exits 3.
    std::ofstream p(bench / "fake-prog");
    p << "#!/bin/sh\n"
         "echo \"args: $*\"\n"
         "echo oops >&2\n"
         "mkdir -p REPORT\n"
         "cat script.txt > REPORT/seen.txt\n"
         "echo changed > data.cfg\n"
         "printf '12.5 testset frames 7 malformed 0\\n40 script line 2: key Enter\\n' > bench.log\n"
         "exit 3\n";
    p.close();
    fs::permissions(bench / "fake-prog", fs::perms::owner_all);
    std::ofstream(bench / "slow-prog") << "#!/bin/sh\nsleep 30\n";
    fs::permissions(bench / "slow-prog", fs::perms::owner_all);
    std::ofstream(bench / "data.cfg") << "original\n";
    // A run must not inherit this file: the first test expects bench.log among the new files,
    // while data.cfg, which the run does get from here, must not be listed.
    std::ofstream(bench / "bench.log") << "left over from an earlier run\n";
    setenv("VORNA_BENCH_DIR", bench.c_str(), 1);
  }
  void TearDown() override {
    // An empty `saved` stands for a variable that was not set. The environment belongs to the
    // whole process, so later tests would otherwise look in a directory that is gone.
    if (saved.empty())
      unsetenv("VORNA_BENCH_DIR");
    else
      setenv("VORNA_BENCH_DIR", saved.c_str(), 1);
    fs::remove_all(bench);
  }
};

TEST_F(RunnerTest, RunsInAFreshDirectoryAndHandsBackWhatItDid) {
  // Kept outside the block, as the path is needed after `r` has gone and taken its directory with
  // it.
  fs::path dir;
  {
    auto r = bench::run_scenario("fake-prog", "key Enter\n", "[relay]\n", {"--lpt=none"},
                                 {{"PARAM/x.par", "1 2 3\n"}});
    dir = r.dir;
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_FALSE(r.timed_out);
    // The caller's extra arguments come after the runner's own. The whole line is compared, so a
    // new default option changes this text.
    EXPECT_EQ(r.out,
              "args: --mode=scripted --script=script.txt --relay=relay.ini "
              "--snapshot-dir=snapshots --lpt=none\n");
    EXPECT_EQ(r.err, "oops\n");
    EXPECT_EQ(r.read_file("REPORT/seen.txt"), "key Enter\n");
    EXPECT_EQ(r.read_file("relay.ini"), "[relay]\n");
    EXPECT_EQ(r.read_file("PARAM/x.par"), "1 2 3\n");
    EXPECT_EQ(r.read_file("data.cfg"), "changed\n");
    EXPECT_EQ(r.read_file("../stdout"), "");   // nothing outside the working directory
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_DOUBLE_EQ(r.log[0].ms, 12.5);
    EXPECT_EQ(r.log[0].source, "testset");
    EXPECT_EQ(r.log[0].text, "frames 7 malformed 0");
    EXPECT_TRUE(r.log_contains("script", "key Enter"));
    EXPECT_FALSE(r.log_contains("testset", "key Enter"));
    auto fresh = r.new_files();
    EXPECT_NE(std::find(fresh.begin(), fresh.end(), "REPORT/seen.txt"), fresh.end());
    EXPECT_NE(std::find(fresh.begin(), fresh.end(), "bench.log"), fresh.end());
    EXPECT_EQ(std::find(fresh.begin(), fresh.end(), "data.cfg"), fresh.end());
  }
  // The bench directory is untouched, the run's directory gone.
  std::ifstream f(bench / "data.cfg");
  std::string line;
  std::getline(f, line);
  EXPECT_EQ(line, "original");
  EXPECT_FALSE(fs::exists(dir));
}

// A result that is replaced gives up its directory at once; one moved from keeps none.
TEST_F(RunnerTest, ReplacedResultRemovesItsDirectory) {
  auto r = bench::run_scenario("fake-prog", "");
  const fs::path first = r.dir;
  ASSERT_TRUE(fs::exists(first));
  r = bench::run_scenario("fake-prog", "");
  EXPECT_FALSE(fs::exists(first));
  const fs::path second = r.dir;
  {
    bench::ScenarioResult moved = std::move(r);
    EXPECT_TRUE(fs::exists(second));
    // Handed back before the block ends, so the destructor of `moved` runs on an emptied result
    // and must not delete the directory.
    r = std::move(moved);
  }
  EXPECT_TRUE(fs::exists(second));   // the moved-from one had nothing left to remove
}

TEST_F(RunnerTest, WallTimeoutKillsAStuckProgram) {
  bench::ScenarioOptions o;
  o.wall_timeout_s = 0.3;
  auto r = bench::run_scenario("slow-prog", "", "", {}, {}, o);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.exit_code, 128 + 9);
}

TEST_F(RunnerTest, MissingProgramIsAnErrorNotACrash) {
  auto r = bench::run_scenario("no-such-prog", "");
  EXPECT_EQ(r.exit_code, -1);
  EXPECT_NE(r.err.find("no program"), std::string::npos);
}

// Lines of the bench log with the writing program in brackets and without.
TEST(BenchLogParse, ProgramSourceAndText) {
  auto log = bench::parse_bench_log(
      "0.000 [qa-ws] run qa-ws 2025-01-01 08:00:00 scripted\r\n"
      "1240.102 [qa-ws] relay tick=4714 ms=21.05 trip ABC zone=1 loop=AB\n"
      "12.5 testset frames 7\n"
      "not a line of the log\n");
  // The fourth line counts too: text that doesn't parse is kept as an entry with ms -1 rather than
  // dropped.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].program, "qa-ws");
  EXPECT_EQ(log[0].source, "run");
  // The first line ended in CR LF; the carriage return must not stay in the text.
  EXPECT_EQ(log[0].text, "qa-ws 2025-01-01 08:00:00 scripted");
  EXPECT_DOUBLE_EQ(log[1].ms, 1240.102);
  EXPECT_EQ(log[1].source, "relay");
  EXPECT_EQ(log[1].text, "tick=4714 ms=21.05 trip ABC zone=1 loop=AB");
  EXPECT_EQ(log[2].program, "");
  EXPECT_EQ(log[2].source, "testset");
  EXPECT_EQ(log[2].text, "frames 7");
  EXPECT_EQ(log[3].ms, -1);
}

// Writes a w by h RGB picture of one shade. `odd_pixel` counts pixels row by row from 0; flipping
// all bits of its first byte changes it whatever the shade is. With shade 10 and pixel 5, byte 15
// goes from 10 to 245.
void write_png(const fs::path& p, int w, int h, uint8_t shade, int odd_pixel = -1) {
  std::vector<uint8_t> px(size_t(w) * h * 3, shade);
  if (odd_pixel >= 0) px[size_t(odd_pixel) * 3] ^= 0xFF;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = unsigned(w);
  img.height = unsigned(h);
  img.format = PNG_FORMAT_RGB;
  // A failure here leaves only this helper; the calling test goes on, marked as failed.
  ASSERT_TRUE(png_image_write_to_file(&img, p.c_str(), 0, px.data(), 0, nullptr));
}

TEST_F(RunnerTest, PngComparison) {
  write_png(bench / "a.png", 8, 4, 10);
  write_png(bench / "b.png", 8, 4, 10);
  write_png(bench / "c.png", 8, 4, 10, 5);
  write_png(bench / "d.png", 4, 8, 10);
  EXPECT_TRUE(bench::same_png_bytes(bench / "a.png", bench / "b.png"));
  EXPECT_TRUE(bench::same_png_pixels(bench / "a.png", bench / "b.png"));
  long n = -1;
  EXPECT_FALSE(bench::same_png_pixels(bench / "a.png", bench / "c.png", &n));
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(bench::same_png_bytes(bench / "a.png", bench / "c.png"));
  // Both pictures have 32 pixels but in another shape: a difference in size counts every pixel as
  // differing.
  EXPECT_FALSE(bench::same_png_pixels(bench / "a.png", bench / "d.png", &n));
  EXPECT_EQ(n, 32);
  EXPECT_FALSE(bench::same_png_pixels(bench / "a.png", bench / "missing.png"));
  // A file that can't be read equals nothing, not even itself, so two missing snapshots can't pass
  // as a match.
  EXPECT_FALSE(bench::same_png_bytes(bench / "missing.png", bench / "missing.png"));
}

}   // namespace

// The bench's own faults that every scenario run is checked for: malformed frames and
// lost ticks, in the summaries and as events, of every program in the log.
TEST(BenchFaults, MalformedFramesAndLostTicksAreFoundCleanRunsPass) {
  struct Case {
    const char* log;
    bool faulty;
  };
  const Case cases[] = {
      {"9.000 testset frames 38000 malformed 0 latches 12 samples 45599\n"
       "9.000 layer exit 0, ticks 34200 lost 0\n",
       false},
      {"9.000 testset frames 38000 malformed 2 latches 12 samples 45599\n", true},
      {"5.100 testset malformed frame 1: frame end after 15 bytes (15 bytes)\n", true},
      {"5.100 pic lost tick, 1 lost\n", true},
      {"9.000 layer exit 0, ticks 34200 lost 3\n", true},
      // A started program's summary counts as much as the first one's.
      {"9.000 testset frames 10 malformed 0 latches 1 samples 5\n"
       "19.000 testset frames 10 malformed 1 latches 1 samples 5\n",
       true},
      {"1.000 relay start cause=I> malformed frame\n", false},
  };
  // The last case has the word "malformed" in a line of the relay, not of the test set, so the
  // word alone must not make a fault.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    EXPECT_EQ(!bench::bench_faults(bench::parse_bench_log(c.log)).empty(), c.faulty);
  }
}
