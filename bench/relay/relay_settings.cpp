// Settings file of the relay model: "key = value" lines in named sections.
//
//   # comment          ; comment
//   [section]
//   key = value        # a comment may follow a value
//
// Every key must stand in a section; an unknown section or key, a value that is not of the
// key's kind or lies outside its range is refused with "FILE:LINE: message". Keys not in
// the file keep their defaults. The keys are listed in docs/relay.md.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "relay_model.h"

namespace bench {
namespace {

// Blank or empty text comes back empty: the first loop runs `a` up to `b` and the second then has
// nothing to do. The cast is needed because isspace is undefined for negative values, which bytes
// above 127 (UTF-8 text) become where char is signed.
std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Takes the whole string as one finite number or refuses it and leaves `out` as it was. "1.0A"
// fails because strtod stops at the A. strtod also reads "inf" and "nan", which isfinite turns
// away; line() relies on this, since a NaN compares false with both limits and would pass its
// range test.
bool parse_number(const std::string& v, double& out) {
  if (v.empty()) return false;
  const char* p = v.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an ERANGE left by an
  // earlier call would make a good number fail here.
  errno = 0;
  double d = std::strtod(p, &end);
  if (end == p || *end != '\0' || errno == ERANGE || !std::isfinite(d)) return false;
  out = d;
  return true;
}

// Matches are exact and case-sensitive: "On" is refused, and so is "1.0", because the digits are
// compared as text.
bool parse_switch(const std::string& v, bool& out) {
  if (v == "on" || v == "yes" || v == "true" || v == "1") {
    out = true;
    return true;
  }
  if (v == "off" || v == "no" || v == "false" || v == "0") {
    out = false;
    return true;
  }
  return false;
}

// The position in the table is the contact number stored in an event, "A" = 0 up to "r" = 7, so
// its order must stay in step with the model's kContact constants. Upper and lower case name
// different contacts.
bool parse_contact(const std::string& v, int& out) {
  static const char* names[] = {"A", "B", "C", "R", "a", "b", "c", "r"};
  for (int i = 0; i < 8; ++i)
    if (v == names[i]) {
      out = i;
      return true;
    }
  return false;
}

bool parse_output_trigger(const std::string& v, int& out) {
  if (v == "start") {
    out = 0;
    return true;
  }
  // The length is tested first so that v[6] exists. "output3" gives '3' - '0' = 3; "output5" and
  // "output10" are refused. The value 0 stands for "start" above.
  if (v.size() == 7 && v.compare(0, 6, "output") == 0 && v[6] >= '1' && v[6] <= '4') {
    out = v[6] - '0';
    return true;
  }
  return false;
}

bool parse_mirror(const std::string& v, MirrorSource& out) {
  static const std::pair<const char*, MirrorSource> names[] = {{"off", MirrorSource::off},
                                                               {"A", MirrorSource::A},
                                                               {"B", MirrorSource::B},
                                                               {"C", MirrorSource::C},
                                                               {"R", MirrorSource::R},
                                                               {"trip", MirrorSource::trip},
                                                               {"output1", MirrorSource::output1},
                                                               {"output2", MirrorSource::output2},
                                                               {"output3", MirrorSource::output3},
                                                               {"output4", MirrorSource::output4}};
  for (const auto& [name, src] : names)
    if (v == name) {
      out = src;
      return true;
    }
  return false;
}

// One key: how to read its value into the settings.
struct Key {
  // `kind` decides which members below are in use: number takes lo, hi and num; integer takes lo,
  // hi and whole; on_off takes flag; custom takes parse. line() uses flag and parse without a null
  // test, so a key has to be registered through the matching helper.
  enum Kind { number, integer, on_off, custom } kind = number;
  double lo = 0, hi = 0;
  double* num = nullptr;
  int* whole = nullptr;
  bool* flag = nullptr;
  // custom keys: returns an empty string or the message
  std::function<std::string(const std::string&)> parse;
};

// Table-driven reader: build() registers the keys with a pointer into the settings or a lambda,
// line() looks a key up and stores its value there, and finish() checks what a single line cannot
// show. The settings must outlive the parser. The custom lambdas hold `this`, so a Parser must not
// be copied or moved once built.
class Parser {
 public:
  Parser(RelaySettings& s) : s_(s) { build(); }

  // Returns an empty string or the message for this line.
  std::string line(const std::string& raw, int lineno) {
    std::string text = raw;
    // The cut falls at the first # or ; in the line, wherever it stands, so a value cannot contain
    // either sign.
    size_t hash = text.find_first_of("#;");
    if (hash != std::string::npos) text.erase(hash);
    text = trim(text);
    if (text.empty()) return {};
    if (text.front() == '[') {
      // A lone "[" also ends in "[" and is refused here, so the text below has at least two
      // characters and size() - 2 cannot wrap. "[]" passes and gives an empty name.
      if (text.back() != ']') return "section header without ']'";
      std::string name = trim(text.substr(1, text.size() - 2));
      if (name.empty()) return "missing section name";
      if (!sections_.count(name)) return "unknown section [" + name + "]";
      section_ = name;
      return {};
    }
    size_t eq = text.find('=');
    if (eq == std::string::npos) return "expected 'key = value'";
    std::string key = trim(text.substr(0, eq));
    std::string value = trim(text.substr(eq + 1));
    if (key.empty()) return "missing key before '='";
    if (section_.empty()) return "key '" + key + "' outside a section (missing section name)";
    // section_ was checked against this map when its header was read, so the [] finds an entry and
    // adds none.
    auto& keys = sections_[section_];
    auto it = keys.find(key);
    if (it == keys.end()) return "unknown key '" + key + "' in section [" + section_ + "]";
    if (value.empty()) return "missing value for '" + key + "'";
    Key& k = it->second;
    // Kept for finish(), which has to name a line after the whole file is read. A key given twice
    // replaces its line and its value, so the last one counts; events add up instead.
    lines_[section_ + "." + key] = lineno;
    switch (k.kind) {
      case Key::number:
      case Key::integer: {
        double d;
        if (!parse_number(value, d)) return "'" + value + "' is not a number (" + key + ")";
        if (k.kind == Key::integer && d != std::floor(d))
          return "'" + value + "' is not a whole number (" + key + ")";
        // Both limits belong to the range. The message quotes the text from the file, not the
        // parsed number.
        if (d < k.lo || d > k.hi) {
          std::ostringstream m;
          m << key << " = " << value << " is out of range " << k.lo << " .. " << k.hi;
          return m.str();
        }
        if (k.num) *k.num = d;
        // By now the value is whole and lies between limits that were given as int, so the cast
        // loses nothing.
        if (k.whole) *k.whole = static_cast<int>(d);
        return {};
      }
      case Key::on_off:
        if (!parse_switch(value, *k.flag)) return "'" + value + "' is not on or off (" + key + ")";
        return {};
      case Key::custom: return k.parse(value);
    }
    return {};
  }

  // Checks between keys, after the whole file; returns the message and its line.
  std::string finish(int& lineno) {
    // The two keys of a pair may come in either order, or one may keep its default, so the
    // comparison has to wait for the end of the file. It is made even when the swing function is
    // off.
    if (s_.swing_outer <= s_.swing_inner) {
      lineno = line_of("swing.outer", "swing.inner");
      return "swing outer must be larger than inner";
    }
    if (s_.direction_high <= s_.direction_low) {
      lineno = line_of("distance.direction_high", "distance.direction_low");
      return "direction_high must be larger than direction_low";
    }
    // A stable sort keeps events of equal time in the order of their lines; otherwise an open and
    // a close at the same moment could change places.
    std::stable_sort(
        s_.events.begin(), s_.events.end(),
        [](const RelayScriptEvent& a, const RelayScriptEvent& b) { return a.time < b.time; });
    return {};
  }

 private:
  int line_of(const std::string& a, const std::string& b) {
    int la = lines_.count(a) ? lines_[a] : 0, lb = lines_.count(b) ? lines_[b] : 0;
    return std::max(la, lb);
  }
  // Keeps the address of `v`, so the default stays in place until line() accepts a value for the
  // key.
  void num(const std::string& sec, const std::string& key, double& v, double lo, double hi) {
    Key k;
    k.kind = Key::number;
    k.lo = lo;
    k.hi = hi;
    k.num = &v;
    sections_[sec][key] = k;
  }
  void whole(const std::string& sec, const std::string& key, int& v, int lo, int hi) {
    Key k;
    k.kind = Key::integer;
    k.lo = lo;
    k.hi = hi;
    k.whole = &v;
    sections_[sec][key] = k;
  }
  void flag(const std::string& sec, const std::string& key, bool& v) {
    Key k;
    k.kind = Key::on_off;
    k.flag = &v;
    sections_[sec][key] = k;
  }
  void custom(const std::string& sec, const std::string& key,
              std::function<std::string(const std::string&)> f) {
    Key k;
    k.kind = Key::custom;
    k.parse = std::move(f);
    sections_[sec][key] = k;
  }
  // The number in a key is one above the array index: "z2" in [earth] writes earth[1].reach. Both
  // zone sets use the same key names and are kept apart by their section.
  void zones(const std::string& sec, std::array<RelayZone, 4>& z) {
    for (int i = 0; i < 4; ++i) {
      std::string n = std::to_string(i + 1);
      num(sec, "z" + n, z[i].reach, 0.0, 500.0);
      num(sec, "angle" + n, z[i].angle, 0.0, 180.0);
      num(sec, "r" + n, z[i].resistance, 0.0, 500.0);
      num(sec, "t" + n, z[i].time, 0.0, 100.0);
    }
  }

  void build() {
    num("relay", "frequency", s_.frequency, 25.0, 75.0);
    num("relay", "operating_time", s_.operating_time, 0.0, 1.0);

    num("start", "current", s_.start_current, 0.01, 30.0);
    num("start", "step", s_.start_step, 0.01, 30.0);
    num("start", "reset_time", s_.start_reset, 0.0, 10.0);

    flag("distance", "on", s_.distance_on);
    // The return type must be written out, because `return {}` gives a lambda nothing to deduce it
    // from.
    custom("distance", "characteristic", [this](const std::string& v) -> std::string {
      if (v == "mho")
        s_.quadrilateral = false;
      else if (v == "quad")
        s_.quadrilateral = true;
      else
        return "characteristic must be mho or quad, not '" + v + "'";
      return {};
    });
    num("distance", "min_current", s_.min_current, 0.01, 10.0);
    num("distance", "direction_low", s_.direction_low, -90.0, 0.0);
    num("distance", "direction_high", s_.direction_high, 90.0, 180.0);
    num("distance", "memory_voltage", s_.memory_voltage, 0.0, 20.0);

    flag("earth", "on", s_.earth_on);
    zones("earth", s_.earth);
    num("earth", "k_real", s_.k_real, -10.0, 10.0);
    num("earth", "k_imag", s_.k_imag, -10.0, 10.0);
    flag("phase", "on", s_.phase_on);
    zones("phase", s_.phase);

    flag("zero_sequence", "on", s_.zseq_on);
    for (int i = 0; i < 4; ++i) {
      std::string n = std::to_string(i + 1);
      num("zero_sequence", "i" + n, s_.zseq_current[i], 0.0, 90.0);
      num("zero_sequence", "t" + n, s_.zseq_time[i], 0.0, 100.0);
    }
    flag("zero_sequence", "directional", s_.zseq_directional);
    num("zero_sequence", "angle", s_.zseq_angle, -180.0, 180.0);
    num("zero_sequence", "min_3u0", s_.zseq_min_3u0, 0.0, 20.0);

    flag("trip", "single_pole", s_.single_pole);
    num("trip", "open_current", s_.open_current, 0.01, 10.0);
    num("trip", "reset_time", s_.trip_reset, 0.0, 10.0);

    flag("recloser", "on", s_.ar_on);
    // The upper limit matches the ten dead_time keys below, so the highest shot number still has
    // its own dead time.
    whole("recloser", "shots", s_.shots, 1, 10);
    flag("recloser", "three_pole", s_.ar_three_pole);
    for (int i = 0; i < 10; ++i)
      num("recloser", "dead_time" + std::to_string(i + 1), s_.dead_time[i], 0.01, 600.0);
    num("recloser", "pulse", s_.pulse, 0.01, 10.0);
    num("recloser", "reclaim", s_.reclaim, 0.1, 600.0);
    num("recloser", "sotf_time", s_.sotf_time, 0.0, 600.0);
    whole("recloser", "sotf_zone", s_.sotf_zone, 0, 4);
    whole("recloser", "block_output", s_.block_output, 0, 4);
    custom("recloser", "block_level", [this](const std::string& v) -> std::string {
      if (v == "closed")
        s_.block_closed = true;
      else if (v == "open")
        s_.block_closed = false;
      else
        return "block_level must be closed or open, not '" + v + "'";
      return {};
    });

    flag("swing", "on", s_.swing_on);
    num("swing", "inner", s_.swing_inner, 0.1, 500.0);
    num("swing", "outer", s_.swing_outer, 0.1, 1000.0);
    num("swing", "time", s_.swing_time, 0.001, 10.0);
    num("swing", "unblock_3i0", s_.swing_unblock_3i0, 0.0, 90.0);

    static const char* inputs[] = {"a", "b", "c", "r"};
    // `i` is captured by value because the lambda runs long after this loop, when lines are read.
    // It ties the key to its mirror slot: "b" is slot 1.
    for (int i = 0; i < 4; ++i)
      custom("inputs", inputs[i], [this, i](const std::string& v) -> std::string {
        if (!parse_mirror(v, s_.mirror[i]))
          return "'" + v + "' is not off, A, B, C, R, trip or output1..output4";
        return {};
      });
    num("inputs", "delay", s_.mirror_delay, 0.0, 10.0);

    flag("script", "on", s_.script_on);
    custom("script", "trigger", [this](const std::string& v) -> std::string {
      if (!parse_output_trigger(v, s_.script_trigger))
        return "trigger must be start or output1..output4, not '" + v + "'";
      return {};
    });
    whole("script", "bounce", s_.bounce, 0, 10);
    num("script", "bounce_time", s_.bounce_time, 0.0001, 0.1);
    custom("script", "event", [this](const std::string& v) -> std::string {
      std::istringstream in(v);
      std::string t, c, st, extra;
      // Three words must be there and a fourth must not: "0.1 A" fails at the third read, "0.1 A
      // close now" at the extra one.
      if (!(in >> t >> c >> st) || (in >> extra))
        return "event must be 'TIME CONTACT close|open', not '" + v + "'";
      RelayScriptEvent e;
      if (!parse_number(t, e.time) || e.time < 0.0 || e.time > 600.0)
        return "event time '" + t + "' must be 0 .. 600 s";
      if (!parse_contact(c, e.contact))
        return "event contact '" + c + "' is not one of A B C R a b c r";
      if (st == "close")
        e.close = true;
      else if (st == "open")
        e.close = false;
      else
        return "event state '" + st + "' must be close or open";
      // Tested before the push, so the 256th event is accepted and the 257th refused.
      if (s_.events.size() >= 256) return "more than 256 events";
      s_.events.push_back(e);
      return {};
    });
  }

  RelaySettings& s_;
  std::string section_;
  std::map<std::string, std::map<std::string, Key>> sections_;
  std::map<std::string, int> lines_;
};

}   // namespace

bool parse_relay_settings(const std::string& text, const std::string& name, RelaySettings& out,
                          std::string& err) {
  RelaySettings s;   // defaults; `out` is left alone on error
  Parser p(s);
  // Editors on other systems save UTF-8 with a byte-order mark; it is no part of line 1.
  const bool bom = text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0;
  // With the mark left in, a first line "[relay]" would not begin with '[' and would be read as a
  // key line. Cutting it leaves the line count unchanged.
  std::istringstream in(bom ? text.substr(3) : text);
  std::string raw;
  int lineno = 0;
  while (std::getline(in, raw)) {
    ++lineno;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string msg = p.line(raw, lineno);
    if (!msg.empty()) {
      err = name + ":" + std::to_string(lineno) + ": " + msg;
      return false;
    }
  }
  int at = 0;
  std::string msg = p.finish(at);
  if (!msg.empty()) {
    err = name + ":" + std::to_string(at) + ": " + msg;
    return false;
  }
  // Reached after the lines and the checks between keys have passed, so the caller gets a complete
  // set of settings or none.
  out = std::move(s);
  return true;
}

bool load_relay_settings(const std::string& path, RelaySettings& out, std::string& err) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    err = path + ":0: cannot open the relay settings file";
    return false;
  }
  std::ostringstream text;
  // An empty file leaves the text empty, which parses without a message and yields the defaults.
  text << f.rdbuf();
  return parse_relay_settings(text.str(), path, out, err);
}

}   // namespace bench
