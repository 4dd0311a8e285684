// The state sequence test qa-seq: up to seven programmed output states (an initial
// state, states 1..5 and an end state) played one after another by time or by key, with
// four binary outputs switched at set times in each state and the debounced changes of
// the inputs A, B, C, R logged with their times.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/pc.h"
#include "satsync.h"   // hit_panel_cell_of_six
#include "scheme.h"    // ModelSettings, InputChange, the parameter-file reader, report helpers

// ---- sequence model -----------------------------------------------------------------------

constexpr int SEQ_STATE_COUNT = 7;
constexpr int SEQ_INITIAL = 0, SEQ_END = 6;
constexpr int SEQ_TYPE_COUNT = 12;   // 0 arbitrary, 1 no-load, 2..11 fault types
constexpr int SEQ_NAME_COUNT = 12;
constexpr int SEQ_OUTPUT_COUNT = 4;
constexpr float SEQ_VOLTAGE_LIMIT = 75.0f;
constexpr float SEQ_CURRENT_LIMIT = 30.0f;

enum SeqStateType : int16_t {
  SEQ_TYPE_ARBITRARY = 0,
  SEQ_TYPE_NO_LOAD = 1,
  SEQ_TYPE_AE = 2,
  SEQ_TYPE_ABC = 11,
};
enum ControlMode : int16_t { CONTROL_BY_KEY = 0, CONTROL_BY_TIME = 1 };

struct OutputSwitch {
  int16_t state;   // 0 open, 1 closed
  float time;      // s from the entry into the state
};

struct SeqState {
  int16_t type;
  int16_t direction;
  Impedance zd;
  float multiple;
  float usc;
  float isc;
  std::array<OutputSwitch, SEQ_OUTPUT_COUNT> outputs;
  float duration;
  PhaseSet voltages;
  PhaseSet currents;
  int16_t name_index;
};

struct StateSequence {
  int16_t state_count;
  int16_t control_mode;
  std::array<SeqState, SEQ_STATE_COUNT> states;
  ModelSettings model;
  int16_t loop_count;
};

extern StateSequence state_sequence;
extern const char* const seq_state_names[SEQ_NAME_COUNT];
// The 12 type names, then the five report names.
extern const char* const seq_type_names[SEQ_TYPE_COUNT + 5];

inline bool seq_fault_type(int16_t type) { return type >= 2 && type <= 11; }

// The built-in sequence (no parameter file), every state computed.
void seq_default_sequence();
void seq_compute_state(int i);
void seq_compute_all_states();
int16_t seq_check_states();
// The first state over the output limits (-1: none) and the kind: 1 voltage, 2 current.
int seq_limit_fault(int* kind);
// The settings as the parameter file holds them, one value a line.
std::string seq_parameter_text();
// The text of the limit message for a state (for the check and its tests).
void seq_limit_message(int16_t fault_model, int kind, const char* label, char* out, size_t size);
// Reads qa-seq.crc (defaults first, every value checked); true when every line was there
// and valid, false when the file is missing, short or has bad values.
bool seq_load_parameters();
// Writes qa-seq.crc; a failed write is reported to the operator and leaves
// params_changed as it was. true on success.
bool seq_save_parameters();

// ---- timer routine and binary I/O ----------------------------------------------------------
//
// What seq_timer_isr and the foreground share, besides the frame's counters and input
// states. The routine runs on its own thread in this virtual PC, under the CPU lock, so
// never inside the foreground's pc::disable() .. pc::enable(). Every Shared value is read
// and written whole (a single atomic access). The routine steps the states, sets the
// outputs and logs the input changes in states 1..5 only, so what the foreground writes
// while the initial or the end state plays is not touched by it then.
//
//   playing_state   Stepped by the routine through the timed states (time control only).
//                   The foreground sets it before the timer starts and while the initial
//                   state plays, to the first state between disable and enable, and in
//                   key control to the next state with its tick count (between disable
//                   and enable; the routine does not step it then).
//   state_ticks     Counted by the routine in states 1..5, put back to 0 by it at a timed
//                   step. The foreground clears it before the timer starts, and with the
//                   first state and a key step's next state (both between disable and
//                   enable, so that no tick falls between the count and the state).
//   sequence_ticks  Counted by the routine while the output is enabled and a state after
//                   the initial one plays. The foreground clears it before the timer
//                   starts and with the first state (between disable and enable); it does
//                   not read it.
//   loop_counter    Counted by the routine at the end of each pass through states 1..5;
//                   the foreground sets it to 1 before the timer starts and while the
//                   initial state plays.
//   seq_output_states  Set by the routine in states 1..5 at their switch times; by the
//                   foreground in the initial and the end state and while the timer is
//                   stopped. The foreground reads each one singly (the lamps) and latches
//                   them between disable and enable.
//   seq_input_tracks   Written by the routine's contact log: entry 0 each tick while the
//                   initial state plays, entries 1..120 the debounced changes; cleared by
//                   the foreground before the timer starts. The foreground reads the tracks
//                   only after the timer has stopped (the results and the report).
//   state_sequence  Read by the routine; the foreground edits it only while no test runs,
//                   with the sample timer stopped.

constexpr int SEQ_TRACK_ENTRIES = 121;   // entry 0 the state at the start, 1..120 changes
using SeqInputTrack = std::array<InputChange, SEQ_TRACK_ENTRIES>;

extern Shared<int16_t> playing_state;
extern Shared<int16_t> loop_counter;
extern Shared<uint32_t> state_ticks;
extern Shared<uint32_t> sequence_ticks;
extern std::array<SeqInputTrack, 4> seq_input_tracks;   // A, B, C, R
extern std::array<Shared<int16_t>, SEQ_OUTPUT_COUNT> seq_output_states;
extern std::array<int16_t, SEQ_OUTPUT_COUNT> shown_output_states;

void seq_timer_isr();
void seq_scan_inputs();
void seq_latch_outputs();
void seq_show_outputs();
// When any output differs from its lamp: every lamp takes its state, the lamps are redrawn.
void seq_redraw_changed_outputs();
void seq_draw_input_lamps();
// The latch byte of the four outputs, range_bits and an input group.
uint8_t seq_latch_byte(int group);
// Puts the input log's bookkeeping back for a new run (called with output disabled).
void seq_reset_tracking();

// ---- run engine ------------------------------------------------------------------------------

extern float sequence_start_ms;
extern std::array<float, 8> state_entry_times;

void seq_start_test();
void seq_run_sequence();
void seq_end_test();
// Output time in seconds: (output_seconds x 3800 + output_ticks) x tick_period_ms / 1000.
double seq_output_time_s();

// ---- program frame ----------------------------------------------------------------------------

int seq_main(int argc, char** argv);
void seq_draw_screen();
void seq_place_menu_focus();
void seq_activate_menu_item();
void seq_next_page();
int16_t seq_hit_page_field(int16_t act);
int16_t seq_hit_menu_button(int16_t act);
int16_t seq_hit_panel_button(int16_t act);
// The pointer over the running lamp (lamp_layout.running_y).
bool seq_over_running_lamp(int x, int y);
void seq_ask_leave();
// The preview choice of F8 and the menu item.
void seq_preview_choice();

// ---- pages ------------------------------------------------------------------------------------------

void seq_draw_page();
void seq_draw_phasor_panel();
int16_t seq_page_row_count();
int16_t seq_page_column_count();
void seq_place_field_focus(int16_t row, int16_t column, int16_t page);
void seq_adjust_field_move(int16_t move);
void seq_edit_field();
void seq_edit_phasor();
// Whether a row of a page has a third column.
bool seq_has_column3(int16_t page, int16_t row);

// ---- preview, report and plyr-t files -------------------------------------------------------------

void seq_preview_window();
void seq_draw_preview_table(int x1, int y1, int x2, int y2, int half);
void seq_graphic_preview();
void seq_save_results();
void seq_view_report();
void seq_view_waveform();
// Durations as the files give them: `for_preview` the .tmp rule, else the .dfg one.
std::array<float, SEQ_STATE_COUNT> seq_file_durations(bool for_preview);
// The waveform file (.dfg of a report, or the preview .tmp with `for_preview`).
bool seq_write_waveform_file(const char* dos_path, bool for_preview, const pc::DosDate* d,
                             const pc::DosTime* t);
bool seq_write_report(const char* dos_path, const pc::DosDate& d, const pc::DosTime& t);
