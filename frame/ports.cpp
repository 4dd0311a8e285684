// The test-set port protocol, the sample timer and the pieces of the per-tick routine.
#include <cmath>
#include <limits>

#include "frame.h"
#include "pc/ports.h"

LptPorts lpt_ports = {0x378, 0x379, 0x37A};
LiveInputStates input_states;
Shared<int16_t> input_group = 0;
Shared<int16_t> outputs_on = 0;
Shared<uint8_t> range_bits = 0;
SampleFrame sample_frame = {ZERO_WORD, ZERO_WORD, ZERO_WORD, ZERO_WORD,
                            ZERO_WORD, ZERO_WORD, ZERO_WORD, ZERO_WORD};
Shared<int16_t> output_enabled = 0;
Shared<int16_t> test_running = 0;

Shared<uint16_t> output_ticks = 0;
Shared<uint16_t> output_seconds = 0;
Shared<uint16_t> current_check_ticks = 0;
Shared<uint16_t> high_current_seconds = 0;
Shared<uint16_t> chain_ticks = 0;
Shared<double> tick_period_ms = SAMPLE_TIMER_DIVISOR * 1000.0 / PIT_CLOCK_HZ;
Shared<pc::InterruptHandler> saved_timer_vector = nullptr;
Shared<int16_t> high_current_cut = 0;

namespace {

// Our routine is on vector 8 (start_sample_timer ran and stop_sample_timer did not).
bool timer_installed = false;

// The currents the timer routine counted with on its last tick, for the output guard.
Shared<float> counted_ia = 0.0f, counted_ib = 0.0f, counted_ic = 0.0f;
Shared<bool> counted_at_level = false;

void out_data(uint8_t v) { pc::out_port(uint16_t(lpt_ports.data), v); }
void out_control(uint8_t v) { pc::out_port(uint16_t(lpt_ports.control), v); }

// Holds interrupts for the lifetime of the object (inside the timer routine this only
// counts, interrupts being held there already).
struct HoldInterrupts {
  HoldInterrupts() { pc::disable(); }
  ~HoldInterrupts() { pc::enable(); }
  HoldInterrupts(const HoldInterrupts&) = delete;
  HoldInterrupts& operator=(const HoldInterrupts&) = delete;
};

void scan_inputs_unheld() {
  uint8_t status = pc::in_port(uint16_t(lpt_ports.status));
  int group = input_group != 0 ? 1 : 0;
  int base = group == 0 ? INPUT_A : INPUT_LOWER_A;
  // A/a bit 3, B/b bit 4, C/c bit 5: active when the bit reads 0. R/r bit 7: active
  // when it reads 1 (the port inverts that line).
  input_states[base + 0] = int16_t((status & 0x08) ? 0 : 1);
  input_states[base + 1] = int16_t((status & 0x10) ? 0 : 1);
  input_states[base + 2] = int16_t((status & 0x20) ? 0 : 1);
  input_states[base + 3] = int16_t((status & 0x80) ? 1 : 0);
  int next = 1 - group;
  input_group = int16_t(next);
  write_latch(output_latch_byte(next));
}

}   // namespace

// ---- latch and inputs -------------------------------------------------------------------

uint8_t output_latch_byte(int group) {
  uint8_t byte = outputs_on != 0 ? OUTPUT_BITS_ALL : 0;
  byte |= uint8_t(range_bits);
  byte |= uint8_t(group != 0 ? 1 : 0);
  return byte;
}

void write_latch(uint8_t byte) {
  out_data(byte);
  out_control(CTRL_LATCH);
  out_control(CTRL_IDLE);
}

void write_latch_held(uint8_t byte) {
  HoldInterrupts hold;
  write_latch(byte);
}

void scan_inputs() {
  HoldInterrupts hold;
  scan_inputs_unheld();
}

void show_outputs() {
  {
    HoldInterrupts hold;
    write_latch(output_latch_byte(input_group));
  }
  draw_output_lamps();
}

uint32_t read_output_tick_count() {
  HoldInterrupts hold;
  return uint32_t(output_seconds) * TICKS_PER_SECOND + output_ticks;
}

// ---- sample timer -----------------------------------------------------------------------

double compute_tick_period_ms() {
  tick_period_ms = sample_timer_divisor(SAMPLE_TIMER_REQUEST) * 1000.0 / PIT_CLOCK_HZ;
  return tick_period_ms;
}

uint32_t delay_ticks(double seconds) {
  double ticks = seconds * 1000.0 / tick_period_ms;
  if (!(ticks >= 0.0)) return 1;   // negative or not a number: reached at once
  if (ticks >= double(std::numeric_limits<uint32_t>::max() - 1)) {
    return std::numeric_limits<uint32_t>::max();
  }
  return uint32_t(ticks) + 1;
}

void start_sample_timer() {
  if (program_hooks.timer_isr == nullptr) return;
  pc::disable();
  if (!timer_installed) {
    // Saved only once: a second start must not save our own routine as the BIOS handler.
    saved_timer_vector = pc::get_vector(TIMER_VECTOR);
    timer_installed = true;
  }
  pc::set_vector(TIMER_VECTOR, program_hooks.timer_isr);
  high_current_cut = 0;
  counted_ia = counted_ib = counted_ic = 0.0f;
  live_output_guard = guard_live_outputs;
  pc::out_port(PIT_COMMAND_PORT, PIT_CHANNEL0_MODE3);
  pc::out_port(PIT_CHANNEL0_PORT, uint8_t(SAMPLE_TIMER_DIVISOR & 0xFF));
  pc::out_port(PIT_CHANNEL0_PORT, uint8_t(SAMPLE_TIMER_DIVISOR >> 8));
  pc::enable();
}

void stop_sample_timer() {
  live_output_guard = nullptr;
  pc::disable();
  pc::out_port(PIT_COMMAND_PORT, PIT_CHANNEL0_MODE3);
  pc::out_port(PIT_CHANNEL0_PORT, 0xFF);
  pc::out_port(PIT_CHANNEL0_PORT, 0xFF);
  if (timer_installed) {
    pc::set_vector(TIMER_VECTOR, saved_timer_vector);
    timer_installed = false;
  }
  pc::enable();
}

bool sample_timer_running() { return timer_installed; }

// ---- the per-tick routine ---------------------------------------------------------------

void timer_tick_begin() { scan_inputs_unheld(); }

void begin_frame() {
  range_bits = 0;
  sample_frame.fill(ZERO_WORD);
}

void clock_out_frame() {
  pc::PortBurst burst;   // the frame reaches the port device as one run
  out_control(CTRL_IDLE);
  for (uint16_t word : sample_frame) {
    for (uint8_t byte : {uint8_t(word >> 8), uint8_t(word & 0xFF)}) {
      out_data(byte);
      out_control(CTRL_BYTE_1);
      out_control(CTRL_BYTE_2);
      out_control(CTRL_IDLE);
    }
  }
  out_control(CTRL_IDLE);
  out_control(CTRL_FRAME_END);
}

void advance_output_counters(float ia, float ib, float ic, bool count_at_level) {
  if (output_enabled == 0) return;
  counted_ia = ia;
  counted_ib = ib;
  counted_ic = ic;
  counted_at_level = count_at_level;
  if (++output_ticks >= TICKS_PER_SECOND) {
    output_ticks = 0;
    ++output_seconds;
  }
  if (++current_check_ticks >= TICKS_PER_SECOND) {
    current_check_ticks = 0;
    auto high = [count_at_level](float i) {
      return count_at_level ? i >= HIGH_CURRENT_LEVEL : i > HIGH_CURRENT_LEVEL;
    };
    if (high(ia) || high(ib) || high(ic)) {
      ++high_current_seconds;
    } else if (high_current_seconds > 0) {
      --high_current_seconds;
    }
  }
}

void advance_output_counters(const OutputSet& live, bool count_at_level) {
  advance_output_counters(live.currents[0].mag, live.currents[1].mag, live.currents[2].mag,
                          count_at_level);
}

bool high_current_timed_out(float ia, float ib, float ic, bool at_level) {
  if (high_current_cut) return true;
  auto high = [at_level](float i) {
    return at_level ? i >= HIGH_CURRENT_LEVEL : i > HIGH_CURRENT_LEVEL;
  };
  if (!high(ia) && !high(ib) && !high(ic)) return false;
  return high_current_seconds >= uint16_t(high_current_time_limit(ia, ib, ic));
}

void guard_live_outputs() {
  if (high_current_cut || !output_enabled || !sample_timer_running()) return;
  if (!high_current_timed_out(counted_ia, counted_ib, counted_ic, counted_at_level)) return;
  // From the next tick on the timer routine clocks zero words; the run loop ends the test
  // with its current warning when it is back in control.
  output_enabled = 0;
  high_current_cut = 1;
}

void timer_tick_end() {
  if (++chain_ticks * tick_period_ms >= BIOS_TICK_MS) {
    chain_ticks = 0;
    pc::InterruptHandler bios = saved_timer_vector;
    if (bios != nullptr) {
      pc::call_as_interrupt(bios);   // that handler acknowledges the controller
    } else {
      pc::out_port(PIC_COMMAND_PORT, PIC_EOI);
    }
  } else {
    pc::out_port(PIC_COMMAND_PORT, PIC_EOI);
  }
}

// ---- channel words ----------------------------------------------------------------------

double sample_phase(double frequency_hz) {
  double ticks = double(uint32_t(output_seconds) * uint32_t(TICKS_PER_SECOND) + output_ticks);
  return ticks * (frequency_hz * TWO_PI) * tick_period_ms / 1000.0;
}

namespace {
uint16_t word_of(double value, double full_scale) {
  double counts = value * 32767.0 / full_scale;
  if (!std::isfinite(counts)) counts = 0.0;
  return uint16_t(int64_t(counts) + ZERO_WORD);   // int64_t() truncates toward zero
}
}   // namespace

uint16_t channel_word(float amplitude, float angle_deg, double theta, bool voltage_channel) {
  float full_scale = voltage_channel ? VOLTAGE_FULL_SCALE : CURRENT_FULL_SCALE;
  float a = std::isfinite(amplitude) ? amplitude : 0.0f;
  if (a > full_scale) a = full_scale;
  if (a < -full_scale) a = -full_scale;
  if (voltage_channel && a > RANGE_SWITCH_VOLTAGE) range_bits = RANGE_BITS_HIGH;
  return word_of(double(a) * std::sin(theta + double(angle_deg) * PI / 180.0), full_scale);
}

uint16_t instant_word(double value, float full_scale) {
  if (!std::isfinite(value)) value = 0.0;
  if (value > full_scale) value = full_scale;
  if (value < -full_scale) value = -full_scale;
  return word_of(value, full_scale);
}

void sine_channel_words(const OutputSet& live, double theta) {
  for (int p = 0; p < 3; ++p) {
    sample_frame[CH_UA + p] = channel_word(live.voltages[p].mag, live.voltages[p].ang, theta, true);
    sample_frame[CH_IA + p] =
        channel_word(live.currents[p].mag, live.currents[p].ang, theta, false);
  }
  sample_frame[CH_UX] = channel_word(live.ux.mag, live.ux.ang, theta, true);
}
