// The state-panel family of the whole-scheme test: the settings of a whole-scheme run,
// the seven run states, the timer helpers and contact tracking, the run loop and its
// checks, the main screen with the state panel, the page geometry of the fault pages,
// the nine-item menu bar and the hit tests, the parameter-file reader, and the report
// header, slot, overwrite and append handling with the report views.
//
// The routines work on the globals below. What differs from one program to the next is
// the program's one description (`StatePanelProgram`), installed at start-up; the
// program-level tables it points to (screen texts, report names) are the program's own
// named consts. The item family and other programs use the report routines with their
// own `ReportNames`.
#pragma once
#include <type_traits>

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

#include "faultcalc.h"
#include "frame.h"
#include "toolkit.h"

// ---- settings -----------------------------------------------------------------------------

// Fault types: 0 arbitrary, 1-3 phase-earth A B C, 4-6 phase-phase AB BC CA,
// 7-9 two-phase-earth ABE BCE CAE, 10 three-phase.
constexpr int FAULT_TYPE_COUNT = 11;
// Ux sources: 0 +3U0, 1 -3U0, 2 +3U0*sqrt3, 3 -3U0*sqrt3, 4-6 check A B C, 7-9 check AB BC CA.
constexpr int UX_SOURCE_COUNT = 10;

// Use of the trip contacts A, B, C.
enum ContactMode : int16_t { CONTACT_OFF = 0, CONTACT_OWN_PHASE = 1, CONTACT_THREE_PHASE = 2 };
// How the fault starts: by hand at the closing angle, when r opens, when r closes.
enum FaultStartMode : int16_t { START_MANUAL = 0, START_R_OPENS = 1, START_R_CLOSES = 2 };

struct ConversionSettings {
  int16_t conversion_on;
  int16_t reference;       // 0 from inception, 1 from the reclose
  float conversion_time;   // s
  Impedance zl;
  int16_t fault_type;
  int16_t direction;
  float fault_current;   // A
  float fault_voltage;   // V
};

// The choices of the contacts page: each trip input's mode (ContactMode) with the
// title of its picker, the reclose input, and the output contacts (output_mode).
extern const char* const trip_contact_names[3][3];
extern const char* const trip_contact_titles[3];
extern const char* const reclose_contact_names[2];
extern const char* const output_contact_names[2];

struct ContactSettings {
  std::array<int16_t, 4> contact_mode;   // A, B, C: ContactMode; R: 0 off, 1 reclose
  int16_t start_mode;                    // FaultStartMode
  int16_t output_mode;                   // 0 outputs open at the switch instant, 1 they close
  float output_delay;                    // s from inception, negative = before
};

struct ModelSettings {
  int16_t fault_model;   // FaultModel
  float rated_voltage;   // V, phase-to-earth
  float frequency;       // Hz
  Impedance zs;
  Complex ks;
  Complex kl;
};

constexpr int INPUT_NAME_LENGTH = 20;

struct WholeSchemeSettings {
  Impedance zd;
  float multiple;
  Impedance zl;
  int16_t fault_type;
  int16_t direction;
  float fault_current;
  float fault_voltage;
  int16_t permanent;     // 1 permanent, 0 transient
  int16_t pt_position;   // 0 bus side, 1 line side
  int16_t dc_offset_on;
  float tau;   // s
  float closing_angle;
  float load_current;
  float load_angle;
  float time_limit;    // s after inception
  float trip_delay;    // s
  float close_delay;   // s
  int16_t ux_source;
  Phasor sync_voltage;
  ConversionSettings conversion;
  ContactSettings contacts;
  std::array<std::array<char, INPUT_NAME_LENGTH + 1>, 3> input_names;   // a, b, c
  ModelSettings model;
};

extern WholeSchemeSettings scheme_settings;

// ---- run states and results ------------------------------------------------------------

enum RunState : int16_t {
  STATE_LOAD = 0,
  STATE_FAULT = 1,
  STATE_CONVERTED = 2,
  STATE_RECLOSED = 3,
  STATE_RECLOSED_CONVERTED = 4,
  STATE_CONVERSION_AFTER_RECLOSE = 5,
  STATE_END = 6,
};
constexpr int RUN_STATE_COUNT = 7;
using StateTable = std::array<OutputSet, RUN_STATE_COUNT>;

// Trip timing of one run, ms from inception; -1000 = not seen.
constexpr float NOT_MEASURED = -1000.0f;
enum TripResult : int {
  RESULT_TRIP_A = 0,
  RESULT_TRIP_B = 1,
  RESULT_TRIP_C = 2,
  RESULT_RECLOSE = 3,
  RESULT_INPUT_A = 4,
  RESULT_INPUT_B = 5,
  RESULT_INPUT_C = 6,
  RESULT_PERMANENT = 7,
  RESULT_SECOND_A = 8,
  RESULT_SECOND_B = 9,
  RESULT_SECOND_C = 10,
};
struct TripResults {
  std::array<float, 11> times;
};

struct InputChange {
  int16_t state;
  float time_ms;
};
constexpr int TRACK_ENTRIES = 11;   // entry 0: the state at the start, 1..10 the changes
using InputTrack = std::array<InputChange, TRACK_ENTRIES>;

extern StateTable state_table;
extern TripResults trip_results;   // shared with the timer routine: see below
extern std::array<InputTrack, 4> input_tracks;
extern float test_duration;   // s
extern int16_t params_changed;
extern int16_t results_unsaved;
extern int16_t quit_requested;
extern int16_t panel_state;   // 0..2, the state shown in the state panel

// ---- live data of a run (timer routine and foreground) ----------------------------------
//
// The timer routine (the program's timer_isr: scheme_channel_words, scheme_after_frame or
// qa-rcl's rcl_after_frame, qa-sat's pulse step) runs from start_sample_timer in
// output_prefault_state until stop_sample_timer in stop_test_outputs; in real time it runs
// on its own thread beside the foreground, which excludes it only between pc::disable()
// and pc::enable(). What the two share, besides the frame's port and counter globals
// (frame.h), and how each side keeps to it:
//
//   scheme_settings, state_table   The foreground writes them only while no test runs
//                                  (the pages and the state panel take no keys during a
//                                  run; a run start copies the settings before the timer
//                                  starts). The routine only reads them.
//   inception_ref_angle            Set by the foreground before the timer starts; the
//                                  routine only reads it.
//   live_set                       Set by the foreground to the load state before the
//                                  timer starts, then written by the routine only (each
//                                  state change, each phase opened). The foreground reads
//                                  it only through read_live_set, a copy taken with
//                                  interrupts held, so it never sees a half-written set.
//   run_state                      Written by the routine at each state change. The
//                                  foreground sets it to the load state before the timer
//                                  starts and again before the fault can start (state
//                                  machine off, or no fault requested and in qa-sat the
//                                  run not armed); its polls read it once per check.
//   state_machine_enabled          Written by the foreground only; the routine reads it
//                                  each tick (0 from stop_test_outputs on: the state
//                                  machine stands still from the next tick).
//   fault_requested                The request of the fault start: set by the foreground
//                                  (qa-ws, qa-rcl) or by qa-sat's pulse step in the
//                                  routine, cleared by the routine when the fault starts.
//                                  The foreground clears it only before any request is
//                                  made (in qa-sat before the run is armed), so the two
//                                  sides never store it at the same time.
//   inception_ticks                Counted by the routine in the fault states; cleared by
//                                  the foreground before the timer starts (reset_run_
//                                  results) and read by it as one atomic load for the time
//                                  of a stopped run.
//   trip_delay_ticks,              Delay counters: the routine steps them with
//   close_delay_ticks,             advance_delay_counter (one atomic update, so a 0 that
//   output_delay_ticks             the foreground stores is never undone) and starts and
//                                  stops the trip and close delays; the foreground clears
//                                  them before the timer starts and starts, stops and reads
//                                  output_delay_ticks while the run goes on.
//   trip_results, input_tracks,    Written by the routine only during a run. The foreground
//   inception_time_ms,             clears the results, tracks and offsets before the timer
//   dc_offsets                     starts (the inception time is set at each fault start)
//                                  and reads them only after stop_test_outputs has stopped
//                                  it (results page, reports, curve file); qa-rcl's
//                                  shot_times and shot_index (rcl.h) the same.
//   watch_stage,                   The routine's own during a run; the foreground resets
//   breaker_event_time             them before the timer starts.
//   input_snapshot                 The routine's own (taken in the load state and at each
//                                  stage); the foreground clears it only at start-up.

extern OutputSet live_set;
extern Shared<int16_t> run_state;
extern Shared<int16_t> state_machine_enabled;
extern Shared<int16_t> fault_requested;
extern float inception_ref_angle;
extern Shared<uint32_t> inception_ticks;
extern float inception_time_ms;
extern std::array<float, 3> dc_offsets;
extern int16_t watch_stage;        // 0 trips, 1 reclose watched, 2 second trips (qa-rcl: 3 the
                                   // reclose of a later shot)
extern float breaker_event_time;   // ms
extern InputStates input_snapshot;
extern std::array<Shared<uint32_t>, 3> trip_delay_ticks;
extern Shared<uint32_t> close_delay_ticks;
extern Shared<uint32_t> output_delay_ticks;

// The live set as the timer routine left it, read between disable and enable.
OutputSet read_live_set();

// ---- run-state model ---------------------------------------------------------------------

void compute_run_state(int state);
void compute_all_run_states();   // states 0..6 in order
void compute_fault_set(int16_t fault_type, int16_t direction, float zl_magnitude, float zl_angle,
                       float fault_voltage, float fault_current, PhaseSet* voltages,
                       PhaseSet* currents);
void compute_state_ux(int state);
// Ux of a voltage set by a source 0-3 or 7-9 (sources 4-6: that phase as it is).
Phasor ux_of_voltages(const PhaseSet& voltages, int16_t source);
void derive_sync_voltage();
void copy_fault_to_conversion(int which);
// Sets states 3, 4 and 5 again by copy from 0, 1 and 2 (after a typed-in arbitrary state).
void copy_derived_states();
// Puts every state to its start values (rated voltages, zero currents, zero Ux) and
// computes it.
void init_run_states();
// The input enables of the whole-scheme family from the contact settings.
void update_scheme_input_enables();

// ---- timer helpers -------------------------------------------------------------------------

void latch_fault_inception();
void open_state_phase(int phase);
// The program part of one whole-scheme tick: channel words (between begin_frame and
// clock_out_frame) and everything after the frame.
void scheme_channel_words(double t_seconds);
void scheme_after_frame(double t_seconds, double theta);
// Clears the results, the contact logs, the counters and the run variables for a start.
void reset_run_results();
// The load-state angle of the faulted loop's voltage.
float inception_reference_angle(int16_t fault_type);

// ---- the debounced contact log -------------------------------------------------------------

// The log of the contacts A, B, C, R (input_states 0..3) that a timer routine keeps during
// a run, one track of InputChange per contact. A change is logged once it has stood for
// CONTACT_DEBOUNCE_MS, with the time it happened (the time of the tick that confirms it
// less the debounce); a contact back in its logged state within the debounce makes no
// entry. Entry 0 of a track is the state at the start; when a track is full, later
// changes are dropped. Only the timer routine writes the log and its tracks while it
// runs; the foreground reads the tracks once the timer is stopped. Both calls allocate
// nothing, take no lock and do no I/O.
constexpr double CONTACT_DEBOUNCE_MS = 15.0;
struct ContactLog {
  std::array<std::span<InputChange>, 4> tracks;   // A, B, C, R
  std::array<uint8_t, 4> last_state{};            // as read on the last tick
  std::array<uint16_t, 4> stable_ticks{};         // ticks the pending change has stood (0: none)
  std::array<uint16_t, 4> next_entry{1, 1, 1, 1};
};
// Every tick before the log runs: entry 0 of each track takes the contact's state as it
// stands (at time 0), nothing is pending, the next change goes into entry 1.
void start_contact_log(ContactLog& log);
// Once a tick while the log runs; `now_ms` is the tick's time in the run's time base.
void log_contact_changes(ContactLog& log, double now_ms);

// ---- run loop and checks ----------------------------------------------------------------------

int16_t check_run_states();
void run_test_loop();
// Redraws every input lamp from the live states (no scan: safe while a test runs).
void redraw_all_input_lamps();

// F9: the focus back on the menu item `menu_column`, then `check` (0: passed) under the
// wait pointer; a refusal beeps. true when the run may start. A results page shown is
// redrawn by the caller once it has cleared the results, so that the new run starts from
// an empty page.
bool prepare_test_start(int16_t menu_column, int16_t (*check)());
// The pre-fault state: the inception angle, the outputs as before the switch, the load
// state out for three seconds with the state machine held, the lamps as they stand.
void output_prefault_state();
// A negative output delay before a fault started by hand: the outputs switched, then
// the wait; a stop request ends the test (the program's end_test). false when it ended.
bool wait_output_delay_before_fault();
// The end of a run: outputs and state machine off, one second, sample timer stopped,
// running lamp off.
void stop_test_outputs();
// After a run: the results page shown with its menu item in focus; after a run of some
// duration the results are unsaved and their save offered (the program's save_results),
// with the F10 hint while they stay unsaved.
void show_results_and_offer_save(int16_t results_page);
// The wait for the fault to start (a stop request asks, and ends the test with the time
// so far), then run_test_loop.
void wait_fault_start_and_run();

// ---- screen --------------------------------------------------------------------------------

// The lamps of a screen with the seven-row state panel (qa-ws, qa-rcl).
constexpr LampLayout SEVEN_ROW_PANEL_LAMP_LAYOUT = {
    .x = 345, .y_upper = 290, .y_lower = 315, .output_x = 345, .output_y = 340, .running_y = 315};

struct StatePanelScreen {
  const char* title;
  float version;
  std::array<const char*, 9> menu_labels;
};
extern const char* const fault_type_names[FAULT_TYPE_COUNT];
extern const char* const ux_source_names[UX_SOURCE_COUNT];
extern const char* const fault_model_names[3];

void draw_screen_with_state_panel();
// One phasor of a diagram of radius `radius` around (cx, cy): a line from the centre and a
// dot at its tip; a phasor beyond `full_scale` ends just outside the circle.
void draw_diagram_phasor(const Phasor& p, float full_scale, int colour, int cx, int cy, int radius);
// The main screen's title bar (title, " V5.70"), work area, hint, menu and status bands
// with the output limits.
void draw_screen_background(const char* title, double version);
// The clock fields of the status band, drawn anew from the current time.
void redraw_status_clock();
void draw_state_panel();
void draw_model_diagram(int x1, int y1, int x2, int y2);
// Step of the panel state by the arrows: not below 0, at most 2 with a conversion, else 1.
void step_panel_state(int delta);

// ---- page geometry of the parameter pages ------------------------------------------------------

constexpr int PAGE_ROW_Y0 = 63, PAGE_ROW_PITCH = 24;
inline int page_row_y(int row) { return PAGE_ROW_Y0 + PAGE_ROW_PITCH * (row - 1); }
// Columns of a row of the five fault pages and the results page (6).
int16_t fault_page_columns(int16_t page, int16_t row);
int16_t fault_page_column_count();
void adjust_fault_page_move(int16_t direction);
// The right edge of field 1 of a row on a page (186, 226 or 286 for a wide field).
int field1_right_edge(int16_t page, int16_t row);
Rect page_field_rect(int16_t page, int16_t row, int16_t column);
// Row pieces: the label button, a value field, drawn normal or dim.
void draw_row_label(int row, const char* label, bool live);
void draw_row_field(int row, int x1, int x2, const char* text, int colour);

// ---- rows of the five fault pages ---------------------------------------------------------------

// A row of a fault page: numbers, a two-way toggle, a picker, a picker with a number
// (the conversion time), a derived value shown only, an input name shown only.
enum FaultRowKind {
  FAULT_ROW_NUMBERS,
  FAULT_ROW_TOGGLE,
  FAULT_ROW_PICK,
  FAULT_ROW_PICK_NUMBER,
  FAULT_ROW_DERIVED,
  FAULT_ROW_NAME,
};

// What an edit of a row does besides storing the value.
enum FaultRowEffect {
  FAULT_EFFECT_NONE,
  FAULT_EFFECT_COPY_ZL,
  FAULT_EFFECT_COPY_TYPE,
  FAULT_EFFECT_COPY_DIRECTION,
  FAULT_EFFECT_COPY_QUANTITIES,
  FAULT_EFFECT_REDRAW,
  FAULT_EFFECT_CONVERSION,
  FAULT_EFFECT_REFERENCE,
  FAULT_EFFECT_CONTACT,
  FAULT_EFFECT_START_MODE,
  FAULT_EFFECT_SYNC_REDRAW,
};

struct FaultNumber {
  float* value;
  float lower, upper;
  const char* format;
};
constexpr FaultNumber NO_FAULT_NUMBER{nullptr, 0, 0, nullptr};

struct FaultPageRow {
  const char* label;
  FaultRowKind kind;
  FaultNumber n1, n2;   // numbers (n2.value null: one value)
  int16_t* choice;      // toggles and pickers
  const char* const* names;
  int16_t count;   // choices; the input of a name row
  const char* title;
  int16_t picker_x2;
  bool blue_second;   // a two-way value is blue in its second state
  bool (*live)();
  FaultRowEffect effect;
};

FaultPageRow fault_numbers(const char* label, FaultNumber a, FaultNumber b, bool (*live)(),
                           FaultRowEffect e);
FaultPageRow fault_toggle(const char* label, int16_t* v, const char* const* names, bool blue,
                          bool (*live)(), FaultRowEffect e);
FaultPageRow fault_picker(const char* label, int16_t* v, const char* const* names, int16_t count,
                          const char* title, int16_t x2, bool (*live)(), FaultRowEffect e);
// A row that shows the name of input `input` (0 a, 1 b, 2 c, 3 r).
FaultPageRow fault_name_row(const char* label, int16_t input);

// Live conditions the programs' own rows use.
bool fault_row_always();
bool fault_start_by_hand();

// The rows the programs of the family share: page 1 (fault), page 2 (fault, the closing
// angle live by `closing_angle_live`), page 3 (conversion), the contacts A, B, C, R and
// the output rows of page 4 (the delay from `delay_lower` to 20 s), and page 5 (model,
// Ux and synchronising voltage; Kx/Ks real parts in `real_format`, the rated voltage
// edit with `rated_voltage_effect`).
std::span<const FaultPageRow> fault_page1_rows();
std::array<FaultPageRow, 10> fault_page2_rows(bool (*closing_angle_live)());
std::span<const FaultPageRow> fault_page3_rows();
std::array<FaultPageRow, 4> fault_contact_rows();
std::array<FaultPageRow, 2> fault_output_rows(float delay_lower);
std::array<FaultPageRow, 8> fault_model_rows(const char* real_format,
                                             FaultRowEffect rated_voltage_effect);

// The rows of a program's five fault pages (1..5). What else differs in their handling
// is in the program's description (StatePanelProgram).
struct FaultPages {
  std::array<std::span<const FaultPageRow>, 6> pages;
};

const FaultPageRow* fault_page_row(const FaultPages& pages, int16_t page, int16_t row);
int fault_page_rows(const FaultPages& pages, int16_t page);
// The rows of a fault page and the notes below them (pages 2, 3 and 5).
void draw_fault_page_rows(const FaultPages& pages, int16_t page);
// Edits the field at (row, column) of a fault page and does the row's effect.
void edit_fault_page_field(const FaultPages& pages, int16_t page, int16_t row, int16_t column);
// The mouse on the fields of a page: puts the field focus there when `act`; 1 on a field.
int16_t hit_page_field_grid(int16_t page, int16_t rows, int16_t (*columns)(int16_t, int16_t),
                            Rect (*rect)(int16_t, int16_t, int16_t),
                            void (*place_focus)(int16_t, int16_t, int16_t), int16_t act);
// The mouse on the fields of the fault page in view (pages 1..5, fields placed by `rect`,
// the focus put by program_hooks.place_field_focus); 0 on any other page.
int16_t hit_fault_page_field(const FaultPages& pages, Rect (*rect)(int16_t, int16_t, int16_t),
                             int16_t act);
// Enter on a field: the settings count as changed; in panel mode `edit_state_cell`, else
// the focused field of the fault page in view.
void edit_fault_page_or_state_cell(const FaultPages& pages, void (*edit_state_cell)());
// A typed-in state of the panel (state 1 with an arbitrary fault, state 2 with an
// arbitrary conversion): edits the focused cell, derives Ux and the copied states.
void edit_typed_state_cell();
// The results rows: a label, an etched line and the time (ms or " ------") per row; the
// rows from `indented_first` to `indented_last` set in and black, the others red.
void draw_scheme_result_rows(const char* const* labels, const float* values, int count,
                             int indented_first, int indented_last);

// ---- menu bar and hit tests ---------------------------------------------------------------------

constexpr int MENU_Y1 = 428, MENU_Y2 = 447;
// The menu bar of `items` buttons: items - 2 of them from x 5 at a pitch of 55, the last
// two at 510 and 575. A button's place; the focus on item focus_column (wrapped round
// 1..items); a click there, which puts the focus on the item (`place_menu_focus`).
Rect menu_bar_button_rect(int16_t items, int item);
void place_menu_bar_focus(int16_t items);
int16_t hit_menu_bar_button(int16_t act, int16_t items, void (*place_menu_focus)());
Rect menu_button_rect(int item);
void place_menu_focus_of_nine();
void next_page_of_five();
// PgUp (-1) and PgDn (+1) over the setting pages: the previous page, or the program's
// next_page.
void step_setting_page(int delta);
int16_t hit_menu_button_of_nine(int16_t act);
int16_t hit_lamps_and_state_arrows(int16_t act);
// A state panel of `rows` rows of three cells (label, magnitude, angle) from y 68 at a
// pitch of 24: a cell's place, and a click on a cell, which puts the focus there.
Rect panel_cell_rect(int row, int column);
int16_t hit_panel_cell_of(int16_t act, int rows);
int16_t hit_panel_cell_of_seven(int16_t act);
// Panel mode on the first cell (Tab and the Tab button).
void enter_panel_focus();

// The menu bar of a state-panel program: items 1..setting_pages open the setting pages,
// then the results page, the reports, the test, and leaving (or ending the running test).
// Enter or a click on the menu item in focus, by the installed description (what the
// programs' activate_menu_item hooks call).
void activate_state_panel_menu_item();

// ---- keys and main loop -------------------------------------------------------------------------

// Where the main loop last saw the pointer.
extern int remembered_pointer_x, remembered_pointer_y;

// Panel focus moves over the seven rows and three columns of the state panel.
void move_panel_row_of_seven(int delta);
void move_panel_column_of_seven(int delta);
void handle_state_panel_key(int key);
// The pointer part of a main-loop pass: hover when the pointer moved from where the loop
// last saw it, one click per press, the wait for the buttons' release.
void follow_pointer_and_clicks(int* remembered_x, int* remembered_y);
// One pass of the main loop: clock, inputs, lamps, pointer, clicks, keys.
void state_panel_main_pass();
// Esc in the menu bar: the leave question with the program's saves (ask_leave_and_save).
void ask_leave_state_panel_program();

// ---- start-up -------------------------------------------------------------------------------------

// Finds the test set's parallel port (without one the program ends with `exit_code`),
// opens the font file and the graphics screen, sets the palette and starts the pointer.
void open_test_set_and_screen(int exit_code);
// The focus on the first menu item (program_hooks.place_menu_focus), the hand pointer at
// its home place (also where the main loop last saw it) and the input lamps as shown.
void home_menu_focus_and_pointer(int* remembered_x, int* remembered_y);
// Before the first screen: no leave asked, no test running, the outputs open, page 1, and
// every input open as read, as shown and in the snapshot.
void clear_start_up_state();
// The results and the input tracks of a run, not measured.
void clear_trip_results_and_tracks();

// ---- the description of a state-panel program --------------------------------------------------

struct ReportNames;

// Everything in which a program of the family differs from the others, in one place: the
// frame's part (program_hooks, help file, lamps) and what the family's routines ask of the
// program. Each program has one, filled with named fields; run_state_panel_program
// installs it and runs the program. The family's routines read the installed one.
struct StatePanelProgram {
  ProgramDescription frame;

  // The test: F9, the menu item, the running lamp start it; Esc, the menu item, the
  // running lamp, a stop request and the end state end it.
  void (*start_test)();
  void (*end_test)();
  // The question of run_test_loop when the end state is reached (null: the stop
  // question "确认是否结束试验？").
  const char* end_state_question = nullptr;

  // Start-up: the parameter file (true when it held every line), the program's own
  // start-up after the run states (null: none), the results cleared, the input enables
  // (also after an edit of the contact rows).
  bool (*load_parameters)();
  void (*after_run_states)() = nullptr;
  void (*clear_results)();
  void (*update_input_enables)();

  // Leaving (Esc in the menu bar, the last menu item) offers the saves of the parameter
  // file and of unsaved results; the end of a run offers the save of its results, F10
  // saves them.
  bool (*save_parameters)();
  void (*save_results)();

  // The main screen of draw_screen_with_state_panel (title, version, menu labels; null
  // for a program that draws its own).
  const StatePanelScreen* screen;
  // The menu bar: items 1..setting_pages open the setting pages (also Left/Right in the
  // menu bar), then the results page, the reports, the test and leaving.
  int16_t setting_pages;
  const ReportNames* report_names;
  int16_t report_mode_x;   // left of the text/curve choice (0: text reports only)

  // The state panel: its states computed again and drawn after an edit of the fault
  // pages; the focus moves in panel mode (Up/Down, Left/Right).
  void (*compute_run_states)();
  void (*draw_state_panel)();
  void (*panel_row_move)(int delta);
  void (*panel_column_move)(int delta);

  // Keys outside panel mode: PgUp (-1) and PgDn (+1); a step after the clock in every
  // pass of the main loop (null: nothing).
  void (*page_key)(int delta);
  void (*each_pass)() = nullptr;

  // The fault pages: the input names of the name rows, the right edge of field 1, and
  // whether the output delay may be negative only with a start by hand.
  const std::array<char, INPUT_NAME_LENGTH + 1>* input_names;
  int (*field_right_edge)(int16_t page, int16_t row);
  bool delay_follows_start;
};

// The installed description (an empty one until a program installs its own).
extern const StatePanelProgram* state_panel_program;
// The frame's part (install_program) and the description for the family's routines.
void install_state_panel_program(const StatePanelProgram& program);
// Installs the program, then its start-up and main loop: test set and screen, parameter
// file (incomplete: offered for saving on leaving), run states, results, main screen
// (program_hooks.draw_screen), menu focus; then the main loop until the operator leaves.
// Returns the exit code.
int run_state_panel_program(const StatePanelProgram& program);

// ---- parameter file ---------------------------------------------------------------------------------

enum ParamKind : int16_t { PARAM_FLOAT, PARAM_INT, PARAM_WORD };
// One line of a parameter file: the value, its default and its range (inclusive). A
// field with `default_from` takes the value of that (earlier) field as its default.
struct ParamField {
  ParamKind kind;
  void* value;           // float*, int16_t* or char[max_length + 1]
  double lower, upper;   // range of a number (an int: also the index range)
  double default_number;
  const char* default_word;
  const void* default_from;   // float* or int16_t* of the same kind, or nullptr
  int max_length;             // words
};
inline ParamField param_float(float* v, double lower, double upper, double def) {
  return {PARAM_FLOAT, v, lower, upper, def, nullptr, nullptr, 0};
}
inline ParamField param_float_from(float* v, double lower, double upper, const float* from) {
  return {PARAM_FLOAT, v, lower, upper, 0.0, nullptr, from, 0};
}
inline ParamField param_int(int16_t* v, int lower, int upper, int def) {
  return {PARAM_INT, v, double(lower), double(upper), double(def), nullptr, nullptr, 0};
}
inline ParamField param_int_from(int16_t* v, int lower, int upper, const int16_t* from) {
  return {PARAM_INT, v, double(lower), double(upper), 0.0, nullptr, from, 0};
}
inline ParamField param_word(char* v, int max_length, const char* def) {
  return {PARAM_WORD, v, 0.0, 0.0, 0.0, def, nullptr, max_length};
}
// Reads a parameter file: every field first takes its default, then each line that is
// present and valid replaces it. Returns the number of lines that were read and valid,
// -1 when the file is missing or cannot be read.
// A field that the file has but that is not valid (or a line with a NUL byte) takes its
// default; the number of fields that took defaults from a file that is there is kept for
// tell_parameter_fallbacks.
int read_parameter_file(const char* dos_path, const ParamField* fields, int count);
// After start-up: when fields of the parameter file took their defaults, the hint line
// names the file and how many (once).
void tell_parameter_fallbacks();
// Reads one line of a text file whatever bytes it holds, the line end dropped, at most
// size - 1 bytes kept (a NUL kept as a blank, *damaged set when there was one). false at
// the end of the file.
bool read_file_line(FILE* fp, char* line, size_t size, bool* damaged = nullptr);
// Writes the fields one per line ("%f\n", "%d\n", "%s\n"). true on success.
bool write_parameter_file(const char* dos_path, const ParamField* fields, int count);
// One field's default into its value.
void apply_param_default(const ParamField& field);

// Tells the operator that a file could not be written (a yes/no box naming it).
void report_write_failure(const char* title, const char* dos_path);

// How a program's parameter file lays out the fault settings.
struct FaultFieldLayout {
  bool ux_lines;               // Ux source and synchro-check voltage after the close delay
  bool start_mode_line;        // the fault start mode after the contact modes
  double output_delay_lower;   // s, the lowest output delay
  std::span<std::array<char, INPUT_NAME_LENGTH + 1>> names;   // input names a, b, c (r)
};
// The lines of the fault settings in a parameter file, in their order, into `out` (as
// many as fit). Returns how many were put.
int fault_parameter_fields(const FaultFieldLayout& layout, std::span<ParamField> out);
// After a parameter file is read: Zl derived from Zd and the multiple, a conversion time
// from inception of at least 1 ms, and at most one of A, B, C the three-phase contact.
void fix_loaded_fault_settings();
// Writes the parameter file; a failure is told by name and leaves the changed and unsaved
// flags set, a success clears them. true on success.
bool save_parameter_fields(const char* dos_path, const ParamField* fields, int count);
// Esc: asks whether to leave and, with changed settings, whether to save them first; a
// failed save keeps the program open.
void ask_leave_and_save(bool (*save_parameters)(), void (*save_results)() = nullptr);
// On leaving with results not saved: asks whether to save them and saves them on yes;
// false when the save failed or was cancelled (the program stays open).
bool offer_unsaved_results(void (*save_results)());

// ---- the settings of a run ---------------------------------------------------------------------------
// Results belong to the run that made them: the settings a report or a curve file describes
// are those in force when the run started, whatever the operator edited since. A program
// names its settings blocks once at start-up; a run start copies them; writing a record or
// a curve file (and showing the results list) puts the run's copy in place for that time.
void keep_block_with_run(void* block, size_t size);
template <typename T>
void keep_with_run(T& settings) {
  static_assert(std::is_trivially_copyable_v<T>, "settings kept with a run are plain data");
  keep_block_with_run(&settings, sizeof settings);
}
// At the start of a run (when its results are cleared).
void copy_settings_for_run();
// While one lives, the settings blocks hold the copy of the last run's start (nothing
// changes when no run has started yet).
class RunSettingsInUse {
 public:
  RunSettingsInUse();
  ~RunSettingsInUse();
  RunSettingsInUse(const RunSettingsInUse&) = delete;
  RunSettingsInUse& operator=(const RunSettingsInUse&) = delete;

 private:
  bool swapped_;
};

// ---- reports ------------------------------------------------------------------------------------------

constexpr int REPORT_SLOTS = 10;   // 0..4 the program's reports, 5..9 the common ones
constexpr int PROGRAM_REPORT_SLOTS = 5;
constexpr int DEVICE_NUMBER_LENGTH = 15;

struct ReportNames {
  const char* program_report;       // "REPORT\\qa-ws-%1d.rpt"
  const char* waveform;             // "REPORT\\qa-ws-%1d.dfg"
  const char* const* picker_rows;   // REPORT_SLOTS rows: the program's, then the common
  const char* test_name;            // "整组试验", after "测试菜单："
  const char* viewer_program;       // "plyr"
};

extern int16_t report_slot;
extern char device_number[DEVICE_NUMBER_LENGTH + 1];

// The path of a report slot (program or common report).
void report_path(const ReportNames& names, int slot, char* path, size_t size);
void waveform_path(const ReportNames& names, int slot, char* path, size_t size);
bool dos_file_exists(const char* dos_path);
// Makes sure REPORT exists below the working directory.
void ensure_report_directory();

// The choice before a report is written: device number, slot, overwrite or append.
struct ReportTarget {
  bool chosen;   // false: the operator cancelled at the device number
  int slot;
  bool append;
  char path[64];
  bool waveform_only;   // the report was saved, its curve file was not: only that is left
};
// Asks for the device number, the slot and overwrite or append; with a curve file of the
// last save still missing, asks nothing and gives a target for that file alone.
ReportTarget choose_report_target(const ReportNames& names);
// A report was written but its curve file was not (the save of the same results writes
// only that file). A new run's results forget it.
extern char pending_waveform[64];
bool waveform_pending();
void forget_pending_waveform();
// Writes the missing curve file, telling a failure by name; false when none is missing.
bool save_pending_waveform(bool (*write_waveform)(const char*));
// Opens the report ("a+" to append, "w+" with the title lines otherwise) and writes the
// record header with the current date and time. nullptr when it cannot be opened.
// `title_line_break`: the title line ends with a line break of its own before the empty
// line that follows it (the distance report has three empty lines after its title, the
// other reports two).
FILE* open_report(const ReportTarget& target, const char* test_name, bool title_line_break = false);
// Closes a report or curve file; false when anything written was lost.
bool close_checked(FILE* f);
// The curve file of a whole-scheme run for the waveform display (settings, the output
// sets of the states, inception, DC offsets, results and input tracks). true on success.
bool write_scheme_waveform_file(const char* dos_path);
// Writes one report record to a chosen target; a failure is told by name and the results
// stay unsaved. After the record the parameter file is saved and, for one of the
// program's own slots and with a `write_waveform` (null: none), the curve file written (a
// failure told by name, the results kept unsaved).
void save_report_to_target(const ReportTarget& target, const ReportNames& names,
                           void (*write_record)(FILE*), bool (*save_parameters)(),
                           bool (*write_waveform)(const char*));

void view_text_report(const ReportNames& names);
void view_report_waveform(const ReportNames& names);

// Lines of a report record: the name of a fault type ("" when out of range), a rule of 37
// signs, a time cell ("--------" when not measured), and the settings of the fault, its
// DC offset, model and conversion (the closing angle told as set by r when the fault
// starts by r).
const char* fault_type_name(int16_t type);
void write_report_rule(FILE* fp);
void write_report_time_cell(FILE* fp, float ms);
// The heading of a report's table of trip times (the short-circuit impedance, the fault
// type, then the five times), and the five time cells of a row with the line's end.
void write_trip_table_heading(FILE* fp);
void write_trip_time_cells(FILE* fp, const TripResults& results);
void write_fault_settings_lines(FILE* fp);

// Formatting of times in the reports and on the results page.
float reclose_delay_ms();       // NOT_MEASURED without a reclose
float post_acceleration_ms();   // NOT_MEASURED without a permanent trip
