// Cost of one RelayModel::step with the default settings, on a fault-and-reclose cycle
// (load, an A-E fault, the opened phase, reclose onto the fault, three poles open).
// Prints one line: the median of several runs in nanoseconds per step.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "relay_model.h"

int main() {
  const double fs = 3799.94, w = 2.0 * 3.14159265358979 * 50.0 / fs;
  const int steps = 200000;
  // Precomputed frames, so that only the model is timed.
  std::vector<bench::RelaySample> frames(steps);
  for (int n = 0; n < steps; ++n) {
    double t = n / fs, th = w * n;
    double cyc = std::fmod(t, 2.0);
    bool fault = (cyc >= 0.5 && cyc < 0.55) || (cyc >= 1.2 && cyc < 1.25);
    bool open_a = cyc >= 0.55 && cyc < 1.2;
    double ua = fault ? 7.93 : 57.735;
    double ia = fault ? 5.0 : (open_a ? 0.0 : 0.5);
    double ib = cyc >= 1.25 ? 0.0 : 0.5, ic = ib;
    frames[n] = {static_cast<float>(ua * std::sin(th)),
                 static_cast<float>(57.735 * std::sin(th - 2.0944)),
                 static_cast<float>(57.735 * std::sin(th + 2.0944)),
                 static_cast<float>(ia * std::sin(th - 1.5708)),
                 static_cast<float>(ib * std::sin(th - 2.0944 - 0.5)),
                 static_cast<float>(ic * std::sin(th + 2.0944 - 0.5)),
                 0.0f};
  }
  std::vector<double> runs;
  volatile unsigned sink = 0;   // keeps the contact reads in the loop
  for (int r = 0; r < 7; ++r) {
    bench::RelayModel m(bench::RelaySettings{}, fs);
    auto t0 = std::chrono::steady_clock::now();
    for (int n = 0; n < steps; ++n) {
      m.step(frames[n], 0);
      sink = sink + m.contact(0);
    }
    auto t1 = std::chrono::steady_clock::now();
    runs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / steps);
  }
  std::sort(runs.begin(), runs.end());
  std::printf("relay_bench: %.1f ns per step (median of %zu runs of %d steps)\n",
              runs[runs.size() / 2], runs.size(), steps);
  return 0;
}
