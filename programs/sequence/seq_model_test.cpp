// The sequence model where a run on the bench would not show a fault clearly: the state
// computation over every type, model and direction (angles kept within one turn), typed-in
// states, and which state and limit the output check names.
#include <gtest/gtest.h>

#include <cmath>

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

TEST_F(Model, EveryFaultMatchesTheFaultModelWithinOneTurn) {
  // Against the fault functions themselves, with a Zd angle that drives the computed
  // angles past a full turn.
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
          PhaseSet u{}, i{};
          const ModelSettings& m = state_sequence.model;
          const float zl = 1.5f * s.multiple;
          if (type <= 4 && model == 2)
            fault_phase_earth_current(int16_t(type - 2), direction, m.rated_voltage, s.isc, zl,
                                      zd_angle, m.kl.re, m.kl.im, &u, &i);
          for (int p = 0; p < 3; ++p) {
            for (const Phasor* ph : {&s.voltages[p], &s.currents[p]}) {
              EXPECT_GT(ph->ang, -360.0f) << type << " " << model;
              EXPECT_LT(ph->ang, 360.0f) << type << " " << model;
              EXPECT_TRUE(std::isfinite(ph->mag));
            }
            if (type <= 4 && model == 2) {
              EXPECT_FLOAT_EQ(s.voltages[p].mag, u[p].mag);
              EXPECT_NEAR(std::remainder(s.voltages[p].ang - u[p].ang, 360.0f), 0.0f, 1e-3);
              EXPECT_NEAR(std::remainder(s.currents[p].ang - i[p].ang, 360.0f), 0.0f, 1e-3);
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
      {2, 1, SEQ_TYPE_ARBITRARY, 80.0f, 0.0f, 1, 1},    // 80 V typed in
      {2, 3, SEQ_TYPE_ARBITRARY, 80.0f, 35.0f, 3, 2},   // both over: the current
      {2, 5, SEQ_TYPE_ARBITRARY, 0.0f, 30.5f, 5, 2},    // a state that time control skips
      {2, 1, SEQ_TYPE_ARBITRARY, 75.0f, 30.0f, -1, 0},  // at the limits
      {1, 1, SEQ_TYPE_ARBITRARY, 70.0f, 0.0f, -1, 0},   // typed in: 75 V with any model
      {1, 1, SEQ_TYPE_AE, 70.0f, 0.0f, 1, 1},           // a fault: the rated voltage
      {0, 1, SEQ_TYPE_AE, 70.0f, 0.0f, -1, 0},          // constant Zs: 75 V
      {2, 6, SEQ_TYPE_ARBITRARY, NAN, 0.0f, 6, 1},      // not a number is never within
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

}  // namespace
