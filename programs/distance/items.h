// The item machinery of the item-based tests (distance, Z/t, zero-sequence, variation
// impedance): test items from test points and fault choices with their fault quantities
// and the Ux rule, the item timer routine, the item run engine of the distance test with
// its checks and end routine, and the item-panel screen with its menu bar and hit tests.
//
// The routines work on the globals below. What differs from one program to the next is
// the program's one description (ItemFamilyProgram, at the end of this header), installed
// at start-up by install_item_program: the frame's hooks, help file and lamps, and the
// family's hooks, texts and tables. Run variables that the whole-scheme family already has
// (fault_requested, inception_ticks, inception_ref_angle, watch_stage, breaker_event_time,
// input_snapshot, the delay counters, params_changed, results_unsaved, quit_requested) are
// those of scheme.h, so a program that carries both families has one of each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "faultcalc.h"
#include "frame.h"
#include "pc/gfx.h"
#include "scheme.h"
#include "toolkit.h"

// ---- settings ----------------------------------------------------------------------------

constexpr int ZONE_COUNT = 4;
constexpr int TEST_POINT_COUNT = 16;
constexpr int ITEM_FAULT_COUNT = 7;                              // A-E, B-E, C-E, AB, BC, CA, ABC
constexpr int MAX_ITEMS = TEST_POINT_COUNT * ITEM_FAULT_COUNT;   // 112
constexpr int ITEM_RESULT_ROWS = 115;   // rows 0..114, row n for item n (0 unused)

// A multiple of a setting with an on/off flag; only an `enabled` of exactly 1 counts.
struct TestPoint {
  float multiple;
  int16_t enabled;
};

// A selectable fault with its direction; only a `selected` of exactly 1 counts.
struct FaultChoice {
  int16_t direction;   // FaultDirection
  int16_t selected;
};

// One test: a test point (0..15) with a fault (0..6).
struct TestItem {
  int16_t point;
  int16_t fault;
};

// The values measured for one item: trips A, B, C, reclose and the latest second trip
// (in the Z/t test the tested impedance), ms since inception; NOT_MEASURED = none.
struct ItemResult {
  std::array<float, 5> values;
};
enum ItemResultValue : int {
  ITEM_TRIP_A = 0,
  ITEM_TRIP_B = 1,
  ITEM_TRIP_C = 2,
  ITEM_RECLOSE = 3,
  ITEM_PERMANENT = 4,
};

// How the Ux channel is formed.
enum ItemUxSource : int16_t {
  UX_PLUS_3U0 = 0,
  UX_MINUS_3U0 = 1,
  UX_PLUS_3U0_SQRT3 = 2,
  UX_MINUS_3U0_SQRT3 = 3,
  UX_PHASE_A = 4,
  UX_PHASE_B = 5,
  UX_PHASE_C = 6,
  UX_ARBITRARY = 7,
};
constexpr int ITEM_UX_SOURCE_COUNT = 8;

enum ItemStartMode : int16_t { ITEM_START_AUTO = 0, ITEM_START_KEY = 1 };

struct FaultControlSettings {
  int16_t start_mode;      // ItemStartMode
  int16_t permanent;       // 1 permanent, 0 transient
  int16_t pt_position;     // 0 bus side, 1 line side
  float inception_angle;   // degrees
  float prefault_time;     // s
  float time_limit;        // s of fault
  float trip_delay;        // s
  float close_delay;       // s
};

struct ZoneSettings {
  std::array<Impedance, ZONE_COUNT> phase;     // phase-phase zones I..IV
  std::array<Impedance, ZONE_COUNT> earth;     // earth zones I..IV
  std::array<float, ZONE_COUNT> phase_times;   // s
  std::array<float, ZONE_COUNT> earth_times;   // s
};

// Everything the item machinery reads. `contacts.start_mode` is not used by the item
// tests (their start mode is `control.start_mode`).
struct ItemSettings {
  ZoneSettings zones;
  std::array<float, ZONE_COUNT> zone_voltages;   // V, constant-voltage model
  std::array<float, ZONE_COUNT> zone_currents;   // A, constant-current model
  ModelSettings model;
  std::array<TestPoint, TEST_POINT_COUNT> test_points;
  std::array<FaultChoice, ITEM_FAULT_COUNT> fault_choices;
  FaultControlSettings control;
  ContactSettings contacts;
  int16_t ux_source;    // ItemUxSource
  float ux_magnitude;   // V
  float ux_angle;       // degrees
};

extern ItemSettings item_settings;
extern const char* const fault_name_table[ITEM_FAULT_COUNT];

// ---- items and output sets ------------------------------------------------------------------

extern std::array<TestItem, MAX_ITEMS + 1> test_items;   // 1..item_count
extern int16_t item_count;
extern std::array<ItemResult, ITEM_RESULT_ROWS> item_results;
extern OutputSet computed_set;
extern OutputSet prefault_set;
extern OutputSet fault_output_set;   // shared with the timer routine: see below
extern int16_t shown_item;
extern int16_t completed_items;

void build_item_list();

// Parameter-file lines the item programs have in common, appended in their file order:
// the fault control (start mode, permanent fault, PT position, inception angle,
// pre-fault time, time limit, trip and close delays) and the contacts (A, B, C, R,
// output mode, output delay).
void add_item_control_fields(std::vector<ParamField>& f, FaultControlSettings& c,
                             double time_limit_default, double delay_default);
void add_item_contact_fields(std::vector<ParamField>& f, ContactSettings& k);
// Sets every value of result rows first..last (within 1..114) to NOT_MEASURED.
void clear_item_results(int first, int last);
// True for 1..item_count.
bool item_number_valid(int n);
// The zone (0..3) of an item's point, its multiple and the impedance it tests.
int item_zone(int n);
float item_multiple(int n);
float item_impedance(int n);
bool item_is_earth_fault(int n);
void compute_zone_item_fault(int16_t n);
void compute_item_ux();
// Ux of a voltage set by the source rule (3U0 sources clamped; sources 4..6 that phase;
// 7 the entered value; any other source: `unchanged`).
Phasor item_ux_of(const PhaseSet& voltages, const Phasor& unchanged);
// The pre-fault set: the rated voltage at 0, -120 and +120 degrees and no current, its Ux
// from `compute_ux` (which forms computed_set.ux; computed_set takes the set too).
void build_balanced_prefault_set(void (*compute_ux)());
// build_balanced_prefault_set with the Ux source rule (compute_item_ux).
void build_prefault_set();
// The angle of the faulted loop's voltage in computed_set.
float item_reference_angle(int16_t fault);

// ---- the item timer routine ------------------------------------------------------------------
//
// The timer routine (the program's timer_isr: item_timer_isr, or qa-st's step_timer_isr
// on the same variables) runs from start_sample_timer in item_output_prefault_and_confirm
// until stop_item_test_output; in real time it runs on its own thread beside the
// foreground, which excludes it only between pc::disable() and pc::enable(). What the two
// share, besides the frame's port and counter globals (frame.h), and how each side keeps
// to it:
//
//   item_settings, prefault_set,   The foreground writes them only while no test runs (a
//   input_enables, item_program    run serves no page, key or panel; the run start builds
//                                  the pre-fault set before the timer starts; the
//                                  description is installed at start-up). The routine
//                                  only reads them.
//   sequence_enabled               Written by the foreground only (on after the operator
//                                  confirms the pre-fault state, off when the output
//                                  stops); the routine reads it each tick.
//   item_state                     Set to ITEM_PREFAULT by the foreground only where the
//                                  routine stores nothing in it: up to the operator's
//                                  confirmation, and at the start of each item (the last
//                                  one has reached ITEM_END). Otherwise written by the
//                                  routine only (fault start, reclose, end) while the
//                                  foreground polls it.
//   fault_requested                Set to 1 by the foreground when the item's pre-fault
//                                  time is over, cleared by the routine at the item's time
//                                  limit; the foreground clears it otherwise only before
//                                  the timer starts or where it is 0 already.
//   inception_ref_angle,           Written by the foreground at the start of each item
//   computed_set,                  (ITEM_PREFAULT, fault_requested 0), where the routine
//   fault_output_set,              neither outputs nor reads nor writes them; it does so
//   item_trip_times,               only after it has seen fault_requested at 1, which the
//   second_trip_times,             foreground stores after them, between disable and
//   watch_stage,                   enable: the CPU lock that the routine runs under
//   breaker_event_time             orders the writes before the request it sees.
//   (qa-st: first_trip_time)       From the fault start the routine
//                                  writes fault_output_set (phases opened, the reclose) and
//                                  the trip times; the foreground reads the set only
//                                  through read_fault_output_set and the trip times at the
//                                  item's end as one copy between disable and enable.
//   inception_ticks                Counted by the routine from the fault start; cleared by
//                                  the foreground before the timer starts and at an
//                                  item's start (not counted in ITEM_PREFAULT).
//   prefault_ticks,                Delay counters, stepped by the routine with
//   output_delay_ticks,            advance_delay_counter (one atomic update, so a 0 that
//   trip_delay_ticks,              the foreground stores is never undone). The foreground
//   close_delay_ticks              starts (1), reads and clears the pre-fault and output
//   (qa-st: reclose_armed)         delays; the routine starts and clears the trip and
//                                  close delays (and arms qa-st's reclose watch), which
//                                  the foreground clears only at an item's start.
//   input_snapshot                 The routine's own (taken in ITEM_PREFAULT and at each
//                                  watch stage); the foreground clears it at start-up.

enum ItemState : int16_t { ITEM_PREFAULT = 0, ITEM_FAULT = 1, ITEM_RECLOSED = 2, ITEM_END = 5 };

extern Shared<int16_t> item_state;
extern Shared<int16_t> sequence_enabled;
extern std::array<float, 4> item_trip_times;     // trips A, B, C, reclose
extern std::array<float, 3> second_trip_times;   // second trips A, B, C
extern Shared<uint32_t> prefault_ticks;

void item_timer_isr();
void open_item_phase(int phase);
// The fault-output set as the timer routine left it, read between disable and enable.
OutputSet read_fault_output_set();
// The input enables from the contact modes of item_settings (on when not off).
void update_item_input_enables();

// ---- the item run engine -----------------------------------------------------------------------

// The part of a test start after the checks: results cleared, the program's pre-fault
// set built, 3 s of zero output with the running lamp, then the pre-fault output and the
// operator's confirmation. false when the operator declined (the test is ended); true with
// the sequence enabled (and the wait pointer when `wait_pointer_for_run`).
bool item_output_prefault_and_confirm(void (*build_prefault)(), bool wait_pointer_for_run);
void dist_start_test();
int16_t dist_check_settings();
// The first item whose computed fault voltage or current lies beyond the test set's limit
// (the rated voltage unless the model is Zs constant): its hint is shown, true.
bool hint_first_item_over_limit();
void dist_run_items();
void end_item_test();
// end_item_test in its two steps: the output stopped and the timer given back; then, with
// at least one completed item, the offer to save the results.
void stop_item_test_output();
void offer_item_results_save();
// The end after the high-current limit: the output stopped, the reason told ("电流告警"),
// then the offer to save.
void end_item_test_on_high_current();
// Redraws every input lamp from the live states (no scan: safe while a test runs).
void redraw_item_input_lamps();

// ---- screen, menu bar and hit tests ----------------------------------------------------------------

// The title bar and the menu labels of a program's main screen. draw_screen_with_item_panel
// draws them with the eleven-item menu bar; a program with a shorter bar of its own uses
// the first labels and leaves the rest empty.
struct ItemScreen {
  const char* title;
  float version;
  std::array<const char*, 11> menu_labels;
};

// The lamp layout of this screen.
constexpr LampLayout ITEM_LAMP_LAYOUT = {
    .x = 325, .y_upper = 290, .y_lower = 315, .output_x = 325, .output_y = 340, .running_y = 315};

// Drawing with the pointer hidden, fill and colour given back afterwards (for the
// lifetime of the object).
struct ItemDrawScope {
  bool was_shown;
  pc::gfx::FillSettings fill;
  int colour;
  ItemDrawScope();
  ~ItemDrawScope();
  ItemDrawScope(const ItemDrawScope&) = delete;
  ItemDrawScope& operator=(const ItemDrawScope&) = delete;
};
void draw_screen_with_item_panel();
// The item-panel screen below the title and beside the menu bar: the current page, the
// item panel, the input lamps (as the timer routine read them during a test), the output
// lamps and the running lamp.
void draw_item_screen_panels();
// The status line's clock drawn afresh, its cells cleared first when `clear_cells`.
void redraw_item_status_clock(bool clear_cells);
// The item panel's seven rows (Ua, Ub, Uc, Ia, Ib, Ic and the row labelled last, each
// magnitude and angle) of `set`, and the phasor diagram's disc with its axes.
void draw_item_panel_values(const OutputSet& set, const char* const* row_labels, int diagram_x,
                            int diagram_y, int diagram_r);
void dist_draw_item_panel(int16_t n);
Rect menu_button_rect_of_eleven(int item);
void place_menu_focus_of_eleven();
void next_page_of_seven();
int16_t hit_menu_button_of_eleven(int16_t act);
int16_t hit_lamps_and_item_arrows(int16_t act);
void draw_item_result_header();
// The results table's rows ending with `last` (at most `row_limit`): the band cleared with
// its lines, then for each item on the list its number, the program's columns
// (`item_columns`, at the row's top y), the fault, the five values or dashes, and the
// zone or stage that `judge` finds (null or 0: none). Nothing before an item is completed.
void draw_item_result_rows(int16_t last, int16_t row_limit, void (*item_columns)(int16_t n, int y),
                           int (*judge)(int16_t n));
// The item panel for shown_item through the program's draw_item_panel.
void redraw_item_panel();
// shown_item one up or down (not below 1, not above item_count); the panel is redrawn
// when the item is on the list.
void step_shown_item(int delta);

// ---- the main loop -------------------------------------------------------------------------------

// One pass of the main loop: clock, inputs and their lamps, the pointer's hover and click
// (the frame's track_mouse_hover and dispatch_mouse_click), then every waiting key.
void item_main_loop_pass(void (*handle_key)(int key));
// The hand pointer at (30, 440), then passes until quit_requested; closes the graphics.
void item_run_main_loop(void (*handle_key)(int key));

// ---- keys and menu actions ----------------------------------------------------------------------

// The stop request of a running test (Esc, the leave item): asks, then end_item_test.
void end_item_test_on_request();
// A key of the main loop: Enter, Esc, F1, F9, F10, the arrows (the shown item or the
// menu focus in the menu bar, the field focus on a page), PgUp and PgDn.
void item_handle_key(int key);
// The menu item under the focus: a page opens (or takes the field focus), then results,
// report, start and leave.
void item_activate_menu_item();
// Esc in the menu bar and the leave item: the parameter file and unsaved results offered
// for saving (the program's save_parameters and write_report), then the program ends.
void item_ask_leave();
// After a parameter file is read, only the first of A, B, C that is the three-phase trip
// contact stays so, the others go off. true when a contact was changed.
bool keep_one_three_phase_contact(ContactSettings& contacts);
// The rest of a program's start-up once its parameters and items are in place: the first
// item shown, no item completed, no test, outputs off, page 1, the inputs off, then the
// program's input enables, the tick period, its main screen, the menu focus on the first
// item and the main loop (item_run_main_loop with item_handle_key) until the operator
// leaves.
void item_start_main_loop();

// ---- text reports --------------------------------------------------------------------------------

// The rule of 38 box lines that frames a report's results table.
void write_item_report_rule(FILE* fp);
// The selected ones of the first `fault_count` faults with their directions
// ("     故障选择：..."), an empty line when none is selected.
void write_item_fault_choices(FILE* fp, int fault_count);
// The calculation model of the distance tests: Zs, or the zone voltages or currents.
void write_item_model_lines(FILE* fp);
// The results table: rule, `header`, rule, a row per completed item (the program's
// columns, the fault, the five values or dashes), rule and two empty lines.
void write_item_result_table(FILE* fp, const char* header,
                             void (*item_columns)(FILE* fp, int16_t n));
// What differs in a program's report save (item_write_report) and text view.
struct ItemReport {
  const ReportNames* names;
  const char* overwrite_hint;       // the hint while asking to overwrite or append
  bool esc_keeps_slot;              // Esc at the picker: the slot last saved (or 0)
  bool long_beep_while_running;     // the beep before the question: long in a test
  void (*write_record)(FILE* fp);   // the record after the header
  bool title_line_break;            // an empty line more after the title (open_report)
};
// The program's report: the device number, the slot, overwrite or append, the header and
// the record; a failed write is told by name and leaves the results unsaved; then the
// parameter file (the program's save_parameters).
void item_write_report();
// The program's text report viewed (its report names).
void item_view_text_report();

// ---- the modal results list ----------------------------------------------------------------------

// The list from row `first` until Esc, with the menu focus on the results item (the one
// after the pages): up and down by a row, page up and down by ten, by key or by its
// buttons (the program's result_list_buttons), the program's result header and rows; then
// the program's screen again.
void item_show_result_list(int16_t first);
// The labels of the list's five buttons most programs use.
extern const char* const item_result_list_buttons[5];

// ---- the program's description ---------------------------------------------------------------

struct ItemPages;

// Everything in which one program of the item family differs from the others, in one
// place: one const description per program, filled with named fields and installed by
// install_item_program at start-up. A hook left null is skipped unless its comment names
// what stands in for it.
struct ItemFamilyProgram {
  // The frame's hooks (screen, pages, menu bar, hit tests, timer routine), help file and
  // lamps. Left out, draw_page, activate_menu_item, page_column_count, place_field_focus,
  // hit_page_field and hit_panel_button are the family's (draw_item_page,
  // item_activate_menu_item, count_item_page_columns, place_item_field_focus,
  // hit_item_page_field, hit_lamps_and_item_arrows), which work on `pages`.
  ProgramDescription frame;

  // ---- screen and menu bar
  // Title, version and menu labels of the main screen (draw_screen_with_item_panel, or the
  // program's own draw_screen).
  const ItemScreen* screen;
  void (*draw_item_panel)(int16_t item);   // the item panel, for the shown item
  // The parameter pages (item_pages.h): the page routines of the family draw, edit and
  // hit-test them, and menu items 1..page_count open them; then come results, report,
  // start and leave.
  const ItemPages* pages;
  void (*start_test)();                  // F9, the start item, the running lamp
  void (*show_results)(int16_t first);   // the results item, the list after a run
  const char* no_results_hint;           // the results item without any
  void (*view_report)();                 // the report item
  void (*write_report)();                // F10, the save after a test and on leaving
  bool (*save_parameters)();             // on leaving, and after a report is written
  void (*update_input_enables)();        // the input enables at start-up

  // ---- results
  void (*draw_result_header)();             // the empty results table (run and list)
  void (*draw_result_rows)(int16_t last);   // result rows ending with `last`
  // The five buttons of item_show_result_list: up, down, page up, page down, Esc.
  const char* const* result_list_buttons = nullptr;
  ItemReport report = {};   // item_write_report and item_view_text_report

  // ---- the run
  void (*open_phase)(int phase);   // a tripped phase (null: open_item_phase)
  // Item n into computed_set (null: compute_zone_item_fault), the hint line while it runs
  // (null: the distance test's).
  void (*compute_item_fault)(int16_t n) = nullptr;
  void (*show_item_hint)(int16_t n) = nullptr;
  // A current of exactly HIGH_CURRENT_LEVEL already counts as high (the timer routine's
  // high-current seconds and the run loop's guard); false: only a current above it.
  bool high_current_at_level = false;

  // ---- start_item_test and draw_item_panel (zstep_lib)
  // Nonzero refuses the start; the check has written its reason on the hint line.
  int16_t (*check_settings)() = nullptr;
  // Plays the items; always ends the test itself (end_item_test) before it returns (null:
  // the test ends at once).
  void (*run_items)() = nullptr;
  // The panel title of item n (on the list) into `title` (`size` bytes); null:
  // step_panel_title.
  void (*format_panel_title)(int16_t n, char* title, size_t size) = nullptr;
};

// The installed description (an empty one until a program installs its own).
extern const ItemFamilyProgram* item_program;
// The frame's part (install_program, with the family's hooks where the program gives
// none), then the family's.
void install_item_program(const ItemFamilyProgram& program);
