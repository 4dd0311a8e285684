// The simulated test set: strobe decoding, latch, status register, relay stepping.
#include <gtest/gtest.h>

#include <cmath>

#include "test_set.h"

namespace {

using bench::ContactOverride;
using bench::TestSet;

constexpr uint16_t BASE = 0x378;
constexpr uint16_t DATA = BASE, STATUS = BASE + 1, CONTROL = BASE + 2;

struct Fixture : ::testing::Test {
  uint64_t now = 0;
  std::unique_ptr<TestSet> ts;
  void make(bool with_model = true) {
    std::unique_ptr<bench::RelayModel> m;
    if (with_model) m = std::make_unique<bench::RelayModel>(bench::RelaySettings{});
    ts = std::make_unique<TestSet>(BASE, std::move(m), [this] { return now; });
  }
  void SetUp() override { make(); }
  void ctl(std::initializer_list<int> vs) {
    for (int v : vs) ts->write(CONTROL, uint8_t(v));
  }
  void byte(uint8_t b) {
    ts->write(DATA, b);
    ctl({6, 4, 0});
  }
  // A frame exactly as the programs clock it.
  void frame(const std::array<uint16_t, 8>& w) {
    ctl({0});
    for (uint16_t x : w) {
      byte(uint8_t(x >> 8));
      byte(uint8_t(x & 0xFF));
    }
    ctl({0, 1});
  }
  void latch(uint8_t v) {
    ts->write(DATA, v);
    ctl({8, 0});
  }
};

using TestSetTest = Fixture;

std::string file_text(FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

TEST_F(TestSetTest, DataRegisterReadsBack) {
  ts->write(DATA, 0xAA);
  EXPECT_EQ(ts->read(DATA), 0xAA);
  ts->write(DATA, 0x55);
  EXPECT_EQ(ts->read(DATA), 0x55);
}

TEST_F(TestSetTest, FrameInSameWordsOut) {
  std::array<uint16_t, 8> w{0x8000 + 32767, 0x8000 - 32767, 0x1234, 0x8000 + 32767,
                            0x8000,         0xFEDC,         0x0001, 0x8000};
  frame(w);
  ASSERT_EQ(ts->frame_count(), 1u);
  EXPECT_EQ(ts->frames()[0].words, w);
  EXPECT_EQ(ts->last_words(), w);
  EXPECT_EQ(ts->malformed_count(), 0u);
  auto v = ts->last_values();
  EXPECT_DOUBLE_EQ(v[0], 81.0);
  EXPECT_DOUBLE_EQ(v[1], -81.0);
  EXPECT_DOUBLE_EQ(v[3], 30.0);
  EXPECT_DOUBLE_EQ(v[4], 0.0);
}

TEST_F(TestSetTest, LatchTakesTheByteAtTheStrobe) {
  latch(0xF1);
  EXPECT_EQ(ts->latch(), 0xF1);
  latch(0x06);
  ASSERT_EQ(ts->latches().size(), 2u);
  EXPECT_EQ(ts->latches()[0].value, 0xF1);
  EXPECT_EQ(ts->latches()[1].value, 0x06);
  // Latches between frames do not disturb them (the order of a timer tick).
  latch(0x01);
  frame({1, 2, 3, 4, 5, 6, 7, 8});
  latch(0x00);
  frame({1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(ts->frame_count(), 2u);
  EXPECT_EQ(ts->malformed_count(), 0u);
  EXPECT_EQ(ts->latch_count(), 4u);
  // 8 not followed by 0 latches nothing.
  ts->write(DATA, 0x30);
  ctl({8, 1});
  EXPECT_EQ(ts->latch(), 0x00);
  EXPECT_EQ(ts->broken_latch_count(), 1u);
  EXPECT_EQ(ts->latch_count(), 4u);
}

// Each broken sequence counts one malformed frame; the good frame after it comes through
// whole, with none of the broken frame's bytes in it.
// Each broken sequence is one malformed frame, logged with what broke it, and the frames
// around it come through whole.
TEST_F(TestSetTest, BrokenSequencesAreCountedNotMixed) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> broken;
    const char* why;   // as the frame log and the bench log give it
  };
  std::vector<Case> cases = {
      {"1 after 15 bytes",
       [](Fixture& f) {
         f.ctl({0});
         for (int i = 0; i < 15; ++i) f.byte(0x11);
         f.ctl({0, 1});
       },
       "0 between bytes"},
      {"17 bytes (a stray byte strobe)",
       [](Fixture& f) {
         f.ctl({0});
         for (int i = 0; i < 17; ++i) f.byte(0x22);
         f.ctl({0, 1});
       },
       "more than 16 bytes"},
      {"stray 4",
       [](Fixture& f) {
         f.ctl({0});
         for (int i = 0; i < 8; ++i) f.byte(0x33);
         f.ctl({4});
         for (int i = 0; i < 8; ++i) f.byte(0x33);
         f.ctl({0, 1});
       },
       "strobe 4 without 6"},
      {"6 then 0 without 4",
       [](Fixture& f) {
         f.ctl({0});
         for (int i = 0; i < 3; ++i) f.byte(0x44);
         f.ts->write(DATA, 0x44);
         f.ctl({6, 0});
         for (int i = 0; i < 13; ++i) f.byte(0x44);
         f.ctl({0, 1});
       },
       "strobe 6 followed by 0"},
      {"latch inside a frame",
       [](Fixture& f) {
         f.ctl({0});
         for (int i = 0; i < 5; ++i) f.byte(0x55);
         f.latch(0x00);
         for (int i = 0; i < 11; ++i) f.byte(0x55);
         f.ctl({0, 1});
       },
       "latch strobe inside a frame"},
      {"1 without the 0 before it",
       [](Fixture& f) {
         f.ctl({0});
         for (int i = 0; i < 16; ++i) f.byte(0x66);
         f.ctl({1});
       },
       "frame end without the 0 before it"},
      {"abandoned after 7 bytes, next frame starts",
       [](Fixture& f) {
         f.ctl({0});
         for (int i = 0; i < 7; ++i) f.byte(0x77);
       },
       "0 between bytes"},
      {"1 alone", [](Fixture& f) { f.ctl({1}); }, "frame end after 0 bytes"},
  };
  std::array<uint16_t, 8> good{0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007, 0x8008};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make();
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    ts->set_frame_log(fileno(log));
    frame(good);
    c.broken(*this);
    frame(good);
    ts->set_frame_log(-1);
    std::string logged = file_text(log);
    std::fclose(log);
    EXPECT_NE(logged.find(std::string("malformed 1: ") + c.why + " ("), std::string::npos)
        << logged;
    EXPECT_EQ(ts->malformed_count(), 1u);
    ASSERT_EQ(ts->frame_count(), 2u);
    EXPECT_EQ(ts->frames()[1].words, good);
  }
}

TEST_F(TestSetTest, StatusAnswersTheGroupOfTheLastLatch) {
  make(false);   // contacts open unless overridden
  // Open contacts: A B C bits 1, R bit 0; bits 0-2 and 6 read 1.
  latch(0x00);
  EXPECT_EQ(ts->read(STATUS), 0x7F);
  latch(0x01);
  EXPECT_EQ(ts->read(STATUS), 0x7F);
  struct Case {
    const char* input;
    int group;
    uint8_t status;
  };
  const Case cases[] = {
      {"A", 0, 0x77}, {"B", 0, 0x6F}, {"C", 0, 0x5F}, {"R", 0, 0xFF},
      {"a", 1, 0x77}, {"b", 1, 0x6F}, {"c", 1, 0x5F}, {"r", 1, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    int i = bench::contact_index(c.input);
    ts->set_contact(i, ContactOverride::closed);
    latch(uint8_t(0xF0 | c.group));
    EXPECT_EQ(ts->read(STATUS), c.status);
    latch(uint8_t(0xF0 | (c.group ^ 1)));   // the other group does not see it
    EXPECT_EQ(ts->read(STATUS), 0x7F);
    ts->set_contact(i, ContactOverride::automatic);
    EXPECT_FALSE(ts->contact(i));
  }
}

TEST_F(TestSetTest, ModelSteppedOncePerSamplePeriod) {
  // 1193180 / 314 = 3799.936 samples a second.
  now = 1'000'000'000;
  ts->catch_up();
  EXPECT_EQ(ts->samples_stepped(), 3799u);
  now = 10'000'000'000;
  ts->read(STATUS);
  EXPECT_EQ(ts->samples_stepped(), 37999u);
  EXPECT_EQ(ts->model()->ticks(), 37999u);
  // Just past the 5th period.
  now = 0;
  make();
  now = 314'000'000'000ull * 5 / 1193180 + 1;
  ts->catch_up();
  EXPECT_EQ(ts->samples_stepped(), 5u);
}

TEST_F(TestSetTest, RelayMeasuresTheHeldFrames) {
  // A 50 Hz, 10 A current on Ia clocked once per sample period, as the timer routine does:
  // the model sees each frame in its own sample period.
  const double period_ns = 314e9 / 1193180;
  for (int k = 1; k <= 3800; ++k) {
    now = uint64_t(std::ceil(k * period_ns)) + 1000;
    double i = 10.0 * std::sin(2 * M_PI * 50.0 * k * period_ns * 1e-9);
    uint16_t w = uint16_t(int(std::trunc(i * 32767 / 30.0)) + 0x8000);
    frame({0x8000, 0x8000, 0x8000, w, 0x8000, 0x8000, 0x8000, 0x8000});
  }
  EXPECT_EQ(ts->samples_stepped(), 3800u);
  EXPECT_NEAR(std::abs(ts->model()->phasor(3)), 10.0, 0.05);
  EXPECT_NEAR(std::abs(ts->model()->phasor(4)), 0.0, 0.01);
}

TEST_F(TestSetTest, ScriptOverrideWinsOverTheModel) {
  ts->set_contact(bench::contact_index("R"), ContactOverride::closed);
  latch(0x00);
  EXPECT_EQ(ts->read(STATUS) & 0x80, 0x80);
  ts->set_contact(bench::contact_index("R"), ContactOverride::open);
  EXPECT_EQ(ts->read(STATUS) & 0x80, 0);
}

}   // namespace

// The frame log has a line for every frame and latch taken and every frame dropped, in
// the order they reached the test set, with the values as they were taken.
TEST_F(TestSetTest, FrameLogHasALinePerFrameLatchAndDroppedFrame) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  make(false);
  ts->set_contact(bench::contact_index("R"), ContactOverride::closed);
  ts->set_frame_log(fileno(f));
  now = 1'500'263'158;   // 1500.263158 ms
  frame(
      {0x8000 + 32767, 0x8000 - 32767, 0x8000, 0x8000 + 16384, 0x8000 - 1, 0x8000, 0x8001, 0x8000});
  now = 1'500'526'316;
  latch(0x31);
  now = 1'500'789'474;
  ctl({0});
  for (int i = 0; i < 5; ++i) byte(0x11);
  ctl({0, 1});
  ts->set_frame_log(-1);
  frame({});
  EXPECT_EQ(file_text(f),
            "1500.263158 frame 81.0000 -81.0000 0.0000 15.0005 -0.0009 0.0000 0.0025 0.0000 "
            "latch 00h contacts ABCRabcr=00010000\n"
            "1500.526316 latch 31h contacts ABCRabcr=00010000\n"
            "1500.789474 malformed 1: 0 between bytes (5 bytes), dropped\n");
  std::fclose(f);
}

namespace block {

using Writes = std::vector<pc::PortWrite>;

Writes frame_writes(const std::array<uint16_t, 8>& w) {
  Writes s{{CONTROL, 0}};
  for (uint16_t x : w)
    for (uint8_t b : {uint8_t(x >> 8), uint8_t(x & 0xFF)}) {
      s.push_back({DATA, b});
      for (uint8_t c : {6, 4, 0}) s.push_back({CONTROL, c});
    }
  s.push_back({CONTROL, 0});
  s.push_back({CONTROL, 1});
  return s;
}

const std::array<uint16_t, 8> kWords{0x8123, 0x7F00, 0x0001, 0xFFFF, 0x8000, 0x1234, 0xABCD, 0x5AA5};

Writes frame_with(size_t i, pc::PortWrite x) {
  Writes s = frame_writes(kWords);
  s[i] = x;
  return s;
}

struct Outcome {
  std::string log;
  uint64_t frames, malformed, latches, broken_latches;
  std::array<uint16_t, 8> words;
  uint8_t latch, data, control;
};

// Prelude write by write, the sequence as given (one run or write by write), then a frame
// end alone, a good frame and a latch write by write: what the test set took, and its frame log.
Outcome run(const Writes& prelude, const Writes& seq, bool as_block) {
  uint64_t now = 1'000'000;
  TestSet ts(BASE, std::make_unique<bench::RelayModel>(bench::RelaySettings{}),
             [&now] { return now; });
  FILE* f = std::tmpfile();
  ts.set_frame_log(fileno(f));
  for (auto w : prelude) ts.write(w.port, w.value);
  now += 263'000;
  if (as_block)
    ts.write_block(seq.data(), seq.size());
  else
    for (auto w : seq) ts.write(w.port, w.value);
  Outcome o{};
  o.data = ts.read(DATA);
  o.control = ts.read(CONTROL);
  now += 263'000;
  ts.write(CONTROL, 1);   // a frame end alone: malformed unless a broken frame ends here
  for (auto w : frame_writes({1, 2, 3, 4, 5, 6, 7, 8})) ts.write(w.port, w.value);
  ts.write(DATA, 0x21);
  ts.write(CONTROL, 8);
  ts.write(CONTROL, 0);
  ts.set_frame_log(-1);
  o.log = file_text(f);
  std::fclose(f);
  o.frames = ts.frame_count();
  o.malformed = ts.malformed_count();
  o.latches = ts.latch_count();
  o.broken_latches = ts.broken_latch_count();
  o.words = ts.last_words();
  o.latch = ts.latch();
  return o;
}

}   // namespace block

// A run of writes handed over at once has exactly the outcome of the same writes one by
// one: the whole frame from a decoder at rest, and every run that is not one (a decoder
// mid-sequence before it, any write of the frame changed, too short or too long).
TEST(TestSetBlock, RunOfWritesTakenAsWriteByWrite) {
  using namespace block;
  Writes two = frame_writes(kWords);
  for (auto w : frame_writes({9, 8, 7, 6, 5, 4, 3, 2})) two.push_back(w);
  Writes short_frame = frame_writes(kWords);
  short_frame.erase(short_frame.begin() + 5);
  Writes long_frame = frame_writes(kWords);
  long_frame.insert(long_frame.end() - 1, {CONTROL, 0});
  Writes partial{{CONTROL, 0}, {DATA, 0x44}, {CONTROL, 6}, {CONTROL, 4}, {CONTROL, 0}};
  Writes broken = partial;   // counted as malformed already, its 1 not yet seen
  for (uint8_t c : {6, 0}) broken.push_back({CONTROL, c});
  Writes closing = frame_writes(kWords);
  closing.pop_back();        // 16 bytes and the 0: only the 1 missing
  struct Case {
    const char* what;
    Writes prelude, seq;
    uint64_t frames_from_seq;   // frames the run adds (the whole frames are not vacuous)
  };
  const std::vector<Case> cases = {
      {"whole frame from rest", {}, frame_writes(kWords), 1},
      {"whole frame after a frame and a latch", frame_writes({1, 1, 1, 1, 1, 1, 1, 1}),
       frame_writes(kWords), 1},
      {"latch strobe pending before it", {{DATA, 0x31}, {CONTROL, 8}}, frame_writes(kWords), 1},
      {"frame in progress before it", partial, frame_writes(kWords), 1},
      {"frame already broken before it", broken, frame_writes(kWords), 1},
      {"frame closing before it", closing, frame_writes(kWords), 0},
      {"byte strobe pending before it", {{DATA, 0x10}, {CONTROL, 6}}, frame_writes(kWords), 1},
      {"frame end 1 replaced by 0", {}, frame_with(66, {CONTROL, 0}), 1},
      {"closing 0 replaced by 6", {}, frame_with(65, {CONTROL, 6}), 0},
      {"leading 0 replaced by a latch strobe", {}, frame_with(0, {CONTROL, 8}), 1},
      {"a 4 replaced by 6", {}, frame_with(1 + 4 * 9 + 2, {CONTROL, 6}), 0},
      {"a 6 replaced by 4", {}, frame_with(1 + 4 * 3 + 1, {CONTROL, 4}), 0},
      {"a byte's 0 replaced by 1", {}, frame_with(1 + 4 * 15 + 3, {CONTROL, 1}), 0},
      {"a data byte to the status port", {}, frame_with(1 + 4 * 3, {STATUS, 0x12}), 1},
      {"a data byte to the control port", {}, frame_with(1 + 4 * 7, {CONTROL, 0x12}), 0},
      {"a strobe to the data port", {}, frame_with(1 + 4 * 2 + 1, {DATA, 6}), 0},
      {"one write short", {}, short_frame, 1},
      {"one write long", {}, long_frame, 1},
      {"two frames in one run", {}, two, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome one = run(c.prelude, c.seq, false);
    Outcome blk = run(c.prelude, c.seq, true);
    EXPECT_EQ(blk.log, one.log);
    EXPECT_EQ(blk.frames, one.frames);
    EXPECT_EQ(blk.malformed, one.malformed);
    EXPECT_EQ(blk.latches, one.latches);
    EXPECT_EQ(blk.broken_latches, one.broken_latches);
    EXPECT_EQ(blk.words, one.words);
    EXPECT_EQ(blk.latch, one.latch);
    EXPECT_EQ(blk.data, one.data);
    EXPECT_EQ(blk.control, one.control);
    Outcome none = run(c.prelude, {}, false);
    EXPECT_EQ(one.frames - none.frames, c.frames_from_seq);
  }
}
