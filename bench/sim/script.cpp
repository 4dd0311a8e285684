// Parser of the operator script.
#include "script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "pc/keyboard.h"
#include "test_set.h"

namespace bench {

namespace {

// Turns the operator's text into a list of ScriptAction, one for each line that is neither blank
// nor a comment. parse_script splits off the command word, checks the operands through the small
// helpers, and appends the filled action. The first bad line ends the parse and empties the list,
// so the caller gets the whole script or nothing. Nothing is carried out here.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Drops a trailing " # comment" (a '#' after a blank).
std::string strip_comment(const std::string& s) {
  // Starts at 1 because the test looks at the character before. A '#' inside a word stays, so
  // "a#1.png # first" keeps "a#1.png".
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i] == '#' && (s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
  return s;
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  std::string x;
  while (in >> x) w.push_back(x);
  return w;
}

bool parse_int(const std::string& s, long lo, long hi, long& out) {
  // strtol would read an empty string as 0 without complaint. The test of *end below refuses
  // trailing characters such as "12x", and out is written only on success.
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// "500ms", "2s", "1.5s", "0.25s", "100ms".
bool parse_duration(const std::string& s, uint64_t& ns) {
  double unit;
  std::string num;
  // "ms" must be tried before "s", since "500ms" ends in 's' as well.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, "ms") == 0) {
    unit = 1e6;
    num = s.substr(0, s.size() - 2);
  } else if (s.size() > 1 && s.back() == 's') {
    unit = 1e9;
    num = s.substr(0, s.size() - 1);
  } else {
    return false;
  }
  // Keeps out forms that strtod would accept, such as signs, exponents, "inf" and "nan". A lone
  // "." or "1.2.3" passes here and is caught by *end.
  if (num.empty() || num.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  double v = std::strtod(num.c_str(), &end);
  // The cap of 1e15 ns, about 11.5 days, keeps the rounding within range. "1.5s" gives 1.5 * 1e9 =
  // 1500000000.
  if (*end || !std::isfinite(v) || v < 0 || v * unit > 1e15) return false;
  ns = uint64_t(std::llround(v * unit));
  return true;
}

bool parse_button(const std::string& s, int& buttons) {
  if (s == "left")
    buttons = 1;
  else if (s == "right")
    buttons = 2;
  else if (s == "middle")
    buttons = 4;
  else
    return false;
  return true;
}

// Accepts relative names with '/' between the parts: "run1/a.png" passes, while "/a.png",
// "../a.png" and "a//b.png" are refused.
bool safe_file_name(const std::string& s) {
  if (s.empty() || s[0] == '/' || s.find('\\') != std::string::npos) return false;
  std::istringstream in(s);
  std::string part;
  while (std::getline(in, part, '/'))
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}

}   // namespace

bool parse_script(const std::string& text, const std::string& name, std::vector<ScriptAction>& out,
                  std::string& err) {
  out.clear();
  std::istringstream in(text);
  std::string raw;
  int lineno = 0;
  // Captures lineno by reference, so the message names the line being parsed. It returns false so
  // that callers can report and leave in one statement.
  auto fail = [&](const std::string& msg) {
    err = name + ":" + std::to_string(lineno) + ": " + msg;
    out.clear();
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineno;
    // Trimming also removes the '\r' that getline leaves on files with CR LF line ends.
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t sp = line.find_first_of(" \t");
    std::string cmd = line.substr(0, sp);
    // A command without operands has no blank, and substr would throw on npos, hence the test.
    std::string rest = sp == std::string::npos ? "" : trim(line.substr(sp));
    ScriptAction a{};
    a.line = lineno;
    // type and log take the rest of the line as it stands (a '#' included).
    if (cmd == "type") {
      if (rest.empty()) return fail("type needs the characters to type");
      a.op = ScriptOp::type;
      a.text = rest;
      for (char c : rest) {
        // Keys are looked up while parsing, so a character without a key (value 0) is reported
        // before any action runs. The blank is looked up by its name.
        uint16_t k = c == ' ' ? pc::key_value("Space") : pc::key_value(std::string(1, c));
        if (!k) return fail(std::string("no key for character '") + c + "'");
        a.keys.push_back(k);
      }
      out.push_back(a);
      continue;
    }
    if (cmd == "log") {
      a.op = ScriptOp::log;
      // Unlike type, log may be empty.
      a.text = rest;
      out.push_back(a);
      continue;
    }
    std::vector<std::string> w = words(strip_comment(rest));
    long v = 0;
    if (cmd == "key") {
      if (w.empty() || w.size() > 2) return fail("usage: key NAME [COUNT]");
      uint16_t k = pc::key_value(w[0]);
      if (!k) return fail("unknown key '" + w[0] + "'");
      if (w.size() == 2) {
        if (!parse_int(w[1], 1, 1000, v)) return fail("bad repeat count '" + w[1] + "'");
        a.count = int(v);
      }
      a.op = ScriptOp::key;
      a.text = w[0];
      // The repeat is written out here: "key Space 3" stores three copies of the same key value.
      a.keys.assign(size_t(a.count), k);
    } else if (cmd == "move" || cmd == "press" || cmd == "release" || cmd == "click") {
      a.op = cmd == "move"      ? ScriptOp::move
             : cmd == "press"   ? ScriptOp::press
             : cmd == "release" ? ScriptOp::release
                                : ScriptOp::click;
      size_t i = 0;
      // Coordinates are optional for press and release, so the first word decides. "press 10 20
      // right" takes x and y and leaves i at 2 for the button; "press left" leaves i at 0.
      if (w.size() >= 2 && w[0].find_first_not_of("0123456789-") == std::string::npos) {
        long x, y;
        if (!parse_int(w[0], -10000, 10000, x) || !parse_int(w[1], -10000, 10000, y))
          return fail("bad coordinates");
        a.x = int(x);
        a.y = int(y);
        a.has_xy = true;
        i = 2;
      }
      bool need_xy = a.op == ScriptOp::move || a.op == ScriptOp::click;
      if (need_xy && !a.has_xy)
        return fail("usage: " + cmd + " X Y" +
                    (a.op == ScriptOp::move ? "" : " [left|right|middle]"));
      // move takes no button, so in "move 1 2 left" the last word is left over and refused below.
      if (a.op != ScriptOp::move && i < w.size()) {
        if (!parse_button(w[i], a.buttons)) return fail("unknown button '" + w[i] + "'");
        ++i;
      }
      // i never passes w.size(), so when they differ w[i] is the first word not used.
      if (i != w.size()) return fail("unexpected '" + w[i] + "'");
    } else if (cmd == "wait" || cmd == "pace") {
      if (w.size() != 1 || !parse_duration(w[0], a.ns))
        return fail("usage: " + cmd + " DURATION (for example 500ms or 2s)");
      a.op = cmd == "wait" ? ScriptOp::wait : ScriptOp::pace;
    } else if (cmd == "snapshot") {
      if (w.size() != 1 || !safe_file_name(w[0]))
        return fail("usage: snapshot NAME.png (a name inside the snapshot directory)");
      a.op = ScriptOp::snapshot;
      a.text = w[0];
    } else if (cmd == "contact") {
      if (w.size() != 2) return fail("usage: contact A|B|C|R|a|b|c|r closed|open|auto");
      // x carries the input's index here, not a coordinate; a negative index means the name is
      // unknown.
      a.x = contact_index(w[0]);
      if (a.x < 0) return fail("unknown input '" + w[0] + "' (A B C R a b c r)");
      if (w[1] == "open")
        a.state = 0;
      else if (w[1] == "closed")
        a.state = 1;
      else if (w[1] == "auto")
        a.state = 2;
      else
        return fail("contact state must be closed, open or auto");
      a.op = ScriptOp::contact;
      a.text = w[0];
    } else if (cmd == "printer") {
      if (w.size() != 1 || (w[0] != "offline" && w[0] != "ready"))
        return fail("usage: printer offline|ready");
      a.op = ScriptOp::printer;
      a.state = w[0] == "ready";
    } else if (cmd == "alloc-fail") {
      if (w.size() != 1) return fail("usage: alloc-fail N|off");
      // "off" is stored as -1 because 0 is itself a valid count.
      if (w[0] == "off")
        a.count = -1;
      else if (parse_int(w[0], 0, 1000000, v))
        a.count = int(v);
      else
        return fail("bad allocation count '" + w[0] + "'");
      a.op = ScriptOp::alloc_fail;
    } else if (cmd == "close") {
      if (!w.empty()) return fail("usage: close");
      a.op = ScriptOp::close;
    } else if (cmd == "end") {
      // Plain "end" means exit code 0, so count is set here rather than left at the struct's
      // default.
      a.count = 0;
      if (w.size() > 1) return fail("usage: end [CODE]");
      if (w.size() == 1 && !parse_int(w[0], 0, 255, v)) return fail("bad exit code '" + w[0] + "'");
      if (w.size() == 1) a.count = int(v);
      a.op = ScriptOp::end;
    } else {
      return fail("unknown command '" + cmd + "'");
    }
    out.push_back(a);
  }
  // A script with only blank lines and comments also succeeds, with an empty list; err is not
  // touched on success.
  return true;
}

}   // namespace bench
