// The virtual PC of the in-process tests: scripted mode, headless, no test set and no
// receiver on the bus (the tests drive the UART's lines themselves).
#pragma once

#include "pc/pc.h"

namespace sat_test {

inline void start_pc() {
  static const bool started = [] {
    // Test processes run side by side in one directory: no bench log there.
    static char arg0[] = "sat_test", arg1[] = "--mode=scripted", arg2[] = "--lpt=none",
                arg3[] = "--com1=none", arg4[] = "--bench-log=/dev/null";
    static char* argv[] = {arg0, arg1, arg2, arg3, arg4, nullptr};
    int argc = 5;
    pc::init(argc, argv);
    return true;
  }();
  (void)started;
}

}   // namespace sat_test
