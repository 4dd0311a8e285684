// Loading the system's SDL2 for the host window (see host_sdl.h).
#include "host_sdl.h"

#include <dlfcn.h>

namespace pc::host_sdl {
namespace {

// The library SDL2's development package links against (its run-time name).
constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";

Library table;
bool loaded = false;

// One function by name into its slot; the reason when the library lacks it.
template <typename Fn>
bool resolve(void* lib, const char* symbol, Fn& slot, std::string& why) {
  void* p = dlsym(lib, symbol);
  if (!p) {
    why = std::string(SDL_LIBRARY) + " has no " + symbol + " (SDL 2.0.18 or later is needed)";
    return false;
  }
  slot = reinterpret_cast<Fn>(p);
  return true;
}

}   // namespace

const Library& sdl() { return table; }

bool load(std::string& why) {
  if (loaded) return true;
  // Already in the process when something else linked it: the same copy is used.
  void* lib = dlopen(SDL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* e = dlerror();
    why = std::string("cannot load ") + SDL_LIBRARY + ": " + (e ? e : "not found");
    return false;
  }
  Library got;
  bool all = true;
#define VORNA_SDL_RESOLVE(name) all = all && resolve(lib, "SDL_" #name, got.name, why);
  VORNA_SDL_FUNCTIONS(VORNA_SDL_RESOLVE)
#undef VORNA_SDL_RESOLVE
  if (!all) {
    dlclose(lib);
    return false;
  }
  table = got;
  loaded = true;
  return true;
}

}   // namespace pc::host_sdl
