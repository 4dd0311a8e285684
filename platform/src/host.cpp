// The host window of the virtual PC (real-time modes): the framebuffer through the
// palette, presented at most 60 times a second when something changed, with the software
// mouse pointer; keyboard and mouse input; the speaker tone as a square wave; F12
// snapshots. The window is titled with the program's name, opens at the largest whole
// scale up to 2 that fits the desktop (or --scale), can be resized (the picture keeps its
// 4:3 shape, centred) and Alt+Enter switches full screen. Everything here runs on the main
// thread, at poll points. The picture is drawn into the window's own surface (no GPU, no
// GL driver and its threads: a 640 x 480 screen of 16 colours needs none), and SDL itself
// is loaded only when a window is opened (host_sdl.h).
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <pthread.h>
#include <sys/stat.h>
#include <vector>

#include "core.h"
#include "gfx_internal.h"
#include "host_keys.h"
#include "host_sdl.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/gfx.h"
#include "pc/keyboard.h"
#include "pc/platform.h"

#if __has_include("host_link.h")
#include "host_link.h"
#else
namespace pc {
void host_start(const Config& cfg);
void host_pump();
bool host_wait_input(uint64_t ns);
void host_stop();
void host_sound(unsigned hz);
}   // namespace pc
#endif

namespace pc {
namespace {

const host_sdl::Library& sdl = host_sdl::sdl();

bool up = false;   // SDL video is running and the window exists
bool shown = false;
int scale = 2;   // of the window as opened
bool fullscreen = false;
SDL_Rect picture{0, 0, gfx::WIDTH, gfx::HEIGHT};   // where the screen is, in window points
bool snapshot_failure_told = false;
SDL_Window* window = nullptr;
SDL_AudioDeviceID audio = 0;
bool audio_tried = false;
pthread_t main_thread{};
std::atomic<unsigned> tone_hz{0};
double audio_phase = 0;
int audio_rate = 44100;
int buttons = 0;
bool pending = true;                  // something changed that is not yet on the screen
Uint64 last_present = 0;              // SDL ticks (ms) of the last presentation
std::vector<uint8_t> rgb;             // the screen composed (sized when a window opens)
std::vector<uint8_t> presented_rgb;   // what the window shows
std::vector<uint8_t> converted;       // the screen in the window surface's pixel format
std::vector<int> column_of;           // the screen column under each column of the picture
bool drawing_failure_told = false;

struct PointerLook {
  bool visible;
  int x, y, hot_x, hot_y;
  uint16_t masks[32];
  bool operator==(const PointerLook& o) const {
    return visible == o.visible && x == o.x && y == o.y && hot_x == o.hot_x && hot_y == o.hot_y &&
           std::memcmp(masks, o.masks, sizeof masks) == 0;
  }
};
PointerLook last_look{};

PointerLook pointer_look() {
  const MouseState& m = mouse_state();
  PointerLook p{};
  p.visible = m.installed && m.show_count == 0;
  if (p.visible) {
    p.x = m.x;
    p.y = m.y;
    p.hot_x = m.hot_x;
    p.hot_y = m.hot_y;
    std::memcpy(p.masks, m.screen_mask, sizeof m.screen_mask);
    std::memcpy(p.masks + 16, m.cursor_mask, sizeof m.cursor_mask);
  }
  return p;
}

void audio_callback(void*, Uint8* stream, int len) {
  auto* out = reinterpret_cast<int16_t*>(stream);
  int n = len / int(sizeof(int16_t));
  unsigned hz = tone_hz.load(std::memory_order_relaxed);
  for (int i = 0; i < n; ++i) {
    if (hz == 0) {
      out[i] = 0;
      continue;
    }
    audio_phase += double(hz) / audio_rate;
    if (audio_phase >= 1.0) audio_phase -= 1.0;
    out[i] = audio_phase < 0.5 ? 3000 : -3000;
  }
}

// The sound library of the host prints its own errors (a dozen lines when there is no
// sound card); the layer says once what matters instead.
extern "C" void quiet_sound_errors(const char*, int, const char*, int, const char*, ...) {}

void quiet_sound_library() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
  if (!lib) return;   // none installed: nothing to quiet
  auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"));
  if (set) set(quiet_sound_errors);
  // The library stays loaded: the audio driver uses the same copy.
}

void open_audio() {
  quiet_sound_library();
  if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "vorna: no audio device, tones are silent (%s)\n", sdl.GetError());
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = audio_callback;
  audio = sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio) {
    audio_rate = have.freq > 0 ? have.freq : 44100;
    sdl.PauseAudioDevice(audio, 0);
  } else {
    std::fprintf(stderr, "vorna: no audio device, tones are silent (%s)\n", sdl.GetError());
  }
}

// The next free snapshot name in the snapshot directory.
std::string next_snapshot_name(const std::string& dir) {
  for (int i = 1; i < 10000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/snapshot-%03d.png", i);
    std::string path = dir + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return path;
  }
  return dir + "/snapshot.png";
}

// US layout: the character of a printable key, with shift.
char shifted(char c) {
  static const char plain[] = "`1234567890-=[]\\;',./";
  static const char shift[] = "~!@#$%^&*()_+{}|:\"<>?";
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  if (const char* p = std::strchr(plain, c)) return shift[p - plain];
  return c;
}

uint16_t named(const char* name) { return key_value(name); }

// F12: the screen as a PNG in the snapshot directory, which is made when it is missing.
// A snapshot that cannot be written is said once, with the reason.
void f12_snapshot() {
  std::string dir = config().snapshot_dir.empty() ? "." : config().snapshot_dir;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string path = next_snapshot_name(dir);
  errno = 0;
  if (gfx::snapshot_png(path.c_str())) {
    std::fprintf(stderr, "snapshot %s\n", path.c_str());
    return;
  }
  if (snapshot_failure_told) return;
  snapshot_failure_told = true;
  std::string why = ec ? ec.message() : errno ? std::strerror(errno) : "cannot write the file";
  std::fprintf(stderr, "vorna: F12 snapshot not written: %s: %s\n", path.c_str(), why.c_str());
}

}   // namespace

int host_default_scale(int desk_w, int desk_h) {
  // Room for the window's title bar and frame below the desktop's usable height.
  constexpr int FRAME = 40;
  for (int s = 2; s > 1; --s)
    if (gfx::WIDTH * s <= desk_w && gfx::HEIGHT * s + FRAME <= desk_h) return s;
  return 1;
}

SDL_Rect host_picture_rect(int window_w, int window_h) {
  if (window_w <= 0 || window_h <= 0) return SDL_Rect{0, 0, gfx::WIDTH, gfx::HEIGHT};
  int w = window_w, h = window_w * gfx::HEIGHT / gfx::WIDTH;
  if (h > window_h) {
    h = window_h;
    w = window_h * gfx::WIDTH / gfx::HEIGHT;
  }
  return SDL_Rect{(window_w - w) / 2, (window_h - h) / 2, std::max(w, 1), std::max(h, 1)};
}

void host_window_point_to_screen(int wx, int wy, int& x, int& y) {
  int px = std::clamp(wx - picture.x, 0, picture.w - 1);
  int py = std::clamp(wy - picture.y, 0, picture.h - 1);
  x = int(int64_t(px) * gfx::WIDTH / picture.w);
  y = int(int64_t(py) * gfx::HEIGHT / picture.h);
}

HostWindowInfo host_window_info() {
  HostWindowInfo info;
  if (!up || !window) return info;
  info.open = true;
  info.shown = shown;
  info.title = sdl.GetWindowTitle(window);
  sdl.GetWindowSize(window, &info.width, &info.height);
  Uint32 flags = sdl.GetWindowFlags(window);
  info.resizable = (flags & SDL_WINDOW_RESIZABLE) != 0;
  info.fullscreen = fullscreen;
  info.scale = scale;
  info.picture_x = picture.x;
  info.picture_y = picture.y;
  info.picture_w = picture.w;
  info.picture_h = picture.h;
  return info;
}

uint16_t host_bios_key(int32_t sym, uint16_t mod) {
  bool shift = mod & KMOD_SHIFT, ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
  bool num = mod & KMOD_NUM, caps = mod & KMOD_CAPS;
  SDL_Keycode s = sym;
  switch (s) {
    case SDLK_RETURN: return named("Enter");
    case SDLK_KP_ENTER: return named("KpEnter");
    case SDLK_ESCAPE: return named("Esc");
    case SDLK_TAB: return shift ? 0x0F00 : named("Tab");
    case SDLK_BACKSPACE: return named("Backspace");
    case SDLK_UP: return named("Up");
    case SDLK_DOWN: return named("Down");
    case SDLK_LEFT: return named("Left");
    case SDLK_RIGHT: return named("Right");
    case SDLK_PAGEUP: return named("PgUp");
    case SDLK_PAGEDOWN: return named("PgDn");
    case SDLK_HOME: return named("Home");
    case SDLK_END: return named("End");
    case SDLK_INSERT: return named("Ins");
    case SDLK_DELETE: return named("Del");
    case SDLK_KP_PLUS: return named("Kp+");
    case SDLK_KP_MINUS: return named("Kp-");
    case SDLK_KP_MULTIPLY: return named("Kp*");
    case SDLK_KP_DIVIDE: return named("Kp/");
    default: break;
  }
  if (s >= SDLK_F1 && s <= SDLK_F11) {
    char name[8];
    std::snprintf(name, sizeof name, "F%d", int(s - SDLK_F1) + 1);
    return named(name);
  }
  static const SDL_Keycode kp_digits[10] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                            SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
  static const char* const kp_moves[10] = {"Ins",   "End",   "Down", "PgDn", "Left",
                                           nullptr, "Right", "Home", "Up",   "PgUp"};
  for (int d = 0; d < 10; ++d) {
    if (s != kp_digits[d]) continue;
    if (num != shift) {
      char name[4] = {'K', 'p', char('0' + d), 0};
      return named(name);
    }
    return kp_moves[d] ? named(kp_moves[d]) : 0;
  }
  if (s == SDLK_KP_PERIOD) return num != shift ? named("Kp.") : named("Del");
  if (s == SDLK_SPACE) return named("Space");
  if (s > 32 && s < 127) {
    char c = char(s);
    if (c >= 'a' && c <= 'z') {
      char name[2] = {c, 0};
      uint16_t v = named(name);
      if (ctrl) return uint16_t((v & 0xFF00) | (c - 'a' + 1));
      if (alt) return uint16_t(v & 0xFF00);
      if (shift != caps) c = shifted(c);
    } else if (shift) {
      c = shifted(c);
    }
    char name[2] = {c, 0};
    return named(name);
  }
  return 0;
}

namespace {

// A failure to draw is said once; the program goes on (its screen is in the snapshots).
void drawing_failed(const char* what) {
  if (drawing_failure_told) return;
  drawing_failure_told = true;
  std::fprintf(stderr, "vorna: the window cannot be drawn (%s: %s)\n", what, sdl.GetError());
}

// The picture in the surface's pixels (more than the window's points on a high-DPI screen).
SDL_Rect picture_in(const SDL_Surface* surface) {
  int win_w = 0, win_h = 0;
  sdl.GetWindowSize(window, &win_w, &win_h);
  SDL_Rect dst = picture;
  if (win_w > 0 && win_h > 0 && (surface->w != win_w || surface->h != win_h)) {
    dst.x = picture.x * surface->w / win_w;
    dst.y = picture.y * surface->h / win_h;
    dst.w = picture.w * surface->w / win_w;
    dst.h = picture.h * surface->h / win_h;
  }
  return dst;
}

// The screen (rgb) into the window's surface: black round the picture, each pixel of the
// picture the screen pixel under it (the same mapping as the pointer's), then shown.
void draw_picture() {
  SDL_Surface* surface = sdl.GetWindowSurface(window);
  if (!surface) return drawing_failed("window surface");
  const int bpp = surface->format->BytesPerPixel;
  converted.resize(size_t(gfx::WIDTH) * gfx::HEIGHT * size_t(bpp));
  if (sdl.ConvertPixels(gfx::WIDTH, gfx::HEIGHT, SDL_PIXELFORMAT_RGB24, rgb.data(), gfx::WIDTH * 3,
                        surface->format->format, converted.data(), gfx::WIDTH * bpp) != 0)
    return drawing_failed("pixel format");
  const SDL_Rect dst = picture_in(surface);
  // The part of the picture inside the surface (a resize may not have been laid out yet).
  const int x0 = std::max(dst.x, 0), y0 = std::max(dst.y, 0);
  const int x1 = std::min(dst.x + dst.w, surface->w), y1 = std::min(dst.y + dst.h, surface->h);
  if (SDL_MUSTLOCK(surface) && sdl.LockSurface(surface) != 0) return drawing_failed("lock");
  const Uint32 black = sdl.MapRGB(surface->format, 0, 0, 0);
  const SDL_Rect bars[4] = {{0, 0, surface->w, std::max(y0, 0)},
                            {0, y1, surface->w, std::max(surface->h - y1, 0)},
                            {0, y0, x0, std::max(y1 - y0, 0)},
                            {x1, y0, std::max(surface->w - x1, 0), std::max(y1 - y0, 0)}};
  auto* base = static_cast<uint8_t*>(surface->pixels);
  column_of.resize(size_t(std::max(x1 - x0, 0)));
  for (int x = x0; x < x1; ++x)
    column_of[size_t(x - x0)] = int(int64_t(x - dst.x) * gfx::WIDTH / dst.w);
  const size_t row_bytes = size_t(std::max(x1 - x0, 0)) * size_t(bpp);
  int last_sy = -1;
  const uint8_t* last_row = nullptr;
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = base + size_t(y) * size_t(surface->pitch) + size_t(x0) * size_t(bpp);
    const int sy = int(int64_t(y - dst.y) * gfx::HEIGHT / dst.h);
    if (sy == last_sy) {
      std::memcpy(row, last_row, row_bytes);   // a screen row drawn twice or more
    } else {
      const uint8_t* src = converted.data() + size_t(sy) * gfx::WIDTH * size_t(bpp);
      if (bpp == 4) {
        auto* out = reinterpret_cast<uint32_t*>(row);
        auto* in = reinterpret_cast<const uint32_t*>(src);
        for (size_t i = 0; i < column_of.size(); ++i) out[i] = in[column_of[i]];
      } else {
        for (size_t i = 0; i < column_of.size(); ++i)
          std::memcpy(row + i * size_t(bpp), src + size_t(column_of[i]) * size_t(bpp), size_t(bpp));
      }
      last_sy = sy;
      last_row = row;
    }
  }
  if (SDL_MUSTLOCK(surface)) sdl.UnlockSurface(surface);
  for (const SDL_Rect& r : bars)
    if (r.w > 0 && r.h > 0) sdl.FillRect(surface, &r, black);
  if (sdl.UpdateWindowSurface(window) != 0) drawing_failed("update");
}

void present(bool force) {
  if (!up || !shown) return;
  if (gfx::take_dirty()) pending = true;
  PointerLook look = pointer_look();
  if (!(look == last_look)) pending = true;
  if (!pending && !force) return;
  // at most 60 presentations a second
  Uint64 now = sdl.GetTicks64();
  if (!force && now - last_present < 17) return;
  gfx::screen_rgb(rgb.data());
  // A redraw of the same pixels (a status clock drawn again, say) is not presented again:
  // an idle program's presentations are what would keep the host busy.
  if (!force && rgb == presented_rgb) {
    last_look = look;
    pending = false;
    return;
  }
  presented_rgb = rgb;
  draw_picture();
  last_present = now;
  last_look = look;
  pending = false;
}

[[noreturn]] void no_display(const char* why) {
  std::fprintf(stderr, "no display: %s\n", why);
  std::exit(3);
}

void layout_picture() {
  int w = 0, h = 0;
  sdl.GetWindowSize(window, &w, &h);
  picture = host_picture_rect(w, h);
  pending = true;
}

void toggle_fullscreen() {
  fullscreen = !fullscreen;
  if (sdl.SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    std::fprintf(stderr, "vorna: full screen is not available: %s\n", sdl.GetError());
    fullscreen = !fullscreen;
  }
  layout_picture();
}

void mouse_at(int wx, int wy) {
  int x, y;
  host_window_point_to_screen(wx, wy, x, y);
  mouse_input_move(x, y);
}

int sdl_buttons(Uint32 state) {
  return ((state & SDL_BUTTON_LMASK) ? 1 : 0) | ((state & SDL_BUTTON_RMASK) ? 2 : 0) |
         ((state & SDL_BUTTON_MMASK) ? 4 : 0);
}

}   // namespace

void host_start(const Config& cfg) {
  if (up || cfg.mode == Mode::scripted) return;
  main_thread = pthread_self();
  // A window needs an X11 or Wayland display; without one SDL would fall back to an
  // invisible off-screen driver (unless the user asked for a driver by name).
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!forced || !*forced) && (!x11 || !*x11) && (!wayland || !*wayland))
    no_display("neither DISPLAY nor WAYLAND_DISPLAY is set");
  std::string why;
  if (!host_sdl::load(why)) no_display(why.c_str());
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window's surface in the host's memory, never a GL texture: SDL would otherwise
  // start a GL driver (with its render threads where it renders in software) for it.
  sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if ((!forced || !*forced) && (!wayland || !*wayland)) sdl.SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (sdl.Init(SDL_INIT_VIDEO) != 0) no_display(sdl.GetError());
  const char* driver = sdl.GetCurrentVideoDriver();
  if ((!forced || !*forced) && driver &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
    no_display("no window system answered");
  if (cfg.scale >= 1 && cfg.scale <= 8) {
    scale = cfg.scale;
  } else {
    SDL_Rect desk{0, 0, 0, 0};
    scale = sdl.GetDisplayUsableBounds(0, &desk) == 0 ? host_default_scale(desk.w, desk.h) : 1;
  }
  std::string title = program_name().empty() ? "VORNA" : "VORNA " + program_name();
  window = sdl.CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            gfx::WIDTH * scale, gfx::HEIGHT * scale,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window) sdl.SetWindowMinimumSize(window, gfx::WIDTH / 2, gfx::HEIGHT / 2);
  if (!window) no_display(sdl.GetError());
  if (!sdl.GetWindowSurface(window)) no_display(sdl.GetError());
  rgb.resize(size_t(gfx::WIDTH) * gfx::HEIGHT * 3);
  up = true;
  fullscreen = false;
  snapshot_failure_told = false;
  drawing_failure_told = false;
  buttons = 0;
  layout_picture();
  if (gfx::graphics_open()) gfx::detail::host_graphics_opened();
}

void host_pump() {
  if (!up) return;
  SDL_Event e;
  bool force = false;
  bool closed = false;   // one close per pump: the window's event and the quit after it
  while (sdl.PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        // Closing the last window sends this after the window's own close event.
        if (!closed) window_close_requested();
        closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE && !closed) {
          window_close_requested();
          closed = true;
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) force = true;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESIZED) {
          layout_picture();
          force = true;
        }
        break;
      case SDL_KEYDOWN: {
        SDL_Keycode sym = e.key.keysym.sym;
        if (sym == SDLK_F12) {
          if (!e.key.repeat) f12_snapshot();
          break;
        }
        if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) {
          if (!e.key.repeat) toggle_fullscreen();
          force = true;
          break;
        }
        if (uint16_t v = host_bios_key(sym, e.key.keysym.mod)) push_key(v);
        break;
      }
      case SDL_MOUSEMOTION: mouse_at(e.motion.x, e.motion.y); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int bit = e.button.button == SDL_BUTTON_LEFT     ? 1
                  : e.button.button == SDL_BUTTON_RIGHT  ? 2
                  : e.button.button == SDL_BUTTON_MIDDLE ? 4
                                                         : 0;
        if (!bit) break;
        mouse_at(e.button.x, e.button.y);
        buttons = e.type == SDL_MOUSEBUTTONDOWN ? (buttons | bit) : (buttons & ~bit);
        mouse_input_buttons(buttons);
        break;
      }
      default: break;
    }
  }
  present(force);
}

bool host_wait_input(uint64_t ns) {
  if (!up) return false;
  // The event stays in the queue (no event structure given) for host_pump.
  int ms = int(std::min<uint64_t>(ns / 1000000, 1000));
  if (ms <= 0) return sdl.PollEvent(nullptr) == 1;
  return sdl.WaitEventTimeout(nullptr, ms) == 1;
}

void host_child_ended() {
  int now = 0;
  if (up) {
    // Button events queued for this window while the child had the mouse are old.
    sdl.PumpEvents();
    sdl.FlushEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
    now = sdl_buttons(sdl.GetGlobalMouseState(nullptr, nullptr));
  }
  buttons = now;
  core::mouse_child_ended(now);
}

void host_stop() {
  if (audio) {
    sdl.CloseAudioDevice(audio);
    audio = 0;
  }
  if (!up) return;
  up = false;
  shown = false;
  presented_rgb.clear();
  if (window) sdl.DestroyWindow(window);
  window = nullptr;
  sdl.Quit();
}

// May be called from the exit path or a signal handler: it only stores the frequency,
// except that the first audible tone opens the audio device (main thread only).
void host_sound(unsigned hz) {
  tone_hz.store(hz, std::memory_order_relaxed);
  if (hz && up && !audio_tried && pthread_equal(pthread_self(), main_thread)) {
    audio_tried = true;
    open_audio();
  }
}

namespace gfx::detail {

void host_graphics_opened() {
  if (!up) return;
  if (!shown) {
    sdl.ShowWindow(window);
    sdl.RaiseWindow(window);
    shown = true;
  }
  sdl.ShowCursor(mouse_state().installed ? SDL_DISABLE : SDL_ENABLE);
  pending = true;
  present(true);
}

void host_graphics_closed() {
  if (!up || !shown) return;
  sdl.HideWindow(window);
  shown = false;
  presented_rgb.clear();
}

}   // namespace gfx::detail
}   // namespace pc
