/*
 * Works out the word each channel should play and counts how many logged frames in a row agree
 * with it. For a sinusoidal state the phase is first fitted by least squares on one reference
 * channel; every expected value then follows from that phase, the frame's distance in sample ticks
 * and the channel's own angle. Nothing is kept between calls.
 */
#include "frame_check.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace bench {

namespace {
constexpr double kPi = 3.14159265358979323846;
double full_scale(int ch) { return ch >= 3 && ch <= 5 ? 30.0 : 81.0; }
}   // namespace

// Clips before scaling, so the scaled value stays within 32767 either way and the sum fits 16
// bits: 0 gives 8000h, the two ends 0001h and FFFFh. On channel 0, 57.735 scales to 23355.59, is
// cut to 23355 and plays as DB3Bh.
uint16_t expected_word(int channel, double value) {
  const double fs = full_scale(channel);
  if (value > fs) value = fs;
  if (value < -fs) value = -fs;
  return uint16_t(int64_t(value * 32767.0 / fs) + 0x8000);
}

double phase_of(const std::vector<FrameLogLine>& frames, size_t k, size_t at, double phase_at,
                double frequency_hz) {
  // Whole sample ticks between the frames (the virtual clock keeps them to the
  // nanosecond, which over a minute would drift by more than a count).
  const double tick_s = 314.0 / 1193180.0;
  // Both times become doubles before the subtraction, so a frame before `at` gives negative ticks.
  // A gap of 1 ms is 3.8 ticks and rounds to 4.
  const double ticks = std::round((double(frames[k].ns) - double(frames[at].ns)) * 1e-9 / tick_s);
  return phase_at + 2 * kPi * frequency_hz * ticks * tick_s;
}

double fit_phase(const std::vector<FrameLogLine>& frames, size_t at, size_t n, int channel,
                 const ChannelWave& wave, double frequency_hz) {
  // v = a sin(psi) + b cos(psi) with psi the phase since frame `at`: the channel's own
  // phase at `at` is atan2(b, a); the program's is that less the channel's angle.
  double ss = 0, cc = 0, sc = 0, vs = 0, vc = 0;
  for (size_t k = at; k < at + n && k < frames.size(); ++k) {
    const double psi = phase_of(frames, k, at, 0.0, frequency_hz);
    const double v = frames[k].values[size_t(channel)];
    const double s = std::sin(psi), c = std::cos(psi);
    ss += s * s;
    cc += c * c;
    sc += s * c;
    vs += v * s;
    vc += v * c;
  }
  // Zero when the samples can't tell sine from cosine, as with a single frame, where psi, ss and
  // sc are all 0; the phase returned is then 0.
  const double det = ss * cc - sc * sc;
  if (det == 0) return 0;
  const double a = (vs * cc - vc * sc) / det, b = (vc * ss - vs * sc) / det;
  return std::atan2(b, a) - wave.angle_deg * kPi / 180.0;
}

size_t frames_matching(const std::vector<FrameLogLine>& frames, size_t begin, const ValueAt& value,
                       std::string* first_miss) {
  for (size_t k = begin; k < frames.size(); ++k) {
    for (int ch = 0; ch < 8; ++ch) {
      const double v = value(ch, k);
      const int want = expected_word(ch, v), got = frames[k].words[size_t(ch)];
      if (std::abs(want - got) > 1) {
        if (first_miss) {
          char buf[200];
          std::snprintf(buf, sizeof buf,
                        "frame %zu (%.3f ms) channel %d: %.4f (word %04Xh), expected %.4f "
                        "(word %04Xh)",
                        k, double(frames[k].ns) / 1e6, ch, frames[k].values[size_t(ch)], got, v,
                        want);
          *first_miss = buf;
        }
        return k - begin;
      }
    }
  }
  if (first_miss) *first_miss = "matched to the last frame";
  return frames.size() - begin;
}

size_t frames_matching_state(const std::vector<FrameLogLine>& frames, size_t begin,
                             const StateWaves& state, double frequency_hz, std::string* first_miss,
                             size_t fit_frames, double* phase_at_begin) {
  // Also keeps the subtraction of unsigned sizes in frames_matching from wrapping.
  if (begin >= frames.size()) {
    if (first_miss) *first_miss = "no frames there";
    return 0;
  }
  // On equal peaks the lowest channel stays the reference. A channel with zero peak would carry no
  // phase to fit.
  int ref = 0;
  for (int ch = 0; ch < 8; ++ch)
    if (state[size_t(ch)].peak > state[size_t(ref)].peak) ref = ch;
  const double phase = fit_phase(frames, begin, fit_frames, ref, state[size_t(ref)], frequency_hz);
  if (phase_at_begin) *phase_at_begin = phase;
  return frames_matching(
      frames, begin,
      [&](int ch, size_t k) {
        const ChannelWave& w = state[size_t(ch)];
        return w.peak * std::sin(phase_of(frames, k, begin, phase, frequency_hz) +
                                 w.angle_deg * kPi / 180.0);
      },
      first_miss);
}

}   // namespace bench
