// qa-seq on the bench: the parameter file qa-seq.crc (first start, damaged and short
// files, values through a save and a restart, a failed save) and the field edits that
// reach it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "seq_scenario_support.h"

using namespace seq_test;

namespace {

#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-seq")) \
  GTEST_FAIL() << "qa-seq is not in " << bench::bench_dir()

// Leave the program by its menu button, saving the parameters.
const char* kLeaveAndSave =
    "click 602 437\nwait 300ms\nkey Enter\nwait 300ms\n"
    "snapshot save-question.png\nkey Enter\nwait 1s\nend 3\n";

TEST(Parameters, FirstStartWritesTheBuiltInSequence) {
  NEED_PROGRAM();
  auto r = run_seq(std::string("wait 1s\n") + kLeaveAndSave, "");
  bool crlf = false;
  const auto l = lines_of(r.read_file("qa-seq.crc"), &crlf);
  ASSERT_EQ(l.size(), 215u) << r.log_text;
  EXPECT_TRUE(crlf);
  auto at = [&](int line) { return l.at(size_t(line - 1)); };
  EXPECT_EQ(at(1), "7");
  EXPECT_EQ(at(LINE_CONTROL_MODE), "1");
  const char* types[7] = {"1", "2", "1", "2", "1", "1", "1"};
  const char* durations[7] = {"0.000000", "0.065000", "0.670000", "0.080000",
                              "0.500000", "0.000000", "0.000000"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(at(state_line(i, TYPE)), types[i]) << i;
    EXPECT_EQ(at(state_line(i, DIRECTION)), "0") << i;
    EXPECT_EQ(at(state_line(i, ZD_MAG)), "1.000000") << i;
    EXPECT_EQ(at(state_line(i, ZD_ANG)), "90.000000") << i;
    EXPECT_EQ(at(state_line(i, MULTIPLE)), "0.950000") << i;
    EXPECT_EQ(at(state_line(i, USC)), "20.000000") << i;
    EXPECT_EQ(at(state_line(i, ISC)), "5.000000") << i;
    EXPECT_EQ(at(state_line(i, DURATION)), durations[i]) << i;
  }
  // Outputs of states 2 and 3.
  EXPECT_EQ(at(output_time_line(2, 0)), "0.030000");
  EXPECT_EQ(at(output_state_line(2, 3)), "1");
  EXPECT_EQ(at(output_time_line(2, 3)), "0.645000");
  EXPECT_EQ(at(output_state_line(3, 2)), "1");
  EXPECT_EQ(at(output_time_line(3, 2)), "0.055000");
  // Every state computed: no-load at the rated voltage, the A-E fault of state 1.
  EXPECT_EQ(at(state_line(0, UA_MAG)), "57.735001");
  EXPECT_EQ(at(state_line(0, UA_MAG + 2)), "57.735001");
  EXPECT_EQ(at(state_line(0, UA_MAG + 3)), "-120.000000");
  EXPECT_EQ(at(state_line(0, IA_MAG)), "0.000000");
  EXPECT_NEAR(std::atof(at(state_line(1, UA_MAG)).c_str()), 5 * 0.95 * 1.67, 1e-4);
  EXPECT_EQ(at(state_line(1, IA_MAG)), "5.000000");
  const char* model[9] = {"2",        "57.735001", "50.000000", "1.000000", "90.000000",
                          "0.670000", "0.000000",  "0.670000",  "0.000000"};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(at(LINE_FAULT_MODEL + k), model[k]) << k;
  const char* names[7] = {"0", "1", "3", "4", "5", "11", "6"};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(at(LINE_NAME0 + k), names[k]) << k;
  EXPECT_EQ(at(LINE_LOOPS), "1");
}

TEST(Parameters, BadValuesFallBackFieldByField) {
  NEED_PROGRAM();
  const std::map<int, std::string> bad = {
      {state_line(1, DURATION), "abc"},        // not a number
      {state_line(2, TYPE), "42"},             // no such type
      {state_line(4, ZD_ANG), "nan"},          // not finite
      {state_line(3, DURATION), "0.123000"},   // valid: kept
      {LINE_NAME0 + 2, "-3"},                  // no such name
      {LINE_NAME0, "5"},                       // the initial state is always named 0
      {LINE_LOOPS, "99"},                      // above 30
      {LINE_FREQUENCY, "60.000000"},           // valid: kept
  };
  auto r = run_seq(std::string("wait 1s\n") + kLeaveAndSave, crc(bad));
  const auto l = lines_of(r.read_file("qa-seq.crc"));
  ASSERT_EQ(l.size(), 215u) << r.log_text;
  auto at = [&](int line) { return l.at(size_t(line - 1)); };
  EXPECT_EQ(at(state_line(1, DURATION)), "0.065000");
  EXPECT_EQ(at(state_line(2, TYPE)), "1");
  EXPECT_EQ(at(state_line(4, ZD_ANG)), "90.000000");
  EXPECT_EQ(at(state_line(3, DURATION)), "0.123000");
  EXPECT_EQ(at(LINE_NAME0 + 2), "3");
  EXPECT_EQ(at(LINE_NAME0), "0");
  EXPECT_EQ(at(LINE_LOOPS), "1");
  EXPECT_EQ(at(LINE_FREQUENCY), "60.000000");
}

TEST(Parameters, AShortFileKeepsTheDefaultsForTheRest) {
  NEED_PROGRAM();
  std::string shortened;
  const auto& d = default_crc_lines();
  ASSERT_EQ(d.size(), 215u);
  for (int i = 0; i < 100; ++i) shortened += (i == 1 ? std::string("0") : d[size_t(i)]) + "\r\n";
  auto r = run_seq(std::string("wait 1s\n") + kLeaveAndSave, shortened);
  const auto l = lines_of(r.read_file("qa-seq.crc"));
  ASSERT_EQ(l.size(), 215u);
  EXPECT_EQ(l[1], "0");   // key control, as read
  for (size_t i = 100; i < 215; ++i) EXPECT_EQ(l[i], d[i]) << "line " << i + 1;
}

TEST(Parameters, ValuesSurviveASaveAndARestart) {
  NEED_PROGRAM();
  // Changed settings of every kind, in a complete file; the program is made to save by
  // toggling the control mode twice on page 1.
  const std::map<int, std::string> changed = {
      {LINE_CONTROL_MODE, "0"},       {state_line(2, DURATION), "1.250000"},
      {output_state_line(4, 1), "1"}, {output_time_line(4, 1), "0.400000"},
      {state_line(5, TYPE), "11"},    {state_line(5, DIRECTION), "1"},
      {LINE_NAME0 + 5, "2"},          {LINE_LOOPS, "7"},
      {LINE_FREQUENCY, "55.500000"},  {state_line(6, TYPE), "0"},
  };
  // First a run that writes the computed phasors of state 5 (three-phase, reverse).
  auto first =
      run_seq("wait 1s\nkey Enter\nwait 300ms\nkey Down 6\nkey Enter\nkey Enter\nwait 300ms\n" +
                  std::string(kLeaveAndSave),
              crc(changed));
  const std::string written = first.read_file("qa-seq.crc");
  ASSERT_EQ(lines_of(written).size(), 215u) << first.log_text;
  // The same file read again and saved again is unchanged.
  auto second =
      run_seq("wait 1s\nkey Enter\nwait 300ms\nkey Down 6\nkey Enter\nkey Enter\nwait 300ms\n" +
                  std::string(kLeaveAndSave),
              written);
  EXPECT_EQ(second.read_file("qa-seq.crc"), written);
  const auto l = lines_of(written);
  for (const auto& [line, value] : changed) EXPECT_EQ(l.at(size_t(line - 1)), value) << line;
}

TEST(Parameters, AFailedSaveIsReportedAndTheProgramStays) {
  NEED_PROGRAM();
  // qa-seq.crc is a directory: nothing can be written there.
  auto r = run_seq(
      "wait 1s\nkey Esc\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 500ms\n"
      "snapshot failed.png\nkey Enter\nwait 500ms\nsnapshot still.png\nend 4\n",
      "", "", {{"qa-seq.crc/keep", "x"}});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_TRUE(box_shows(r.snapshot("failed.png"), "参数保存", "文件 qa-seq.crc 写入失败！"));
}

// ---- pages ----------------------------------------------------------------------------------------

TEST(Pages, PageDownStepsThePageAndTheMenuFocusUpToTheEndState) {
  NEED_PROGRAM();
  // PgDn in the menu bar; the screen to match is the same page opened from its menu item,
  // then Esc back to the menu bar. Page 8 (the end state) is the last.
  const struct { int presses, page; } cases[] = {{3, 4}, {9, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.presses << " x PgDn");
    auto paged = run_seq("wait 1s\nkey PgDn " + std::to_string(c.presses) +
                         "\nwait 500ms\nsnapshot paged.png\nend 0\n");
    auto chosen =
        run_seq("wait 1s\nkey Right " + std::to_string(c.page - 1) +
                "\nkey Enter\nwait 300ms\nkey Esc\nwait 500ms\nsnapshot chosen.png\nend 0\n");
    long diff = 0;
    EXPECT_TRUE(same_area(paged.snapshot("paged.png"), chosen.snapshot("chosen.png"), 0, 0, 639,
                          455, &diff))
        << diff;
  }
}

// ---- field edits that reach the file ----------------------------------------------------------

TEST(Editing, StateOneFaultSettingsGoToTheLaterStates) {
  NEED_PROGRAM();
  // Page 2 (state 1): Zd magnitude := 2; page 4 (state 3, also a fault): Zd magnitude := 3.
  const std::string s =
      "wait 1s\nkey Right\nkey Enter\nwait 300ms\n"   // page 2, first field
      "key Down 3\nkey Right\nkey Enter\nwait 200ms\ntype 2\nkey Enter\nwait 300ms\n"
      "key Esc\nkey Right 2\nkey Enter\nwait 300ms\n"   // page 4
      "key Down 3\nkey Right\nkey Enter\nwait 200ms\ntype 3\nkey Enter\nwait 300ms\n" +
      std::string(kLeaveAndSave);
  auto r = run_seq(s);
  const auto l = lines_of(r.read_file("qa-seq.crc"));
  ASSERT_EQ(l.size(), 215u) << r.log_text;
  auto at = [&](int line) { return l.at(size_t(line - 1)); };
  EXPECT_EQ(at(state_line(0, ZD_MAG)), "1.000000");
  EXPECT_EQ(at(state_line(1, ZD_MAG)), "2.000000");
  EXPECT_EQ(at(state_line(3, ZD_MAG)), "3.000000");
  for (int i : {2, 4, 5, 6}) EXPECT_EQ(at(state_line(i, ZD_MAG)), "2.000000") << i;
  // Both A-E states are recomputed with their impedance at 5 A.
  EXPECT_NEAR(std::atof(at(state_line(3, UA_MAG)).c_str()), 5 * 3 * 0.95 * 1.67, 1e-3);
  EXPECT_NEAR(std::atof(at(state_line(1, UA_MAG)).c_str()), 5 * 2 * 0.95 * 1.67, 1e-3);
}

TEST(Editing, ASwitchingTimeStaysWithinTheDuration) {
  NEED_PROGRAM();
  // Page 2, output 1's time (row 8, column 3): 5 s typed, state 1 lasts 0.065 s.
  const std::string s =
      "wait 1s\nkey Right\nkey Enter\nwait 300ms\n"
      "key Down 7\nkey Right\nkey Right\nkey Enter\nwait 200ms\ntype 5\nkey Enter\nwait 300ms\n" +
      std::string(kLeaveAndSave);
  auto r = run_seq(s);
  const auto l = lines_of(r.read_file("qa-seq.crc"));
  ASSERT_EQ(l.size(), 215u) << r.log_text;
  EXPECT_EQ(l.at(size_t(output_time_line(1, 0) - 1)), "0.065000");
}

TEST(Editing, UpAndDownInTheThirdColumnSkipRowsWithoutOne) {
  NEED_PROGRAM();
  // Page 2: row 4, column 3 (the Zd angle); Down lands on row 8, column 3 (output 1's
  // time), which is then edited; Up from there is back on the Zd angle.
  const std::string s =
      "wait 1s\nkey Right\nkey Enter\nwait 300ms\nkey Down 3\nkey Right 2\nkey Down\n"
      "key Enter\nwait 200ms\ntype .01\nkey Enter\nwait 300ms\n"
      "key Up\nkey Enter\nwait 200ms\ntype 45\nkey Enter\nwait 300ms\n" +
      std::string(kLeaveAndSave);
  auto r = run_seq(s);
  const auto l = lines_of(r.read_file("qa-seq.crc"));
  ASSERT_EQ(l.size(), 215u) << r.log_text;
  EXPECT_EQ(l.at(size_t(output_time_line(1, 0) - 1)), "0.010000");
  EXPECT_EQ(l.at(size_t(state_line(1, ZD_ANG) - 1)), "45.000000");
}

TEST(Editing, ThePanelEditsOnlyATypedInState) {
  NEED_PROGRAM();
  // The initial state typed in with Ua 40 V: Tab, magnitude cell, 30 V. Then PgDn to
  // state 1 (a computed fault): the same edit does nothing.
  const std::string s =
      "wait 1s\nkey Tab\nwait 200ms\nkey Right\nkey Enter\nwait 200ms\ntype 30\nkey Enter\n"
      "wait 300ms\nkey PgDn\nwait 300ms\nkey Enter\nwait 200ms\ntype 9\nkey Enter\nwait 300ms\n" +
      std::string(kLeaveAndSave);
  auto r = run_seq(s, crc({{state_line(0, TYPE), "0"}, {state_line(0, UA_MAG), "40.000000"}}));
  const auto l = lines_of(r.read_file("qa-seq.crc"));
  ASSERT_EQ(l.size(), 215u) << r.log_text;
  EXPECT_EQ(l.at(size_t(state_line(0, UA_MAG) - 1)), "30.000000");
  EXPECT_NEAR(std::atof(l.at(size_t(state_line(1, UA_MAG) - 1)).c_str()), 5 * 0.95 * 1.67, 1e-4);
}

TEST(Editing, AChangedSettingGivesUpTheUnsavedResults) {
  NEED_PROGRAM();
  // A complete run, no at the save question; then the loop count is changed (page 1,
  // row 8): F10 has nothing to save any more. A field that does not change anything
  // (the state name of the initial state) keeps them.
  const std::string s =
      start_script() +
      "wait 14s\nmove 600 470\nkey Enter\nwait 2s\nkey n\n"
      "wait 1s\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\n"   // row 1: no editor
      "key F10\nwait 500ms\nsnapshot kept.png\nkey n\nwait 300ms\n"
      "key Up\nkey Enter\nwait 200ms\ntype 3\nkey Enter\nwait 300ms\n"   // row 8
      "key F10\nwait 500ms\nsnapshot gone.png\nend 0\n";
  auto r = run_seq(s);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("kept.png"), "结果存盘", "确认：将当前的试验结果存盘 ?"));
  EXPECT_FALSE(box_shows(r.snapshot("gone.png"), "结果存盘", "确认：将当前的试验结果存盘 ?"));
}

}   // namespace
