// The whole-scheme test program qa-ws: its own routines besides the family's (scheme.h).
#pragma once

#include "scheme.h"

extern const ReportNames ws_report_names;
extern const StatePanelScreen ws_screen;
// Everything in which qa-ws differs from the family.
extern const StatePanelProgram ws_program;

int ws_main(int argc, char** argv);
// Loads qa-ws.crc (defaults for what is missing or invalid); true when every line was
// present and valid.
bool ws_load_parameters();
// Writes qa-ws.crc; on success clears params_changed and results_unsaved. A failed write
// is reported to the operator and leaves both flags as they were.
bool ws_save_parameters();
// The input enables of the contact settings (at start-up and after a contact edit).
void ws_update_input_enables();
// The program's description installed (without running it).

void ws_timer_isr();
void ws_start_test();
void ws_end_test();

void ws_draw_page();
int16_t ws_page_row_count();
void ws_place_field_focus(int16_t row, int16_t column, int16_t page);
void ws_edit_field();
void ws_edit_phasor();

// The menu item in focus (the family's menu actions with this program's description).
void ws_activate_menu_item();

int16_t ws_hit_page_field(int16_t act);

void ws_save_results();
// The record and the curve file, written to open files (for tests and the save).
void ws_write_report_record(FILE* fp);
bool ws_write_waveform_file(const char* dos_path);
