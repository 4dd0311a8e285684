// Helpers of the qa-seq scenario tests: the parameter file by line, runs of the program
// on the bench, the bench log's latch and contact history, report files and screen areas.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "scenario.h"
#include "ws_scenario_support.h"

namespace seq_test {

using ws_test::TICK_MS;

// Lines of qa-seq.crc (1-based): the first line of state i's block and offsets in it.
constexpr int state_line(int state, int offset) { return 3 + 28 * state + offset; }
enum StateOffset {
  TYPE = 0,
  DIRECTION = 1,
  ZD_MAG = 2,
  ZD_ANG = 3,
  MULTIPLE = 4,
  USC = 5,
  ISC = 6,
  OUT1_STATE = 7,
  OUT1_TIME = 8,   // output k: 7 + 2k, 8 + 2k
  DURATION = 15,
  UA_MAG = 16,
  UA_ANG = 17,
  IA_MAG = 22,
};
constexpr int LINE_CONTROL_MODE = 2;
constexpr int LINE_FAULT_MODEL = 199, LINE_RATED = 200, LINE_FREQUENCY = 201, LINE_ZS_MAG = 202;
constexpr int LINE_NAME0 = 208, LINE_LOOPS = 215;
inline int output_state_line(int state, int k) { return state_line(state, OUT1_STATE + 2 * k); }
inline int output_time_line(int state, int k) { return state_line(state, OUT1_TIME + 2 * k); }

// The 215 lines the program writes for its built-in sequence (from a first start).
const std::vector<std::string>& default_crc_lines();
// The default file with lines replaced by number, in DOS text form.
std::string crc(const std::map<int, std::string>& lines = {});

bench::ScenarioResult run_seq(const std::string& script, const std::string& settings = crc(),
                              const std::string& relay_text = "",
                              std::map<std::string, std::string> files = {});

// A relay with every protection function off and the given contact script lines
// ("event = ..." and others), triggered by output 1 closing.
std::string script_relay(const std::vector<std::string>& lines);

// Script: start a test and answer both questions; the sequence then plays.
std::string start_script(const std::string& before = "wait 1s\n");
// Script after the end state: wait out the long tone, answer the end question, and
// either save to report `slot` (0-based, Down presses in the picker) or not.
std::string end_and_save(bool save, int slot = 0, const std::string& overwrite_answer = "");

struct LatchChange {
  double ms;
  int outputs;   // bits 0..3 = outputs 1..4
};
std::vector<LatchChange> output_changes(const bench::ScenarioResult& r);
struct ContactChange {
  double ms;
  std::string contact;
  bool closed;
};
std::vector<ContactChange> contact_changes(const bench::ScenarioResult& r);
// The bench log, text files, snapshots, hints and boxes as the whole-scheme tests read them.
using ws_test::area_shows;
using ws_test::box_shows;
using ws_test::frames_clocked;
using ws_test::hint_shows;
using ws_test::lines_of;
using ws_test::log_times;
using ws_test::same_area;

}   // namespace seq_test
