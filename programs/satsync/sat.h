// The GPS-synchronised end-to-end test program qa-sat: its own routines besides the
// state-panel family (scheme.h) and the receiver and menu routines it shares (satsync.h).
#pragma once

#include "satsync.h"

extern const ReportNames sat_report_names;
// Everything in which qa-sat differs from the family.
extern const StatePanelProgram sat_program;
// Names of the inputs a, b, c, r (kept in the parameter file, not edited here).
extern std::array<std::array<char, INPUT_NAME_LENGTH + 1>, 4> sat_input_names;

int sat_main(int argc, char** argv);
// Loads qa-sat.crc (defaults for what is missing or invalid); true when every line was
// present and valid.
bool sat_load_parameters();
// Writes qa-sat.crc; on success clears params_changed and results_unsaved. A failed write
// is reported to the operator and leaves both flags as they were.
bool sat_save_parameters();
void sat_draw_screen();
// The keeper of the trigger time with the redraw of its fields on page 6.
void sat_keep_trigger_time();
// Time synchronisation from page 6 (the receiver's message sets the DOS clock).
int sat_sync_time();

void sat_timer_isr();
int16_t sat_check_before_test();
void sat_start_test();
void sat_end_test();

void sat_compute_state(int16_t state);
void sat_draw_state_panel();
void sat_edit_state_cell();

void sat_draw_page();
void sat_draw_trigger_fields();
int16_t sat_page_row_count();
int16_t sat_page_column_count();
void sat_place_field_focus(int16_t row, int16_t column, int16_t page);
void sat_adjust_field_move(int16_t direction);
void sat_edit_field();
int16_t sat_hit_page_field(int16_t act);
int16_t sat_hit_panel_button(int16_t act);
// The menu item in focus (the family's menu actions with this program's description).
void sat_activate_menu_item();

void sat_write_report();
// The record and the curve file, written to open files / a path.
void sat_write_report_record(FILE* fp);
bool sat_write_waveform_file(const char* dos_path);
