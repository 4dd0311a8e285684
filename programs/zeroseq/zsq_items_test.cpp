// The rules of the zero-sequence items where a run on the bench would not show a fault
// clearly: the item list, the spreading of the fault current over the outputs and the
// channel words the timer routine makes of it, the opening of a tripped phase, the
// checks before a run and the stage judgement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "satsync.h"
#include "zseq.h"

namespace {

void defaults() {
  item_settings = ItemSettings{};
  zseq_settings = ZeroSeqSettings{};
  zseq_default_settings();
  enable_contacts = &item_settings.contacts;
  build_prefault_set();
  zseq_build_item_list();
}

TEST(ZseqItems, DefaultsGiveEighteenItemsPointsOuterFaultsInner) {
  defaults();
  ASSERT_EQ(item_count, 18);
  // Points 1 (1.05 x I1), 3 (0.95 x I1), 5, 7, 9, 11; faults A-E, B-E, C-E each.
  const int points[6] = {1, 3, 5, 7, 9, 11};
  for (int n = 1; n <= 18; ++n) {
    EXPECT_EQ(test_items[size_t(n)].point, points[(n - 1) / 3]) << n;
    EXPECT_EQ(test_items[size_t(n)].fault, (n - 1) % 3) << n;
  }
  EXPECT_FLOAT_EQ(zseq_item_current(1), 15.75f);
  EXPECT_FLOAT_EQ(zseq_item_current(4), 14.25f);
  EXPECT_FLOAT_EQ(zseq_item_current(18), 4.75f);
  EXPECT_EQ(zseq_item_stage(18), 2);
  // All points and faults: 48 items; faults beyond C-E never enter the list.
  for (auto& p : item_settings.test_points) p.enabled = 1;
  for (auto& f : item_settings.fault_choices) f.selected = 1;
  zseq_build_item_list();
  EXPECT_EQ(item_count, 48);
  for (int n = 1; n <= 48; ++n) EXPECT_LT(test_items[size_t(n)].fault, 3) << n;
  item_settings.fault_choices[1].selected = 0;
  item_settings.test_points[0].enabled = 2;   // only a flag of exactly 1 counts
  zseq_build_item_list();
  EXPECT_EQ(item_count, 30);
}

struct SpreadCase {
  int16_t mode;
  int fault;
  std::array<float, 3> share;   // each output's part of the fault current
};

class Spread : public ::testing::TestWithParam<SpreadCase> {};

// The fault current on the outputs of a mode, and the words the timer routine sends.
TEST_P(Spread, OutputsCarryTheirPartOfTheFaultCurrent) {
  const SpreadCase c = GetParam();
  defaults();
  zseq_settings.output_mode = c.mode;
  // Item 1 + fault: point 1 at 1.05 x 15 A.
  const int16_t n = int16_t(1 + c.fault);
  zseq_compute_item_fault(n);
  const OutputSet spread = computed_set;
  zseq_settings.output_mode = OUTPUT_FAULTED_PHASE;
  zseq_compute_item_fault(n);
  const OutputSet single = computed_set;
  const Phasor fault = single.currents[c.fault];
  EXPECT_NEAR(fault.mag, 15.75f, 1e-4);
  for (int p = 0; p < 3; ++p) {
    EXPECT_NEAR(spread.currents[p].mag, fault.mag * c.share[size_t(p)], 1e-4) << "phase " << p;
    if (c.share[size_t(p)] > 0) {
      EXPECT_FLOAT_EQ(spread.currents[p].ang, fault.ang) << p;
    }
    // The voltages are the fault's: the faulted phase keeps its fault voltage.
    EXPECT_FLOAT_EQ(spread.voltages[p].mag, single.voltages[p].mag) << p;
    EXPECT_FLOAT_EQ(spread.voltages[p].ang, single.voltages[p].ang) << p;
  }
  EXPECT_LT(spread.voltages[c.fault].mag, 57.0f);

  // One cycle of the timer routine in the fault state: the peak of each current word.
  compute_tick_period_ms();
  zseq_settings.output_mode = c.mode;
  zseq_compute_item_fault(n);
  fault_output_set = computed_set;
  item_state = ITEM_FAULT;
  sequence_enabled = 0;   // the state machine stands still, the output goes on
  output_enabled = 1;
  std::array<int, 3> peak{0, 0, 0};
  for (int k = 0; k < 80; ++k) {
    item_timer_isr();
    for (int p = 0; p < 3; ++p)
      peak[size_t(p)] = std::max(peak[size_t(p)], std::abs(int(sample_frame[CH_IA + p]) - 0x8000));
  }
  output_enabled = 0;
  item_state = ITEM_PREFAULT;
  for (int p = 0; p < 3; ++p) {
    const double amperes = peak[size_t(p)] * 30.0 / 32767.0;
    EXPECT_NEAR(amperes, 15.75 * c.share[size_t(p)], 0.2) << "channel of phase " << p;
  }
}

constexpr float H = 0.5f, T = 1.0f / 3.0f;
INSTANTIATE_TEST_SUITE_P(Modes, Spread,
                         ::testing::Values(SpreadCase{OUTPUT_FAULTED_PHASE, 0, {1, 0, 0}},
                                           SpreadCase{OUTPUT_FAULTED_PHASE, 2, {0, 0, 1}},
                                           SpreadCase{OUTPUT_AB_PARALLEL, 0, {H, H, 0}},
                                           SpreadCase{OUTPUT_AB_PARALLEL, 2, {H, H, 0}},
                                           SpreadCase{OUTPUT_BC_PARALLEL, 0, {0, H, H}},
                                           SpreadCase{OUTPUT_CA_PARALLEL, 1, {H, 0, H}},
                                           SpreadCase{OUTPUT_ABC_PARALLEL, 1, {T, T, T}}));

struct OpenCase {
  int16_t mode;
  int tripped;
  std::array<bool, 3> opened;
};

class OpenPhase : public ::testing::TestWithParam<OpenCase> {};

// A trip opens every output that carries the fault current, whichever phase tripped.
TEST_P(OpenPhase, TripOpensTheOutputsOfTheMode) {
  const OpenCase c = GetParam();
  for (int16_t pt : {int16_t(0), int16_t(1)}) {
    defaults();
    for (auto& f : item_settings.fault_choices) f.selected = 0;
    item_settings.fault_choices[0].selected = 1;   // A-E only
    zseq_build_item_list();
    zseq_settings.output_mode = c.mode;
    item_settings.control.pt_position = pt;
    zseq_compute_item_fault(1);
    fault_output_set = computed_set;
    // Give every output a current, so an opening shows on each.
    for (int p = 0; p < 3; ++p) fault_output_set.currents[p].mag = 5.0f;
    fault_output_set.voltages[c.tripped] = {20.0f, 33.0f};
    zseq_open_phase(c.tripped);
    for (int p = 0; p < 3; ++p)
      EXPECT_EQ(fault_output_set.currents[p].mag == 0.0f, c.opened[size_t(p)]) << "phase " << p;
    const Phasor u = fault_output_set.voltages[c.tripped];
    if (pt == 0) {
      EXPECT_FLOAT_EQ(u.mag, prefault_set.voltages[c.tripped].mag);
      EXPECT_FLOAT_EQ(u.ang, prefault_set.voltages[c.tripped].ang);
    } else {
      EXPECT_FLOAT_EQ(u.mag, 0.0f);
    }
    // Ux (+3U0) follows the voltages after the opening.
    const Phasor ux = item_ux_of(fault_output_set.voltages, Phasor{});
    EXPECT_NEAR(fault_output_set.ux.mag, ux.mag, 1e-4);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, OpenPhase,
                         ::testing::Values(OpenCase{OUTPUT_FAULTED_PHASE, 1, {false, true, false}},
                                           OpenCase{OUTPUT_AB_PARALLEL, 0, {true, true, false}},
                                           OpenCase{OUTPUT_AB_PARALLEL, 2, {true, true, false}},
                                           OpenCase{OUTPUT_BC_PARALLEL, 0, {false, true, true}},
                                           OpenCase{OUTPUT_CA_PARALLEL, 1, {true, false, true}},
                                           OpenCase{OUTPUT_ABC_PARALLEL, 2, {true, true, true}}));

// The check's result codes (its hints are checked on the bench).
TEST(ZseqCheck, TimesContactsAndOutputLimits) {
  struct Row {
    const char* what;
    void (*change)();
    int16_t result;
  } table[] = {
      {"defaults", [] {}, 0},
      {"T1 = T2", [] { zseq_settings.stage_times[1] = 0.0f; }, 1},
      {"T4 = T3", [] { zseq_settings.stage_times[3] = 1.6f; }, 1},
      {"A, B, C off, R on",
       [] {
         for (int p = 0; p < 3; ++p) item_settings.contacts.contact_mode[size_t(p)] = CONTACT_OFF;
       },
       1},
      {"40 A on one output",
       [] {
         zseq_settings.stage_currents[0] = 20.0f;
         item_settings.test_points[1].multiple = 2.0f;
         zseq_settings.zl.mag = 0.5f;
       },
       3},
      {"40 A on two outputs",
       [] {
         zseq_settings.stage_currents[0] = 20.0f;
         item_settings.test_points[1].multiple = 2.0f;
         zseq_settings.output_mode = OUTPUT_CA_PARALLEL;
         zseq_settings.zl.mag = 0.5f;   // 40 A x 0.5 ohm x 1.67 = 33 V
       },
       0},
      {"90 A on three outputs",
       [] {
         zseq_settings.stage_currents[0] = 45.0f;
         item_settings.test_points[1].multiple = 2.0f;
         zseq_settings.output_mode = OUTPUT_ABC_PARALLEL;
         zseq_settings.zl.mag = 0.3f;
       },
       0},
      {"fault voltage above rated", [] { zseq_settings.zl.mag = 10.0f; }, 3},
  };
  for (const Row& r : table) {
    defaults();
    r.change();
    update_input_enables();
    EXPECT_EQ(zseq_check_settings(), r.result) << r.what;
  }
}

TEST(ZseqJudgement, StageFromTheLastTrippedPhaseAgainstTheStageTimes) {
  defaults();
  struct Row {
    float a, b, c;
    int stage;
  } table[] = {
      {35.0f, NOT_MEASURED, NOT_MEASURED, 1},
      {900.0f, NOT_MEASURED, NOT_MEASURED, 2},
      {1599.9f, 1599.9f, 1599.9f, 2},
      {1600.0f, 1600.0f, 1600.0f, 3},
      {12000.0f, NOT_MEASURED, NOT_MEASURED, 4},
      {NOT_MEASURED, 30.0f, 950.0f, 2},
      {1700.0f, 950.0f, NOT_MEASURED, 2},
      {NOT_MEASURED, NOT_MEASURED, NOT_MEASURED, 0},
      {0.0f, NOT_MEASURED, NOT_MEASURED, 1},
  };
  for (const Row& r : table) {
    item_results[2].values = {r.a, r.b, r.c, 600.0f, NOT_MEASURED};
    EXPECT_EQ(zseq_judged_stage(2), r.stage) << r.a << " " << r.b << " " << r.c;
  }
  // A trip faster than T2 is stage I whatever T1 is.
  zseq_settings.stage_times[0] = 0.5f;
  item_results[2].values = {100.0f, NOT_MEASURED, NOT_MEASURED, NOT_MEASURED, NOT_MEASURED};
  EXPECT_EQ(zseq_judged_stage(2), 1);
}

// A vertical move on the model page in column 3 goes past the rows without one (the
// frame has already stepped the row and wrapped it).
TEST(ZseqPages, ColumnThreeMovesSkipRowsWithoutIt) {
  struct Row {
    int16_t page, row, column, move, row_after, column_after;
  } table[] = {
      {6, 6, 3, MOVE_DOWN, 7, 3}, {6, 6, 3, MOVE_UP, 5, 3},   {6, 1, 3, MOVE_DOWN, 4, 3},
      {6, 3, 3, MOVE_UP, 7, 3},   {6, 6, 2, MOVE_DOWN, 6, 2}, {2, 3, 5, MOVE_DOWN, 3, 5},
      {1, 6, 2, MOVE_UP, 6, 2},
  };
  for (const Row& r : table) {
    current_page = r.page;
    focus_row = r.row;
    focus_column = r.column;
    zseq_adjust_field_move(r.move);
    EXPECT_EQ(focus_row, r.row_after) << r.page << "/" << r.row << "/" << r.column;
    EXPECT_EQ(focus_column, r.column_after) << r.page << "/" << r.row << "/" << r.column;
  }
  EXPECT_EQ(zseq_page_columns(6, 4), 3);
  EXPECT_EQ(zseq_page_columns(6, 6), 2);
  EXPECT_EQ(zseq_page_columns(2, 8), 5);
  EXPECT_EQ(zseq_field_rect(1, 6, 2).x2, 208);
  EXPECT_EQ(zseq_field_rect(1, 5, 2).x2, 283);
  EXPECT_EQ(zseq_field_rect(1, 1, 1).x2, 113);
  EXPECT_EQ(zseq_field_rect(5, 5, 2).x2, 226);
}

}   // namespace
