// Printing from qa-st on the bench with the printer sinks an engineer may configure: the
// help text through the viewer's F8 and the hardcopy of a report's z/t curve. A sink that
// cannot be opened, a command that cannot run or ends early must show as a printer that
// is not on line (the "联机错误" question, then the give-up message), never as a finished
// print; a command gets each job's end of input when that job is done.
#include <gtest/gtest.h>

#include <string>

#include "item_scenario_support.h"
#include "scenario.h"

namespace {

using item_test::hint_shows;

#define NEED_PROGRAM()                                        \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-st")) \
  GTEST_FAIL() << "qa-st is not in " << bench::bench_dir()

// A curve file of report slot 1 with the default zones and no rows: the report view draws
// its axes, and F8 prints them.
const char* const CURVE_FILE =
    "qa-st\r\nA1\r\n2025-01-01 08:00\r\n1.000000\r\n1.000000\r\n3.000000\r\n3.000000\r\n"
    "11.000000\r\n11.000000\r\n11.000000\r\n11.000000\r\n0\r\n";

// The help viewer (F1), F8, the key that starts the print, and Enter for the box that a
// failing printer raises (in the viewer Enter does nothing).
std::string text_print_script(int jobs, bool answer) {
  std::string s = "wait 1s\nkey F1\nwait 500ms\n";
  for (int j = 0; j < jobs; ++j)
    s += "key F8\nwait 500ms\nkey Space\nwait 1s\nsnapshot asked-" + std::to_string(j) + ".png\n" +
         (answer ? "key Enter\n" : "") + "wait 1s\nsnapshot printed-" + std::to_string(j) +
         ".png\n";
  s += "key Esc\nwait 500ms\nend 0\n";
  return s;
}

// The report view of slot 1 as a curve (the ninth menu item, the second way of showing),
// F8 and the key, Enter for a failing printer's box (any other key leaves the curve
// window), Esc out of the curve window.
std::string curve_print_script(int jobs, bool answer) {
  std::string s = "wait 1s\n";
  for (int k = 0; k < 8; ++k) s += "key Right\n";
  s += "key Enter\nwait 500ms\nkey Down\nkey Enter\nwait 500ms\nkey Enter\nwait 1s\n"
       "move 300 200\nwait 300ms\n";
  for (int j = 0; j < jobs; ++j)
    s += "key F8\nwait 500ms\nkey Space\nwait 2s\nsnapshot asked-" + std::to_string(j) + ".png\n" +
         (answer ? "key Enter\n" : "") + "wait 1s\nsnapshot printed-" + std::to_string(j) +
         ".png\n";
  s += "key Esc\nwait 500ms\nend 0\n";
  return s;
}

bench::ScenarioResult run_print(const std::string& script, const std::string& sink) {
  return bench::run_scenario("qa-st", script, "", {"--printer=" + sink},
                             {{"REPORT/qa-st-1.dfg", CURVE_FILE}});
}

struct FailingSink {
  const char* name;
  const char* sink;
};

// Sinks that take no job: a command that ends at once, one that does not exist, a file in
// a directory that does not exist, and (for the hardcopy, larger than a pipe holds) a
// command that stops reading after a few bytes.
const FailingSink FAILING_SINKS[] = {
    {"CommandThatEnds", "|exit 3"},
    {"CommandThatCannotRun", "|no-such-printer-command-vorna"},
    {"FileThatCannotBeOpened", "NO-SUCH-DIR/printer.prn"},
};

class FailingPrinter : public ::testing::TestWithParam<FailingSink> {};

TEST_P(FailingPrinter, TextPrintEndsWithTheGiveUpMessage) {
  NEED_PROGRAM();
  const auto r = run_print(text_print_script(1, true), GetParam().sink);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(hint_shows(r.snapshot("printed-0.png"), "提示：联机出错，文件打印被强行终止!"));
  EXPECT_FALSE(hint_shows(r.snapshot("printed-0.png"), "提示：文件打印完成!"));
}

TEST_P(FailingPrinter, HardcopyAsksAndEndsWithTheGiveUpMessage) {
  NEED_PROGRAM();
  const auto r = run_print(curve_print_script(1, true), GetParam().sink);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      ws_test::box_shows(r.snapshot("asked-0.png"), "联机错误", "连接打印机出错，是否终止打印？"));
  EXPECT_TRUE(hint_shows(r.snapshot("printed-0.png"), "提示：联机出错，文件打印被强行终止!"));
  EXPECT_FALSE(hint_shows(r.snapshot("printed-0.png"), "提示：图形打印完成!"));
}

INSTANTIATE_TEST_SUITE_P(Sinks, FailingPrinter, ::testing::ValuesIn(FAILING_SINKS),
                         [](const auto& info) { return std::string(info.param.name); });

// The printer goes away in the middle of the hardcopy: the bytes it refuses are not
// counted as printed, the operator is asked, and the hardcopy ends with the failure.
TEST(PrinterFailsMidway, HardcopyAsksAndEndsWithTheGiveUpMessage) {
  NEED_PROGRAM();
  const auto r = run_print(curve_print_script(1, true), "|head -c 3000 > taken.prn");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.read_file("taken.prn").size(), 3000u);
  EXPECT_TRUE(
      ws_test::box_shows(r.snapshot("asked-0.png"), "联机错误", "连接打印机出错，是否终止打印？"));
  EXPECT_TRUE(hint_shows(r.snapshot("printed-0.png"), "提示：联机出错，文件打印被强行终止!"));
}

// Two jobs to a command: each reaches its own start of the command, whole, before the
// next begins (the command notes its end), while the program still runs.
struct JobCase {
  const char* name;
  std::string (*script)(int jobs, bool answer);
  const char* done_hint;
  const char* job_end;   // the last bytes of a job
};

class PrintJobs : public ::testing::TestWithParam<JobCase> {};

TEST_P(PrintJobs, EachJobReachesTheCommandWhenItEnds) {
  NEED_PROGRAM();
  const JobCase& c = GetParam();
  const auto r = run_print(c.script(2, false), "|cat >> jobs.prn; echo END >> jobs.prn");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string jobs = r.read_file("jobs.prn");
  const std::string end = std::string(c.job_end) + "END\n";
  const size_t first = jobs.find(end);
  ASSERT_NE(first, std::string::npos) << "no job ended before the command did";
  EXPECT_EQ(jobs.size() % (first + end.size()), 0u);
  EXPECT_EQ(jobs, jobs.substr(0, first + end.size()) + jobs.substr(0, first + end.size()))
      << "two whole jobs, each followed by its command's end";
  for (int j = 0; j < 2; ++j)
    EXPECT_TRUE(hint_shows(r.snapshot("printed-" + std::to_string(j) + ".png"), c.done_hint));
}

const JobCase JOB_CASES[] = {
    {"Text", text_print_script, "提示：文件打印完成!", "\r\n\r\n\r\n\x1B@"},
    {"Hardcopy", curve_print_script, "提示：图形打印完成!", "\r\n\r\n\r\n\x1B@"},
};

INSTANTIATE_TEST_SUITE_P(Sinks, PrintJobs, ::testing::ValuesIn(JOB_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}   // namespace
