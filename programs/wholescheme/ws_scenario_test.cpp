// qa-ws on the simulated bench: a scripted operator runs tests against the relay model
// and the tests check what the operator would check: the results page, the report, the
// curve file and the times the bench recorded.
//
// Times: the program times from the tick in which the fault starts; the bench records
// when the relay model saw the first fault sample ("start") and when a contact changed.
// The first fault sample goes out one tick after inception and the model steps it one
// period later; the program reads the trip contacts every second tick. A program time
// therefore lies 2 to 3 ticks after the bench's contact time minus its start; the time
// between two contacts of one input group is the bench's to within a tick.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "toolkit.h"
#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

#define NEED_PROGRAM()                                        \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-ws")) \
  GTEST_FAIL() << "qa-ws is not in " << bench::bench_dir()

std::vector<double> numbers_of(const std::vector<std::string>& lines, int first, int count) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(std::atof(lines.at(size_t(first - 1 + i)).c_str()));
  return out;
}

// The bench's contact time relative to its first relay start.
double bench_time(const bench::ScenarioResult& r, const std::string& contact, int nth = 0) {
  const auto start = log_times(r, "relay", "start cause=");
  const auto t = log_times(r, "testset", "input " + contact);
  if (start.empty() || int(t.size()) <= nth) return -1e9;
  return t[size_t(nth)] - start.front();
}

void expect_program_time(double program_ms, double bench_ms, const char* what) {
  EXPECT_GE(program_ms, bench_ms + 2 * TICK_MS - 0.01) << what;
  EXPECT_LE(program_ms, bench_ms + 3 * TICK_MS + 0.01) << what;
}

std::string result_text(double ms) {
  char text[32];
  if (ms < 0)
    std::snprintf(text, sizeof text, " ------");
  else
    std::snprintf(text, sizeof text, "%10.3f ms", ms);
  return text;
}

// Row r of the results page shows `ms`.
bool results_row_shows(const std::filesystem::path& png, int row, double ms, long* diff) {
  const bool derived = row == 6 || row == 7;
  const int y = 73 + 24 * (row - 1);
  const std::string text = result_text(ms);
  return area_shows(
      png, 101, y - 9, 286, y + 6, 9,
      [&] { draw_text(derived ? 161 : 121, y, 0, derived ? 0 : 4, text.c_str(), TEXT_SMALL); },
      diff);
}

// ---- the default test ------------------------------------------------------------------

class DefaultTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(bench::bench_dir() / "qa-ws")) return;
    run_ = new bench::ScenarioResult(run_ws(run_script({})));
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  void SetUp() override {
    NEED_PROGRAM();
    ASSERT_TRUE(run_);
    ASSERT_EQ(run_->exit_code, 0) << run_->err << run_->log_text;
    ASSERT_FALSE(run_->timed_out);
  }
  static bench::ScenarioResult* run_;
};
bench::ScenarioResult* DefaultTest::run_ = nullptr;

TEST_F(DefaultTest, RelayTripsPhaseAInZoneOneAndRecloses) {
  const auto& r = *run_;
  EXPECT_TRUE(r.log_contains("relay", "trip A zone=1 loop=AE")) << r.log_text;
  EXPECT_TRUE(r.log_contains("relay", "reclose shot=1"));
  // A permanent fault: after the reclose the relay trips all three phases.
  EXPECT_TRUE(r.log_contains("relay", "trip ABC sotf"));
  // The end of the time limit sounds the long tone before the question.
  EXPECT_TRUE(r.log_contains("tone", "500 10000")) << r.log_text;
}

TEST_F(DefaultTest, EndStateAsksBeforeEnding) {
  const auto png = run_->snapshot("end-question.png");
  EXPECT_TRUE(box_shows(png, "结束试验", "确认是否结束试验？"));
  EXPECT_TRUE(hint_shows(png, "提示：试验结束时间到, 测试装置输出空载状态  (PT位于母线侧)..."));
  // The long tone starts at the time limit (the bench logs a tone when it has ended).
  const auto end_tone = log_times(*run_, "tone", "500 10000");
  const auto start = log_times(*run_, "relay", "start cause=");
  ASSERT_EQ(end_tone.size(), 1u);
  ASSERT_FALSE(start.empty());
  EXPECT_NEAR(end_tone[0] - start.front(), 5000.0 + 10000.0, 2.0);
}

TEST_F(DefaultTest, LoadAndFaultFramesMatchTheRunStates) {
  // The load state is the rated voltage and no current; the fault state of an A-E fault
  // at 0.95 Zd with 5 A: Ua = 5 x 0.95 x (1 + 0.67) V. The curve file keeps both states.
  bool crlf = false;
  const auto dfg = lines_of(run_->read_file("REPORT/qa-ws-1.dfg"), &crlf);
  ASSERT_EQ(dfg.size(), 200u);
  const auto load = numbers_of(dfg, 20, 12);
  const auto fault = numbers_of(dfg, 32, 12);
  for (int p = 0; p < 3; ++p) {
    EXPECT_NEAR(load[size_t(4 * p)], 57.735, 0.001);
    EXPECT_NEAR(load[size_t(4 * p + 2)], 0.0, 0.001);
  }
  EXPECT_NEAR(fault[0], 5 * 0.95 * 1.67, 0.01);   // Ua
  EXPECT_NEAR(fault[2], 5.0, 0.001);              // Ia
  EXPECT_NEAR(fault[3], -90.0, 0.01);             // Ia lags Ea by the line angle
  EXPECT_NEAR(fault[4], 57.735, 0.001);           // Ub untouched
  EXPECT_NEAR(fault[6], 0.0, 0.001);              // Ib
}

TEST_F(DefaultTest, ResultsAgreeWithTheBench) {
  const auto& r = *run_;
  const auto dfg = lines_of(r.read_file("REPORT/qa-ws-1.dfg"));
  ASSERT_EQ(dfg.size(), 200u);
  const auto t = numbers_of(dfg, 98, 11);   // trips A B C, reclose, a b c, permanent, second
  expect_program_time(t[0], bench_time(r, "A closed"), "trip A");
  EXPECT_EQ(t[1], -1000.0);
  EXPECT_EQ(t[2], -1000.0);
  expect_program_time(t[3], bench_time(r, "R closed"), "reclose");
  // Same input group: the spans between contacts are the bench's within a tick.
  EXPECT_NEAR(t[3] - t[0], bench_time(r, "R closed") - bench_time(r, "A closed"), TICK_MS + 0.01);
  EXPECT_NEAR(t[7] - t[3], bench_time(r, "A closed", 1) - bench_time(r, "R closed"),
              TICK_MS + 0.01);
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(t[size_t(8 + p)], t[7], 0.001) << "second trip " << p;
  EXPECT_EQ(t[4], -1000.0);   // inputs a, b, c did not move
  // The test lasted its time limit.
  EXPECT_NEAR(std::atof(dfg[3].c_str()), 5.0, 1e-6);
}

TEST_F(DefaultTest, ResultsPageShowsTheTimes) {
  const auto& r = *run_;
  const auto dfg = lines_of(r.read_file("REPORT/qa-ws-1.dfg"));
  ASSERT_EQ(dfg.size(), 200u);
  const auto t = numbers_of(dfg, 98, 8);
  const double rows[10] = {t[0],        t[1],        t[2], t[3], t[7],
                           t[3] - t[0], t[7] - t[3], t[4], t[5], t[6]};
  for (int row = 1; row <= 10; ++row) {
    long diff = 0;
    EXPECT_TRUE(results_row_shows(r.snapshot("results.png"), row, float(rows[row - 1]), &diff))
        << "row " << row << ": " << diff << " pixels differ";
  }
}

TEST_F(DefaultTest, ReportHoldsTheRecord) {
  const auto& r = *run_;
  bool crlf = false;
  const auto rpt = lines_of(r.read_file("REPORT/qa-ws-1.rpt"), &crlf);
  EXPECT_TRUE(crlf);
  ASSERT_GE(rpt.size(), 20u);
  EXPECT_EQ(rpt[0], "");
  EXPECT_EQ(rpt[1],
            " ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************");
  EXPECT_EQ(rpt[4], "  设备编号： ");
  EXPECT_EQ(rpt[5], "  测试菜单：整组试验");
  EXPECT_EQ(rpt[7], "     整定阻抗：1.000∠90.000 欧");
  EXPECT_EQ(rpt[8], "         倍数：0.950 倍");
  EXPECT_EQ(rpt[10], "   **故障类型： Ａ相接地，正向故障，永久故障");
  EXPECT_EQ(rpt[11], "     直流分量： 不考虑直流分量");
  EXPECT_EQ(rpt[12], "     计算模型： 电流恒定，短路电流：5.000 A ");
  EXPECT_EQ(rpt[13], "   **故障转换： 无");

  const auto dfg = lines_of(r.read_file("REPORT/qa-ws-1.dfg"));
  ASSERT_EQ(dfg.size(), 200u);
  const auto t = numbers_of(dfg, 98, 8);
  char row[160];
  std::snprintf(row, sizeof row, "%-14s%s     %-8.2f  --------  --------  %-8.2f  %-8.2f",
                "  0.950欧", " Ａ相接地", t[0], t[3], t[7]);
  EXPECT_EQ(rpt[17], row);
  char line[64];
  std::snprintf(line, sizeof line, "重合闸延时: %10.3f ms", float(t[3]) - float(t[0]));
  char expect[96];
  std::snprintf(expect, sizeof expect, "%66s", line);
  EXPECT_EQ(rpt[18], expect);
  std::snprintf(line, sizeof line, "后加速时间: %10.3f ms", float(t[7]) - float(t[3]));
  std::snprintf(expect, sizeof expect, "%66s", line);
  EXPECT_EQ(rpt[19], expect);
}

TEST_F(DefaultTest, CurveFileLayout) {
  const auto& r = *run_;
  bool crlf = false;
  const auto dfg = lines_of(r.read_file("REPORT/qa-ws-1.dfg"), &crlf);
  ASSERT_EQ(dfg.size(), 200u);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(dfg[0], "plyr");
  EXPECT_EQ(dfg[1], "设备编号： ");
  EXPECT_EQ(dfg[6], "1");    // fault type A-E
  EXPECT_EQ(dfg[17], "2");   // constant-current model
  // Contact log of A: the state at the start, the trip, its drop, the second trip.
  const auto a = numbers_of(dfg, 109, 22);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 0.0);
  EXPECT_EQ(a[2], 1);
  const auto t = numbers_of(dfg, 98, 1);
  EXPECT_NEAR(a[3], t[0], TICK_MS + 0.01);   // stamped when the change happened
  EXPECT_EQ(a[4], 0);
  EXPECT_NEAR(a[5] - a[3], bench_time(r, "A open") - bench_time(r, "A closed"), TICK_MS + 0.01);
  EXPECT_EQ(a[10], 0);
  EXPECT_EQ(a[11], -1000.0);
  // Enables of A, B, C, R.
  for (int k = 196; k < 200; ++k) EXPECT_EQ(dfg[size_t(k)], "1");
}

}   // namespace
