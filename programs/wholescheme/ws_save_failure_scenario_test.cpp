// qa-ws on the bench when a save fails: a report, its curve file or the parameter file
// that cannot be written whole leaves the file that was there as it was and no empty or
// half-written file behind (at the first byte, midway, or when it would be put in place),
// and the operator is told which file; a report saved without its curve file is never
// written twice: F10 then writes the curve file alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

#define NEED_PROGRAM()                                        \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-ws")) \
  GTEST_FAIL() << "qa-ws is not in " << bench::bench_dir()

const char* const OLD_REPORT = "old report\r\n";
const char* const OLD_CURVE = "old\r\n";

long records_in(const std::string& report) {
  const auto lines = lines_of(report);
  return std::count(lines.begin(), lines.end(), "  测试菜单：整组试验");
}

// No file the program began and did not finish: no temporary beside a file, nothing empty.
void expect_no_leftovers(const bench::ScenarioResult& r) {
  for (const auto& f : r.files()) {
    EXPECT_EQ(f.find("/.~"), std::string::npos) << f;
    EXPECT_NE(f.rfind(".~", 0), 0u) << f;
    if (f.find("REPORT/") == 0 || f.find(".crc") != std::string::npos) {
      EXPECT_FALSE(r.read_file(f).empty()) << f << " is empty";
    }
  }
}

struct FailurePoint {
  const char* name;
  const char* fail_write;   // --fail-write
  const char* answer;   // to "此报告已经存在，是否覆盖？": y overwrites, Enter appends
  const char* box_title;
  const char* box_text;
  bool report_written;   // the report has the new record
};

const FailurePoint FAILURES[] = {
    {"ReportAtFirstByte", "REPORT\\qa-ws-1.rpt", "y", "报告保存",
     "文件 REPORT\\qa-ws-1.rpt 写入失败！", false},
    {"ReportMidway", "REPORT\\qa-ws-1.rpt:200", "y", "报告保存",
     "文件 REPORT\\qa-ws-1.rpt 写入失败！", false},
    {"ReportPutInPlace", "REPORT\\qa-ws-1.rpt:close", "y", "报告保存",
     "文件 REPORT\\qa-ws-1.rpt 写入失败！", false},
    {"ReportAppendedMidway", "REPORT\\qa-ws-1.rpt:200", "Enter", "报告保存",
     "文件 REPORT\\qa-ws-1.rpt 写入失败！", false},
    {"CurveMidway", "REPORT\\qa-ws-1.dfg:300", "y", "波形保存",
     "文件 REPORT\\qa-ws-1.dfg 写入失败！", true},
    {"ParametersMidway", "qa-ws.crc:30", "y", "参数保存", "文件 qa-ws.crc 写入失败！", true},
};

class SaveFails : public ::testing::TestWithParam<FailurePoint> {};

TEST_P(SaveFails, OldFileStaysAndTheFileIsNamed) {
  NEED_PROGRAM();
  const FailurePoint& p = GetParam();
  RunScript s;
  s.save_keys = {"Enter", p.answer, "!wait 500ms", "!move 600 470", "!snapshot failed.png",
                 "Enter"};
  // A line more than the program reads: a parameter file written again has lost it.
  const std::string old_crc = crc() + "kept\r\n";
  auto r =
      bench::run_scenario("qa-ws", run_script(s), "", {std::string("--fail-write=") + p.fail_write},
                          {{"qa-ws.crc", old_crc},
                           {"REPORT/qa-ws-1.rpt", OLD_REPORT},
                           {"REPORT/qa-ws-1.dfg", OLD_CURVE}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("failed.png"), p.box_title, p.box_text));
  const std::string failed =
      std::string(p.fail_write).substr(0, std::string(p.fail_write).find(':'));
  const std::string report = r.read_file("REPORT/qa-ws-1.rpt");
  if (p.report_written) {
    EXPECT_EQ(records_in(report), 1);
  } else {
    EXPECT_EQ(report, OLD_REPORT);
  }
  if (failed.find(".dfg") != std::string::npos || !p.report_written) {
    EXPECT_EQ(r.read_file("REPORT/qa-ws-1.dfg"), OLD_CURVE);
  }
  if (failed.find(".crc") != std::string::npos || !p.report_written) {
    EXPECT_EQ(r.read_file("qa-ws.crc"), old_crc);
  }
  expect_no_leftovers(r);
}

INSTANTIATE_TEST_SUITE_P(Files, SaveFails, ::testing::ValuesIn(FAILURES),
                         [](const auto& info) { return std::string(info.param.name); });

// The curve file fails once after its report was written: F10 writes the curve file and
// nothing else; the report keeps one record.
TEST(SaveFails, RetryAfterAMissingCurveFileWritesOnlyTheCurveFile) {
  NEED_PROGRAM();
  RunScript s;
  s.save_keys = {"Enter", "!wait 500ms", "!move 600 470", "!snapshot failed.png", "Enter"};
  s.after = "key F10\nwait 500ms\nkey Enter\nwait 2s\nmove 600 470\nsnapshot retried.png\n";
  auto r = bench::run_scenario("qa-ws", run_script(s), "",
                               {"--fail-write=REPORT\\qa-ws-1.dfg:once"}, {{"qa-ws.crc", crc()}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      box_shows(r.snapshot("failed.png"), "波形保存", "文件 REPORT\\qa-ws-1.dfg 写入失败！"));
  EXPECT_TRUE(
      hint_shows(r.snapshot("results.png"), "提示：参数修改前，按 F10 键仍可保存当前的试验结果！"));
  EXPECT_EQ(records_in(r.read_file("REPORT/qa-ws-1.rpt")), 1);
  EXPECT_EQ(lines_of(r.read_file("REPORT/qa-ws-1.dfg")).size(), 200u);
  expect_no_leftovers(r);
}

}   // namespace
