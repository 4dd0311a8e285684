// What qa-ds, qa-st, qa-zsq and qa-dlz play to the test set, word by word: the pre-fault state and the
// fault state of a one-item list (all eight channels, Ux included) against the fault
// model's formulas evaluated here.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <regex>

#include "frame_check.h"
#include "item_scenario_support.h"
#include "scenario.h"

namespace {

using cplx = std::complex<double>;
constexpr double PI = 3.14159265358979323846;
constexpr double E = 57.735;
constexpr double F = 50.0;

cplx ph(double mag, double deg) { return std::polar(mag, deg * PI / 180.0); }
bench::ChannelWave wave(cplx z) {
  if (std::abs(z) < 1e-9) return {0.0, 0.0};
  return {std::abs(z), std::arg(z) * 180.0 / PI};
}
bench::StateWaves waves(const std::array<cplx, 7>& p) {
  bench::StateWaves w{};
  for (int i = 0; i < 7; ++i) w[size_t(i)] = wave(p[size_t(i)]);
  return w;
}

std::vector<std::string> defaults() { return item_test::ds_default_lines(); }

// qa-st's defaults: the same zones, points and faults, its own control lines (no
// permanent-fault line, no delays), no zone times and no Ux lines (Ux is +3U0).
std::vector<std::string> st_defaults() {
  std::vector<std::string> l = defaults();
  l.resize(62);
  for (const char* v :
       {"0",         "0",         "0.000000", "20.000000", "5.000000", "1",         "1",
        "1",         "1",         "1",        "0.000000",  "2",        "57.735001", "50.000000",
        "0.000000",  "0.000000",  "0.670000", "0.000000",  "0.670000", "0.000000",  "10.000000",
        "10.000000", "15.000000", "5.000000", "22.000000", "2.000000", "22.000000", "2.000000"})
    l.push_back(v);
  return l;
}

std::string st_one_item(int fault_line) {
  std::map<int, std::string> l;
  for (int k = 0; k < 16; ++k) l[18 + 2 * k] = k == 0 ? "1" : "0";
  for (int t = 0; t < 7; ++t) l[50 + 2 * t] = 50 + 2 * t == fault_line ? "1" : "0";
  l[66] = "1.000000";
  l[67] = "1.000000";
  return item_test::crc_from_defaults(st_defaults(), l, 90);
}

// qa-zsq: stage currents 15 10 5 5 A, Zl 1 ohm at 90 degrees, KL 0.67; one item, test
// point 1 (1.1 x the stage 1 current) of an A-E fault, the fault current on its own
// phase's output, a 1 s pre-fault state and a 1 s time limit.
std::string zsq_one_item(int ux_source) {
  std::vector<std::string> l = {"15.000000", "10.000000", "5.000000", "5.000000",
                                "57.735001", "50.000000", "0",        std::to_string(ux_source),
                                "0.000000",  "0.000000"};
  for (int k = 0; k < 16; ++k) {
    l.push_back(k == 0 ? "1.100000" : "0.700000");
    l.push_back(k == 0 ? "1" : "0");
  }
  for (const char* v :
       {"0",         "1",        "0",        "0",        "0",        "0",        "1.000000",
        "90.000000", "0.670000", "0.000000", "0",        "1",        "0",        "0.000000",
        "1.000000",  "1.000000", "0.000000", "0.000000", "1",        "1",        "1",
        "1",         "1",        "0.000000", "0.000000", "0.900000", "1.600000", "10.000000"})
    l.push_back(v);
  return item_test::crc_from_defaults(l, {}, 70);
}

// qa-dlz: one item, check point 1 (m = 0.9) of an A-E fault, a 1 s pre-fault state and
// the default 0.1 s time limit.
std::string dlz_one_item() {
  std::vector<std::string> l = {
      "4.300000", "78.000000", "0.670000", "0.000000", "5.000000", "57.735001", "50.000000",
      "0.900000", "1",         "1.000000", "0",        "1.100000", "0",         "1.200000",
      "0",        "0",         "1",        "0",        "0",        "0",         "0",
      "0",        "0",         "0",        "0",        "0",        "0",         "0",
      "0",        "0",         "1",        "0",        "0.000000", "1.000000",  "0.100000",
      "0.020000", "0.020000",  "1",        "1",        "1",        "1",         "1",
      "0.000000"};
  return item_test::crc_from_defaults(l, {}, 43);
}

// One item: test point 1 (0.7 x zone 1, 1 ohm at 90 degrees) of one fault type, zone 1's
// 10 A of the constant-current model, a 1 s pre-fault state and a 1 s time limit.
std::string one_item(int fault_line, int ux_source) {
  std::map<int, std::string> l;
  for (int k = 0; k < 16; ++k) l[18 + 2 * k] = k == 0 ? "1" : "0";
  for (int t = 0; t < 7; ++t) l[50 + 2 * t] = 50 + 2 * t == fault_line ? "1" : "0";
  l[67] = "1.000000";
  l[68] = "1.000000";
  l[94] = std::to_string(ux_source);
  return item_test::crc_from_defaults(defaults(), l, 104);
}

TEST(ItemFrames, PrefaultAndFaultOfAnItemWordByWord) {
  const double i = 10.0, kl = 0.67;
  const cplx ea = ph(E, 0), eb = ph(E, -120), ec = ph(E, 120);
  const cplx zl = 0.7 * ph(1.0, 90);
  struct Case {
    std::string program;
    const char* what;
    int fault_line, ux_source;
    std::array<cplx, 7> prefault, fault;   // Ua Ub Uc Ia Ib Ic Ux
  };
  std::vector<Case> cases;
  {
    // A-E: Ia = I / -arg Zl(1+KL), Ua = I |Zl(1+KL)|; Ux = +3U0.
    const cplx zf = zl * (1.0 + kl);
    const cplx ua = ph(i * std::abs(zf), 0);
    cases.push_back({"qa-st",
                     "A-E, Ux = 3U0",
                     50,
                     0,
                     {ea, eb, ec, 0, 0, 0, 0},
                     {ua, eb, ec, ph(i, -std::arg(zf) * 180 / PI), 0, 0, ua + eb + ec}});
    {
      const cplx zfz = ph(1.0, 90) * (1.0 + kl);
      const cplx uaz = ph(16.5 * std::abs(zfz), 0);
      cases.push_back({"qa-zsq",
                       "A-E at 16.5 A, Ux = Ua",
                       0,
                       4,
                       {ea, eb, ec, 0, 0, 0, ea},
                       {uaz, eb, ec, ph(16.5, -90), 0, 0, uaz}});
    }
    {
      // The power-frequency delta impedance check: a phase-earth fault's voltage is
      // (1 + K) I |Zset| + (1 - 1.05 m) Un at the phase's angle, I lags it by arg Zset.
      const cplx uad = ph((1 + 0.67) * 5.0 * 4.3 + (1 - 1.05 * 0.9) * E, 0);
      cases.push_back({"qa-dlz",
                       "A-E at m = 0.9, Ux = 3U0",
                       0,
                       0,
                       {ea, eb, ec, 0, 0, 0, 0},
                       {uad, eb, ec, ph(5.0, -78), 0, 0, uad + eb + ec}});
    }
    cases.push_back({"qa-ds",
                     "A-E, Ux = 3U0",
                     50,
                     0,
                     {ea, eb, ec, 0, 0, 0, 0},
                     {ua, eb, ec, ph(i, -std::arg(zf) * 180 / PI), 0, 0, ua + eb + ec}});
  }
  {
    // A-B: Ia = I / arg(Ea - Eb) - arg Zl, Ib = -Ia, Ua,b = (Ea + Eb)/2 +- Ia Zl; Ux = Uc.
    const cplx ia = ph(i, std::arg(ea - eb) * 180 / PI - 90);
    const cplx m = (ea + eb) / 2.0;
    cases.push_back({"qa-ds",
                     "A-B, Ux = Uc",
                     56,
                     6,
                     {ea, eb, ec, 0, 0, 0, ec},
                     {m + ia * zl, m - ia * zl, ec, ia, -ia, 0, ec}});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + ": " + c.what);
    const std::string settings = c.program == "qa-st"    ? st_one_item(c.fault_line)
                                 : c.program == "qa-zsq" ? zsq_one_item(c.ux_source)
                                 : c.program == "qa-dlz" ? dlz_one_item()
                                                         : one_item(c.fault_line, c.ux_source);
    // qa-dlz first asks for the relay type.
    const std::string script = std::string("wait 1s\nkey F9\n") +
                               (c.program == "qa-dlz" ? "wait 500ms\nkey Enter\n" : "") +
                               "wait 4s\nkey Enter\nwait 3s\nend 0\n";
    auto r = bench::run_scenario(c.program, script, "", {"--frame-log=frames.log"},
                                 {{c.program + ".crc", settings}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto f = r.frames();
    size_t begin = 0;
    while (begin < f.size() && std::fabs(f[begin].values[0]) < 1.0) ++begin;
    ASSERT_LT(begin, f.size());
    std::string miss;
    const size_t pre = bench::frames_matching_state(f, begin, waves(c.prefault), F, &miss);
    EXPECT_GT(pre, 3500u) << "pre-fault state: " << miss;
    const size_t fault = bench::frames_matching_state(f, begin + pre, waves(c.fault), F, &miss, 38);
    EXPECT_GT(fault, 38u) << "fault state: " << miss;
  }
}

}   // namespace
