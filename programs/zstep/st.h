// The Z/t step characteristic test qa-st: test items at multiples of the zone reaches,
// timed by its own timer routine (trips, reclose, no re-applied fault), the results list
// with the Z/t characteristic window and its hardcopy, the report with the curve file
// REPORT\qa-st-N.dfg that the report view draws again, the seven parameter pages and
// the parameter file qa-st.crc.
//
// The settings live in item_settings (items.h); the zone times, the permanent-fault flag
// and the trip and close delays there are not used by this test. The tested impedance of
// a result row is its fifth value (ITEM_IMPEDANCE).
#pragma once

#include <cstdio>

#include "zstep_lib.h"

constexpr int ITEM_IMPEDANCE = ITEM_PERMANENT;   // the fifth value of a Z/t result row
constexpr int STEP_PARAMETER_LINES = 90;

extern const ReportNames step_report_names;
extern const ItemScreen step_screen;

// ---- timer routine and run ----------------------------------------------------------------

// Shared with the foreground as items.h says of the item timer routine's variables.
extern float first_trip_time;   // ms since inception; negative: no trip yet
extern Shared<int16_t> reclose_armed;
void step_timer_isr();

int16_t step_check_settings();
void step_run_items();

// ---- results, curve window, report ----------------------------------------------------------

void step_draw_result_header();
void step_draw_result_rows(int16_t last_row);
void step_show_results(int16_t from_item);
void step_show_curve();

// The scales of the curve window over result rows 1..completed_items and the eight zone
// magnitudes of item_settings.
struct CurveScales {
  float zmin, zmax, tmin, tmax;
};
CurveScales step_curve_scales();
// Pixel of an impedance and a time in the plot area.
int curve_x(const CurveScales& s, float z);
int curve_y(const CurveScales& s, float t);

void step_write_report();
// The record after the header, written to an open file.
void step_write_report_record(FILE* fp);
// The curve data file of the current results; false when it could not be written.
bool step_write_curve_file(const char* dos_path);
// Loads a curve file into the zone magnitudes, completed_items and the result rows;
// false (nothing changed) when it cannot be read or is not a curve file. The device and
// time lines go into `device`/`time` (each `size` bytes).
bool step_read_curve_file(const char* dos_path, char* device, char* time, size_t size);
void step_view_report_curve();

// ---- program ------------------------------------------------------------------------------------

int step_main(int argc, char** argv);
// The program's description (installed by step_main with install_item_program).
extern const ItemFamilyProgram step_program;
void step_default_settings();
// Loads qa-st.crc (defaults for what is missing or invalid); true when every line was
// present and valid.
bool step_load_parameters();
// Writes qa-st.crc; on success clears params_changed and results_unsaved. A failed write
// is told to the operator and leaves both flags as they were.
bool step_save_parameters();

// ---- parameter pages ---------------------------------------------------------------------

extern const ItemPages step_pages;   // item_pages.h
void step_edit_field();
int16_t step_page_columns(int16_t page, int16_t row);
Rect step_field_rect(int16_t page, int16_t row, int16_t column);
