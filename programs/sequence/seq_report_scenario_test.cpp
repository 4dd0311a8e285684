// qa-seq on the bench: saving over an existing report (asked; no abandons the save, yes
// overwrites, nothing is ever appended), the preview file for plyr-t, the report views,
// the text preview, and the display program plyr-t missing from the bench.
#include <gtest/gtest.h>

#include <cstdlib>

#include "seq_scenario_support.h"
#include "toolkit.h"

using namespace seq_test;

namespace {

// Drives the qa-seq program with key scripts on a virtual bench and checks what it leaves behind:
// files under REPORT, screen snapshots and logged tones. Each test builds a script string, hands
// it to run_seq together with optional parameter lines and files that exist beforehand, then
// inspects the returned result. Scripts must take a snapshot before a check can read it by name,
// and the waits must outlast the program's own delays. The tests share no run, so they can be
// executed in any order. The macro here has to stand directly in a test body, because GTEST_FAIL
// returns from the enclosing function.
#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-seq")) \
  GTEST_FAIL() << "qa-seq is not in " << bench::bench_dir()

// Compared with a whole report line, so the leading space and the full-width letters count.
const char* kTitle =
    " ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************";
// Both files of slot 2. The word "old" in each is the marker by which a test tells kept contents
// from replaced ones.
const std::map<std::string, std::string> kOldReport = {{"REPORT/plyr-t-2.rpt", "old report\r\n"},
                                                       {"REPORT/plyr-t-2.dfg", "old waveform\r\n"}};

// The slot argument counts from zero: 1 picks plyr-t-2, the pair that kOldReport puts there. The
// 14 s wait covers 1.315 s of states, the 10 s end tone and the 1 s delay before the end question.
TEST(Reports, NoAtTheOverwriteQuestionAbandonsTheSave) {
  NEED_PROGRAM();
  auto r = run_seq(
      start_script() + "wait 14s\n" + end_and_save(true, 1, "n") + "snapshot after.png\nend 0\n",
      crc(), "", kOldReport);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("overwrite.png"), "报告保存", "此报告已经存在，是否覆盖？"));
  long diff = 0;
  // On a mismatch diff receives the size of the difference, which the failure message prints.
  EXPECT_TRUE(hint_shows(r.snapshot("overwrite.png"),
                         "提示：是，则覆盖（删除以前的报告）；否，则放弃保存！", &diff))
      << diff;
  EXPECT_EQ(r.read_file("REPORT/plyr-t-2.rpt"), "old report\r\n");
  EXPECT_EQ(r.read_file("REPORT/plyr-t-2.dfg"), "old waveform\r\n");
  // Nothing saved: F10 still offers the results.
  EXPECT_TRUE(
      hint_shows(r.snapshot("after.png"), "提示：参数修改前，按 F10 键仍可保存当前的试验结果！"));
}

TEST(Reports, YesOverwritesBothFilesAndNeverAppends) {
  NEED_PROGRAM();
  auto r = run_seq(start_script() + "wait 14s\n" + end_and_save(true, 1, "y") + "end 0\n", crc(),
                   "", kOldReport);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string report = r.read_file("REPORT/plyr-t-2.rpt");
  const auto lines = lines_of(report);
  // Must be an ASSERT: the lines indexed below would not exist in a short or missing report.
  ASSERT_GT(lines.size(), 40u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], kTitle);
  EXPECT_EQ(report.find("old"), std::string::npos);
  // The first title follows one empty line, so it begins before offset 10 and the search skips it.
  // A hit would mean a second report behind the first.
  EXPECT_EQ(report.find(kTitle, 10), std::string::npos);
  // The waveform file has a fixed length, so appended data would show: 4 head lines + 7 states x
  // 22 + 2 + 968 track lines + 1 loop count = 1129.
  EXPECT_EQ(lines_of(r.read_file("REPORT/plyr-t-2.dfg")).size(), 1129u);
  // The parameters are saved with the report.
  EXPECT_EQ(lines_of(r.read_file("qa-seq.crc")).size(), 215u);
}

TEST(Reports, F10SavesLaterAndTheNextSavePickerStartsOnTheLastSlot) {
  NEED_PROGRAM();
  // No at the save question, then F10: device number, report 3.
  const std::string s = start_script() + "wait 14s\n" + end_and_save(false) +
                        "key F10\nwait 500ms\nkey Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\n"
                        "key Down 2\nkey Enter\nwait 1s\n"
                        "key F10\nwait 500ms\nsnapshot nothing.png\nend 0\n";
  // Answering no leaves results_unsaved set in seq_end_test, which is what lets the first F10
  // offer the save. Down 2 moves from report 1 to report 3.
  auto r = run_seq(s);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_of(r.read_file("REPORT/plyr-t-3.dfg")).size(), 1129u);
  EXPECT_TRUE(r.has_file("REPORT/plyr-t-3.rpt"));
  // Saved: F10 asks nothing more.
  EXPECT_FALSE(box_shows(r.snapshot("nothing.png"), "结果存盘", "确认：将当前的试验结果存盘 ?"));
}

TEST(Reports, AFailedWriteIsReportedAndF10StillSaves) {
  NEED_PROGRAM();
  // The report's name is taken by a directory: nothing can be written there.
  auto r = run_seq(start_script() + "wait 14s\n" + end_and_save(true) +
                       "move 600 470\nwait 100ms\nsnapshot failed.png\nkey Enter\nwait 500ms\n"
                       "key F10\nwait 500ms\nsnapshot f10.png\nend 0\n",
                   crc(), "", {{"REPORT/plyr-t-1.rpt/keep", "x"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      box_shows(r.snapshot("failed.png"), "报告保存", "文件 REPORT\\plyr-t-1.rpt 写入失败！"));
  EXPECT_TRUE(box_shows(r.snapshot("f10.png"), "结果存盘", "确认：将当前的试验结果存盘 ?"));
  // A report that cannot be written ends the save before the waveform file is created, so no half
  // of a pair remains.
  EXPECT_FALSE(r.has_file("REPORT/plyr-t-1.dfg"));
}

TEST(Preview, TextPreviewWithoutMemoryIsRefused) {
  NEED_PROGRAM();
  // The picker's buffer is the last one that can be had.
  auto r = run_seq(
      "wait 1s\nalloc-fail 1\nkey F8\nwait 300ms\nkey Enter\nwait 1s\n"
      "snapshot refused.png\nend 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(hint_shows(r.snapshot("refused.png"), "警告： 内存不足，无法预览！"));
  EXPECT_TRUE(r.log_contains("tone", "500 100"));
}

TEST(Preview, GraphicPreviewFileInKeyControl) {
  NEED_PROGRAM();
  // Key control: states 1..5 get 0.1 s, or their latest switching time + 0.1 s.
  const std::string s =
      "wait 1s\nsnapshot before.png\nkey F8\nwait 300ms\nkey Down\nkey Enter\nwait 1s\n"
      "move 30 440\nwait 300ms\nsnapshot back.png\nend 0\n";
  // Mode 0 selects key control; without this line the default parameters run by time.
  auto r = run_seq(s, crc({{LINE_CONTROL_MODE, "0"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  bool crlf = false;
  const auto tmp = lines_of(r.read_file("REPORT/plyr-t.tmp"), &crlf);
  // Guards the fixed indexes below, which reach up to 1127.
  ASSERT_EQ(tmp.size(), 1129u);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(tmp[0], "plyr-t");
  EXPECT_EQ(tmp[1], "设备编号：");
  EXPECT_EQ(tmp[2], "测试时间：");
  EXPECT_EQ(tmp[3], "0");
  const double durations[7] = {0.0, 0.1, 0.745, 0.1, 0.1, 0.1, 0.0};
  // Four head lines come first, then 22 lines per state with the duration second: state 2 is at
  // index 5 + 44 = 49. Its last output switches at 0.645 s, giving 0.745, while state 3's last
  // switch at 0.055 s leaves the plain 0.1.
  for (int i = 0; i < 7; ++i)
    EXPECT_NEAR(std::atof(tmp[size_t(5 + 22 * i)].c_str()), durations[i], 1e-6) << i;
  // Four input tracks of 121 entries, two lines each (state, then time), make 968 lines. No test
  // has run, so all of them are zero.
  for (size_t i = 160; i < 160 + 968; i += 2) {
    ASSERT_EQ(tmp[i], "0") << i;
    ASSERT_EQ(tmp[i + 1], "0.000000") << i;
  }
  EXPECT_EQ(tmp.back(), "1");
  // plyr-t is not on the bench: the screen comes back as it was, and the hint says why.
  long diff = 0;
  // The compared area ends at row 399, above the pointer that the script parked at row 440.
  EXPECT_TRUE(same_area(r.snapshot("before.png"), r.snapshot("back.png"), 0, 0, 639, 399, &diff))
      << diff << " pixels differ";
  EXPECT_TRUE(hint_shows(r.snapshot("back.png"), "提示：没有找到波形显示程序 plyr-t.exe ！"));
}

TEST(Preview, TimeControlUsesTheSetDurations) {
  NEED_PROGRAM();
  auto r = run_seq("wait 1s\nkey F8\nwait 300ms\nkey Down\nkey Enter\nwait 1s\nend 0\n");
  const auto tmp = lines_of(r.read_file("REPORT/plyr-t.tmp"));
  ASSERT_EQ(tmp.size(), 1129u);
  // Same layout as in key control, but the durations are the set ones, so state 5 keeps its 0 s.
  const double durations[7] = {0.0, 0.065, 0.67, 0.08, 0.5, 0.0, 0.0};
  for (int i = 0; i < 7; ++i)
    EXPECT_NEAR(std::atof(tmp[size_t(5 + 22 * i)].c_str()), durations[i], 1e-6) << i;
}

TEST(Preview, TextPreviewPagesAndRestoresTheScreen) {
  NEED_PROGRAM();
  const std::string s =
      "wait 1s\nsnapshot before.png\nkey F8\nwait 300ms\nkey Enter\nwait 500ms\n"
      "snapshot half0.png\nkey PgDn\nwait 300ms\nsnapshot half1.png\nkey Esc\nwait 300ms\n"
      "move 30 440\nwait 300ms\nsnapshot back.png\nend 0\n";
  auto r = run_seq(s);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  long diff = 0;
  // Both areas must differ: the first shows that the preview opened, the second that PgDn turned
  // the page. Without them the restore check below would also pass if nothing had ever been drawn.
  EXPECT_FALSE(same_area(r.snapshot("before.png"), r.snapshot("half0.png"), 106, 110, 534, 348));
  EXPECT_FALSE(same_area(r.snapshot("half0.png"), r.snapshot("half1.png"), 106, 110, 534, 348));
  EXPECT_TRUE(same_area(r.snapshot("before.png"), r.snapshot("back.png"), 0, 0, 639, 455, &diff))
      << diff;
}

TEST(ReportViews, MissingFilesAreSaid) {
  NEED_PROGRAM();
  // Menu item 10 (报告): text view, then the graphic view, of report 1.
  const std::string to_reports = "wait 1s\nkey Right 9\nkey Enter\nwait 300ms\n";
  // Enter closes the first message box before the menu is opened again; Down then moves from the
  // text view to the graphic one.
  auto r =
      run_seq(to_reports +
              "key Enter\nwait 300ms\nkey Enter\nwait 500ms\n"
              "move 600 470\nwait 100ms\nsnapshot no-report.png\nkey Enter\nwait 300ms\n"
              "key Enter\nwait 300ms\nkey Down\nkey Enter\nwait 300ms\nkey Enter\n"
              "wait 500ms\nmove 600 470\nwait 100ms\nsnapshot no-waveform.png\nkey Enter\nend 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("no-report.png"), "报告显示", "对不起，没有找到该试验报告 !"));
  EXPECT_TRUE(
      box_shows(r.snapshot("no-waveform.png"), "波形显示", "对不起，没有找到该报告的波形文件 !"));
}

TEST(ReportViews, WaveformViewWithoutPlyrTRedrawsTheScreen) {
  NEED_PROGRAM();
  const std::string s =
      "wait 1s\nkey Right 9\nwait 300ms\nsnapshot before.png\nkey Enter\nwait 300ms\n"
      "key Down\nkey Enter\nwait 300ms\nkey Enter\nwait 1s\nwait 300ms\nsnapshot back.png\nend 0\n";
  // The waveform file must exist, or the view would stop at the missing-file box and not get as
  // far as looking for the display program. The "before" snapshot precedes the opened menu, so the
  // redraw has to clear that as well.
  auto r = run_seq(s, crc(), "", {{"REPORT/plyr-t-1.dfg", "plyr-t\r\n"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  long diff = 0;
  EXPECT_TRUE(same_area(r.snapshot("before.png"), r.snapshot("back.png"), 0, 0, 639, 399, &diff))
      << diff;
  EXPECT_TRUE(hint_shows(r.snapshot("back.png"), "提示：没有找到波形显示程序 plyr-t.exe ！"));
}

TEST(ReportViews, TextViewShowsTheReport) {
  NEED_PROGRAM();
  const std::string s =
      "wait 1s\nkey Right 9\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 1s\n"
      "move 300 200\nwait 100ms\nsnapshot viewer.png\nkey Esc\nwait 500ms\nend 0\n";
  // The report is put in slot 1, the one the picker offers first, so Enter alone opens it.
  auto r = run_seq(s, crc(), "", {{"REPORT/plyr-t-1.rpt", "report line\r\n"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(hint_shows(
      r.snapshot("viewer.png"),
      "提示: 按 ↑、↓ 键逐行移动，按 PgUp、PgDn翻页，按 F8(Aux1)键打印(Epson)，ESC 键返回 ..."));
}

}   // namespace
