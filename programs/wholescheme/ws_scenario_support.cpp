/*
 * Builds the inputs of a qa-ws scenario and checks what the run leaves behind. Parameter text,
 * relay settings and an operator script are made as strings and handed to the bench, which returns
 * a result with log, files and snapshots. Screen checks go through area_shows, which redraws the
 * expected picture in this process with the toolkit and compares it with the snapshot pixel by
 * pixel. Since that drawing uses one global framebuffer and font file, comparisons must run one
 * after another.
 */
#include "ws_scenario_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pc/gfx.h"
#include "toolkit.h"

namespace ws_test {

// The position of an entry is its line number for crc(), so inserting or removing one shifts the
// numbers that tests use for all entries after it.
std::vector<std::string> default_crc_lines() {
  return {"1.000000",  "90.000000", "0.950000",  "0.950000", "90.000000", "1",         "0",
          "5.000000",  "25.000000", "1",         "0",        "0",         "0.100000",  "0.000000",
          "0.000000",  "30.000000", "5.000000",  "0.000000", "0.000000",  "0",         "0.000000",
          "0.000000",  "0",         "1",         "0.100000", "0.950000",  "90.000000", "1",
          "0",         "5.000000",  "25.000000", "1",        "1",         "1",         "1",
          "0",         "1",         "0.000000",  "a",        "b",         "c",         "2",
          "57.735001", "50.000000", "0.000000",  "0.000000", "0.670000",  "0.000000",  "0.670000",
          "0.000000"};
}

std::string crc_text(std::vector<std::string> lines, const std::map<int, std::string>& replaced) {
  // Number 3 replaces lines[2]; with 50 lines, 0 and 51 are skipped without an error.
  for (const auto& [n, v] : replaced)
    if (n >= 1 && n <= int(lines.size())) lines[size_t(n - 1)] = v;
  std::string out;
  for (const auto& s : lines) out += s + "\r\n";
  return out;
}

std::string crc(const std::map<int, std::string>& lines) {
  return crc_text(default_crc_lines(), lines);
}

bench::ScenarioResult run_ws(const std::string& script, const std::string& settings,
                             const std::string& relay_text,
                             std::map<std::string, std::string> files) {
  // Non-empty settings take the place of a qa-ws.crc given in files; empty settings leave that
  // entry as it is.
  if (!settings.empty()) files["qa-ws.crc"] = settings;
  return bench::run_scenario("qa-ws", script, relay_text, {}, files);
}

// Copies relay.ini line by line, dropping the lines of replaced keys and writing the new values at
// the end of their section. If the file cannot be read, the result holds just the given keys.
std::string relay(const std::map<std::string, std::string>& keys) {
  std::ifstream f(bench::bench_dir() / "relay.ini");
  std::stringstream in;
  in << f.rdbuf();
  std::map<std::string, std::map<std::string, std::string>> extra;
  for (const auto& [k, v] : keys) {
    // Only the first dot separates: "a.b.c" sets key "b.c" in section "a".
    const size_t dot = k.find('.');
    extra[k.substr(0, dot)][k.substr(dot + 1)] = v;
  }
  std::string out, line, section;
  // Called when a section ends, at the next header or at the end of the file. Erasing the section
  // keeps the last loop from writing it a second time.
  auto flush_section = [&]() {
    if (section.empty()) return;
    for (const auto& [k, v] : extra[section]) out += k + " = " + v + "\n";
    extra.erase(section);
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      flush_section();
      // For "[abc]" the bracket is found at 4, so 3 characters are taken: "abc".
      section = line.substr(1, line.find(']') - 1);
      out += line + "\n";
      continue;
    }
    const size_t eq = line.find('=');
    if (!section.empty() && eq != std::string::npos && line[0] != '#') {
      std::string key = line.substr(0, eq);
      while (!key.empty() && key.back() == ' ') key.pop_back();
      // The old line is dropped here, and flush_section writes the new one. Spaces before the
      // equals sign were trimmed so that "key = 1" matches "key".
      if (extra.count(section) && extra[section].count(key)) continue;   // replaced below
    }
    out += line + "\n";
  }
  flush_section();
  // What is left names sections that the file does not have, so they are added with a header of
  // their own.
  for (const auto& [s, kv] : extra) {
    out += "[" + s + "]\n";
    for (const auto& [k, v] : kv) out += k + " = " + v + "\n";
  }
  return out;
}

std::string run_script(const RunScript& r) {
  std::ostringstream s;
  s << "wait 1s\n" << r.before_start;
  s << "key F9\n"
       "wait 4s\n"      // 3 s of zero output, then the load state and the first question
       "key Enter\n";   // 故障前状态: start
  if (r.second_question) {
    s << "wait 2s\n"      // the state machine runs for 1 s before the second question
         "key Enter\n";   // 模拟故障: yes
  }
  // Waits inside during_fault come on top of the wait that follows, which is 16500 ms for the
  // default limit of 5 s.
  s << r.during_fault;
  // The time limit, the 10 s end tone, then the question whether to end the test.
  s << "wait " << int((r.seconds_in_fault + 11.5) * 1000) << "ms\n";
  s << "snapshot end-question.png\n"
       "key Enter\n"   // 结束试验: yes
       "wait 2s\n";    // 1 s of zero output, the results page, the save question
  if (r.save_keys.empty()) {
    s << "key n\n";
  } else {
    s << "key Enter\n"   // 结果存盘: yes
         "wait 1s\n"
         "key Down\n"   // device number: to the confirm button
         "key Enter\n"
         "wait 1s\n";
    // "!wait 300ms" becomes the line "wait 300ms" with no pause added, while "Enter" becomes "key
    // Enter" followed by a 500 ms wait.
    for (const auto& k : r.save_keys) {
      if (!k.empty() && k[0] == '!')
        s << k.substr(1) << "\n";
      else
        s << "key " << k << "\nwait 500ms\n";
    }
  }
  s << "wait 1s\n"
       "snapshot results.png\n"
    << r.after << "end 0\n";
  return s.str();
}

// A final line end does not add an empty line. "a\r\nb" gives "a" and "b" with crlf false, since
// the last line has no end; empty text gives no lines and crlf true.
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

std::vector<double> log_times(const bench::ScenarioResult& r, const std::string& source,
                              const std::string& text) {
  std::vector<double> out;
  // The source must match exactly, the text may stand anywhere in the line.
  for (const auto& l : r.log)
    if (l.source == source && l.text.find(text) != std::string::npos) out.push_back(l.ms);
  return out;
}

namespace {

bool fonts_ready = false;

// Done once per process, before the first drawing; later comparisons reuse the open font file.
void prepare_fonts() {
  if (fonts_ready) return;
  // The fonts are read where the build made them: test processes run side by side in
  // one working directory, so a copy there could be read while another test writes it.
  pc::gfx::set_font_dir(bench::bench_dir().c_str());
  font_file = std::fopen((bench::bench_dir() / "cclib.dat").c_str(), "rb");
  fonts_ready = true;
}

}   // namespace

bool area_shows(const std::filesystem::path& png, int x1, int y1, int x2, int y2, int background,
                const std::function<void()>& draw, long* differing) {
  prepare_fonts();
  bench::PngImage shot;
  // -1 tells an unusable snapshot from a count of differing pixels. The size check also keeps the
  // indexing below within the image.
  if (!bench::read_png(png, shot) || shot.width != 640 || shot.height != 480) {
    if (differing) *differing = -1;
    return false;
  }
  pc::gfx::open_graphics();
  set_program_palette();
  // The whole screen is filled, so nothing from an earlier comparison is left in the area.
  fill_rect(0, 0, 639, 479, background);
  draw();
  const uint8_t* fb = pc::gfx::framebuffer();
  long diff = 0;
  // Both corners are included: 0,401 to 639,419 is 640 by 19 pixels. Framebuffer values are colour
  // numbers and are turned into RGB before comparing; alpha is ignored.
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      uint8_t r, g, b;
      pc::gfx::colour_rgb(fb[y * 640 + x], r, g, b);
      const uint8_t* p = &shot.rgba[size_t(y * 640 + x) * 4];
      if (p[0] != r || p[1] != g || p[2] != b) ++diff;
    }
  }
  if (differing) *differing = diff;
  return diff == 0;
}

// Compares two snapshots directly, without fonts or drawing. An unreadable or wrongly sized image
// gives -1 and false, as in area_shows.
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
        const size_t i = size_t(y * 640 + x) * 4;
        if (pa.rgba[i] != pb.rgba[i] || pa.rgba[i + 1] != pb.rgba[i + 1] ||
            pa.rgba[i + 2] != pb.rgba[i + 2])
          ++diff;
      }
  }
  if (differing) *differing = diff;
  return diff == 0;
}

bool hint_shows(const std::filesystem::path& png, const char* text, long* differing) {
  // Rows 400 and 420 are shared with the areas above and below (the viewer fills them).
  return area_shows(
      png, 0, 401, 639, 419, 0, [text] { show_hint(text); }, differing);
}

bool box_shows(const std::filesystem::path& png, const char* title, const char* text) {
  // Title bar and body have different backgrounds, and area_shows fills with one colour, so each
  // is compared on its own.
  const bool title_ok = area_shows(png, 183, 103, 477, 123, 1,
                                   [title] { draw_text(302, 107, 0, 14, title, TEXT_NORMAL); });
  const bool text_ok = area_shows(png, 183, 127, 477, 170, 7,
                                  [text] { draw_text(207, 142, 0, 1, text, TEXT_NORMAL); });
  return title_ok && text_ok;
}

bool notice_shows(const std::filesystem::path& png, const char* title, const char* text) {
  // The area takes in the whole button row, so a second button would count as a difference. The
  // focus is drawn last, over the finished button.
  const bool button_ok = area_shows(png, 183, 171, 477, 211, 7, [] {
    draw_button(300, 176, 360, 195, 7, " 确  定", 1);
    const Rect focus{300, 176, 360, 195};
    highlight_rect(&focus);
  });
  return box_shows(png, title, text) && button_ok;
}

long frames_clocked(const bench::ScenarioResult& r) {
  for (const auto& l : r.log) {
    if (l.source != "testset") continue;
    // Only a line that starts with the word counts: "frames 1200" gives 1200, read from offset 7.
    // Without such a line the result is -1.
    const size_t p = l.text.find("frames ");
    if (p == 0) return std::atol(l.text.c_str() + 7);
  }
  return -1;
}

}   // namespace ws_test
