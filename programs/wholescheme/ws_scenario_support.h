// Helpers of the qa-ws scenario tests: parameter files, operator scripts, the bench log,
// the report files and the comparison of screen areas with an expected drawing.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "scenario.h"

namespace ws_test {

// Milliseconds per sample tick.
constexpr double TICK_MS = 314.0 * 1000.0 / 1193180.0;

// A parameter file from its lines, those in `replaced` by number (1-based; others are
// ignored), in DOS text form.
std::string crc_text(std::vector<std::string> lines,
                     const std::map<int, std::string>& replaced = {});

// A parameter file qa-ws.crc with the built-in defaults, lines replaced by number (1-based).
std::string crc(const std::map<int, std::string>& lines = {});
// The 50 default lines as the program writes them.
std::vector<std::string> default_crc_lines();

// Runs qa-ws with a script and the parameter file `settings` (none when empty).
bench::ScenarioResult run_ws(const std::string& script, const std::string& settings = crc(),
                             const std::string& relay_text = "",
                             std::map<std::string, std::string> files = {});

// Relay settings: the bench's relay.ini with keys replaced or added ("section.key" -> value).
std::string relay(const std::map<std::string, std::string>& keys = {});

// An operator script that runs one test to its end state and, when `save_keys` is not
// empty, saves the result: `save_keys` are the keys after the device-number dialog (for
// the report picker and the overwrite question); an entry starting with '!' is a script
// line as it stands. `seconds_in_fault` is the time limit.
struct RunScript {
  double seconds_in_fault = 5.0;
  bool second_question = true;                      // the manual start asks twice
  std::string before_start;                         // script lines before F9
  std::string during_fault;                         // script lines right after the second question
  std::vector<std::string> save_keys = {"Enter"};   // report picker; empty: do not save
  std::string after;                                // script lines after the save
};
std::string run_script(const RunScript& r);

// Lines of a text file (CR LF line ends stripped; `crlf` tells whether every line had one).
std::vector<std::string> lines_of(const std::string& text, bool* crlf = nullptr);

// Times of bench-log lines (ms) whose source matches and whose text contains `text`.
std::vector<double> log_times(const bench::ScenarioResult& r, const std::string& source,
                              const std::string& text);

// The area (x1, y1)-(x2, y2) of a snapshot shows what `draw` draws on a screen filled with
// `background`. The drawing is made in this process with the toolkit and the bench's fonts.
bool area_shows(const std::filesystem::path& png, int x1, int y1, int x2, int y2, int background,
                const std::function<void()>& draw, long* differing = nullptr);
// Two snapshots show the same pixels in (x1, y1)-(x2, y2).
bool same_area(const std::filesystem::path& a, const std::filesystem::path& b, int x1, int y1,
               int x2, int y2, long* differing = nullptr);
// The hint line shows `text` (GB2312).
bool hint_shows(const std::filesystem::path& png, const char* text, long* differing = nullptr);
// A yes/no box is open with this title and text.
bool box_shows(const std::filesystem::path& png, const char* title, const char* text);
// A notice is open with this title and text: the box with its one button (focused), and
// neither a yes nor a no button.
bool notice_shows(const std::filesystem::path& png, const char* title, const char* text);
// The bench's count of frames clocked into the test set (from its summary at exit).
long frames_clocked(const bench::ScenarioResult& r);

}   // namespace ws_test
