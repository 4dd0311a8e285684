// The COMTRADE reader and the import on small records: what is read from a configuration,
// what a damaged or hostile one is refused for, and the frames the import stores.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "replay.h"
#include "rpl_test_support.h"

using namespace rpl_test;

namespace {

// Builds configurations and data files as text or bytes, runs the parser or the import on them and
// checks the globals they fill. parse() sets record_state to RECORD_NONE before the call, so a
// verdict cannot be left over from an earlier case. import() parses first and goes on only from
// RECORD_OK, because the import works from the parsed configuration; frame() then reads the stored
// result back. TAIL closes a configuration with 50 Hz, a single rate of 1000 Hz up to sample 100,
// two dates and the type ASCII.
const char* const TAIL =
    "50\n1\n1000,100\n01/01/2025,00:00:00.000\n01/01/2025,00:00:00.000\nASCII\n";

// One analog channel line with phase A, an empty fourth field, offset and skew 0 and raw limits of
// -32767 and 32767. The ratings are appended as they stand, so they must bring their own leading
// comma, as in ",110000,100,S".
std::string channel(int n, const char* id, const char* units, const char* a = "1",
                    const char* ratings = "") {
  char line[256];
  std::snprintf(line, sizeof line, "%d,%s,A,,%s,%s,0,0,-32767,32767%s\n", n, id, units, a, ratings);
  return line;
}

// Numbers the channels from 1 and gives them all the same id, units and ratings, for tests where
// only the count matters.
std::string analog_channels(int count, const char* units = "V", const char* ratings = "") {
  std::string s;
  for (int i = 1; i <= count; ++i) s += channel(i, "CH", units, "1", ratings);
  return s;
}

void parse(const std::string& text) {
  start_pc();
  write_file("T.CFG", text);
  std::snprintf(comtrade_config.cfg_name, sizeof comtrade_config.cfg_name, "T.CFG");
  record_state = RECORD_NONE;
  replay_parse_comtrade_cfg();
}

// Parses a configuration and imports a data file for it.
void import(const std::string& cfg, const std::string& dat) {
  parse(cfg);
  // A failed ASSERT leaves only this helper and not the test that called it, which is why the
  // tests check record_state again after an import.
  ASSERT_EQ(record_state, RECORD_OK);
  write_file("T.DAT", dat);
  std::snprintf(comtrade_config.dat_name, sizeof comtrade_config.dat_name, "T.DAT");
  replay_import_comtrade_dat();
}

// A failed read marks the test as failed but still returns a frame, so the comparison that follows
// runs too.
ReplayFrame frame(uint32_t k) {
  ReplayFrame f{};
  EXPECT_TRUE(replay_read_frame(k, f));
  return f;
}

}   // namespace

TEST(CfgSplit, FieldsAreTrimmedAndATrailingCommaAddsNone) {
  CfgFields f;
  replay_split_cfg_line(" a ,\tb  ,,c,\n", f);
  // The empty field between two commas counts, the nothing after the last comma does not: a, b,
  // empty and c make 4.
  EXPECT_EQ(f.count, 4);
  EXPECT_STREQ(f.text[0], "a");
  EXPECT_STREQ(f.text[1], "b");
  EXPECT_STREQ(f.text[2], "");
  EXPECT_STREQ(f.text[3], "c");
  EXPECT_STREQ(f.text[4], "");
  // More fields than the table holds and a field wider than its text: kept to their sizes.
  std::string wide(200, 'x');
  std::string line = wide;
  // With the wide field in front this makes 31 fields on the line.
  for (int i = 0; i < 30; ++i) line += ",f";
  replay_split_cfg_line(line.c_str(), f);
  EXPECT_EQ(f.count, CFG_MAX_FIELDS);
  EXPECT_EQ(std::strlen(f.text[0]), size_t(CFG_FIELD_SIZE - 1));
  EXPECT_STREQ(f.text[14], "f");
}

TEST(CfgRead, CountsOfLineTwo) {
  // The letters after the counts are taken in either case. The three digital lines must follow the
  // six analog ones, or the lines of TAIL would be read as channels.
  for (const char* line2 : {"9,6A,3D", "9,6a,3d"}) {
    parse(std::string("S,D,1999\n") + line2 + "\n" + analog_channels(6, "V", ",1,1,P") +
          "1,D1,0\n2,D2,0\n3,D3,0\n" + TAIL);
    ASSERT_EQ(record_state, RECORD_OK) << line2;
    EXPECT_EQ(comtrade_config.total_channels, 9);
    EXPECT_EQ(comtrade_config.analog_channels, 6);
    EXPECT_EQ(comtrade_config.digital_channels, 3);
    EXPECT_EQ(comtrade_config.last_sample_number, 100);
    EXPECT_STREQ(comtrade_config.station, "S");
    // The stored name is the channel number, a point and the id, and the table counts from 0, so
    // channel 6 is at index 5.
    EXPECT_STREQ(comtrade_channels[5].name, "6. CH");
  }
}

TEST(CfgRead, RatingsOnlyFromA1999Record) {
  // A 1991 record (year missing or 1991) keeps 1, 1, P whatever follows field 9.
  for (const char* line1 : {"S,D\n", "S,D,1991\n"}) {
    parse(std::string(line1) + "1,1A,0D\n" + channel(1, "VA", "kV", "1", ",110000,100,S") + TAIL);
    ASSERT_EQ(record_state, RECORD_OK);
    EXPECT_EQ(comtrade_config.revision_year, 1991);
    // The line does carry 110000, so a 1 here shows that the ratings were passed over and not just
    // absent.
    EXPECT_EQ(comtrade_channels[0].primary, 1.0f);
    EXPECT_EQ(comtrade_channels[0].ps, 'P');
  }
  parse(std::string("S,D,1999\n1,1A,0D\n") + channel(1, "VA", "kV", "1", ",110000,100,S") + TAIL);
  ASSERT_EQ(record_state, RECORD_OK);
  EXPECT_EQ(comtrade_channels[0].primary, 110000.0f);
  EXPECT_EQ(comtrade_channels[0].secondary, 100.0f);
  EXPECT_EQ(comtrade_channels[0].ps, 'S');
}

TEST(CfgRead, ChannelKindsAndTheFirstMapping) {
  // VA VB VC IA IB IC 3I0: Ux none, 3I0 in the fourth current slot.
  parse(fault_cfg(false));
  ASSERT_EQ(record_state, RECORD_OK);
  EXPECT_EQ(voltage_channel_count, 3);
  EXPECT_EQ(current_channel_count, 4);
  // The maps hold channel indices from 0 in slot order, and -1 where the record has no channel for
  // the slot.
  EXPECT_EQ(voltage_channel_map, (std::array<int16_t, 4>{0, 1, 2, -1}));
  EXPECT_EQ(current_channel_map, (std::array<int16_t, 4>{3, 4, 5, 6}));
  // kV counts as voltage, A and kA as current; a fifth voltage channel is counted only.
  parse(std::string("S,D,1991\n7,7A,0D\n") + channel(1, "U1", "kV") + channel(2, "U2", "V") +
        channel(3, "U3", "V") + channel(4, "U4", "V") + channel(5, "U5", "kV") +
        channel(6, "I1", "A") + channel(7, "I2", "kA") + TAIL);
  ASSERT_EQ(record_state, RECORD_OK);
  EXPECT_EQ(voltage_channel_count, 5);
  EXPECT_EQ(current_channel_count, 2);
  // U5, index 4, is in the count of 5 but has no slot. The currents start at index 5, after all
  // the voltages.
  EXPECT_EQ(voltage_channel_map, (std::array<int16_t, 4>{0, 1, 2, 3}));
  EXPECT_EQ(current_channel_map, (std::array<int16_t, 4>{5, 6, -1, -1}));
}

TEST(CfgRead, FileType) {
  const std::string head = std::string("S,D,1991\n1,1A,0D\n") + channel(1, "U", "V") +
                           "50\n1\n1000,100\n01/01/2025,00:00:00\n01/01/2025,00:00:00\n";
  // An empty or absent type line counts as ASCII. The type may also lack its line end, which a
  // date line may not, as the test of damaged configurations shows.
  const struct {
    const char* line;
    uint16_t binary;
  } cases[] = {{"binary\n", 1}, {"BINARY", 1}, {"ASCII\n", 0}, {"\n", 0}, {"", 0}};
  for (const auto& c : cases) {
    parse(head + c.line);
    EXPECT_EQ(record_state, RECORD_OK) << c.line;
    EXPECT_EQ(comtrade_config.binary, c.binary) << c.line;
  }
}

TEST(CfgRead, DamagedConfigurationsAreRefusedWithTheirReason) {
  const std::string ok_channel = channel(1, "U", "V");
  const std::string tail_no_end =
      "50\n1\n1000,100\n01/01/2025,00:00:00\n01/01/2025,00:00:00";   // no line end, no type
  const std::string dates = "01/01/2025,00:00:00\n01/01/2025,00:00:00\n";
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"no channels in all", "S,D,1991\n0,1A,0D\n" + ok_channel + TAIL,
       "T.CFG 第 2 行：总通道数必须大于0"},
      {"no analog channel", "S,D,1991\n1,0A,1D\n1,D1,0\n" + std::string(TAIL),
       "T.CFG 第 2 行：没有模拟通道"},
      {"101 analog channels", "S,D,1991\n101,101A,0D\n" + analog_channels(101) + TAIL,
       "T.CFG 第 2 行：模拟通道数超过100"},
      {"a count beyond 16 bits", "S,D,1991\n99999,1A,0D\n" + ok_channel + TAIL,
       "T.CFG 第 2 行：通道数或个数超出范围"},
      {"a negative digital count", "S,D,1991\n1,1A,-2D\n" + ok_channel + TAIL,
       "T.CFG 第 2 行：开关量通道数小于0"},
      {"secondary rating 0",
       "S,D,1999\n1,1A,0D\n" + channel(1, "U", "V", "1", ",110000,0,P") + TAIL,
       "T.CFG 第 3 行：互感器一次或二次额定值必须大于0"},
      {"channel lines missing", "S,D,1991\n3,3A,0D\n" + ok_channel,
       "T.CFG 第 4 行：文件在此行之前结束，缺少配置行"},
      {"a line without its end", "S,D,1991\n1,1A,0D\n" + ok_channel + tail_no_end,
       "T.CFG 第 8 行：行末没有换行符，文件不完整"},
      {"no rate line after a rate count of 0",
       "S,D,1991\n1,1A,0D\n" + ok_channel + "50\n0\n" + dates + "ASCII\n",
       "T.CFG 第 6 行：缺少采样率行（采样率,末采样号）"},
      {"a negative rate count",
       "S,D,1991\n1,1A,0D\n" + ok_channel + "50\n-1\n1000,10\n" + dates + "ASCII\n",
       "T.CFG 第 5 行：采样率个数小于0"},
      {"a negative rate",
       "S,D,1991\n1,1A,0D\n" + ok_channel + "50\n1\n-1000,10\n" + dates + "ASCII\n",
       "T.CFG 第 6 行：采样率小于0"},
      {"no samples", "S,D,1991\n1,1A,0D\n" + ok_channel + "50\n1\n1000,0\n" + dates + "ASCII\n",
       "T.CFG 第 6 行：末采样号必须大于0，记录中没有采样点"},
      {"last sample numbers that do not increase",
       "S,D,1991\n1,1A,0D\n" + ok_channel + "50\n2\n1000,10\n500,10\n" + dates + "ASCII\n",
       "T.CFG 第 7 行：末采样号必须逐行递增"},
      {"a multiplier beyond a float", "S,D,1991\n1,1A,0D\n" + channel(1, "U", "V", "1e999") + TAIL,
       "T.CFG 第 3 行：数值超出范围"},
      {"a line longer than 999 characters",
       "S," + std::string(1200, 'x') + ",1991\n1,1A,0D\n" + ok_channel + TAIL,
       "T.CFG 第 1 行：行长超过999个字符"},
      {"an empty file", "", "T.CFG 第 1 行：文件在此行之前结束，缺少配置行"},
      {"BINARY32 of the 2013 revision",
       "S,D,2013\n1,1A,0D\n" + channel(1, "U", "V", "1", ",1,1,P") + "50\n1\n1000,10\n" + dates +
           "BINARY32\n1\n",
       "T.CFG 第 9 行：BINARY32 属2013版，只读1991、1999版"},
      {"FLOAT32 of the 2013 revision",
       "S,D,2013\n1,1A,0D\n" + channel(1, "U", "V", "1", ",1,1,P") + "50\n1\n1000,10\n" + dates +
           "float32\n1\n",
       "T.CFG 第 9 行：FLOAT32 属2013版，只读1991、1999版"},
      {"a time factor of 0 on a record timed by its stamps",
       "S,D,1999\n1,1A,0D\n" + channel(1, "U", "V", "1", ",1,1,P") + "50\n0\n0,10\n" + dates +
           "ASCII\n0\n",
       "T.CFG 第 10 行：时间倍率必须是大于0的数"},
  };
  for (const auto& c : cases) {
    parse(c.text);
    EXPECT_EQ(record_state, RECORD_READ_FAILED) << c.what;
    // Compares the whole text, file name and line number included, so a change of wording in the
    // parser has to be made here too.
    EXPECT_STREQ(record_failure_reason, c.reason) << c.what;
  }
  // A configuration file that is not there, and the single-file record of the 2013
  // revision.
  start_pc();
  // Set up by hand, because parse() would write the file that has to be absent here.
  std::snprintf(comtrade_config.cfg_name, sizeof comtrade_config.cfg_name, "NONE.CFG");
  replay_parse_comtrade_cfg();
  EXPECT_EQ(record_state, RECORD_READ_FAILED);
  EXPECT_STREQ(record_failure_reason, "NONE.CFG：无法打开文件");
  // This file does exist, so the refusal comes from its extension and not from a failed open.
  write_file("NEW.cff", "S,D,2013\n");
  std::snprintf(comtrade_config.cfg_name, sizeof comtrade_config.cfg_name, "NEW.cff");
  replay_parse_comtrade_cfg();
  EXPECT_EQ(record_state, RECORD_READ_FAILED);
  EXPECT_STREQ(record_failure_reason, "NEW.cff：.cff 属2013版，只读1991、1999版");
  // A time factor that is no number does not matter to a record timed by its rate.
  parse("S,D,1999\n1,1A,0D\n" + channel(1, "U", "V", "1", ",1,1,P") + "50\n1\n1000,10\n" + dates +
        "ASCII\nx\n");
  // The same fault in the time factor is refused in the table above when the rate is 0, because
  // only then are the stamps, which the factor scales, used for the timing.
  EXPECT_EQ(record_state, RECORD_OK);
  EXPECT_STREQ(record_failure_reason, "");
}

TEST(CfgRead, WideTextsStayInTheirFields) {
  const std::string id(120, 'n');
  // Written out in full, since channel() has a fixed phase and cuts its line at 255 characters.
  // The id has 120 characters, the phase 10 and the units 80; 2 and 31 of the last two are kept.
  parse("S,D,1991\n1,1A,0D\n1," + id + "," + std::string(10, 'p') + ",," + std::string(80, 'u') +
        ",1,0,0,-1,1\n" + TAIL);
  ASSERT_EQ(record_state, RECORD_OK);
  EXPECT_LE(std::strlen(comtrade_channels[0].name), sizeof(ComtradeChannel::name) - 1);
  EXPECT_EQ(std::strncmp(comtrade_channels[0].name, "1. nnn", 6), 0);
  EXPECT_EQ(std::strlen(comtrade_channels[0].phase), 2u);
  EXPECT_EQ(std::strlen(comtrade_channels[0].units), 31u);
}

// Only what follows the last point is replaced, and the new extension takes the case of the old
// one: .cfg gives .dat and .CFG gives .DAT. A name without a point is refused.
TEST(DatName, TheLastExtensionBecomesDat) {
  char dat[RECORD_NAME_SIZE];
  const struct {
    const char* cfg;
    const char* dat;
  } cases[] = {{"FAULT.cfg", "FAULT.dat"},
               {"A.B.CFG", "A.B.DAT"},
               {"X.C", "X.DAT"},
               {"line.1.cfg", "line.1.dat"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(replay_dat_name_of(c.cfg, dat, sizeof dat)) << c.cfg;
    EXPECT_STREQ(dat, c.dat) << c.cfg;
  }
  EXPECT_FALSE(replay_dat_name_of("NODOT", dat, sizeof dat));
}

// ---- import --------------------------------------------------------------------------------

TEST(Import, ResamplesOntoTheFrameGrid) {
  // 1000 Hz from 0 to 99,000 us: frames for 0 .. 98.95 ms, 377 of them; a ramp of one count
  // a sample reads back as the ramp at each frame's time.
  std::string dat;
  // Sample k is stamped k x 1000 us and holds the raw value k, which a multiplier of 1 leaves as
  // it is.
  for (int k = 0; k < 100; ++k)
    dat += std::to_string(k + 1) + "," + std::to_string(k * 1000) + "," + std::to_string(k) + "\n";
  import("S,D,1991\n1,1A,0D\n" + channel(1, "U", "V") + TAIL, dat);
  ASSERT_EQ(record_state, RECORD_OK);
  // Frames are 1 / 3.8 ms apart: frame 376 lies at 98.95 ms, while frame 377 would lie at 99.21
  // ms, past the last sample.
  EXPECT_EQ(frame_count, 377u);
  EXPECT_FLOAT_EQ(record_end_ms, 99.0f);
  // Most frames fall between two samples, so this checks the interpolation: frame 100 is at 26.316
  // ms and must read 26.316.
  for (uint32_t k : {0u, 1u, 100u, 376u}) EXPECT_NEAR(frame(k)[0], k / 3.8, 1e-3) << k;
  // The copy of the last frame after it.
  EXPECT_EQ(frame(377)[0], frame(376)[0]);
  EXPECT_FLOAT_EQ(comtrade_channels[0].max, 99.0f);
  EXPECT_FLOAT_EQ(comtrade_channels[0].min, 0.0f);
  EXPECT_FLOAT_EQ(view_end_ms, 99.0f);
  // The second cursor starts in the middle of the record, half of 99 ms.
  EXPECT_FLOAT_EQ(cursor_two_ms, 49.5f);
}

TEST(Import, ScalesToPrimaryValues) {
  // A secondary-side channel 110000/100 with 57.7 is 63470; kV 63.5 is 63500.
  std::string dat = "1,0,1,1\n2,1000,1,1\n3,2000,1,1\n";
  import("S,D,1999\n2,2A,0D\n" + channel(1, "US", "V", "57.7", ",110000,100,S") +
             channel(2, "UK", "kV", "63.5", ",1,1,P") +
             "50\n1\n1000,3\n01/01/2025,00:00:00\n01/01/2025,00:00:00\nASCII\n",
         dat);
  ASSERT_EQ(record_state, RECORD_OK);
  EXPECT_NEAR(comtrade_channels[0].max, 63470.0f, 0.01f);
  EXPECT_NEAR(comtrade_channels[1].max, 63500.0f, 0.01f);
  // Frame 3 is at 0.79 ms, between two samples of the same value, so the interpolation must give
  // that value back.
  EXPECT_NEAR(frame(3)[0], 63470.0f, 0.01f);
  EXPECT_NEAR(frame(3)[1], 63500.0f, 0.01f);
}

TEST(Import, BinaryWordsAndDigitalStatusWords) {
  // Raw 7F00h and 8001h; 1, 16 and 17 digital channels take 1, 1 and 2 status words.
  for (int digital : {0, 1, 16, 17}) {
    std::string cfg = "S,D,1991\n" + std::to_string(1 + digital) + ",1A," +
                      std::to_string(digital) + "D\n" + channel(1, "U", "V");
    // The parser expects one line for each digital channel before the line with the frequency.
    for (int d = 1; d <= digital; ++d) cfg += std::to_string(d) + ",D,0\n";
    cfg += "50\n1\n1000,3\n01/01/2025,00:00:00\n01/01/2025,00:00:00\nBINARY\n";
    std::string dat;
    const int16_t raws[3] = {0x7F00, int16_t(0x8001), 0x7F00};
    for (int k = 0; k < 3; ++k) {
      put_u32(dat, uint32_t(k + 1));
      put_u32(dat, uint32_t(k * 1000));
      put_s16(dat, raws[k]);
      // Rounds up to whole words of 16 channels, which makes a sample 10, 12, 12 or 14 bytes long.
      // If the import skipped a wrong number of words, later samples would be read from shifted
      // bytes and the extremes below would not hold.
      for (int w = 0; w < (digital + 15) / 16; ++w) put_s16(dat, int16_t(0x5555));
    }
    import(cfg, dat);
    ASSERT_EQ(record_state, RECORD_OK) << digital;
    EXPECT_FLOAT_EQ(comtrade_channels[0].max, 32512.0f) << digital;
    EXPECT_FLOAT_EQ(comtrade_channels[0].min, -32767.0f) << digital;
    EXPECT_FLOAT_EQ(frame(0)[0], 32512.0f) << digital;
  }
}

TEST(Import, RatioProposals) {
  // The fault record: a first-cycle peak of 89,815 V proposes PT 1100; its current peak of
  // 848.5 A proposes CT 40 (15 A r.m.s.).
  import(fault_cfg(false), fault_dat_ascii());
  ASSERT_EQ(record_state, RECORD_OK);
  // 89,815 V over root 2 and 1100 is about 57.7 V r.m.s. on the secondary side.
  EXPECT_EQ(pt_ratio, 1100.0f);
  EXPECT_EQ(ct_ratio, 40.0f);
  // One cycle of 50 Hz is 20 ms, at 3.8 frames a millisecond 76 frames.
  EXPECT_EQ(first_cycle_frames, 76);
  EXPECT_FLOAT_EQ(record_end_ms, 200.0f);
  // A largest current of 15 A gives r = 0.707: the ratio stays 1.
  std::string dat;
  for (int k = 0; k < 20; ++k)
    dat +=
        std::to_string(k + 1) + "," + std::to_string(k * 1000) + "," + (k == 5 ? "15" : "0") + "\n";
  import("S,D,1991\n1,1A,0D\n" + channel(1, "I", "A") +
             "50\n1\n1000,20\n01/01/2025,00:00:00\n01/01/2025,00:00:00\nASCII\n",
         dat);
  ASSERT_EQ(record_state, RECORD_OK);
  // The peak of 15 A is 10.6 A r.m.s., already under the 15 A that the ratio aims at, so nothing
  // is divided down.
  EXPECT_EQ(ct_ratio, 1.0f);
}

TEST(Import, BinaryAndAsciiGiveTheSameFrames) {
  import(fault_cfg(false), fault_dat_ascii());
  ASSERT_EQ(record_state, RECORD_OK);
  std::vector<ReplayFrame> ascii;
  // The frames are copied out here because the second import stores its own in their place. Steps
  // of 37 share no factor with the 76 frames of a cycle, so the samples taken fall on different
  // points of the wave.
  for (uint32_t k = 0; k < frame_count; k += 37) ascii.push_back(frame(k));
  import(fault_cfg(true), fault_dat_binary());
  ASSERT_EQ(record_state, RECORD_OK);
  size_t i = 0;
  // Compared exactly and without a tolerance: both formats must lead to the same float values. If
  // the second record had more frames, at() would throw instead of reading past the copies.
  for (uint32_t k = 0; k < frame_count; k += 37, ++i) EXPECT_EQ(frame(k), ascii.at(i)) << k;
}
