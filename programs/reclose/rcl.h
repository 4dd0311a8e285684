// The multi-shot reclosing test qa-rcl: the whole-scheme sequence (load, fault, trips,
// reclose) that goes on after the first reclose, shot after shot, until the time limit
// or the operator ends it.
//
// The program is built on the state-panel family of the whole-scheme test (scheme.h):
// its settings are the family's `scheme_settings` (the fault always starts by hand at
// the closing angle, so `contacts.start_mode` stays START_MANUAL), its run states the
// family's `state_table`, and the first shot goes into the family's `trip_results`.
#pragma once

#include <array>
#include <cstdio>

#include "satsync.h"
#include "scheme.h"

// ---- shots --------------------------------------------------------------------------------

constexpr int SHOT_ENTRIES = 11;   // entry k: shot k + 2
constexpr int SHOTS_SHOWN = 10;    // results pages and report: shots 1..10
constexpr int16_t SHOT_INDEX_MAX = 10;

enum ShotColumn : int { SHOT_TRIP_A = 0, SHOT_TRIP_B = 1, SHOT_TRIP_C = 2, SHOT_RECLOSE = 3 };

// Trip A, trip B, trip C and reclose of the later shots, ms from inception; -1000 = not seen.
struct ShotTimes {
  std::array<std::array<float, SHOT_ENTRIES>, 4> times;
};

extern ShotTimes shot_times;   // written by the timer routine during a run
extern int16_t shot_index;     // the entry the current later shot writes (0..10)

// The four times of shot n (1..12): shot 1 from trip_results, the others from shot_times.
std::array<float, 4> rcl_shot(int n);

// ---- the program ----------------------------------------------------------------------------

extern const ReportNames rcl_report_names;
extern const StatePanelScreen rcl_screen;
// Everything in which qa-rcl differs from the family.
extern const StatePanelProgram rcl_program;

int rcl_main(int argc, char** argv);
// Loads qa-rcl.crc (defaults for what is missing or invalid); true when every line was
// present and valid.
bool rcl_load_parameters();
// Writes qa-rcl.crc; on success clears params_changed and results_unsaved. A failed write
// is reported to the operator and leaves both flags as they were.
bool rcl_save_parameters();
// Clears the results of a run: the first shot, the later shots, the shot index.
void rcl_clear_results();

// Timer routine, start and end of a test.
void rcl_timer_isr();
// The state machine of one tick after the frame (t in seconds since inception, theta the
// sine phase of the tick).
void rcl_after_frame(double t, double theta);
void rcl_start_test();
void rcl_end_test();

// Pages, focus and field editing.
void rcl_draw_page();
int16_t rcl_page_row_count();
void rcl_place_field_focus(int16_t row, int16_t column, int16_t page);
void rcl_edit_field();
void rcl_edit_state_cell();
int16_t rcl_hit_page_field(int16_t act);
// The menu item in focus (the family's menu actions with this program's description).
void rcl_activate_menu_item();
// The right edge of field 1: page 4 has the wide box on the contacts A, B, C, R and the
// narrow one on the output rows; the other pages as the family's fault pages.
int rcl_field_right_edge(int16_t page, int16_t row);
// PgUp (-1) and PgDn (+1) outside panel mode: within the results pages 6..10, otherwise
// over the parameter pages.
void rcl_page_key(int delta);

// The shot report (F10 or yes to the save question at the end of a test).
void rcl_write_report();
// The record of a run, written to an open report.
void rcl_write_report_record(FILE* fp);
