// make bench: the sample timer in real time, with the real qa-ws timer routine driving the
// simulated test set (relay model included) in the fault state with the outputs on, for
// 10 s at 3799.94 Hz; then the kernel's latency test cyclictest with the same interval,
// priority and locked memory, when it is installed, and the ratio of the two.
//   lateness: when the routine started minus its deadline (min, median, p99, max), lost
//   ticks; the routine's CPU time per tick and the timer thread's CPU time per tick in all.
// Both runs hold /dev/cpu_dma_latency at 0 as cyclictest does by itself.
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../platform/src/core.h"
#include "bench.h"
#include "pc/pc.h"
#include "ws.h"

namespace {

constexpr int SECONDS = 10;
constexpr double PERIOD_US = 314 * 1e6 / 1193180;

// Time of each run of the routine (monotonic: at real-time priority on a core of its own
// the routine's time is its CPU time; the thread CPU clock would cost a system call each).
std::vector<uint32_t> routine_ns;

uint64_t mono_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void timed_routine() {
  uint64_t t0 = mono_ns();
  ws_timer_isr();
  uint64_t t1 = mono_ns();
  if (routine_ns.size() < routine_ns.capacity()) routine_ns.push_back(uint32_t(t1 - t0));
}

// The settings of a plain whole-scheme test: a phase-A fault of 5 A at 25 V on a load of
// 57.7 V, 50 Hz, no time limit within the run.
void fault_settings() {
  WholeSchemeSettings& s = scheme_settings;
  s = WholeSchemeSettings{};
  s.zd = {1.0f, 90.0f};
  s.multiple = 0.95f;
  s.zl = {0.95f, 90.0f};
  s.fault_type = 1;
  s.fault_current = 5.0f;
  s.fault_voltage = 25.0f;
  s.permanent = 1;
  s.tau = 0.1f;
  s.load_angle = 30.0f;
  s.time_limit = 1e6f;
  s.conversion = {0, 1, 0.1f, {0.95f, 90.0f}, 1, 0, 5.0f, 25.0f};
  s.contacts = {{1, 1, 1, 1}, 0, 1, 0.0f};
  s.model = {2, 57.735f, 50.0f, {0, 0}, {0.67f, 0}, {0.67f, 0}};
}

struct Figures {
  double min = 0, median = 0, p99 = 0, max = 0;
  uint64_t count = 0, late = 0;   // late: cycles a whole period (263 us) or more late
  double cpu_us = 0;              // CPU time of the whole run (cyclictest)
  bool ok = false;
};

// cyclictest, one thread on the timer's core: its histogram (1 us buckets) read back.
Figures run_cyclictest(int cpu, uint64_t loops) {
  Figures f;
  if (std::system("command -v cyclictest >/dev/null 2>&1") != 0) return f;
  std::string cmd = "cyclictest -m -p 80 -i 263 -l " + std::to_string(loops) + " -h 10000 -q -t 1" +
                    (cpu >= 0 ? " -a " + std::to_string(cpu) : "") + " 2>&1";
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return f;
  std::vector<uint64_t> hist;
  uint64_t overflows = 0;
  long min_us = -1, max_us = -1;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    unsigned long a = 0, b = 0;
    if (line[0] != '#' && std::sscanf(line, "%lu %lu", &a, &b) == 2) {
      if (hist.size() <= a) hist.resize(a + 1);
      hist[a] = b;
    } else if (std::sscanf(line, "# Min Latencies: %lu", &a) == 1) {
      min_us = long(a);
    } else if (std::sscanf(line, "# Max Latencies: %lu", &a) == 1) {
      max_us = long(a);
    } else if (std::sscanf(line, "# Histogram Overflows: %lu", &a) == 1) {
      overflows = a;
    }
  }
  pclose(p);
  rusage after{};
  getrusage(RUSAGE_CHILDREN, &after);
  auto us = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
  f.cpu_us = us(after.ru_utime) + us(after.ru_stime) - us(before.ru_utime) - us(before.ru_stime);
  uint64_t n = overflows;
  for (uint64_t c : hist) n += c;
  if (n == 0 || min_us < 0) return f;
  auto quantile = [&](double q) {
    uint64_t want = uint64_t(q * double(n - 1)), seen = 0;
    for (size_t us = 0; us < hist.size(); ++us) {
      seen += hist[us];
      if (seen > want) return double(us);
    }
    return double(max_us);   // among the overflows
  };
  f.min = double(min_us);
  f.max = double(max_us);
  f.median = quantile(0.5);
  f.p99 = quantile(0.99);
  f.count = n;
  f.late = overflows;
  for (size_t us = 263; us < hist.size(); ++us) f.late += hist[us];
  f.ok = true;
  return f;
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

}   // namespace

int main(int argc, char** argv) {
  // The routine draws nothing; the window stays closed.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  static char a_mode[] = "--mode=demo", a_lpt[] = "--lpt=sim", a_com1[] = "--com1=none",
              a_log[] = "--bench-log=bench-timer.log";
  std::vector<char*> args = {argv[0], a_mode, a_lpt, a_com1, a_log, nullptr};
  int n = int(args.size()) - 1;
  unlink("bench-timer.log");   // this run's gaps only
  pc::init(n, args.data());
  (void)argc;

  int dma = open("/dev/cpu_dma_latency", O_WRONLY);
  if (dma >= 0) {
    int32_t zero = 0;
    if (write(dma, &zero, sizeof zero) != sizeof zero) {
      close(dma);
      dma = -1;
    }
  }

  install_state_panel_program(ws_program);
  program_hooks.timer_isr = timed_routine;
  fault_settings();
  init_run_states();
  compute_all_run_states();
  copy_derived_states();
  compute_tick_period_ms();
  routine_ns.reserve(size_t(SECONDS + 2) * 3800);
  outputs_on = 1;
  write_latch_held(output_latch_byte(0));
  run_state = STATE_FAULT;
  live_set = state_table[STATE_FAULT];
  output_enabled = 1;
  state_machine_enabled = 1;
  test_running = 1;
  start_sample_timer();
  pc::delay(500);

  pc::disable();
  routine_ns.clear();
  pc::reset_tick_lateness();
  pc::core::reset_timer_wakes();
  uint64_t d0 = pc::ticks_delivered(), l0 = pc::ticks_lost(), g0 = pc::core::tick_gaps();
  uint64_t cpu0 = pc::core::timer_thread_cpu_ns();
  pc::enable();
  pc::delay(SECONDS * 1000);
  pc::disable();
  uint64_t ticks = pc::ticks_delivered() - d0, lost = pc::ticks_lost() - l0;
  uint64_t gaps = pc::core::tick_gaps() - g0;
  uint64_t cpu = pc::core::timer_thread_cpu_ns() - cpu0;
  pc::LatenessStats s = pc::tick_lateness();
  pc::core::TimerWakes wakes = pc::core::timer_wakes();
  std::vector<uint32_t> costs = routine_ns;
  pc::enable();
  stop_sample_timer();
  uint64_t frames = bench::test_set() ? bench::test_set()->frame_count() : 0;
  uint64_t malformed = bench::test_set() ? bench::test_set()->malformed_count() : 0;

  std::sort(costs.begin(), costs.end());
  double routine_median = costs.empty() ? 0 : costs[costs.size() / 2] / 1000.0;
  double routine_p99 = costs.empty() ? 0 : costs[size_t(costs.size() * 0.99)] / 1000.0;
  double routine_max = costs.empty() ? 0 : costs.back() / 1000.0;
  double per_tick = ticks ? cpu / 1000.0 / double(ticks) : 0;

  // The core the timer thread was given (the last one allowed), for cyclictest too.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  int last = -1;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &allowed)) last = c;
  pc::core::clock_stop_timer();
  Figures cyc = run_cyclictest(last, uint64_t(SECONDS) * 3800);
  if (dma >= 0) close(dma);

  std::printf(
      "real time, %d s at %.2f Hz, the qa-ws routine on the simulated test set in the fault "
      "state:\n",
      SECONDS, 1e6 / PERIOD_US);
  std::printf(
      "  vorna timer  lateness min %.1f median %.1f p99 %.1f max %.1f us, %llu ticks, lost %llu\n",
      s.min_us, s.median_us, s.p99_us, s.max_us, (unsigned long long)ticks,
      (unsigned long long)lost);
  if (cyc.ok) {
    std::printf(
        "  cyclictest   latency  min %.0f median %.0f p99 %.0f max %.0f us, %llu loops, %llu a "
        "period or more late (263 us, SCHED_FIFO 80, memory locked)\n",
        cyc.min, cyc.median, cyc.p99, cyc.max, (unsigned long long)cyc.count,
        (unsigned long long)cyc.late);
    std::printf("  ratio        median %.2f p99 %.2f max %.2f (vorna / cyclictest)\n",
                ratio(s.median_us, cyc.median), ratio(s.p99_us, cyc.p99), ratio(s.max_us, cyc.max));
    std::printf("  cyclictest   CPU %.2f us per loop in all (its sleep and wake alone)\n",
                cyc.count ? cyc.cpu_us / double(cyc.count) : 0.0);
  } else {
    std::printf("  cyclictest   not installed (apt-get install rt-tests): no comparison\n");
  }
  std::printf(
      "  per tick     routine %.2f us median, %.2f p99 (%.2f %% of a tick); timer thread CPU in "
      "all %.2f us (%.2f %%)\n",
      routine_median, routine_p99, 100 * routine_median / PERIOD_US, per_tick,
      100 * per_tick / PERIOD_US);
  // Where the lost ticks come from: a wake a period late loses ticks before the routine
  // can run; a routine that ran long would make the next ticks late.
  std::printf(
      "  gaps         %llu (ticks lost in a row); %llu wakes a period or more late (the latest "
      "%.1f us): the kernel or the machine ran the timer thread late; the routine's longest "
      "run %.1f us\n",
      (unsigned long long)gaps, (unsigned long long)wakes.late, wakes.max_late_ns / 1000.0,
      routine_max);
  std::printf(
      "  test set     %llu frames, %llu malformed; the first 100 gaps are in bench-timer.log\n",
      (unsigned long long)frames, (unsigned long long)malformed);
  std::fflush(stdout);
  pc::make_test_set_safe();
  _exit(0);
}
