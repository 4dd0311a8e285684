// What qa-seq plays, word by word: the built-in sequence (no load, A-E for 65 ms, no load
// for 0.67 s, A-E for 80 ms, no load for 0.5 s) against the fault model evaluated here,
// state after state, each for its time.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "frame_check.h"
#include "seq_scenario_support.h"

namespace {

using cplx = std::complex<double>;
constexpr double PI = 3.14159265358979323846;

bench::StateWaves waves(const std::array<cplx, 7>& p) {
  bench::StateWaves w{};
  for (int i = 0; i < 7; ++i)
    if (std::abs(p[size_t(i)]) > 1e-9)
      w[size_t(i)] = {std::abs(p[size_t(i)]), std::arg(p[size_t(i)]) * 180.0 / PI};
  return w;
}

TEST(SeqFrames, TheBuiltInSequenceStateByStateWordByWord) {
  // No load: the rated voltages, no current. A-E (constant current, Zl = 0.95 x 1 ohm at
  // 90 degrees, KL = 0.67, 5 A): Ia = 5 A lagging Ea by 90, Ua = 5 x 0.95 x 1.67 V.
  // qa-seq plays no Ux.
  const double e = 57.735;
  const cplx ea = std::polar(e, 0.0), eb = std::polar(e, -2 * PI / 3),
             ec = std::polar(e, 2 * PI / 3);
  const std::array<cplx, 7> no_load = {ea, eb, ec, 0, 0, 0, 0};
  const std::array<cplx, 7> a_e = {5 * 0.95 * 1.67, eb, ec, std::polar(5.0, -PI / 2), 0, 0, 0};
  const double ticks_per_s = 1193180.0 / 314.0;
  struct Step {
    const char* what;
    std::array<cplx, 7> state;
    double seconds;   // negative: at least that long (followed by the same state)
  };
  const Step steps[] = {
      // The initial state stands for a second under the question before state 1.
      {"initial", no_load, -1.0},
      {"state 1, A-E", a_e, 0.065},
      {"state 2, no load", no_load, 0.67},
      {"state 3, A-E", a_e, 0.08},
      // States 5 and 6 are no-load states too, up to the end.
      {"state 4 on, no load", no_load, -0.5},
  };
  auto r = bench::run_scenario("qa-seq", seq_test::start_script() + "wait 3s\nend 0\n",
                               seq_test::script_relay({}), {"--frame-log=frames.log"},
                               {{"qa-seq.crc", seq_test::crc()}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto f = r.frames();
  size_t at = 0;
  while (at < f.size() && std::fabs(f[at].values[0]) < 1.0) ++at;
  ASSERT_LT(at, f.size());
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    std::string miss;
    const size_t n = bench::frames_matching_state(f, at, waves(s.state), 50.0, &miss);
    if (s.seconds > 0)
      EXPECT_NEAR(double(n), s.seconds * ticks_per_s, 2.0) << miss;
    else
      EXPECT_GT(double(n), -s.seconds * ticks_per_s) << miss;
    at += n;
  }
}

}   // namespace
