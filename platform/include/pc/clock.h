// Time of the virtual PC. Three modes: live and demo run in real time (the timer
// interrupt on its own thread); scripted runs on a virtual clock advanced only by the
// foreground's calls into the layer, with due interrupts run in the same thread.
#pragma once
#include <cstdint>
#include <functional>

namespace pc {

enum class ClockMode { real_time, virtual_time };
ClockMode clock_mode();

// Nanoseconds since the layer started: virtual time in scripted mode, monotonic host
// time otherwise.
uint64_t now_ns();

// A time step of the foreground: in virtual mode advances time by the small fixed quantum
// and runs the interrupts and bench events that fall due; in real time pumps host events
// (window, keys, mouse) and, when `idle` is set, may sleep briefly (well under 1 ms) so
// busy polling loops do not burn a core. Every layer call that a program polls in a loop
// (key poll, pointer read, clock read, port read) makes one.
void poll_point(bool idle = true);

// Waits ms milliseconds (virtual: advances time by exactly that much, running what falls due).
void delay(unsigned ms);

// Virtual mode: the quantum added by each poll point, in nanoseconds.
uint64_t virtual_quantum_ns();

// Bench events at a time: in virtual mode run exactly when virtual time passes at_ns
// (interleaved with due timer interrupts in time order); in real time at the first poll
// point at or after at_ns. Runs on the foreground thread.
void schedule_at(uint64_t at_ns, std::function<void()> fn);

}   // namespace pc
