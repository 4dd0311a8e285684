// The simulated test set on the parallel port: decodes the control-register strobes into
// sample frames and latch bytes, steps the relay model once per sample period with the
// last frame held, and answers status reads from the contacts of the selected group.
//
// Registers (base = cfg.lpt_base, 378h by default):
//   base+0 data     reads back the last byte written
//   base+1 status   the input group selected by bit 0 of the last latch:
//                     bit 3 A/a, bit 4 B/b, bit 5 C/c: 0 = contact closed
//                     bit 7 R/r: 1 = contact closed
//                     bits 0-2 and 6 read 1
//   base+2 control  strobes:
//                     byte   6, 4, 0    the data byte present at the 6 is taken
//                     frame  0, 16 bytes (8 words, high byte first), 0, 1
//                     latch  8, 0       the data byte present at the 8 is latched
//
// A frame that breaks the sequence (a 1 after fewer than 16 bytes, a 17th byte, a latch
// or a stray strobe in the middle of a frame, a 1 without the 0 before it) is counted as
// malformed and its bytes are dropped; the decoder starts a fresh frame after it.
//
// The port writes of the timer routine come from one thread at a time, so the strobe
// decoder takes no lock: its state is relaxed atomics (a second writer racing it garbles
// frames as it would on the cable, never memory). The lock is taken only where the decoder
// accepts something, at exactly three places: a whole frame (frame_done), a latch byte
// (latch_done) and a malformed frame (frame_broken). There the relay model catches up to
// the time of the write with the outputs held until then, and the new outputs are
// published. Status reads take the lock too (once a tick).
#pragma once
#include <atomic>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pc/ports.h"
#include "relay_model.h"

namespace bench {

// Sample timer of the test set: 1193180 Hz / 314 = 3799.94 samples per second.
constexpr uint64_t SAMPLE_CLOCK_HZ = 1193180;
constexpr uint64_t SAMPLE_DIVISOR = 314;
constexpr double VOLTAGE_FULL_SCALE = 81.0;
constexpr double CURRENT_FULL_SCALE = 30.0;

struct TestSetFrame {
  uint64_t time_ns;                // when the closing 1 was written
  std::array<uint16_t, 8> words;   // Ua Ub Uc Ia Ib Ic Ux spare, offset binary
};

struct LatchEntry {
  uint64_t time_ns;
  uint8_t value;
};

// Word to volts (channels 0-2, 6, 7) or amperes (channels 3-5).
double word_value(int channel, uint16_t word);
// Inputs by name: "A" "B" "C" "R" "a" "b" "c" "r" -> 0..7, -1 for anything else.
int contact_index(const std::string& name);
const char* contact_name(int index);

enum class ContactOverride { automatic, open, closed };

class TestSet : public pc::PortDevice {
 public:
  using Clock = std::function<uint64_t()>;
  // model may be null (contacts then open unless overridden). clock defaults to pc::now_ns.
  TestSet(uint16_t base, std::unique_ptr<RelayModel> model, Clock clock = nullptr);
  ~TestSet() override;

  uint8_t read(uint16_t port) override;
  void write(uint16_t port, uint8_t value) override;
  // A run of writes: a whole well-formed frame from a decoder at rest is taken at once,
  // anything else write by write.
  void write_block(const pc::PortWrite* w, size_t n) override;
  // The crash path: the same decoder; what it accepts is published without waiting for
  // the lock (the crashed thread may hold it), without history, log or relay step.
  void write_from_crash(uint16_t port, uint8_t value) override;

  // Steps the relay model up to the current time (port accesses and poll points do it).
  void catch_up();

  uint16_t base() const { return base_; }

  // Test-visible state. History is kept for the last `history_limit` frames and latches
  // (counts are never limited).
  std::vector<TestSetFrame> frames() const;
  uint64_t frame_count() const;
  std::array<uint16_t, 8> last_words() const;
  std::array<double, 8> last_values() const;   // volts / amperes of the last frame
  std::vector<LatchEntry> latches() const;
  uint64_t latch_count() const;
  uint8_t latch() const;   // the byte latched last (0 at start)
  uint64_t malformed_count() const;
  uint64_t broken_latch_count() const;   // 8 not followed by 0
  uint64_t samples_stepped() const;      // relay model steps
  void set_history_limit(size_t n);
  void clear_history();
  // Real-time runs: when the model is more than n samples behind (the program stood still,
  // a child program ran), the samples beyond n are skipped rather than computed. 0 = never.
  void set_max_catch_up(uint64_t n);

  // Effective contact state (model or override), and the operator's override.
  bool contact(int index) const;
  void set_contact(int index, ContactOverride how);

  const RelayModel* model() const { return model_.get(); }

  // Frame log (--frame-log): every accepted frame and latch, and every malformed frame,
  // one line each written straight to fd (not owned; -1: none). See docs/bench.md.
  void set_frame_log(int fd);

 private:
  void catch_up_locked(uint64_t now);
  void port_write(uint16_t port, uint8_t value, bool crash);
  bool frame_block(const pc::PortWrite* w);
  void control_write(uint8_t v, bool crash);
  void control_write_sequence(uint8_t v, bool crash);
  void frame_broken(const char* why, bool crash);
  void latch_broken(uint8_t v, bool crash);
  void frame_done(bool crash);
  void latch_done(uint8_t v, bool crash);
  bool contact_locked(int index) const;
  void log_contact_changes();
  enum class Logged { frame, latch, malformed };
  void frame_log_locked(Logged what, uint64_t now, const char* why = nullptr);

  mutable std::mutex mu_;
  uint16_t base_;
  std::unique_ptr<RelayModel> model_;
  Clock clock_;

  // Decoder: written by the port writes only (relaxed atomics, no lock).
  enum Phase : uint8_t { idle, strobed, held, latch_strobed };
  template <class T>
  struct Relaxed {
    std::atomic<T> v{};
    T operator()() const { return v.load(std::memory_order_relaxed); }
    void operator=(T x) { v.store(x, std::memory_order_relaxed); }
  };
  Relaxed<uint8_t> data_;
  Relaxed<uint8_t> control_;
  Relaxed<uint8_t> phase_;
  std::array<Relaxed<uint8_t>, 16> bytes_{};
  Relaxed<int> nbytes_;
  Relaxed<bool> closing_;   // a bare 0 seen after the 16th byte
  Relaxed<bool> broken_;    // the frame in progress was already counted as malformed
  Relaxed<uint8_t> latch_candidate_;

  // Held output of the test set.
  std::array<uint16_t, 8> words_{};
  uint8_t latch_ = 0;

  // Counts and history.
  uint64_t frames_ = 0, latches_ = 0, malformed_ = 0, broken_latches_ = 0;
  size_t history_limit_ = 1u << 20;
  std::deque<TestSetFrame> frame_hist_;
  std::deque<LatchEntry> latch_hist_;
  uint8_t logged_latch_ = 0;   // latch byte without bit 0, as last logged

  // Relay stepping: sample k (k >= 1) falls due at k * 314 / 1193180 s.
  uint64_t samples_ = 0;                      // sample periods passed (stepped or skipped)
  std::atomic<uint64_t> next_sample_at_{0};   // when sample samples_ + 1 falls due
  std::atomic<bool> routine_reads_{false};    // the last status read came from the timer routine
  uint64_t stepped_ = 0;
  uint64_t max_catch_up_ = 0;
  uint64_t skipped_ = 0;
  std::array<ContactOverride, 8> override_{};
  std::array<bool, 8> logged_contacts_{};
  int frame_log_fd_ = -1;
};

}   // namespace bench
