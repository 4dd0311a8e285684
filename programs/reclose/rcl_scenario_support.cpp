/*
 * Builds the inputs of a qa-rcl scenario and turns its outputs back into numbers. The parameter
 * lines and relay text feed run_rcl, whose result carries the bench log and the saved files. From
 * these, bench_times takes contact times out of the log and report_shots takes the program's times
 * out of the report, both in ms from the fault start, so that a test can compare them.
 */
#include "rcl_scenario_support.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace rcl_test {

std::vector<std::string> default_crc_lines() {
  std::vector<std::string> l = ws_test::default_crc_lines();
  l.erase(l.begin() + 35);   // the whole-scheme test's fault start mode
  return l;
}

std::string crc(const std::map<int, std::string>& lines) {
  return ws_test::crc_text(default_crc_lines(), lines);
}

std::string relay(const std::map<std::string, std::string>& keys) {
  std::ifstream f(RCL_RELAY_FILE);
  std::stringstream in;
  in << f.rdbuf();
  std::map<std::string, std::map<std::string, std::string>> extra;
  for (const auto& [k, v] : keys) {
    const size_t dot = k.find('.');
    extra[k.substr(0, dot)][k.substr(dot + 1)] = v;
  }
  // Keys given later in a section replace earlier ones, so the extras go at the end of
  // their sections.
  std::string out = in.str();
  for (const auto& [s, kv] : extra) {
    out += "[" + s + "]\n";
    for (const auto& [k, v] : kv) out += k + " = " + v + "\n";
  }
  return out;
}

bench::ScenarioResult run_rcl(const std::string& script, const std::string& settings,
                              const std::string& relay_text,
                              std::map<std::string, std::string> files) {
  // With empty settings the program makes a first start, unless `files` brings its own qa-rcl.crc.
  if (!settings.empty()) files["qa-rcl.crc"] = settings;
  return bench::run_scenario("qa-rcl", script, relay_text.empty() ? relay() : relay_text, {},
                             files);
}

namespace {

long tick_of(const std::string& text) {
  const size_t p = text.find("tick=");
  return p == std::string::npos ? -1 : std::atol(text.c_str() + p + 5);
}

}   // namespace

std::vector<double> bench_times(const bench::ScenarioResult& r, char contact) {
  long start = -1;
  std::vector<double> out;
  for (const auto& l : r.log) {
    if (l.source != "relay") continue;
    if (start < 0 && l.text.find(" start cause=") != std::string::npos) start = tick_of(l.text);
    // Lines before the first start have no time origin and are dropped.
    if (start < 0) continue;
    bool hit = false;
    if (contact == 'R') {
      hit = l.text.find(" reclose shot=") != std::string::npos;
    } else {
      const size_t p = l.text.find(" trip ");
      if (p != std::string::npos) {
        // The word after " trip " lists the phases, so "trip ABC sotf" counts for A, B and C
        // alike.
        const std::string phases = l.text.substr(p + 6, l.text.find(' ', p + 6) - (p + 6));
        hit = phases.find(contact) != std::string::npos;
      }
    }
    if (hit) out.push_back(double(tick_of(l.text) - start) * TICK_MS);
  }
  return out;
}

// Rounds to the nearest whole tick, then repeats the float steps of rcl_timer_isr and
// rcl_after_frame to get the same value.
double program_time_of(double report_ms) {
  const long n = std::lround(report_ms / TICK_MS);
  const float t = float(double(n) * TICK_MS / 1000.0);
  return double(float(double(t) * 1000.0));
}

std::vector<std::array<double, 4>> report_shots(const std::string& report_text) {
  const auto lines = ws_test::lines_of(report_text);
  std::vector<std::array<double, 4>> out;
  size_t i = 0;
  while (i < lines.size() && lines[i].find("跳Ａ ms") == std::string::npos) ++i;
  // Skips the heading and the rule below it. The closing rule is long enough to pass the length
  // check, so the limit of ten rows keeps it out.
  for (i += 2; i < lines.size() && out.size() < 10; ++i) {
    const std::string& l = lines[i];
    // " %-15s" holds the row title; the four cells of 10 characters follow.
    if (l.size() < 16 + 40) break;
    std::array<double, 4> row{};
    for (int c = 0; c < 4; ++c) {
      const std::string cell = l.substr(16 + size_t(10 * c), 10);
      row[size_t(c)] = cell.find("--------") != std::string::npos
                           ? -1.0
                           : program_time_of(std::atof(cell.c_str()));
    }
    out.push_back(row);
  }
  return out;
}

}   // namespace rcl_test
