// Start-up of the virtual PC: the layer's options (from argv, then VORNA_OPTS), the mode,
// the devices, the bench or the hardware, the clock and the host window.
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core.h"
#include "host_link.h"
#include "pc/bench_link.h"
#include "pc/clock.h"
#include "pc/platform.h"

namespace pc {
// Turns the command line and VORNA_OPTS into one Config and brings the layer up from it in a fixed
// order. init() parses into a copy, settle_mode() works out what the options imply or refuses a
// contradiction, and then the copy is stored in the shared cfg that config() hands out. Once the
// supervisor step has returned, the settled options go back into VORNA_OPTS through
// options_for_child(), so a program started with that environment reads them with the same
// parse_option(). A bad option value ends the process through fail().
const char* layer_version();
namespace {

Config cfg;
std::string program;
// Set once the supervisor step has returned. It makes a later init() stop after cleaning argv, and
// makes options_for_child() report the running clocks instead of the configured start values.
bool started = false;
// Static initialisation records the thread that loads the program; init() replaces it with its own
// caller through note_main_thread().
std::thread::id main_id = std::this_thread::get_id();
std::string root;

// The whole string must be a number, and out keeps its old value on failure. errno is cleared
// first because strtod reports a range error there and leaves it alone on success.
bool parse_double(const std::string& v, double& out) {
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(v.c_str(), &end);
  // "5s" leaves end on the 's' and is refused. An empty string leaves end on the terminator, just
  // as a good number does, so it needs its own test.
  if (v.empty() || *end || errno) return false;
  out = d;
  return true;
}

bool parse_int(const std::string& v, long long& out, int base = 10) {
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(v.c_str(), &end, base);
  if (v.empty() || *end || errno) return false;
  out = n;
  return true;
}

// Reads hexadecimal with or without decoration: "0x3BC" and "3BCh" both become "3BC", which is
// 956. v is taken by value because the prefix and suffix are cut from it.
bool parse_port(std::string v, uint16_t& out) {
  if (v.size() > 2 && (v[0] == '0') && (v[1] == 'x' || v[1] == 'X')) v.erase(0, 2);
  if (!v.empty() && (v.back() == 'h' || v.back() == 'H')) v.pop_back();
  long long n;
  // The upper bound keeps base + 2 within 16 bits: 0xFFFD + 2 is 0xFFFF.
  if (!parse_int(v, n, 16) || n < 0x100 || n > 0xFFFD) return false;
  out = uint16_t(n);
  return true;
}

bool is_device_path(const std::string& v) { return v.rfind("/dev/", 0) == 0; }

// Shell-style quoting for VORNA_OPTS.
std::string quoted(const std::string& v) {
  // An empty value does not count as plain, so it comes out as a visible '' pair.
  bool plain = !v.empty();
  for (char c : v)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_./:=+-,@%", c)))
      plain = false;
  if (plain) return v;
  std::string out = "'";
  for (char c : v) {
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // written and the quoting reopened: it's becomes 'it'\''s', which split_words() joins back
    // into it's.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

[[noreturn]] void fail(const std::string& msg) {
  std::fprintf(stderr, "vorna: %s\n", msg.c_str());
  std::exit(2);
}

const char* mode_name(Mode m) {
  return m == Mode::live ? "live" : m == Mode::scripted ? "scripted" : "demo";
}

const char* const HELP_TEXT =
    "Options of the virtual PC (also from VORNA_OPTS; passed on to the programs it starts):\n"
    "  --mode=live|demo|scripted     the mode, when it is not implied (default demo)\n"
    "  --lpt=sim|/dev/parportN|none  the test set: simulated, real through ppdev, or none\n"
    "  --lpt-base=378                its base port (hexadecimal: 378, 278h, 0x3BC)\n"
    "  --com1=gps-sim|/dev/ttyS0|none, --com2=...\n"
    "                                what stands behind COM1/COM2 (COM1 gps-sim, COM2 none)\n"
    "  --printer=FILE|'|command'     the printer (default printer.out, appended to)\n"
    "  --relay=FILE                  relay model settings (default relay-<program>.ini when\n"
    "                                there is one, else relay.ini)\n"
    "  --script=FILE                 operator script; implies scripted mode\n"
    "  --scale=N                     window scale 1..8 (default: the largest up to 2 that\n"
    "                                fits the desktop); Alt+Enter is full screen\n"
    "  --snapshot-dir=DIR            where PNG snapshots go (F12 in the window)\n"
    "  --start-time='YYYY-MM-DD HH:MM:SS'\n"
    "                                the program's clock at start (scripted: 2025-01-01 08:00:00)\n"
    "  --gps-offset=S                GPS true time minus host (or virtual) time\n"
    "  --bench-log=FILE              bench log (default bench.log in demo and scripted mode)\n"
    "  --no-mouse                    no mouse driver: the programs run keyboard-only\n"
    "  --fail-alloc-after=N          screen-save buffers fail after N allocations\n"
    "  --time-limit=S                end the run after S seconds of its clock (scripted: 600)\n"
    "  --watchdog=S                  end the run after S wall-clock seconds (scripted: 120)\n"
    "  --help, --version             this text; the version\n"
    "See README.md for the modes, the bench and the files the programs write.\n";

// --help and --version are answered by the layer, before the program starts.
void answer_help_or_version(int argc, char** argv) {
  const std::string name = program.empty() ? "vorna" : program;
  // Runs ahead of option parsing, so --help is answered even next to a bad option. The scan stops
  // at "--", because what follows belongs to the program.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") return;
    if (a == "--help") {
      std::printf("Usage: %s [options]\n%s", name.c_str(), HELP_TEXT);
      std::exit(0);
    }
    if (a == "--version") {
      std::printf("%s (VORNA relay-protection test system), virtual PC %s\n", name.c_str(),
                  layer_version());
      std::exit(0);
    }
  }
}

void take_time_fd() {
  // Set by a scripted parent: where to report the virtual time this program ends at.
  if (const char* e = std::getenv("VORNA_TIME_FD")) {
    long long fd;
    // Descriptors 0 to 2 are the standard streams and are not accepted as a report channel; an
    // unusable value is ignored without a message.
    if (parse_int(e, fd) && fd > 2 && fd < 1024) core::set_time_report_fd(int(fd));
    // Removed even when the value was unusable, so that programs started later do not inherit it
    // and report on a descriptor meant for this one.
    unsetenv("VORNA_TIME_FD");
  }
}

}   // namespace

const Config& config() { return cfg; }
const std::string& program_name() { return program; }

namespace core {

Config& mutable_config() { return cfg; }
bool initialised() { return started; }
bool on_main_thread() { return std::this_thread::get_id() == main_id; }
void note_main_thread() { main_id = std::this_thread::get_id(); }

// An empty root means "not determined yet": the first call stores the working directory, and a
// later chdir does not move it. If getcwd fails, for instance on a path too long for the buffer,
// "." is used.
const std::string& root_dir() {
  if (root.empty()) {
    std::vector<char> buf(4096);
    root = getcwd(buf.data(), buf.size()) ? buf.data() : ".";
  }
  return root;
}
void set_root_dir(const std::string& dir) { root = dir; }

// The return value says whether the option belongs to the layer, not whether it was good. False
// leaves c, error and name_out untouched; true with an error text leaves c unchanged; true with an
// empty error means the value was stored.
bool parse_option(const std::string& opt, Config& c, std::string& error, std::string* name_out) {
  if (opt.rfind("--", 0) != 0) return false;
  size_t eq = opt.find('=');
  // Splits at the first '=', so later ones stay in the value. For "--lpt=sim" eq is 5 and
  // substr(2, 3) gives "lpt".
  std::string name = opt.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  bool has_value = eq != std::string::npos;
  std::string v = has_value ? opt.substr(eq + 1) : "";
  static const std::set<std::string> FLAGS = {"no-mouse"};
  static const std::set<std::string> VALUED = {"mode",          "lpt",
                                               "lpt-base",      "com1",
                                               "com2",          "printer",
                                               "relay",         "script",
                                               "scale",         "snapshot-dir",
                                               "start-time",    "gps-offset",
                                               "bench-log",     "fail-alloc-after",
                                               "fail-write",    "time-limit",
                                               "watchdog",      "clock-offset",
                                               "virtual-start", "frame-log"};
  if (!FLAGS.count(name) && !VALUED.count(name)) return false;
  if (name_out) *name_out = name;
  // Callers reuse one error string over many options; a stale text would make the next good option
  // look bad.
  error.clear();
  if (FLAGS.count(name)) {
    // "--no-mouse" and "--no-mouse=1" set the flag, "--no-mouse=0" clears it.
    if (has_value && v != "1" && v != "0")
      error = "--" + name + " takes no value";
    else
      c.no_mouse = !has_value || v == "1";
    return true;
  }
  if (!has_value) {
    error = "--" + name + " needs a value (--" + name + "=...)";
    return true;
  }
  double d;
  long long n;
  if (name == "mode") {
    if (v == "live")
      c.mode = Mode::live;
    else if (v == "demo")
      c.mode = Mode::demo;
    else if (v == "scripted")
      c.mode = Mode::scripted;
    else
      error = "--mode is live, demo or scripted";
  } else if (name == "lpt") {
    if (v == "sim" || v == "none" || is_device_path(v))
      c.lpt = v;
    else
      error = "--lpt is sim, none or /dev/parportN";
  } else if (name == "lpt-base") {
    if (!parse_port(v, c.lpt_base)) error = "--lpt-base is a hexadecimal port (378, 278h, 0x3BC)";
  } else if (name == "com1" || name == "com2") {
    if (v == "gps-sim" || v == "none" || is_device_path(v))
      (name == "com1" ? c.com1 : c.com2) = v;
    else
      error = "--" + name + " is gps-sim, none or /dev/ttyN";
  } else if (name == "printer") {
    if (v.empty() || v == "|")
      error = "--printer is a file name or '|command'";
    else
      c.printer = v;
  } else if (name == "relay") {
    c.relay = v;
  } else if (name == "script") {
    c.script = v;
  } else if (name == "scale") {
    if (parse_int(v, n) && n >= 1 && n <= 8)
      c.scale = int(n);
    else
      error = "--scale is 1..8";
  } else if (name == "snapshot-dir") {
    c.snapshot_dir = v.empty() ? "." : v;
  } else if (name == "start-time") {
    c.start_time = v;
  } else if (name == "gps-offset") {
    if (parse_double(v, d))
      c.gps_offset_s = d;
    else
      error = "--gps-offset is seconds";
  } else if (name == "bench-log") {
    c.bench_log = v;
  } else if (name == "frame-log") {
    if (v.empty())
      error = "--frame-log is a file name";
    else
      c.frame_log = v;
  } else if (name == "fail-alloc-after") {
    if (parse_int(v, n) && n >= -1 && n < 1000000000)
      c.fail_alloc_after = int(n);
    else
      error = "--fail-alloc-after is a count (-1: never)";
  } else if (name == "fail-write") {
    c.fail_write = v;
  } else if (name == "time-limit") {
    // The companion flag records that the limit was asked for, which lets options_for_child() pass
    // it on in that case alone.
    if (parse_double(v, d) && d > 0)
      c.time_limit_s = d, c.time_limit_given = true;
    else
      error = "--time-limit is seconds of virtual time";
  } else if (name == "watchdog") {
    if (parse_double(v, d) && d > 0)
      c.watchdog_s = d, c.watchdog_given = true;
    else
      error = "--watchdog is seconds of wall-clock time";
  } else if (name == "clock-offset") {
    // This and virtual-start are how options_for_child() hands the session's clock to a program
    // being started.
    if (parse_double(v, d))
      c.clock_offset_s = d;
    else
      error = "--clock-offset is seconds";
  } else if (name == "virtual-start") {
    if (parse_int(v, n) && n >= 0)
      c.virtual_start_ns = uint64_t(n);
    else
      error = "--virtual-start is nanoseconds";
  }
  return true;
}

// Quotes may open in the middle of a word, so --printer='a b' is one word. On an unclosed quote it
// returns false, and out still holds the words finished before it.
bool split_words(const std::string& s, std::vector<std::string>& out) {
  std::string w;
  // Kept apart from w so that '' yields an empty word instead of vanishing.
  bool in_word = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) out.push_back(w);
      w.clear();
      in_word = false;
    } else if (c == '\'') {
      size_t j = s.find('\'', i + 1);
      if (j == std::string::npos) return false;
      w += s.substr(i + 1, j - i - 1);
      // Leaves i on the closing quote; the loop's own ++i then steps past it.
      i = j;
      in_word = true;
    } else if (c == '"') {
      size_t j = i + 1;
      for (; j < s.size() && s[j] != '"'; ++j) {
        // Inside double quotes a backslash escapes just '"' and '\'; before any other character it
        // is kept as text.
        if (s[j] == '\\' && j + 1 < s.size() && (s[j + 1] == '"' || s[j + 1] == '\\')) ++j;
        w += s[j];
      }
      if (j >= s.size()) return false;
      i = j;
      in_word = true;
    } else if (c == '\\' && i + 1 < s.size()) {
      w += s[++i];
      in_word = true;
    } else {
      w += c;
      in_word = true;
    }
  }
  if (in_word) out.push_back(w);
  return true;
}

// Takes the layer's options out of argv and VORNA_OPTS into c (argv first); the names
// given are collected in given.
void collect_options(int& argc, char** argv, Config& c, std::set<std::string>& given) {
  std::string err, name;
  // Arguments that are not the layer's are moved down in place: "prog --lpt=sim file" becomes
  // "prog file" with argc 2. out never overtakes i, so no unread argument is overwritten.
  int out = 1;
  bool rest = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // The first "--" is dropped and everything after it is kept, even words that look like layer
    // options.
    if (!rest && a == "--") {
      rest = true;
      continue;
    }
    if (!rest && parse_option(a, c, err, &name)) {
      if (!err.empty()) fail(err);
      given.insert(name);
      continue;
    }
    argv[out++] = argv[i];
  }
  argc = out;
  // Restores the null entry that code walking argv expects after the last argument.
  argv[argc] = nullptr;
  if (const char* env = std::getenv("VORNA_OPTS")) {
    std::vector<std::string> words;
    if (!split_words(env, words)) fail("VORNA_OPTS has an unclosed quote");
    for (const auto& w : words) {
      // Each word is tried on a copy first, so a bad value in VORNA_OPTS is fatal even where the
      // command line overrides it. Because accepted names join given, the first of two equal
      // options wins here, while in argv the last one does.
      Config scratch = c;
      if (!parse_option(w, scratch, err, &name)) {
        std::fprintf(stderr, "vorna: VORNA_OPTS: %s is not an option of the layer\n", w.c_str());
        continue;
      }
      if (!err.empty()) fail("VORNA_OPTS: " + err);
      if (given.count(name)) continue;   // the command line wins
      parse_option(w, c, err, nullptr);
      given.insert(name);
    }
  }
}

// The mode from what was given: --script means scripted, a parallel-port device live.
void settle_mode(Config& c, const std::set<std::string>& given) {
  // A script takes precedence over a device path: with both given the mode becomes scripted, and
  // the device is then refused below.
  if (!given.count("mode")) {
    if (!c.script.empty())
      c.mode = Mode::scripted;
    else if (is_device_path(c.lpt))
      c.mode = Mode::live;
  }
  if (c.mode == Mode::live) {
    // Ending a test at a live relay at a limit meant for the simulated bench would cut a
    // run short without the operator; the options are refused rather than ignored.
    if (given.count("time-limit") || given.count("watchdog"))
      fail(
          "--time-limit and --watchdog are limits of the simulated bench (demo and scripted "
          "mode), not of live mode");
    if (c.lpt == "sim") {
      if (given.count("lpt")) fail("live mode drives real hardware: --lpt=/dev/parportN or none");
      fail("live mode needs --lpt=/dev/parportN (or --lpt=none)");
    }
    if (!c.frame_log.empty())
      fail("--frame-log records the simulated test set (demo and scripted modes)");
    for (std::string* com : {&c.com1, &c.com2}) {
      if (*com != "gps-sim") continue;
      // Tells a default from a request: a simulated receiver that nobody asked for quietly becomes
      // none, while one named in the options is an error.
      bool explicit_sim =
          (com == &c.com1 && given.count("com1")) || (com == &c.com2 && given.count("com2"));
      if (explicit_sim) fail("the simulated GPS receiver is not available in live mode");
      *com = "none";
    }
  } else {
    if (is_device_path(c.lpt)) fail("--lpt=" + c.lpt + " is live mode (--mode=live)");
    if (c.mode == Mode::scripted && (is_device_path(c.com1) || is_device_path(c.com2)))
      fail("a host serial port cannot run on the virtual clock of scripted mode");
  }
  if (c.mode == Mode::scripted && c.start_time.empty()) c.start_time = core::DEFAULT_START_TIME;
  // Programs started by this one write to the same file wherever they run.
  if (!c.frame_log.empty() && c.frame_log[0] != '/') {
    // With an error code the call does not throw; on failure the relative name stays.
    std::error_code ec;
    auto abs = std::filesystem::absolute(c.frame_log, ec);
    if (!ec) c.frame_log = abs.string();
  }
}

}   // namespace core

// Strips the layer's options from the caller's argc and argv. The order of the steps matters: the
// mode is settled before cfg is stored, and the clock is set before the log header reads it.
void init(int& argc, char** argv) {
  core::note_main_thread();
  if (program.empty() && argc > 0 && argv[0]) {
    program = argv[0];
    size_t cut = program.find_last_of('/');
    if (cut != std::string::npos) program.erase(0, cut + 1);
  }
  if (!started) answer_help_or_version(argc, argv);
  std::set<std::string> given;
  Config c = cfg;
  core::collect_options(argc, argv, c, given);
  if (started) return;   // a second call only takes the options out of argv
  core::settle_mode(c, given);
  cfg = c;
  // A program started directly runs under the layer's supervisor (the parent never
  // returns from here).
  core::start_supervisor(cfg);
  started = true;
  // Clearing the root and asking for it at once fixes the working directory now, before the
  // program can change it.
  core::set_root_dir("");
  core::root_dir();
  take_time_fd();
  setenv("VORNA_OPTS", options_for_child().c_str(), 1);

  core::bench_log_open(cfg);
  std::string err;
  if (!core::dos_clock_init(cfg, err)) fail(err);
  {
    // The run's header in the bench log, which several runs and programs share.
    time_t t = time_t(core::program_clock_s());
    struct tm b {};
    // program_clock_s() already counts local time, so the UTC conversion is the right one;
    // localtime_r would apply the zone a second time.
    gmtime_r(&t, &b);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &b);
    bench_log("run", (program.empty() ? std::string("?") : program) + " " + when + " " +
                         mode_name(cfg.mode));
  }
  core::mouse_reset_state(!cfg.no_mouse);
  // Signal handling first: the threads started below inherit its mask.
  core::install_exit_handlers();
  core::clock_start(cfg);

  if (cfg.mode == Mode::live && is_device_path(cfg.lpt)) {
    if (!core::ppdev_open(cfg.lpt, cfg.lpt_base, err)) fail(err);
  }
  if (cfg.mode != Mode::scripted) {
    for (int com = 1; com <= 2; ++com) {
      const std::string& dev = com == 1 ? cfg.com1 : cfg.com2;
      if (is_device_path(dev) && !core::open_tty_backend(com, dev, err)) fail(err);
    }
  }
  char base[8];
  std::snprintf(base, sizeof base, "%X", cfg.lpt_base);
  bench_log("layer", std::string("start ") + mode_name(cfg.mode) + " lpt " + cfg.lpt + " at " +
                         base + "h com1 " + cfg.com1 + " com2 " + cfg.com2);
  if (cfg.mode != Mode::live) ::bench::attach(cfg);
  if (cfg.mode != Mode::scripted) host_start(cfg);
}

// Writes cfg in the form split_words() and parse_option() read back. Options left unset are
// omitted, since naming one would put it in the child's given set.
std::string options_for_child() {
  const Config& c = cfg;
  std::string s = std::string("--mode=") + mode_name(c.mode);
  auto add = [&](const char* name, const std::string& v) {
    s += std::string(" --") + name + "=" + quoted(v);
  };
  add("lpt", c.lpt);
  char base[8];
  // Hexadecimal, because parse_port() reads it that way: 888 goes out as "378", whereas the
  // decimal digits would come back as 0x888.
  std::snprintf(base, sizeof base, "%X", c.lpt_base);
  add("lpt-base", base);
  add("com1", c.com1);
  add("com2", c.com2);
  add("printer", c.printer);
  if (!c.relay.empty()) add("relay", c.relay);
  if (!c.script.empty()) add("script", c.script);
  // A scale of 0 stands for "not chosen" and would be refused by parse_option(), which wants 1..8.
  if (c.scale > 0) add("scale", std::to_string(c.scale));
  add("snapshot-dir", c.snapshot_dir);
  if (!c.bench_log.empty()) add("bench-log", c.bench_log);
  if (!c.frame_log.empty()) add("frame-log", c.frame_log);
  if (c.no_mouse) s += " --no-mouse";
  if (c.fail_alloc_after >= 0) add("fail-alloc-after", std::to_string(c.fail_alloc_after));
  if (!c.fail_write.empty()) add("fail-write", c.fail_write);
  char num[64];
  // Seventeen significant digits bring a double back unchanged.
  std::snprintf(num, sizeof num, "%.17g", c.gps_offset_s);
  add("gps-offset", num);
  // Passing an unrequested limit would stop a live child, since settle_mode() refuses limits that
  // are in given.
  if (c.time_limit_given) {
    std::snprintf(num, sizeof num, "%.17g", c.time_limit_s);
    add("time-limit", num);
  }
  if (c.watchdog_given) {
    std::snprintf(num, sizeof num, "%.17g", c.watchdog_s);
    add("watchdog", num);
  }
  // One clock for the session: the child starts where the parent's clock stands.
  std::snprintf(num, sizeof num, "%.9f",
                started ? core::program_clock_offset_s() : c.clock_offset_s);
  add("clock-offset", num);
  if (c.mode == Mode::scripted) {
    add("start-time", c.start_time.empty() ? core::DEFAULT_START_TIME : c.start_time);
    // The child's virtual clock begins at the parent's present time, not back at the session's
    // start.
    add("virtual-start", std::to_string(started ? now_ns() : c.virtual_start_ns));
  }
  return s;
}

}   // namespace pc
