// qa-rcl on the simulated bench: a scripted operator runs the default test against the
// relay of relay-qa-rcl.ini (three reclose shots), and the tests check what the operator
// would check: every shot's times agree with the bench, the five results pages and the
// ten-row report hold them.
//
// Times: the program times from the tick in which the fault starts; the relay model logs
// the sample tick at which it saw the first fault sample ("start") and at which it closed
// a contact (its trips and recloses).
// The first fault sample goes out one tick after inception and the model steps it one
// period later; the program reads each input group every second tick. A program time
// therefore lies 2 to 3 ticks after the bench's contact time from its start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "rcl_scenario_support.h"
#include "toolkit.h"

using namespace rcl_test;
using ws_test::area_shows;
using ws_test::box_shows;
using ws_test::hint_shows;
using ws_test::lines_of;
using ws_test::log_times;

namespace {

#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-rcl")) \
  GTEST_FAIL() << "qa-rcl is not in " << bench::bench_dir()

void expect_program_time(double program_ms, double bench_ms, const std::string& what) {
  EXPECT_GE(program_ms, bench_ms + 2 * TICK_MS - 0.01) << what;
  EXPECT_LE(program_ms, bench_ms + 3 * TICK_MS + 0.01) << what;
}

// The default test and a save into the first dedicated report, then the results pages
// 1/5 .. 5/5 and back.
std::string default_script() {
  ws_test::RunScript s;
  s.after =
      "key PgDn\nwait 300ms\nsnapshot results-2.png\n"
      "key PgDn\nwait 300ms\nsnapshot results-3.png\n"
      "key PgDn\nwait 300ms\nsnapshot results-4.png\n"
      "key PgDn\nwait 300ms\nsnapshot results-5.png\n"
      "key PgDn\nwait 300ms\nsnapshot results-5-again.png\n"
      "key PgUp\nwait 300ms\nkey PgUp\nwait 300ms\nkey PgUp\nwait 300ms\nkey PgUp\nwait 300ms\n"
      "key PgUp\nwait 300ms\nsnapshot results-1-again.png\n";
  return ws_test::run_script(s);
}

class DefaultTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(bench::bench_dir() / "qa-rcl")) return;
    run_ = new bench::ScenarioResult(run_rcl(default_script()));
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

std::string page_text(double ms) {
  char text[32];
  if (ms < 0)
    std::snprintf(text, sizeof text, " ------");
  else
    std::snprintf(text, sizeof text, "%10.3f ms", ms);
  return text;
}

// Row `row` (1..10) of a results page shows `text` in its value field.
bool results_field_shows(const std::filesystem::path& png, int row, const std::string& text,
                         long* diff) {
  const int y1 = 63 + 24 * (row - 1);
  return area_shows(
      png, 95, y1, 280, y1 + 19, 7,
      [&] { draw_value_field(95, y1, 280, y1 + 19, text.c_str(), 0); }, diff);
}

TEST_F(DefaultTest, RelayRecloses3TimesThenLocksOut) {
  const auto& r = *run_;
  EXPECT_TRUE(r.log_contains("relay", "trip A zone=1 loop=AE")) << r.log_text;
  for (const char* e : {"reclose shot=1", "reclose shot=2", "reclose shot=3", "lockout"})
    EXPECT_TRUE(r.log_contains("relay", e)) << e;
  EXPECT_EQ(log_times(r, "relay", "trip ABC sotf").size(), 3u);
  // The end of the time limit sounds the long tone before the question.
  EXPECT_TRUE(r.log_contains("tone", "500 10000"));
  EXPECT_TRUE(box_shows(r.snapshot("end-question.png"), "结束试验", "确认是否结束试验？"));
}

TEST_F(DefaultTest, EveryShotAgreesWithTheBench) {
  const auto& r = *run_;
  const auto shots = report_shots(r.read_file("REPORT/qa-rcl-1.rpt"));
  ASSERT_EQ(shots.size(), 10u);
  const auto a = bench_times(r, 'A'), b = bench_times(r, 'B'), c = bench_times(r, 'C'),
             rc = bench_times(r, 'R');
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(b.size(), 3u);
  ASSERT_EQ(c.size(), 3u);
  ASSERT_EQ(rc.size(), 3u);
  // Shot 1: phase A alone, then the reclose.
  expect_program_time(shots[0][0], a[0], "shot 1 trip A");
  EXPECT_EQ(shots[0][1], -1);
  EXPECT_EQ(shots[0][2], -1);
  expect_program_time(shots[0][3], rc[0], "shot 1 reclose");
  // Shots 2 and 3: the three-pole trips onto the permanent fault and the recloses; shot 4
  // the final trip.
  for (int n = 2; n <= 4; ++n) {
    const std::string shot = "shot " + std::to_string(n);
    expect_program_time(shots[size_t(n - 1)][0], a[size_t(n - 1)], shot + " trip A");
    expect_program_time(shots[size_t(n - 1)][1], b[size_t(n - 2)], shot + " trip B");
    expect_program_time(shots[size_t(n - 1)][2], c[size_t(n - 2)], shot + " trip C");
    if (n < 4) expect_program_time(shots[size_t(n - 1)][3], rc[size_t(n - 1)], shot + " reclose");
  }
  EXPECT_EQ(shots[3][3], -1);
  for (size_t n = 4; n < 10; ++n)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(shots[n][size_t(k)], -1) << "row " << n + 1;
  // The dead times as the program measured them are the bench's within a tick.
  EXPECT_NEAR(shots[1][3] - shots[1][0], rc[1] - a[1], TICK_MS + 0.01);
  EXPECT_NEAR(shots[2][3] - shots[2][0], rc[2] - a[2], TICK_MS + 0.01);
}

TEST_F(DefaultTest, ResultsPagesShowTwoShotsEach) {
  const auto& r = *run_;
  const auto shots = report_shots(r.read_file("REPORT/qa-rcl-1.rpt"));
  ASSERT_EQ(shots.size(), 10u);
  const char* pages[5] = {"results.png", "results-2.png", "results-3.png", "results-4.png",
                          "results-5.png"};
  for (int page = 0; page < 5; ++page) {
    const auto png = r.snapshot(pages[page]);
    char title[64];
    std::snprintf(title, sizeof title, "       多次重合闸 -- 试验结果      %d/5", page + 1);
    EXPECT_TRUE(area_shows(png, 5, 33, 295, 52, 7, [&] {
      draw_titled_panel(5, 33, 295, 330, 9, 11, title);
    })) << pages[page];
    for (int k = 0; k < 2; ++k) {
      const auto& shot = shots[size_t(2 * page + k)];
      for (int c = 0; c < 4; ++c) {
        long diff = 0;
        const int row = 5 * k + 2 + c;
        EXPECT_TRUE(results_field_shows(png, row, page_text(shot[size_t(c)]), &diff))
            << pages[page] << " shot " << 2 * page + k + 1 << " column " << c << ": " << diff;
      }
    }
  }
  // PgDn on the last page and PgUp on the first stay where they are.
  EXPECT_TRUE(ws_test::same_area(r.snapshot("results-5.png"), r.snapshot("results-5-again.png"), 3,
                                 31, 297, 392));
  EXPECT_TRUE(ws_test::same_area(r.snapshot("results.png"), r.snapshot("results-1-again.png"), 3,
                                 31, 297, 392));
}

TEST_F(DefaultTest, ReportHoldsTheRecordAndTheTable) {
  const auto& r = *run_;
  bool crlf = false;
  const auto rpt = lines_of(r.read_file("REPORT/qa-rcl-1.rpt"), &crlf);
  EXPECT_TRUE(crlf);
  ASSERT_GE(rpt.size(), 29u);
  EXPECT_EQ(rpt[0], "");
  EXPECT_EQ(rpt[1],
            " ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************");
  EXPECT_EQ(rpt[4], "  设备编号： ");
  EXPECT_EQ(rpt[5], "  测试菜单：多次重合闸");
  EXPECT_EQ(rpt[7], "     整定阻抗：1.000∠90.000 欧");
  EXPECT_EQ(rpt[8], "         倍数：0.950 倍");
  EXPECT_EQ(rpt[9], "     负荷电流：0.000 A ，负荷功角：30.000°");
  EXPECT_EQ(rpt[10], "   **故障类型： Ａ相接地，正向故障，永久故障");
  EXPECT_EQ(rpt[11], "     直流分量： 不考虑直流分量");
  EXPECT_EQ(rpt[12], "     计算模型： 电流恒定，短路电流：5.000 A ");
  EXPECT_EQ(rpt[13], "   **故障转换： 无");
  std::string rule = " ";
  for (int i = 0; i < 37; ++i) rule += "─";
  rule += " ";
  EXPECT_EQ(rpt[14], rule);
  EXPECT_EQ(rpt[15], "                  跳Ａ ms   跳Ｂ ms   跳Ｃ ms   重合 ms");
  EXPECT_EQ(rpt[16], rule);
  EXPECT_EQ(rpt[17].substr(0, 16), "   第一次跳闸： ");
  EXPECT_EQ(rpt[26], "   第十次跳闸：   --------  --------  --------  --------");
  EXPECT_EQ(rpt[27], rule);
  EXPECT_EQ(rpt[28], "");
  // No curve file: the reclosing test keeps the times only.
  for (const auto& f : r.new_files()) EXPECT_EQ(f.find(".dfg"), std::string::npos) << f;
}

TEST_F(DefaultTest, SavedReportAlsoSavesTheParameters) {
  bool crlf = false;
  EXPECT_EQ(lines_of(run_->read_file("qa-rcl.crc"), &crlf), default_crc_lines());
  EXPECT_TRUE(crlf);
}

}   // namespace
