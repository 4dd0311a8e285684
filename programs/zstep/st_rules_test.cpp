// The rules where a run on the bench would not show a fault clearly: the timer routine's
// trips, reclose and end tick by tick against a contact device of our own, the scales of
// the curve window, the curve file read back, and the item panel's vector lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "pc/ports.h"
#include "item_port_test_set.h"
#include "st.h"

namespace {

void defaults() {
  item_settings = ItemSettings{};
  step_default_settings();
  update_item_input_enables();
  build_prefault_set();
  build_item_list();
}

// The test set's status port: contacts A, B, C, R of input group 0 as set by the test;
// group 1 always open.
struct ContactDevice : pc::PortDevice {
  bool closed[4] = {false, false, false, false};
  uint8_t latch = 0;
  uint8_t read(uint16_t port) override {
    if (port != 0x379) return 0xFF;
    uint8_t s = 0x38;   // A, B, C open (bits read 1), R open (bit 7 reads 0)
    if ((latch & 1) == 0) {
      if (closed[0]) s &= uint8_t(~0x08);
      if (closed[1]) s &= uint8_t(~0x10);
      if (closed[2]) s &= uint8_t(~0x20);
      if (closed[3]) s |= 0x80;
    }
    return s;
  }
  void write(uint16_t port, uint8_t value) override {
    if (port == 0x378) latch = value;
  }
};

class StepTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    defaults();
    install_item_program(step_program);
    pc::register_device(0x378, 0x37A, &device_);
    lpt_ports = LptPorts{0x378, 0x379, 0x37A};
    compute_tick_period_ms();
    item_settings.control.time_limit = 1.0f;
    // Item 1: A-E at 0.70 x Z1.
    compute_zone_item_fault(1);
    fault_output_set = computed_set;
    inception_ref_angle = item_reference_angle(0);
    output_seconds = 0;
    output_ticks = 0;
    input_group = 0;
    item_state = ITEM_PREFAULT;
    fault_requested = 0;
    inception_ticks = 0;
    reclose_armed = 0;
    first_trip_time = -10.0f;
    item_trip_times.fill(NOT_MEASURED);
    output_enabled = 1;
    sequence_enabled = 1;
    for (int k = 0; k < 4; ++k) step_timer_isr();
    fault_requested = 1;
    for (int k = 0; k < 200 && item_state == ITEM_PREFAULT; ++k) step_timer_isr();
    ASSERT_EQ(int(item_state), ITEM_FAULT);
  }
  void TearDown() override {
    output_enabled = 0;
    sequence_enabled = 0;
    fault_requested = 0;
    pc::unregister_device(&device_);
  }
  // Ticks until `cond` holds (at most `limit`); the number run.
  template <typename F>
  int run_until(F cond, int limit) {
    int n = 0;
    while (!cond() && n < limit) {
      step_timer_isr();
      ++n;
    }
    return n;
  }
  void run_ms(double ms) {
    const int ticks = int(ms / tick_period_ms);
    for (int k = 0; k < ticks; ++k) step_timer_isr();
  }
  float ms_now() const { return float(double(inception_ticks) * tick_period_ms); }
  ContactDevice device_;
};

TEST_F(StepTimer, OwnPhaseTripOpensOnlyThatPhase) {
  run_ms(30.0);
  device_.closed[1] = true;   // B
  run_until([] { return item_trip_times[ITEM_TRIP_B] >= 0.0f; }, 4);
  ASSERT_GE(item_trip_times[ITEM_TRIP_B], 0.0f);
  EXPECT_NEAR(item_trip_times[ITEM_TRIP_B], ms_now(), 1e-3);
  // Opened in the tick it was seen: no current, the pre-fault voltage (PT on the bus side).
  EXPECT_EQ(fault_output_set.currents[1].mag, 0.0f);
  EXPECT_EQ(fault_output_set.voltages[1].mag, prefault_set.voltages[1].mag);
  EXPECT_EQ(fault_output_set.currents[0].mag, computed_set.currents[0].mag);
  run_until([] { return item_state == ITEM_END; }, 5000);
  EXPECT_EQ(int(item_state), ITEM_END);
  EXPECT_EQ(item_trip_times[ITEM_TRIP_A], NOT_MEASURED);
  EXPECT_EQ(item_trip_times[ITEM_TRIP_C], NOT_MEASURED);
  EXPECT_EQ(item_trip_times[ITEM_RECLOSE], NOT_MEASURED);
  // Every item lasts the fault time limit.
  EXPECT_NEAR(ms_now(), 1000.0, tick_period_ms);
  EXPECT_EQ(int(fault_requested), 0);
}

TEST_F(StepTimer, ThreePhaseTripContactTimesAndOpensAllPhases) {
  item_settings.contacts.contact_mode = {CONTACT_THREE_PHASE, CONTACT_OFF, CONTACT_OFF, 1};
  update_item_input_enables();
  run_ms(20.0);
  device_.closed[0] = true;
  run_until([] { return item_trip_times[ITEM_TRIP_A] >= 0.0f; }, 4);
  EXPECT_EQ(item_trip_times[ITEM_TRIP_A], item_trip_times[ITEM_TRIP_B]);
  EXPECT_EQ(item_trip_times[ITEM_TRIP_A], item_trip_times[ITEM_TRIP_C]);
  EXPECT_EQ(first_trip_time, item_trip_times[ITEM_TRIP_A]);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(fault_output_set.currents[p].mag, 0.0f) << p;
}

TEST_F(StepTimer, RecloseCountsOnlyAfterTheHoldAndGivesThePrefaultOutputBack) {
  run_ms(20.0);
  device_.closed[0] = true;
  run_until([] { return item_trip_times[ITEM_TRIP_A] >= 0.0f; }, 4);
  const float trip = item_trip_times[ITEM_TRIP_A];
  // R closes 50 ms after the trip and stays closed past the 100 ms hold: not timed.
  run_ms(50.0);
  device_.closed[3] = true;
  run_until([trip, this] { return ms_now() - trip >= 120.0f; }, 1000);
  EXPECT_EQ(int(reclose_armed), 1);
  EXPECT_EQ(item_trip_times[ITEM_RECLOSE], NOT_MEASURED);
  EXPECT_EQ(int(item_state), ITEM_FAULT);
  // It counts when it changes again.
  device_.closed[3] = false;
  run_until([] { return item_trip_times[ITEM_RECLOSE] >= 0.0f; }, 4);
  EXPECT_NEAR(item_trip_times[ITEM_RECLOSE], ms_now(), 1e-3);
  EXPECT_EQ(int(item_state), ITEM_RECLOSED);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(fault_output_set.currents[p].mag, prefault_set.currents[p].mag);
    EXPECT_EQ(fault_output_set.voltages[p].mag, prefault_set.voltages[p].mag);
  }
  // A trip contact after the reclose is not timed.
  device_.closed[1] = true;
  run_until([] { return item_state == ITEM_END; }, 5000);
  EXPECT_EQ(item_trip_times[ITEM_TRIP_B], NOT_MEASURED);
}

TEST_F(StepTimer, RecloseInputOffNeverTimesAReclose) {
  item_settings.contacts.contact_mode[3] = 0;
  update_item_input_enables();
  run_ms(20.0);
  device_.closed[0] = true;
  run_ms(200.0);
  device_.closed[3] = true;
  run_until([] { return item_state == ITEM_END; }, 5000);
  EXPECT_EQ(int(item_state), ITEM_END);
  EXPECT_EQ(item_trip_times[ITEM_RECLOSE], NOT_MEASURED);
}

// Whichever of A, B, C is the three-phase trip contact, the three phase currents go to
// zero in the same frame of the test set.
TEST(StepTimerThreePhase, OpensAllThreePhasesInTheSameFrame) {
  for (int contact = 0; contact < 3; ++contact) {
    defaults();
    install_item_program(step_program);
    item_test::PortTestSet bench_set;
    compute_tick_period_ms();
    item_settings.control.time_limit = 1.0f;
    item_settings.contacts.contact_mode = {CONTACT_OFF, CONTACT_OFF, CONTACT_OFF, 1};
    item_settings.contacts.contact_mode[size_t(contact)] = CONTACT_THREE_PHASE;
    update_item_input_enables();
    // An ABC fault of 5 A in every phase.
    fault_output_set = prefault_set;
    for (int p = 0; p < 3; ++p) fault_output_set.currents[size_t(p)] = {5.0f, -90.0f - 120.0f * p};
    inception_ref_angle = 0.0f;
    output_seconds = 0;
    output_ticks = 0;
    item_state = ITEM_PREFAULT;
    inception_ticks = 0;
    reclose_armed = 0;
    first_trip_time = -10.0f;
    item_trip_times.fill(NOT_MEASURED);
    output_enabled = 1;
    sequence_enabled = 1;
    for (int k = 0; k < 4; ++k) step_timer_isr();
    fault_requested = 1;
    for (int k = 0; k < 200 && item_state == ITEM_PREFAULT; ++k) step_timer_isr();
    ASSERT_EQ(int(item_state), ITEM_FAULT);
    for (int k = 0; k < 40; ++k) step_timer_isr();
    bench_set.close(contact);
    for (int k = 0; k < 40; ++k) step_timer_isr();
    output_enabled = 0;
    sequence_enabled = 0;
    fault_requested = 0;

    const auto frames = bench_set.set.frames();
    const long a = item_test::PortTestSet::zero_from(frames, CH_IA);
    // Opened within the 40 frames after the contact closed.
    ASSERT_GE(a, long(frames.size()) - 40) << "contact " << contact << ": phase A open";
    EXPECT_EQ(item_test::PortTestSet::zero_from(frames, CH_IB), a) << "contact " << contact;
    EXPECT_EQ(item_test::PortTestSet::zero_from(frames, CH_IC), a) << "contact " << contact;
    EXPECT_EQ(item_trip_times[0], item_trip_times[2]) << "contact " << contact;
  }
}

// ---- curve scales ---------------------------------------------------------------------------

TEST(CurveScales, TimeAndImpedanceScales) {
  defaults();
  struct Row {
    float latest;   // latest trip of the rows, NOT_MEASURED: none
    float tmax;
  } table[] = {{908.0f, 1000.0f}, {2000.0f, 2200.0f}, {NOT_MEASURED, 1000.0f}};
  for (const Row& r : table) {
    completed_items = 2;
    item_results[1].values = {20.0f, NOT_MEASURED, NOT_MEASURED, 600.0f, 0.7f};
    item_results[2].values = {NOT_MEASURED, r.latest, NOT_MEASURED, NOT_MEASURED, 1.05f};
    const CurveScales s = step_curve_scales();
    EXPECT_FLOAT_EQ(s.tmax, r.tmax) << r.latest;
    EXPECT_EQ(s.tmin, 0.0f);
    // The default reaches 1, 3, 11, 11 ohm: 0 .. 11 + 11 / 9.
    EXPECT_EQ(s.zmin, 0.0f);
    EXPECT_NEAR(s.zmax, 12.2222f, 1e-3);
  }
  // Only reaches far from zero: the lower end stays above it.
  for (auto& z : item_settings.zones.phase) z.mag = 10.0f;
  for (auto& z : item_settings.zones.earth) z.mag = 18.0f;
  completed_items = 0;
  CurveScales s = step_curve_scales();
  EXPECT_FLOAT_EQ(s.zmin, 9.0f);
  EXPECT_FLOAT_EQ(s.zmax, 18.0f + 1.0f);
  EXPECT_EQ(curve_x(s, 9.0f), 170);
  EXPECT_EQ(curve_x(s, 19.0f), 490);
  EXPECT_EQ(curve_y(s, 0.0f), 330);
  EXPECT_EQ(curve_y(s, 1000.0f), 140);
  // Every impedance the same still gives a span.
  for (auto& z : item_settings.zones.phase) z.mag = 5.0f;
  for (auto& z : item_settings.zones.earth) z.mag = 5.0f;
  s = step_curve_scales();
  EXPECT_GT(s.zmax, s.zmin);
}

// ---- curve file -----------------------------------------------------------------------------

class CurveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    defaults();
    std::filesystem::create_directories("REPORT");
  }
  // Each test its own file: the tests of this directory run in parallel.
  void TearDown() override { std::filesystem::remove(std::string("REPORT/") + name()); }
  static std::string name() {
    return std::string("st-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           ".dfg";
  }
  static std::string dos() { return "REPORT\\" + name(); }
  static void write(const std::string& text) {
    FILE* f = std::fopen(("REPORT/" + name()).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
};

TEST_F(CurveFile, RoundTripOfTheResults) {
  completed_items = 3;
  item_results[1].values = {20.5f, NOT_MEASURED, NOT_MEASURED, 641.25f, 0.7f};
  item_results[2].values = {820.75f, 820.75f, 820.75f, NOT_MEASURED, 2.85f};
  item_results[3].values = {NOT_MEASURED, NOT_MEASURED, NOT_MEASURED, NOT_MEASURED, 11.55f};
  item_settings.zones.earth[2].mag = 12.5f;
  std::snprintf(device_number, sizeof device_number, "%s", "R-17");
  ASSERT_TRUE(step_write_curve_file(dos().c_str()));
  const auto rows = item_results;
  completed_items = 0;
  item_results = {};
  item_settings.zones.earth[2].mag = 1.0f;
  char device[64] = "", when[64] = "";
  ASSERT_TRUE(step_read_curve_file(dos().c_str(), device, when, sizeof device));
  EXPECT_EQ(completed_items, 3);
  for (int n = 1; n <= 3; ++n)
    for (int k = 0; k < 5; ++k)
      EXPECT_FLOAT_EQ(item_results[size_t(n)].values[size_t(k)], rows[size_t(n)].values[size_t(k)]);
  EXPECT_FLOAT_EQ(item_settings.zones.earth[2].mag, 12.5f);
  EXPECT_STREQ(device, "设备编号：R-17 ");
}

TEST_F(CurveFile, DamagedFilesChangeNothing) {
  const std::string head =
      "qa-st\n设备编号： \n测试时间：2025年 1月 1日 8时 0分\n"
      "1\n1\n3\n3\n11\n11\n11\n11\n";
  const std::string cases[] = {
      "other\n" + head.substr(6) + "0\n",           // not a curve file
      head + "115\n",                               // more rows than the table holds
      head + "-1\n",                                // a negative count
      head + "2\n1\n2\n3\n4\n5\n1\n2\n3\n",         // rows cut short
      head + "1\n1\nnan\n3\n4\n5\n",                // a value that is not a number
      head.substr(0, head.size() - 3) + "x\n0\n",   // a zone that is not a number
  };
  for (const std::string& c : cases) {
    completed_items = 4;
    item_results[1].values = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    item_settings.zones.phase[0].mag = 7.0f;
    write(c);
    EXPECT_FALSE(step_read_curve_file(dos().c_str(), nullptr, nullptr, 0)) << c;
    EXPECT_EQ(completed_items, 4) << c;
    EXPECT_EQ(item_results[1].values[0], 1.0f) << c;
    EXPECT_EQ(item_settings.zones.phase[0].mag, 7.0f) << c;
  }
  write(head + "0\n");
  EXPECT_TRUE(step_read_curve_file(dos().c_str(), nullptr, nullptr, 0));
  EXPECT_EQ(completed_items, 0);
}

// ---- item panel ------------------------------------------------------------------------------

TEST(ItemPanel, VectorLengthsOfTheDiagram) {
  struct Row {
    float magnitude, full_scale;
    int length;
  } table[] = {{75.0f, 75.0f, 35}, {90.0f, 75.0f, 37}, {76.0f, 75.0f, 35}, {37.5f, 75.0f, 17},
               {0.0f, 30.0f, 0},   {30.0f, 30.0f, 35}, {31.0f, 30.0f, 37}, {NAN, 75.0f, 37}};
  for (const Row& r : table)
    EXPECT_EQ(item_panel_vector_length(r.magnitude, r.full_scale), r.length) << r.magnitude;
}

TEST(ItemPanel, TitleNumbersTheItems) {
  defaults();
  for (auto& p : item_settings.test_points) p.enabled = 1;
  for (auto& f : item_settings.fault_choices) f.selected = 1;
  build_item_list();
  ASSERT_EQ(item_count, 112);
  char title[160];
  step_panel_title(112, title, sizeof title);
  EXPECT_STREQ(title, " (112/112) 测试项目：Z=1.05＊Z(4)， 三相短路");
  step_panel_title(9, title, sizeof title);
  EXPECT_STREQ(title, " (  9/112) 测试项目：Z=0.95＊Z(1)， Ｂ相接地");
}

}   // namespace
