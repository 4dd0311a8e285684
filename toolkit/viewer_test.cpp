// The text viewer's window and counter, text printing and the graphic hardcopy as byte
// streams in the printer sink, and the not-ready dialogue.
#include <algorithm>

#include "test_support.h"

namespace {

using namespace tktest;

std::vector<std::string> numbered_lines(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i)
    lines.push_back("line " + std::to_string(i) + std::string(i % 7, 'x'));
  return lines;
}

std::string joined(const std::vector<std::string>& lines, bool final_line_end) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) {
    s += lines[i];
    if (i + 1 < lines.size() || final_line_end) s += "\n";
  }
  return s;
}

// The viewer's text area and counter as they should stand for a window.
void draw_expected_page(const std::vector<std::string>& lines, int first, int end, int total) {
  fill_rect(0, 30, 639, 400, 1);
  int row = 0;
  for (int n = std::max(first, 1); n < end && n <= int(lines.size()); ++n)
    draw_text_line(0, 40 + 22 * row++, lines[n - 1].c_str());
  fill_rect(519, 429, 635, 447, 3);
  char counter[32];
  std::snprintf(counter, sizeof counter, "第%4d/%4d行", end, total);
  draw_text(520, 431, 0, 0, counter, 1);
}

struct ViewCase {
  int line_count;
  bool final_line_end;
  std::vector<const char*> typed_ahead;   // all waiting on the first pass
  std::vector<const char*> one_by_one;    // a pass each
  int first, end, total;
};

class Viewer : public ToolkitTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(Viewer, WindowAndCounter) {
  const ViewCase& c = GetParam();
  const auto lines = numbered_lines(c.line_count);
  write_file("VIEW.TXT", joined(lines, c.final_line_end));
  for (const char* k : c.typed_ahead) pc::push_key(pc::key_value(k));
  double t = 50;
  for (const char* k : c.one_by_one) key_after_ms(t += 50, k);
  key_after_ms(t + 50, "Esc");
  view_text_file("view.txt");
  const auto shown = screen();
  draw_expected_page(lines, c.first, c.end, c.total);
  EXPECT_EQ(differences(shown, screen(), 0, 30, 639, 399), 0) << "text area";
  EXPECT_EQ(differences(shown, screen(), 519, 429, 635, 447), 0) << "counter";
}

INSTANTIATE_TEST_SUITE_P(
    Files, Viewer,
    ::testing::Values(
        ViewCase{5, true, {}, {}, -10, 6, 6},
        ViewCase{5, true, {}, {"Up", "Down", "PgUp", "PgDn"}, -10, 6, 6},
        ViewCase{40, true, {}, {}, 1, 17, 41}, ViewCase{40, true, {}, {"PgDn", "PgDn"}, 25, 41, 41},
        ViewCase{40, true, {}, {"PgDn", "PgDn", "PgDn", "Up"}, 24, 40, 41},
        ViewCase{40, true, {}, {"Down", "Down", "Up"}, 2, 18, 41},
        ViewCase{40, true, {}, {"PgDn", "PgUp", "PgUp"}, 1, 17, 41},
        ViewCase{40, true, {"Down", "Down"}, {}, 2, 18, 41},   // typed ahead: one counts
        ViewCase{40, true, {"Down", "Down", "Up"}, {}, 1, 17, 41},
        ViewCase{17, true, {}, {}, 1, 17, 18}, ViewCase{17, true, {}, {"Down", "Down"}, 2, 18, 18},
        ViewCase{2, false, {}, {}, -13, 3, 3}));   // a last line without a line end: shown whole

TEST_F(Viewer, ButtonsByClick) {
  init_pointer();
  const auto lines = numbered_lines(40);
  write_file("VIEW.TXT", joined(lines, true));
  // PgDn is button 3 at (215, 428)-(280, 447), the exit button 5 at (355, 428)-(420, 447).
  after_ms(50, [] { pc::mouse_input_move(250, 440); });
  after_ms(80, [] { pc::mouse_input_buttons(1); });
  after_ms(110, [] { pc::mouse_input_buttons(0); });
  std::vector<uint8_t> after_pgdn;
  after_ms(150, [&] { after_pgdn = screen(); });
  after_ms(160, [] { pc::mouse_input_move(400, 440); });
  after_ms(180, [] { pc::mouse_input_buttons(1); });
  after_ms(210, [] { pc::mouse_input_buttons(0); });
  view_text_file("VIEW.TXT");
  ASSERT_FALSE(after_pgdn.empty());
  draw_expected_page(lines, 17, 33, 41);
  EXPECT_EQ(differences(after_pgdn, screen(), 0, 30, 639, 447), 0);
}

TEST_F(Viewer, MissingFileLeavesOnEsc) {
  push_keys({"Esc"});
  view_text_file("NOFILE.TXT");
  EXPECT_EQ(px(300, 200), 1);
}

// ---- printing ------------------------------------------------------------------------------

std::string printer_output_since(size_t start) {
  const std::string all = read_file("printer.out");
  return all.size() > start ? all.substr(start) : std::string();
}

const std::string CLOSING = "\r\n\r\n\r\n\x1B@";

class Printing : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    pc::set_printer_status(0x90);
    start_ = read_file("printer.out").size();
  }
  void TearDown() override {
    pc::set_printer_status(0x90);
    ToolkitTest::TearDown();
  }
  std::string printed() const { return printer_output_since(start_); }
  // Prints a file's text with the given keys waiting.
  void print_text(const std::string& contents, std::initializer_list<const char*> keys) {
    write_file("REPORT.TXT", contents);
    FILE* f = pc::dos_fopen("REPORT.TXT", "rt");
    ASSERT_NE(f, nullptr);
    push_keys(keys);
    print_text_file(f);
    std::fclose(f);
  }
  size_t start_ = 0;
};

TEST_F(Printing, TextLinesEachOnceThenTheClosingSequence) {
  const struct {
    std::string contents, bytes;
  } cases[] = {
      {"one\ntwo\n", "one\ntwo\n"},
      {"one\r\ntwo", "one\ntwo"},   // text mode: CR LF is read as LF
      {"", ""},
  };
  for (const auto& c : cases) {
    const size_t at = read_file("printer.out").size();
    print_text(c.contents, {"Space"});
    EXPECT_EQ(printer_output_since(at), c.bytes + CLOSING);
    EXPECT_EQ(key_waiting(), 0);
  }
}

TEST_F(Printing, ReadinessOfTheStatusByte) {
  // Ready only when not busy and selected, with no acknowledge, paper-out, error or
  // time-out bit; bits 1 and 2 do not matter. Not ready: the box, answered yes (give up).
  const struct {
    uint8_t status;
    bool ready;
  } cases[] = {{0x90, true},  {0x92, true},  {0x96, true},  {0x10, false}, {0x80, false},
               {0xD0, false}, {0xB0, false}, {0x98, false}, {0x91, false}};
  for (const auto& c : cases) {
    pc::set_printer_status(c.status);
    const size_t at = read_file("printer.out").size();
    print_text("x\n", {"Space", "Enter"});
    EXPECT_EQ(printer_output_since(at), c.ready ? "x\n" + CLOSING : "")
        << std::hex << int(c.status);
    pc::clear_keys();
  }
}

TEST_F(Printing, NotReadyAskedAgainUntilReady) {
  // The operator answers no (go on) while the printer comes on line.
  pc::set_printer_status(0x10);
  static int boxes;
  boxes = 0;
  yes_no_idle_hook = [] {
    if (boxes++ == 0) pc::set_printer_status(0x90);
  };
  print_text("a\nb\n", {"Space", "n"});
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(printed(), "a\nb\n" + CLOSING);
}

TEST_F(Printing, EscStopsAfterTheCurrentLine) {
  print_text("a\nb\nc\n", {"Space", "Esc", "Y"});
  EXPECT_EQ(printed(), "a\n" + CLOSING);
}

TEST_F(Printing, EscAnsweredNoGoesOn) {
  print_text("a\nb\n", {"Space", "Esc", "N"});
  EXPECT_EQ(printed(), "a\nb\n" + CLOSING);
}

TEST(ShiftInBit, Table) {
  EXPECT_EQ(shift_in_bit(0, 1, 0), 2);
  EXPECT_EQ(shift_in_bit(3, 0, 7), 2);
  EXPECT_EQ(shift_in_bit(0, 5, 7), 1);
  EXPECT_EQ(shift_in_bit(0x40, 1, 3), 0x82);
}

// The bytes one band of the hardcopy sends: the image command, then per screen column its
// three bytes twice, then the line spacing and CR LF.
std::string band_bytes(const std::vector<std::array<uint8_t, 3>>& columns) {
  std::string s = "\x1B\x2A\x27";
  s += '\0';
  s += '\x05';
  for (const auto& c : columns)
    for (int twice = 0; twice < 2; ++twice)
      for (uint8_t b : c) s += char(b);
  s += "\x1B\x33\x18\r\n";
  return s;
}

TEST_F(Printing, GraphicHardcopyBands) {
  clear_screen(0);
  // Rows 24..35 form band 2. Pixels of colour 4 at (10, 24) and (10, 35); 9 at (11, 25);
  // 14 at (12, 30), which is outside the x range of the rectangle.
  pc::gfx::put_pixel(10, 24, 4);
  pc::gfx::put_pixel(10, 35, 4);
  pc::gfx::put_pixel(11, 25, 9);
  pc::gfx::put_pixel(12, 30, 14);
  pc::gfx::put_pixel(10, 26, 3);   // a colour not chosen
  push_keys({"Space"});
  print_screen_region(0, 25, 11, 40, 4, 9, 14);

  std::string want = "\x1B\x6C";
  want += '\0';
  want += "\x1C\x26\x1B\x33\x18";
  // Band 1 (rows 12..23): 12 + 12 >= 25 is false: not sent. Band 2 (24..35): rows from 25.
  std::vector<std::array<uint8_t, 3>> band2(640, {0, 0, 0});
  // Column 10: row 24 is above y1 (no dots); row 35 is row 11 of the band: dots 22, 23.
  band2[10] = {0x00, 0x00, 0x03};
  // Column 11: row 25 is row 1: dots 2 and 3 of the first byte.
  band2[11] = {0x30, 0x00, 0x00};
  want += band_bytes(band2);
  // Band 3 (rows 36..47): y2 = 40 lies in it; nothing black.
  want += band_bytes(std::vector<std::array<uint8_t, 3>>(640, {0, 0, 0}));
  want += CLOSING;
  const std::string got = printed();
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "first difference at byte "
                           << std::mismatch(got.begin(), got.end(), want.begin()).first -
                                  got.begin();
}

TEST_F(Printing, GraphicHardcopyGivenUpOrStopped) {
  clear_screen(0);
  pc::set_printer_status(0x08);
  push_keys({"Space", "Enter"});
  print_screen_region(0, 0, 639, 479, 15, 15, 15);
  EXPECT_EQ(printed(), "");

  pc::set_printer_status(0x90);
  pc::clear_keys();
  push_keys({"Space", "Esc", "Y"});
  print_screen_region(0, 0, 639, 479, 15, 15, 15);
  std::string head = "\x1B\x6C";
  head += '\0';
  head += "\x1C\x26\x1B\x33\x18";
  const std::string one_band = band_bytes(std::vector<std::array<uint8_t, 3>>(640, {0, 0, 0}));
  EXPECT_EQ(printed(), head + one_band) << "one band, then nothing more";
}

}   // namespace
