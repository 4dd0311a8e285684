// The simulated GPS receiver behind a COM port: a time sentence each second, the second
// pulse on CTS and the minute pulse on RI, on true time (not the program's DOS clock).
//
// Sentence (9600 baud, 8 data bits, no parity), one per second, sent at the second it
// names, right after the second pulse rises:
//
//     A20250101080000,1,08<CR><LF>
//     ^ 'A' starts the sentence; date YYYYMMDD at 1-8, time HHMMSS at 9-14,
//       then ",<fix 1>,<satellites>".  No other 'A' appears in a sentence.
//
// Pulses: CTS is high for the first 100 ms of every second (rising edge on the second);
// RI is high for the last 100 ms of every minute, so its trailing edge falls exactly on the
// minute. When the program sets the port up for another speed or format than 9600 8N1,
// the receiver's bytes arrive garbled (high bit set), as on a mismatched line.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "pc/serial.h"

namespace bench {

class GpsReceiver : public pc::SerialBackend {
 public:
  // true_ns(t): true time, in nanoseconds of a local-time epoch (local wall-clock time
  // counted as if it were UTC), at the layer's time t (pc::now_ns units).
  using TrueTime = std::function<int64_t(uint64_t)>;
  GpsReceiver(int com, TrueTime true_ns);
  ~GpsReceiver() override;

  // Schedules the first edge (pc::schedule_at); afterwards the receiver runs by itself.
  void start();
  void stop();

  void setup(unsigned baud, uint8_t line_control) override;
  void transmit(uint8_t) override {}

  uint64_t sentences() const { return sentences_; }
  uint64_t minute_pulses() const { return minutes_; }

  // The sentence for a true time in seconds of the local-time epoch.
  static std::string sentence(int64_t true_s);
  // Next edge strictly after true time t (ns): the times at which the lines change.
  static int64_t next_edge_after(int64_t t);

 private:
  void schedule(int64_t edge_true_ns);
  void fire(int64_t edge_true_ns, unsigned generation);

  int com_;
  TrueTime true_ns_;
  bool running_ = false;
  unsigned generation_ = 0;
  uint8_t lines_ = 0;
  bool matched_ = true;
  uint64_t sentences_ = 0, minutes_ = 0;
};

}   // namespace bench
