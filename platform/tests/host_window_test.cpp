// The host window through its event path, in the process: SDL events as the window
// system delivers them go through host_pump into the mouse driver, the keyboard buffer
// and the window. SDL's off-screen video driver stands in for the display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "host_link.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/gfx.h"
#include "pc/keyboard.h"

namespace fs = std::filesystem;

namespace {

pc::Regs mouse(uint16_t fn, uint16_t bx = 0) {
  pc::Regs r;
  r.ax = fn;
  r.bx = bx;
  pc::int86(0x33, r);
  return r;
}

class HostWindow : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    pc::core::mutable_config().snapshot_dir = ".";
    open_window(0);
  }
  void TearDown() override {
    pc::host_stop();
    pc::core::mutable_config().snapshot_dir = ".";
    pc::core::mouse_reset_state(true);
    pc::clear_keys();
    CoreTest::TearDown();
  }
  void open_window(int scale) {
    pc::host_stop();
    pc::Config cfg;
    cfg.mode = pc::Mode::demo;
    cfg.scale = scale;
    pc::host_start(cfg);
    ASSERT_TRUE(pc::host_window_info().open);
    pc::core::mouse_reset_state(true);
    mouse(0);
    pc::clear_keys();
  }
  static SDL_Window* window() {
    for (Uint32 id = 1; id < 64; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
  }
  static void push(SDL_Event e) {
    if (SDL_Window* w = window()) {
      e.button.windowID = SDL_GetWindowID(w);
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // A button change at window point (x, y).
  static void button(bool down, int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = which;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    push(e);
  }
  static void key(SDL_Keycode sym, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    push(e);
  }
  // Window point of screen pixel (x, y) as the window is now.
  static void point_of(int x, int y, int& wx, int& wy) {
    auto info = pc::host_window_info();
    wx = info.picture_x + (2 * x + 1) * info.picture_w / (2 * pc::gfx::WIDTH);
    wy = info.picture_y + (2 * y + 1) * info.picture_h / (2 * pc::gfx::HEIGHT);
  }
};

// Clicks whose press and release reach the window before the program polls: each poll
// of function 3 afterwards shows one step (down, up, down, up ...), and functions 5 and 6
// count every press and release.
TEST_F(HostWindow, ClicksBetweenTwoPollsAreEachSeenOnce) {
  struct Case {
    const char* what;
    int clicks;
    Uint8 button;
    uint16_t bit;
  } cases[] = {{"tap", 1, SDL_BUTTON_LEFT, 1},
               {"double tap", 2, SDL_BUTTON_LEFT, 1},
               {"right tap", 1, SDL_BUTTON_RIGHT, 2}};
  for (const auto& c : cases) {
    mouse(0);
    int wx, wy;
    point_of(200, 150, wx, wy);
    for (int i = 0; i < c.clicks; ++i) {
      button(true, wx, wy, c.button);
      button(false, wx, wy, c.button);
    }
    pc::host_pump();
    for (int i = 0; i < c.clicks; ++i) {
      pc::Regs down = mouse(3);
      EXPECT_EQ(down.bx, c.bit) << c.what << " click " << i;
      EXPECT_EQ(down.cx, 200) << c.what;
      EXPECT_EQ(down.dx, 150) << c.what;
      EXPECT_EQ(mouse(3).bx, 0) << c.what << " click " << i;
    }
    EXPECT_EQ(mouse(3).bx, 0) << c.what;
    const uint16_t index = c.bit == 1 ? 0 : 1;
    pc::Regs presses = mouse(5, index), releases = mouse(6, index);
    EXPECT_EQ(presses.bx, c.clicks) << c.what;
    EXPECT_EQ(presses.cx, 200) << c.what;
    EXPECT_EQ(presses.dx, 150) << c.what;
    EXPECT_EQ(releases.bx, c.clicks) << c.what;
    EXPECT_EQ(mouse(5, index).bx, 0) << c.what << ": counted since the last call";
  }
}

// A button held down is down on every poll until it is released.
TEST_F(HostWindow, HeldButtonStaysDownUntilReleased) {
  button(true, 10, 10);
  pc::host_pump();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mouse(3).bx, 1);
  button(false, 10, 10);
  pc::host_pump();
  EXPECT_EQ(mouse(3).bx, 0);
}

// The click that starts a child program is pressed here and released in the child: when
// the child has ended, the driver shows the buttons as they are, not "down" for ever.
TEST_F(HostWindow, ButtonsAreUpToDateAfterAChildProgram) {
  core_test::write_file("childprog", "#!/bin/sh\nexit 0\n");
  chmod("childprog", 0755);
  int wx, wy;
  point_of(300, 200, wx, wy);
  button(true, wx, wy);
  pc::host_pump();
  ASSERT_EQ(mouse(3).bx, 1);
  ASSERT_EQ(pc::spawn_wait("childprog", nullptr), 0);
  EXPECT_EQ(mouse(3).bx, 0);
  EXPECT_EQ(pc::mouse_state().buttons, 0);
  // The next click is an ordinary one.
  button(true, wx, wy);
  button(false, wx, wy);
  pc::host_pump();
  EXPECT_EQ(mouse(3).bx, 1);
  EXPECT_EQ(mouse(3).bx, 0);
}

TEST(HostWindowScale, LargestWholeScaleUpToTwoThatFits) {
  struct Case {
    int w, h, scale;
  } cases[] = {{1366, 738, 1},  {1366, 768, 1},  {1280, 720, 1}, {1920, 1050, 2},
               {1280, 1024, 2}, {3840, 2100, 2}, {800, 600, 1},  {400, 300, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(pc::host_default_scale(c.w, c.h), c.scale) << c.w << " x " << c.h;
}

// The window names the program, opens at the default scale for its desktop or at
// --scale, and can be resized: the picture keeps 4:3, centred, and the pointer follows it.
TEST_F(HostWindow, TitleScaleAndResizedPicture) {
  auto info = pc::host_window_info();
  EXPECT_EQ(info.title, "VORNA " + pc::program_name());
  EXPECT_TRUE(info.resizable);
  SDL_Rect desk{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &desk), 0);
  EXPECT_EQ(info.scale, pc::host_default_scale(desk.w, desk.h));
  EXPECT_EQ(info.width, 640 * info.scale);

  open_window(3);
  info = pc::host_window_info();
  EXPECT_EQ(info.scale, 3);
  EXPECT_EQ(info.width, 1920);
  EXPECT_EQ(info.height, 1440);

  SDL_SetWindowSize(window(), 1000, 500);
  pc::host_pump();
  info = pc::host_window_info();
  ASSERT_EQ(info.width, 1000);
  EXPECT_EQ(info.picture_w, 666);
  EXPECT_EQ(info.picture_h, 500);
  EXPECT_EQ(info.picture_x, 167);
  EXPECT_EQ(info.picture_y, 0);
  button(true, 167 + 333, 250);
  button(false, 999, 250);   // beside the picture: its right edge
  pc::host_pump();
  pc::Regs r = mouse(3);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(pc::mouse_state().x, 639);
  pc::Regs p = mouse(5, 0);
  EXPECT_EQ(p.cx, 320);
  EXPECT_EQ(p.dx, 240);
}

// What the window shows: the screen through the palette, each pixel of the picture the
// screen pixel under it (as the pointer maps it), black round the picture; at the opening
// scales and after resizes to shapes wider, taller and not a whole multiple of the screen.
TEST_F(HostWindow, WindowShowsTheScreenScaledWithBlackBars) {
  struct Case {
    const char* what;
    int scale, resize_w, resize_h;   // resize 0: as opened
  } cases[] = {{"scale 1", 1, 0, 0},
               {"scale 2", 2, 0, 0},
               {"wide", 1, 1000, 500},
               {"tall", 1, 700, 900},
               {"one pixel over", 1, 641, 481},
               {"smaller than the screen", 1, 400, 300}};
  for (const auto& c : cases) {
    open_window(c.scale);
    pc::gfx::open_graphics();
    // Neighbouring pixels differ in colour both ways, so a column or row off shows.
    for (int y = 0; y < pc::gfx::HEIGHT; ++y)
      for (int x = 0; x < pc::gfx::WIDTH; ++x) pc::gfx::put_pixel(x, y, (7 * x + 3 * y) % 16);
    if (c.resize_w) SDL_SetWindowSize(window(), c.resize_w, c.resize_h);
    // Whatever the window's memory held before: the bars are drawn, not assumed.
    SDL_Surface* before = SDL_GetWindowSurface(window());
    ASSERT_NE(before, nullptr) << c.what << ": " << SDL_GetError();
    SDL_FillRect(before, nullptr, SDL_MapRGB(before->format, 255, 255, 255));
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;   // drawn now, not at the next 60th of a second
    push(e);
    pc::host_pump();
    std::vector<uint8_t> rgb(size_t(pc::gfx::WIDTH) * pc::gfx::HEIGHT * 3);
    pc::gfx::screen_rgb(rgb.data());
    auto info = pc::host_window_info();
    SDL_Surface* surface = SDL_GetWindowSurface(window());
    ASSERT_NE(surface, nullptr) << c.what << ": " << SDL_GetError();
    ASSERT_EQ(surface->w, info.width) << c.what;
    ASSERT_EQ(surface->h, info.height) << c.what;
    int wrong = 0;
    std::string first;
    for (int wy = 0; wy < surface->h; ++wy) {
      for (int wx = 0; wx < surface->w; ++wx) {
        Uint32 v = 0;
        std::memcpy(&v,
                    static_cast<uint8_t*>(surface->pixels) + wy * surface->pitch +
                        wx * surface->format->BytesPerPixel,
                    surface->format->BytesPerPixel);
        Uint8 r, g, b;
        SDL_GetRGB(v, surface->format, &r, &g, &b);
        uint8_t want[3] = {0, 0, 0};
        bool inside = wx >= info.picture_x && wx < info.picture_x + info.picture_w &&
                      wy >= info.picture_y && wy < info.picture_y + info.picture_h;
        if (inside) {
          int x, y;
          pc::host_window_point_to_screen(wx, wy, x, y);
          std::memcpy(want, &rgb[(size_t(y) * pc::gfx::WIDTH + x) * 3], 3);
        }
        if (r == want[0] && g == want[1] && b == want[2]) continue;
        if (wrong++ == 0)
          first = "at " + std::to_string(wx) + "," + std::to_string(wy) +
                  (inside ? " (picture)" : " (bar)");
      }
    }
    EXPECT_EQ(wrong, 0) << c.what << ": " << info.width << " x " << info.height << ", first wrong "
                        << first;
    pc::gfx::close_graphics();
  }
}

// Alt+Enter switches full screen and back and is no key of the program's; Enter alone is.
TEST_F(HostWindow, AltEnterTogglesFullScreen) {
  key(SDLK_RETURN, KMOD_LALT);
  pc::host_pump();
  EXPECT_TRUE(pc::host_window_info().fullscreen);
  EXPECT_TRUE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_EQ(pc::keys_waiting(), 0);
  key(SDLK_RETURN, KMOD_RALT);
  pc::host_pump();
  EXPECT_FALSE(pc::host_window_info().fullscreen);
  EXPECT_FALSE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  key(SDLK_RETURN);
  pc::host_pump();
  EXPECT_EQ(pc::keys_waiting(), 1);
}

// F12 makes a missing snapshot directory; one that cannot be made is said once.
TEST_F(HostWindow, F12MakesTheSnapshotDirectoryOrSaysWhyOnce) {
  fs::remove_all("snaps");
  pc::core::mutable_config().snapshot_dir = "snaps/f12";
  key(SDLK_F12);
  testing::internal::CaptureStderr();
  pc::host_pump();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::exists("snaps/f12/snapshot-001.png")) << said;
  EXPECT_EQ(pc::keys_waiting(), 0);

  core_test::write_file("plainfile", "x");
  pc::core::mutable_config().snapshot_dir = "plainfile/sub";
  key(SDLK_F12);
  key(SDLK_F12);
  testing::internal::CaptureStderr();
  pc::host_pump();
  said = testing::internal::GetCapturedStderr();
  const std::string what = "F12 snapshot not written: plainfile/sub/snapshot-001.png";
  ASSERT_NE(said.find(what), std::string::npos) << said;
  EXPECT_EQ(said.find(what, said.find(what) + 1), std::string::npos) << said;
  fs::remove_all("snaps");
}

}   // namespace
