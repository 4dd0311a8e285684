// The layer's supervisor. The program's own exit path (safe_exit.cpp) leaves the test set
// safe on every exit it can catch; a SIGKILL, or a death in which that path cannot run,
// would leave the test set driving its last frame. A process that outlives the program
// covers that: the launcher for the programs it starts (pc::spawn_wait), and for a program
// started directly a small parent made here, which only waits for the program (its child)
// and makes the test set safe when the child died by a signal.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core.h"
#include "pc/bench_link.h"
#include "pc/platform.h"

namespace pc::core {
namespace {

constexpr const char* SUPERVISED_ENV = "VORNA_SUPERVISED";
volatile sig_atomic_t child_pid = 0;

// The signals that end a program through its own exit path are passed on to it; the
// supervisor itself waits on.
void pass_on(int sig) {
  if (child_pid > 0) kill(pid_t(child_pid), sig);
}

}   // namespace

void make_safe_after_child(const Config& cfg, const std::string& who, int sig) {
  if (cfg.lpt == "none") return;
  bool device = false;
  std::string err;
  if (cfg.mode == Mode::live) {
    // The launcher has claimed the port again; the supervisor claims it now.
    device = ppdev_is_open() || ppdev_open(cfg.lpt, cfg.lpt_base, err);
  } else if (initialised()) {
    // A launcher: its own simulated test set stands in for the child's.
    device = true;
  } else {
    // The supervisor: the simulated test set died with the program; a stand-in that
    // outlives it takes the frame (and logs it) when a frame log is kept.
    ::bench::attach_safe_standin(cfg);
    device = true;
  }
  if (!device) {
    std::fprintf(stderr,
                 "vorna: %s died by signal %d and the test set could not be made safe: %s\n",
                 who.c_str(), sig, err.c_str());
    bench_log("layer", who + " died by signal " + std::to_string(sig) +
                           "; the port could not be claimed: " + err);
    return;
  }
  write_safe_frame(cfg.lpt_base);
  bench_log("layer", who + " died by signal " + std::to_string(sig) +
                         ": test set safe: zero frame and outputs open");
}

void start_supervisor(const Config& cfg) {
  if (const char* e = std::getenv(SUPERVISED_ENV); e && *e)
    return;   // started by a program of ours
  setenv(SUPERVISED_ENV, "1", 1);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "vorna: no supervisor (fork: %s); the program runs on its own\n",
                 std::strerror(errno));
    return;
  }
  if (pid == 0) return;   // the program
  child_pid = pid;
  struct sigaction sa {};
  sa.sa_handler = pass_on;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) _exit(1);
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  bench_log_open(cfg);
  make_safe_after_child(cfg, program_invocation_short_name, sig);
  bench_log_close();
  _exit(128 + sig);
}

}   // namespace pc::core
