// The bench log: one line per event, "<virtual ms> [<program>] <source> <text>", appended
// with one write() per line so that a parent program and its children can share the file.
// Each run starts with its header line "<ms> [<program>] run <program> <date> <time>
// <mode>".
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string>

#include "core.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/platform.h"

namespace pc {
namespace {
std::atomic<int> log_fd{-1};
std::mutex log_mutex;
}   // namespace

void bench_log(const std::string& source, const std::string& text) {
  int fd = log_fd.load(std::memory_order_relaxed);
  if (fd < 0) return;
  uint64_t t = now_ns();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%" PRIu64 ".%03u ", t / 1000000, unsigned(t / 1000 % 1000));
  const std::string& program = program_name();
  std::string line =
      stamp + (program.empty() ? "" : "[" + program + "] ") + source + " " + text + "\n";
  std::lock_guard<std::mutex> lock(log_mutex);
  const char* p = line.data();
  size_t n = line.size();
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= size_t(w);
  }
}

namespace core {

// Demo and scripted modes log to bench.log in the working directory unless told
// otherwise; live mode only with --bench-log.
void bench_log_open(const Config& cfg) {
  std::string name = cfg.bench_log;
  if (name.empty()) {
    if (cfg.mode == Mode::live) return;
    name = "bench.log";
  }
  std::string path = name[0] == '/' ? name : map_path(name.c_str());
  if (path.empty()) path = name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "vorna: cannot open the bench log %s\n", path.c_str());
    return;
  }
  int old = log_fd.exchange(fd);
  if (old >= 0) close(old);
}

void bench_log_close() {
  std::lock_guard<std::mutex> lock(log_mutex);
  int fd = log_fd.exchange(-1);
  if (fd >= 0) close(fd);
}

}   // namespace core
}   // namespace pc
