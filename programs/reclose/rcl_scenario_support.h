// Helpers of the qa-rcl scenario tests: the parameter file, the relay settings of the
// program's default test, the bench's contact times and the program's shot times as the
// report gives them.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "ws_scenario_support.h"

namespace rcl_test {

using ws_test::TICK_MS;

// The 49 default lines of qa-rcl.crc as the program writes them.
std::vector<std::string> default_crc_lines();
// qa-rcl.crc with the defaults, lines replaced by number (1-based).
std::string crc(const std::map<int, std::string>& lines = {});
// The relay settings of the program's default test (relay-qa-rcl.ini), keys replaced or
// added ("section.key" -> value).
std::string relay(const std::map<std::string, std::string>& keys = {});

// Runs qa-rcl with a script, the parameter file `settings` (none when empty) and the
// relay settings (relay-qa-rcl.ini when empty).
bench::ScenarioResult run_rcl(const std::string& script, const std::string& settings = crc(),
                              const std::string& relay_text = "",
                              std::map<std::string, std::string> files = {});

// Times (ms) at which the relay model closed a contact ('A', 'B', 'C' by its trips, 'R'
// by its recloses), from its first start, by the sample ticks of its log.
std::vector<double> bench_times(const bench::ScenarioResult& r, char contact);

// The exact time the program holds for a report cell: the report keeps two decimals,
// the program's times are whole ticks from inception (t in float seconds, then ms).
double program_time_of(double report_ms);
// The ten rows of the report's shot table: trip A, B, C and reclose in ms as the program
// held them (program_time_of), -1 for dashes. Empty when the report has no table.
std::vector<std::array<double, 4>> report_shots(const std::string& report_text);

}   // namespace rcl_test
