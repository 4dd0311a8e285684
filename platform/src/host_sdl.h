// The system's SDL2, loaded when the first window is opened. The executables do not link
// it: a scripted or headless run never maps the library and the few dozen others it
// pulls in, which would be most of such a run's start-up. The functions the host uses
// are resolved by name into one table, with the types of SDL's own declarations.
#pragma once
#include <SDL.h>

#include <string>

namespace pc::host_sdl {

// clang-format off
#define VORNA_SDL_FUNCTIONS(F)                                                       \
  F(CloseAudioDevice) F(ConvertPixels) F(CreateWindow) F(DestroyWindow) F(FillRect)  \
  F(FlushEvents) F(GetCurrentVideoDriver) F(GetDisplayUsableBounds) F(GetError)      \
  F(GetGlobalMouseState) F(GetTicks64) F(GetWindowFlags) F(GetWindowSize)            \
  F(GetWindowSurface) F(GetWindowTitle) F(HideWindow) F(Init) F(InitSubSystem)       \
  F(LockSurface) F(MapRGB) F(OpenAudioDevice) F(PauseAudioDevice) F(PollEvent)       \
  F(PumpEvents) F(Quit) F(RaiseWindow) F(SetHint) F(SetWindowFullscreen)             \
  F(SetWindowMinimumSize) F(ShowCursor) F(ShowWindow) F(UnlockSurface)               \
  F(UpdateWindowSurface) F(WaitEventTimeout)
// clang-format on

struct Library {
#define VORNA_SDL_SLOT(name) decltype(&::SDL_##name) name = nullptr;
  VORNA_SDL_FUNCTIONS(VORNA_SDL_SLOT)
#undef VORNA_SDL_SLOT
};

// The loaded library's functions. load() first; it is kept loaded for the process once
// it was (SDL_Quit and a later SDL_Init use the same copy).
const Library& sdl();
// Loads the library (once); false with the reason when it is missing or lacks a function.
bool load(std::string& why);

}   // namespace pc::host_sdl
