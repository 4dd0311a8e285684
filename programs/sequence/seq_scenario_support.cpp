#include "seq_scenario_support.h"

#include <cstdlib>
#include <sstream>

namespace seq_test {

const std::vector<std::string>& default_crc_lines() {
  static const std::vector<std::string> lines = [] {
    // A first start writes the defaults on leaving when the operator agrees.
    auto r = bench::run_scenario("qa-seq",
                                 "wait 1s\nkey Esc\nwait 300ms\nkey Enter\nwait 300ms\n"
                                 "key Enter\nwait 1s\nend 3\n");
    return lines_of(r.read_file("qa-seq.crc"));
  }();
  return lines;
}

std::string crc(const std::map<int, std::string>& lines) {
  return ws_test::crc_text(default_crc_lines(), lines);
}

bench::ScenarioResult run_seq(const std::string& script, const std::string& settings,
                              const std::string& relay_text,
                              std::map<std::string, std::string> files) {
  if (!settings.empty()) files["qa-seq.crc"] = settings;
  return bench::run_scenario("qa-seq", script, relay_text, {}, files);
}

std::string script_relay(const std::vector<std::string>& lines) {
  std::string s =
      "[distance]\non = off\n[zero_sequence]\non = off\n[recloser]\non = off\n"
      "[script]\non = on\ntrigger = output1\n";
  for (const auto& l : lines) s += l + "\n";
  return s;
}

std::string start_script(const std::string& before) {
  return before +
         "key F9\n"
         "wait 4s\n"      // 3 s of zero output, then the first question
         "key Enter\n"    // 开始试验
         "wait 2s\n"      // the initial state for 1 s, then the second question
         "key Enter\n";   // 进入状态①
}

std::string end_and_save(bool save, int slot, const std::string& overwrite_answer) {
  std::ostringstream s;
  // The pointer is kept off the boxes and the hint line for the snapshots.
  s << "move 600 470\nwait 100ms\nsnapshot end-question.png\n"
       "key Enter\n"   // 试验已经进入结束状态, 是否结束试验？ yes
       "wait 2s\n"
       "snapshot save-question.png\n";
  if (!save) {
    s << "key n\nwait 1s\n";
    return s.str();
  }
  s << "key Enter\n"   // 结果存盘 yes
       "wait 1s\n"
       "key Down\nkey Enter\n"   // device number: confirm
       "wait 1s\n";
  for (int i = 0; i < slot; ++i) s << "key Down\n";
  s << "key Enter\nwait 1s\n";
  if (!overwrite_answer.empty())
    s << "move 600 470\nwait 100ms\nsnapshot overwrite.png\nkey " << overwrite_answer
      << "\nwait 1s\n";
  return s.str();
}

std::vector<LatchChange> output_changes(const bench::ScenarioResult& r) {
  std::vector<LatchChange> out;
  // The layer's safe exit opens every output: not the program's doing.
  double exit_ms = 1e300;
  for (const auto& l : r.log)
    if (l.source == "layer" && l.text.find("test set safe") != std::string::npos) exit_ms = l.ms;
  int last = -1;
  for (const auto& l : r.log) {
    if (l.source != "testset" || l.ms >= exit_ms) continue;
    const size_t p = l.text.find(" outputs ");
    if (l.text.rfind("latch ", 0) != 0 || p == std::string::npos) continue;
    const int v = int(std::strtol(l.text.c_str() + p + 9, nullptr, 16));
    if (v == last) continue;
    last = v;
    out.push_back({l.ms, v});
  }
  return out;
}

std::vector<ContactChange> contact_changes(const bench::ScenarioResult& r) {
  std::vector<ContactChange> out;
  for (const auto& l : r.log) {
    if (l.source != "testset" || l.text.rfind("input ", 0) != 0) continue;
    std::istringstream in(l.text.substr(6));
    std::string name, state;
    in >> name >> state;
    out.push_back({l.ms, name, state == "closed"});
  }
  return out;
}

}   // namespace seq_test
