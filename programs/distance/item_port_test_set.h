// The simulated test set on the port bus of a test process, for the timer-routine tests
// of the item family: no relay model, the contacts as the test sets them, and the frames
// the routine clocked into it.
#pragma once

#include <cstdint>
#include <vector>

#include "frame.h"
#include "pc/ports.h"
#include "test_set.h"

namespace item_test {

struct PortTestSet {
  uint64_t now_ns = 0;
  bench::TestSet set{0x378, nullptr, [this] { return now_ns; }};

  PortTestSet() {
    pc::register_device(0x378, 0x37A, &set);
    lpt_ports = LptPorts{0x378, 0x379, 0x37A};
  }
  ~PortTestSet() { pc::unregister_device(&set); }
  PortTestSet(const PortTestSet&) = delete;
  PortTestSet& operator=(const PortTestSet&) = delete;

  // Contact A, B, C or R (0..3) of input group 0 closed.
  void close(int contact) { set.set_contact(contact, bench::ContactOverride::closed); }

  // The index of the first frame from which channel `ch` stays at zero (8000h) to the
  // last frame; -1 when the last frame is not zero.
  static long zero_from(const std::vector<bench::TestSetFrame>& frames, int ch) {
    long first = -1;
    for (long k = long(frames.size()) - 1; k >= 0; --k) {
      if (frames[size_t(k)].words[size_t(ch)] != 0x8000) break;
      first = k;
    }
    return first;
  }
};

}   // namespace item_test
