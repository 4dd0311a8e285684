// The parameter files of every test program on the bench: a damaged file is said once
// after start-up (the hint names the file and how many fields took their defaults), and a
// line with a NUL byte in it is one damaged field, never two (the next line is the next
// field). Each program first writes its defaults, then starts again with one line damaged.
// Leaving with results that were not saved asks whether to save them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

struct ProgramFile {
  const char* program;
  const char* file;
};

const ProgramFile PROGRAMS[] = {
    {"qa-ws", "qa-ws.crc"},   {"qa-sat", "qa-sat.crc"}, {"qa-rcl", "qa-rcl.crc"},
    {"qa-ds", "qa-ds.crc"},   {"qa-st", "qa-st.crc"},   {"qa-seq", "qa-seq.crc"},
    {"qa-swg", "qa-swg.crc"}, {"qa-zsq", "qa-zsq.crc"}, {"qa-dlz", "qa-dlz.crc"},
};

// Start, a snapshot of the screen after start-up, leave and save the parameters.
const char* const START_AND_LEAVE =
    "wait 1500ms\nsnapshot started.png\nkey Esc\nwait 500ms\nkey Enter\nwait 500ms\n"
    "key Enter\nwait 1s\nend 0\n";

class ParameterFile : public ::testing::TestWithParam<ProgramFile> {
 protected:
  // The program's own file of its defaults, written when it is left.
  std::string defaults() {
    auto r = bench::run_scenario(GetParam().program, START_AND_LEAVE);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.read_file(GetParam().file);
  }
};

TEST_P(ParameterFile, LineWithNulIsOneDamagedFieldAndIsSaid) {
  const ProgramFile& p = GetParam();
  ASSERT_TRUE(std::filesystem::exists(bench::bench_dir() / p.program)) << p.program;
  const std::string good = defaults();
  const size_t end = good.find("\r\n");
  ASSERT_NE(end, std::string::npos) << p.file << " was not written";
  // The first line with a NUL and a digit after its value: "1.000000\0" "9".
  std::string damaged = good.substr(0, end) +
                        std::string(
                            "\0"
                            "9",
                            2) +
                        good.substr(end);
  auto r = bench::run_scenario(p.program, START_AND_LEAVE, "", {}, {{p.file, damaged}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string hint =
      std::string("提示：参数文件 ") + p.file + " 中有 1 项参数无效，已取默认值！";
  EXPECT_TRUE(hint_shows(r.snapshot("started.png"), hint.c_str()));
  // Every other field was read from its own line: saved again, the file is as before.
  EXPECT_EQ(r.read_file(p.file), good);
}

INSTANTIATE_TEST_SUITE_P(Programs, ParameterFile, ::testing::ValuesIn(PROGRAMS),
                         [](const auto& info) {
                           std::string n = info.param.program;
                           n.erase(n.begin() + 2);   // "qa-ws" -> "qaws"
                           return n;
                         });

// ---- leaving with unsaved results ----------------------------------------------------------

// Keys after the answer no to the save question at the end of a run: Esc to leave, yes to
// leaving, a snapshot of the question that follows, yes, the device number, slot 1.
const char* const LEAVE_AND_SAVE_RESULTS =
    "key Esc\nwait 500ms\nkey Enter\nwait 500ms\nmove 600 470\nsnapshot leaving.png\n"
    "key Enter\nwait 1s\nkey Down\nkey Enter\nwait 1s\nkey Enter\nwait 1s\n"
    "snapshot after.png\n";

struct UnsavedRun {
  const char* program;
  std::string (*script)();
  const char* report;
  const char* record;   // the report's test-name line
};

std::string ws_unsaved() {
  RunScript s;
  s.save_keys = {};
  s.after = LEAVE_AND_SAVE_RESULTS;
  return run_script(s);
}

const UnsavedRun UNSAVED[] = {
    {"qa-ws", ws_unsaved, "REPORT/qa-ws-1.rpt", "  测试菜单：整组试验"},
};

class LeavingWithResults : public ::testing::TestWithParam<UnsavedRun> {};

TEST_P(LeavingWithResults, AsksAndSavesThem) {
  const UnsavedRun& u = GetParam();
  ASSERT_TRUE(std::filesystem::exists(bench::bench_dir() / u.program)) << u.program;
  auto r = bench::run_scenario(u.program, u.script());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("leaving.png"), "结果存盘", "试验结果尚未存盘，是否存盘 ?"));
  const auto lines = lines_of(r.read_file(u.report));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(u.record)), 1) << u.report;
}

INSTANTIATE_TEST_SUITE_P(Programs, LeavingWithResults, ::testing::ValuesIn(UNSAVED),
                         [](const auto& info) {
                           std::string n = info.param.program;
                           n.erase(n.begin() + 2);
                           return n;
                         });

}   // namespace
