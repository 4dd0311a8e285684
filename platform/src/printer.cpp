// The printer sink: the int 17h bytes and the DOS printer device go, in the order they
// are written, into one file of the working directory (appended to) or into the standard
// input of a command ("|lp -o raw").
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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

std::mutex sink_mutex;
int sink_fd = -1;
pid_t sink_pid = -1;
bool sink_failed = false;
std::string buffer;
// Bench log: consecutive bytes of one source are counted and logged as one line.
const char* run_source = nullptr;
size_t run_bytes = 0;

void log_run() {
  if (run_source && run_bytes) bench_log("printer", std::string(run_source) + " " + std::to_string(run_bytes) + " bytes");
  run_source = nullptr;
  run_bytes = 0;
}

bool open_sink() {
  if (sink_fd >= 0) return true;
  if (sink_failed) return false;
  const std::string& target = config().printer;
  if (!target.empty() && target[0] == '|') {
    // The user's own configured command, run by the shell.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      sink_failed = true;
      return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    std::string cmd = target.substr(1);
    const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
    int rc = posix_spawn(&sink_pid, "/bin/sh", &fa, &attr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    close(fds[0]);
    if (rc != 0) {
      close(fds[1]);
      sink_failed = true;
      std::fprintf(stderr, "vorna: cannot start the printer command %s\n", cmd.c_str());
      return false;
    }
    sink_fd = fds[1];
    return true;
  }
  std::string path = map_path(target.empty() ? "printer.out" : target.c_str());
  if (path.empty()) {
    sink_failed = true;
    std::fprintf(stderr, "vorna: the printer file %s is outside the working directory\n", target.c_str());
    return false;
  }
  sink_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (sink_fd < 0) {
    sink_failed = true;
    std::fprintf(stderr, "vorna: cannot open the printer file %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

void write_all(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(sink_fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;   // a printer command that went away: the bytes are dropped
    }
    p += w;
    n -= size_t(w);
  }
}

void flush_locked() {
  if (!buffer.empty() && open_sink()) write_all(buffer.data(), buffer.size());
  buffer.clear();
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
  put_locked("prn", buf, n);
  flush_locked();
  return ssize_t(n);
}

int prn_close(void*) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  flush_locked();
  log_run();
  return 0;
}

}  // namespace

FILE* dos_open_printer() {
  cookie_io_functions_t io{};
  io.write = prn_write;
  io.close = prn_close;
  FILE* f = fopencookie(nullptr, "w", io);
  // Unbuffered: each write reaches the sink at once, in order with the int 17h bytes.
  if (f) setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

namespace core {

void printer_byte(uint8_t b) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  char c = char(b);
  put_locked("bios", &c, 1);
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
  if (sink_fd >= 0) {
    close(sink_fd);
    sink_fd = -1;
  }
  if (sink_pid > 0) {
    int st;
    while (waitpid(sink_pid, &st, 0) < 0 && errno == EINTR) {
    }
    sink_pid = -1;
  }
  sink_failed = false;
}

}  // namespace core
}  // namespace pc
