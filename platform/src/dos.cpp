// DOS services: the program's clock, program start with wait, the command processor,
// the PC speaker, and the text screen.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "core.h"
#include "host_link.h"
#include "pc/bench_link.h"
#include "pc/platform.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/keyboard.h"

extern char** environ;

namespace pc {
namespace {

// ---- the program's clock
// Seconds of the "local epoch": timegm() of the local date and time, so that day and
// time arithmetic needs no time zone.
double start_local_s = 0;   // scripted: the program clock at virtual time 0
std::mutex clock_mutex;
double offset_s = 0;   // program clock minus host (or start) clock

double host_local_s(double epoch_s) {
  time_t t = time_t(std::floor(epoch_s));
  tm b{};
  localtime_r(&t, &b);
  return epoch_s + double(b.tm_gmtoff);
}

double host_now_s() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double base_clock_s() {
  if (core::virtual_clock()) return start_local_s + now_ns() / 1e9;
  return host_local_s(host_now_s());
}

bool parse_date_time(const std::string& s, double& out) {
  int y, mo, d, h = 0, mi = 0, se = 0;
  char sep = ' ';
  int n = std::sscanf(s.c_str(), "%d-%d-%d%c%d:%d:%d", &y, &mo, &d, &sep, &h, &mi, &se);
  if (n != 3 && n != 6 && n != 7) return false;
  if (n >= 4 && sep != ' ' && sep != 'T') return false;
  if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
      mi > 59 || se < 0 || se > 59)
    return false;
  tm b{};
  b.tm_year = y - 1900;
  b.tm_mon = mo - 1;
  b.tm_mday = d;
  b.tm_hour = h;
  b.tm_min = mi;
  b.tm_sec = se;
  out = double(timegm(&b));
  return true;
}

tm broken_down(double local_s) {
  // Programs read the clock on every pass of their main loops: the date and time of a
  // second are worked out once.
  thread_local time_t cached_t = -1;
  thread_local tm cached{};
  time_t t = time_t(std::floor(local_s));
  if (t != cached_t) {
    tm b{};
    gmtime_r(&t, &b);
    cached = b;
    cached_t = t;
  }
  return cached;
}

int days_in_month(int y, int m) {
  static constexpr int D[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : D[m - 1];
}

// ---- the speaker
unsigned tone_hz = 0;
uint64_t tone_start = 0;

void end_tone() {
  if (tone_hz == 0) return;
  uint64_t ms = (now_ns() - tone_start + 500000) / 1000000;
  bench_log("tone", std::to_string(tone_hz) + " " + std::to_string(ms));
  tone_hz = 0;
}

std::function<bool()> text_key_hook;

// ---- program start
char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool same_folded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// The executable for a DOS program name, or "" when there is none.
std::string find_program(const char* name) {
  std::string n(name);
  size_t cut = n.find_last_of("\\/:");
  if (cut != std::string::npos) n.erase(0, cut + 1);
  if (n.empty()) return "";
  std::string base = n;
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  std::vector<std::string> dirs;
  std::vector<char> buf(4096);
  if (getcwd(buf.data(), buf.size())) dirs.emplace_back(buf.data());
  if (dirs.empty() || dirs[0] != core::root_dir()) dirs.push_back(core::root_dir());
  for (const auto& dir : dirs) {
    DIR* d = opendir(dir.c_str());
    if (!d) continue;
    std::vector<std::string> hits;
    while (dirent* e = readdir(d)) {
      std::string h = e->d_name;
      if (same_folded(h, base) || same_folded(h, n)) hits.push_back(h);
    }
    closedir(d);
    std::sort(hits.begin(), hits.end());
    for (const auto& h : hits) {
      std::string full = dir + "/" + h;
      struct stat st;
      if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
        return full;
    }
  }
  return "";
}

}   // namespace

// ---- clock
DosDate get_date() {
  poll_point(true);
  tm b = broken_down(core::program_clock_s());
  return DosDate{b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_wday};
}

DosTime get_time() {
  poll_point(true);
  double p = core::program_clock_s();
  tm b = broken_down(p);
  int hundredths = int((p - std::floor(p)) * 100);
  return DosTime{b.tm_hour, b.tm_min, b.tm_sec, std::clamp(hundredths, 0, 99)};
}

void set_date(const DosDate& d) {
  if (d.year < 1980 || d.year > 2099 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > days_in_month(d.year, d.month))
    return;   // as DOS: an invalid date is refused
  std::lock_guard<std::mutex> lock(clock_mutex);
  double now = base_clock_s() + offset_s;
  double tod = now - std::floor(now / 86400) * 86400;
  tm b{};
  b.tm_year = d.year - 1900;
  b.tm_mon = d.month - 1;
  b.tm_mday = d.day;
  double target = double(timegm(&b)) + tod;
  offset_s += target - now;
}

void set_time(const DosTime& t) {
  if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 ||
      t.hundredths < 0 || t.hundredths > 99)
    return;
  std::lock_guard<std::mutex> lock(clock_mutex);
  double now = base_clock_s() + offset_s;
  double day = std::floor(now / 86400) * 86400;
  double target = day + t.hour * 3600 + t.minute * 60 + t.second + t.hundredths / 100.0;
  offset_s += target - now;
}

// ---- program start
int spawn_wait(const char* name, const char* const* args) {
  std::string path = name ? find_program(name) : "";
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  std::vector<const char*> argv{path.c_str()};
  for (const char* const* a = args; a && *a; ++a) argv.push_back(*a);
  argv.push_back(nullptr);

  std::vector<std::string> env_store;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "VORNA_OPTS=", 11) != 0 && std::strncmp(*e, "VORNA_TIME_FD=", 14) != 0)
      env_store.emplace_back(*e);
  env_store.push_back("VORNA_OPTS=" + options_for_child());
  // This program waits for the child and makes the test set safe should it die by a
  // signal: the child needs no supervisor of its own.
  bool supervised_set = false;
  for (const auto& e : env_store)
    supervised_set = supervised_set || e.rfind("VORNA_SUPERVISED=", 0) == 0;
  if (!supervised_set) env_store.push_back("VORNA_SUPERVISED=1");

  // In scripted mode the child reports the virtual time it ended at, so the session's
  // clock goes on from there.
  int time_pipe[2] = {-1, -1};
  constexpr int CHILD_TIME_FD = 200;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (core::virtual_clock() && pipe2(time_pipe, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&fa, time_pipe[1], CHILD_TIME_FD);
    env_store.push_back("VORNA_TIME_FD=" + std::to_string(CHILD_TIME_FD));
  }
  std::vector<char*> envp;
  for (auto& s : env_store) envp.push_back(s.data());
  envp.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::fflush(stdout);
  core::printer_flush();
  bool with_bench = core::initialised() && config().mode != Mode::live;
  if (with_bench) ::bench::before_child();
  // Live: the child claims the port for its run; it is taken back when the child ends.
  const bool live_port =
      core::initialised() && config().mode == Mode::live && core::ppdev_is_open();
  if (live_port) core::ppdev_release();
  pid_t pid;
  int rc = posix_spawn(&pid, path.c_str(), &fa, &attr, const_cast<char* const*>(argv.data()),
                       envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (time_pipe[1] >= 0) close(time_pipe[1]);
  if (rc != 0) {
    if (time_pipe[0] >= 0) close(time_pipe[0]);
    if (live_port) core::ppdev_reclaim();
    if (with_bench) ::bench::after_child();
    errno = rc;
    return -1;
  }
  bench_log("dos", "start " + std::string(name));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  if (time_pipe[0] >= 0) {
    uint64_t child_end = 0;
    if (read(time_pipe[0], &child_end, sizeof child_end) == ssize_t(sizeof child_end))
      core::jump_virtual_to(child_end);
    close(time_pipe[0]);
  }
  if (live_port && !core::ppdev_reclaim())
    bench_log("dos", "the port could not be claimed again after " + std::string(name));
  if (status != -1 && WIFSIGNALED(status))
    core::make_safe_after_child(config(), name, WTERMSIG(status));
  if (with_bench) ::bench::after_child();
  host_child_ended();
  int code = status == -1          ? -1
             : WIFEXITED(status)   ? WEXITSTATUS(status)
             : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                   : -1;
  bench_log("dos", "end " + std::string(name) + " " + std::to_string(code));
  return code;
}

int command(const char* line) {
  std::vector<std::string> words;
  std::string w;
  for (const char* p = line ? line : "";; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\0') {
      if (!w.empty()) words.push_back(w);
      w.clear();
      if (*p == '\0') break;
    } else {
      w += *p;
    }
  }
  if (words.empty()) return 0;
  std::vector<const char*> args;
  for (size_t i = 1; i < words.size(); ++i) args.push_back(words[i].c_str());
  args.push_back(nullptr);
  return spawn_wait(words[0].c_str(), args.data());
}

// ---- speaker
void sound(unsigned hz) {
  if (hz == 0) return nosound();
  end_tone();
  tone_hz = hz;
  tone_start = now_ns();
  host_sound(hz);
}

void nosound() {
  end_tone();
  host_sound(0);
}

// ---- text screen
void text_print(const char* text) {
  if (!text) return;
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// The terminal's settings while text_wait_key has it in single-key mode, so that the
// exit path can give them back when a signal ends the wait.
namespace {
std::atomic<bool> terminal_raw{false};
termios terminal_saved{};
}   // namespace

void text_wait_key() {
  std::fflush(stdout);
  if (core::take_buffered_key()) return;
  if (core::virtual_clock() && text_key_hook && text_key_hook()) return;
  // From the terminal, one byte without waiting for a line; end of input counts.
  bool tty = isatty(0) && tcgetattr(0, &terminal_saved) == 0;
  if (tty) {
    termios raw = terminal_saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminal_raw.store(true);
    tcsetattr(0, TCSANOW, &raw);
  }
  char c;
  while (read(0, &c, 1) < 0 && errno == EINTR) {
  }
  if (tty) core::restore_terminal();
}

void set_text_key_hook(std::function<bool()> h) { text_key_hook = std::move(h); }

namespace core {

double program_clock_s() {
  std::lock_guard<std::mutex> lock(clock_mutex);
  return base_clock_s() + offset_s;
}

double program_clock_offset_s() {
  std::lock_guard<std::mutex> lock(clock_mutex);
  return offset_s;
}

double file_clock_s(long mtime) {
  if (virtual_clock()) return double(mtime);   // stamped with the program's clock
  return host_local_s(double(mtime)) + program_clock_offset_s();
}

void stamp_written_file(const std::string& host_path) {
  if (!virtual_clock()) return;
  double p = program_clock_s();
  timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = time_t(std::floor(p));
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  utimensat(AT_FDCWD, host_path.c_str(), ts, 0);
}

// Scripted mode starts at DEFAULT_START_TIME unless --start-time says otherwise; the
// other modes run on the host clock (shifted to --start-time when one is given).
bool dos_clock_init(const Config& cfg, std::string& err) {
  std::string start = cfg.start_time.empty() ? DEFAULT_START_TIME : cfg.start_time;
  double s = 0;
  if (!parse_date_time(start, s)) {
    err = "bad --start-time " + start + " (YYYY-MM-DD HH:MM:SS)";
    return false;
  }
  std::lock_guard<std::mutex> lock(clock_mutex);
  start_local_s = s;
  offset_s = cfg.clock_offset_s;
  if (!cfg.start_time.empty() && cfg.mode != Mode::scripted && cfg.clock_offset_s == 0)
    offset_s = s - host_local_s(host_now_s());   // a real-time start at a given time
  return true;
}

void speaker_off() { end_tone(); }

void restore_terminal() {
  if (terminal_raw.exchange(false)) tcsetattr(0, TCSANOW, &terminal_saved);
}

}   // namespace core
}   // namespace pc
