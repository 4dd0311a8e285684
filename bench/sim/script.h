// The operator script of scripted runs: one action a line, run one after the other at
// virtual times. The language is described in docs/bench.md.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

enum class ScriptOp {
  key,          // text = key name, count = repeats
  type,         // text = characters
  move,         // x, y
  press,        // [x, y], buttons
  release,      // [x, y], buttons
  click,        // x, y, buttons
  wait,         // ns
  pace,         // ns: the gap after each key and pointer action from here on
  snapshot,     // text = file name in the snapshot directory
  contact,      // index, state (0 open, 1 closed, 2 auto)
  printer,      // state (0 offline, 1 ready)
  alloc_fail,   // count (-1 = never)
  log,          // text
  close,        // the window's close button (an Esc for the program)
  end,          // count = exit code
};

struct ScriptAction {
  ScriptOp op;
  int line = 0;
  std::string text;
  std::vector<uint16_t> keys;   // key, type: the BIOS values to push
  int x = 0, y = 0;
  bool has_xy = false;
  int buttons = 1;   // bit 0 left, bit 1 right, bit 2 middle
  int count = 1;
  int state = 0;
  uint64_t ns = 0;
};

// Parses a script; on a bad line returns false with err = "NAME:LINE: message".
bool parse_script(const std::string& text, const std::string& name, std::vector<ScriptAction>& out,
                  std::string& err);

// Default gap between actions (virtual time), and how long a click holds the button.
constexpr uint64_t SCRIPT_PACE_NS = 50'000'000;
constexpr uint64_t SCRIPT_CLICK_HOLD_NS = 100'000'000;
constexpr uint64_t SCRIPT_KEY_RETRY_NS = 20'000'000;

}   // namespace bench
