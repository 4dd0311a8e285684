// qa-rpl: the timer routine. Every tick it sends the frame read on the tick before, then
// reads the next frame of the record from the frame store: the first cycle over and over
// until the start (the operator's yes or the GPS minute pulse), then the record once.
#include <cmath>
#include <cstring>

#include "pc/pc.h"
#include "replay.h"

Shared<int16_t> replay_state{REPLAY_FIRST_CYCLE};
int16_t start_mode = START_BY_KEY;
Shared<int16_t> replay_go{0};
Shared<uint32_t> frame_index{0};
Shared<uint32_t> replay_ticks{0};
std::array<Shared<float>, 4> output_voltages;
std::array<Shared<float>, 4> output_currents;
std::array<Shared<float>, 3> second_rms_currents;

namespace {

// The routine's own conventional-memory buffer for the frame it reads.
constexpr int ISR_SEGMENT = 0x9000;
constexpr int ISR_OFFSET = 0x0100;
constexpr uint8_t MSR_DELTA_CTS = 0x01, MSR_RI_TRAILING = 0x04;
constexpr float ROOT_TWO = 1.4142136f;

// trunc(value x 32767 / full scale) + 8000h. The words never wrap: whatever a frame
// holds, a value beyond the full scale is sent at the full scale.
uint16_t replay_word(float value, float full_scale) {
  float counts = std::trunc(value * 32767.0f / full_scale);
  if (counts > 32767.0f) counts = 32767.0f;
  if (counts < -32767.0f) counts = -32767.0f;
  return uint16_t(int32_t(counts) + 0x8000);
}

void restart_loop() {
  frame_index = 0;
  frame_address = FRAME_STORE_BASE;
}

void read_next_frame() {
  const uint32_t index = frame_index;
  if (index < frame_count) {
    const uint32_t at = frame_address;
    float frame[FRAME_SLOTS] = {};
    if (replay_ext_mem_read(ISR_SEGMENT, ISR_OFFSET, long(at), FRAME_BYTES / 2))
      std::memcpy(frame, pc::conventional_memory() + ISR_SEGMENT * 16 + ISR_OFFSET, FRAME_BYTES);
    for (int s = 0; s < 4; ++s) {
      output_voltages[size_t(s)] = frame[s] / pt_ratio / ROOT_TWO;
      output_currents[size_t(s)] = frame[4 + s] / ct_ratio / ROOT_TWO;
    }
    frame_index = index + 1;
    frame_address = at + FRAME_BYTES;
  } else {
    for (int s = 0; s < 4; ++s) {
      output_voltages[size_t(s)] = 0.0f;
      output_currents[size_t(s)] = 0.0f;
    }
  }
}

// Squares of the currents sent in the second so far (amperes as the test set drives them:
// a word of 32767 is a sine of 30 A r.m.s. at its peak, 30 x root 2 A).
double current_squares[3] = {};

// The high-current guard: each second it takes the r.m.s. of the currents the test set
// was sent over that second, so a sine counts by its size and not by where one sample
// of it fell. Currents held back until the GPS arming were sent as zero and count so.
void count_high_current() {
  if (current_check_ticks == 0) current_squares[0] = current_squares[1] = current_squares[2] = 0.0;
  for (int s = 0; s < 3; ++s) {
    const double amperes = (int(sample_frame[size_t(CH_IA + s)]) - 0x8000) *
                           double(CURRENT_FULL_SCALE) / 32767.0 * double(ROOT_TWO);
    current_squares[s] += amperes * amperes;
  }
  if (++current_check_ticks < TICKS_PER_SECOND) return;
  current_check_ticks = 0;
  bool high = false;
  for (int s = 0; s < 3; ++s) {
    const float rms = float(std::sqrt(current_squares[s] / TICKS_PER_SECOND));
    second_rms_currents[size_t(s)] = rms;
    current_squares[s] = 0.0;
    high = high || rms > HIGH_CURRENT_LEVEL;
  }
  if (high) {
    ++high_current_seconds;
  } else if (high_current_seconds > 0) {
    --high_current_seconds;
  }
}

}   // namespace

void replay_timer_isr() {
  timer_tick_begin();
  sample_frame.fill(ZERO_WORD);
  if (output_enabled == 1) {
    for (int s = 0; s < 3; ++s)
      sample_frame[size_t(CH_UA + s)] = replay_word(output_voltages[size_t(s)], VOLTAGE_FULL_SCALE);
    const bool currents = start_mode != START_BY_GPS || gps_armed != 0;
    if (currents)
      for (int s = 0; s < 3; ++s)
        sample_frame[size_t(CH_IA + s)] =
            replay_word(output_currents[size_t(s)], CURRENT_FULL_SCALE);
    sample_frame[CH_UX] = replay_word(output_voltages[3], VOLTAGE_FULL_SCALE);
  }
  clock_out_frame();

  if (output_enabled == 1) {
    if (replay_state == REPLAY_FIRST_CYCLE) {
      if (start_mode == START_BY_KEY) {
        if (replay_go == 1 && frame_index + 1 >= first_cycle_frames) {
          replay_state = REPLAY_PLAYING;
          restart_loop();
        }
      } else {
        const uint8_t msr = pc::in_port(gps_uart.modem_status);
        if (!(msr & MSR_DELTA_CTS)) {
          cts_settled = 1;
        } else if (cts_settled == 1) {
          cts_settled = 0;
          restart_loop();   // the loop starts again at frame 0 on the second pulse
        }
        if (gps_armed == 1 && (msr & MSR_RI_TRAILING)) {
          replay_state = REPLAY_PLAYING;
          restart_loop();
        }
      }
      if (replay_state == REPLAY_FIRST_CYCLE && frame_index >= first_cycle_frames) restart_loop();
    }
    if (replay_state == REPLAY_PLAYING) {
      const uint32_t ticks = replay_ticks + 1;
      replay_ticks = ticks;
      if (float(ticks) * float(tick_period_ms) >= record_end_ms) {
        replay_state = REPLAY_END;
        output_enabled = 0;
      }
    }
    read_next_frame();
    count_high_current();
  }
  timer_tick_end();
}
