// Relay model driven with synthetic samples: no program, no test set.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "relay_model.h"

namespace {

using Cx = std::complex<double>;
// Samples per second. 20 ms is 0.02 x 3799.94 = 75.9988 samples, hence the 76 ticks expected
// below.
constexpr double kFs = 3799.94;
// Length of one sample, about 0.263 ms. As a tolerance it lets a time be one sample off.
constexpr double kTickMs = 1000.0 / kFs;
constexpr double kPi = 3.14159265358979323846;
constexpr double kE = 57.735;

Cx pol(double mag, double deg) { return std::polar(mag, deg * kPi / 180.0); }

// Three voltages and three currents, as the programs' phasor sets (magnitude = amplitude).
struct PhaseSet {
  Cx u[3];
  Cx i[3];
};

// Balanced set: B and C follow A by 120 and 240 degrees, and the load current lags its voltage by
// 30 degrees. The default load of 0 gives voltages without current, which the tests use as the
// time before a fault.
PhaseSet healthy(double load = 0.0) {
  PhaseSet s;
  for (int p = 0; p < 3; ++p) {
    s.u[p] = pol(kE, -120.0 * p);
    s.i[p] = pol(load, -120.0 * p - 30.0);
  }
  return s;
}

// Constant-current fault sets at the relay (as the programs compute them).
PhaseSet earth_fault(int ph, double z, double zang, double amps, bool reverse = false,
                     Cx k = {0.67, 0.0}) {
  // The current flows in one phase, so the residual current equals `amps`. With z = 2, k = 0.67
  // and 5 A the loop is 2 x 1.67 = 3.34 ohm and the phase voltage 16.7 V; dividing that by current
  // plus k times residual gives 2 ohm again. The voltage keeps its healthy angle and the current
  // is turned by the loop angle.
  PhaseSet s = healthy();
  Cx zf = pol(z, zang) * (1.0 + k);
  double ea = -120.0 * ph;
  s.i[ph] = pol(amps, ea - std::arg(zf) * 180.0 / kPi);
  s.u[ph] = pol(amps * std::abs(zf), ea);
  // Turning the current by 180 degrees while the voltage stays makes the measured impedance point
  // behind the relay.
  if (reverse) s.i[ph] = -s.i[ph];
  return s;
}

// Equal and opposite currents in two phases leave no residual current. The voltages lie ip * z on
// either side of the midpoint m, so (up - uq) / (ip - iq) = 2 ip z / 2 ip = z. p = 2 wraps to q =
// 0, the CA loop.
PhaseSet phase_fault(int p, double z, double zang, double amps) {
  PhaseSet s = healthy();
  int q = (p + 1) % 3;
  Cx ep = pol(kE, -120.0 * p), eq = pol(kE, -120.0 * q);
  Cx m = (ep + eq) / 2.0;
  Cx ip = pol(amps, std::arg(ep - eq) * 180.0 / kPi - zang);
  s.i[p] = ip;
  s.i[q] = -ip;
  s.u[p] = m + ip * pol(z, zang);
  s.u[q] = m - ip * pol(z, zang);
  return s;
}

// Dividing each voltage by the same z keeps the currents balanced, so they sum to zero and the
// earth and phase loops see the same impedance.
PhaseSet three_phase(Cx z) {
  PhaseSet s = healthy();
  for (int p = 0; p < 3; ++p) s.i[p] = s.u[p] / z;
  return s;
}

struct LogLine {
  uint64_t tick;
  double ms;
  std::string event;
};

// The model, a sample clock and the captured log.
class Rig {
 public:
  // The logger lambda holds `this`, so a Rig must stay where it was built. The model gets the same
  // sample rate that sample() uses for its clock; with two different rates the signal frequency
  // would no longer be `freq`.
  explicit Rig(const bench::RelaySettings& s, double freq = 50.0) : m_(s, kFs), freq_(freq) {
    m_.set_logger([this](const std::string& l) {
      LogLine x{};
      char ev[200] = {};
      unsigned long long t = 0;
      // %199 leaves room for the terminator in ev[200], and [^\n] takes the rest of the line with
      // its spaces. `t` is a separate variable because %llu needs an unsigned long long, which
      // uint64_t need not be. A line in another form is kept whole with tick 0, so it shows up in
      // dump().
      if (std::sscanf(l.c_str(), "tick=%llu ms=%lf %199[^\n]", &t, &x.ms, ev) == 3) {
        x.tick = t;
        x.event = ev;
      } else {
        x.event = "BAD FORMAT: " + l;
      }
      log_.push_back(x);
    });
  }
  bench::RelaySample sample(const PhaseSet& s) const {
    // The angle comes from the running sample count, so the sine goes on without a jump in time
    // when a test changes from one phasor set to the next. Only the phasors change, as at a real
    // fault.
    double th = 2.0 * kPi * freq_ * n_ / kFs;
    auto v = [th](Cx c) { return static_cast<float>(std::abs(c) * std::sin(th + std::arg(c))); };
    return {v(s.u[0]), v(s.u[1]), v(s.u[2]), v(s.i[0]), v(s.i[1]), v(s.i[2]), 0.0f};
  }
  void play(const PhaseSet& s, double seconds, uint8_t outputs = 0) {
    // Seconds become whole samples by rounding: 0.1 s is 379.994 and plays as 380. In `outputs`,
    // bit n - 1 is output n, so 0x2 is output 2 and 0x8 is output 4.
    long n = std::lround(seconds * kFs);
    for (long k = 0; k < n; ++k) one(s, outputs);
  }
  void one(const PhaseSet& s, uint8_t outputs = 0) {
    m_.step(sample(s), outputs);
    ++n_;
  }
  // First log line containing `what` (after line `from`), or nullptr.
  const LogLine* find(const std::string& what, size_t from = 0) const {
    // The search includes line `from` itself. The result points into log_, so a later step that
    // logs can move the vector and leave it dangling; look lines up after playing. `what` may
    // stand anywhere in the event: "trip " with its space needs a word after it, "trip" matches
    // more.
    for (size_t k = from; k < log_.size(); ++k)
      if (log_[k].event.find(what) != std::string::npos) return &log_[k];
    return nullptr;
  }
  // Counts lines that contain the text; a line holding it twice counts once.
  int count(const std::string& what) const {
    int c = 0;
    for (const auto& l : log_) c += l.event.find(what) != std::string::npos;
    return c;
  }
  std::string dump() const {
    std::string t;
    for (const auto& l : log_)
      t += std::to_string(l.tick) + " " + std::to_string(l.ms) + " " + l.event + "\n";
    return t;
  }
  bench::RelayModel m_;
  std::vector<LogLine> log_;
  double freq_;
  long n_ = 0;
};

// A line with a breaker per pole behind the relay: a closed trip contact opens its pole on
// the next sample (trip delay 0), the reclose contact closes all poles. An open pole carries
// no current and shows the healthy voltage (voltage transformer on the bus side).
struct Line {
  // run_line() plays now() and then calls follow(), so a contact seen after one sample changes the
  // poles for the next. With `faulted` false the load set is played; tests use that for the time
  // before the fault.
  PhaseSet fault, load = healthy();
  bool permanent = true;
  bool faulted = true;
  bool open[3] = {false, false, false};
  bool r_prev = false;
  PhaseSet now() const {
    PhaseSet s = faulted ? fault : load;
    PhaseSet h = healthy();
    for (int p = 0; p < 3; ++p)
      if (open[p]) {
        s.i[p] = 0.0;
        s.u[p] = h.u[p];
      }
    return s;
  }
  void follow(const bench::RelayModel& m) {
    for (int p = 0; p < 3; ++p)
      if (m.contact(p)) {
        open[p] = true;
        if (!permanent) faulted = false;   // the arc goes out with the breaker open
      }
    bool r = m.contact(bench::kContactR);
    // Acts on the rising edge. The reclose contact stays closed for 100 ms, while a trip onto a
    // lasting fault comes about 20 ms after the reclose; acting on the level would close the poles
    // again as soon as they had opened. A trip contact still closed at the edge opens its pole
    // again on the next sample.
    if (r && !r_prev)
      for (bool& o : open) o = false;
    r_prev = r;
  }
};

void run_line(Rig& rig, Line& line, double seconds) {
  long n = std::lround(seconds * kFs);
  for (long k = 0; k < n; ++k) {
    rig.one(line.now());
    line.follow(rig.m_);
  }
}

bench::RelaySettings defaults() { return bench::RelaySettings{}; }

// ---------------------------------------------------------------- measurement

TEST(RelayMeasure, FourierFilterGivesAmplitudeAndAngleAtEveryFrequency) {
  for (double f : {25.0, 50.0, 60.0, 75.0}) {
    bench::RelaySettings s = defaults();
    s.frequency = f;
    Rig rig(s, f);
    PhaseSet p = healthy();
    p.i[0] = pol(5.0, -60.0);
    // 0.1 s is 2.5 cycles even at 25 Hz, so the one-cycle filter holds nothing but the steady
    // signal before the readings begin.
    rig.play(p, 0.1);
    double lo = 1e9, hi = 0.0;
    double ang = 0.0;
    // At 25 Hz a cycle has 152 samples, so 200 readings cover at least one cycle at each
    // frequency. Keeping the lowest and highest reading catches a ripple that a single reading or
    // a mean would hide.
    for (int k = 0; k < 200; ++k) {
      rig.one(p);
      double m = std::abs(rig.m_.phasor(3));
      lo = std::min(lo, m);
      hi = std::max(hi, m);
      // Phasor 3 is the phase A current and phasor 0 the phase A voltage, in the order of
      // sample(). Their quotient drops the rotation they share and leaves the -60 degrees put in
      // above.
      ang = std::arg(rig.m_.phasor(3) / rig.m_.phasor(0)) * 180.0 / kPi;
    }
    EXPECT_NEAR(lo, 5.0, 5.0 * 0.003) << f << " Hz";
    EXPECT_NEAR(hi, 5.0, 5.0 * 0.003) << f << " Hz";
    EXPECT_NEAR(ang, -60.0, 0.3) << f << " Hz";
  }
}

TEST(RelayMeasure, SteadyCurrentsNeverLookLikeAStep) {
  // A cycle is not a whole number of samples (63.3 at 60 Hz); the step must not see that.
  for (double f : {25.0, 50.0, 60.0, 75.0}) {
    bench::RelaySettings s = defaults();
    s.frequency = f;
    // 57.735 V over 2.9 ohm is 19.9 A, well below this level, so a start could come from the step
    // element alone.
    s.start_current = 30.0;
    Rig rig(s, f);
    rig.play(three_phase(pol(2.9, 70.0)), 1.0);   // about 20 A
    EXPECT_EQ(rig.find("start"), nullptr) << f << " Hz\n" << rig.dump();
  }
}

TEST(RelayMeasure, LoopImpedancesOfEarthAndPhaseFaults) {
  Rig rig(defaults());
  rig.play(earth_fault(1, 2.0, 75.0, 5.0), 0.05);
  Cx z = rig.m_.loop_impedance(1);   // BE
  EXPECT_NEAR(std::abs(z), 2.0, 0.01);
  EXPECT_NEAR(std::arg(z) * 180.0 / kPi, 75.0, 0.3);

  Rig rig2(defaults());
  // Phase 2 is C and its partner wraps round to A.
  rig2.play(phase_fault(2, 4.0, 80.0, 3.0), 0.05);
  Cx zca = rig2.m_.loop_impedance(5);   // CA
  EXPECT_NEAR(std::abs(zca), 4.0, 0.02);
  EXPECT_NEAR(std::arg(zca) * 180.0 / kPi, 80.0, 0.3);
}

// ---------------------------------------------------------------- distance

TEST(RelayDistance, EarthFaultInsideZoneOneTripsThatPhaseAtTheOperatingTime) {
  for (int ph = 0; ph < 3; ++ph) {
    Rig rig(defaults());
    rig.play(healthy(), 0.1);
    rig.play(earth_fault(ph, 0.9, 90.0, 5.0), 0.1);
    const LogLine* start = rig.find("start");
    const LogLine* trip = rig.find("trip ");
    ASSERT_TRUE(start && trip) << rig.dump();
    // "ABC"[ph] is a single char. The std::string in front makes + join text; a plain literal plus
    // a char would be pointer arithmetic.
    std::string want = std::string("trip ") + "ABC"[ph] + " zone=1 loop=" + "ABC"[ph] + "E";
    EXPECT_EQ(trip->event, want);
    // The logged ms counts from the start, not from the first sample: the fault comes after 0.1 s,
    // yet 20 is expected. The tick difference below says the same in samples.
    EXPECT_NEAR(trip->ms, 20.0, kTickMs);
    EXPECT_EQ(trip->tick - start->tick, 76u);
    // The start element operates within a few samples of the fault.
    EXPECT_LE(start->tick - static_cast<uint64_t>(0.1 * kFs), 3u);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(rig.m_.contact(p), p == ph);
  }
}

TEST(RelayDistance, EarthFaultBeyondZoneOneTripsThreePolesAtZoneTwoTime) {
  Rig rig(defaults());
  rig.play(healthy(), 0.1);
  rig.play(earth_fault(0, 1.1, 90.0, 5.0), 1.0);
  const LogLine* trip = rig.find("trip ");
  ASSERT_TRUE(trip) << rig.dump();
  EXPECT_EQ(trip->event, "trip ABC zone=2 loop=AE");
  // 800 ms later than the zone 1 trip at 20 ms.
  EXPECT_NEAR(trip->ms, 820.0, kTickMs);
  EXPECT_EQ(rig.find("pickup zone=1"), nullptr);
  EXPECT_TRUE(rig.m_.contact(0) && rig.m_.contact(1) && rig.m_.contact(2));
}

TEST(RelayDistance, ZonesThreeAndFourAndNoTripBeyondTheLastReach) {
  struct Case {
    double mult;
    double amps;
    const char* trip;
    double ms;
  };
  // 0.95 x 11 = 10.45 ohm and 1.05 x 11 = 11.55 ohm lie just inside and just outside the last
  // reach. At 2 A the first needs 10.45 x 1.67 x 2 = 34.9 V; the 5 A of the other tests would need
  // 87 V, more than the healthy 57.7 V.
  const Case cases[] = {{0.95 * 11.0, 2.0, "trip ABC zone=3 loop=AE", 1520.0},
                        {1.05 * 11.0, 2.0, nullptr, 0.0}};
  for (const Case& c : cases) {
    Rig rig(defaults());
    rig.play(healthy(), 0.1);
    rig.play(earth_fault(0, c.mult, 90.0, c.amps), 11.0);
    const LogLine* trip = rig.find("trip ");
    if (!c.trip) {
      EXPECT_EQ(trip, nullptr) << rig.dump();
      continue;
    }
    ASSERT_TRUE(trip) << rig.dump();
    EXPECT_EQ(trip->event, c.trip);
    EXPECT_NEAR(trip->ms, c.ms, kTickMs);
  }
}

TEST(RelayDistance, ReverseFaultsNeverTrip) {
  // Close to the relay, with a current that also exceeds zero-sequence stages 2 to 4.
  Rig rig(defaults());
  rig.play(healthy(), 0.1);
  // 12 s outlasts the 10 s of zero-sequence stage 4, so a slow stage that ignored direction would
  // also show.
  rig.play(earth_fault(0, 0.5, 90.0, 12.0, true), 12.0);
  EXPECT_TRUE(rig.find("start"));
  // Without the trailing space the search also catches other events that contain the word.
  EXPECT_EQ(rig.find("trip"), nullptr) << rig.dump();
  EXPECT_EQ(rig.find("pickup"), nullptr) << rig.dump();

  // A reverse three-phase fault: the loop impedances point backwards.
  Rig rig3(defaults());
  rig3.play(healthy(), 0.1);
  // The impedance angle is turned by 180 degrees here, which reverses the currents of the three
  // phases together.
  rig3.play(three_phase(pol(0.5, 90.0 + 180.0)), 12.0);
  EXPECT_EQ(rig3.find("trip"), nullptr) << rig3.dump();
}

TEST(RelayDistance, PhasePhaseFaultUsesThePhaseLoopAndTripsThreePoles) {
  Rig rig(defaults());
  rig.play(healthy(), 0.1);
  rig.play(phase_fault(1, 0.9, 90.0, 10.0), 0.1);
  const LogLine* trip = rig.find("trip ");
  ASSERT_TRUE(trip) << rig.dump();
  EXPECT_EQ(trip->event, "trip ABC zone=1 loop=BC");
  EXPECT_NEAR(trip->ms, 20.0, kTickMs);
  // The fault has no residual current and belongs to the BC loop, so a pickup of an earth loop in
  // zone 1 would be a wrong choice of loop.
  EXPECT_EQ(rig.count("pickup zone=1 loop=AE") + rig.count("pickup zone=1 loop=BE") +
                rig.count("pickup zone=1 loop=CE"),
            0);
}

TEST(RelayDistance, PhaseZonesFollowTheirOwnSettings) {
  bench::RelaySettings s = defaults();
  s.phase[0].reach = 0.5;   // phase zone 1 shorter than the earth zone 1
  Rig rig(s);
  rig.play(healthy(), 0.1);
  // 0.9 ohm tripped in zone 1 in the earth-fault test, so a zone 2 trip here shows that the phase
  // loops read their own reach.
  rig.play(phase_fault(0, 0.9, 90.0, 10.0), 1.0);
  const LogLine* trip = rig.find("trip ");
  ASSERT_TRUE(trip);
  EXPECT_EQ(trip->event, "trip ABC zone=2 loop=AB");
}

TEST(RelayDistance, QuadrilateralReachesResistiveFaultsTheMhoMisses) {
  // 0.8 + j0.5 ohm: outside the 1-ohm circle at 90 degrees, inside a 1 x 1 ohm quadrilateral.
  for (bool quad : {false, true}) {
    bench::RelaySettings s = defaults();
    s.quadrilateral = quad;
    s.zseq_on = false;
    Rig rig(s);
    rig.play(healthy(), 0.1);
    // The mho circle for 1 ohm at 90 degrees has its centre at j0.5 and a radius of 0.5. The point
    // 0.8 + j0.5 is 0.8 from that centre, so outside; for the quadrilateral both 0.8 and 0.5 are
    // below 1.
    rig.play(three_phase(Cx(0.8, 0.5)), 0.2);
    const LogLine* trip = rig.find("trip ");
    if (quad) {
      ASSERT_TRUE(trip) << rig.dump();
      EXPECT_NE(trip->event.find("zone=1"), std::string::npos);
    } else {
      EXPECT_EQ(trip, nullptr) << rig.dump();
    }
  }
}

TEST(RelayDistance, CloseInFaultWithCollapsedVoltageTripsByTheRememberedVoltage) {
  Rig rig(defaults());
  rig.play(healthy(), 0.2);
  rig.play(three_phase(pol(0.01, 90.0)), 0.1);   // 0.6 V left at the relay
  const LogLine* trip = rig.find("trip ");
  ASSERT_TRUE(trip) << rig.dump();
  EXPECT_NE(trip->event.find("zone=1"), std::string::npos);

  Rig rev(defaults());
  rev.play(healthy(), 0.2);
  rev.play(three_phase(pol(0.01, -90.0)), 0.5);
  EXPECT_EQ(rev.find("trip"), nullptr) << rev.dump();
}

TEST(RelayDistance, TripDropsAResetTimeAfterTheCurrentsGo) {
  bench::RelaySettings s = defaults();
  // With the recloser off, the trip contact is dropped by its reset time alone and no reclose adds
  // lines or contacts.
  s.ar_on = false;
  Rig rig(s);
  rig.play(healthy(), 0.1);
  rig.play(earth_fault(0, 0.5, 90.0, 5.0), 0.2);   // the fault stays: the contact stays
  EXPECT_TRUE(rig.m_.contact(0));
  EXPECT_EQ(rig.find("drop"), nullptr);
  // Tick count at the moment the current stops, the reference for the drop time below.
  uint64_t off = rig.m_.ticks();
  rig.play(healthy(), 0.3);
  const LogLine* drop = rig.find("drop A");
  ASSERT_TRUE(drop) << rig.dump();
  // The filter forgets the current within a cycle; then the reset time.
  double after = (drop->tick - off) * kTickMs;
  // The lower bound is the reset time of 40 ms. The upper one adds a 50 Hz cycle of 20 ms and
  // about two samples.
  EXPECT_GE(after, 40.0);
  EXPECT_LE(after, 40.0 + 20.5);
  EXPECT_FALSE(rig.m_.contact(0));
}

// ---------------------------------------------------------------- zero sequence

TEST(RelayZeroSequence, StagesPickUpJustAboveTheirSetting) {
  struct Case {
    double amps;
    const char* trip;
    double ms;
  };
  // The pairs lie 2 percent either side of 15, 10 and 5 A: 15.3 A reaches stage 1 and 14.7 A falls
  // to stage 2. The fault is in one phase, so its current is the residual current. Stage 1 trips
  // the faulted pole, the slower stages trip three.
  const Case cases[] = {
      {15.3, "trip A stage=1", 20.0},    {14.7, "trip ABC stage=2", 920.0},
      {10.2, "trip ABC stage=2", 920.0}, {9.8, "trip ABC stage=3", 1620.0},
      {5.1, "trip ABC stage=3", 1620.0}, {4.9, nullptr, 0.0},
  };
  for (const Case& c : cases) {
    bench::RelaySettings s = defaults();
    s.distance_on = false;
    Rig rig(s);
    rig.play(healthy(), 0.1);
    // 1.8 s covers the slowest expected trip at 1620 ms. Where no trip is expected, 11 s also
    // outlasts stage 4 at about 10 s.
    rig.play(earth_fault(0, 1.0, 90.0, c.amps), c.trip ? 1.8 : 11.0);
    const LogLine* trip = rig.find("trip ");
    if (!c.trip) {
      EXPECT_EQ(trip, nullptr) << c.amps << " A\n" << rig.dump();
      continue;
    }
    ASSERT_TRUE(trip) << c.amps << " A\n" << rig.dump();
    EXPECT_EQ(trip->event, c.trip) << c.amps << " A";
    EXPECT_NEAR(trip->ms, c.ms, kTickMs) << c.amps << " A";
  }
}

TEST(RelayZeroSequence, StageFourAndStageThreeOfTheSameCurrentTakeTheShorterTime) {
  bench::RelaySettings s = defaults();
  s.distance_on = false;
  s.zseq_current[2] = 0.0;   // stage 3 off: stage 4 at 10 s is left
  Rig rig(s);
  rig.play(healthy(), 0.1);
  rig.play(earth_fault(2, 1.0, 90.0, 6.0), 10.2);
  const LogLine* trip = rig.find("trip ");
  ASSERT_TRUE(trip) << rig.dump();
  EXPECT_EQ(trip->event, "trip ABC stage=4");
  EXPECT_NEAR(trip->ms, 10020.0, kTickMs);
}

// ---------------------------------------------------------------- reclosing

TEST(RelayRecloser, TransientFaultRecloseAndReclaim) {
  Rig rig(defaults());
  Line line;
  line.fault = earth_fault(0, 0.95, 90.0, 5.0);
  line.permanent = false;
  line.faulted = false;
  run_line(rig, line, 0.1);
  line.faulted = true;
  // Long enough for the whole sequence: 20 ms to the trip, 600 ms dead time and 3 s reclaim, with
  // the rest to spare.
  run_line(rig, line, 4.5);
  const LogLine* trip = rig.find("trip ");
  const LogLine* open = rig.find("open A shot=1 dead=600.0");
  const LogLine* drop = rig.find("drop A");
  const LogLine* rec = rig.find("reclose shot=1");
  const LogLine* rdrop = rig.find("drop R");
  const LogLine* reclaim = rig.find("reclaim");
  ASSERT_TRUE(trip && open && drop && rec && rdrop && reclaim) << rig.dump();
  EXPECT_EQ(trip->event, "trip A zone=1 loop=AE");
  EXPECT_LT(drop->tick, rec->tick);
  // The dead time is measured from the "open" line, when the model sees the pole open, and not
  // from the trip.
  EXPECT_NEAR((rec->tick - open->tick) * kTickMs, 600.0, kTickMs);
  EXPECT_NEAR((rdrop->tick - rec->tick) * kTickMs, 100.0, kTickMs);
  EXPECT_NEAR((reclaim->tick - rec->tick) * kTickMs, 3000.0, kTickMs);
  EXPECT_EQ(rig.count("trip "), 1) << rig.dump();
  EXPECT_EQ(rig.find("lockout"), nullptr);
}

TEST(RelayRecloser, PermanentFaultTripsThreePolesFastAfterTheReclose) {
  // The whole-scheme test's default: A-E at 0.95 x Zd, 5 A, permanent.
  Rig rig(defaults());
  Line line;
  line.fault = earth_fault(0, 0.95, 90.0, 5.0);
  line.faulted = false;
  run_line(rig, line, 0.1);
  line.faulted = true;
  uint64_t inception = rig.m_.ticks();
  run_line(rig, line, 2.0);
  const LogLine* trip = rig.find("trip A zone=1 loop=AE");
  const LogLine* rec = rig.find("reclose shot=1");
  ASSERT_TRUE(trip && rec) << rig.dump();
  EXPECT_NEAR((trip->tick - inception) * kTickMs, 20.0, 2 * kTickMs);
  // The dead time runs from the phase opening, which the filter sees within a cycle.
  EXPECT_NEAR((rec->tick - trip->tick) * kTickMs, 620.0, 12.0);
  // Pointer difference to the first element gives the index of the reclose line, so the searches
  // below cannot find lines of the first trip.
  size_t after = static_cast<size_t>(rec - rig.log_.data());
  const LogLine* sotf = rig.find("trip ABC sotf zone=1 loop=AE", after);
  ASSERT_TRUE(sotf) << rig.dump();
  EXPECT_NEAR((sotf->tick - rec->tick) * kTickMs, 20.0, 2 * kTickMs);
  EXPECT_TRUE(rig.find("lockout reason=last-shot", after));
  EXPECT_EQ(rig.count("reclose"), 1);
  // The three poles drop together once the last current has gone.
  const LogLine* drop = rig.find("drop ", after);
  ASSERT_TRUE(drop);
  EXPECT_EQ(drop->event, "drop ABC");
}

TEST(RelayRecloser, MultiShotRunsEachDeadTimeThenLocksOut) {
  bench::RelaySettings s = defaults();
  s.shots = 3;
  // Three different dead times, so that a shot using the wrong one misses its expected time.
  s.dead_time[0] = 0.3;
  s.dead_time[1] = 0.5;
  s.dead_time[2] = 0.7;
  Rig rig(s);
  Line line;
  line.fault = earth_fault(1, 0.5, 90.0, 5.0);
  line.faulted = false;
  run_line(rig, line, 0.1);
  line.faulted = true;
  run_line(rig, line, 4.0);
  ASSERT_EQ(rig.count("reclose shot="), 3) << rig.dump();
  EXPECT_EQ(rig.count("trip ABC sotf"), 3) << rig.dump();
  for (int k = 1; k <= 3; ++k) {
    const LogLine* open = rig.find("open ");
    size_t from = 0;
    // Walks to the k-th "open " line. find() starts at `from` itself, so one is added to step past
    // the line just found; the reclose is then searched from there as well.
    for (int j = 1; j <= k; ++j) {
      open = rig.find("open ", from);
      ASSERT_TRUE(open);
      from = static_cast<size_t>(open - rig.log_.data()) + 1;
    }
    EXPECT_NE(open->event.find("shot=" + std::to_string(k)), std::string::npos) << open->event;
    const LogLine* rec = rig.find("reclose shot=" + std::to_string(k), from);
    ASSERT_TRUE(rec);
    EXPECT_NEAR((rec->tick - open->tick) * kTickMs, s.dead_time[k - 1] * 1000.0, kTickMs);
  }
  EXPECT_TRUE(rig.find("open B shot=1 dead=300.0"));   // the single-pole first shot
  EXPECT_TRUE(rig.find("lockout reason=last-shot"));
}

TEST(RelayRecloser, TestSetOutputBlocksTheRecloser) {
  bench::RelaySettings s = defaults();
  s.block_output = 2;
  Rig rig(s);
  Line line;
  line.fault = earth_fault(0, 0.5, 90.0, 5.0);
  rig.play(healthy(), 0.1, 0x2);
  long n = std::lround(1.0 * kFs);
  // The loop is written out because run_line() plays its samples with the outputs at 0, which
  // would release output 2. Bit 0x2 is also held before the fault, so the recloser is blocked from
  // the beginning.
  for (long k = 0; k < n; ++k) {
    rig.one(line.now(), 0x2);
    line.follow(rig.m_);
  }
  EXPECT_TRUE(rig.find("trip A zone=1")) << rig.dump();
  EXPECT_TRUE(rig.find("lockout reason=blocked")) << rig.dump();
  EXPECT_EQ(rig.find("reclose"), nullptr);
}

TEST(RelayRecloser, ThreePoleFirstTripRecloseOnlyWhenSet) {
  for (bool three : {false, true}) {
    bench::RelaySettings s = defaults();
    s.ar_three_pole = three;
    Rig rig(s);
    Line line;
    line.fault = three_phase(pol(0.5, 90.0));
    line.permanent = false;
    line.faulted = false;
    run_line(rig, line, 0.1);
    line.faulted = true;
    // One second covers the trip and the 600 ms dead time, so a missing reclose line means that
    // the recloser refused and not that time ran out.
    run_line(rig, line, 1.0);
    EXPECT_TRUE(rig.find("trip ABC zone=1"));
    EXPECT_EQ(rig.find("reclose shot=1") != nullptr, three) << rig.dump();
  }
}

// ---------------------------------------------------------------- power swing

TEST(RelaySwing, SlowImpedanceChangeIsBlockedAFastOneTrips) {
  // Balanced three-phase impedance moving from 30 ohm to 0.5 ohm at 85 degrees.
  for (double ramp : {2.0, 0.0}) {
    bench::RelaySettings s = defaults();
    s.swing_on = true;
    s.ar_on = false;
    Rig rig(s);
    rig.play(three_phase(pol(30.0, 85.0)), 0.2);
    // A ramp of 0 gives n = 0: the loop below is skipped, its division by n is not reached, and
    // the impedance jumps from 30 to 0.5 ohm in one sample.
    long n = std::lround(ramp * kFs);
    for (long k = 0; k < n; ++k) {
      // A straight line over 7600 samples for the 2 s ramp: 30 ohm at k = 0, 15.25 ohm halfway,
      // and close to 0.5 ohm at the end.
      double z = 30.0 + (0.5 - 30.0) * k / static_cast<double>(n);
      rig.one(three_phase(pol(z, 85.0)));
    }
    rig.play(three_phase(pol(0.5, 85.0)), 0.5);
    if (ramp > 0.0) {
      EXPECT_TRUE(rig.find("block swing")) << rig.dump();
      EXPECT_TRUE(rig.m_.swing_blocked());
      EXPECT_EQ(rig.find("trip"), nullptr) << rig.dump();
      // Out of the outer band again: distance is free.
      rig.play(three_phase(pol(30.0, 85.0)), 0.2);
      EXPECT_TRUE(rig.find("unblock swing")) << rig.dump();
    } else {
      // "unblock swing" contains this text too, so a null result rules out both events.
      EXPECT_EQ(rig.find("block swing"), nullptr) << rig.dump();
      const LogLine* trip = rig.find("trip ");
      ASSERT_TRUE(trip) << rig.dump();
      EXPECT_NE(trip->event.find("zone=1"), std::string::npos);
    }
  }
}

TEST(RelaySwing, OffByDefaultSoASlowSwingTrips) {
  bench::RelaySettings s = defaults();
  s.ar_on = false;
  Rig rig(s);
  rig.play(three_phase(pol(30.0, 85.0)), 0.2);
  long n = std::lround(2.0 * kFs);
  // The same ramp as the blocked case above, so the swing setting is what makes the difference.
  for (long k = 0; k < n; ++k)
    rig.one(three_phase(pol(30.0 - 29.5 * k / static_cast<double>(n), 85.0)));
  EXPECT_TRUE(rig.find("trip ABC")) << rig.dump();
}

// ---------------------------------------------------------------- script and inputs

TEST(RelayScript, ContactChangesAtTheirTimesWithBounce) {
  bench::RelaySettings s = defaults();
  // With distance, zero sequence and recloser off, contact A is moved by the script alone.
  s.distance_on = s.zseq_on = s.ar_on = false;
  s.script_on = true;
  s.bounce = 3;
  s.bounce_time = 0.001;
  // The event at 120 ms stands first. The settings do not come through the file parser, which
  // sorts events, so the model itself has to cope with the order.
  s.events = {{0.120, bench::kContactA, false},
              {0.020, bench::kContactA, true},
              {0.050, bench::kContactR, true}};
  Rig rig(s);
  rig.play(healthy(), 0.1);
  std::vector<bool> a;
  std::vector<uint64_t> ticks;
  bool prev = false;
  long n = std::lround(0.2 * kFs);
  // 0.2 s is 760 samples, enough for the opening at tick 456 and its 24 ticks of bounce. The
  // contact is read after each sample and noted when it changes.
  for (long k = 0; k < n; ++k) {
    rig.one(earth_fault(0, 5.0, 90.0, 2.0));
    if (rig.m_.contact(0) != prev) {
      prev = rig.m_.contact(0);
      a.push_back(prev);
      ticks.push_back(rig.m_.ticks());
    }
  }
  const LogLine* start = rig.find("start");
  ASSERT_TRUE(start);
  // Closing: close, then three open-close flips; the same for the opening.
  ASSERT_EQ(a.size(), 14u) << rig.dump();
  // In the first seven changes the even ones close: close, open, close and so on, ending closed.
  // The opening then starts from a closed contact and ends open.
  for (size_t k = 0; k < 7; ++k) EXPECT_EQ(a[k], k % 2 == 0);
  EXPECT_EQ(ticks[0] - start->tick, 76u);    // 20 ms
  EXPECT_EQ(ticks[7] - start->tick, 456u);   // 120 ms
  // 1 ms is 3.8 samples and rounds to 4, so six flips take 24 ticks.
  EXPECT_EQ(ticks[6] - ticks[0], 6u * 4u);   // six flips of one 1-ms (4-tick) length each
  EXPECT_FALSE(rig.m_.contact(0));
  EXPECT_TRUE(rig.m_.contact(bench::kContactR));
  EXPECT_EQ(rig.count("contact A close by=script"), 7);
  EXPECT_EQ(rig.count("contact A open by=script"), 7);
}

TEST(RelayScript, TriggeredByATestSetOutputAndBesideTheProtection) {
  bench::RelaySettings s = defaults();
  s.script_on = true;
  s.script_trigger = 3;
  s.events = {{0.010, bench::kContactr, true}};
  Rig rig(s);
  rig.play(healthy(), 0.1);
  // Output 3 is still off here, so the start of the protection must not set the script going;
  // contact r has to stay open.
  rig.play(earth_fault(0, 0.5, 90.0, 5.0), 0.1);   // protection still trips A
  EXPECT_TRUE(rig.m_.contact(0));
  EXPECT_FALSE(rig.m_.contact(bench::kContactr));
  // 0x4 is output 3, the trigger. 0.1 s leaves ample time for the event 10 ms later.
  rig.play(healthy(), 0.1, 0x4);
  EXPECT_TRUE(rig.m_.contact(bench::kContactr));
  const LogLine* c = rig.find("contact r close by=script");
  ASSERT_TRUE(c);
}

TEST(RelayInputs, MirrorsFollowTripContactsAndOutputsWithTheirDelay) {
  bench::RelaySettings s = defaults();
  s.ar_on = false;
  // The slots stand for the contacts a, b, c and r in this order. The fault below is in phase B,
  // so b follows the trip while a, tied to contact A, stays open.
  s.mirror = {bench::MirrorSource::A, bench::MirrorSource::trip, bench::MirrorSource::output4,
              bench::MirrorSource::off};
  s.mirror_delay = 0.05;
  Rig rig(s);
  // 0x8 is output 4. 0.1 s is longer than the 50 ms delay, so c has closed by the end.
  rig.play(healthy(), 0.1, 0x8);
  EXPECT_TRUE(rig.m_.contact(bench::kContactc));
  rig.play(earth_fault(1, 0.5, 90.0, 5.0), 0.2, 0x8);
  const LogLine* trip = rig.find("trip B");
  const LogLine* b = rig.find("contact b close by=mirror");
  ASSERT_TRUE(trip && b) << rig.dump();
  EXPECT_NEAR((b->tick - trip->tick) * kTickMs, 50.0, kTickMs);
  EXPECT_FALSE(rig.m_.contact(bench::kContacta));
  EXPECT_FALSE(rig.m_.contact(bench::kContactr));
}

// ---------------------------------------------------------------- settings file

TEST(RelaySettingsFile, ShippedFilesMatchTheDefaults) {
  bench::RelaySettings s;
  std::string err;
  // The names are relative, so the test has to run in the directory that holds the two files.
  ASSERT_TRUE(bench::load_relay_settings("relay.ini", s, err)) << err;
  EXPECT_TRUE(s == bench::RelaySettings{});
  // `s` can be used again because the parser begins with fresh defaults and replaces the whole
  // object; nothing of the first file remains.
  ASSERT_TRUE(bench::load_relay_settings("relay-qa-zsq.ini", s, err)) << err;
  bench::RelaySettings want;
  want.distance_on = false;
  EXPECT_TRUE(s == want);
}

TEST(RelaySettingsFile, ValuesAreRead) {
  const char* text =
      "# a comment\n"
      "[relay]\nfrequency = 60   ; sixty\n"
      "[earth]\nz2 = 2.5\nangle2 = 80\n"
      "[distance]\ncharacteristic = quad\n"
      "[recloser]\nshots = 4\ndead_time3 = 2.5\nblock_level = open\n"
      "[inputs]\nb = output2\n"
      "[script]\non = yes\ntrigger = output1\nevent = 0.5 R close\nevent = 0.1 a close\n";
  bench::RelaySettings s;
  std::string err;
  ASSERT_TRUE(bench::parse_relay_settings(text, "t.ini", s, err)) << err;
  EXPECT_EQ(s.frequency, 60.0);
  // The key number is one above the index: z2 lands in earth[1], and dead_time3 in dead_time[2]
  // further down.
  EXPECT_EQ(s.earth[1].reach, 2.5);
  EXPECT_EQ(s.earth[1].angle, 80.0);
  EXPECT_TRUE(s.quadrilateral);
  EXPECT_EQ(s.shots, 4);
  EXPECT_EQ(s.dead_time[2], 2.5);
  EXPECT_FALSE(s.block_closed);
  EXPECT_EQ(s.mirror[1], bench::MirrorSource::output2);
  EXPECT_TRUE(s.script_on);
  EXPECT_EQ(s.script_trigger, 1);
  ASSERT_EQ(s.events.size(), 2u);
  EXPECT_EQ(s.events[0].contact, bench::kContacta);   // sorted by time
  EXPECT_EQ(s.events[1].contact, bench::kContactR);
}

// A file saved with a UTF-8 byte-order mark reads as without it, with or without a
// section or comment first and with CR LF line ends.
TEST(RelaySettingsFile, ByteOrderMarkIsAccepted) {
  const char* texts[] = {"\xEF\xBB\xBF[relay]\nfrequency = 60\n",
                         "\xEF\xBB\xBF[relay]\r\nfrequency = 60\r\n",
                         "\xEF\xBB\xBF# settings\n[relay]\nfrequency = 60\n"};
  for (const char* text : texts) {
    bench::RelaySettings s;
    std::string err;
    EXPECT_TRUE(bench::parse_relay_settings(text, "bom.ini", s, err)) << err;
    EXPECT_EQ(s.frequency, 60.0) << text;
  }
  // Only at the start of the file.
  bench::RelaySettings s;
  std::string err;
  // The literal is split after \xBF because a hex escape takes in as many hex digits as follow,
  // and the f of "frequency" is one. In the middle of the file the mark stays part of the key,
  // which is then unknown.
  EXPECT_FALSE(
      bench::parse_relay_settings("[relay]\n\xEF\xBB\xBF"
                                  "frequency = 60\n",
                                  "bom.ini", s, err));
}

TEST(RelaySettingsFile, BadFilesAreRefusedWithFileAndLine) {
  struct Case {
    const char* text;
    const char* msg;
  };
  const Case cases[] = {
      {"[relay]\nfrequency = 50\nspeed = 3\n", "bad.ini:3: unknown key 'speed'"},
      {"[relay]\nfrequency = 80\n", "bad.ini:2: frequency = 80 is out of range 25 .. 75"},
      {"\nfrequency = 50\n", "bad.ini:2: key 'frequency' outside a section"},
      {"[]\n", "bad.ini:1: missing section name"},
      {"[relais]\n", "bad.ini:1: unknown section [relais]"},
      {"[relay\n", "bad.ini:1: section header without ']'"},
      {"[start]\ncurrent = 1.0A\n", "bad.ini:2: '1.0A' is not a number"},
      {"[recloser]\nshots = 2.5\n", "bad.ini:2: '2.5' is not a whole number"},
      {"[recloser]\nshots = 11\n", "bad.ini:2: shots = 11 is out of range"},
      {"[earth]\non = maybe\n", "bad.ini:2: 'maybe' is not on or off"},
      {"[script]\nevent = 0.1 X close\n", "bad.ini:2: event contact 'X'"},
      {"[script]\nevent = 0.1 A shut\n", "bad.ini:2: event state 'shut'"},
      {"[script]\nevent = 0.1 A\n", "bad.ini:2: event must be"},
      {"[inputs]\na = D\n", "bad.ini:2: 'D' is not off"},
      {"[swing]\ninner = 20\n\nouter = 15\n", "bad.ini:4: swing outer must be larger"},
      {"[relay]\nfrequency\n", "bad.ini:2: expected 'key = value'"},
      {"[relay]\nfrequency =\n", "bad.ini:2: missing value"},
  };
  for (const Case& c : cases) {
    bench::RelaySettings s;
    // A value set beforehand, so that a refused file which still wrote to the caller's settings
    // would be noticed.
    s.shots = 7;
    std::string err;
    EXPECT_FALSE(bench::parse_relay_settings(c.text, "bad.ini", s, err)) << c.text;
    // rfind with position 0 can match at the very beginning only, so this is a test for a prefix.
    EXPECT_EQ(err.rfind(c.msg, 0), 0u) << "got: " << err << "\nwant: " << c.msg;
    EXPECT_EQ(s.shots, 7) << "settings changed by a refused file";
  }
  bench::RelaySettings s;
  std::string err;
  EXPECT_FALSE(bench::load_relay_settings("/nonexistent/relay.ini", s, err));
  EXPECT_EQ(err, "/nonexistent/relay.ini:0: cannot open the relay settings file");
}

}   // namespace
