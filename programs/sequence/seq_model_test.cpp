// The sequence model where a run on the bench would not show a fault clearly: the state
// computation over every type, model and direction (angles kept within one turn), typed-in
// states, and which state and limit the output check names.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "pc/gfx.h"
#include "seq.h"

namespace {

class Model : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::gfx::open_graphics();
    seq_default_sequence();
  }
};

TEST_F(Model, NoLoadIsTheRatedVoltageWithoutCurrent) {
  state_sequence.model.rated_voltage = 63.5f;
  seq_compute_state(0);
  const SeqState& s = state_sequence.states[0];
  const float angles[3] = {0.0f, -120.0f, 120.0f};
  for (int p = 0; p < 3; ++p) {
    EXPECT_FLOAT_EQ(s.voltages[p].mag, 63.5f);
    EXPECT_NEAR(s.voltages[p].ang, angles[p], 1e-4);
    EXPECT_FLOAT_EQ(s.currents[p].mag, 0.0f);
  }
}

// The constant-current model by its formulas, evaluated here (complex, double): the fault
// current I lags the loop's EMF by the loop impedance's angle, the voltages are the drops
// (E: the EMF of a phase, Zl = multiple x Zd, KL the earth factor; reverse turns every
// current by 180 degrees). Types 2..4 phase-earth, 5..7 phase-phase, 11 three-phase.
struct HandSet {
  std::complex<double> u[3], i[3];
};
HandSet constant_current_set(int type, int direction, double e, double isc, std::complex<double> zl,
                             std::complex<double> kl) {
  using C = std::complex<double>;
  const double rad = 3.14159265358979323846 / 180.0;
  const C emf[3] = {std::polar(e, 0.0), std::polar(e, -120 * rad), std::polar(e, 120 * rad)};
  HandSet h{};
  for (int p = 0; p < 3; ++p) h.u[p] = emf[p];
  if (type >= 2 && type <= 4) {
    // Ix = I / (Ex - arg Zl(1+KL)), Ux = I |Zl(1+KL)| / Ex.
    const int x = type - 2;
    const C zf = zl * (1.0 + kl);
    h.i[x] = std::polar(isc, std::arg(emf[x]) - std::arg(zf));
    h.u[x] = std::polar(isc * std::abs(zf), std::arg(emf[x]));
  } else if (type >= 5 && type <= 7) {
    // Ip = I / (arg(Ep - Eq) - arg Zl), Iq = -Ip, Up,q = (Ep + Eq)/2 +- Ip Zl.
    const int p = type - 5, q = (p + 1) % 3;
    const C ip = std::polar(isc, std::arg(emf[p] - emf[q]) - std::arg(zl));
    h.i[p] = ip;
    h.i[q] = -ip;
    h.u[p] = (emf[p] + emf[q]) / 2.0 + ip * zl;
    h.u[q] = (emf[p] + emf[q]) / 2.0 - ip * zl;
  } else if (type == 11) {
    for (int x = 0; x < 3; ++x) {
      h.i[x] = std::polar(isc, std::arg(emf[x]) - std::arg(zl));
      h.u[x] = std::polar(isc * std::abs(zl), std::arg(emf[x]));
    }
  }
  if (direction == 1)
    for (auto& c : h.i) c = -c;
  return h;
}

TEST_F(Model, EveryFaultMatchesTheFaultModelWithinOneTurn) {
  // Every type, model and direction with a Zd angle that drives the computed angles past
  // a full turn; the constant-current states against the formulas.
  for (int16_t model = 0; model <= 2; ++model)
    for (int16_t type = 2; type <= 11; ++type)
      for (int16_t direction = 0; direction <= 1; ++direction)
        for (float zd_angle : {355.0f, -355.0f, 90.0f}) {
          state_sequence.model.fault_model = model;
          SeqState& s = state_sequence.states[1];
          s.type = type;
          s.direction = direction;
          s.zd = {1.5f, zd_angle};
          seq_compute_state(1);
          const ModelSettings& m = state_sequence.model;
          const bool by_hand = model == 2 && (type <= 7 || type == 11);
          const HandSet h = constant_current_set(
              type, direction, m.rated_voltage, s.isc,
              std::polar(1.5 * s.multiple, zd_angle * 3.14159265358979323846 / 180.0),
              {m.kl.re, m.kl.im});
          for (int p = 0; p < 3; ++p) {
            for (const Phasor* ph : {&s.voltages[p], &s.currents[p]}) {
              EXPECT_GT(ph->ang, -360.0f) << type << " " << model;
              EXPECT_LT(ph->ang, 360.0f) << type << " " << model;
              EXPECT_TRUE(std::isfinite(ph->mag));
            }
            if (!by_hand) continue;
            const Phasor* got[2] = {&s.voltages[p], &s.currents[p]};
            const std::complex<double> want[2] = {h.u[p], h.i[p]};
            for (int k = 0; k < 2; ++k) {
              SCOPED_TRACE(testing::Message()
                           << "type " << type << " direction " << direction << " Zd angle "
                           << zd_angle << " phase " << p << (k ? " current" : " voltage"));
              EXPECT_NEAR(got[k]->mag, std::abs(want[k]), 1e-3);
              if (std::abs(want[k]) > 1e-3) {
                EXPECT_NEAR(
                    std::remainder(got[k]->ang - std::arg(want[k]) * 180 / 3.14159265358979323846,
                                   360.0),
                    0.0, 1e-2);
              }
            }
          }
        }
}

TEST_F(Model, TypedInStatesStayUntilTheirTypeChanges) {
  SeqState& s = state_sequence.states[2];
  s.type = SEQ_TYPE_ARBITRARY;
  s.voltages[0] = {12.5f, 33.0f};
  s.currents[2] = {7.0f, -45.0f};
  state_sequence.model.rated_voltage = 60.0f;
  seq_compute_all_states();
  EXPECT_FLOAT_EQ(s.voltages[0].mag, 12.5f);
  EXPECT_FLOAT_EQ(s.voltages[0].ang, 33.0f);
  EXPECT_FLOAT_EQ(s.currents[2].mag, 7.0f);
  s.type = SEQ_TYPE_AE;
  seq_compute_state(2);
  EXPECT_FLOAT_EQ(s.currents[0].mag, 5.0f);
  EXPECT_FLOAT_EQ(s.voltages[1].mag, 60.0f);
}

struct LimitCase {
  int16_t model;
  int state;
  int16_t type;
  float ua, ia;
  int expect_state, expect_kind;
};

TEST_F(Model, TheCheckNamesTheFirstStateAndTheLimit) {
  const LimitCase cases[] = {
      {2, 1, SEQ_TYPE_ARBITRARY, 80.0f, 0.0f, 1, 1},     // 80 V typed in
      {2, 3, SEQ_TYPE_ARBITRARY, 80.0f, 35.0f, 3, 2},    // both over: the current
      {2, 5, SEQ_TYPE_ARBITRARY, 0.0f, 30.5f, 5, 2},     // a state that time control skips
      {2, 1, SEQ_TYPE_ARBITRARY, 75.0f, 30.0f, -1, 0},   // at the limits
      {1, 1, SEQ_TYPE_ARBITRARY, 70.0f, 0.0f, -1, 0},    // typed in: 75 V with any model
      {1, 1, SEQ_TYPE_AE, 70.0f, 0.0f, 1, 1},            // a fault: the rated voltage
      {0, 1, SEQ_TYPE_AE, 70.0f, 0.0f, -1, 0},           // constant Zs: 75 V
      {2, 6, SEQ_TYPE_ARBITRARY, NAN, 0.0f, 6, 1},       // not a number is never within
  };
  for (const LimitCase& c : cases) {
    seq_default_sequence();
    state_sequence.model.fault_model = c.model;
    SeqState& s = state_sequence.states[size_t(c.state)];
    s.type = c.type;
    s.duration = 0.0f;
    s.voltages[0].mag = c.ua;
    s.currents[0].mag = c.ia;
    int kind = 0;
    EXPECT_EQ(seq_limit_fault(&kind), c.expect_state) << c.state << " " << c.ua << " " << c.ia;
    if (c.expect_state >= 0) {
      EXPECT_EQ(kind, c.expect_kind) << c.state;
    }
    EXPECT_EQ(seq_check_states(), c.expect_state >= 0 ? 3 : 0);
  }
}

TEST_F(Model, LimitMessagesNameTheState) {
  char text[160];
  seq_limit_message(0, 1, "状态 2", text, sizeof text);
  EXPECT_STREQ(text, "提示：状态 2 计算出的短路电压越限, 请减小减小电源阻抗Zs!");
  seq_limit_message(1, 2, "起始态", text, sizeof text);
  EXPECT_STREQ(text, "提示：起始态 计算出的短路电流太大, 请减小短路电压, 或增大短路阻抗Zl!");
  seq_limit_message(2, 2, "结束态", text, sizeof text);
  EXPECT_STREQ(text, "提示：结束态 短路电流太大, 请减小短路电流!");
}

TEST_F(Model, PreviewDurationsInKeyControl) {
  state_sequence.control_mode = CONTROL_BY_KEY;
  state_sequence.states[3].outputs[2].time = 0.25f;
  const auto d = seq_file_durations(true);
  EXPECT_FLOAT_EQ(d[1], 0.1f);
  EXPECT_FLOAT_EQ(d[2], 0.745f);
  EXPECT_FLOAT_EQ(d[3], 0.35f);
  EXPECT_FLOAT_EQ(d[5], 0.1f);
  // A saved run: the times spent between the entries.
  state_entry_times = {0.0f, 1.0f, 1.5f, 3.5f, 4.0f, 4.25f, 5.0f, 0.0f};
  const auto run = seq_file_durations(false);
  EXPECT_FLOAT_EQ(run[1], 0.5f);
  EXPECT_FLOAT_EQ(run[2], 2.0f);
  EXPECT_FLOAT_EQ(run[5], 0.75f);
  EXPECT_FLOAT_EQ(run[6], 0.0f);
}

}   // namespace
