// The seam between the core of the virtual PC and the host window (SDL2). The core calls
// these; the host files implement them. Until a host is linked, the core's weak defaults
// do nothing, so headless builds and unit tests need no window.
#pragma once
#include <SDL.h>

#include <string>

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
// Called after a child program ended (the parent's window was hidden meanwhile): the
// mouse driver's buttons are brought up to what is held now.
void host_child_ended();

// The window's geometry (for tests of the host and for the layer itself).
struct HostWindowInfo {
  bool open = false, shown = false, resizable = false, fullscreen = false;
  std::string title;
  int width = 0, height = 0, scale = 0;   // window size in points; scale opened at
  int picture_x = 0, picture_y = 0, picture_w = 0, picture_h = 0;   // where the screen is
};
HostWindowInfo host_window_info();
// The scale a window opens at without --scale on a desktop of desk_w x desk_h usable
// points: the largest whole one up to 2 at which the window fits, at least 1.
int host_default_scale(int desk_w, int desk_h);
// Where the 640 x 480 picture goes in a window of window_w x window_h: as large as fits,
// 4:3, centred.
SDL_Rect host_picture_rect(int window_w, int window_h);
// A window point to a screen pixel (points outside the picture go to its edge).
void host_window_point_to_screen(int wx, int wy, int& x, int& y);

}   // namespace pc
