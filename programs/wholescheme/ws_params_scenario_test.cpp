// qa-ws on the bench: the parameter file qa-ws.crc. A first start writes the defaults
// when the operator agrees on leaving; a damaged or short file falls back field by field;
// edited values survive a save and a restart.
#include <gtest/gtest.h>

#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

#define NEED_PROGRAM()                                        \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-ws")) \
  GTEST_FAIL() << "qa-ws is not in " << bench::bench_dir()

// Leave the program from the menu, agreeing to save the parameters.
const char* kLeaveAndSave =
    "wait 1s\n"
    "snapshot start.png\n"
    "key Esc\n"   // 退出程序
    "wait 500ms\n"
    "key Enter\n"   // yes
    "wait 500ms\n"
    "snapshot save-question.png\n"
    "key Enter\n"   // 参数保存: yes
    "wait 1s\n"
    "end 5\n";   // only when the program did not leave

std::vector<std::string> written_crc(const bench::ScenarioResult& r, bool* crlf) {
  return lines_of(r.read_file("qa-ws.crc"), crlf);
}

TEST(ParameterFile, FirstStartWritesTheDefaultsOnLeaving) {
  NEED_PROGRAM();
  auto r = run_ws(kLeaveAndSave, "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("save-question.png"), "参数保存", "是否保存当前参数设置？"));
  bool crlf = false;
  EXPECT_EQ(written_crc(r, &crlf), default_crc_lines());
  EXPECT_TRUE(crlf);
}

TEST(ParameterFile, CompleteFileIsNotOfferedForSaving) {
  NEED_PROGRAM();
  auto r = run_ws("wait 1s\nkey Esc\nwait 500ms\nkey Enter\nwait 1s\nsnapshot after.png\nend 5\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;   // left at the first question
  EXPECT_EQ(r.read_file("qa-ws.crc"), crc());
}

TEST(ParameterFile, DamagedLinesFallBackOneByOne) {
  NEED_PROGRAM();
  const std::string damaged = crc({
      {1, "2.000000"},   // valid: Zd 2 ohm (Zl follows it: 1.9 ohm)
      {2, "1e9"},        // beyond the angle range
      {6, "42"},         // no such fault type
      {8, "abc"},        // not a number
      {13, "nan"},       // not finite
      {30, "x"},         // conversion current: takes the fault current
      {36, "1.5"},       // not an integer
      {39, "a_name_far_too_long_for_the_field"},
      {44, "100.000000"},   // frequency beyond 75 Hz
      {47, "-0.500000"},    // valid
  });
  auto r = run_ws(kLeaveAndSave, damaged);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // A damaged file is offered for saving, and the save writes what was taken from it.
  EXPECT_TRUE(box_shows(r.snapshot("save-question.png"), "参数保存", "是否保存当前参数设置？"));
  auto expect = default_crc_lines();
  expect[0] = "2.000000";
  expect[3] = "1.900000";
  expect[38] = "a_name_far_too_long_";
  expect[46] = "-0.500000";
  EXPECT_EQ(written_crc(r, nullptr), expect);
}

TEST(ParameterFile, ShortFileKeepsTheDefaultsForWhatItLacks) {
  NEED_PROGRAM();
  // Ten lines: Zd, the multiple, Zl, a B-E fault, reverse, 7 A, 30 V, transient.
  std::string ten;
  for (const char* l : {"1.000000", "80.000000", "0.500000", "0.500000", "80.000000", "2", "1",
                        "7.000000", "30.000000", "0"})
    ten += std::string(l) + "\r\n";
  auto r = run_ws(kLeaveAndSave, ten);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto expect = default_crc_lines();
  const char* first[] = {"1.000000", "80.000000", "0.500000", "0.500000",  "80.000000",
                         "2",        "1",         "7.000000", "30.000000", "0"};
  for (int i = 0; i < 10; ++i) expect[size_t(i)] = first[i];
  // The conversion copies the fault as read.
  expect[25] = "0.500000";
  expect[26] = "80.000000";
  expect[27] = "2";
  expect[28] = "1";
  expect[29] = "7.000000";
  expect[30] = "30.000000";
  EXPECT_EQ(written_crc(r, nullptr), expect);
}

TEST(ParameterFile, EditedValuesSurviveASaveAndARestart) {
  NEED_PROGRAM();
  // Page 1: the multiple 0.8 (row 2) and the fault type B-E (row 3, picker one down).
  const std::string edit =
      "wait 1s\n"
      "key Enter\n"   // menu item 1: the first field of page 1
      "key Down\n"
      "key Enter\n"   // the multiple
      "type 0.8\n"
      "key Enter\n"
      "key Down\n"
      "key Enter\n"   // the fault type picker
      "wait 300ms\n"
      "key Down\n"
      "key Enter\n"
      "wait 500ms\n"
      "key Esc\n"       // to the menu
      "move 30 440\n"   // the pointer back where a start puts it
      "wait 500ms\n"
      "snapshot edited.png\n"
      "key Esc\n"   // 退出程序
      "wait 500ms\n"
      "key Enter\n"
      "wait 500ms\n"
      "key Enter\n"   // 参数保存: yes
      "wait 1s\n"
      "end 5\n";
  auto first = run_ws(edit);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  auto lines = written_crc(first, nullptr);
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines[2], "0.800000");    // multiple
  EXPECT_EQ(lines[3], "0.800000");    // Zl
  EXPECT_EQ(lines[5], "2");           // B-E
  EXPECT_EQ(lines[25], "0.800000");   // the conversion follows page 1
  EXPECT_EQ(lines[27], "2");

  auto second = run_ws("wait 1s\nsnapshot restart.png\nend 0\n", first.read_file("qa-ws.crc"));
  ASSERT_EQ(second.exit_code, 0) << second.err;
  long diff = 0;
  // Page 1 values and the state panel come back as they were left.
  EXPECT_TRUE(same_area(first.snapshot("edited.png"), second.snapshot("restart.png"), 5, 31, 630,
                        260, &diff))
      << diff << " pixels differ";
  // Nothing changed since the start: leaving asks nothing about the parameters.
  EXPECT_EQ(second.read_file("qa-ws.crc"), first.read_file("qa-ws.crc"));
}

TEST(ParameterFile, FailedSaveIsReportedAndKeepsTheOffer) {
  NEED_PROGRAM();
  // A directory in the way of qa-ws.crc: the file cannot be written.
  auto r = run_ws(
      "wait 1s\nkey Esc\nwait 500ms\nkey Enter\nwait 500ms\nkey Enter\nwait 500ms\n"
      "snapshot failed.png\nkey Enter\nwait 1s\nend 7\n",
      "", "", {{"qa-ws.crc/keep", "x"}});
  // A notice with one button: there is nothing to decide.
  EXPECT_TRUE(notice_shows(r.snapshot("failed.png"), "参数保存", "文件 qa-ws.crc 写入失败！"));
  // The program stays open, so the settings are not lost unnoticed.
  EXPECT_EQ(r.exit_code, 7) << r.err;
}

}   // namespace
