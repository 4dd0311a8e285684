// Records as recorders write them, revisions 1991 and 1999, ASCII and BINARY: each is
// imported and played tick by tick, and the words the simulated test set received must be
// the recorded values (a x raw + b, in the record's units, on the primary side) on the
// record's own time axis, divided by the ratios, within one count. Damaged records are
// refused with the file, the place and what was wrong; none of them hangs the import.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench.h"
#include "replay.h"
#include "rpl_test_support.h"

using namespace rpl_test;

namespace {

// One analog channel: its configuration line after the channel number, and what one raw
// count and raw 0 are on the primary side in volts or amperes, worked out by hand from
// that line; the output it plays on (0-3 Ua Ub Uc Ux, 4-6 Ia Ib Ic) or -1.
struct Channel {
  std::string line;
  double per_count;
  double offset;
  int slot;
};

struct Sample {
  long long stamp;                       // as written (BINARY: its low 32 bits)
  double t_ms;                           // where it lies on the replay's axis
  std::vector<std::optional<int>> raw;   // per channel; none = missing
};

struct Record {
  int revision = 1999;
  std::vector<Channel> channels;
  int digital = 0;
  std::string rates;        // the rate count line and the rate lines
  std::string after_type;   // the line after the file type (timemult), or ""
  bool binary = false;
  bool missing_as_empty = false;   // ASCII: a missing value as an empty field, not 99999
  std::vector<Sample> samples;
  float pt = 1.0f, ct = 1.0f;

  std::string cfg() const {
    std::string s =
        "STATION,REC," + (revision > 1991 ? std::to_string(revision) : std::string("")) + "\r\n";
    s += std::to_string(channels.size() + size_t(digital)) + "," + std::to_string(channels.size()) +
         "A," + std::to_string(digital) + "D\r\n";
    for (size_t i = 0; i < channels.size(); ++i)
      s += std::to_string(i + 1) + "," + channels[i].line + "\r\n";
    for (int d = 0; d < digital; ++d)
      s += std::to_string(d + 1) + ",D" + std::to_string(d + 1) + ",0\r\n";
    s += "50\r\n" + rates + "01/01/2025,07:59:59.900000\r\n01/01/2025,08:00:00.000000\r\n";
    s += binary ? "BINARY\r\n" : "ASCII\r\n";
    s += after_type;
    return s;
  }
  std::string dat() const {
    std::string s;
    for (size_t k = 0; k < samples.size(); ++k) {
      const Sample& m = samples[k];
      if (binary) {
        put_u32(s, uint32_t(k + 1));
        put_u32(s, uint32_t(uint64_t(m.stamp) & 0xFFFFFFFFu));
        for (const auto& r : m.raw) put_s16(s, r ? int16_t(*r) : int16_t(0x8000));
        for (int w = 0; w < (digital + 15) / 16; ++w) put_s16(s, int16_t(0x0101));
      } else {
        s += std::to_string(k + 1) + "," + std::to_string(m.stamp);
        for (const auto& r : m.raw)
          s += "," + (r ? std::to_string(*r) : std::string(missing_as_empty ? "" : "99999"));
        for (int d = 0; d < digital; ++d) s += ",1";
        s += "\r\n";
      }
    }
    return s;
  }
  // The value channel c must play at time t: the recorded values joined by straight
  // lines, a missing one holding the value before it (0 before the first).
  double value(size_t c, double t) const {
    double held = 0.0;
    std::vector<std::pair<double, double>> points;
    for (const Sample& m : samples) {
      if (m.raw[c]) held = *m.raw[c] * channels[c].per_count + channels[c].offset;
      points.emplace_back(m.t_ms, held);
    }
    for (size_t k = 0; k + 1 < points.size(); ++k)
      if (t < points[k + 1].first)
        return points[k].second + (points[k + 1].second - points[k].second) *
                                      (t - points[k].first) /
                                      (points[k + 1].first - points[k].first);
    return points.back().second;
  }
};

// Raw values that differ from sample to sample and channel to channel.
int zigzag(int k, int c, int span) { return ((k * 37 + c * 11) % 41 - 20) * span / 20; }

std::vector<std::optional<int>> raws(int k, int channels, int span) {
  std::vector<std::optional<int>> r;
  for (int c = 0; c < channels; ++c) r.push_back(zigzag(k, c, span));
  return r;
}

// A voltage channel Ua (V, a = 0.01) and a current channel Ia (A, a = 0.001) of a 1999
// record.
std::vector<Channel> two_channels() {
  return {{"UA,A,,V,0.01,0,0,-32767,32767,1,1,P", 0.01, 0.0, 0},
          {"IA,A,,A,0.001,0,0,-32767,32767,1,1,P", 0.001, 0.0, 4}};
}

// Samples every `step_us` from `first_us`, timed by their stamps.
Record stamped(long long first_us, long long step_us, int count, bool binary) {
  Record r;
  r.channels = two_channels();
  r.rates = "0\r\n0," + std::to_string(count) + "\r\n";
  r.binary = binary;
  for (int k = 0; k < count; ++k)
    r.samples.push_back({first_us + k * step_us, double(k * step_us) / 1000.0, raws(k, 2, 6000)});
  return r;
}

Record first_stamp_late(bool binary) { return stamped(72500, 1000, 60, binary); }
Record pre_trigger(bool binary) { return stamped(-40000, 1000, 80, binary); }

Record missing_values(bool binary, bool as_empty) {
  Record r = stamped(0, 1000, 40, binary);
  r.missing_as_empty = as_empty;
  r.samples[0].raw[1].reset();   // Ia missing from the start: 0 until recorded
  for (int k = 10; k < 14; ++k) r.samples[size_t(k)].raw[0].reset();
  r.samples[20].raw[0] = 7000;    // the largest Ua of the record ...
  r.samples[21].raw[0].reset();   // ... held over a missing sample
  r.samples[30].raw[1].reset();
  return r;
}

// Stamps in units of the time factor: 4 per ms with a factor of 250 (us per unit).
Record time_factor(bool binary) {
  Record r = stamped(0, 1000, 50, binary);
  r.after_type = "250\r\n";
  for (int k = 0; k < 50; ++k) r.samples[size_t(k)].stamp = 4LL * k;
  return r;
}

// Two rates, 1000 Hz for 40 samples then 250 Hz up to sample 60; stamps all 0.
Record two_rates(bool binary) {
  Record r;
  r.channels = two_channels();
  r.rates = "2\r\n1000,40\r\n250,60\r\n";
  r.binary = binary;
  for (int k = 0; k < 60; ++k) {
    const double t = k < 40 ? k : 39.0 + (k - 39) * 4.0;
    r.samples.push_back({0, t, raws(k, 2, 6000)});
  }
  return r;
}

// One rate given and every stamp 0: played by the rate.
Record zero_stamps_with_a_rate(bool binary) {
  Record r = two_rates(binary);
  r.rates = "1\r\n2000,60\r\n";
  for (int k = 0; k < 60; ++k) r.samples[size_t(k)].t_ms = k * 0.5;
  return r;
}

// A rate of 0: the stamps time the samples, at uneven steps.
Record zero_rate(bool binary) {
  Record r = stamped(0, 1000, 40, binary);
  r.rates = "1\r\n0,40\r\n";
  long long us = 0;
  for (int k = 0; k < 40; ++k) {
    r.samples[size_t(k)].stamp = 5000 + us;
    r.samples[size_t(k)].t_ms = double(us) / 1000.0;
    us += 500 + 250 * (k % 3);
  }
  return r;
}

// Units: mV, kV and V play as volts, mA, kA and A as amperes; VA, VAR, W and Hz play on
// no output. The first of each kind in file order takes Ua, Ub, Uc and Ia, Ib, Ic.
Record units(bool binary) {
  Record r;
  r.channels = {{"P,,,VA,1,0,0,-32767,32767,1,1,P", 1.0, 0.0, -1},
                {"U1,A,,mV,10,0,0,-32767,32767,1,1,P", 0.01, 0.0, 0},
                {"Q,,,VAR,1,0,0,-32767,32767,1,1,P", 1.0, 0.0, -1},
                {"U2,B,,kV,0.00001,0,0,-32767,32767,1,1,P", 0.01, 0.0, 1},
                {"I1,A,,mA,1,0,0,-32767,32767,1,1,P", 0.001, 0.0, 4},
                {"F,,,Hz,0.001,50,0,-32767,32767,1,1,P", 0.001, 50.0, -1},
                {"U3,C,,v,0.01,0,0,-32767,32767,1,1,P", 0.01, 0.0, 2},
                {"I2,B,,KA,0.000001,0,0,-32767,32767,1,1,P", 0.001, 0.0, 5},
                {"W,,,W,1,0,0,-32767,32767,1,1,P", 1.0, 0.0, -1},
                {"I3,C,,A,0.001,0,0,-32767,32767,1,1,P", 0.001, 0.0, 6},
                {"U4,N,,V,0.01,0,0,-32767,32767,1,1,P", 0.01, 0.0, 3}};
  r.rates = "1\r\n1000,30\r\n";
  r.binary = binary;
  for (int k = 0; k < 30; ++k) r.samples.push_back({1000LL * k, double(k), raws(k, 11, 6000)});
  return r;
}

// Secondary values ('s' in lower case, and 'S') become primary by the ratings; an offset b.
Record secondary_values(bool binary) {
  Record r;
  r.channels = {{"UA,A,,V,0.01,0.5,0,-32767,32767,110000,100,s", 11.0, 550.0, 0},
                {"IA,A,,A,0.001,0,0,-32767,32767,600,5,S", 0.12, 0.0, 4},
                {"IB,B,,A,0.001,0,0,-32767,32767,600,5,P", 0.001, 0.0, 5}};
  r.rates = "1\r\n1200,36\r\n";
  r.binary = binary;
  for (int k = 0; k < 36; ++k) r.samples.push_back({0, k / 1.2, raws(k, 3, 6000)});
  r.pt = 1100.0f;
  r.ct = 40.0f;
  return r;
}

// A 1991 record: no ratings (whatever a line holds after field 9), no time factor line.
Record revision_1991(bool binary) {
  Record r;
  r.revision = 1991;
  r.channels = {{"UA,A,,kV,0.001,0,0,-32767,32767,110000,100,S", 1.0, 0.0, 0},
                {"IA,A,,A,0.001,0,0,-32767,32767", 0.001, 0.0, 4}};
  r.rates = "1\r\n1000,30\r\n";
  r.binary = binary;
  r.digital = 17;
  for (int k = 0; k < 30; ++k) r.samples.push_back({1000LL * k, double(k), raws(k, 2, 6000)});
  r.pt = 100.0f;
  return r;
}

struct PlayCase {
  const char* what;
  Record (*make)(bool binary);
};

const PlayCase PLAY_CASES[] = {
    {"first stamp 72.5 ms: the axis starts at the first sample", first_stamp_late},
    {"pre-trigger samples with negative stamps", pre_trigger},
    {"missing samples marked 99999 (ASCII) or 8000h (BINARY)",
     [](bool b) { return missing_values(b, false); }},
    {"missing samples as empty fields", [](bool b) { return missing_values(b, true); }},
    {"stamps times the time factor", time_factor},
    {"two sampling rates, stamps all 0", two_rates},
    {"one rate and every stamp 0", zero_stamps_with_a_rate},
    {"a rate of 0: timed by the stamps", zero_rate},
    {"units of voltage, current and neither", units},
    {"secondary values and an offset", secondary_values},
    {"a 1991 record", revision_1991},
};

uint16_t expected_word(double primary, double ratio, double full_scale) {
  double counts = std::trunc(primary / ratio / 1.4142136 * 32767.0 / full_scale);
  if (counts > 32767.0) counts = 32767.0;
  if (counts < -32767.0) counts = -32767.0;
  return uint16_t(int(counts) + 0x8000);
}

class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    start_pc();
    lpt_ports = LptPorts{0x378, 0x379, 0x37A};
    compute_tick_period_ms();
    range_bits = RANGE_BITS_HIGH;
    start_mode = START_BY_KEY;
  }
  void TearDown() override { output_enabled = 0; }

  void load(const std::string& cfg, const std::string& dat, const char* cfg_name = "T.CFG",
            const char* dat_name = "T.DAT") {
    write_file(cfg_name, cfg);
    write_file(dat_name, dat);
    std::snprintf(comtrade_config.cfg_name, sizeof comtrade_config.cfg_name, "%s", cfg_name);
    std::snprintf(comtrade_config.dat_name, sizeof comtrade_config.dat_name, "%s", dat_name);
    record_state = RECORD_NONE;
    replay_parse_comtrade_cfg();
    if (record_state == RECORD_OK) replay_import_comtrade_dat();
  }

  // Plays the loaded record from its start as the key start does, and checks every word
  // the test set received against the record.
  void play_and_check(const Record& r, const std::string& what) {
    pt_ratio = r.pt;
    ct_ratio = r.ct;
    replay_go = 1;
    replay_state = REPLAY_PLAYING;
    replay_ticks = 0;
    frame_index = 0;
    frame_address = FRAME_STORE_BASE;
    for (int s = 0; s < 4; ++s) output_voltages[size_t(s)] = output_currents[size_t(s)] = 0.0f;
    output_enabled = 1;
    replay_timer_isr();   // sends zero, reads frame 0
    const double end_ms = r.samples.back().t_ms;
    const uint32_t frames = uint32_t(std::ceil(end_ms * 3.8 - 1e-9));
    ASSERT_EQ(frame_count, frames) << what;
    EXPECT_NEAR(record_end_ms, end_ms, 1e-3) << what;
    static const int channel_of_slot[7] = {CH_UA, CH_UB, CH_UC, CH_UX, CH_IA, CH_IB, CH_IC};
    // The replay lasts the record's time in ticks; the word of the frame read on its
    // last tick is not sent any more.
    int bad = 0;
    uint32_t k = 0;
    for (; k < frames && bad < 5 && output_enabled == 1; ++k) {
      replay_timer_isr();
      const auto w = bench::test_set()->last_words();
      const double t = k / 3.8;   // ms: frame k of the 3800 a second, one a tick
      for (int slot = 0; slot < 7; ++slot) {
        uint16_t want = ZERO_WORD;
        for (size_t c = 0; c < r.channels.size(); ++c)
          if (r.channels[c].slot == slot)
            want = slot < 4 ? expected_word(r.value(c, t), r.pt, 81.0)
                            : expected_word(r.value(c, t), r.ct, 30.0);
        const uint16_t got = w[size_t(channel_of_slot[slot])];
        if (std::abs(int(got) - int(want)) > 1) {
          ++bad;
          ADD_FAILURE() << what << ": frame " << k << " slot " << slot << " got " << got << " want "
                        << want;
        }
      }
      EXPECT_EQ(w[CH_SPARE], ZERO_WORD);
    }
    EXPECT_GE(k + 1, frames) << what;
    // Largest and smallest values: the recorded ones only (a missing sample is none).
    for (size_t c = 0; c < r.channels.size(); ++c) {
      double mx = -1e30, mn = 1e30;
      bool any = false;
      for (const Sample& m : r.samples)
        if (m.raw[c]) {
          const double v = *m.raw[c] * r.channels[c].per_count + r.channels[c].offset;
          mx = std::max(mx, v);
          mn = std::min(mn, v);
          any = true;
        }
      if (!any) mx = mn = 0.0;
      EXPECT_NEAR(comtrade_channels[c].max, mx, 1e-3 * std::max(1.0, std::fabs(mx)))
          << what << " channel " << c;
      EXPECT_NEAR(comtrade_channels[c].min, mn, 1e-3 * std::max(1.0, std::fabs(mn)))
          << what << " channel " << c;
    }
  }
};

TEST_F(Records, PlayAsTheyWereRecorded) {
  for (const PlayCase& c : PLAY_CASES) {
    for (bool binary : {false, true}) {
      const Record r = c.make(binary);
      const std::string what = std::string(c.what) + (binary ? " (BINARY)" : " (ASCII)");
      load(r.cfg(), r.dat());
      ASSERT_EQ(record_state, RECORD_OK) << what << ": " << record_failure_reason;
      EXPECT_STREQ(record_failure_reason, "") << what;
      play_and_check(r, what);
    }
  }
}

TEST_F(Records, OnlyVoltageAndCurrentUnitsAreMapped) {
  const Record r = units(false);
  load(r.cfg(), r.dat());
  ASSERT_EQ(record_state, RECORD_OK);
  EXPECT_EQ(voltage_channel_count, 4);
  EXPECT_EQ(current_channel_count, 3);
  EXPECT_EQ(voltage_channel_map, (std::array<int16_t, 4>{1, 3, 6, 10}));
  EXPECT_EQ(current_channel_map, (std::array<int16_t, 4>{4, 7, 9, -1}));
  for (int i : {0, 2, 5, 8}) {
    EXPECT_FALSE(replay_is_voltage_channel(i)) << i;
    EXPECT_FALSE(replay_is_current_channel(i)) << i;
  }
}

TEST_F(Records, DamagedDataIsRefusedWithItsReasonAndNeverHangs) {
  const std::string dates = "01/01/2025,00:00:00\n01/01/2025,00:00:00\n";
  auto cfg = [&](const char* rates, const char* type = "ASCII") {
    return std::string(
               "S,D,1999\n2,2A,0D\n1,U,A,,V,1,0,0,-1,1,1,1,P\n2,I,A,,A,1,0,0,-1,1,1,1,P\n50\n") +
           rates + dates + type + "\n";
  };
  // Samples of three values at 1 ms (binary: sample number, stamp, two words).
  auto bin = [](int count, long long step_us) {
    std::string s;
    for (int k = 0; k < count; ++k) {
      put_u32(s, uint32_t(k + 1));
      put_u32(s, uint32_t(k * step_us));
      put_s16(s, int16_t(k));
      put_s16(s, int16_t(-k));
    }
    return s;
  };
  const uint32_t capacity = replay_frame_store_capacity();
  char full[128];
  std::snprintf(full, sizeof full, "T.DAT：录波时间超过帧存储区的容量 %.1f 秒",
                (capacity - 1) / 3800.0);
  const struct {
    const char* what;
    std::string cfg, dat;
    int16_t state;
    std::string reason;
  } cases[] = {
      {"a stamp of 1e15 us", cfg("0\n0,2\n"), "1,0,1,1\n2,1000000000000000,2,2\n",
       RECORD_MEMORY_FAILED, full},
      {"a stamp of 1e12 us", cfg("0\n0,3\n"), "1,0,1,1\n2,1000,2,2\n3,1000000000000,2,2\n",
       RECORD_MEMORY_FAILED, full},
      {"two minutes between two samples", cfg("0\n0,2\n"), "1,0,1,1\n2,120000000,2,2\n",
       RECORD_MEMORY_FAILED, full},
      {"a huge stamp in BINARY", cfg("0\n0,2\n", "BINARY"), bin(2, 4000000000LL / 2),
       RECORD_MEMORY_FAILED, full},
      {"a rate too low for the store", cfg("1\n0.001,3\n"), "1,0,1,1\n2,0,2,2\n3,0,3,3\n",
       RECORD_MEMORY_FAILED, full},
      {"a stamp of 1e400", cfg("0\n0,2\n"), "1,0,1,1\n2,1e400,2,2\n", RECORD_READ_FAILED,
       "T.DAT 第 2 行：时间标签超出范围"},
      {"stamps that do not increase", cfg("0\n0,3\n"), "1,0,1,1\n2,1000,2,2\n3,1000,3,3\n",
       RECORD_READ_FAILED, "T.DAT 第 3 行：时间标签不递增"},
      {"BINARY stamps that do not increase", cfg("0\n0,3\n", "BINARY"), bin(3, 0),
       RECORD_READ_FAILED, "T.DAT 第 2 个采样点：时间标签不递增"},
      {"a missing stamp where stamps time the record", cfg("0\n0,3\n"),
       "1,0,1,1\n2,,2,2\n3,2000,3,3\n", RECORD_READ_FAILED, "T.DAT 第 2 行：缺少时间标签"},
      {"fewer samples than the configuration names", cfg("1\n1000,5\n"),
       "1,0,1,1\n2,1000,2,2\n3,2000,3,3\n", RECORD_READ_FAILED,
       "T.DAT：文件在第 4 个采样点前结束（应有 5 个）"},
      {"a BINARY file cut inside a sample", cfg("1\n1000,3\n", "BINARY"),
       bin(3, 1000).substr(0, 30), RECORD_READ_FAILED,
       "T.DAT 第 3 个采样点：数据不完整，文件在此结束"},
      {"a value that is no number", cfg("1\n1000,3\n"), "1,0,1,1\n2,1000,2,2x\n3,2000,3,3\n",
       RECORD_READ_FAILED, "T.DAT 第 2 行：第 2 个模拟量不是有效的数"},
      {"a line short of values", cfg("1\n1000,3\n"), "1,0,1,1\n2,1000,2\n3,2000,3,3\n",
       RECORD_READ_FAILED, "T.DAT 第 2 行：只有 3 个数，少于 4 个"},
      {"a single sample", cfg("1\n1000,1\n"), "1,0,1,1\n", RECORD_READ_FAILED,
       "T.DAT：只有一个采样点，没有可再现的波形"},
  };
  for (const auto& c : cases) {
    load(c.cfg, c.dat);
    EXPECT_EQ(record_state, c.state) << c.what;
    EXPECT_EQ(std::string(record_failure_reason), c.reason) << c.what;
    EXPECT_EQ(frame_count, 0u) << c.what;
  }
  // No data file.
  write_file("T.CFG", cfg("1\n1000,3\n"));
  std::remove("GONE.DAT");
  std::snprintf(comtrade_config.cfg_name, sizeof comtrade_config.cfg_name, "T.CFG");
  std::snprintf(comtrade_config.dat_name, sizeof comtrade_config.dat_name, "GONE.DAT");
  replay_parse_comtrade_cfg();
  ASSERT_EQ(record_state, RECORD_OK);
  replay_import_comtrade_dat();
  EXPECT_EQ(record_state, RECORD_READ_FAILED);
  EXPECT_STREQ(record_failure_reason, "GONE.DAT：无法打开文件");
}

TEST_F(Records, NamesOnTheScreenAndOnDisk) {
  // A long name is shortened to its start, "~" and its extension; a GB2312 pair is kept
  // whole.
  char shown[64];
  replay_short_name("A_VERY_LONG_RECORD_NAME_OF_A_RECORDER.cfg", 25, shown, sizeof shown);
  EXPECT_STREQ(shown, "A_VERY_LONG_RECORD_N~.cfg");
  replay_short_name("SHORT.cfg", 25, shown, sizeof shown);
  EXPECT_STREQ(shown, "SHORT.cfg");
  replay_short_name("X\xB1\xE4\xB5\xE7\xD5\xBE\xB1\xE4\xB5\xE7.cfg", 10, shown, sizeof shown);
  EXPECT_STREQ(shown, "X\xB1\xE4\xB5\xE7~.cfg");
  // The data file in whatever case it is kept.
  write_file("line.1.DaT", "x");
  char found[RECORD_NAME_SIZE];
  ASSERT_TRUE(replay_find_file("line.1.dat", found, sizeof found));
  EXPECT_STREQ(found, "line.1.DaT");
  EXPECT_FALSE(replay_find_file("line.2.dat", found, sizeof found));
  std::remove("line.1.DaT");
}

}   // namespace
