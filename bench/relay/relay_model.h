// The relay under test, as a model on the bench.
//
// The simulated test set hands the model one decoded frame per sample period (volts and
// amperes) together with the test set's four binary outputs; the model measures the frame
// the way a numerical line-protection relay does and drives its eight contacts
// (A, B, C, R, a, b, c, r), which the test set reports back on its binary inputs.
//
// Measurement: a one-cycle Fourier filter per channel in sliding form (constant cost per
// sample), at the sample rate given to the constructor and the frequency of the settings.
// Phasor magnitudes are the amplitudes of the samples, the same numbers the programs put
// into their output sets, so current and impedance settings read like the programs' own.
//
// Bench log: every decision is one line through the logger set with set_logger(); the
// test set writes it under the source "relay":
//
//     tick=<T> ms=<M> <event> [key=value ...]
//
//   T  sample index of the decision (1 = the first sample stepped; equals ticks() after
//      the step that took it);
//   M  milliseconds since the start element last operated, "%.2f"; -1.00 before the
//      first start.
//
// Events:
//   start cause=step|current             start element operated (ms=0.00)
//   reset                                start element reset, all timers cleared
//   pickup zone=<1-4> loop=<AE..CA>      a loop entered a distance zone (first time per start)
//   pickup stage=<1-4> 3i0=<A>           a zero-sequence stage picked up
//   trip <A|B|C|ABC> zone=<z> loop=<L>   trip by distance
//   trip <A|B|C|ABC> stage=<s>           trip by zero-sequence overcurrent
//   trip ABC sotf zone=<z> loop=<L>      switch-onto-fault trip after a reclose
//   trip ABC sotf stage=<s>              (the same, by a zero-sequence stage)
//   drop <phases>                        trip contacts opened (currents gone for the reset time)
//   open <phases> shot=<k> dead=<ms>     tripped phases seen open, dead time of shot k runs
//   reclose shot=<k>                     contact R closed (the reclose pulse)
//   drop R                               end of the reclose pulse
//   reclaim                              reclaim time over, recloser ready again
//   lockout reason=<text>                no (further) reclose in this sequence
//   ready                                recloser ready again after a lockout
//   block swing / unblock swing          power-swing blocking of distance on / off
//   unblock fault                        blocking lifted by residual current during a swing
//   contact <X> close|open by=script|mirror   a contact driven by the script or a mirror
//
// The model knows nothing of the programs; it sees only samples and outputs.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Instantaneous volts / amperes of one test-set frame.
struct RelaySample {
  float ua, ub, uc, ia, ib, ic, ux;
};

// Contact indices, in the order of the test set's binary inputs.
enum RelayContact {
  kContactA = 0,
  kContactB,
  kContactC,
  kContactR,
  kContacta,
  kContactb,
  kContactc,
  kContactr,
  kContactCount
};

struct RelayZone {
  double reach = 0.0;        // ohm; 0 switches the zone off
  double angle = 90.0;       // degrees
  double resistance = 0.0;   // ohm, resistive reach of the quadrilateral
  double time = 0.0;         // s, zone time
  bool operator==(const RelayZone&) const = default;
};

// Sources an input a, b, c or r can mirror.
enum class MirrorSource { off, A, B, C, R, trip, output1, output2, output3, output4 };

struct RelayScriptEvent {
  double time = 0.0;   // s after the trigger
  int contact = 0;     // RelayContact
  bool close = true;
  bool operator==(const RelayScriptEvent&) const = default;
};

struct RelaySettings {
  // [relay]
  double frequency = 50.0;         // Hz
  double operating_time = 0.020;   // s, the relay's own operating time
  // [start]
  double start_current = 1.0;   // A, phase-current start
  double start_step = 0.5;      // A, change of a phase current within one cycle
  double start_reset = 0.05;    // s
  // [distance]
  bool distance_on = true;
  bool quadrilateral = false;     // false: mho
  double min_current = 0.2;       // A, least loop current for an impedance
  double direction_low = -30.0;   // degrees, forward sector of the loop impedance
  double direction_high = 120.0;
  double memory_voltage = 1.0;   // V, below it the pre-fault voltage decides the direction
  // [earth]
  bool earth_on = true;
  std::array<RelayZone, 4> earth{{{1.0, 90.0, 1.0, 0.0},
                                  {3.0, 90.0, 3.0, 0.8},
                                  {11.0, 90.0, 11.0, 1.5},
                                  {11.0, 90.0, 11.0, 10.0}}};
  double k_real = 0.67, k_imag = 0.0;
  // [phase]
  bool phase_on = true;
  std::array<RelayZone, 4> phase{{{1.0, 90.0, 1.0, 0.0},
                                  {3.0, 90.0, 3.0, 0.8},
                                  {11.0, 90.0, 11.0, 1.5},
                                  {11.0, 90.0, 11.0, 10.0}}};
  // [zero_sequence]
  bool zseq_on = true;
  std::array<double, 4> zseq_current{15.0, 10.0, 5.0, 5.0};   // A, 0 switches a stage off
  std::array<double, 4> zseq_time{0.0, 0.9, 1.6, 10.0};       // s
  bool zseq_directional = true;
  double zseq_angle = 75.0;    // degrees, -3U0 leads 3I0 by this for a forward fault
  double zseq_min_3u0 = 1.0;   // V, below it the stages act without direction
  // [trip]
  bool single_pole = true;
  double open_current = 0.2;   // A, below it a phase counts as open
  double trip_reset = 0.04;    // s
  // [recloser]
  bool ar_on = true;
  int shots = 1;
  bool ar_three_pole = false;   // also reclose after a three-pole first trip
  std::array<double, 10> dead_time{0.6, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  double pulse = 0.1;         // s
  double reclaim = 3.0;       // s
  double sotf_time = 1.0;     // s after a reclose
  int sotf_zone = 3;          // zones 1..sotf_zone accelerate; 0 = zones do not
  int block_output = 0;       // 0 none, 1..4: that test-set output blocks reclosing
  bool block_closed = true;   // blocks while the output is closed (false: while open)
  // [swing]
  bool swing_on = false;
  double swing_inner = 12.0;        // ohm
  double swing_outer = 16.0;        // ohm
  double swing_time = 0.03;         // s
  double swing_unblock_3i0 = 0.0;   // A, 0 = never
  // [inputs]
  std::array<MirrorSource, 4> mirror{MirrorSource::off, MirrorSource::off, MirrorSource::off,
                                     MirrorSource::off};
  double mirror_delay = 0.0;   // s
  // [script]
  bool script_on = false;
  int script_trigger = 0;                 // 0 the start element, 1..4 test-set output n closing
  int bounce = 0;                         // open-close flips after each scripted change
  double bounce_time = 0.001;             // s, length of one flip
  std::vector<RelayScriptEvent> events;   // sorted by time after loading
  bool operator==(const RelaySettings&) const = default;
};

// Parses a settings file; on error returns false and sets err to "FILE:LINE: message".
// `out` starts from the defaults; keys missing from the file keep them.
bool load_relay_settings(const std::string& path, RelaySettings& out, std::string& err);
// The same on text already in memory; `name` stands for the file in messages.
bool parse_relay_settings(const std::string& text, const std::string& name, RelaySettings& out,
                          std::string& err);

class RelayModel {
 public:
  explicit RelayModel(const RelaySettings& s, double sample_rate_hz = 3799.94);
  // One sample period. Called exactly once per sample period at the sample rate, whether or
  // not a new frame was clocked (the caller then repeats the last frame). `outputs` = the
  // test set's four binary outputs (bits 0..3 = outputs 1..4); a set bit is a closed output.
  void step(const RelaySample& s, uint8_t outputs);
  bool contact(int index) const;   // 0..7 = A, B, C, R, a, b, c, r; true = closed
  uint64_t ticks() const { return tick_; }
  void set_logger(std::function<void(const std::string&)> log) { log_ = std::move(log); }

  // Measured values, for tests and displays (phasor magnitudes as sample amplitudes).
  using Cx = std::complex<double>;
  Cx phasor(int channel) const { return ph_[channel]; }   // 0..6 = Ua, Ub, Uc, Ia, Ib, Ic, Ux
  Cx loop_impedance(int loop) const;                      // 0..5 = AE, BE, CE, AB, BC, CA
  bool started() const { return started_; }
  bool swing_blocked() const { return swing_state_ == Swing::blocked; }

 private:
  enum class Ar { ready, wait_open, dead, reclaim, lockout };
  enum class Swing { out, band, inner, blocked, unblocked };

  void measure(const RelaySample& s);
  void run_start();
  void run_distance(bool sotf_window, int& op_zone, int& op_loop, bool& single, int& phase);
  void run_zero_sequence(bool sotf_window, int& op_stage, int& op_phase, bool& sotf);
  void run_swing();
  void trip(unsigned poles, int zone, int stage, int loop, bool sotf);
  void run_trip_drop();
  void run_recloser(uint8_t outputs);
  void run_script(uint8_t outputs);
  void run_mirrors(uint8_t outputs);
  void reset_elements();
  bool forward(const Cx& u, const Cx& i, const Cx& mem) const;
  uint64_t to_ticks(double seconds) const;
  void log(const std::string& event);
  static std::string phases_text(unsigned poles);

  RelaySettings s_;
  double fs_;
  std::function<void(const std::string&)> log_;
  uint64_t tick_ = 0;

  // Fourier filter: window of n_ + frac_ samples; ring of the products x_k e^{-jwk}.
  int n_ = 76;
  double frac_ = 0.0;
  double scale_ = 0.0;
  Cx rot_{1.0, 0.0}, rot_step_{1.0, 0.0};
  std::vector<std::array<Cx, 7>> ring_;
  std::array<Cx, 7> sum_{};
  std::array<Cx, 7> ph_{};
  // Phasors of the last two cycles (Ua, Ub, Uc, Ia, Ib, Ic): the voltage memory.
  std::vector<std::array<Cx, 6>> hist_;
  std::vector<std::array<double, 3>> iring_;   // raw current samples of the last cycle
  uint64_t step_until_ = 0;
  Cx k_{0.67, 0.0};

  // Start element.
  bool started_ = false;
  bool ever_started_ = false;
  uint64_t start_tick_ = 0;
  uint64_t ref_tick_ = 0;   // start or the latest current step: the timers' origin
  bool step_prev_ = false;
  uint64_t last_active_ = 0;
  bool memory_valid_ = false;
  std::array<Cx, 6> memory_{};   // loop voltages before the start (AE..CA)

  // Distance: per loop, per zone, the tick the loop entered (0 = outside).
  std::array<std::array<uint64_t, 4>, 6> entry_{};
  std::array<std::array<bool, 4>, 6> logged_pickup_{};
  struct ZoneCache {
    Cx half;   // centre of the mho circle
    double sin = 1.0, cot = 0.0;
    uint64_t ticks = 0;   // zone time plus operating time
  };
  std::array<std::array<ZoneCache, 4>, 2> zone_{};   // earth, phase
  std::array<uint64_t, 4> stage_ticks_{};
  uint64_t op_ticks_ = 0;
  std::array<Cx, 6> z_{};
  std::array<bool, 6> z_valid_{};
  // Zero sequence.
  std::array<uint64_t, 4> stage_entry_{};
  std::array<bool, 4> stage_picked_{};

  // Trips and contacts.
  unsigned tripped_ = 0;      // bits 0..2 = trip contacts A, B, C closed
  uint64_t drop_since_ = 0;   // tick since which the fault is no longer seen
  std::array<bool, 8> contact_{};
  bool r_on_ = false;
  uint64_t r_until_ = 0;

  // Recloser.
  Ar ar_ = Ar::ready;
  int shot_ = 0;
  unsigned ar_poles_ = 0;   // phases tripped in the current shot
  uint64_t ar_tick_ = 0;    // dead-time start or reclose instant
  uint64_t quiet_since_ = 0;
  bool pole_open_ = false;   // single-pole dead time runs

  // Swing blocking.
  Swing swing_state_ = Swing::out;
  uint64_t band_tick_ = 0;

  // Script and mirrors.
  bool script_running_ = false;
  uint64_t script_t0_ = 0;
  size_t script_next_ = 0;
  bool trigger_prev_ = false;
  std::array<bool, 8> script_owned_{};
  std::array<bool, 8> script_state_{};
  std::array<bool, 8> script_target_{};
  std::array<uint64_t, 8> bounce_start_{};
  std::array<bool, 8> bouncing_{};
  std::array<std::deque<std::pair<uint64_t, bool>>, 4> mirror_queue_;
  std::array<bool, 4> mirror_src_prev_{};
};

}   // namespace bench
