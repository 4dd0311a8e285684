// qa-ws on the bench: field editing on the pages and in the state panel.
#include <gtest/gtest.h>

#include <cstdlib>

#include "toolkit.h"
#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

#define NEED_PROGRAM()                                               \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-ws"))        \
  GTEST_FAIL() << "qa-ws is not in " << bench::bench_dir()

const char* kLeaveAndSave =
    "key Esc\nwait 300ms\nkey Esc\nwait 300ms\nkey Enter\nwait 300ms\nkey Enter\nwait 1s\nend 5\n";

TEST(FieldEditing, ThreePhaseTripContactTurnsTheOthersOff) {
  NEED_PROGRAM();
  const std::string script = std::string(
      "wait 1s\n"
      "key Right 3\n"        // menu item 4: the binary inputs and outputs
      "key Enter\n"          // the first field
      "key Down\n"           // contact B
      "key Enter\n"
      "wait 300ms\n"
      "key Down\n"           // 三跳接点
      "key Enter\n"
      "wait 300ms\n"
      "key Up\n"             // contact A can no longer be edited
      "key Enter\n"
      "wait 300ms\n") + kLeaveAndSave;
  auto r = run_ws(script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto crc_lines = lines_of(r.read_file("qa-ws.crc"));
  ASSERT_EQ(crc_lines.size(), 50u);
  EXPECT_EQ(crc_lines[31], "0");
  EXPECT_EQ(crc_lines[32], "2");
  EXPECT_EQ(crc_lines[33], "0");
}

TEST(FieldEditing, TypedInFaultStatePlays) {
  NEED_PROGRAM();
  // An arbitrary fault: the fault state is typed into the state panel (Ua 20 V).
  RunScript s;
  s.before_start =
      "key Tab\n"            // the panel, cell Ua
      "key Right\n"          // its magnitude
      "key Enter\n"
      "type 20\n"
      "key Enter\n"
      "wait 300ms\n"
      "key Esc\n"            // back to the menu
      "wait 300ms\n"
      "snapshot typed.png\n";
  auto r = run_ws(run_script(s), crc({{6, "0"}, {28, "0"}}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  long diff = 0;
  EXPECT_TRUE(area_shows(r.snapshot("typed.png"), 366, 68, 451, 87, 9, [] {
    draw_value_field(366, 68, 451, 87, "  20.000 V", 0);
  }, &diff)) << diff << " pixels differ";
  // The curve file keeps the fault state that played: Ua 20 V, the rest as typed before.
  const auto dfg = lines_of(r.read_file("REPORT/qa-ws-1.dfg"));
  ASSERT_EQ(dfg.size(), 200u);
  EXPECT_NEAR(std::atof(dfg[31].c_str()), 20.0, 1e-6);
  EXPECT_NEAR(std::atof(dfg[35].c_str()), 57.735, 1e-3);
}

}  // namespace
