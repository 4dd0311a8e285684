// The relay model: measurement, start element, distance, zero-sequence overcurrent,
// tripping logic, recloser, power-swing blocking, contact script and mirrored inputs.
// The log format is described in relay_model.h.
#include "relay_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
const char* const kLoopNames[6] = {"AE", "BE", "CE", "AB", "BC", "CA"};
const char* const kContactNames[8] = {"A", "B", "C", "R", "a", "b", "c", "r"};

// The result lies between -180 and 180 degrees, so a sector compared against it cannot wrap
// through 180.
double deg_of(const std::complex<double>& z) { return std::arg(z) / kDeg; }

}   // namespace

RelayModel::RelayModel(const RelaySettings& s, double sample_rate_hz)
    : s_(s), fs_(sample_rate_hz > 0.0 ? sample_rate_hz : 3799.94) {
  // The clamp leaves at least four samples per cycle, which the window length below relies on.
  double freq = std::clamp(s_.frequency, 1.0, fs_ / 4.0);
  double exact = fs_ / freq;   // samples per cycle, not a whole number in general
  // At 3799.94 Hz and 50 Hz a cycle is 75.9988 samples, giving n_ = 75 and frac_ = 0.9988. The
  // whole part sets the ring sizes, and the fraction weights the one extra sample that completes
  // the cycle.
  n_ = std::max(4, static_cast<int>(std::floor(exact)));
  frac_ = std::max(0.0, exact - n_);
  // Summing a sine of amplitude A against the rotating factor over one cycle gives A/2 times the
  // number of samples, so 2/exact brings phasors back to sample amplitudes.
  scale_ = 2.0 / exact;
  double w = 2.0 * kPi * freq / fs_;
  rot_step_ = Cx(std::cos(w), -std::sin(w));
  // One slot more than the window, so that the sample just leaving it can still be read while the
  // new one is stored.
  ring_.assign(n_ + 1, std::array<Cx, 7>{});
  // Two whole windows plus the current tick, so the entry 2 * n_ ticks back is the oldest one not
  // yet overwritten. run_start() takes the voltage memory from exactly there.
  hist_.assign(2 * n_ + 1, std::array<Cx, 6>{});
  // Reaches back n_ + 1 ticks, because interpolating one cycle back needs the samples at both n_
  // and n_ + 1.
  iring_.assign(n_ + 2, std::array<double, 3>{});
  k_ = Cx(s_.k_real, s_.k_imag);
  // run_script() walks the events with a single index and needs them in time order. The sort is
  // stable, so of two events for one contact at the same time the one listed later has the last
  // word.
  std::stable_sort(
      s_.events.begin(), s_.events.end(),
      [](const RelayScriptEvent& a, const RelayScriptEvent& b) { return a.time < b.time; });
  // A contact named by even one event belongs to the script for the whole run, not just while the
  // script is playing.
  for (const auto& e : s_.events)
    if (e.contact >= 0 && e.contact < 8) script_owned_[e.contact] = true;
  op_ticks_ = to_ticks(s_.operating_time);
  for (int kind = 0; kind < 2; ++kind)
    for (int z = 0; z < 4; ++z) {
      const RelayZone& zs = kind == 0 ? s_.earth[z] : s_.phase[z];
      ZoneCache& c = zone_[kind][z];
      // The mho circle passes through the origin with the reach as its diameter, so its centre is
      // at half the reach. run_distance() scales centre and radius together: for reach 1.0 at 90
      // degrees, j1.03 ohm is 0.53 from j0.5 and outside, while a zone already picked up compares
      // 0.505 with 0.525 and holds.
      c.half = std::polar(zs.reach / 2.0, zs.angle * kDeg);
      c.sin = std::sin(zs.angle * kDeg);
      // Near 0 or 180 degrees the cotangent would blow up, so the slanted side of the
      // quadrilateral is made vertical there.
      c.cot = std::abs(c.sin) > 1e-6 ? std::cos(zs.angle * kDeg) / c.sin : 0.0;
      // Rounded once, on the sum: 0.8 s plus 0.02 s is 3115.95 samples, hence 3116 ticks.
      c.ticks = to_ticks(zs.time + s_.operating_time);
    }
  for (int st = 0; st < 4; ++st) stage_ticks_[st] = to_ticks(s_.zseq_time[st] + s_.operating_time);
}

// Rounds up, so a timer never ends early: 0.02 s at 3799.94 Hz is 75.9988 samples, hence 76 ticks.
// The small subtraction stops a product that is whole but for rounding error from gaining an extra
// tick. Zero and negative times give 0, which callers treat as already elapsed.
uint64_t RelayModel::to_ticks(double seconds) const {
  if (seconds <= 0.0) return 0;
  return static_cast<uint64_t>(std::ceil(seconds * fs_ - 1e-6));
}

// ever_started_ is never cleared, so after a reset the milliseconds go on counting from the latest
// start. Without a logger nothing is formatted.
void RelayModel::log(const std::string& event) {
  if (!log_) return;
  double ms = ever_started_
                  ? (static_cast<double>(tick_) - static_cast<double>(start_tick_)) * 1000.0 / fs_
                  : -1.0;
  char head[64];
  std::snprintf(head, sizeof head, "tick=%llu ms=%.2f ", static_cast<unsigned long long>(tick_),
                ms);
  log_(head + event);
}

std::string RelayModel::phases_text(unsigned poles) {
  std::string t;
  for (int p = 0; p < 3; ++p)
    if (poles & (1u << p)) t += kContactNames[p];
  return t;
}

bool RelayModel::contact(int index) const {
  if (index < 0 || index >= 8) return false;
  return contact_[index];
}

// Infinity stands for "no usable impedance": a bad index, too little loop current, or distance not
// evaluated in the latest step. z_ itself may still hold an older value then.
RelayModel::Cx RelayModel::loop_impedance(int loop) const {
  if (loop < 0 || loop >= 6 || !z_valid_[loop]) return Cx(INFINITY, INFINITY);
  return z_[loop];
}

// ---------------------------------------------------------------- measurement

void RelayModel::measure(const RelaySample& s) {
  const double x[7] = {s.ua, s.ub, s.uc, s.ia, s.ib, s.ic, s.ux};
  const size_t r = ring_.size();
  const size_t idx = tick_ % r;         // receives p(n)
  // The ring has N + 1 slots, so the slot after the current one was written N ticks ago and is
  // overwritten by the next step.
  const size_t old = (tick_ + 1) % r;   // holds p(n - N)
  auto& slot = ring_[idx];
  const auto& tail = ring_[old];
  for (int c = 0; c < 7; ++c) {
    Cx p = x[c] * rot_;
    // Constant-cost update: add the newest product, take off the one leaving. sum_ then covers
    // exactly n_ samples.
    sum_[c] += p - tail[c];
    slot[c] = p;
    // Adding frac_ of the oldest product stretches the window to a full cycle. Because each sample
    // is multiplied by the running rot_, a phasor at the set frequency stands still from tick to
    // tick, so the voltage memory can be compared directly with later currents.
    ph_[c] = (sum_[c] + frac_ * tail[c]) * scale_;
  }
  rot_ *= rot_step_;
  // Repeated multiplication lets the length of rot_ drift from 1, which would slowly scale every
  // phasor.
  if ((tick_ & 1023) == 0) rot_ /= std::abs(rot_);
  if ((tick_ & 8191) == 0) {   // re-add the window so that rounding cannot pile up
    for (int c = 0; c < 7; ++c) {
      Cx t{};
      // Skips the slot holding p(n - N), which sum_ no longer contains; only its fraction is added
      // when the phasor is formed.
      for (size_t i = 0; i < r; ++i)
        if (i != (tick_ + 1) % r) t += ring_[i][c];
      sum_[c] = t;
    }
  }
  auto& raw = iring_[tick_ % iring_.size()];
  for (int p = 0; p < 3; ++p) raw[p] = x[3 + p];
  auto& h = hist_[tick_ % hist_.size()];
  for (int c = 0; c < 6; ++c) h[c] = ph_[c];
}

// ---------------------------------------------------------------- start element

void RelayModel::reset_elements() {
  for (auto& l : entry_) l.fill(0);
  for (auto& l : logged_pickup_) l.fill(false);
  stage_entry_.fill(0);
  stage_picked_.fill(false);
}

// Raises and resets the start element that gates the distance and zero-sequence elements. It must
// follow measure(), and because step() calls it before those elements, they already run on the
// sample that starts the relay.
void RelayModel::run_start() {
  double imax = 0.0;
  for (int p = 0; p < 3; ++p) imax = std::max(imax, std::abs(ph_[3 + p]));
  const bool oc = imax > s_.start_current;
  // Current step: a sample against the sample one cycle earlier (interpolated, since a
  // cycle is not a whole number of samples); held for a cycle once seen.
  const uint64_t n = static_cast<uint64_t>(n_);
  const size_t rs = iring_.size();
  const auto& now = iring_[tick_ % rs];
  // Until the ring has filled, the slots one cycle back still hold zeros, and the first samples of
  // a load current would look like a step.
  if (tick_ > n + 2) {
    const auto& a = iring_[(tick_ - n) % rs];
    const auto& b = iring_[(tick_ - n - 1) % rs];
    for (int p = 0; p < 3; ++p) {
      // Linear interpolation to n_ + frac_ ticks back. With frac_ = 0.9988 nearly all the weight
      // falls on b, the older sample.
      double past = (1.0 - frac_) * a[p] + frac_ * b[p];
      if (std::abs(now[p] - past) > s_.start_step) step_until_ = tick_ + n;
    }
  }
  const bool stp = tick_ <= step_until_ && step_until_ != 0;
  // Only the first tick of a held step counts as an edge; a step seen again while the hold lasts
  // prolongs it without moving ref_tick_.
  const bool step_edge = stp && !step_prev_;
  step_prev_ = stp;

  // An element still picked up keeps the start (asked only once started, and only when
  // neither the current nor the step does).
  auto held = [this] {
    for (const auto& l : entry_)
      for (uint64_t e : l)
        if (e != 0) return true;
    for (bool b : stage_picked_)
      if (b) return true;
    return false;
  };

  if (!started_) {
    if (oc || stp) {
      // The start ticks and flags are set before log() is called, so that the start line itself
      // reads ms=0.00.
      started_ = true;
      ever_started_ = true;
      start_tick_ = tick_;
      ref_tick_ = tick_;
      last_active_ = tick_;
      reset_elements();
      // Takes the voltages from two cycles earlier, so that the filter window behind them ended
      // well before the change that caused the start. A start within the first two cycles has no
      // such history.
      memory_valid_ = tick_ > 2 * n;
      if (memory_valid_) {
        const auto& m = hist_[(tick_ - 2 * n) % hist_.size()];
        for (int p = 0; p < 3; ++p) {
          memory_[p] = m[p];
          memory_[3 + p] = m[p] - m[(p + 1) % 3];
        }
      }
      log(std::string("start cause=") + (stp ? "step" : "current"));
    }
    return;
  }
  // A new step during a start, such as an evolving fault, moves the timers' origin. Timers already
  // running keep the entry tick they stored.
  if (step_edge) ref_tick_ = tick_;
  if (oc || stp || held()) {
    // The reset time runs from the last tick with overcurrent, step or picked-up element. With
    // 0.05 s that means 190 ticks of quiet, and any activity begins the count again.
    last_active_ = tick_;
  } else if (tick_ - last_active_ >= to_ticks(s_.start_reset)) {
    started_ = false;
    reset_elements();
    log("reset");
  }
}

// ---------------------------------------------------------------- distance

bool RelayModel::forward(const Cx& u, const Cx& i, const Cx& mem) const {
  // Below memory_voltage the measured voltage is too small to give a reliable angle. A caller
  // without memory passes zero, which fails the next test and yields "not forward".
  Cx pol = std::abs(u) >= s_.memory_voltage ? u : mem;
  if (std::abs(pol) < 1e-9 || std::abs(i) < 1e-12) return false;
  double a = deg_of(pol / i);
  return a >= s_.direction_low && a <= s_.direction_high;
}

// Evaluates all six loops and reports the lowest zone whose timer has run out; at equal zones the
// earlier loop wins. op_zone is zero-based, -1 for none, and 100 or more for a switch-onto-fault
// operation. single and phase are set only for an ordinary zone 1 operation.
void RelayModel::run_distance(bool sotf_window, int& op_zone, int& op_loop, bool& single,
                              int& phase) {
  op_zone = -1;
  op_loop = -1;
  single = false;
  phase = -1;
  const Cx i3 = ph_[3] + ph_[4] + ph_[5];
  const bool blocked = swing_state_ == Swing::blocked;
  // One and a half cycles, 112 ticks for n_ = 75.
  const uint64_t settle = static_cast<uint64_t>(n_) * 3 / 2;
  const uint64_t op = op_ticks_;
  std::array<std::array<bool, 4>, 6> inside{};
  int best_sotf = -1, best_sotf_loop = -1;

  for (int l = 0; l < 6; ++l) {
    Cx u, i;
    bool valid;
    if (l < 3) {
      u = ph_[l];
      // The residual current weighted by k_ compensates the earth return, so that an earth loop
      // measures the same line impedance as a phase loop. Both the phase current and the
      // compensated current must reach the minimum, so residual current alone does not make a
      // healthy phase's loop valid.
      i = ph_[3 + l] + k_ * i3;
      valid = std::abs(ph_[3 + l]) >= s_.min_current && std::abs(i) >= s_.min_current;
    } else {
      int p = l - 3, q = (p + 1) % 3;
      u = ph_[p] - ph_[q];
      i = ph_[3 + p] - ph_[3 + q];
      valid = std::abs(i) >= s_.min_current;
    }
    z_valid_[l] = valid;
    if (valid) z_[l] = u / i;
    const bool kind_on = l < 3 ? s_.earth_on : s_.phase_on;
    const auto& zones = l < 3 ? s_.earth : s_.phase;
    bool fwd = false, close_in = false;
    if (valid && kind_on) {
      close_in = std::abs(u) < s_.memory_voltage;
      fwd = forward(u, i, memory_valid_ ? memory_[l] : Cx{});
      // Switched onto a close-in fault without a voltage to remember: trip anyway.
      if (!fwd && close_in && sotf_window && !memory_valid_) fwd = true;
    }
    for (int z = 0; z < 4; ++z) {
      const RelayZone& zs = zones[z];
      const ZoneCache& zc = zone_[l < 3 ? 0 : 1][z];
      bool in = false;
      // Swing blocking makes every zone read as outside, which clears its entry tick below. Zone
      // times therefore begin afresh once the block lifts.
      if (fwd && zs.reach > 0.0 && !blocked) {
        // A zone that has picked up resets only 5 % beyond its reach, so that filter ripple
        // on the boundary does not restart its timer.
        const double f = entry_[l][z] ? 1.05 : 1.0;
        // With almost no voltage the impedance is near zero and its angle means little, so every
        // enabled zone counts as entered once the direction is settled.
        if (close_in) {
          in = true;
        } else if (!s_.quadrilateral) {
          in = std::abs(z_[l] - f * zc.half) <= f * zs.reach / 2.0;
        } else {
          // Upper limits only: reactance up to the reach, and resistance measured from the line
          // drawn at the zone angle. Nothing here bounds the area from below or the left;
          // forward() does that.
          double x = z_[l].imag(), r = z_[l].real();
          in = x <= f * zs.reach * zc.sin && r - x * zc.cot <= f * zs.resistance;
        }
      }
      inside[l][z] = in;
      uint64_t& e = entry_[l][z];
      if (!in) {
        e = 0;
        continue;
      }
      // An entry 60 ticks after the reference still counts from the reference, so an instantaneous
      // zone with 76 ticks trips 16 ticks later. An entry 200 ticks after it counts from its own
      // tick.
      if (e == 0) {
        // The filter settles within about a cycle; that time is part of the operating time.
        e = (tick_ - ref_tick_ <= settle) ? ref_tick_ : tick_;
        if (!logged_pickup_[l][z]) {
          logged_pickup_[l][z] = true;
          log("pickup zone=" + std::to_string(z + 1) + " loop=" + kLoopNames[l]);
        }
      }
      const uint64_t held = tick_ - e;
      // Loops are scanned one after another, so the lowest zone has to be kept explicitly across
      // them.
      if (held >= zc.ticks && (op_zone < 0 || z < op_zone)) {
        op_zone = z;
        op_loop = l;
      }
      // After a reclose the zone time is ignored and only the operating time is waited for.
      if (sotf_window && z < s_.sotf_zone && held >= op && (best_sotf < 0 || z < best_sotf)) {
        best_sotf = z;
        best_sotf_loop = l;
      }
    }
  }
  if (best_sotf >= 0 && (op_zone < 0 || best_sotf <= op_zone)) {
    // step() subtracts 99 to get the one-based number, so 102 is reported as zone 3.
    op_zone = 100 + best_sotf;   // marks a switch-onto-fault operation
    op_loop = best_sotf_loop;
    return;
  }
  if (op_zone == 0) {
    int earth = 0, ph = -1;
    bool phase_loop = false;
    for (int l = 0; l < 3; ++l)
      if (inside[l][0]) {
        ++earth;
        ph = l;
      }
    for (int l = 3; l < 6; ++l) phase_loop = phase_loop || inside[l][0];
    // A single-pole trip needs exactly one earth loop inside zone 1 and no phase loop there. The
    // test uses what is inside now, not what has timed out, so a second loop that has only just
    // entered already forces three poles.
    if (earth == 1 && !phase_loop) {
      single = true;
      phase = ph;
    }
  }
}

// ---------------------------------------------------------------- zero sequence

void RelayModel::run_zero_sequence(bool sotf_window, int& op_stage, int& op_phase, bool& sotf) {
  op_stage = -1;
  op_phase = -1;
  sotf = false;
  // These sums are three times the zero-sequence values and are not divided, since the settings
  // are given as 3I0 and 3U0.
  const Cx i0 = ph_[3] + ph_[4] + ph_[5];
  const Cx u0 = ph_[0] + ph_[1] + ph_[2];
  const double m = std::abs(i0);
  bool dir_ok = true;
  if (s_.zseq_directional && std::abs(u0) >= s_.zseq_min_3u0 && m > 1e-9) {
    // t is real and positive when -3U0 leads 3I0 by exactly the set angle, and the forward
    // half-plane extends 90 degrees to either side. With 75 degrees set, a lead of 100 leaves 25
    // and passes, while a lead of 170 leaves 95 and is rejected.
    Cx t = -u0 * std::conj(i0) * std::polar(1.0, -s_.zseq_angle * kDeg);
    dir_ok = t.real() > 0.0;
  }
  const uint64_t settle = static_cast<uint64_t>(n_) * 3 / 2;
  const uint64_t op = op_ticks_;
  for (int st = 0; st < 4; ++st) {
    const double set = s_.zseq_current[st];
    bool picked = false;
    // Once picked up, a stage holds down to 95 % of its setting: 15 A picks up at 15 and lets go
    // below 14.25. Losing the forward direction drops it at once.
    if (set > 0.0 && dir_ok) picked = stage_picked_[st] ? m >= 0.95 * set : m >= set;
    if (!picked) {
      stage_picked_[st] = false;
      stage_entry_[st] = 0;
      continue;
    }
    if (!stage_picked_[st]) {
      stage_picked_[st] = true;
      stage_entry_[st] = (tick_ - ref_tick_ <= settle) ? ref_tick_ : tick_;
      char buf[64];
      std::snprintf(buf, sizeof buf, "pickup stage=%d 3i0=%.3f", st + 1, m);
      log(buf);
    }
    const uint64_t held = tick_ - stage_entry_[st];
    if (sotf_window && held >= op) sotf = true;
    if (op_stage < 0 && held >= stage_ticks_[st]) op_stage = st;
  }
  // A switch-onto-fault trip may come before any stage time has elapsed, so the lowest picked-up
  // stage is reported.
  if (sotf && op_stage < 0) {
    for (int st = 0; st < 4; ++st)
      if (stage_picked_[st]) {
        op_stage = st;
        break;
      }
  }
  if (op_stage == 0 && !sotf) {
    // Phase selection: the one phase that carries the fault current.
    double imax = 0.0;
    for (int p = 0; p < 3; ++p) imax = std::max(imax, std::abs(ph_[3 + p]));
    // A phase counts as faulted at half the largest current or more. Currents of 16, 1 and 1 A
    // select the first phase; 16, 9 and 1 A select two, so op_phase goes back to -1 and step()
    // trips three poles.
    const double level = std::max(s_.min_current, 0.5 * imax);
    int count = 0;
    for (int p = 0; p < 3; ++p)
      if (std::abs(ph_[3 + p]) >= level) {
        ++count;
        op_phase = p;
      }
    if (count != 1) op_phase = -1;
  }
}

// ---------------------------------------------------------------- power swing

void RelayModel::run_swing() {
  const Cx a = std::polar(1.0, 120.0 * kDeg), a2 = a * a;
  const Cx u1 = (ph_[0] + a * ph_[1] + a2 * ph_[2]) / 3.0;
  const Cx i1 = (ph_[3] + a * ph_[4] + a2 * ph_[5]) / 3.0;
  // Too little positive-sequence current counts as infinitely far away, which returns any state to
  // out and so lifts a block.
  const double r = std::abs(i1) >= s_.min_current ? std::abs(u1 / i1) : INFINITY;
  const double i0 = std::abs(ph_[3] + ph_[4] + ph_[5]);
  switch (swing_state_) {
    case Swing::out:
      if (r < s_.swing_inner) {
        swing_state_ = Swing::inner;
      } else if (r <= s_.swing_outer) {
        swing_state_ = Swing::band;
        band_tick_ = tick_;
      }
      break;
    case Swing::band:
      if (r > s_.swing_outer) {
        swing_state_ = Swing::out;
      } else if (r < s_.swing_inner) {
        swing_state_ = Swing::inner;   // crossed fast: a fault, not a swing
      } else if (tick_ - band_tick_ >= to_ticks(s_.swing_time)) {
        swing_state_ = Swing::blocked;
        log("block swing");
      }
      break;
    case Swing::blocked:
      if (r > s_.swing_outer) {
        swing_state_ = Swing::out;
        log("unblock swing");
      } else if (s_.swing_unblock_3i0 > 0.0 && i0 >= s_.swing_unblock_3i0) {
        swing_state_ = Swing::unblocked;
        log("unblock fault");
      }
      break;
    // Both states wait until the impedance leaves the outer circle, so drifting back into the ring
    // cannot start a new block.
    case Swing::inner:
    case Swing::unblocked:
      if (r > s_.swing_outer) swing_state_ = Swing::out;
      break;
  }
}

// ---------------------------------------------------------------- trips and recloser

void RelayModel::trip(unsigned poles, int zone, int stage, int loop, bool sotf) {
  // The operating elements call this on every sample while they are timed out, so repeats for
  // poles already tripped must end here before they touch the recloser.
  if ((poles & ~tripped_) == 0) return;   // nothing new: these poles are already tripped
  const std::string why = zone > 0 ? "zone=" + std::to_string(zone) + " loop=" + kLoopNames[loop]
                                   : "stage=" + std::to_string(stage);
  // Only the first trip of a sequence may be single-pole.
  if (!s_.single_pole || sotf || (s_.ar_on && ar_ != Ar::ready)) poles = 7;
  tripped_ |= poles;
  drop_since_ = 0;
  log("trip " + phases_text(poles) + (sotf ? " sotf " : " ") + why);

  if (!s_.ar_on) return;
  const bool single = poles != 7;
  auto lockout = [this](const char* reason) {
    ar_ = Ar::lockout;
    pole_open_ = false;
    quiet_since_ = tick_;
    log(std::string("lockout reason=") + reason);
  };
  switch (ar_) {
    case Ar::ready:
      if (single || s_.ar_three_pole) {
        shot_ = 1;
        ar_poles_ = poles;
        ar_ = Ar::wait_open;
        // Set only for a single-pole trip. It keeps the zero-sequence element out of the open-pole
        // period, when the two remaining phases produce residual current without a fault.
        pole_open_ = single;
      } else {
        lockout("three-pole");
      }
      break;
    case Ar::wait_open:
    case Ar::dead:
      // The trip has spread during a pending shot. If reclosing continues, it goes back to waiting
      // for all the phases to open, so the dead time starts again under the same shot number.
      ar_poles_ |= poles;
      if (!s_.ar_three_pole) {
        lockout("three-pole");
      } else {
        ar_ = Ar::wait_open;
        pole_open_ = false;
      }
      break;
    case Ar::reclaim:
      // shot_ counts from 1 and was set by the first trip, so with shots = 1 a trip during reclaim
      // goes straight to lockout.
      if (shot_ < s_.shots) {
        ++shot_;
        ar_poles_ = poles;
        ar_ = Ar::wait_open;
        pole_open_ = false;
      } else {
        lockout("last-shot");
      }
      break;
    case Ar::lockout: quiet_since_ = tick_; break;
  }
}

// The trip command is one latch: it holds while any tripped phase still carries current
// and the start element is up, and drops for all its phases a reset time after that ends.
void RelayModel::run_trip_drop() {
  if (!tripped_) return;
  // A reset start element ends the fault condition whatever the currents; otherwise every tripped
  // phase must be below open_current.
  bool gone = !started_;
  if (!gone) {
    gone = true;
    for (int p = 0; p < 3; ++p)
      if ((tripped_ & (1u << p)) && std::abs(ph_[3 + p]) >= s_.open_current) gone = false;
  }
  if (!gone) {
    drop_since_ = 0;
    return;
  }
  // Zero means "not timing", which is possible because ticks begin at 1. With 0.04 s the contacts
  // open 152 ticks after this one, provided the condition never lapses.
  if (drop_since_ == 0) drop_since_ = tick_;
  if (tick_ - drop_since_ >= to_ticks(s_.trip_reset)) {
    log("drop " + phases_text(tripped_));
    tripped_ = 0;
    drop_since_ = 0;
  }
}

void RelayModel::run_recloser(uint8_t outputs) {
  if (r_on_ && tick_ >= r_until_) {
    r_on_ = false;
    log("drop R");
  }
  if (!s_.ar_on) return;
  bool blocked = false;
  if (s_.block_output > 0) {
    bool closed = (outputs >> (s_.block_output - 1)) & 1u;
    // The block is a level, not an edge, and is looked at only while a shot waits for the poles to
    // open or for the dead time to end.
    blocked = closed == s_.block_closed;
  }
  auto lockout = [this](const char* reason) {
    ar_ = Ar::lockout;
    pole_open_ = false;
    quiet_since_ = tick_;
    log(std::string("lockout reason=") + reason);
  };
  switch (ar_) {
    case Ar::ready: break;
    case Ar::wait_open: {
      if (blocked) {
        lockout("blocked");
        break;
      }
      bool open = true;
      // The dead time begins when the currents are gone, not at the trip, so a slow breaker does
      // not shorten it.
      for (int p = 0; p < 3; ++p)
        if ((ar_poles_ & (1u << p)) && std::abs(ph_[3 + p]) >= s_.open_current) open = false;
      if (open) {
        ar_ = Ar::dead;
        ar_tick_ = tick_;
        char buf[96];
        std::snprintf(buf, sizeof buf, "open %s shot=%d dead=%.1f", phases_text(ar_poles_).c_str(),
                      shot_, s_.dead_time[shot_ - 1] * 1000.0);
        log(buf);
      }
      break;
    }
    case Ar::dead:
      if (blocked) {
        lockout("blocked");
        break;
      }
      // Shot 1 uses dead_time[0]; 0.6 s is 2280 ticks.
      if (tick_ - ar_tick_ >= to_ticks(s_.dead_time[shot_ - 1])) {
        if (tripped_) {   // a closing command and a trip command never stand together
          log("drop " + phases_text(tripped_));
          tripped_ = 0;
        }
        r_on_ = true;
        // At least one tick, so that even a zero pulse length closes R for one sample.
        r_until_ = tick_ + std::max<uint64_t>(1, to_ticks(s_.pulse));
        ar_ = Ar::reclaim;
        // From here ar_tick_ is the reclose instant, from which both the reclaim time and the
        // switch-onto-fault window in step() are measured.
        ar_tick_ = tick_;
        pole_open_ = false;
        log("reclose shot=" + std::to_string(shot_));
      }
      break;
    case Ar::reclaim:
      if (tick_ - ar_tick_ >= to_ticks(s_.reclaim)) {
        ar_ = Ar::ready;
        shot_ = 0;
        log("reclaim");
      }
      break;
    case Ar::lockout:
      // Lockout ends only after a whole reclaim time with neither a start nor a standing trip;
      // either one restarts the wait.
      if (started_ || tripped_)
        quiet_since_ = tick_;
      else if (tick_ - quiet_since_ >= to_ticks(s_.reclaim)) {
        ar_ = Ar::ready;
        shot_ = 0;
        log("ready");
      }
      break;
  }
}

// ---------------------------------------------------------------- script and mirrors

void RelayModel::run_script(uint8_t outputs) {
  if (!s_.script_on) return;
  bool trig = s_.script_trigger == 0 ? started_ : ((outputs >> (s_.script_trigger - 1)) & 1u) != 0;
  // Only a rising edge starts the script. Another one while events are still pending begins again
  // at the first event.
  if (trig && !trigger_prev_) {
    script_running_ = true;
    script_t0_ = tick_;
    script_next_ = 0;
  }
  trigger_prev_ = trig;
  if (script_running_) {
    // A loop rather than a single test, because several events can fall due on the same tick.
    while (script_next_ < s_.events.size() &&
           tick_ - script_t0_ >= to_ticks(s_.events[script_next_].time)) {
      const auto& e = s_.events[script_next_++];
      // An event that asks for the state already targeted changes nothing, unless the contact is
      // still bouncing, in which case the bounce starts over.
      if (script_target_[e.contact] != e.close || bouncing_[e.contact]) {
        script_target_[e.contact] = e.close;
        bouncing_[e.contact] = s_.bounce > 0;
        bounce_start_[e.contact] = tick_;
      }
    }
    if (script_next_ >= s_.events.size()) script_running_ = false;
  }
  const uint64_t w = std::max<uint64_t>(1, to_ticks(s_.bounce_time));
  for (int c = 0; c < 8; ++c) {
    if (!script_owned_[c]) continue;
    bool st = script_target_[c];
    if (bouncing_[c]) {
      // Even intervals show the target state and odd ones its opposite. With bounce = 2 and 1 ms
      // (4 ticks) the contact reads target, opposite, target, opposite for 4 ticks each and is
      // steady from tick 16. This runs even after the last event has been taken.
      uint64_t k = (tick_ - bounce_start_[c]) / w;
      if (k >= 2 * static_cast<uint64_t>(s_.bounce))
        bouncing_[c] = false;
      else if (k % 2 == 1)
        st = !st;
    }
    if (st != script_state_[c]) {
      script_state_[c] = st;
      log(std::string("contact ") + kContactNames[c] + (st ? " close" : " open") + " by=script");
    }
  }
}

void RelayModel::run_mirrors(uint8_t outputs) {
  const uint64_t delay = to_ticks(s_.mirror_delay);
  for (int i = 0; i < 4; ++i) {
    const int c = 4 + i;
    // A script-owned input ignores its mirror setting, and run_script() has already logged its
    // changes.
    if (s_.script_on && script_owned_[c]) {
      contact_[c] = script_state_[c];
      continue;
    }
    bool src = false;
    switch (s_.mirror[i]) {
      case MirrorSource::off: src = false; break;
      case MirrorSource::A: src = contact_[0]; break;
      case MirrorSource::B: src = contact_[1]; break;
      case MirrorSource::C: src = contact_[2]; break;
      case MirrorSource::R: src = contact_[3]; break;
      case MirrorSource::trip: src = contact_[0] || contact_[1] || contact_[2]; break;
      case MirrorSource::output1: src = outputs & 1u; break;
      case MirrorSource::output2: src = outputs & 2u; break;
      case MirrorSource::output3: src = outputs & 4u; break;
      case MirrorSource::output4: src = outputs & 8u; break;
    }
    if (src != mirror_src_prev_[i]) {
      mirror_src_prev_[i] = src;
      // Each change is queued with its own due time, so the delay shifts the signal without
      // filtering it: a pulse shorter than the delay still comes through. The delay is constant,
      // so the queue stays in time order, and a zero delay takes effect in this same step.
      mirror_queue_[i].emplace_back(tick_ + delay, src);
    }
    auto& q = mirror_queue_[i];
    while (!q.empty() && q.front().first <= tick_) {
      bool st = q.front().second;
      q.pop_front();
      if (st != contact_[c]) {
        contact_[c] = st;
        log(std::string("contact ") + kContactNames[c] + (st ? " close" : " open") + " by=mirror");
      }
    }
  }
}

// ---------------------------------------------------------------- one sample

void RelayModel::step(const RelaySample& s, uint8_t outputs) {
  // Advanced first, so that the first sample is tick 1 and 0 can mean "not set" in entry_,
  // step_until_ and drop_since_.
  ++tick_;
  measure(s);
  // Runs before the distance element so that a block or its release applies to the same sample.
  // While it is switched off the state stays at out and never blocks.
  if (s_.swing_on) run_swing();
  run_start();

  // Read before run_recloser(), so the window opens on the step after the reclose.
  const bool sotf_window =
      s_.ar_on && ar_ == Ar::reclaim && tick_ - ar_tick_ < to_ticks(s_.sotf_time);
  if (started_ && s_.distance_on) {
    int zone, loop, phase;
    bool single;
    run_distance(sotf_window, zone, loop, single, phase);
    if (zone >= 100) {
      trip(7, zone - 99, 0, loop, true);
    } else if (zone >= 0) {
      unsigned poles = (zone == 0 && single) ? (1u << phase) : 7u;
      trip(poles, zone + 1, 0, loop, false);
    }
  } else {
    z_valid_.fill(false);
  }
  // Residual current stays out of the reckoning while a single pole is open for reclosing.
  if (started_ && s_.zseq_on && !pole_open_) {
    int stage, phase;
    bool sotf;
    run_zero_sequence(sotf_window, stage, phase, sotf);
    if (stage >= 0) {
      unsigned poles = (stage == 0 && phase >= 0 && !sotf) ? (1u << phase) : 7u;
      trip(poles, 0, stage + 1, 0, sotf);
    }
  } else {
    // Dropping the pickups here makes the stages time afresh when the pole is closed again, and
    // stops them from holding the start element.
    stage_picked_.fill(false);
    stage_entry_.fill(0);
  }

  // Both come after the elements, so a new trip is seen by the drop timer and the recloser on the
  // sample that caused it.
  run_trip_drop();
  run_recloser(outputs);

  for (int p = 0; p < 3; ++p) contact_[p] = (tripped_ >> p) & 1u;
  contact_[3] = r_on_;
  run_script(outputs);
  // The script replaces only what the contact shows; tripped_, r_on_ and the recloser carry on as
  // if it were not there. The mirrors come last and therefore copy the scripted state.
  if (s_.script_on)
    for (int c = 0; c < 4; ++c)
      if (script_owned_[c]) contact_[c] = script_state_[c];
  run_mirrors(outputs);
}

}   // namespace bench
