// The printer sink: the int 17h bytes and the DOS printer device go, in the order they
// are written, into one file of the working directory (appended to) or into the standard
// input of a command ("|lp -o raw").
//
// The sink is opened when the printer is initialised (int 17h AH=1) or at the first byte,
// and closed at the end of each job (when the last printer-device handle is closed), so a
// command gets its job's end of input and spools it then; the next job starts it again.
// A sink that cannot be opened, a command that cannot run or that ends early, a write that
// fails: the printer reports an I/O error (not ready) through its int 17h status, as a
// printer gone off line does, until a status read or an initialise opens it again.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core.h"
#include "pc/dos.h"
#include "pc/platform.h"

extern char** environ;

namespace pc {
namespace {

// The status of a printer with an I/O error: busy, not selected, error bit set.
constexpr uint8_t SINK_ERROR_STATUS = 0x08;
// A command that has not ended this long after its start is taken to be running.
constexpr long COMMAND_START_WAIT_MS = 300;

std::mutex sink_mutex;
int sink_fd = -1;
pid_t sink_pid = -1;
bool sink_failed = false;
int open_devices = 0;   // printer-device handles open (a job in progress)
std::string buffer;
// Bench log: consecutive bytes of one source are counted and logged as one line.
const char* run_source = nullptr;
size_t run_bytes = 0;

void log_run() {
  if (run_source && run_bytes)
    bench_log("printer", std::string(run_source) + " " + std::to_string(run_bytes) + " bytes");
  run_source = nullptr;
  run_bytes = 0;
}

void sink_failure(const std::string& what) {
  if (!sink_failed) {
    std::fprintf(stderr, "vorna: %s\n", what.c_str());
    bench_log("printer", "error: " + what);
  }
  sink_failed = true;
}

// Waits for the command to end; true when it ended with exit code 0.
bool reap_command() {
  if (sink_pid <= 0) return true;
  int st = 0;
  pid_t r;
  while ((r = waitpid(sink_pid, &st, 0)) < 0 && errno == EINTR) {
  }
  sink_pid = -1;
  return r > 0 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// True when the command has already ended (it could not run, or it took no input).
bool command_ended_early() {
  for (long waited = 0; waited < COMMAND_START_WAIT_MS; waited += 10) {
    int st = 0;
    pid_t r = waitpid(sink_pid, &st, WNOHANG);
    if (r == sink_pid) {
      sink_pid = -1;
      return true;
    }
    if (r < 0 && errno != EINTR) return false;
    timespec ts{0, 10 * 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
  return false;
}

bool open_command(const std::string& cmd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    sink_failure("cannot make a pipe for the printer command " + cmd);
    return false;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
  int rc = posix_spawn(&sink_pid, "/bin/sh", &fa, &attr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    sink_pid = -1;
    sink_failure("cannot start the printer command " + cmd);
    return false;
  }
  if (command_ended_early()) {
    close(fds[1]);
    sink_failure("the printer command " + cmd + " ended before it took the job");
    return false;
  }
  sink_fd = fds[1];
  return true;
}

// Opens the sink unless it is open. A failed sink is tried again: the operator may have
// put it right (the printer's retry).
bool open_sink() {
  if (sink_fd >= 0) return true;
  sink_failed = false;
  const std::string& target = config().printer;
  // The user's own configured command, run by the shell.
  if (!target.empty() && target[0] == '|') return open_command(target.substr(1));
  std::string path = map_path(target.empty() ? "printer.out" : target.c_str());
  if (path.empty()) {
    sink_failure("the printer file " + target + " is outside the working directory");
    return false;
  }
  sink_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (sink_fd < 0) {
    sink_failure("cannot open the printer file " + path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// Closes the sink; false when the job did not reach it whole (a write failed, or the
// command ended with an error).
bool close_sink() {
  bool ok = !sink_failed;
  if (sink_fd >= 0) {
    if (close(sink_fd) != 0 && errno != EINTR) ok = false;
    sink_fd = -1;
  }
  if (!reap_command()) {
    if (ok) sink_failure("the printer command " + config().printer.substr(1) + " failed");
    ok = false;
  }
  return ok;
}

bool write_all(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(sink_fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      sink_failure(std::string("the printer took no more bytes: ") + std::strerror(errno));
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

bool flush_locked() {
  bool ok = true;
  if (!buffer.empty()) ok = !sink_failed && open_sink() && write_all(buffer.data(), buffer.size());
  buffer.clear();
  return ok;
}

void put_locked(const char* source, const char* p, size_t n) {
  if (run_source != source) log_run();
  run_source = source;
  run_bytes += n;
  buffer.append(p, n);
  if (buffer.size() >= 4096) flush_locked();
}

ssize_t prn_write(void*, const char* buf, size_t n) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  if (sink_failed) {
    errno = EIO;
    return -1;
  }
  put_locked("prn", buf, n);
  if (!flush_locked()) {
    errno = EIO;
    return -1;
  }
  return ssize_t(n);
}

int prn_close(void*) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  bool ok = flush_locked();
  log_run();
  if (open_devices > 0) --open_devices;
  // The end of the job: a command gets the end of its input now.
  if (open_devices == 0) ok = close_sink() && ok;
  return ok ? 0 : -1;
}

}   // namespace

FILE* dos_open_printer() {
  cookie_io_functions_t io{};
  io.write = prn_write;
  io.close = prn_close;
  FILE* f = fopencookie(nullptr, "w", io);
  // Unbuffered: each write reaches the sink at once, in order with the int 17h bytes.
  if (f) {
    setvbuf(f, nullptr, _IONBF, 0);
    std::lock_guard<std::mutex> lock(sink_mutex);
    ++open_devices;
  }
  return f;
}

namespace core {

void printer_byte(uint8_t b) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  char c = char(b);
  put_locked("bios", &c, 1);
}

void printer_initialise() {
  std::lock_guard<std::mutex> lock(sink_mutex);
  flush_locked();
  open_sink();
}

uint8_t printer_sink_status(uint8_t device_status) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  // A failed sink is tried again at a status read, while no job holds it.
  if (sink_failed && open_devices == 0) open_sink();
  if (sink_failed) return SINK_ERROR_STATUS;
  return device_status;
}

void printer_flush() {
  std::lock_guard<std::mutex> lock(sink_mutex);
  flush_locked();
  log_run();
}

void printer_flush_and_close() {
  std::lock_guard<std::mutex> lock(sink_mutex);
  flush_locked();
  log_run();
  close_sink();
  sink_failed = false;
  open_devices = 0;
}

}   // namespace core
}   // namespace pc
