// The two clock drivers of the virtual PC.
//
// Virtual (scripted mode): time stands still except at the foreground's calls into the
// layer. Each poll point adds a fixed quantum of 20 us (about 13 poll points per sample
// tick at 3800 Hz); delay() adds exactly its duration. Timer ticks and bench events that
// fall due in that step run on the calling thread, in time order (an event before a tick
// due at the same nanosecond), with now_ns() equal to their due time. Tick k after the
// divisor was written at T is due at T + k * divisor / 1193180 s, computed in integers,
// so a run repeats to the tick.
//
// Real time (live and demo): a timer thread sleeps to absolute deadlines
// (clock_nanosleep, CLOCK_MONOTONIC), at SCHED_FIFO when permitted, and runs the IRQ0
// handler holding the CPU lock that disable() takes. A tick whose deadline passes while
// the foreground has interrupts disabled is delivered at enable(); the ones after it in
// that time are lost. Ticks the thread reaches late are delivered late and the lateness
// recorded. Poll points run due bench events and poll hooks, pump the host window (at
// most once a millisecond), and sleep 200 us when idle.
#include <pthread.h>
#include <sched.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "core.h"
#include "host_link.h"
#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/keyboard.h"

namespace pc {
namespace {

constexpr uint64_t QUANTUM_NS = 20000;
constexpr uint64_t PUMP_INTERVAL_NS = 1000000;
// Idle polls: after input (keys, pointer) the program is being used, and a poll sleeps
// 1 ms at most; otherwise it sleeps until the next bench event or the next tick of a
// program's timer routine, 50 ms at most. Window input ends the sleep at once.
constexpr uint64_t INPUT_ACTIVE_NS = 100000000;
constexpr uint64_t ACTIVE_SLEEP_NS = 1000000;
constexpr uint64_t QUIET_SLEEP_NS = 50000000;
constexpr uint64_t AFTER_TICK_NS = 100000;   // the routine has run by then

std::atomic<bool> virtual_mode{true};
std::atomic<uint64_t> vnow{0};
uint64_t mono_start = 0;

// Virtual driver's tick schedule.
uint64_t tick_base = 0;
uint64_t tick_k = 1;
uint32_t tick_div = 65536;
std::atomic<bool> timer_enabled{true};

// Bench events.
struct Event {
  uint64_t at;
  uint64_t seq;
  std::function<void()> fn;
};
struct Later {
  bool operator()(const Event& a, const Event& b) const {
    return a.at != b.at ? a.at > b.at : a.seq > b.seq;
  }
};
std::mutex event_mutex;
std::priority_queue<Event, std::vector<Event>, Later> events;
uint64_t event_seq = 0;
std::atomic<uint64_t> next_event_at{UINT64_MAX};

std::vector<TickHook> poll_hooks;
bool dispatching = false;
uint64_t last_pump = 0;
uint64_t last_input = 0;   // host monotonic ns of the last input seen by an idle poll

// Real-time driver.
std::thread timer_thread;
std::atomic<bool> timer_stop{false};
std::atomic<uint64_t> reprogram_gen{0};
std::atomic<uint64_t> reprogram_at{0};
// Bumped at each divisor write and at the stop, to wake the timer thread (futex).
std::atomic<uint32_t> timer_wake{0};
// The deadline the timer thread sleeps towards (clock ns), for the idle poll.
std::atomic<uint64_t> next_tick_at{UINT64_MAX};
// The timer thread's wakes (bench): the latest one, and those a whole period or more late
// (ticks the thread could not but lose: the kernel or the machine did not run it in time).
std::atomic<uint64_t> period_ns{UINT64_MAX};
std::atomic<uint64_t> late_wakes{0};
std::atomic<uint64_t> late_wake_max{0};
thread_local bool is_timer_thread = false;
pthread_t main_thread_handle{};
bool main_affinity_set = false;   // the main thread moves off the timer's core

uint64_t mono_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void sleep_until_mono(uint64_t abs_mono) {
  timespec ts{time_t(abs_mono / 1000000000u), long(abs_mono % 1000000000u)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

// Sleeps to abs_mono unless the word moves away from seen (a divisor write or the stop).
// The same absolute CLOCK_MONOTONIC timer as clock_nanosleep.
void timer_sleep(uint64_t abs_mono, uint32_t seen) {
  timespec ts{time_t(abs_mono / 1000000000u), long(abs_mono % 1000000000u)};
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&timer_wake), FUTEX_WAIT_BITSET_PRIVATE, seen, &ts,
          nullptr, FUTEX_BITSET_MATCH_ANY);
}

void wake_timer_thread() {
  timer_wake.fetch_add(1);
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&timer_wake), FUTEX_WAKE_PRIVATE, 1, nullptr,
          nullptr, 0);
}

bool take_due_event(uint64_t limit, Event& out) {
  if (next_event_at.load(std::memory_order_relaxed) > limit) return false;
  std::lock_guard<std::mutex> lock(event_mutex);
  if (events.empty() || events.top().at > limit) return false;
  out = events.top();
  events.pop();
  next_event_at.store(events.empty() ? UINT64_MAX : events.top().at);
  return true;
}

// The virtual schedule's next tick. Asked at every poll point; it changes only at a tick
// or a divisor write, so the last answer is kept.
uint64_t next_virtual_tick() {
  static uint64_t k = 0, base = 0, at = 0;
  static uint32_t div = 0;
  if (k != tick_k || base != tick_base || div != tick_div) {
    k = tick_k;
    base = tick_base;
    div = tick_div;
    at = base + core::tick_offset_ns(k, div);
  }
  return at;
}

// Virtual driver: run everything due up to target, then stand at target.
void advance_to(uint64_t target) {
  for (;;) {
    if (core::irq0_held_deliverable()) core::irq0_deliver_held();
    uint64_t next_tick =
        timer_enabled.load(std::memory_order_relaxed) ? next_virtual_tick() : UINT64_MAX;
    uint64_t next_ev = next_event_at.load(std::memory_order_relaxed);
    uint64_t t = std::min(next_tick, next_ev);
    if (t > target) break;
    if (t > vnow.load(std::memory_order_relaxed)) vnow.store(t, std::memory_order_relaxed);
    if (next_ev <= next_tick) {
      Event e;
      if (take_due_event(t, e)) e.fn();
    } else {
      ++tick_k;
      core::irq0_due(t);
    }
  }
  if (target > vnow.load(std::memory_order_relaxed)) vnow.store(target, std::memory_order_relaxed);
}

void run_hooks() {
  for (auto& h : poll_hooks) h();
}

// An idle poll of the real-time modes: nothing for the program to do until input, a bench
// event or a timer tick.
void idle_sleep() {
  uint64_t m = mono_ns();
  if (keys_waiting() > 0) {   // the program reads them next
    last_input = m;
    return;
  }
  uint64_t now = m - mono_start;
  bool active = m - last_input < INPUT_ACTIVE_NS;
  uint64_t until = now + (active ? ACTIVE_SLEEP_NS : QUIET_SLEEP_NS);
  until = std::min(until, next_event_at.load(std::memory_order_relaxed));
  // Ticks matter when a program's own routine runs on them (vector 8 or the user hook
  // 1Ch): its results are what the program waits for. The BIOS count alone is only read.
  bool ticks_matter = get_vector(8) != &bios_tick_handler || get_vector(0x1C) != nullptr;
  uint64_t tick = next_tick_at.load(std::memory_order_relaxed);
  if (ticks_matter && tick != UINT64_MAX) until = std::min(until, tick + AFTER_TICK_NS);
  if (until <= now) return;
  if (host_wait_input(until - now)) {
    last_input = mono_ns();
    last_pump = last_input;
    host_pump();
    return;
  }
  uint64_t left = mono_start + until;
  if (mono_ns() < left) sleep_until_mono(left);
}

void real_time_step(bool idle) {
  core::log_tick_gaps();
  uint64_t now = now_ns();
  Event e;
  while (take_due_event(now, e)) e.fn();
  run_hooks();
  uint64_t m = mono_ns();
  if (m - last_pump >= PUMP_INTERVAL_NS) {
    last_pump = m;
    host_pump();
  }
  if (idle) idle_sleep();
}

struct DispatchGuard {
  DispatchGuard() { dispatching = true; }
  ~DispatchGuard() { dispatching = false; }
};

bool may_step() { return core::on_main_thread() && !core::in_interrupt() && !dispatching; }

// The machine as the real-time driver sees it.
struct MachineTimerPort : core::TimerPort {
  uint64_t gen_seen = 0;
  uint32_t wake_seen = 0;
  uint64_t now() override { return now_ns(); }
  void sleep_until(uint64_t t) override {
    next_tick_at.store(t, std::memory_order_relaxed);
    timer_sleep(mono_start + t, wake_seen);
    // How late the kernel woke the thread (an early wake by a divisor write is not late).
    uint64_t now = now_ns();
    uint64_t late = now > t ? now - t : 0;
    if (late > late_wake_max.load(std::memory_order_relaxed))
      late_wake_max.store(late, std::memory_order_relaxed);
    if (late >= period_ns.load(std::memory_order_relaxed))
      late_wakes.fetch_add(1, std::memory_order_relaxed);
  }
  bool schedule_changed(uint64_t& base, uint32_t& div) override {
    wake_seen = timer_wake.load();   // before the look, so no write is missed
    uint64_t g = reprogram_gen.load();
    if (g == gen_seen) return false;
    gen_seen = g;
    base = reprogram_at.load();
    div = pit_divisor();
    period_ns.store(core::tick_offset_ns(1, div), std::memory_order_relaxed);
    return true;
  }
  bool try_cpu(int ms) override { return core::cpu_try_lock_for_ms(ms); }
  void release_cpu() override { core::cpu_unlock(); }
  bool stopping() override { return timer_stop.load(); }
  void deliver(uint64_t due) override { core::irq0_due(due); }
  void lost(uint64_t n, uint64_t first_due, uint64_t at) override {
    core::count_lost_ticks(n, first_due, at);
  }
};

// Real-time priority, locked memory and a core of its own for the timer thread, as far as
// permitted; each refusal said in one line.
void make_timer_thread_real_time() {
  int top = sched_get_priority_max(SCHED_FIFO);
  // The priority of the kernel's own latency test; the kernel's threads sit above.
  int want = std::min(80, top > 1 ? top - 1 : 1);
  sched_param sp{};
  sp.sched_priority = want;
  int got = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
  // Where a lower limit is set (ulimit -r), the highest it permits.
  rlimit rl{};
  if (got != 0 && getrlimit(RLIMIT_RTPRIO, &rl) == 0 && rl.rlim_cur > 0) {
    sp.sched_priority = int(std::min<rlim_t>(rl.rlim_cur, rlim_t(want)));
    got = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
  }
  if (got != 0)
    std::fprintf(stderr,
                 "vorna: no real-time priority permitted, the timer runs at normal priority\n");
  // The deadline as asked: a thread at normal priority would otherwise be woken up to
  // 50 us late on purpose (the kernel's default slack for grouping wake-ups).
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#if !defined(__SANITIZE_ADDRESS__)
  // The whole process: a page fault in the timer routine costs more than a tick. Only
  // where no lock limit applies (root or an unlimited RLIMIT_MEMLOCK): under a limit, a
  // later allocation past it would fail instead of being paged.
  rlimit ml{};
  bool unlimited =
      geteuid() == 0 || (getrlimit(RLIMIT_MEMLOCK, &ml) == 0 && ml.rlim_cur == RLIM_INFINITY);
  if (!unlimited || mlockall(MCL_CURRENT | MCL_FUTURE) != 0)
    std::fprintf(stderr, "vorna: memory cannot be locked, the timer may wait on page faults\n");
#endif
  core::prepare_lateness_record();
  // A core of its own, away from the main thread, when the machine has cores to spare.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) >= 3) {
    int last = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &allowed)) last = c;
    cpu_set_t mine;
    CPU_ZERO(&mine);
    CPU_SET(last, &mine);
    if (pthread_setaffinity_np(pthread_self(), sizeof mine, &mine) != 0) {
      std::fprintf(stderr, "vorna: the timer thread cannot be pinned to a core of its own\n");
    } else if (main_affinity_set) {
      cpu_set_t rest = allowed;
      CPU_CLR(last, &rest);
      pthread_setaffinity_np(main_thread_handle, sizeof rest, &rest);
    }
  }
}

void timer_thread_main() {
  is_timer_thread = true;
  make_timer_thread_real_time();
  MachineTimerPort port;
  core::run_real_time_timer(port);
}

}   // namespace

ClockMode clock_mode() {
  return virtual_mode.load() ? ClockMode::virtual_time : ClockMode::real_time;
}

uint64_t now_ns() {
  if (virtual_mode.load(std::memory_order_relaxed)) return vnow.load(std::memory_order_relaxed);
  return mono_ns() - mono_start;
}

void poll_point(bool idle) {
  if (!may_step()) return;
  DispatchGuard guard;
  if (virtual_mode.load(std::memory_order_relaxed)) {
    advance_to(vnow.load(std::memory_order_relaxed) + QUANTUM_NS);
    run_hooks();
  } else {
    real_time_step(idle);
  }
}

void delay(unsigned ms) {
  uint64_t span = uint64_t(ms) * 1000000u;
  if (virtual_mode.load(std::memory_order_relaxed)) {
    if (!may_step()) return;
    DispatchGuard guard;
    advance_to(vnow.load(std::memory_order_relaxed) + span);
    run_hooks();
    return;
  }
  uint64_t end = now_ns() + span;
  if (!may_step()) {
    sleep_until_mono(mono_start + end);
    return;
  }
  for (;;) {
    if (now_ns() >= end) break;
    {
      DispatchGuard guard;
      real_time_step(false);
    }
    uint64_t now = now_ns();
    if (now >= end) break;
    sleep_until_mono(mono_start + std::min(end, now + 1000000));
  }
}

uint64_t virtual_quantum_ns() { return QUANTUM_NS; }

void schedule_at(uint64_t at_ns, std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(event_mutex);
  events.push(Event{at_ns, event_seq++, std::move(fn)});
  next_event_at.store(events.top().at);
}

void add_poll_hook(TickHook h) { poll_hooks.push_back(std::move(h)); }

namespace core {

// The real-time driver. Each tick raises IRQ0 at its deadline; the routine runs when the
// thread holds the CPU lock. As on the PC's interrupt controller, one raised tick waits
// (for the lock, i.e. for enable(), or for the thread that was not running) and every
// further tick that falls due before it is served is lost: after a stall (interrupts held
// long, a paused process, a host hiccup) one late tick is delivered, never a burst, and
// the gap is counted and logged. Deadlines stay on the schedule of the last divisor write.
void run_real_time_timer(TimerPort& port) {
  uint64_t base = 0;
  uint32_t div = 65536;
  uint64_t k = 1;
  port.schedule_changed(base, div);
  while (!port.stopping()) {
    if (port.schedule_changed(base, div)) k = 1;
    uint64_t due = base + tick_offset_ns(k, div);
    uint64_t now = port.now();
    if (now < due) {
      // A divisor write or the stop ends the sleep early.
      port.sleep_until(due);
      continue;
    }
    if (!port.try_cpu(0)) {
      // The foreground has interrupts disabled: the tick waits for enable().
      bool got = false;
      while (!(got = port.try_cpu(2)))
        if (port.stopping()) return;
    }
    if (port.stopping()) {
      port.release_cpu();
      return;
    }
    // Served now: the ticks after k that fell due meanwhile found IRQ0 still raised.
    now = port.now();
    uint64_t last = ticks_due_by(now, base, div);
    if (last > k) port.lost(last - k, base + tick_offset_ns(k + 1, div), now);
    port.deliver(due);
    port.release_cpu();
    k = std::max(k, last) + 1;
  }
}

uint64_t ticks_due_by(uint64_t t, uint64_t base, uint32_t div) {
  if (t < base) return 0;
  return uint64_t((unsigned __int128)(t - base) * PIT_HZ / (uint64_t(div) * 1000000000u));
}

bool virtual_clock() { return virtual_mode.load(std::memory_order_relaxed); }
uint64_t host_monotonic_ns() { return mono_ns(); }

void timer_reprogrammed() {
  uint64_t now = now_ns();
  if (virtual_mode.load()) {
    tick_base = now;
    tick_k = 1;
    tick_div = pit_divisor();
  } else {
    reprogram_at.store(now);
    reprogram_gen.fetch_add(1);
    wake_timer_thread();
  }
}

void deliver_held_foreground() {
  if (irq0_held_deliverable()) irq0_deliver_held();
}

void clock_start(const Config& cfg) {
  bool virt = cfg.mode == Mode::scripted;
  mono_start = mono_ns();
  virtual_mode.store(virt);
  if (virt) {
    vnow.store(cfg.virtual_start_ns);
    tick_base = cfg.virtual_start_ns;
    tick_k = 1;
    tick_div = pit_divisor();
    return;
  }
  reprogram_at.store(now_ns());
  reprogram_gen.fetch_add(1);
  timer_stop.store(false);
  main_thread_handle = pthread_self();
  main_affinity_set = core::on_main_thread();
  timer_thread = std::thread(timer_thread_main);
}

void clock_stop_timer() {
  timer_enabled = false;
  timer_stop.store(true);
  wake_timer_thread();
  next_tick_at.store(UINT64_MAX);
  if (timer_thread.joinable()) {
    if (is_timer_thread) {
      timer_thread.detach();
    } else {
      timer_thread.join();
    }
  }
}

TimerWakes timer_wakes() { return {late_wakes.load(), late_wake_max.load()}; }

void reset_timer_wakes() {
  late_wakes.store(0);
  late_wake_max.store(0);
}

uint64_t timer_thread_cpu_ns() {
  if (!timer_thread.joinable()) return 0;
  clockid_t id;
  if (pthread_getcpuclockid(timer_thread.native_handle(), &id) != 0) return 0;
  timespec ts{};
  if (clock_gettime(id, &ts) != 0) return 0;
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void clock_resume_for_test() {
  timer_enabled = true;
  timer_stop.store(false);
}

void set_virtual_mode_for_test(bool on) {
  virtual_mode.store(on);
  if (on) {
    tick_base = vnow.load();
    tick_k = 1;
    tick_div = pit_divisor();
  }
}

void clock_signal_stop() {
  timer_stop.store(true);
  wake_timer_thread();   // an atomic and a system call: safe in a signal handler
}

// The child ran on its own clock from now to t: the session's clock jumps there. The
// timer starts a new period at t; events that fell due meanwhile run at the next poll
// point, late (the bench voids those of a script the child carried on).
void jump_virtual_to(uint64_t t) {
  if (!virtual_mode.load() || t <= vnow.load()) return;
  vnow.store(t);
  tick_base = t;
  tick_k = 1;
}
}   // namespace core
}   // namespace pc
