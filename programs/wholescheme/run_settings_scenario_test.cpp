// Results belong to the run that made them: after a run whose results were not saved, the
// operator edits settings and then saves with F10. The report (and the curve file) must
// say what a save right at the end of the run says: the settings the run used and its
// results, never the edited settings, never dashes. The edits themselves stay (they go to
// the parameter file for the next run).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "item_scenario_support.h"
#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

struct EditAfterRun {
  const char* name;
  const char* program;
  std::string (*run)();       // the run up to its save question
  const char* back_to_menu;   // after no to the save question
  const char* edit;           // edits from the menu, back on the menu
  std::map<std::string, std::string> files;
  const char* report;
  const char* curve;   // "" when the program keeps none
};

const char* const SAVE_KEYS =
    "key Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\nkey Enter\nwait 1s\n";

std::string ws_run() {
  RunScript s;
  std::string script = run_script(s);
  // Up to the save question: cut after the end question's answer and its wait.
  return script.substr(0, script.find("key Enter\nwait 1s\nkey Down"));
}

// Whole lines of a text, the record's date and time lines and the curve file's stamp left
// out (the two saves are made at different times).
std::vector<std::string> without_times(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& l : lines_of(text))
    if (l.find("测试时间") == std::string::npos && l.find("2025-") == std::string::npos &&
        l.find("2025年") == std::string::npos)
      out.push_back(l);
  return out;
}

// qa-ds.crc: the defaults but only 0.70 x Z1 with A-E, 1 s before the fault, 3 s of fault.
std::string ds_crc() {
  std::vector<std::string> l = item_test::ds_default_lines();
  for (int k = 0; k < 16; ++k) l[size_t(17 + 2 * k)] = "0";
  l[17] = "1";
  for (int t = 0; t < 7; ++t) l[size_t(49 + 2 * t)] = "0";
  l[49] = "1";
  l[66] = "1.000000";
  l[67] = "3.000000";
  std::string text;
  for (const auto& line : l) text += line + "\r\n";
  return text;
}

// qa-st with its defaults: seven items of 25 s.
std::string st_run() { return "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 188s\n"; }

std::string ds_run() { return "wait 1s\nkey F9\nwait 4s\nkey Enter\nwait 18s\n"; }

const EditAfterRun CASES[] = {
    // Page 1, field 1 typed 7; the fault current of the state that played is reported.
    {"WholeScheme",
     "qa-ws",
     ws_run,
     "",
     "key Left 5\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\n"
     "type 7\nkey Enter\nwait 300ms\nkey Esc\nwait 300ms\n",
     {{"qa-ws.crc", crc()}},
     "REPORT/qa-ws-1.rpt",
     "REPORT/qa-ws-1.dfg"},
    // Out of the results list; page 1, field 1 (the Z1 reach) typed 2; page 3, field 1
    // (the multiple of the point that ran) typed 0.5: no dashes, the old names and reach.
    {"Distance",
     "qa-ds",
     ds_run,
     "key Esc\nwait 1s\n",
     "key Left 7\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\n"
     "type 2\nkey Enter\nwait 300ms\nkey Esc\nwait 300ms\n"
     "key Right 2\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\n"
     "type 0.5\nkey Enter\nwait 300ms\nkey Esc\nwait 300ms\n",
     {{"qa-ds.crc", ds_crc()}},
     "REPORT/qa-ds-1.rpt",
     ""},
    // Out of the results list; page 1, the Z1 angle typed 2: the report keeps the zones
    // of the run, and the curve file is the one of a save at the end.
    {"ZtStep",
     "qa-st",
     st_run,
     "key Esc\nwait 1s\n",
     "key Left 7\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 300ms\n"
     "type 2\nkey Enter\nwait 300ms\nkey Esc\nwait 300ms\n",
     {},
     "REPORT/qa-st-1.rpt",
     "REPORT/qa-st-1.dfg"},
};

class ResultsBelongToTheirRun : public ::testing::TestWithParam<EditAfterRun> {};

TEST_P(ResultsBelongToTheirRun, SavedAfterEditsTheReportDescribesTheRun) {
  const EditAfterRun& c = GetParam();
  ASSERT_TRUE(std::filesystem::exists(bench::bench_dir() / c.program)) << c.program;
  // Saved at the end of the run.
  const std::string at_end = c.run() + SAVE_KEYS + "snapshot saved.png\nend 0\n";
  auto a = bench::run_scenario(c.program, at_end, "", {}, c.files);
  ASSERT_EQ(a.exit_code, 0) << a.err;
  // Not saved at the end; edits; F10.
  const std::string later = c.run() + "key n\nwait 1s\n" + c.back_to_menu + c.edit +
                            "snapshot edited.png\nkey F10\nwait 500ms\n" + SAVE_KEYS +
                            "snapshot saved.png\nend 0\n";
  auto b = bench::run_scenario(c.program, later, "", {}, c.files);
  ASSERT_EQ(b.exit_code, 0) << b.err;
  const auto report_a = without_times(a.read_file(c.report));
  ASSERT_GT(report_a.size(), 5u) << c.report;
  EXPECT_EQ(without_times(b.read_file(c.report)), report_a);
  if (*c.curve) {
    const auto curve_a = without_times(a.read_file(c.curve));
    ASSERT_FALSE(curve_a.empty()) << c.curve;
    EXPECT_EQ(without_times(b.read_file(c.curve)), curve_a);
  }
  // The edit was made: the settings saved with the report are the edited ones.
  const std::string crc_name = std::string(c.program) + ".crc";
  EXPECT_NE(b.read_file(crc_name), a.read_file(crc_name)) << "the edit did not take";
}

INSTANTIATE_TEST_SUITE_P(Programs, ResultsBelongToTheirRun, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}   // namespace
