// Start-up, modes, configuration and safe exit of the virtual PC.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace pc {

enum class Mode { live, demo, scripted };

struct Config {
  Mode mode = Mode::demo;
  std::string lpt = "sim";        // sim | /dev/parportN | none
  uint16_t lpt_base = 0x378;      // where the simulated test set (or ppdev) sits
  std::string com1 = "gps-sim";   // gps-sim | /dev/ttyS0 | none
  std::string com2 = "none";
  std::string printer = "printer.out";   // FILE, or "|command"
  std::string relay;                     // relay settings file ("" = relay.ini in the working dir)
  std::string script;                    // operator script (scripted mode)
  int scale = 0;                         // window scale 1..8; 0: the largest up to 2 that fits
  std::string snapshot_dir = ".";
  std::string start_time;    // "YYYY-MM-DD HH:MM:SS" for the program's clock
  double gps_offset_s = 0;   // GPS true time minus host (or virtual) time
  std::string bench_log;     // bench log file ("" = bench.log in the working dir)
  std::string frame_log;     // frame log of the simulated test set ("" = none)
  bool no_mouse = false;
  int fail_alloc_after = -1;
  // Tests: writes of one file fail: "NAME" (its first write), "NAME:BYTES" (after BYTES
  // bytes), "NAME:close" (when it is put in place); ":once" after it: only its first
  // opening for writing fails.
  std::string fail_write;
  double time_limit_s = 600;   // run limit on the program's clock (scripted: virtual)
  double watchdog_s = 120;     // wall-clock watchdog
  // Given as options: the limits hold in demo mode only then (scripted mode always).
  bool time_limit_given = false, watchdog_given = false;
  // Passed down to child programs so that a session keeps one clock: the program clock's
  // offset from the host clock (or from start_time), and in scripted mode the virtual
  // time at which the child starts.
  double clock_offset_s = 0;
  uint64_t virtual_start_ns = 0;
};

// Takes the layer's options (--lpt=..., --mode=..., ...) out of argv, then from the
// environment (VORNA_OPTS) for what argv did not give, starts the layer (clock, devices,
// bench, window in real-time modes) and installs the safe-exit handlers. Exits with a
// message on a bad option or a bad relay file.
void init(int& argc, char** argv);
const Config& config();

// The program's own name, the file name it was started as ("qa-ws"); "" before init.
const std::string& program_name();

// The options as a string for child programs (VORNA_OPTS).
std::string options_for_child();

// Called on every exit path before anything else: the timer is stopped and the test set
// gets a zero frame and an open latch. Idempotent.
void make_test_set_safe();

// The window's close button (and the operator script's `close`): the program is asked to
// leave through its own leave path. Each close is an Esc in the keyboard buffer, so a
// running test is stopped with its own question first and unsaved settings are offered
// for saving before the program ends.
void window_close_requested();

// The bench log (bench.log in the working directory, or --bench-log): one line per
// event, "<virtual ms> <source> <text>": tones, printer bytes, lost ticks, malformed
// frames, relay decisions, script actions. Safe from any thread.
void bench_log(const std::string& source, const std::string& text);

// Hooks for the bench and the host (the layer's own code; programs never call these).
using TickHook = std::function<void()>;
void add_poll_hook(TickHook h);   // run at every poll point
// Scripted mode: text_wait_key asks this for a key of the operator script (true: a key
// was taken) before it looks at the terminal.
void set_text_key_hook(std::function<bool()> h);

}   // namespace pc
