// The virtual PC of the in-process tests: scripted mode, headless, no test set and no
// receiver on the bus (the tests drive the UART's lines themselves).
#pragma once

#include "pc/pc.h"

namespace sat_test {

inline void start_pc() {
  static const bool started = [] {
    static char arg0[] = "sat_test", arg1[] = "--mode=scripted", arg2[] = "--lpt=none",
                arg3[] = "--com1=none";
    static char* argv[] = {arg0, arg1, arg2, arg3, nullptr};
    int argc = 4;
    pc::init(argc, argv);
    return true;
  }();
  (void)started;
}

}  // namespace sat_test
