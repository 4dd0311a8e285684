// bench::attach / bench::detach: puts the simulated test set, the GPS receivers and the
// operator script onto the virtual PC, and the run limits of scripted runs.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "bench.h"
#include "pc/bench_link.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/gfx.h"
#include "pc/keyboard.h"
#include "pc/platform.h"
#include "pc/ports.h"
#include "pc/serial.h"
#include "relay_model.h"
#include "script.h"

namespace bench {

namespace {

// Date and time a scripted run starts at when none is given (the layer's DOS clock
// starts there too).
constexpr const char* kDefaultStartTime = "2025-01-01 08:00:00";
constexpr int kExitStuck = 124;

struct State {
  bool attached = false;
  pc::Mode mode = pc::Mode::demo;
  std::unique_ptr<TestSet> test_set;
  std::unique_ptr<GpsReceiver> gps[2];
  std::string relay_source = "defaults";
  std::string snapshot_dir = ".";
  int frame_log_fd = -1;   // --frame-log

  // Operator script.
  std::string script_name;
  std::vector<ScriptAction> script;
  size_t next = 0;   // action running or next
  size_t sub = 0;    // key index within key/type, phase of a click
  uint64_t pace = SCRIPT_PACE_NS;
  int buttons = 0;
  unsigned generation = 0;   // a re-attach abandons the events of the old script
  unsigned attachment = 0;   // and the run limit of the old attachment

  // Run limits.
  std::thread watchdog;
  std::mutex wd_mu;
  std::condition_variable wd_cv;
  bool wd_stop = false;
  std::atomic<bool> wd_fired{false};
  std::atomic<bool> child_running{false};
};

State& st() {
  static State* s = new State;   // lives until the process ends (exit paths use it)
  return *s;
}

std::string hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%Xh", v);
  return b;
}

std::string snapshot_path(const std::string& name) {
  std::filesystem::path p = std::filesystem::path(st().snapshot_dir) / name;
  std::error_code ec;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  return p.string();
}

bool take_snapshot(const std::string& name) {
  return pc::gfx::snapshot_png(snapshot_path(name).c_str());
}

// ---- true time for the GPS receiver

int64_t civil_offset_s() {
  time_t t = time(nullptr);
  struct tm tm {};
  localtime_r(&t, &tm);
  return tm.tm_gmtoff;
}

int64_t host_civil_ns() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return (int64_t(ts.tv_sec) + civil_offset_s()) * 1000000000 + ts.tv_nsec;
}

GpsReceiver::TrueTime make_true_time(const pc::Config& cfg) {
  int64_t offset_ns = int64_t(cfg.gps_offset_s * 1e9);
  if (cfg.mode == pc::Mode::scripted) {
    long long start = 0;
    if (!parse_start_time(cfg.start_time, start)) parse_start_time(kDefaultStartTime, start);
    int64_t base = int64_t(start) * 1000000000 + offset_ns;
    return [base](uint64_t t) { return base + int64_t(t); };
  }
  return [offset_ns](uint64_t t) {
    return host_civil_ns() - int64_t(pc::now_ns()) + int64_t(t) + offset_ns;
  };
}

// ---- operator script

void script_log(const ScriptAction& a, const std::string& what) {
  pc::bench_log("script", "line " + std::to_string(a.line) + ": " + what);
}

void run_script(unsigned generation);

// Room in the BIOS keyboard buffer for one more key.
bool key_room() { return pc::keys_waiting() < 15; }

void script_at(uint64_t at) {
  unsigned gen = st().generation;
  pc::schedule_at(at, [gen] { run_script(gen); });
}

std::string xy_text(const ScriptAction& a) {
  return a.has_xy ? " " + std::to_string(a.x) + " " + std::to_string(a.y) : "";
}

const char* button_text(int b) { return b == 2 ? "right" : b == 4 ? "middle" : "left"; }

// Runs the due action (and the ones that take no time after it), then schedules the next.
void run_script(unsigned generation) {
  State& s = st();
  if (generation != s.generation) return;
  uint64_t now = pc::now_ns();
  while (s.next < s.script.size()) {
    const ScriptAction& a = s.script[s.next];
    switch (a.op) {
      case ScriptOp::wait:
        ++s.next;
        script_at(now + a.ns);
        return;
      case ScriptOp::pace:
        s.pace = a.ns;
        ++s.next;
        continue;
      case ScriptOp::key:
      case ScriptOp::type: {
        if (s.sub == 0)
          script_log(a, (a.op == ScriptOp::key ? "key " : "type ") + a.text +
                            (a.count > 1 ? " x" + std::to_string(a.count) : ""));
        if (!key_room()) {   // the program has not read its keys yet
          script_at(now + SCRIPT_KEY_RETRY_NS);
          return;
        }
        pc::push_key(a.keys[s.sub]);
        if (++s.sub >= a.keys.size()) {
          s.sub = 0;
          ++s.next;
        }
        script_at(now + s.pace);
        return;
      }
      case ScriptOp::move:
        script_log(a, "move" + xy_text(a));
        pc::mouse_input_move(a.x, a.y);
        ++s.next;
        script_at(now + s.pace);
        return;
      case ScriptOp::press:
      case ScriptOp::release:
        script_log(a, std::string(a.op == ScriptOp::press ? "press" : "release") + xy_text(a) +
                          " " + button_text(a.buttons));
        if (a.has_xy) pc::mouse_input_move(a.x, a.y);
        if (a.op == ScriptOp::press)
          s.buttons |= a.buttons;
        else
          s.buttons &= ~a.buttons;
        pc::mouse_input_buttons(s.buttons);
        ++s.next;
        script_at(now + s.pace);
        return;
      case ScriptOp::click:
        if (s.sub == 0) {
          script_log(a, "click" + xy_text(a) + " " + button_text(a.buttons));
          pc::mouse_input_move(a.x, a.y);
          s.buttons |= a.buttons;
          pc::mouse_input_buttons(s.buttons);
          s.sub = 1;
          script_at(now + SCRIPT_CLICK_HOLD_NS);
        } else {
          s.buttons &= ~a.buttons;
          pc::mouse_input_buttons(s.buttons);
          s.sub = 0;
          ++s.next;
          script_at(now + s.pace);
        }
        return;
      case ScriptOp::snapshot:
        script_log(a, "snapshot " + a.text + (take_snapshot(a.text) ? "" : " FAILED"));
        ++s.next;
        continue;
      case ScriptOp::contact: {
        static const char* names[] = {"open", "closed", "auto"};
        script_log(a, "contact " + a.text + " " + names[a.state]);
        if (s.test_set)
          s.test_set->set_contact(a.x, a.state == 0   ? ContactOverride::open
                                       : a.state == 1 ? ContactOverride::closed
                                                      : ContactOverride::automatic);
        ++s.next;
        continue;
      }
      case ScriptOp::printer:
        script_log(a, a.state ? "printer ready" : "printer offline");
        // 90h: not busy, selected. 08h: busy, not selected, I/O error (switched off line).
        pc::set_printer_status(a.state ? 0x90 : 0x08);
        ++s.next;
        continue;
      case ScriptOp::alloc_fail:
        script_log(a, "alloc-fail " + (a.count < 0 ? std::string("off") : std::to_string(a.count)));
        pc::gfx::set_alloc_failure(a.count);
        ++s.next;
        continue;
      case ScriptOp::log:
        pc::bench_log("script", "line " + std::to_string(a.line) + ": log " + a.text);
        ++s.next;
        continue;
      case ScriptOp::close:
        script_log(a, "close");
        pc::window_close_requested();
        ++s.next;
        continue;
      case ScriptOp::end:
        script_log(a, "end " + std::to_string(a.count));
        ++s.next;
        pc::dos_exit(a.count);
    }
  }
  pc::bench_log("script", "script done, " + std::to_string(s.script.size()) + " actions");
}

// The text screen's "press any key" (before graphics) takes the script's next key when
// the next action is one.
bool text_key_from_script() {
  State& s = st();
  if (s.next >= s.script.size()) return false;
  const ScriptAction& a = s.script[s.next];
  if (a.op != ScriptOp::key && a.op != ScriptOp::type) return false;
  script_log(a, std::string("key for the text screen (") +
                    (a.op == ScriptOp::key ? "key " : "type ") + a.text + ")");
  if (++s.sub >= a.keys.size()) {
    s.sub = 0;
    ++s.next;
  }
  ++s.generation;   // the pending event of this key is void; go on after the gap
  script_at(pc::now_ns() + s.pace);
  return true;
}

// ---- run limits (scripted runs with a script)

const char* run_name() { return st().mode == pc::Mode::scripted ? "scripted run" : "run"; }

void stuck_exit_main(const std::string& why) {
  std::string msg = std::string(run_name()) + " stopped: " + why;
  std::fprintf(stderr, "%s\n", msg.c_str());
  pc::bench_log("bench", msg);
  take_snapshot("last.png");
  pc::dos_exit(kExitStuck);
}

void watchdog_thread(double seconds) {
  State& s = st();
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
  std::unique_lock<std::mutex> lock(s.wd_mu);
  if (s.wd_cv.wait_until(lock, deadline, [&] { return s.wd_stop; })) return;
  // While a child program runs (with limits of its own), this program waits for it and
  // reaches no poll point: the watchdog waits for the child's end.
  while (s.child_running.load())
    if (s.wd_cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return s.wd_stop; })) return;
  // First ask the program's thread to stop at its next poll point; if it never gets
  // there (a loop that calls nothing of the layer), end the process from here.
  s.wd_fired = true;
  if (s.wd_cv.wait_for(lock, std::chrono::seconds(3), [&] { return s.wd_stop; })) return;
  char msg[128];
  std::snprintf(msg, sizeof msg,
                "%s stopped: wall-clock watchdog of %.0f s, the program does not "
                "reach a poll point",
                run_name(), seconds);
  std::fprintf(stderr, "%s\n", msg);
  pc::bench_log("bench", msg);
  take_snapshot("last.png");
  pc::make_test_set_safe();
  std::fflush(nullptr);
  std::_Exit(kExitStuck);
}

void poll_hook() {
  State& s = st();
  if (s.test_set) s.test_set->catch_up();
  if (s.wd_fired.exchange(false)) {
    char why[96];
    std::snprintf(why, sizeof why, "wall-clock watchdog of %.0f s", pc::config().watchdog_s);
    stuck_exit_main(why);
  }
}

void stop_watchdog() {
  State& s = st();
  {
    std::lock_guard<std::mutex> lock(s.wd_mu);
    s.wd_stop = true;
  }
  s.wd_cv.notify_all();
  if (s.watchdog.joinable()) {
    if (s.watchdog.get_id() == std::this_thread::get_id())
      s.watchdog.detach();
    else
      s.watchdog.join();
  }
}

[[noreturn]] void fail_start(const std::string& msg) {
  std::fprintf(stderr, "%s\n", msg.c_str());
  std::exit(2);
}

void release_devices() {
  State& s = st();
  ++s.generation;
  if (s.test_set) pc::unregister_device(s.test_set.get());
  s.test_set.reset();
  for (int i = 0; i < 2; ++i) {
    if (s.gps[i]) {
      s.gps[i]->stop();
      pc::attach_serial(i + 1, nullptr);
      s.gps[i].reset();
    }
  }
}

// ---- the script across child programs
//
// The parent leaves its place in $TMPDIR/vorna-script-<parent pid>.from before a child
// starts; a child with a script takes it up from there and, when it ends, leaves its own
// place in vorna-script-<parent pid>.pos, where the parent goes on from.

std::string handoff_file(long pid, const char* ext) {
  return (std::filesystem::temp_directory_path() / ("vorna-script-" + std::to_string(pid) + ext))
      .string();
}

std::string my_pos_file;   // where this program, as a child, leaves its place

void take_resume_position() {
  State& s = st();
  std::string from = handoff_file(long(getppid()), ".from");
  std::ifstream f(from);
  unsigned long next = 0, sub = 0;
  if (!(f >> next >> sub) || next > s.script.size()) return;
  s.next = next;
  s.sub = next < s.script.size() ? sub : 0;
  my_pos_file = handoff_file(long(getppid()), ".pos");
  pc::bench_log("script", "taken over from the parent program at action " + std::to_string(next));
}

void leave_position() {
  State& s = st();
  if (my_pos_file.empty() || s.script_name.empty()) return;
  std::ofstream f(my_pos_file, std::ios::trunc);
  f << s.next << " " << s.sub << "\n";
}

}   // namespace

void before_child() {
  State& s = st();
  s.child_running = true;
  if (s.script_name.empty()) return;
  std::error_code ec;
  std::filesystem::remove(handoff_file(long(getpid()), ".pos"), ec);
  std::ofstream f(handoff_file(long(getpid()), ".from"), std::ios::trunc);
  f << s.next << " " << s.sub << "\n";
  ++s.generation;   // the parent's script stands still while the child runs
  pc::bench_log("script", "handed to the child program at action " + std::to_string(s.next));
}

void after_child() {
  State& s = st();
  // The release of a click that started the child was the child's.
  s.buttons = 0;
  s.child_running = false;
  if (s.script_name.empty()) return;
  std::string from = handoff_file(long(getpid()), ".from"),
              pos = handoff_file(long(getpid()), ".pos");
  unsigned long next = 0, sub = 0;
  std::ifstream f(pos);
  if (f >> next >> sub && next <= s.script.size() && next >= s.next) {
    s.next = next;
    s.sub = next < s.script.size() ? sub : 0;
  }
  if (s.next < s.script.size()) {
    pc::bench_log("script", "taken up again at action " + std::to_string(s.next));
    script_at(pc::now_ns());
  }
  f.close();
  std::error_code ec;
  std::filesystem::remove(from, ec);
  std::filesystem::remove(pos, ec);
}

bool parse_start_time(const std::string& text, long long& seconds) {
  int y, mo, d, h, mi, sec;
  char sep, tail;
  if (std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d%c", &y, &mo, &d, &sep, &h, &mi, &sec, &tail) !=
      7)
    return false;
  if ((sep != ' ' && sep != 'T') || y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 ||
      h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59)
    return false;
  struct tm tm {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  time_t t = timegm(&tm);
  struct tm back {};
  gmtime_r(&t, &back);
  if (back.tm_mday != d) return false;   // 2025-02-30
  seconds = t;
  return true;
}

std::string default_relay_file(const std::string& program) {
  std::error_code ec;
  if (!program.empty()) {
    std::string own = "relay-" + program + ".ini";
    if (std::filesystem::is_regular_file(own, ec)) return own;
  }
  return std::filesystem::exists("relay.ini", ec) ? "relay.ini" : "";
}

TestSet* test_set() { return st().test_set.get(); }
GpsReceiver* gps(int com) { return com == 1 || com == 2 ? st().gps[com - 1].get() : nullptr; }
size_t script_actions_done() { return st().next; }
size_t script_actions_total() { return st().script.size(); }

void attach(const pc::Config& cfg) {
  State& s = st();
  ++s.attachment;
  if (s.attached) {
    stop_watchdog();
    release_devices();
  }
  s.script.clear();
  s.script_name.clear();
  s.next = s.sub = 0;
  s.pace = SCRIPT_PACE_NS;
  s.buttons = 0;
  s.relay_source = "defaults";
  s.wd_stop = false;
  s.wd_fired = false;
  s.mode = cfg.mode;
  s.snapshot_dir = cfg.snapshot_dir.empty() ? "." : cfg.snapshot_dir;

  // Relay settings: --relay, else the program's own relay-<program>.ini here (the relay
  // its default test was made for), else relay.ini here, else the defaults.
  RelaySettings settings;
  std::string path = cfg.relay.empty() ? default_relay_file(pc::program_name()) : cfg.relay;
  if (!path.empty()) {
    std::string err;
    if (!load_relay_settings(path, settings, err)) fail_start("relay settings: " + err);
    s.relay_source = path;
  }

  // Operator script (parsed before anything runs, so a bad line stops the start).
  if (!cfg.script.empty()) {
    std::ifstream f(cfg.script, std::ios::binary);
    if (!f) fail_start("operator script: " + cfg.script + ":0: cannot open the file");
    std::ostringstream text;
    text << f.rdbuf();
    std::string err;
    if (!parse_script(text.str(), cfg.script, s.script, err)) fail_start("operator script: " + err);
    s.script_name = cfg.script;
  }

  // Frame log: appended, like the bench log, so that programs started by this one add
  // their own runs; each run starts with a header line.
  if (s.frame_log_fd >= 0) {
    ::close(s.frame_log_fd);
    s.frame_log_fd = -1;
  }
  if (!cfg.frame_log.empty()) {
    s.frame_log_fd = ::open(cfg.frame_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (s.frame_log_fd < 0)
      fail_start("frame log: cannot open " + cfg.frame_log + ": " + std::strerror(errno));
    const char* mode = cfg.mode == pc::Mode::scripted ? "scripted" : "demo";
    std::string head = "# frame log of " + std::string(program_invocation_short_name) + ", " +
                       mode + " mode, " +
                       (cfg.lpt == "sim" ? "test set at " + hex4(cfg.lpt_base)
                                         : "no simulated test set (lpt " + cfg.lpt + ")") +
                       "\n";
    ssize_t w = ::write(s.frame_log_fd, head.data(), head.size());
    (void)w;
  }

  std::string summary;
  if (cfg.lpt == "sim") {
    s.test_set = std::make_unique<TestSet>(cfg.lpt_base, std::make_unique<RelayModel>(settings));
    // In real time, a foreground that stood still (a child program ran) costs at most
    // ten seconds of model time to catch up; the rest is skipped.
    if (cfg.mode != pc::Mode::scripted) s.test_set->set_max_catch_up(38000);
    s.test_set->set_frame_log(s.frame_log_fd);
    // Nothing in the program's process reads a history of frames and latches (tests and
    // tools read the frame log): none is kept, so the timer routine never allocates for
    // it and a long run does not grow by a million entries.
    s.test_set->set_history_limit(0);
    pc::register_device(cfg.lpt_base, uint16_t(cfg.lpt_base + 2), s.test_set.get());
    summary = "test set at " + hex4(cfg.lpt_base) + ", relay " + s.relay_source;
  } else {
    summary = "no simulated test set (lpt " + cfg.lpt + ")";
  }
  static bool hook = false;
  if (!hook) {
    hook = true;
    pc::add_poll_hook(poll_hook);
  }

  const std::string* coms[2] = {&cfg.com1, &cfg.com2};
  auto true_time = make_true_time(cfg);
  for (int i = 0; i < 2; ++i) {
    if (*coms[i] != "gps-sim") continue;
    s.gps[i] = std::make_unique<GpsReceiver>(i + 1, true_time);
    pc::attach_serial(i + 1, s.gps[i].get());
    summary += ", GPS on COM" + std::to_string(i + 1);
  }
  if (!s.script.empty() || !s.script_name.empty())
    summary += ", script " + s.script_name + " (" + std::to_string(s.script.size()) + " actions)";
  pc::bench_log("bench", "attached: " + summary);
  s.attached = true;

  for (auto& g : s.gps)
    if (g) g->start();

  if (!s.script_name.empty()) {
    take_resume_position();
    script_at(pc::now_ns());
    pc::set_text_key_hook(text_key_from_script);
  }
  // Run limits: always in scripted mode (with a script or without: a scripted run has
  // no operator but the script), in demo mode when given.
  const bool scripted = cfg.mode == pc::Mode::scripted;
  if ((scripted || cfg.time_limit_given) && cfg.time_limit_s > 0) {
    double limit = cfg.time_limit_s;
    unsigned attachment = s.attachment;
    pc::schedule_at(uint64_t(limit * 1e9), [limit, scripted, attachment] {
      if (attachment != st().attachment) return;
      char why[96];
      std::snprintf(why, sizeof why, "%s time limit of %g s reached", scripted ? "virtual" : "run",
                    limit);
      stuck_exit_main(why);
    });
  }
  if ((scripted || cfg.watchdog_given) && cfg.watchdog_s > 0) {
    s.wd_stop = false;
    s.watchdog = std::thread(watchdog_thread, cfg.watchdog_s);
  }
}

void detach(int exit_code) {
  State& s = st();
  if (!s.attached) return;
  s.attached = false;
  stop_watchdog();
  leave_position();
  if (s.test_set) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "frames %llu malformed %llu latches %llu samples %llu",
                  (unsigned long long)s.test_set->frame_count(),
                  (unsigned long long)s.test_set->malformed_count(),
                  (unsigned long long)s.test_set->latch_count(),
                  (unsigned long long)s.test_set->samples_stepped());
    pc::bench_log("testset", buf);
  }
  for (int i = 0; i < 2; ++i)
    if (s.gps[i]) {
      s.gps[i]->stop();
      pc::bench_log("gps", "COM" + std::to_string(i + 1) + " sentences " +
                               std::to_string(s.gps[i]->sentences()) + " minute pulses " +
                               std::to_string(s.gps[i]->minute_pulses()));
    }
  if (!s.script_name.empty() && s.next < s.script.size())
    pc::bench_log("script", "stopped at line " + std::to_string(s.script[s.next].line) + " (" +
                                std::to_string(s.next) + " of " + std::to_string(s.script.size()) +
                                " actions done)");
  pc::bench_log("bench", "exit " + std::to_string(exit_code));
}

}   // namespace bench

namespace bench {

void attach_safe_standin(const pc::Config& cfg) {
  // Lives until the process ends: the supervisor writes to it and exits.
  static std::unique_ptr<TestSet> standin;
  if (standin || cfg.lpt != "sim" || cfg.frame_log.empty()) return;
  int fd = ::open(cfg.frame_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string head = "# frame log of the supervisor of " +
                           std::string(program_invocation_short_name) + ", test set at " +
                           hex4(cfg.lpt_base) + " outliving the program\n";
  ssize_t w = ::write(fd, head.data(), head.size());
  (void)w;
  standin = std::make_unique<TestSet>(cfg.lpt_base, nullptr, [] { return uint64_t(0); });
  standin->set_frame_log(fd);
  pc::register_device(cfg.lpt_base, uint16_t(cfg.lpt_base + 2), standin.get());
}

}   // namespace bench
