// qa-rpl on the simulated bench: an operator opens small COMTRADE records of a 50 Hz phase
// A fault (ASCII and BINARY), maps and scales the channels, looks at the waveforms and
// replays the record by key and by the GPS minute pulse against the relay model; the
// tests check what the operator and the relay saw.
//
// Times: the replay plays 760 ticks (200 ms) of record and sounds the 10 s tone at its end;
// the bench logs the tone when it has ended, so the replay started 10,200 ms before that.
// The fault lies at 100 ms of the record; the relay's start follows the first fault
// sample within a tick or two.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "rpl_test_support.h"
#include "toolkit.h"
#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

#define NEED_PROGRAM()                                         \
  if (!std::filesystem::exists(bench::bench_dir() / "qa-rpl")) \
  GTEST_FAIL() << "qa-rpl is not in " << bench::bench_dir()

using Files = std::map<std::string, std::string>;

Files fault_files() {
  return {{"FAULT.CFG", rpl_test::fault_cfg(false)},
          {"FAULT.DAT", rpl_test::fault_dat_ascii()},
          {"FAULTB.CFG", rpl_test::fault_cfg(true)},
          {"FAULTB.DAT", rpl_test::fault_dat_binary()}};
}

bench::ScenarioResult run_rpl(const std::string& script, const Files& files,
                              const std::vector<std::string>& args = {}) {
  return bench::run_scenario("qa-rpl", script, "", args, files);
}

// From the start: open the record in row `row` (0-based) of the browser and close the
// success box. The focus is then on the button " 打开文件" of page 1.
// With `from_menu` false the focus is already on that button.
std::string open_record(int row, bool from_menu = true) {
  std::string s = from_menu ? "wait 1s\nkey Enter\nwait 300ms\nkey Enter\nwait 500ms\n"
                            : "key Enter\nwait 500ms\n";
  for (int i = 0; i < row; ++i) s += "key Down\n";
  s += "key Enter\nwait 2s\nmove 600 470\nwait 200ms\nsnapshot opened.png\nkey Enter\nwait 500ms\n";
  return s;
}

// From page 1 field focus: to page 2 and the CT ratio typed as 120.
const char* const SET_CT_120 =
    "key Esc\nkey Right\nwait 300ms\nkey Enter\nkey Up\nkey Right\nkey Enter\nwait 300ms\n"
    "type 120\nkey Enter\nwait 300ms\nmove 600 470\nwait 200ms\nsnapshot page2.png\n";

// F9, the first cycle for 1 s after the 3 s of zero, the yes, then the end box after the
// tone, answered yes.
const char* const KEY_REPLAY =
    "key F9\nwait 4s\nmove 600 470\nwait 200ms\nsnapshot first.png\nkey Enter\nwait 1s\n"
    "wait 10s\nsnapshot end.png\nkey Enter\nwait 2s\nsnapshot after.png\nend\n";

// Tones of exactly this "<Hz> <ms>".
size_t tones(const bench::ScenarioResult& r, const std::string& what) {
  size_t n = 0;
  for (const auto& l : r.log)
    if (l.source == "tone" && l.text == what) ++n;
  return n;
}

double first_time(const bench::ScenarioResult& r, const std::string& source,
                  const std::string& text) {
  const auto t = log_times(r, source, text);
  return t.empty() ? -1e9 : t.front();
}

bool field_shows(const std::filesystem::path& png, int x1, int y1, int x2, int y2,
                 const std::string& text, int colour = 0, bool focused = false) {
  return area_shows(png, x1 + 1, y1 + 1, x2 - 1, y2 - 1, 7, [&] {
    draw_value_field(x1, y1, x2, y2, text.c_str(), colour);
    if (focused) {
      const Rect r{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
      highlight_rect(&r);
    }
  });
}

// Pixels of one screen colour inside a rectangle of a snapshot.
long pixels_of_colour(const std::filesystem::path& png, int x1, int y1, int x2, int y2, uint8_t r,
                      uint8_t g, uint8_t b) {
  bench::PngImage img;
  if (!bench::read_png(png, img)) return -1;
  long n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const uint8_t* p = &img.rgba[size_t(4 * (y * img.width + x))];
      if (p[0] == r && p[1] == g && p[2] == b) ++n;
    }
  return n;
}

// The browser row text of a file as the program forms it from its last-write time (with
// the name as the row shows it, when that differs).
std::string browser_row(int number, const bench::ScenarioResult& r, const std::string& file,
                        std::string name = "") {
  if (name.empty()) name = file;
  struct stat st;
  if (stat((r.dir / file).c_str(), &st) != 0) return "";
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  char when[64], row[160];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d   %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min);
  std::snprintf(row, sizeof row, "%3d   %25s   %25s", number, name.c_str(), when);
  return row;
}

}   // namespace

// ---- browsing and reading ---------------------------------------------------------------

TEST(Browser, ListsTheRecordsAndOpensTheChosenOne) {
  NEED_PROGRAM();
  Files files = fault_files();
  files["NODATA.CFG"] = rpl_test::fault_cfg(false);   // no NODATA.DAT beside it
  const auto r = run_rpl(
      "wait 1s\nkey Enter\nwait 300ms\nkey Enter\nwait 500ms\nmove 624 105\nwait 200ms\n"
      "snapshot browser.png\nkey Down\nkey Down\nkey Enter\nwait 500ms\nmove 600 470\n"
      "wait 200ms\nsnapshot nodata.png\nkey Enter\nwait 500ms\n" +
          open_record(1, false) + "move 600 470\nwait 200ms\nsnapshot page1.png\nend\n",
      files);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto png = r.snapshot("browser.png");
  // The title with the count, and the rows in name order with their dates.
  EXPECT_TRUE(area_shows(png, 12, 62, 600, 80, 7, [] {
    draw_titled_panel(10, 60, 630, 176, 9, 3, " 当前目录下录波文件浏览 ( *.cfg, 共  3 个 )");
  })) << "title";
  const char* names[3] = {"FAULT.CFG", "FAULTB.CFG", "NODATA.CFG"};
  for (int i = 0; i < 3; ++i) {
    const std::string text = browser_row(i + 1, r, names[i]);
    const int y = 100 + 22 * i;
    long diff = 0;
    EXPECT_TRUE(area_shows(
        png, 15, y, 600, y + 21, 9,
        [&] {
          fill_rect(15, y, 625, y + 21, 9);
          draw_text(20, y + 15, 1, 0, text.c_str(), TEXT_SMALL);
          if (i == 0) {
            const Rect focus{15, int16_t(y), 625, int16_t(y + 21)};
            highlight_rect(&focus);
          }
        },
        &diff))
        << names[i] << ": " << diff;
  }
  // A configuration without its data file.
  EXPECT_TRUE(box_shows(r.snapshot("nodata.png"), "打开文件", "没有找到相应的录波数据文件!"));
  // The second row opened: page 1 shows the binary record.
  EXPECT_TRUE(box_shows(r.snapshot("opened.png"), "打开文件", "提示：录波文件打开成功！"));
  EXPECT_TRUE(hint_shows(r.snapshot("opened.png"), "提示：录波文件打开成功！"));
  EXPECT_TRUE(field_shows(r.snapshot("page1.png"), 185, 88, 485, 107, "FAULTB.CFG"));
  EXPECT_TRUE(field_shows(r.snapshot("page1.png"), 185, 118, 485, 137, "FAULTB.DAT"));
}

TEST(Browser, LongNamesTwoDotsTheDataFilesCaseAndSingleFileRecords) {
  NEED_PROGRAM();
  const std::string long_name = "RECORDER_220KV_LINE_FAULT_2024_05_01";
  Files files = {{long_name + ".cfg", rpl_test::fault_cfg(false)},
                 {long_name + ".dat", rpl_test::fault_dat_ascii()},
                 {"line.1.CFG", rpl_test::fault_cfg(true)},
                 {"LINE.1.dat", rpl_test::fault_dat_binary()},
                 {"NEW.cff", "STATION,REC,2013\r\n"}};
  // The rows in order: the long name, the two-dot name, the single-file record. Each is
  // opened in turn.
  std::string script =
      "wait 1s\nkey Enter\nwait 300ms\nkey Enter\nwait 500ms\nmove 624 105\nwait 200ms\n"
      "snapshot browser.png\n";
  const char* names[3] = {"long", "dots", "cff"};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) script += "key Enter\nwait 500ms\n";
    for (int k = 0; k < i; ++k) script += "key Down\n";
    script += "key Enter\nwait 2s\nmove 600 470\nwait 200ms\nsnapshot " + std::string(names[i]) +
              "-box.png\nkey Enter\nwait 500ms\nmove 600 470\nwait 200ms\nsnapshot " + names[i] +
              ".png\n";
  }
  script += "end\n";
  const auto r = run_rpl(script, files);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto png = r.snapshot("browser.png");
  EXPECT_TRUE(area_shows(png, 12, 62, 600, 80, 7, [] {
    draw_titled_panel(10, 60, 630, 176, 9, 3, " 当前目录下录波文件浏览 ( *.cfg, 共  3 个 )");
  })) << "title";
  const std::string rows[3][2] = {
      {long_name + ".cfg", "RECORDER_220KV_LINE_~.cfg"}, {"line.1.CFG", ""}, {"NEW.cff", ""}};
  for (int i = 0; i < 3; ++i) {
    const std::string text = browser_row(i + 1, r, rows[i][0], rows[i][1]);
    const int y = 100 + 22 * i;
    EXPECT_TRUE(area_shows(png, 15, y, 600, y + 21, 9, [&] {
      fill_rect(15, y, 625, y + 21, 9);
      draw_text(20, y + 15, 1, 0, text.c_str(), TEXT_SMALL);
      if (i == 0) {
        const Rect focus{15, int16_t(y), 625, int16_t(y + 21)};
        highlight_rect(&focus);
      }
    })) << rows[i][0];
  }
  // The long name opened by its real name, shown shortened on page 1.
  EXPECT_TRUE(box_shows(r.snapshot("long-box.png"), "打开文件", "提示：录波文件打开成功！"));
  EXPECT_TRUE(field_shows(r.snapshot("long.png"), 185, 88, 485, 107,
                          "RECORDER_220KV_LINE_FAULT_2024_~.cfg"));
  EXPECT_TRUE(field_shows(r.snapshot("long.png"), 185, 118, 485, 137,
                          "RECORDER_220KV_LINE_FAULT_2024_~.dat"));
  EXPECT_TRUE(field_shows(r.snapshot("long.png"), 185, 298, 385, 317, "200.0 ms"));
  // "line.1.CFG": its data file is line.1 with the last extension replaced, kept as
  // "LINE.1.dat".
  EXPECT_TRUE(box_shows(r.snapshot("dots-box.png"), "打开文件", "提示：录波文件打开成功！"));
  EXPECT_TRUE(field_shows(r.snapshot("dots.png"), 185, 88, 485, 107, "line.1.CFG"));
  EXPECT_TRUE(field_shows(r.snapshot("dots.png"), 185, 118, 485, 137, "LINE.1.dat"));
  // The single-file record of the 2013 revision is listed and refused with the reason.
  EXPECT_TRUE(box_shows(r.snapshot("cff-box.png"), "打开文件", "提示：录波文件打开失败！"));
  EXPECT_TRUE(hint_shows(r.snapshot("cff.png"),
                         "提示：录波文件打开失败！ NEW.cff：.cff 属2013版，只读1991、1999版"));
}

TEST(Browser, PagesThroughMoreThanTenRecords) {
  NEED_PROGRAM();
  Files files;
  for (int i = 1; i <= 25; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "R%02d.CFG", i);
    files[name] = rpl_test::fault_cfg(false);
  }
  // PgDn twice shows rows 11-20, then 16-25; Up at the top row scrolls back by one.
  const auto r = run_rpl(
      "wait 1s\nkey Enter\nwait 300ms\nkey Enter\nwait 500ms\nmove 624 105\nkey PgDn\n"
      "wait 200ms\nsnapshot p1.png\nkey PgDn\nwait 200ms\nsnapshot p2.png\nkey Up\nwait 200ms\n"
      "snapshot p3.png\nkey Esc\nwait 300ms\nend\n",
      files);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto first_row = [&](const char* png, int number) {
    char name[16];
    std::snprintf(name, sizeof name, "R%02d.CFG", number);
    const std::string text = browser_row(number, r, name);
    return area_shows(r.snapshot(png), 15, 100, 600, 121, 9, [&] {
      fill_rect(15, 100, 625, 121, 9);
      draw_text(20, 115, 1, 0, text.c_str(), TEXT_SMALL);
      const Rect focus{15, 100, 625, 121};
      highlight_rect(&focus);
    });
  };
  EXPECT_TRUE(first_row("p1.png", 11));
  EXPECT_TRUE(first_row("p2.png", 16));
  EXPECT_TRUE(first_row("p3.png", 15));
}

TEST(Record, PageOneAndTheMappingWithTheRatios) {
  NEED_PROGRAM();
  // After the CT ratio: Ux picked as none again (no change), then as VA (a new import
  // with new proposals).
  const auto r =
      run_rpl(open_record(0) + "move 600 470\nwait 200ms\nsnapshot page1.png\n" + SET_CT_120 +
                  "key Up 5\nkey Enter\nwait 300ms\nsnapshot pick.png\nkey Down 3\n"
                  "key Enter\nwait 500ms\nmove 600 470\nwait 200ms\nsnapshot none.png\n"
                  "key Enter\nwait 300ms\nkey Enter\nwait 1s\nmove 600 470\n"
                  "wait 200ms\nsnapshot ux.png\nend\n",
              fault_files());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto p1 = r.snapshot("page1.png");
  EXPECT_TRUE(field_shows(p1, 185, 88, 485, 107, "FAULT.CFG"));
  EXPECT_TRUE(field_shows(p1, 185, 118, 485, 137, "FAULT.DAT"));
  EXPECT_TRUE(field_shows(p1, 185, 178, 385, 197, "TESTSTN"));
  EXPECT_TRUE(field_shows(p1, 185, 208, 385, 227, "REC1"));
  EXPECT_TRUE(field_shows(p1, 185, 238, 385, 257, "7"));
  EXPECT_TRUE(field_shows(p1, 185, 268, 385, 287, "0"));
  EXPECT_TRUE(field_shows(p1, 185, 298, 385, 317, "200.0 ms"));
  // Page 2: VA VB VC on Ua Ub Uc, Ux none, IA IB IC on Ia Ib Ic; PT proposed 1100, CT
  // typed 120; the values as the test set will play them.
  const auto p2 = r.snapshot("page2.png");
  EXPECT_TRUE(field_shows(p2, 105, 103, 320, 122, "1. VA"));
  EXPECT_TRUE(field_shows(p2, 105, 181, 320, 200, "."));
  EXPECT_TRUE(field_shows(p2, 105, 207, 320, 226, "4. IA"));
  EXPECT_TRUE(field_shows(p2, 105, 285, 320, 304, "1100.000"));
  EXPECT_TRUE(field_shows(p2, 105, 311, 320, 330, "120.000", 0, true));
  char text[32];
  std::snprintf(text, sizeof text, "%10.2f V", 89815.0 / 1100.0);   // 57.735 V x root 2
  EXPECT_TRUE(field_shows(p2, 405, 103, 510, 122, text)) << text;
  std::snprintf(text, sizeof text, "%10.2f A", 848.5 / 120.0);
  EXPECT_TRUE(field_shows(p2, 405, 207, 510, 226, text)) << text;
  // The voltage channels and none offered for Ux.
  EXPECT_TRUE(area_shows(r.snapshot("pick.png"), 102, 82, 440, 100, 7, [] {
    draw_titled_panel(100, 80, 450, 218, 9, 3, " 通道选择 ( 共  4 个 )");
  }));
  const auto none = r.snapshot("none.png");
  EXPECT_TRUE(field_shows(none, 105, 181, 320, 200, ".", 0, true));
  EXPECT_TRUE(field_shows(none, 105, 311, 320, 330, "120.000"));
  const auto ux = r.snapshot("ux.png");
  EXPECT_TRUE(field_shows(ux, 105, 181, 320, 200, "1. VA", 0, true));
  EXPECT_TRUE(field_shows(ux, 105, 311, 320, 330, "40.000"));
}

// ---- the replay --------------------------------------------------------------------------

class KeyReplay : public ::testing::TestWithParam<int> {};

TEST_P(KeyReplay, PlaysTheRecordAndTheRelayTripsOnTheFault) {
  NEED_PROGRAM();
  const auto r = run_rpl(open_record(GetParam()) + SET_CT_120 + KEY_REPLAY, fault_files());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("first.png"), "第一周波状态", "确认是否开始试验？"));
  EXPECT_TRUE(hint_shows(r.snapshot("first.png"),
                         "提示: 当前输出为第一周波状态，确认后正式启动故障再现，否则退出试验..."));
  EXPECT_TRUE(box_shows(r.snapshot("end.png"), "结束试验", "确认是否结束试验？"));
  EXPECT_TRUE(hint_shows(r.snapshot("end.png"), "提示: 试验结束时间到, 测试装置输出 0 状态 ..."));

  // The pre-fault cycle looped without a start; the replay's fault made one, and the relay
  // saw 0.95 ohm on loop AE: zone 1, phase A, after its operating time.
  const auto starts = log_times(r, "relay", "start cause=");
  ASSERT_EQ(starts.size(), 1u) << r.log_text;
  EXPECT_EQ(tones(r, "500 10000"), 1u);
  const auto tone = log_times(r, "tone", "500 10000");
  ASSERT_EQ(tone.size(), 1u);
  const double replay_start = tone[0] - 10000.0 - 760 * TICK_MS;
  EXPECT_NEAR(starts[0] - replay_start, 100.0, 2.0 * TICK_MS + 2.0);
  const double trip = first_time(r, "relay", "trip A zone=1 loop=AE");
  EXPECT_NEAR(trip - starts[0], 20.0, TICK_MS);
  EXPECT_NEAR(first_time(r, "testset", "input A closed"), trip, TICK_MS);
  EXPECT_FALSE(r.log_contains("relay", "trip ABC"));
  EXPECT_TRUE(r.log_contains("relay", "pickup zone=1 loop=AE"));
  // The start sounded no short tone; the running lamp is off after the end.
  EXPECT_EQ(tones(r, "500 100"), 0u);
}

INSTANTIATE_TEST_SUITE_P(AsciiAndBinary, KeyReplay, ::testing::Values(0, 1));

TEST(GpsReplay, StartsAtTheTriggerMinute) {
  NEED_PROGRAM();
  // Page 4: the GPS start, the sync at 08:00:0x gives the trigger 08:02 and the arm time
  // 08:01:02; the 08:01 pulse comes before the arming and starts nothing.
  const std::string script = open_record(0) + SET_CT_120 +
                             "key Esc\nkey Right\nkey Right\nwait 300ms\nkey Enter\nkey Enter\n"
                             "wait 300ms\nkey Down 6\nkey Enter\nwait 2500ms\n"
                             "move 600 470\nwait 200ms\nsnapshot page4.png\nkey F9\nwait 30s\n"
                             "snapshot waiting.png\nwait 60s\nsnapshot armed.png\nwait 42s\n"
                             "snapshot end.png\nkey Enter\nwait 2s\nend\n";
  const auto r = run_rpl(script, fault_files());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto p4 = r.snapshot("page4.png");
  EXPECT_TRUE(field_shows(p4, 105, 83, 290, 102, " ＧＰＳ启动"));
  EXPECT_TRUE(field_shows(p4, 105, 263, 290, 282, " 已经对时..."));
  EXPECT_TRUE(field_shows(p4, 105, 293, 170, 312, "     8", 4));
  EXPECT_TRUE(field_shows(p4, 205, 293, 270, 312, "     2", 4));
  EXPECT_TRUE(
      hint_shows(r.snapshot("waiting.png"),
                 "提示：正在输出第一周波状态(无电流)，试验触发时刻设定为  8 时  2 分......"));
  EXPECT_TRUE(hint_shows(
      r.snapshot("armed.png"),
      "提示：进入第一周波的同步状态(加入电流)，等待触发时刻ＧＰＳ的ＰＰＭ信号，准备启动试验 ..."));
  EXPECT_TRUE(box_shows(r.snapshot("end.png"), "结束试验", "确认是否结束试验？"));

  const double pulse = first_time(r, "gps", "minute pulse 2025-01-01 08:02:00");
  ASSERT_GT(pulse, 0.0) << r.log_text;
  const auto starts = log_times(r, "relay", "start cause=");
  ASSERT_EQ(starts.size(), 1u) << r.log_text;
  // The minute pulse starts the replay at once; the fault is 100 ms into the record.
  EXPECT_NEAR(starts[0] - pulse, 100.0, 3.0 * TICK_MS);
  EXPECT_NEAR(first_time(r, "relay", "trip A zone=1") - starts[0], 20.0, TICK_MS);
}

// ---- the waveform page ------------------------------------------------------------------------

TEST(Waveforms, TracesAndCursors) {
  NEED_PROGRAM();
  // Page 3 with the record; cursor 2 focused and moved by PgDn to the record's end; the
  // view narrowed to 0..100 ms by the cursors.
  const std::string script = open_record(0) +
                             "key Esc\nkey Right 2\nwait 500ms\nmove 600 470\nwait 200ms\n"
                             "snapshot wave.png\nkey Enter\nkey Down\nkey Enter\nkey PgDn\n"
                             "wait 300ms\nsnapshot moved.png\nkey PgUp\nkey Esc\nkey Down\n"
                             "key Enter\nwait 500ms\nsnapshot narrow.png\nend\n";
  const auto r = run_rpl(script, fault_files());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto wave = r.snapshot("wave.png");
  // Yellow Ua and Ia: each band holds its trace; Ux (no channel) none.
  EXPECT_GT(pixels_of_colour(wave, 131, 77, 569, 109, 0xFF, 0xFF, 0x55), 300);
  EXPECT_GT(pixels_of_colour(wave, 131, 209, 569, 241, 0xFF, 0xFF, 0x55), 100);
  EXPECT_EQ(pixels_of_colour(wave, 131, 177, 569, 207, 0xFF, 0xFF, 0x55), 0);
  // Ia is flat before the fault (left half of the time axis) and swings after it.
  EXPECT_LT(pixels_of_colour(wave, 131, 209, 345, 223, 0xFF, 0xFF, 0x55), 5);
  EXPECT_GT(pixels_of_colour(wave, 360, 209, 569, 223, 0xFF, 0xFF, 0x55), 30);
  // Cursor 2 moved by 100 ms to the end of the record: its field shows 200.0.
  EXPECT_TRUE(field_shows(r.snapshot("moved.png"), 10, 288, 80, 307, "   200.0"));
  // The view between the cursors (0 and 100 ms after PgUp): the axis ends at 100.
  long diff = 0;
  EXPECT_TRUE(area_shows(
      r.snapshot("narrow.png"), 530, 329, 572, 338, 9,
      [] {
        fill_rect(530, 329, 572, 338, 9);
        draw_text(530, 333, 0, 0, "   100", TEXT_SMALL);
      },
      &diff))
      << diff;
}

// ---- refusals ----------------------------------------------------------------------------

TEST(Refusals, NoRecordsAndNoRecordOpened) {
  NEED_PROGRAM();
  const auto r = run_rpl(
      "wait 1s\nkey F9\nwait 500ms\nmove 600 470\nwait 200ms\nsnapshot norecord.png\n"
      "key Enter\nwait 300ms\nkey Enter\nwait 500ms\nsnapshot nofiles.png\nkey Enter\n"
      "wait 300ms\nend\n",
      {});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(hint_shows(r.snapshot("norecord.png"), "提示：请首先打开需要进行试验的录波文件！"));
  EXPECT_EQ(tones(r, "500 100"), 1u);
  EXPECT_TRUE(box_shows(r.snapshot("nofiles.png"), "打开文件", "没有找到COMTRADE格式的录波文件!"));
  EXPECT_EQ(first_time(r, "relay", "start"), -1e9);
}

TEST(Refusals, DamagedConfigurationTooLongARecordAndShortData) {
  NEED_PROGRAM();
  Files files;
  // 101 analog channels.
  std::string damaged = "S,D,1991\n101,101A,0D\n";
  for (int i = 1; i <= 101; ++i) damaged += std::to_string(i) + ",U,A,,V,1,0,0,-1,1\n";
  damaged += "50\n1\n1000,2\n01/01/2025,00:00:00\n01/01/2025,00:00:00\nASCII\n";
  files["A.CFG"] = damaged;
  files["A.DAT"] = "1,0,1\n2,1000,1\n";
  // Two samples two minutes apart: more frames than the store holds.
  files["B.CFG"] =
      "S,D,1991\n1,1A,0D\n1,U,A,,V,1,0,0,-1,1\n50\n0\n0,2\n"
      "01/01/2025,00:00:00\n01/01/2025,00:00:00\nASCII\n";
  files["B.DAT"] = "1,0,1\n2,120000000,2\n";
  // The fault record's data cut short.
  files["C.CFG"] = rpl_test::fault_cfg(false);
  files["C.DAT"] = rpl_test::fault_dat_ascii(250);
  std::string script = "wait 1s\nkey Enter\nwait 300ms\n";
  const char* names[3] = {"damaged", "long", "short"};
  for (int i = 0; i < 3; ++i) {
    script += "key Enter\nwait 500ms\n";
    for (int k = 0; k < i; ++k) script += "key Down\n";
    script += "key Enter\nwait 3s\nmove 600 470\nwait 200ms\nsnapshot " + std::string(names[i]) +
              ".png\nkey Enter\nwait 500ms\nkey F9\nwait 500ms\nsnapshot " + names[i] +
              "-f9.png\nkey Enter\nwait 300ms\n";
  }
  script += "end\n";
  const auto r = run_rpl(script, files);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The hint line says why after its own text: the file, the line, what was wrong; and
  // F9 refuses the start with the same reason.
  char full[128];
  std::snprintf(full, sizeof full, "B.DAT：录波时间超过帧存储区的容量 %.1f 秒",
                double((16u << 20) + 0x100000 - 4000001) / 32 / 3800.0 - 1 / 3800.0);
  const std::string reasons[3] = {"A.CFG 第 2 行：模拟通道数超过100", full,
                                  "C.DAT：文件在第 251 个采样点前结束（应有 401 个）"};
  for (int i = 0; i < 3; ++i) {
    const std::string png = std::string(names[i]) + ".png";
    EXPECT_TRUE(box_shows(r.snapshot(png), "打开文件", "提示：录波文件打开失败！")) << names[i];
    const std::string open_hint =
        (i == 1 ? "提示：内存不足！ " : "提示：录波文件打开失败！ ") + reasons[i];
    EXPECT_TRUE(hint_shows(r.snapshot(png), open_hint.c_str())) << open_hint;
    const std::string f9_hint = "提示：当前录波文件的数据读取不成功！ " + reasons[i];
    EXPECT_TRUE(hint_shows(r.snapshot(std::string(names[i]) + "-f9.png"), f9_hint.c_str()))
        << f9_hint;
  }
  EXPECT_EQ(tones(r, "500 100"), 3u);
  EXPECT_EQ(first_time(r, "relay", "start"), -1e9);
}

TEST(Refusals, PageTwoShowsNothingOfARecordThatFailed) {
  NEED_PROGRAM();
  // The channel lines are read, then a negative sampling rate stops the read: page 2 has
  // no channel, no largest and no smallest value to show, and its hint says why.
  std::string cfg = rpl_test::fault_cfg(false);
  cfg.replace(cfg.find("2000,401"), 8, "-2000,401");
  const auto r = run_rpl(
      "wait 1s\nkey Enter\nwait 300ms\nkey Enter\nwait 500ms\nkey Enter\nwait 2s\nkey Enter\n"
      "wait 500ms\nkey Esc\nkey Right\nwait 500ms\nmove 600 470\nwait 200ms\nsnapshot "
      "page2.png\nend\n",
      {{"D.CFG", cfg}, {"D.DAT", rpl_test::fault_dat_ascii()}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto p2 = r.snapshot("page2.png");
  EXPECT_TRUE(hint_shows(p2, "提示：录波文件打开失败！ D.CFG 第 12 行：采样率小于0"));
  const int cells[4][2] = {{105, 320}, {330, 395}, {405, 510}, {520, 625}};
  for (int row = 0; row < 7; ++row) {
    const int y = 103 + 26 * row;
    for (const auto& c : cells)
      EXPECT_TRUE(field_shows(p2, c[0], y, c[1], y + 19, row == 3 ? "." : ""))
          << "row " << row + 1 << " x " << c[0];
  }
}

TEST(Refusals, OutputLimitsAndGpsWithoutSync) {
  NEED_PROGRAM();
  // CT 40 (proposed) plays 15 A; a PT of 500 would make 127 V: refused. Then the GPS start
  // without a synchronised clock.
  const std::string script =
      open_record(0) +
      "key Esc\nkey Right\nwait 300ms\nkey Enter\nkey Up 2\nkey Right\nkey Enter\nwait 300ms\n"
      "type 500\nkey Enter\nwait 300ms\nkey F9\nwait 500ms\nmove 600 470\nwait 200ms\n"
      "snapshot pt.png\nkey Enter\nkey Up 2\nkey Right\nkey Enter\nwait 300ms\ntype 1100\nkey "
      "Enter\n"
      "wait 300ms\nkey Esc\nkey Right 2\nwait 300ms\nkey Enter\nkey Enter\nwait 300ms\nkey F9\n"
      "wait 500ms\nsnapshot gps.png\nend\n";
  const auto r = run_rpl(script, fault_files());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      hint_shows(r.snapshot("pt.png"), "提示：测试仪电压输出越限，请调整“电压变比”的大小！"));
  EXPECT_TRUE(hint_shows(r.snapshot("gps.png"), "提示：试验前必须先进行ＧＰＳ对时！"));
  EXPECT_EQ(tones(r, "500 100"), 2u);
  EXPECT_EQ(first_time(r, "relay", "start"), -1e9);
}

TEST(Refusals, StopDuringTheFirstCycle) {
  NEED_PROGRAM();
  // No to the start question ends the replay before the record is played.
  const auto r = run_rpl(open_record(0) + SET_CT_120 +
                             "key F9\nwait 4s\nkey n\nwait 2s\n"
                             "snapshot stopped.png\nend\n",
                         fault_files());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(first_time(r, "relay", "start"), -1e9);
  EXPECT_EQ(tones(r, "500 10000"), 0u);
}

TEST(HighCurrent, TheGuardEndsAReplayByTheCurrentOverEachSecond) {
  NEED_PROGRAM();
  // 12 A of direct current on Ia, Ib and Ic for 70 s (a recorded offset that does not
  // decay): its instantaneous value over root 2 is 8.5, but 12 A flow, and with three
  // phases above 10 A the limit is 60 s. The guard ends the replay there.
  std::string cfg = "S,D,1999\r\n3,3A,0D\r\n";
  for (int c = 0; c < 3; ++c)
    cfg += std::to_string(c + 1) + ",I" + char('A' + c) + "," + char('A' + c) +
           ",,A,0.001,0,0,-32767,32767,1,1,P\r\n";
  cfg += "50\r\n1\r\n100,7001\r\n01/01/2025,00:00:00\r\n01/01/2025,00:00:00\r\nASCII\r\n1\r\n";
  std::string dat;
  for (int k = 0; k <= 7000; ++k)
    dat += std::to_string(k + 1) + "," + std::to_string(k * 10000) + ",12000,12000,12000\r\n";
  const auto r = run_rpl(open_record(0) +
                             "key F9\nwait 4s\nkey Enter\nwait 62s\nmove 600 470\nwait 200ms\n"
                             "snapshot alarm.png\nkey Enter\nwait 2s\nend\n",
                         {{"DC.CFG", cfg}, {"DC.DAT", dat}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      box_shows(r.snapshot("alarm.png"), "电流告警", "大电流输出超时限，程序已自动结束试验！"));
  EXPECT_EQ(tones(r, "500 10000"), 0u);   // the record was not played to its end
  // The test set was clocked for the 3 s of zero, 60 s of 12 A and the second of zero
  // before the timer stopped.
  EXPECT_NEAR(double(frames_clocked(r)), 64.0 * 3799.94, 3800.0) << r.log_text.substr(0, 2000);
}

TEST(Help, TheReplaysOwnManual) {
  NEED_PROGRAM();
  const auto r =
      run_rpl("wait 1s\nkey F1\nwait 500ms\nsnapshot help.png\nkey Esc\nwait 300ms\nend\n", {});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(box_shows(r.snapshot("help.png"), "帮助显示", "对不起，没有找到帮助文件 !"));
  EXPECT_EQ(tones(r, "500 100"), 0u);
}

TEST(GpsReplay, ASerialEditAfterTheSyncAsksForANewOne) {
  NEED_PROGRAM();
  // Synchronised, then the baud rate changed to 4800: the start is refused. With the key
  // start the serial fields cannot be edited at all.
  const std::string script =
      open_record(0) + SET_CT_120 +
      "key Esc\nkey Right\nkey Right\nwait 300ms\nkey Enter\nkey Down 2\n"
      "key Enter\nwait 300ms\nkey Up 2\nkey Enter\nwait 300ms\n"
      "key Down 6\nkey Enter\nwait 2500ms\nsnapshot synced.png\nkey Up 4\nkey Enter\nwait 300ms\n"
      "key Down\nkey Enter\nwait 300ms\nkey F9\nwait 500ms\n"
      "move 600 470\nwait 200ms\nsnapshot refused.png\nend\n";
  const auto r = run_rpl(script, fault_files());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(field_shows(r.snapshot("synced.png"), 105, 263, 290, 282, " 已经对时..."));
  EXPECT_TRUE(field_shows(r.snapshot("refused.png"), 105, 143, 290, 162, " ４８００"));
  EXPECT_TRUE(hint_shows(r.snapshot("refused.png"), "提示：试验前必须先进行ＧＰＳ对时！"));
  EXPECT_EQ(tones(r, "500 100"), 1u);
  EXPECT_EQ(first_time(r, "relay", "start"), -1e9);
}

TEST(StartUp, NoParallelPort) {
  NEED_PROGRAM();
  const auto r = run_rpl("wait 1s\nkey Enter\nwait 1s\nend\n", {}, {"--lpt=none"});
  EXPECT_NE(r.out.find("No LPT is Available! \n"), std::string::npos) << r.out;
  EXPECT_EQ(r.exit_code, EXIT_NO_LPT);
}

TEST(StartUp, TheTitleBarNamesTheProgramAndItsVersion) {
  NEED_PROGRAM();
  const auto r = run_rpl("wait 1s\nsnapshot start.png\nend\n", {});
  long diff = 0;
  EXPECT_TRUE(area_shows(
      r.snapshot("start.png"), 0, 0, 639, 24, 3,
      [] {
        const char* title = "ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  故障再现";
        draw_text(10, 7, 0, 0, title, TEXT_NORMAL);
        draw_text(11, 8, 0, 15, title, TEXT_NORMAL);
        draw_text(580, 7, 0, 0, " V5.70", TEXT_NORMAL);
        draw_text(581, 8, 0, 15, " V5.70", TEXT_NORMAL);
      },
      &diff))
      << diff;
}
