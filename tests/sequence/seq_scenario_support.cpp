/*
 * Runs the qa-seq program on the bench from text scripts and turns what comes back into values a
 * test can compare. Settings begin as the lines a first start writes, are patched by line number
 * and go to the scenario runner with the key script and the relay text. The log of the result is
 * then filtered by source and wording into latch, contact and time lists, in log order. Snapshots
 * are checked pixel by pixel, either against a drawing made in this process or against another
 * snapshot. The default lines and the fonts are prepared once and kept for the life of the
 * process.
 */
#include "seq_scenario_support.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "pc/gfx.h"
#include "toolkit.h"

namespace seq_test {

// The scenario runs on the first call only; the static keeps its lines, and later calls return the
// same reference. Callers that want changes must work on a copy, as crc() does.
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

// Keys are 1-based, so {2, "1"} replaces l[1]. A number outside the file is skipped without a
// message, which leaves the defaults as they were. Every line gets CR LF back, since lines_of()
// removed it.
std::string crc(const std::map<int, std::string>& lines) {
  std::vector<std::string> l = default_crc_lines();
  for (const auto& [n, v] : lines)
    if (n >= 1 && n <= int(l.size())) l[size_t(n - 1)] = v;
  std::string out;
  for (const auto& s : l) out += s + "\r\n";
  return out;
}

// Non-empty settings replace any qa-seq.crc already in files. Empty settings add none, which is
// how a test gets a start without a parameter file. The map is taken by value, so the caller's
// copy stays unchanged.
bench::ScenarioResult run_seq(const std::string& script, const std::string& settings,
                              const std::string& relay_text,
                              std::map<std::string, std::string> files) {
  if (!settings.empty()) files["qa-seq.crc"] = settings;
  return bench::run_scenario("qa-seq", script, relay_text, {}, files);
}

// The [script] section comes last so that the appended lines fall inside it.
std::string script_relay(const std::vector<std::string>& lines) {
  std::string s =
      "[distance]\non = off\n[zero_sequence]\non = off\n[recloser]\non = off\n"
      "[script]\non = on\ntrigger = output1\n";
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// The text ends right after the second Enter, so the caller has to append the waits for the
// sequence itself and the end of the script.
std::string start_script(const std::string& before) {
  return before +
         "key F9\n"
         "wait 4s\n"       // 3 s of zero output, then the first question
         "key Enter\n"     // 开始试验
         "wait 2s\n"       // the initial state for 1 s, then the second question
         "key Enter\n";    // 进入状态①
}

// The end question must already be on the screen when this text starts to run, because the first
// snapshot follows after only 100 ms.
std::string end_and_save(bool save, int slot, const std::string& overwrite_answer) {
  std::ostringstream s;
  // The pointer is kept off the boxes and the hint line for the snapshots.
  s << "move 600 470\nwait 100ms\nsnapshot end-question.png\n"
       "key Enter\n"      // 试验已经进入结束状态, 是否结束试验？ yes
       "wait 2s\n"
       "snapshot save-question.png\n";
  if (!save) {
    s << "key n\nwait 1s\n";
    return s.str();
  }
  s << "key Enter\n"      // 结果存盘 yes
       "wait 1s\n"
       "key Down\nkey Enter\n"   // device number: confirm
       "wait 1s\n";
  // Slot 0 presses no Down and takes the entry the picker starts on; slot 2 presses it twice.
  for (int i = 0; i < slot; ++i) s << "key Down\n";
  s << "key Enter\nwait 1s\n";
  // The answer is a key name for the script, such as Enter or n. Leave it empty when no overwrite
  // question is expected, or the extra key would go to whatever is on the screen.
  if (!overwrite_answer.empty()) s << "move 600 470\nwait 100ms\nsnapshot overwrite.png\nkey " << overwrite_answer << "\nwait 1s\n";
  return s.str();
}

std::vector<LatchChange> output_changes(const bench::ScenarioResult& r) {
  std::vector<LatchChange> out;
  // The layer's safe exit opens every output: not the program's doing.
  double exit_ms = 1e300;
  for (const auto& l : r.log)
    if (l.source == "layer" && l.text.find("test set safe") != std::string::npos) exit_ms = l.ms;
  // No output mask is -1, so the first latch is reported even when it is 0. After that only
  // changes count: 0, 0, 1, 1, 0 gives 0, 1, 0.
  int last = -1;
  for (const auto& l : r.log) {
    if (l.source != "testset" || l.ms >= exit_ms) continue;
    const size_t p = l.text.find(" outputs ");
    if (l.text.rfind("latch ", 0) != 0 || p == std::string::npos) continue;
    // The 9 is the length of " outputs ", which puts the parse on the first hex digit. A value of
    // 5 means outputs 1 and 3.
    const int v = int(std::strtol(l.text.c_str() + p + 9, nullptr, 16));
    if (v == last) continue;
    last = v;
    out.push_back({l.ms, v});
  }
  return out;
}

// Unlike output_changes(), this keeps repeated states and has no cut-off at the safe exit. Any
// state word other than "closed" is taken as open.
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

std::vector<double> log_times(const bench::ScenarioResult& r, const std::string& source,
                              const std::string& text) {
  std::vector<double> out;
  for (const auto& l : r.log)
    if (l.source == source && l.text.find(text) != std::string::npos) out.push_back(l.ms);
  return out;
}

// Splits at LF and drops one CR before it. The crlf flag stays true only if each line ended in CR
// LF: "a\r\nb" gives two lines and false, an empty text no lines and true. A final line end adds
// no empty line.
std::vector<std::string> lines_of(const std::string& text, bool* crlf) {
  std::vector<std::string> out;
  bool all = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      out.push_back(text.substr(start));
      all = false;
      break;
    }
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    else
      all = false;
    out.push_back(line);
    start = nl + 1;
  }
  if (crlf) *crlf = all;
  return out;
}

namespace {

void prepare_fonts() {
  static bool ready = false;
  if (ready) return;
  // The fonts where the build made them: test processes share the working directory.
  pc::gfx::set_font_dir(bench::bench_dir().c_str());
  font_file = std::fopen((bench::bench_dir() / "cclib.dat").c_str(), "rb");
  ready = true;
}

}  // namespace

// Draws the expected picture into the framebuffer of this process and counts the pixels in the
// rectangle, edges included, whose RGB differs. An unreadable or wrongly sized snapshot gives -1,
// which tells it apart from a real mismatch.
bool area_shows(const std::filesystem::path& png, int x1, int y1, int x2, int y2,
                int background, const std::function<void()>& draw, long* differing) {
  prepare_fonts();
  bench::PngImage shot;
  if (!bench::read_png(png, shot) || shot.width != 640 || shot.height != 480) {
    if (differing) *differing = -1;
    return false;
  }
  pc::gfx::open_graphics();
  set_program_palette();
  // The whole screen is cleared on each call so that nothing from an earlier comparison can match
  // by chance.
  fill_rect(0, 0, 639, 479, background);
  draw();
  const uint8_t* fb = pc::gfx::framebuffer();
  long diff = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      uint8_t r, g, b;
      // The framebuffer holds palette indices and the snapshot RGBA bytes, so the index is
      // converted first; this is why the program palette is set before drawing. Alpha is not
      // compared.
      pc::gfx::colour_rgb(fb[y * 640 + x], r, g, b);
      const uint8_t* p = &shot.rgba[size_t(y * 640 + x) * 4];
      if (p[0] != r || p[1] != g || p[2] != b) ++diff;
    }
  if (differing) *differing = diff;
  return diff == 0;
}

bool same_area(const std::filesystem::path& a, const std::filesystem::path& b, int x1, int y1,
               int x2, int y2, long* differing) {
  bench::PngImage pa, pb;
  long diff = 0;
  if (!bench::read_png(a, pa) || !bench::read_png(b, pb) || pa.width != 640 || pb.width != 640 ||
      pa.height != 480 || pb.height != 480) {
    diff = -1;
  } else {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) {
        // Four bytes per pixel: x 10, y 2 is pixel 1290 and byte 5160.
        const size_t i = size_t(y * 640 + x) * 4;
        if (pa.rgba[i] != pb.rgba[i] || pa.rgba[i + 1] != pb.rgba[i + 1] ||
            pa.rgba[i + 2] != pb.rgba[i + 2])
          ++diff;
      }
  }
  if (differing) *differing = diff;
  return diff == 0;
}

// Compares the full width of the strip, so leftovers of a longer hint also count as differences.
bool hint_shows(const std::filesystem::path& png, const char* text, long* differing) {
  return area_shows(png, 0, 401, 639, 419, 0, [text] { show_hint(text); }, differing);
}

// Title and text lie on different backgrounds, 1 and 7, so each needs its own comparison. The
// frame around them is not checked.
bool box_shows(const std::filesystem::path& png, const char* title, const char* text) {
  const bool title_ok = area_shows(png, 183, 103, 477, 123, 1,
                                   [title] { draw_text(302, 107, 0, 14, title, TEXT_NORMAL); });
  const bool text_ok = area_shows(png, 183, 127, 477, 170, 7,
                                  [text] { draw_text(207, 142, 0, 1, text, TEXT_NORMAL); });
  return title_ok && text_ok;
}

// Takes the first matching entry; -1 means the log has none, as distinct from a count of 0.
long frames_clocked(const bench::ScenarioResult& r) {
  for (const auto& l : r.log)
    if (l.source == "testset" && l.text.rfind("frames ", 0) == 0) return std::atol(l.text.c_str() + 7);
  return -1;
}

}  // namespace seq_test
