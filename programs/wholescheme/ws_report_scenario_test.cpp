// qa-ws on the bench: saving reports (overwrite and append of a slot, a common slot
// without a curve file) and the two report views (the text viewer, the curve view when
// the waveform display program plyr is not there).
#include <gtest/gtest.h>

#include <algorithm>

#include "toolkit.h"
#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

// GTEST_FAIL returns from the enclosing function, so the macro works only in a function returning
// void, such as a test body, and not in save_over_existing.
#define NEED_PROGRAM()                                        \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-ws")) \
  GTEST_FAIL() << "qa-ws is not in " << bench::bench_dir()

// Expected as the second line of a report that was newly made or overwritten, and nowhere in one
// that was appended to.
const char* kTitle =
    " ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************";

// Counts exact matches of a whole line, so leading spaces belong in the argument.
long count_of(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// Puts a report and a curve file in the first slot beforehand, so that picking it with Enter
// raises the overwrite question. The answer is a key name that run_script turns into a script
// line: "y" becomes "key y".
bench::ScenarioResult save_over_existing(const char* answer) {
  RunScript s;
  // The question is photographed before it is answered. Position 600 470 lies below the box and
  // hint areas that are compared.
  s.save_keys = {"Enter", "!move 600 470", "!snapshot overwrite.png", answer};
  return run_ws(run_script(s), crc(), "",
                {{"REPORT/qa-ws-1.rpt", "old report\r\n"}, {"REPORT/qa-ws-1.dfg", "old\r\n"}});
}

TEST(Reports, NoAppendsToTheExistingReportButRenewsTheCurve) {
  NEED_PROGRAM();
  auto r = save_over_existing("Enter");   // the default answer is no
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("overwrite.png"), "报告保存", "此报告已经存在，是否覆盖？"));
  EXPECT_TRUE(
      hint_shows(r.snapshot("overwrite.png"),
                 "提示：是，则覆盖（删除以前的报告）；否，则添加（保留以前的报告，但波形覆盖）！"));
  // Every line must end in CR LF, the old one and the appended ones alike; a single bare LF would
  // leave this false.
  bool crlf = false;
  const auto rpt = lines_of(r.read_file("REPORT/qa-ws-1.rpt"), &crlf);
  EXPECT_TRUE(crlf);
  // An ASSERT and not an EXPECT, because the indexing below would run past the end of a short
  // report.
  ASSERT_GE(rpt.size(), 5u);
  EXPECT_EQ(rpt[0], "old report");
  // The appended record follows the old text after two blank lines and starts at the device
  // number, without the title.
  EXPECT_EQ(rpt[1], "");
  EXPECT_EQ(rpt[2], "");
  EXPECT_EQ(rpt[3], "  设备编号： ");
  EXPECT_EQ(count_of(rpt, kTitle), 0);
  EXPECT_EQ(count_of(rpt, "  测试菜单：整组试验"), 1);
  // The old curve file had one line, so 200 lines show that it was replaced although the report
  // was kept.
  EXPECT_EQ(lines_of(r.read_file("REPORT/qa-ws-1.dfg")).size(), 200u);
}

TEST(Reports, YesOverwritesTheReport) {
  NEED_PROGRAM();
  auto r = save_over_existing("y");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto rpt = lines_of(r.read_file("REPORT/qa-ws-1.rpt"));
  ASSERT_GE(rpt.size(), 5u);
  // An overwritten report begins like a new one: a blank line, then the title.
  EXPECT_EQ(rpt[0], "");
  EXPECT_EQ(rpt[1], kTitle);
  EXPECT_EQ(count_of(rpt, "old report"), 0);
  EXPECT_EQ(count_of(rpt, "  测试菜单：整组试验"), 1);
}

TEST(Reports, CommonSlotKeepsNoCurveFile) {
  NEED_PROGRAM();
  RunScript s;
  // Enter alone picks report 1, so five steps down reach the sixth entry, the first common slot.
  s.save_keys = {"Down", "Down", "Down", "Down", "Down", "Enter"};   // 公用报告 1
  // The curve file of slot 1 is planted as a marker: its text must be unchanged after the save.
  auto r = run_ws(run_script(s), crc(), "", {{"REPORT/qa-ws-1.dfg", "old\r\n"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto rpt = lines_of(r.read_file("REPORT/comm1.rpt"));
  ASSERT_GE(rpt.size(), 20u);
  EXPECT_EQ(rpt[1], kTitle);
  EXPECT_EQ(rpt[5], "  测试菜单：整组试验");
  EXPECT_EQ(r.read_file("REPORT/qa-ws-1.dfg"), "old\r\n");
  // The marker only covers slot 1; this loop catches a curve file made under another name.
  for (const auto& f : r.new_files()) EXPECT_EQ(f.find(".dfg"), std::string::npos) << f;
  // The parameters were saved with the report.
  EXPECT_EQ(r.read_file("qa-ws.crc"), crc());
}

TEST(Reports, FailedReportWriteIsReported) {
  NEED_PROGRAM();
  RunScript s;
  // The wait lets the save run into the error before the snapshot. The last Enter closes the
  // notice, so that run_script can go on to results.png.
  s.save_keys = {"Enter", "!wait 500ms", "!move 600 470", "!snapshot failed.png", "Enter"};
  // A directory in the way of the report file.
  auto r = run_ws(run_script(s), crc(), "", {{"REPORT/qa-ws-1.rpt/keep", "x"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      notice_shows(r.snapshot("failed.png"), "报告保存", "文件 REPORT\\qa-ws-1.rpt 写入失败！"));
  // The results are still unsaved: F10 offers them again.
  EXPECT_FALSE(r.has_file("REPORT/qa-ws-1.dfg"));
  EXPECT_TRUE(
      hint_shows(r.snapshot("results.png"), "提示：参数修改前，按 F10 键仍可保存当前的试验结果！"));
}

// The picker's hint goes with the save dialog: after a save into a new report the hint
// line is empty.
TEST(Reports, SaveDialogHintIsClearedAfterTheSave) {
  NEED_PROGRAM();
  RunScript s;
  s.save_keys = {"!wait 300ms", "!snapshot picker.png", "Enter"};
  auto r = run_ws(run_script(s));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(r.has_file("REPORT/qa-ws-1.rpt"));
  EXPECT_TRUE(hint_shows(r.snapshot("picker.png"),
                         "提示：专用报告可以同时保存结果和波形，而公用报告只保存结果！"));
  // On failure the number printed is the count of differing pixels, or -1 when the snapshot could
  // not be read or is not 640 by 480.
  long differing = 0;
  EXPECT_TRUE(hint_shows(r.snapshot("results.png"), "", &differing)) << differing;
}

TEST(Reports, F10SavesResultsThatWereNotSavedAtTheEnd) {
  NEED_PROGRAM();
  RunScript s;
  // With an empty list run_script answers the save question with n, so whatever is saved comes
  // from the F10 steps below.
  s.save_keys = {};   // no at the end of the test
  // After F10, Enter confirms the save, Down and Enter leave the device number dialog, and the
  // last Enter picks report 1. These are the steps run_script uses for a save at the end of a
  // test.
  s.after =
      "key F10\nwait 500ms\nmove 600 470\nsnapshot f10.png\nkey Enter\nwait 1s\n"
      "key Down\nkey Enter\nwait 1s\nkey Enter\nwait 1s\n";
  auto r = run_ws(run_script(s));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      hint_shows(r.snapshot("results.png"), "提示：参数修改前，按 F10 键仍可保存当前的试验结果！"));
  EXPECT_TRUE(box_shows(r.snapshot("f10.png"), "结果存盘", "确认：将当前的试验结果存盘 ?"));
  EXPECT_EQ(count_of(lines_of(r.read_file("REPORT/qa-ws-1.rpt")), "  测试菜单：整组试验"), 1);
  EXPECT_EQ(lines_of(r.read_file("REPORT/qa-ws-1.dfg")).size(), 200u);
}

// Menu item 7 from the start: six steps right along the menu bar.
const char* kToReportItem =
    "wait 1s\n"
    "key Right 6\n"
    "wait 300ms\n"
    "snapshot before.png\n";

TEST(ReportViews, TextViewShowsTheReportAndComesBack) {
  NEED_PROGRAM();
  // No test is run here, so the script is written out in full and must bring its own "end 0",
  // which run_script would otherwise add.
  const std::string script = std::string(kToReportItem) +
                             "key Enter\nwait 300ms\nkey Enter\n"   // 文本方式
                             "wait 300ms\nkey Down\nkey Enter\n"    // 整组试验专用报告 2
                             "wait 500ms\nmove 600 470\nsnapshot view.png\nkey Esc\nwait 500ms\n"
                             "move 30 440\nwait 300ms\nsnapshot back.png\nend 0\n";
  // The file belongs to slot 2 because the script goes one step down in the report list; opening
  // the default slot would not show these lines.
  auto r = run_ws(script, crc(), "", {{"REPORT/qa-ws-2.rpt", "first line\r\nsecond line\r\n"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  long diff = 0;
  EXPECT_TRUE(hint_shows(
      r.snapshot("view.png"),
      "提示: 按 ↑、↓ 键逐行移动，按 PgUp、PgDn翻页，按 F8(Aux1)键打印(Epson)，ESC 键返回 ...",
      &diff))
      << diff << " pixels differ";
  // The area holds both text lines, 22 rows apart, and nothing else: anything more drawn in rows
  // 30 to 75 counts as a difference.
  EXPECT_TRUE(area_shows(
      r.snapshot("view.png"), 0, 30, 639, 75, 1,
      [] {
        draw_text_line(0, 40, "first line");
        draw_text_line(0, 62, "second line");
      },
      &diff))
      << diff << " pixels differ";
  // Leaving the viewer must restore rows 0 to 455 pixel for pixel, menu bar included; the rows
  // below are not compared.
  EXPECT_TRUE(same_area(r.snapshot("before.png"), r.snapshot("back.png"), 0, 0, 639, 455, &diff))
      << diff << " pixels differ";
}

TEST(ReportViews, MissingReportIsSaid) {
  NEED_PROGRAM();
  // No report file is supplied, so choosing the first slot must end in the notice. The last Enter
  // closes it before the script ends.
  auto r = run_ws(std::string(kToReportItem) +
                  "key Enter\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 500ms\n"
                  "move 600 470\nsnapshot missing.png\nkey Enter\nwait 500ms\nend 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("missing.png"), "报告显示", "对不起，没有找到该试验报告 !"));
  EXPECT_TRUE(r.log_contains("tone", "500 100"));
}

TEST(ReportViews, CurveViewWithoutPlyrRedrawsTheScreen) {
  NEED_PROGRAM();
  const std::string script = std::string(kToReportItem) +
                             "key Enter\nwait 300ms\nkey Down\nkey Enter\n"   // 图形方式
                             "wait 300ms\nkey Enter\nwait 1s\n"               // report 1
                             "move 30 440\nwait 300ms\nsnapshot back.png\nend 0\n";
  // The curve file has to exist, or the run would stop at the notice that MissingCurveFileIsSaid
  // expects and never get as far as the display program.
  auto r = run_ws(script, crc(), "", {{"REPORT/qa-ws-1.dfg", "plyr\r\n"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  long diff = 0;
  EXPECT_TRUE(same_area(r.snapshot("before.png"), r.snapshot("back.png"), 0, 0, 639, 455, &diff))
      << diff << " pixels differ";
}

TEST(ReportViews, MissingCurveFileIsSaid) {
  NEED_PROGRAM();
  // The extra Down, compared with MissingReportIsSaid, selects the curve view in place of the text
  // view.
  auto r = run_ws(std::string(kToReportItem) +
                  "key Enter\nwait 300ms\nkey Down\nkey Enter\nwait 300ms\nkey Enter\n"
                  "wait 500ms\nmove 600 470\nsnapshot missing.png\nkey Enter\nwait 500ms\nend 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      box_shows(r.snapshot("missing.png"), "波形显示", "对不起，没有找到该报告的波形文件 !"));
  EXPECT_TRUE(r.log_contains("tone", "500 100"));
}

}   // namespace

namespace {

TEST(Help, F1ShowsTheManual) {
  NEED_PROGRAM();
  // Checked up front so that a missing manual is named as the cause, and does not show up as a
  // puzzling pixel difference.
  if (!std::filesystem::exists(bench::bench_dir() / "HELP" / "qa-ws.hlp"))
    GTEST_FAIL() << "no HELP/qa-ws.hlp in " << bench::bench_dir();
  auto r = run_ws(
      "wait 1s\nsnapshot before.png\nkey F1\nwait 500ms\nmove 600 470\n"
      "snapshot help.png\nkey Esc\nwait 500ms\nmove 30 440\nwait 300ms\n"
      "snapshot back.png\nend 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(hint_shows(
      r.snapshot("help.png"),
      "提示: 按 ↑、↓ 键逐行移动，按 PgUp、PgDn翻页，按 F8(Aux1)键打印(Epson)，ESC 键返回 ..."));
  // The manual is GB2312 with DOS line ends; its first line is on the screen.
  const std::string manual = r.read_file("HELP/qa-ws.hlp");
  const auto lines = lines_of(manual);
  // The drawing below uses the first line, which exists only if the manual is not empty.
  ASSERT_FALSE(lines.empty());
  long diff = 0;
  // Rows 30 to 50 cover just the first line of text. lines_of has already taken off its CR, so
  // that is not drawn.
  EXPECT_TRUE(area_shows(
      r.snapshot("help.png"), 0, 30, 639, 50, 1, [&] { draw_text_line(0, 40, lines[0].c_str()); },
      &diff))
      << diff << " pixels differ";
  EXPECT_TRUE(same_area(r.snapshot("before.png"), r.snapshot("back.png"), 0, 0, 639, 455, &diff))
      << diff << " pixels differ";
}

}   // namespace
