// The seam between the core of the virtual PC and the host window (SDL2). The core calls
// these; the host files implement them. Until a host is linked, the core's weak defaults
// do nothing, so headless builds and unit tests need no window.
#pragma once
#include "pc/platform.h"

namespace pc {

// Called by pc::init in the real-time modes (live, demo) on the main thread, after the
// layer's devices exist. The window itself appears when graphics is opened.
void host_start(const Config& cfg);
// Called at every poll point of the main thread in the real-time modes (at most about
// once a millisecond): window events, keys, mouse, presentation when due.
void host_pump();
// Idle polls: waits up to ns for window input (keys, pointer, window events) and tells
// whether some came (it is then taken by the next host_pump). False at once without a
// window (the caller then sleeps).
bool host_wait_input(uint64_t ns);
// Called on the exit path after the test set is safe and the bench detached.
void host_stop();
// The PC speaker: a square wave of hz, 0 = silent. Called in every mode (the host decides
// whether it has audio); the bench log records the tones separately.
void host_sound(unsigned hz);

}  // namespace pc
