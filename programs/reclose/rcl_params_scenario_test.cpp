// qa-rcl on the bench: the parameter file qa-rcl.crc (defaults on a first start, a
// damaged file field by field, edits that survive a restart, a failed write), the
// contact page's three-phase rule, and the report list of menu item 7.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "rcl_scenario_support.h"

using namespace rcl_test;
using ws_test::box_shows;
using ws_test::lines_of;
using ws_test::notice_shows;
using ws_test::same_area;

namespace {

#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-rcl")) \
  GTEST_FAIL() << "qa-rcl is not in " << bench::bench_dir()

// Leave the program from the menu, agreeing to save the parameters.
const char* kLeaveAndSave =
    "wait 1s\n"
    "key Esc\n"   // 退出程序
    "wait 500ms\n"
    "key Enter\n"   // yes
    "wait 500ms\n"
    "snapshot save-question.png\n"
    "key Enter\n"   // 参数保存: yes
    "wait 1s\n"
    "end 5\n";   // only when the program did not leave

TEST(ParameterFile, FirstStartWritesThe49DefaultsOnLeaving) {
  NEED_PROGRAM();
  auto r = run_rcl(kLeaveAndSave, "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("save-question.png"), "参数保存", "是否保存当前参数设置？"));
  bool crlf = false;
  const auto lines = lines_of(r.read_file("qa-rcl.crc"), &crlf);
  EXPECT_EQ(lines.size(), 49u);
  EXPECT_EQ(lines, default_crc_lines());
  EXPECT_TRUE(crlf);
}

TEST(ParameterFile, CompleteFileIsNotOfferedForSaving) {
  NEED_PROGRAM();
  auto r = run_rcl("wait 1s\nkey Esc\nwait 500ms\nkey Enter\nwait 1s\nend 5\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;   // left at the first question
  EXPECT_EQ(r.read_file("qa-rcl.crc"), crc());
}

TEST(ParameterFile, DamagedLinesFallBackOneByOne) {
  NEED_PROGRAM();
  const std::string damaged = crc({
      {1, "2.000000"},      // valid: Zd 2 ohm (Zl follows it: 1.9 ohm)
      {6, "42"},            // no such fault type
      {13, "nan"},          // not finite
      {17, "30.000000"},    // time limit beyond 20 s
      {30, "x"},            // conversion current: takes the fault current
      {34, "3"},            // no such contact mode
      {36, "1.5"},          // output mode not an integer
      {37, "-25.000000"},   // output delay below -20 s
      {38, "a_name_far_too_long_for_the_field"},
      {43, "100.000000"},   // frequency beyond 75 Hz
      {46, "-0.500000"},    // valid
  });
  auto r = run_rcl(kLeaveAndSave, damaged);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("save-question.png"), "参数保存", "是否保存当前参数设置？"));
  auto expect = default_crc_lines();
  expect[0] = "2.000000";
  expect[3] = "1.900000";
  expect[37] = "a_name_far_too_long_";
  expect[45] = "-0.500000";
  EXPECT_EQ(lines_of(r.read_file("qa-rcl.crc")), expect);
}

TEST(ParameterFile, ThreePhaseContactAndNegativeDelaySurviveARestart) {
  NEED_PROGRAM();
  // Page 4 (menu item 4): contact B to three-phase trip, which turns A and C off; A can
  // then not be edited; the output delay -0.5 s.
  const std::string edit =
      "wait 1s\n"
      "key Right\nkey Right\nkey Right\n"
      "wait 300ms\n"
      "key Enter\n"   // the first field of page 4
      "key Down\n"
      "key Enter\n"   // contact B's picker
      "wait 300ms\n"
      "key Down\n"
      "key Enter\n"   // " 三跳接点"
      "wait 300ms\n"
      "key Up\n"
      "key Enter\n"   // contact A: not editable while B trips three-phase
      "wait 300ms\n"
      "snapshot contact-a.png\n"
      "key Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
      "key Enter\n"   // the output delay
      "type -0.5\n"
      "key Enter\n"
      "wait 300ms\n"
      "key Esc\n"   // to the menu
      "move 30 440\n"
      "wait 500ms\n"
      "snapshot edited.png\n"
      "key Esc\n"   // 退出程序
      "wait 500ms\n"
      "key Enter\n"
      "wait 500ms\n"
      "key Enter\n"   // 参数保存: yes
      "wait 1s\n"
      "end 5\n";
  auto first = run_rcl(edit);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const auto lines = lines_of(first.read_file("qa-rcl.crc"));
  ASSERT_EQ(lines.size(), 49u);
  EXPECT_EQ(lines[31], "0");           // A off
  EXPECT_EQ(lines[32], "2");           // B three-phase
  EXPECT_EQ(lines[33], "0");           // C off
  EXPECT_EQ(lines[36], "-0.500000");   // output delay
  // No picker opened on contact A.
  EXPECT_FALSE(box_shows(first.snapshot("contact-a.png"), "    开入接点Ａ", " 关闭"));

  auto second = run_rcl(
      "wait 1s\nkey Right\nkey Right\nkey Right\nwait 500ms\nmove 30 440\n"
      "wait 500ms\nsnapshot restart.png\nend 0\n",
      first.read_file("qa-rcl.crc"));
  ASSERT_EQ(second.exit_code, 0) << second.err;
  long diff = 0;
  // Page 4 and the lamps come back as they were left.
  EXPECT_TRUE(same_area(first.snapshot("edited.png"), second.snapshot("restart.png"), 5, 31, 630,
                        399, &diff))
      << diff << " pixels differ";
  EXPECT_EQ(second.read_file("qa-rcl.crc"), first.read_file("qa-rcl.crc"));
}

TEST(ParameterFile, FailedSaveIsReportedAndKeepsTheOffer) {
  NEED_PROGRAM();
  // A directory in the way of qa-rcl.crc: the file cannot be written.
  auto r = run_rcl(
      "wait 1s\nkey Esc\nwait 500ms\nkey Enter\nwait 500ms\nkey Enter\nwait 500ms\n"
      "snapshot failed.png\nkey Enter\nwait 1s\nend 7\n",
      "", "", {{"qa-rcl.crc/keep", "x"}});
  // A notice with one button: there is nothing to decide.
  EXPECT_TRUE(notice_shows(r.snapshot("failed.png"), "参数保存", "文件 qa-rcl.crc 写入失败！"));
  EXPECT_EQ(r.exit_code, 7) << r.err;
}

TEST(Reports, MenuItemSevenOpensTheReportListDirectly) {
  NEED_PROGRAM();
  // Item 7, then the first slot: no report yet.
  auto r = run_rcl(
      "wait 1s\nkey Left\nkey Left\nkey Left\nwait 300ms\nkey Enter\nwait 500ms\n"
      "snapshot list.png\nkey Enter\nwait 500ms\nmove 30 470\nwait 200ms\nsnapshot "
      "missing.png\nkey Enter\nwait 500ms\n"
      "end 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("missing.png"), "报告显示", "对不起，没有找到该试验报告 !"));
}

TEST(Reports, AppendAddsTheRecordWithoutASecondTitleAndCommonSlotsHoldTheSame) {
  NEED_PROGRAM();
  // Three runs, each stopped after the first shot and saved: slot 1 new, slot 1 again
  // with no to the overwrite question (append), then common report 1 (picker row 6).
  const std::string one_run =
      "key F9\nwait 4s\nkey Enter\nwait 2s\nkey Enter\nwait 1s\nkey Esc\nwait 300ms\nkey Enter\n"
      "wait 2s\nkey Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\n";
  const std::string script = "wait 1s\n" + one_run + "key Enter\nwait 1s\n" +        // slot 1, new
                             one_run + "key Enter\nwait 500ms\nkey n\nwait 1s\n" +   // append
                             one_run +
                             "key Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
                             "key Enter\nwait 1s\nend 0\n";   // common report 1
  auto r = run_rcl(script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string own = r.read_file("REPORT/qa-rcl-1.rpt");
  const std::string title =
      " ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************";
  size_t titles = 0, menus = 0;
  for (const auto& l : lines_of(own)) {
    if (l == title) ++titles;
    if (l == "  测试菜单：多次重合闸") ++menus;
  }
  EXPECT_EQ(titles, 1u);
  EXPECT_EQ(menus, 2u);
  const auto common = lines_of(r.read_file("REPORT/comm1.rpt"));
  ASSERT_GE(common.size(), 29u);
  EXPECT_EQ(common[1], title);
  EXPECT_EQ(common[5], "  测试菜单：多次重合闸");
  EXPECT_EQ(report_shots(r.read_file("REPORT/comm1.rpt")).size(), 10u);
}

}   // namespace

namespace {

TEST(Help, ManualIsInTheBenchDirectoryInDosTextForm) {
  const auto path = bench::bench_dir() / "HELP" / "qa-rcl.hlp";
  if (!std::filesystem::exists(path)) GTEST_FAIL() << path << " is not built";
  std::ifstream f(path, std::ios::binary);
  std::stringstream in;
  in << f.rdbuf();
  bool crlf = false;
  const auto lines = lines_of(in.str(), &crlf);
  EXPECT_TRUE(crlf);
  ASSERT_FALSE(lines.empty());
  // The title line, in GB2312 as the viewer reads it (this source's literals are GB2312).
  EXPECT_NE(lines[0].find("多次重合闸  操作说明"), std::string::npos);
}

}   // namespace
