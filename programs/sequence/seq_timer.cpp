// qa-seq: the timer routine that plays the states, switches the four binary outputs one
// by one and logs the debounced input changes, and the program's own binary I/O.
#include "seq.h"

// Plays the sequence from the timer interrupt. On each tick seq_timer_isr reads one input group,
// clocks out a frame for the current state and, while output is enabled, lets play_state_tick
// switch outputs and choose the next state. The foreground functions draw from the same shared
// output states, and they mask interrupts around the latch because the interrupt writes it too.
Shared<int16_t> playing_state{0};
Shared<int16_t> loop_counter{1};
Shared<uint32_t> state_ticks{0};
Shared<uint32_t> sequence_ticks{0};
std::array<SeqInputTrack, 4> seq_input_tracks{};
std::array<Shared<int16_t>, SEQ_OUTPUT_COUNT> seq_output_states{};
std::array<int16_t, SEQ_OUTPUT_COUNT> shown_output_states{};

namespace {

constinit ContactLog contact_log{
    {seq_input_tracks[0], seq_input_tracks[1], seq_input_tracks[2], seq_input_tracks[3]}};

// Status bits of one group: A/a bit 3, B/b bit 4, C/c bit 5 active low; R/r bit 7 active
// high.
void read_status_group() {
  // The status read belongs to the group selected by the previous latch write, so it must come
  // before the flip below. Each group is therefore refreshed on every second call.
  const uint8_t status = pc::in_port(uint16_t(lpt_ports.status));
  const int group = input_group != 0 ? 1 : 0;
  const int base = group == 0 ? INPUT_A : INPUT_LOWER_A;
  input_states[base + 0] = int16_t((status & 0x08) ? 0 : 1);
  input_states[base + 1] = int16_t((status & 0x10) ? 0 : 1);
  input_states[base + 2] = int16_t((status & 0x20) ? 0 : 1);
  input_states[base + 3] = int16_t((status & 0x80) ? 1 : 0);
  const int next = 1 - group;
  input_group = int16_t(next);
  write_latch(seq_latch_byte(next));
}

// The next of states 1..5 after `from` that lasts longer than 0 (0: none).
int next_timed_state(int from) {
  for (int i = from + 1; i <= 5; ++i)
    if (state_sequence.states[size_t(i)].duration != 0.0f) return i;
  return 0;
}

void play_state_tick() {
  const int16_t current = playing_state;
  const SeqState& s = state_sequence.states[size_t(current)];
  log_contact_changes(contact_log, double(sequence_ticks) * tick_period_ms);
  ++state_ticks;
  const double ts = double(state_ticks) * tick_period_ms;
  // Times are in seconds from entry into the state, so 0.5 switches the output at 500 ms. An
  // output whose time is not reached keeps the value left by the state before.
  for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k)
    if (ts >= double(s.outputs[size_t(k)].time) * 1000.0)
      seq_output_states[size_t(k)] = s.outputs[size_t(k)].state;
  seq_latch_outputs();
  if (state_sequence.control_mode != CONTROL_BY_TIME) return;
  if (ts < double(s.duration) * 1000.0) return;
  // Output times and duration of the next state count from its own entry; sequence_ticks runs on.
  state_ticks = 0;
  int next = next_timed_state(current);
  if (next == 0) {
    // With loop_count 2 the counter goes from 1 to 2 after the first pass and play restarts at the
    // first timed state; after the second it is 3 and the sequence ends.
    ++loop_counter;
    next = loop_counter <= state_sequence.loop_count ? next_timed_state(0) : 0;
    if (next == 0) next = SEQ_END;
  }
  playing_state = int16_t(next);
}

}   // namespace

// Outputs 1 and 3 closed with group 1 selected give 0x10 | 0x40 | 0x01 = 0x51, plus the range
// bits.
uint8_t seq_latch_byte(int group) {
  uint8_t byte = 0;
  for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k)
    if (seq_output_states[size_t(k)] != 0) byte = uint8_t(byte | (0x10 << k));
  byte = uint8_t(byte | range_bits);
  return uint8_t(byte | (group != 0 ? 1 : 0));
}

void seq_scan_inputs() {
  pc::disable();
  read_status_group();
  pc::enable();
}

void seq_latch_outputs() { write_latch(seq_latch_byte(input_group)); }

void seq_show_outputs() {
  pc::disable();
  seq_latch_outputs();
  pc::enable();
  for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k) {
    const int x = lamp_layout.output_x + LAMP_PITCH * k, y = lamp_layout.output_y;
    draw_contact(x, y, x + LAMP_WIDTH, y + LAMP_HEIGHT, seq_output_states[size_t(k)] == 1 ? 1 : 0,
                 "", 1);
    char number[8];
    std::snprintf(number, sizeof number, "%d", k + 1);
    draw_text(x + 10, y + 30, 0, 3, number, TEXT_SMALL);
  }
}

void seq_redraw_changed_outputs() {
  bool changed = false;
  for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k)
    if (seq_output_states[size_t(k)] != shown_output_states[size_t(k)]) changed = true;
  if (!changed) return;
  // Copied before drawing, so a change made by the interrupt meanwhile still differs at the next
  // call and is drawn then.
  for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k)
    shown_output_states[size_t(k)] = seq_output_states[size_t(k)];
  seq_show_outputs();
}

void seq_draw_input_lamps() {
  seq_scan_inputs();
  for (int i = 0; i < INPUT_COUNT; ++i) draw_input_lamp(i);
}

void seq_reset_tracking() {
  contact_log.last_state.fill(0);
  contact_log.stable_ticks.fill(0);
  contact_log.next_entry.fill(1);
}

void seq_timer_isr() {
  read_status_group();
  begin_frame();
  const int16_t current = playing_state;
  const SeqState& s = state_sequence.states[size_t(current >= 0 && current < 7 ? current : 0)];
  if (output_enabled) {
    const double theta = sample_phase(state_sequence.model.frequency);
    for (int p = 0; p < 3; ++p) {
      sample_frame[size_t(CH_UA + p)] =
          channel_word(s.voltages[p].mag, s.voltages[p].ang, theta, true);
      sample_frame[size_t(CH_IA + p)] =
          channel_word(s.currents[p].mag, s.currents[p].ang, theta, false);
    }
  }
  clock_out_frame();
  if (output_enabled) {
    // The log restarts on every tick of the initial state, so logged times count from the moment
    // it is left.
    if (current == SEQ_INITIAL) {
      start_contact_log(contact_log);
    } else {
      ++sequence_ticks;
    }
    if (current >= 1 && current <= 5) play_state_tick();
  }
  // Read again because play_state_tick may have just moved to another state.
  const int16_t now_playing = playing_state;
  const SeqState& played =
      state_sequence.states[size_t(now_playing >= 0 && now_playing < 7 ? now_playing : 0)];
  advance_output_counters(played.currents[0].mag, played.currents[1].mag, played.currents[2].mag);
  timer_tick_end();
}
