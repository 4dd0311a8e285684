// What qa-ws plays to the test set, word by word: the pre-fault and fault states of a run
// (all eight channels, Ux included) against the fault model's formulas evaluated here,
// and the DC offset of the fault currents (inception value, decay, sign, full scale).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "frame_check.h"
#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

using cplx = std::complex<double>;
constexpr double PI = 3.14159265358979323846;
constexpr double E = 57.735;   // rated phase voltage
constexpr double F = 50.0;

cplx ph(double mag, double deg) { return std::polar(mag, deg * PI / 180.0); }
bench::ChannelWave wave(cplx z) {
  if (std::abs(z) < 1e-9) return {0.0, 0.0};
  return {std::abs(z), std::arg(z) * 180.0 / PI};
}

struct Phases {
  cplx ua, ub, uc, ia, ib, ic, ux;
};
bench::StateWaves waves(const Phases& p) {
  return {wave(p.ua), wave(p.ub), wave(p.uc), wave(p.ia), wave(p.ib), wave(p.ic), wave(p.ux), {}};
}

const cplx ea = ph(E, 0), eb = ph(E, -120), ec = ph(E, 120);

// The load state: rated voltages, currents lagging by the load angle.
Phases load_state(double i_load, double lag_deg) {
  return {ea, eb, ec, ph(i_load, -lag_deg), ph(i_load, -120 - lag_deg), ph(i_load, 120 - lag_deg),
          0};
}

// One run of a program of the family to a second past its fault, then the end (which
// leaves the test set safe). qa-ws and qa-rcl: F9, the load state, two questions; qa-sat:
// the GPS sync, F9 arms for 08:02 and the minute pulse starts the fault at 120 s.
std::string script_for(const std::string& program) {
  if (program == "qa-sat")
    return "wait 1s\nkey Right 5\nkey Enter\nkey Down 5\nkey Enter\nwait 1500ms\n"
           "key Esc\nkey F9\nwait 120s\nend 0\n";
  return "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 2s\nkey Enter\nwait 1s\nend 0\n";
}

// The program's parameter file with lines replaced: qa-rcl's has no start-mode line
// (36 of qa-ws), qa-sat's no Ux lines (20-22) and its GPS lines at the end.
std::string settings_for(const std::string& program, const std::map<int, std::string>& lines) {
  std::vector<std::string> l = default_crc_lines();
  if (program == "qa-rcl") l.erase(l.begin() + 35);
  if (program == "qa-sat")
    l = {"1.000000", "90.000000", "0.950000",  "0.950000", "90.000000", "1",         "0",
         "5.000000", "25.000000", "1",         "0",        "0",         "0.100000",  "0.000000",
         "0.000000", "30.000000", "5.000000",  "0.000000", "0.000000",  "0",         "1",
         "0.100000", "0.950000",  "90.000000", "1",        "0",         "5.000000",  "25.000000",
         "1",        "1",         "1",         "1",        "1",         "0.000000",  "a",
         "b",        "c",         "r",         "2",        "57.735001", "50.000000", "0.000000",
         "0.000000", "0.670000",  "0.000000",  "0.670000", "0.000000",  "0",         "0",
         "0",        "0",         "0"};
  return crc_text(l, lines);
}

struct WsRun {
  bench::ScenarioResult r;
  std::vector<bench::FrameLogLine> frames;
};
WsRun run_with(const std::map<int, std::string>& lines, const std::string& program = "qa-ws") {
  WsRun run;
  run.r = bench::run_scenario(program, script_for(program), "", {"--frame-log=frames.log"},
                              {{program + ".crc", settings_for(program, lines)}});
  run.frames = run.r.frames();
  return run;
}

// Index of the first frame from `from` on where channel ch is above `level` in size.
size_t first_live(const std::vector<bench::FrameLogLine>& f, size_t from, int ch, double level) {
  for (size_t k = from; k < f.size(); ++k)
    if (std::fabs(f[k].values[size_t(ch)]) > level) return k;
  return f.size();
}

struct StateCase {
  std::string program;
  const char* what;
  std::map<int, std::string> lines;   // parameter lines (1-based)
  Phases prefault, fault;
};

// Fault model (constant fault current I, line impedance Zl, earth factor KL, every
// current on top of the load current):
//   phase-earth X:   Ix = I / (Ex - arg Zl(1+KL)),  Ux = I |Zl(1+KL)| / Ex
//   phase-phase XY:  Ix = I / (arg(Ex - Ey) - arg Zl), Iy = -Ix,
//                    Ux,y = (Ex + Ey)/2 +- Ix Zl
//   three-phase:     Ix = I / (Ex - arg Zl),  Ux = I |Zl| / Ex
// Ux channel: 0 3U0 (Ua+Ub+Uc), 4..6 the phase voltage, 7..9 a phase pair.
std::vector<StateCase> state_cases() {
  const double i = 5.0, kl = 0.67;
  const cplx zl = ph(0.95, 90);
  const Phases load1 = load_state(1.0, 30.0);
  std::vector<StateCase> cases;
  {
    Phases f = load1;
    const cplx zf = zl * (1.0 + kl);
    f.ia = ph(i, -std::arg(zf) * 180 / PI) + load1.ia;
    f.ua = ph(i * std::abs(zf), 0);
    f.ux = f.ua + f.ub + f.uc;
    Phases p = load1;
    p.ux = 0;
    cases.push_back(
        {"qa-ws", "A-E, Ux = 3U0", {{15, "1.000000"}, {16, "30.000000"}, {20, "0"}}, p, f});
    cases.push_back(
        {"qa-rcl", "A-E, Ux = 3U0", {{15, "1.000000"}, {16, "30.000000"}, {20, "0"}}, p, f});
    // qa-sat plays no Ux.
    p.ux = f.ux = 0;
    cases.push_back({"qa-sat", "A-E", {{15, "1.000000"}, {16, "30.000000"}}, p, f});
  }
  {
    Phases f = load1;
    const cplx ip = ph(i, std::arg(eb - ec) * 180 / PI - 90);
    f.ib = ip + load1.ib;
    f.ic = -ip + load1.ic;
    f.ub = (eb + ec) / 2.0 + ip * zl;
    f.uc = (eb + ec) / 2.0 - ip * zl;
    f.ux = f.ub;
    Phases p = load1;
    p.ux = p.ub;
    cases.push_back({"qa-ws",
                     "B-C, Ux = Ub",
                     {{6, "5"}, {15, "1.000000"}, {16, "30.000000"}, {20, "5"}},
                     p,
                     f});
  }
  {
    Phases f{};
    f.ia = ph(i, -90) + load1.ia;
    f.ib = ph(i, -210) + load1.ib;
    f.ic = ph(i, 30) + load1.ic;
    f.ua = ph(i * 0.95, 0);
    f.ub = ph(i * 0.95, -120);
    f.uc = ph(i * 0.95, 120);
    f.ux = f.uc;
    Phases p = load1;
    p.ux = p.uc;
    cases.push_back({"qa-rcl",
                     "ABC, Ux = Uc",
                     {{6, "10"}, {15, "1.000000"}, {16, "30.000000"}, {20, "6"}},
                     p,
                     f});
  }
  return cases;
}

TEST(WsFrames, PrefaultAndFaultStatesWordByWord) {
  for (const auto& c : state_cases()) {
    SCOPED_TRACE(c.program + ": " + c.what);
    WsRun run = run_with(c.lines, c.program);
    ASSERT_EQ(run.r.exit_code, 0) << run.r.err;
    const auto& f = run.frames;
    // Zero output, then the load state (qa-sat: the load currents from the arming on).
    size_t begin = first_live(f, 0, 3, 0.1);
    ASSERT_LT(begin, f.size());
    // The pre-fault state, cycle after cycle, up to the fault. (qa-sat's phase steps by a
    // few hundredths of a degree at each GPS second while it waits; each stretch of it is
    // fitted on its own.)
    std::string miss;
    size_t at = begin;
    for (;;) {
      const size_t n = bench::frames_matching_state(f, at, waves(c.prefault), F, &miss);
      if (n < 76) break;
      at += n;
    }
    EXPECT_GT(at - begin, c.program == "qa-sat" ? 3000u : 11000u) << "pre-fault state: " << miss;
    // The fault state follows at once and holds until the relay's trip comes back.
    const size_t fault = bench::frames_matching_state(f, at, waves(c.fault), F, &miss, 38);
    EXPECT_GT(fault, 38u) << "fault state: " << miss;
  }
}

// DC offset of the fault currents: at inception the current goes on from where the load
// current stood (here none), so each phase current starts with the offset
//   D = I_load sin(e + phi_load) - I_fault sin(e + phi_fault)
// (e: the phase at inception), which decays as exp(-t / tau) on top of the fault current.
// The worst inception angle for an A-E fault behind a 90-degree line is the zero of Ua
// (closing angle 0): D = +I; 180 degrees later D = -I; 25 A there peaks at 50 A, which the
// test set's 30 A full scale clips (never wraps round to the other end).
TEST(WsFrames, DcOffsetAtInceptionDecaysWithTauAndClipsAtFullScale) {
  struct Case {
    const char* what;
    double current, closing_angle;
    double offset_sign;
  };
  const Case cases[] = {
      {"5 A, inception at the zero of Ua", 5.0, 0.0, +1},
      {"5 A, half a cycle later", 5.0, 180.0, -1},
      {"25 A at the worst angle: full scale, no wrap", 25.0, 0.0, +1},
  };
  const double tau = 0.05;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char current[32], angle[32];
    std::snprintf(current, sizeof current, "%f", c.current);
    std::snprintf(angle, sizeof angle, "%f", c.closing_angle);
    WsRun run = run_with({{8, current}, {12, "1"}, {13, "0.050000"}, {14, angle}});
    ASSERT_EQ(run.r.exit_code, 0) << run.r.err;
    const auto& f = run.frames;
    const size_t begin = first_live(f, 0, 0, 1.0);
    ASSERT_LT(begin, f.size());
    std::string miss;
    const Phases load = load_state(0.0, 30.0);
    const size_t pre = bench::frames_matching_state(f, begin, waves(load), F, &miss);
    ASSERT_GT(pre, 3000u) << "pre-fault state: " << miss;
    const size_t at = begin + pre;   // the first fault frame

    Phases fault = load;
    const cplx zf = ph(0.95, 90) * (1.0 + 0.67);
    fault.ia = ph(c.current, -90);
    fault.ua = ph(c.current * std::abs(zf), 0);
    fault.ux = fault.ua + fault.ub + fault.uc;   // Ux is 3U0 by default
    const bench::StateWaves w = waves(fault);
    // The phase from the voltages (no offset there), fitted over the fault frames.
    double phase = 0;
    bench::frames_matching_state(f, at, w, F, nullptr, 38, &phase);
    // Inception is latched on the tick before the first fault frame goes out; the offset
    // decays from there.
    const double tick_s = 314.0 / 1193180.0;
    const double e = phase - 2 * PI * F * tick_s;
    const double d = 0.0 - c.current * std::sin(e - PI / 2);
    EXPECT_NEAR(std::copysign(1.0, d), c.offset_sign, 0.0);
    EXPECT_NEAR(std::fabs(d), c.current, 0.01 * c.current);   // the worst angle, to a tick
    const size_t n = bench::frames_matching(
        f, at,
        [&](int ch, size_t k) {
          const double psi = bench::phase_of(f, k, at, phase, F);
          const double value =
              w[size_t(ch)].peak * std::sin(psi + w[size_t(ch)].angle_deg * PI / 180);
          if (ch != 3) return value;
          const double t = (double(f[k].ns) - double(f[at].ns)) * 1e-9 + tick_s;
          return d * std::exp(-t / tau) + value;
        },
        &miss);
    EXPECT_GT(n, 38u) << "fault state with the offset: " << miss;
    // Full scale: the largest word is the top one, and the current never jumps from one
    // end of the range to the other.
    uint16_t top = 0;
    for (size_t k = at; k < at + 38 && k < f.size(); ++k) {
      top = std::max(top, f[k].words[3]);
      if (k > at) {
        EXPECT_LT(std::abs(int(f[k].words[3]) - int(f[k - 1].words[3])), 0x8000) << k;
      }
    }
    if (c.current > 15) {
      EXPECT_EQ(top, 0xFFFF);
    }
  }
}

}   // namespace
