// The simulated test set: strobe decoder, held outputs, relay stepping, status register.
#include "test_set.h"

#include <cerrno>
#include <cstdio>

#include <unistd.h>

#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/platform.h"

namespace bench {

namespace {

constexpr const char* kContactNames[8] = {"A", "B", "C", "R", "a", "b", "c", "r"};
// Malformed frames are logged one by one up to this many, then only counted.
constexpr uint64_t kMalformedLogLimit = 20;
constexpr uint64_t kForegroundCatchUpNs = 10000000;

// The sample clock's arithmetic in 64 bits, exactly (every frame, latch and status read
// asks): a * m / d with a = q * d + r is q * m + r * m / d, and d * m < 2^64 here.
constexpr uint64_t SAMPLE_PERIOD_UNITS = SAMPLE_DIVISOR * 1000000000ull;   // ns * clock Hz
static_assert(SAMPLE_PERIOD_UNITS < UINT64_MAX / SAMPLE_CLOCK_HZ);

uint64_t samples_due(uint64_t now_ns) {
  return now_ns / SAMPLE_PERIOD_UNITS * SAMPLE_CLOCK_HZ +
         now_ns % SAMPLE_PERIOD_UNITS * SAMPLE_CLOCK_HZ / SAMPLE_PERIOD_UNITS;
}

// The time sample k falls due: the first t with samples_due(t) >= k.
uint64_t sample_time(uint64_t k) {
  return k / SAMPLE_CLOCK_HZ * SAMPLE_PERIOD_UNITS +
         (k % SAMPLE_CLOCK_HZ * SAMPLE_PERIOD_UNITS + SAMPLE_CLOCK_HZ - 1) / SAMPLE_CLOCK_HZ;
}

}   // namespace

double word_value(int channel, uint16_t word) {
  double fs = (channel >= 3 && channel <= 5) ? CURRENT_FULL_SCALE : VOLTAGE_FULL_SCALE;
  return (int(word) - 0x8000) * fs / 32767.0;
}

int contact_index(const std::string& name) {
  for (int i = 0; i < 8; ++i)
    if (name == kContactNames[i]) return i;
  return -1;
}

const char* contact_name(int index) { return index >= 0 && index < 8 ? kContactNames[index] : "?"; }

TestSet::TestSet(uint16_t base, std::unique_ptr<RelayModel> model, Clock clock)
    : base_(base), model_(std::move(model)), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return pc::now_ns(); };
  words_.fill(0x8000);
  override_.fill(ContactOverride::automatic);
  if (model_) {
    model_->set_logger([](const std::string& line) { pc::bench_log("relay", line); });
    for (int i = 0; i < 8; ++i) logged_contacts_[i] = model_->contact(i);
  }
  // Sample periods before the test set existed are not the model's.
  samples_ = samples_due(clock_());
  next_sample_at_.store(sample_time(samples_ + 1));
}

TestSet::~TestSet() = default;

uint8_t TestSet::read(uint16_t port) {
  routine_reads_.store(pc::in_interrupt_routine(), std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(mu_);
  catch_up_locked(clock_());
  switch (port - base_) {
    case 0: return data_();
    case 1: {
      int g = (latch_ & 1) ? 4 : 0;
      uint8_t s = 0x47;
      if (!contact_locked(g + 0)) s |= 0x08;
      if (!contact_locked(g + 1)) s |= 0x10;
      if (!contact_locked(g + 2)) s |= 0x20;
      if (contact_locked(g + 3)) s |= 0x80;
      return s;
    }
    case 2: return control_();
    default: return 0xFF;
  }
}

void TestSet::write(uint16_t port, uint8_t value) { port_write(port, value, false); }
void TestSet::write_from_crash(uint16_t port, uint8_t value) { port_write(port, value, true); }

// A whole frame as the timer routine writes it: a 0, then per byte the data and the
// strobes 6, 4, 0, then 0 and 1.
constexpr size_t kFrameWrites = 1 + 16 * 4 + 2;

void TestSet::write_block(const pc::PortWrite* w, size_t n) {
  if (n == kFrameWrites && frame_block(w)) return;
  for (size_t i = 0; i < n; ++i) port_write(w[i].port, w[i].value, false);
}

// The frame run taken at once, with the outcome the strobes one by one would have: only
// from a decoder at rest (no byte of a frame taken, no byte or latch strobe pending; a
// frame already counted as malformed needs nothing more) and only when every write is the
// one expected; otherwise nothing is done here.
bool TestSet::frame_block(const pc::PortWrite* w) {
  if (phase_() != idle || nbytes_() != 0) return false;
  const uint16_t data = base_, control = uint16_t(base_ + 2);
  auto is = [control](const pc::PortWrite& x, uint8_t v) {
    return x.port == control && x.value == v;
  };
  if (!is(w[0], 0) || !is(w[kFrameWrites - 2], 0) || !is(w[kFrameWrites - 1], 1)) return false;
  for (size_t k = 0; k < 16; ++k) {
    const pc::PortWrite* b = w + 1 + 4 * k;
    if (b[0].port != data || !is(b[1], 6) || !is(b[2], 4) || !is(b[3], 0)) return false;
  }
  for (size_t k = 0; k < 16; ++k) bytes_[k] = w[1 + 4 * k].value;
  data_ = w[1 + 4 * 15].value;   // the last byte
  control_ = 1;
  nbytes_ = 16;
  closing_ = true;
  frame_done(false);
  nbytes_ = 0;
  closing_ = false;
  broken_ = false;
  phase_ = idle;
  return true;
}

void TestSet::port_write(uint16_t port, uint8_t value, bool crash) {
  switch (port - base_) {
    case 0: data_ = value; break;
    case 2:
      control_ = value;
      control_write(value, crash);
      break;
    default: break;   // the status register is read-only
  }
}

void TestSet::catch_up() {
  // Poll points call this all the time: without the lock until the next sample is due.
  // While the timer routine reads the status each tick (and so steps the model), the
  // foreground leaves the lock to it unless the model falls 10 ms behind: a foreground
  // preempted while holding the lock would hold up the routine.
  uint64_t now = clock_();
  uint64_t next = next_sample_at_.load(std::memory_order_relaxed);
  if (now < next) return;
  if (routine_reads_.load(std::memory_order_relaxed) && now < next + kForegroundCatchUpNs &&
      pc::clock_mode() == pc::ClockMode::real_time)
    return;
  std::lock_guard<std::mutex> lock(mu_);
  catch_up_locked(now);
}

void TestSet::catch_up_locked(uint64_t now) {
  uint64_t due = samples_due(now);
  if (due <= samples_) return;
  next_sample_at_.store(sample_time(due + 1), std::memory_order_relaxed);
  if (max_catch_up_ && due - samples_ > max_catch_up_) {
    uint64_t skip = due - samples_ - max_catch_up_;
    skipped_ += skip;
    samples_ += skip;
    char buf[96];
    std::snprintf(buf, sizeof buf, "relay model %llu samples behind, skipped",
                  (unsigned long long)skip);
    pc::bench_log("testset", buf);
  }
  if (!model_) {
    samples_ = due;
    return;
  }
  RelaySample s{float(word_value(0, words_[0])), float(word_value(1, words_[1])),
                float(word_value(2, words_[2])), float(word_value(3, words_[3])),
                float(word_value(4, words_[4])), float(word_value(5, words_[5])),
                float(word_value(6, words_[6]))};
  uint8_t outputs = latch_ >> 4;
  while (samples_ < due) {
    model_->step(s, outputs);
    ++samples_;
    ++stepped_;
  }
  log_contact_changes();
}

void TestSet::log_contact_changes() {
  for (int i = 0; i < 8; ++i) {
    bool c = contact_locked(i);
    if (c != logged_contacts_[i]) {
      logged_contacts_[i] = c;
      pc::bench_log("testset",
                    std::string("input ") + kContactNames[i] + (c ? " closed" : " open"));
    }
  }
}

namespace {

// The lock of a publication. On the crash path it is only tried for a while: the crashed
// thread may hold it, and the process is about to die, so the outputs are then set
// without it.
struct PublishLock {
  std::mutex& mu;
  bool owned = false;
  PublishLock(std::mutex& m, bool crash) : mu(m) {
    if (!crash) {
      mu.lock();
      owned = true;
      return;
    }
    for (int i = 0; i < 100000 && !owned; ++i) owned = mu.try_lock();
  }
  ~PublishLock() {
    if (owned) mu.unlock();
  }
};

}   // namespace

// Control register: the strobe sequences. No lock here; the sequence's outcomes
// (frame_done, latch_done, frame_broken, latch_broken) take it. The three strobes of a
// byte inside a well-formed frame (45 of a frame's 50 control writes) are taken here
// without a call; everything else, the same steps included, goes the whole way.
void TestSet::control_write(uint8_t v, bool crash) {
  const uint8_t phase = phase_();
  const int n = nbytes_();
  switch (v) {
    case 6:
      if (phase == idle && n < 16 && !closing_()) {
        bytes_[size_t(n) & 15] = data_();
        phase_ = strobed;
        return;
      }
      break;
    case 4:
      if (phase == strobed) {
        phase_ = held;
        return;
      }
      break;
    case 0:
      if (phase == held) {
        nbytes_ = n + 1;
        phase_ = idle;
        return;
      }
      break;
    default: break;
  }
  control_write_sequence(v, crash);
}

void TestSet::control_write_sequence(uint8_t v, bool crash) {
  if (phase_() == latch_strobed) {
    phase_ = idle;
    if (v == 0) {
      latch_done(latch_candidate_(), crash);
      return;
    }
    latch_broken(v, crash);
    // v is then taken on its own.
  }
  const int n = nbytes_();
  const uint8_t phase = phase_();
  bool in_frame = n > 0 || phase != idle;
  switch (v) {
    case 6:
      if (phase != idle)
        frame_broken("strobe 6 inside a byte", crash);
      else if (closing_() || n >= 16)
        frame_broken("more than 16 bytes", crash);
      bytes_[size_t(nbytes_()) & 15] = data_();
      phase_ = strobed;
      break;
    case 4:
      if (phase != strobed)
        frame_broken("strobe 4 without 6", crash);
      else
        phase_ = held;
      break;
    case 0:
      if (phase == held) {
        nbytes_ = n + 1;
        phase_ = idle;
      } else if (phase == strobed) {
        frame_broken("strobe 6 followed by 0", crash);
      } else if (n == 16) {
        closing_ = true;
      } else if (n > 0) {
        frame_broken("0 between bytes", crash);
      }
      // A 0 with no frame in progress starts one; nothing to do.
      break;
    case 1:
      if (phase != idle) {
        frame_broken("frame end inside a byte", crash);
      } else if (n == 16 && closing_()) {
        frame_done(crash);
      } else if (!broken_()) {
        char why[64];
        if (n == 16)
          std::snprintf(why, sizeof why, "frame end without the 0 before it");
        else
          std::snprintf(why, sizeof why, "frame end after %d bytes", n);
        frame_broken(why, crash);
      }
      nbytes_ = 0;
      closing_ = false;
      broken_ = false;
      phase_ = idle;
      break;
    case 8:
      if (in_frame) frame_broken("latch strobe inside a frame", crash);
      latch_candidate_ = data_();
      phase_ = latch_strobed;
      break;
    default:
      if (in_frame) {
        char why[48];
        std::snprintf(why, sizeof why, "control %02Xh inside a frame", v);
        frame_broken(why, crash);
      }
      break;
  }
}

// A malformed frame is accepted here (counted, logged up to the limit); the decoder
// starts afresh.
void TestSet::frame_broken(const char* why, bool crash) {
  if (!broken_()) {
    PublishLock lock(mu_, crash);
    ++malformed_;
    if (!crash && malformed_ <= kMalformedLogLimit) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "malformed frame %llu: %s (%d bytes)%s",
                    (unsigned long long)malformed_, why, nbytes_(),
                    malformed_ == kMalformedLogLimit ? "; further ones only counted" : "");
      pc::bench_log("testset", buf);
    }
    frame_log_locked(Logged::malformed, crash ? pc::now_ns() : clock_(), why);
  }
  broken_ = true;
  nbytes_ = 0;
  closing_ = false;
  phase_ = idle;
}

void TestSet::latch_broken(uint8_t v, bool crash) {
  PublishLock lock(mu_, crash);
  ++broken_latches_;
  if (crash) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "latch strobe 8 followed by %u, not latched", v);
  pc::bench_log("testset", buf);
}

// A whole frame is accepted here: the relay model runs up to now on the words held so
// far, then the new words are the test set's outputs.
void TestSet::frame_done(bool crash) {
  std::array<uint16_t, 8> w;
  for (int ch = 0; ch < 8; ++ch) w[ch] = uint16_t(bytes_[2 * ch]() << 8 | bytes_[2 * ch + 1]());
  PublishLock lock(mu_, crash);
  if (crash) {   // no relay step, no history: the process is about to die
    words_ = w;
    ++frames_;
    frame_log_locked(Logged::frame, pc::now_ns());
    return;
  }
  uint64_t now = clock_();
  catch_up_locked(now);
  words_ = w;
  ++frames_;
  frame_log_locked(Logged::frame, now);
  if (history_limit_) {
    frame_hist_.push_back({now, words_});
    while (frame_hist_.size() > history_limit_) frame_hist_.pop_front();
  }
}

// A latch byte is accepted here.
void TestSet::latch_done(uint8_t v, bool crash) {
  PublishLock lock(mu_, crash);
  if (crash) {
    latch_ = v;
    ++latches_;
    frame_log_locked(Logged::latch, pc::now_ns());
    return;
  }
  uint64_t now = clock_();
  catch_up_locked(now);
  latch_ = v;
  ++latches_;
  frame_log_locked(Logged::latch, now);
  if (history_limit_) {
    latch_hist_.push_back({now, v});
    while (latch_hist_.size() > history_limit_) latch_hist_.pop_front();
  }
  if ((v & 0xFE) != logged_latch_) {
    logged_latch_ = v & 0xFE;
    char buf[64];
    std::snprintf(buf, sizeof buf, "latch %02Xh outputs %X range %u", v, v >> 4, (v >> 1) & 3);
    pc::bench_log("testset", buf);
  }
}

void TestSet::set_frame_log(int fd) {
  std::lock_guard<std::mutex> lock(mu_);
  frame_log_fd_ = fd;
}

// One line, one write(), no allocation (the crash path's safe frame comes through here).
//   <ms> frame Ua Ub Uc Ia Ib Ic Ux U7 latch <hh>h contacts ABCRabcr=<8 x 0/1>
//   <ms> latch <hh>h contacts ABCRabcr=<8 x 0/1>
//   <ms> malformed <n>: <why> (<k> bytes), dropped
void TestSet::frame_log_locked(Logged what, uint64_t now, const char* why) {
  if (frame_log_fd_ < 0) return;
  char line[256];
  int n = std::snprintf(line, sizeof line, "%llu.%06llu ", (unsigned long long)(now / 1000000),
                        (unsigned long long)(now % 1000000));
  auto add = [&](const char* fmt, auto... args) {
    if (n >= 0 && size_t(n) < sizeof line)
      n += std::snprintf(line + n, sizeof line - size_t(n), fmt, args...);
  };
  if (what == Logged::malformed) {
    add("malformed %llu: %s (%d bytes), dropped", (unsigned long long)malformed_, why, nbytes_());
  } else {
    if (what == Logged::frame) {
      add("frame");
      for (int ch = 0; ch < 8; ++ch) add(" %.4f", word_value(ch, words_[ch]));
      add(" ");
    }
    char contacts[9];
    for (int i = 0; i < 8; ++i) contacts[i] = contact_locked(i) ? '1' : '0';
    contacts[8] = '\0';
    add("latch %02Xh contacts ABCRabcr=%s", unsigned(latch_), contacts);
  }
  if (n < 0) return;
  if (size_t(n) >= sizeof line - 1) n = int(sizeof line - 2);
  line[n++] = '\n';
  const char* p = line;
  while (n > 0) {
    ssize_t w = ::write(frame_log_fd_, p, size_t(n));
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= int(w);
  }
}

bool TestSet::contact_locked(int i) const {
  switch (override_[i]) {
    case ContactOverride::open: return false;
    case ContactOverride::closed: return true;
    default: return model_ ? model_->contact(i) : false;
  }
}

std::vector<TestSetFrame> TestSet::frames() const {
  std::lock_guard<std::mutex> lock(mu_);
  return {frame_hist_.begin(), frame_hist_.end()};
}
uint64_t TestSet::frame_count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return frames_;
}
std::array<uint16_t, 8> TestSet::last_words() const {
  std::lock_guard<std::mutex> lock(mu_);
  return words_;
}
std::array<double, 8> TestSet::last_values() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::array<double, 8> v{};
  for (int ch = 0; ch < 8; ++ch) v[ch] = word_value(ch, words_[ch]);
  return v;
}
std::vector<LatchEntry> TestSet::latches() const {
  std::lock_guard<std::mutex> lock(mu_);
  return {latch_hist_.begin(), latch_hist_.end()};
}
uint64_t TestSet::latch_count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return latches_;
}
uint8_t TestSet::latch() const {
  std::lock_guard<std::mutex> lock(mu_);
  return latch_;
}
uint64_t TestSet::malformed_count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return malformed_;
}
uint64_t TestSet::broken_latch_count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return broken_latches_;
}
uint64_t TestSet::samples_stepped() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stepped_;
}
void TestSet::set_history_limit(size_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  history_limit_ = n;
  while (frame_hist_.size() > n) frame_hist_.pop_front();
  while (latch_hist_.size() > n) latch_hist_.pop_front();
}
void TestSet::clear_history() {
  std::lock_guard<std::mutex> lock(mu_);
  frame_hist_.clear();
  latch_hist_.clear();
}
void TestSet::set_max_catch_up(uint64_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  max_catch_up_ = n;
}

bool TestSet::contact(int index) const {
  if (index < 0 || index >= 8) return false;
  std::lock_guard<std::mutex> lock(mu_);
  return contact_locked(index);
}

void TestSet::set_contact(int index, ContactOverride how) {
  if (index < 0 || index >= 8) return;
  std::lock_guard<std::mutex> lock(mu_);
  catch_up_locked(clock_());
  override_[index] = how;
  log_contact_changes();
}

}   // namespace bench
