// Interrupt vectors, cli/sti, and the PIT/PIC behind IRQ0 (vector 8).
#pragma once
#include <cstdint>

namespace pc {

using InterruptHandler = void (*)();

InterruptHandler get_vector(int n);
void set_vector(int n, InterruptHandler handler);

// Like cli/sti: while disabled, the timer interrupt is held (at most one pending).
// Nesting is counted: enable() after two disable() calls leaves interrupts disabled.
void disable();
void enable();

// Calls a handler "as an interrupt" (the chained BIOS handler from a program's timer
// routine). The handler is responsible for the EOI.
void call_as_interrupt(InterruptHandler handler);
// True on the thread while it runs an interrupt handler (the timer routine).
bool in_interrupt_routine();

// The layer's own BIOS tick handler (default vector 8): counts the time-of-day ticks and
// sends the EOI.
void bios_tick_handler();
uint32_t bios_tick_count();

// PIT channel 0 and PIC, as programmed through ports 40h, 43h and 20h.
double pit_rate_hz();   // 1193180 / divisor (divisor 0 means 65536)
uint32_t pit_divisor();
uint64_t ticks_delivered();   // IRQ0 interrupts run since start
uint64_t ticks_lost();        // ticks that fell due while one was already held

// Lateness of delivered ticks in real-time mode (microseconds).
struct LatenessStats {
  double min_us, median_us, p99_us, max_us;
  uint64_t samples, lost;
};
LatenessStats tick_lateness();
void reset_tick_lateness();

}   // namespace pc
