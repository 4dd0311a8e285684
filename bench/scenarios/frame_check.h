// Checks of the frames a program played (read from its frame log) against waveforms the
// test computes itself: each channel word within one count of the value the test expects
// at that frame's time.
//
// Sinusoidal states are given as peak values and angles (the programs' phasors: a channel
// plays mag * sin(theta + ang)); the one thing taken from the frames is where the
// program's phase stood at the first frame (theta is the program's own count of ticks),
// fitted on one channel and then held for every channel and frame.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "scenario.h"

namespace bench {

struct ChannelWave {
  double peak = 0;   // V or A
  double angle_deg = 0;
};
using StateWaves = std::array<ChannelWave, 8>;   // Ua Ub Uc Ia Ib Ic Ux spare

// The word a channel plays for `value` V or A (full scale clipped, truncated toward zero).
uint16_t expected_word(int channel, double value);

// The program's phase (radians) at the time of frame `at`, fitted so that `channel` of
// frames [at, at + n) follows `wave` at `frequency_hz`.
double fit_phase(const std::vector<FrameLogLine>& frames, size_t at, size_t n, int channel,
                 const ChannelWave& wave, double frequency_hz);

// The phase of frame k when frame `at` stands at `phase_at`: whole sample ticks of
// 314 / 1193180 s between them.
double phase_of(const std::vector<FrameLogLine>& frames, size_t k, size_t at, double phase_at,
                double frequency_hz);

// Frames from `begin` on, as long as every channel's word is within one count of
// value(channel, k); `first_miss` gets a description of the frame that ended the run.
using ValueAt = std::function<double(int channel, size_t k)>;
size_t frames_matching(const std::vector<FrameLogLine>& frames, size_t begin, const ValueAt& value,
                       std::string* first_miss = nullptr);

// The same for a sinusoidal state: fits the phase on the channel of the largest peak over
// the first `fit_frames` frames, then counts. `phase_at_begin` gets the fitted phase.
size_t frames_matching_state(const std::vector<FrameLogLine>& frames, size_t begin,
                             const StateWaves& state, double frequency_hz,
                             std::string* first_miss = nullptr, size_t fit_frames = 76,
                             double* phase_at_begin = nullptr);

}   // namespace bench
