// Internal seams between the parts of the virtual PC's core (bus, interrupt controller,
// clocks, devices, exit path). Not for program code.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/platform.h"
#include "pc/ports.h"

namespace pc::core {

// ---- start-up state
bool initialised();
// True on the thread that runs the program (the one that called pc::init, or the first
// thread that touched the layer).
bool on_main_thread();
void note_main_thread();
// The working tree's root (the working directory at start-up), an absolute host path.
const std::string& root_dir();
void set_root_dir(const std::string& dir);

// ---- port bus
// Writes straight to the device at port, bypassing the seal (the exit path). With
// `record` the write goes into the capture log as well (not from a signal handler).
void bus_write_direct(uint16_t port, uint8_t value, bool record);
// The crash handler's write: straight to the device's write_from_crash (no lock, no log).
void bus_write_from_crash(uint16_t port, uint8_t value);
// The crash path: the writes a PortBurst of this thread still holds, through the
// devices' crash path, before anything else is written.
void bus_flush_burst_from_crash();
// After the exit path has made the test set safe, program writes are ignored.
void seal_bus();
void unseal_bus();   // tests only

// ---- interrupt controller and timer (pic.cpp, pit.cpp, interrupts.cpp)
constexpr uint32_t PIT_HZ = 1193180;
// Divisor reprogrammed (time of the write in the clock's now).
void timer_reprogrammed();
// Period in ns of tick k counted from the last reprogramming: due(k) = base + k*period.
uint64_t tick_offset_ns(uint64_t k, uint32_t divisor);
// A tick of IRQ0 falls due at due_ns. Runs the handler (or holds/loses the tick) as the
// PIC would. Caller: the clock driver, with the CPU lock held in real time.
void irq0_due(uint64_t due_ns);
// A held tick can run now (after EOI or enable).
bool irq0_held_deliverable();
void irq0_deliver_held();
void pic_eoi();
void pic_set_imr(uint8_t v);
uint8_t pic_imr();
void count_lost_tick();
void pit_reset();   // divisor 65536 (power-on)
bool pic_in_service();
void reset_interrupt_state();   // tests: vectors, PIC and PIT back to power-on
void record_lateness(uint64_t late_ns);
// The real-time timer thread, before its first tick: the lateness record's pages are
// made present so that recording never waits on a page fault.
void prepare_lateness_record();
bool in_interrupt();   // a handler of the layer's IRQ0 is running on this thread
int disable_depth();   // of this thread
// The CPU lock of the real-time driver (the timer thread holds it while a handler runs;
// disable() holds it in the foreground).
bool cpu_try_lock_for_ms(int ms);
void cpu_unlock();
uint64_t last_enable_ns();

// ---- the real-time timer driver (clock.cpp)
// What the driver needs of the machine: clock, sleep, the CPU lock, delivery. The timer
// thread gives the machine's own; tests give a time source of their own.
struct TimerPort {
  virtual ~TimerPort() = default;
  virtual uint64_t now() = 0;   // the clock's now, ns
  virtual void sleep_until(uint64_t t) = 0;
  // True (with the new schedule) when the divisor was written since the last call.
  virtual bool schedule_changed(uint64_t& base, uint32_t& divisor) = 0;
  virtual bool try_cpu(int ms) = 0;   // the CPU lock, waiting at most ms
  virtual void release_cpu() = 0;
  virtual bool stopping() = 0;
  virtual void deliver(uint64_t due) = 0;   // IRQ0 for the tick due then (lock held)
  // n ticks lost, the first due at first_due, found at `at` (lock held).
  virtual void lost(uint64_t n, uint64_t first_due, uint64_t at) = 0;
};
void run_real_time_timer(TimerPort& port);
// The number of the last tick due by t (tick k falls due at base + tick_offset_ns(k)).
uint64_t ticks_due_by(uint64_t t, uint64_t base, uint32_t divisor);
// A gap of n lost ticks: counted, and logged in the bench log (when, how many).
void count_lost_ticks(uint64_t n, uint64_t first_due, uint64_t at);
// Writes the gaps the timer thread found into the bench log (foreground: poll points and
// the exit path).
void log_tick_gaps();
uint64_t tick_gaps();

// ---- clock (clock.cpp)
bool virtual_clock();
void clock_start(const Config& cfg);   // real time: starts the timer thread
void clock_stop_timer();               // stops the timer thread (idempotent)
uint64_t timer_thread_cpu_ns();        // CPU time of the timer thread so far (bench)
// The real-time timer thread's wakes since the last reset (bench): how many came a whole
// tick period or more after the deadline, and the latest one.
struct TimerWakes {
  uint64_t late = 0, max_late_ns = 0;
};
TimerWakes timer_wakes();
void reset_timer_wakes();
void set_virtual_mode_for_test(bool on);
void clock_resume_for_test();
void clock_signal_stop();   // async-signal-safe: no more ticks
// Called by enable() when a held tick may run on the foreground (virtual mode).
void deliver_held_foreground();
uint64_t host_monotonic_ns();

// ---- devices
void pit_install();                              // ports 40h..43h
void pic_install();                              // ports 20h, 21h
void uart_install();                             // 3F8h.., 2F8h..
void serial_backends_start(const Config& cfg);   // termios for /dev/tty... names
bool ppdev_open(const std::string& dev, uint16_t base, std::string& err);
void ppdev_close();
bool ppdev_is_open();
void ppdev_release();   // a child program is about to claim the port
bool ppdev_reclaim();   // the child has ended

// ---- supervisor (supervisor.cpp)
// A program started directly (not by another program of the system) runs as the child of
// a small parent that only waits for it and, should it die by a signal (SIGKILL, or any
// death the program's own exit path could not catch), makes the test set safe. Returns in
// the child; the parent ends with the child's exit status.
void start_supervisor(const Config& cfg);
// After a child program died by signal `sig`: a zero frame and an open latch to the test
// set (live: the port claimed again by the caller; demo and scripted: the stand-in of the
// test set that outlives the child, see bench::attach_safe_standin).
void make_safe_after_child(const Config& cfg, const std::string& who, int sig);
// The whole safe sequence (zero frame, latch with the outputs open) onto the bus at base.
void write_safe_frame(uint16_t base);

// ---- printer (printer.cpp)
void printer_byte(uint8_t b);   // int 17h AH=0 (status already checked)
uint8_t printer_status();       // as the bench set it
void printer_initialise();      // int 17h AH=1: opens the sink
// The status int 17h reports: `device_status`, or an I/O error while the sink has failed.
uint8_t printer_sink_status(uint8_t device_status);
void printer_flush_and_close();

// ---- bench log (bench_log.cpp)
void bench_log_open(const Config& cfg);
void bench_log_close();

// ---- exit (safe_exit.cpp)
void install_exit_handlers();
void set_exit_code(int code);
int exit_code();

// ---- mouse (mouse.cpp)
void mouse_reset_state(bool installed);
// After a child program ended: no press of the child's is left over, the buttons are
// `buttons` (as they are held now).
void mouse_child_ended(int buttons);

// ---- DOS clock (dos.cpp)
// The program's clock now, in seconds of a local-time epoch (timegm of the local date and
// time shown to the program).
double program_clock_s();
bool dos_clock_init(const Config& cfg, std::string& err);
double program_clock_offset_s();
void speaker_off();        // a tone still sounding at exit is logged
void restore_terminal();   // after a key wait that a signal ended
// Scripted: a child program ended at this virtual time; the session's clock goes on.
void jump_virtual_to(uint64_t t);

// ---- options (config.cpp)
// The program clock of a scripted run starts here unless --start-time says otherwise
// (the bench's GPS receiver uses the same default).
constexpr const char* DEFAULT_START_TIME = "2025-01-01 08:00:00";
void set_time_report_fd(int fd);
bool open_tty_backend(int com, const std::string& path, std::string& err);
Config& mutable_config();
// Parses one option ("--name=value" or "--flag"); false when it is not one of ours;
// `error` is set for ours with a bad value.
bool parse_option(const std::string& opt, Config& cfg, std::string& error,
                  std::string* name_out = nullptr);
// Splits VORNA_OPTS into words (blanks separate; '...', "..." and \ quote).
bool split_words(const std::string& s, std::vector<std::string>& out);

}   // namespace pc::core

namespace pc::core {
bool take_buffered_key();
bool peek_key(uint16_t& k);
}   // namespace pc::core

namespace pc::core {
void uart_reset_for_test(int com);
}   // namespace pc::core

namespace pc::core {
// A file's modification time as the program's clock shows it (seconds of the local-time
// epoch, see program_clock_s).
double file_clock_s(long mtime);
void printer_flush();
}   // namespace pc::core

namespace pc::core {
// Scripted mode: a file the program wrote gets the program's clock as its time, so
// listings of it repeat from run to run.
void stamp_written_file(const std::string& host_path);
}   // namespace pc::core

namespace pc::core {
void rearm_safe_exit_for_test();
}   // namespace pc::core
