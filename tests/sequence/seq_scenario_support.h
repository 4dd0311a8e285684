// Helpers of the qa-seq scenario tests: the parameter file by line, runs of the program
// on the bench, the bench log's latch and contact history, report files and screen areas.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "scenario.h"

namespace seq_test {

constexpr double TICK_MS = 314.0 * 1000.0 / 1193180.0;

// Lines of qa-seq.crc (1-based): the first line of state i's block and offsets in it.
constexpr int state_line(int state, int offset) { return 3 + 28 * state + offset; }
enum StateOffset {
  TYPE = 0, DIRECTION = 1, ZD_MAG = 2, ZD_ANG = 3, MULTIPLE = 4, USC = 5, ISC = 6,
  OUT1_STATE = 7, OUT1_TIME = 8,   // output k: 7 + 2k, 8 + 2k
  DURATION = 15, UA_MAG = 16, UA_ANG = 17, IA_MAG = 22,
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
std::vector<double> log_times(const bench::ScenarioResult& r, const std::string& source,
                              const std::string& text);

std::vector<std::string> lines_of(const std::string& text, bool* crlf = nullptr);
// GB2312 text of a literal compiled by this build as UTF-8 for comparisons in messages.
bool area_shows(const std::filesystem::path& png, int x1, int y1, int x2, int y2,
                int background, const std::function<void()>& draw, long* differing = nullptr);
bool same_area(const std::filesystem::path& a, const std::filesystem::path& b, int x1, int y1,
               int x2, int y2, long* differing = nullptr);
bool hint_shows(const std::filesystem::path& png, const char* text, long* differing = nullptr);
bool box_shows(const std::filesystem::path& png, const char* title, const char* text);
long frames_clocked(const bench::ScenarioResult& r);

}  // namespace seq_test
