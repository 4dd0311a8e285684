// qa-swg, the power swing test: a two-source system whose power angle swings, seen at
// the relay point K, with an optional fault during the swing. The settings and model,
// the timer routine, the run, the screen, the pages and the program's hooks.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "faultcalc.h"
#include "frame.h"
#include "scheme.h"   // TripResults, ContactMode, the report and parameter-file routines
#include "swing_lib.h"
#include "toolkit.h"

// ---- settings (the parameter file's order) ----------------------------------------------

enum SwingMode : int16_t { SWING_ROTATING = 0, SWING_SWINGING = 1 };
constexpr int SWING_FAULT_TYPES = 10;

struct SwingSettings {
  Impedance zm;         // source M
  Impedance zl;         // line
  Impedance zn;         // source N
  float en;             // V, EMF of source N at 0 degrees
  float rho;            // Em / En
  int16_t swing_mode;   // SwingMode
  float start_angle;    // deg
  float end_angle;      // deg, turning angle of the swinging mode
  float ts;             // s, swing period
  float frequency;      // Hz
  int16_t fault_on;
  float fault_time;                      // s from the swing start
  int16_t fault_type;                    // 0..9
  Impedance zkf;                         // K to the fault point
  Complex k;                             // zero-sequence compensation
  float time_limit;                      // s from the swing start
  float trip_delay;                      // s
  float close_delay;                     // s
  std::array<int16_t, 4> contact_mode;   // A, B, C: ContactMode; R: 0 off, 1 reclose
  int16_t output_mode;                   // 0 outputs open at the fault, 1 they close
};
extern SwingSettings swing_settings;

// ---- model --------------------------------------------------------------------------------

struct SwingSets {
  PhaseSet currents;
  PhaseSet voltages;
};
extern SwingSets live_sets;   // written by the timer routine during a run
extern SwingSets fault_sets;
extern SwingSets k_point_sets;
extern SwingSets preswing_sets;
extern Complex zm_rect, zln, zsum;
extern Phasor uk0, ik0;
extern float uk_min, uk_max, ik_min, ik_max;

void swing_sum_impedances();
void swing_compute_preswing();
void swing_k_point_at_angle(float delta);
void swing_compute_fault();
// The angle range of the settings: lower, upper and the degrees covered per period.
void swing_angle_range(double* lower, double* upper, double* degrees_per_period);
// The power angle at the fault instant (within its swing period).
double swing_fault_angle();
// The time into its swing period at which the fault falls, s.
double swing_fault_offset();
// The impedance seen at K for power angle delta (En taken as 1 at 0 degrees).
Complex swing_impedance_at(double delta);

// ---- timer routine and run ------------------------------------------------------------------
//
// What swing_timer_isr and the foreground share, besides the frame's counters and input
// states. The routine runs on its own thread in this virtual PC, under the CPU lock, so
// never inside the foreground's pc::disable() .. pc::enable(). It moves the swing on and
// watches the contacts only from the swing start (swing_state past SWING_PRESWING); what
// the foreground sets while the pre-swing set plays is not touched by the routine then.
//
//   live_sets       Written by the routine (every swing step, the fault, an opened phase,
//                   the end). The foreground sets it to the pre-swing set before the timer
//                   starts and reads it only whole, between disable and enable
//                   (read_live_sets).
//   swing_state     Moved on by the routine from the swing start (fault, reclose, end).
//                   The foreground sets SWING_PRESWING before the timer starts and while
//                   the output is disabled, and SWING_SWINGING_STATE at the zero crossing
//                   of the swing start. A single 16-bit access each way.
//   swing_ticks     Counted by the routine from the swing start; cleared by the foreground
//                   before the timer starts and read once when the operator stops the run.
//   power_angle, angle_direction  The routine's own from the swing start; the foreground
//                   sets them (and angle_lower, angle_upper, angle_step, which the routine
//                   only reads) before the timer starts and again before the swing start.
//   trip_results    The trip and reclose times, stamped by the routine; cleared by the
//                   foreground before the timer starts and read by it only once the timer
//                   has stopped (the run's end, the results page, the report).
//   trip_delay_ticks, close_delay_ticks  Started, advanced and stopped by the routine
//                   (advance_delay_counter); cleared by the foreground before the timer
//                   starts.
//   watch_stage, breaker_event_time, input_snapshot  The routine's own during the swing.
//                   The foreground sets them before the timer starts; the snapshot once more
//                   while the pre-swing set plays, after the operator's yes.
//   k_point_sets    Computed by the routine at each swing step (swing_k_point_at_angle);
//                   the foreground computes with it (the swing's range, the waveform panel)
//                   only while no test runs.
//   swing_settings, fault_sets, input_enables  Read by the routine; the foreground changes
//                   them only while no test runs, with the sample timer stopped.

enum SwingRunState : int16_t {
  SWING_PRESWING = 0,
  SWING_SWINGING_STATE = 1,
  SWING_FAULT = 2,
  SWING_RECLOSED = 3,
  SWING_RECLOSED_FAULT = 4,
  SWING_END = 5,
};
extern Shared<int16_t> swing_state;
extern double power_angle, angle_lower, angle_upper, angle_step;
extern int16_t angle_direction;
extern Shared<uint32_t> swing_ticks;

void swing_timer_isr();
void swing_open_phase(int phase);
SwingSets read_live_sets();

int16_t swing_check_settings();
void swing_start_test();
void swing_run_test();
void swing_end_test();
void swing_update_input_enables();

// ---- screen, pages, menu --------------------------------------------------------------------

extern int16_t display_mode;   // 0 ABC, 1-3 one phase, 4 impedance locus
extern const char* const swing_fault_names[SWING_FAULT_TYPES];
extern const char* const display_mode_names[5];

void swing_draw_screen();
void swing_draw_system_diagram(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void swing_draw_waveform_area();
void swing_draw_waveform_panel(int16_t which);

void swing_draw_page();
void swing_edit_field();
void swing_pick_display_mode();

void swing_activate_menu_item();
void swing_place_menu_focus();
void swing_adjust_field_move(int16_t direction);
int16_t swing_page_row_count();
int16_t swing_page_column_count();
void swing_place_field_focus(int16_t row, int16_t column, int16_t page);
int16_t swing_hit_page_field(int16_t act);
int16_t swing_hit_menu_button(int16_t act);
Rect swing_menu_rect(int item);
Rect swing_field_rect(int16_t page, int16_t row, int16_t column);

// ---- program ---------------------------------------------------------------------------------

extern const ReportNames swing_report_names;
int swing_main(int argc, char** argv);
bool swing_load_parameters();
bool swing_save_parameters();
void swing_ask_leave();
void swing_write_report();
void swing_write_report_record(FILE* fp);
