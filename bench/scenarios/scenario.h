// Scenario runner for tests: runs one program of the system on the simulated bench, in
// scripted mode, in a fresh working directory, and hands back what it did.
//
//   auto r = bench::run_scenario("qa-ws", "wait 1s\nkey F9\n...\nend\n", relay_text);
//   EXPECT_EQ(r.exit_code, 0);
//   EXPECT_TRUE(r.log_contains("relay", "trip"));
//   std::string report = r.read_file("REPORT/qa-ws-1.rpt");
//
// The working directory is filled from the bench directory (VORNA_BENCH_DIR in the
// environment, else the build's build/bench): programs are linked, data files and
// directories copied, so nothing a program writes reaches the build. The directory is
// removed when the result goes out of scope (kept when VORNA_KEEP_SCENARIOS is set, or
// with ScenarioOptions::keep_dir; its path is then printed on stderr).
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// One line of bench.log: "<virtual ms> [<program>] <source> <text>" (the program in
// brackets; lines without it are read as well).
struct BenchLogLine {
  double ms = 0;
  std::string program;   // the program that wrote the line ("" when not named)
  std::string source;
  std::string text;
};
std::vector<BenchLogLine> parse_bench_log(const std::string& text);

// One line of a frame log (--frame-log): an accepted frame (the eight channels in volts
// and amperes, the latch byte, the contacts A B C R a b c r), an accepted latch, a
// malformed frame, or a run's header ("# ...").
struct FrameLogLine {
  enum class Kind { frame, latch, malformed, header } kind = Kind::header;
  uint64_t ns = 0;                   // virtual time
  std::array<double, 8> values{};    // frames
  std::array<uint16_t, 8> words{};   // the same as channel words (offset binary)
  int latch = 0;                     // frames and latches
  std::array<bool, 8> contacts{};    // frames and latches: closed
  std::string text;                  // the line as written
};
std::vector<FrameLogLine> parse_frame_log(const std::string& text);
// Volts (channels 0-2, 6, 7) or amperes (3-5) as the test set's word.
uint16_t frame_word(int channel, double value);

struct ScenarioOptions {
  double wall_timeout_s = 120;   // the runner kills the program's process group after it
  bool keep_dir = false;
  std::map<std::string, std::string> env;   // extra environment of the program
  // Every run is checked for a clean bench: no malformed frame and no lost tick (scripted
  // mode runs on the virtual clock, so neither may happen); a test that makes them on
  // purpose says false.
  bool expect_clean_bench = true;
  // Called about every 2 ms of wall time while the program runs, with its process id (the
  // layer's supervisor; the program itself is that process's child) and its working
  // directory, until it returns true: for tests that act on the process from outside
  // (signals) when what it wrote so far says so.
  std::function<bool(int pid, const std::filesystem::path& dir)> watch;
  // false: no --relay unless relay_text is given, so the program chooses its relay file
  // itself as it does for a user (relay-<program>.ini, else relay.ini)
  bool relay_option = true;
  // false: no --script (a scripted run without an operator script)
  bool script_option = true;
};

// What the bench log says went wrong on the bench itself: malformed frames and lost ticks
// (the test set's and the layer's summaries and their event lines, of every program that
// wrote to the log); "" when nothing did.
std::string bench_faults(const std::vector<BenchLogLine>& log);

struct ScenarioResult {
  int exit_code = -1;          // the program's exit code; 128 + signal when a signal ended it;
                               // -1 when it could not be started (see err)
  bool timed_out = false;      // the runner's own wall timeout killed it
  std::string out, err;        // its stdout and stderr
  std::filesystem::path dir;   // its working directory
  std::filesystem::path snapshot_dir;             // dir/snapshots
  std::vector<std::filesystem::path> snapshots;   // PNG files there, sorted by name
  std::vector<BenchLogLine> log;                  // bench.log, parsed
  std::string log_text;                           // bench.log as written

  bool has_file(const std::string& relative) const;
  std::string read_file(const std::string& relative) const;   // "" when missing
  // Files in the working directory (relative paths, sorted), and those that were not
  // there before the program ran (the bench log and the snapshots included).
  std::vector<std::string> files() const;
  std::vector<std::string> new_files() const;
  std::vector<BenchLogLine> log_of(const std::string& source) const;
  bool log_contains(const std::string& source, const std::string& text) const;
  // The frame log the program wrote with --frame-log=FILE (relative to its working
  // directory), parsed; only the lines of `kind` when given.
  std::vector<FrameLogLine> frame_log(const std::string& file = "frames.log") const;
  std::vector<FrameLogLine> frames(const std::string& file = "frames.log") const;
  std::filesystem::path snapshot(const std::string& name) const { return snapshot_dir / name; }

  ScenarioResult() = default;
  ScenarioResult(ScenarioResult&&) noexcept;
  ScenarioResult& operator=(ScenarioResult&&) noexcept;
  ScenarioResult(const ScenarioResult&) = delete;
  ScenarioResult& operator=(const ScenarioResult&) = delete;
  ~ScenarioResult();

  // private
  void remove_dir();
  std::filesystem::path root_;
  bool keep_ = false;
  std::vector<std::string> seeded_;
};

// Runs `program` (a file name in the bench directory, e.g. "qa-ws" or "pc-demo") with
//   --mode=scripted --script=script.txt [--relay=relay.ini] --snapshot-dir=snapshots
// (--relay=relay.ini when there is one, unless options.relay_option is false)
//   extra_args...
// script_text is written to script.txt; relay_text, when not empty, to relay.ini (else the
// bench directory's relay.ini is used as copied); files_to_seed (relative path -> content)
// are written before the start, over the copied ones.
ScenarioResult run_scenario(const std::string& program, const std::string& script_text,
                            const std::string& relay_text = "",
                            const std::vector<std::string>& extra_args = {},
                            const std::map<std::string, std::string>& files_to_seed = {},
                            const ScenarioOptions& options = {});

// The bench directory the runner copies from.
std::filesystem::path bench_dir();

// PNG comparison: the same file bytes; the same pixels (RGBA after decoding). For a
// difference, `differing` gets the number of pixels that differ (all of them when the
// sizes differ or a file cannot be read).
bool same_png_bytes(const std::filesystem::path& a, const std::filesystem::path& b);
bool same_png_pixels(const std::filesystem::path& a, const std::filesystem::path& b,
                     long* differing = nullptr);

struct PngImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
bool read_png(const std::filesystem::path& p, PngImage& out);

}   // namespace bench
