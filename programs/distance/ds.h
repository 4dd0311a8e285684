// The distance protection setting verification program qa-ds: its own routines besides
// the item machinery (items.h).
#pragma once

#include <cstdio>

#include "items.h"

extern const ReportNames dist_report_names;
extern const ItemScreen dist_screen;

int dist_main(int argc, char** argv);
// The program's description (installed by dist_main with install_item_program).
extern const ItemFamilyProgram dist_program;
// The built-in defaults of every setting.
void dist_default_settings();
// Loads qa-ds.crc (defaults for what is missing or invalid); true when every line was
// present and valid.
bool dist_load_parameters();
// Writes qa-ds.crc; on success clears params_changed and results_unsaved. A failed write
// is reported to the operator and leaves both flags as they were.
bool dist_save_parameters();

// Parameter pages (item_pages.h).
extern const ItemPages dist_pages;
int16_t dist_page_row_count();
void dist_edit_field();
// Columns of a row of a page (the focus grid).
int16_t dist_page_columns(int16_t page, int16_t row);
Rect dist_field_rect(int16_t page, int16_t row, int16_t column);

// Results list and report.
void dist_draw_result_rows(int16_t last);
// The zone (1..4) a row's trips fall into, 0 when no trip phase has a value.
int dist_judged_zone(int16_t n);
// The record after the header, written to an open file (for tests and the save).
void dist_write_report_record(FILE* fp);
