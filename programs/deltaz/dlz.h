// The power-frequency variation impedance relay verification program qa-dlz: its
// settings, the test items from its operating formula, the run on the item machinery
// (items.h), the item panel, results list and report, the screen, pages and parameter
// file.
//
// The settings that the item machinery reads (check points, fault choices, fault control,
// contacts, rated voltage and frequency) live in item_settings: the check points are its
// test points 0..3 (4..15 stay off), the rated voltage Un is model.rated_voltage. The
// element's own values are in deltaz_settings.
#pragma once

#include <cstdio>

#include "items.h"

constexpr int DELTAZ_POINT_COUNT = 4;
constexpr int DELTAZ_MAX_ITEMS = DELTAZ_POINT_COUNT * ITEM_FAULT_COUNT;   // 28
constexpr int DELTAZ_PARAMETER_LINES = 43;

struct DeltaZSettings {
  Impedance dzset;   // setting of the element
  float k;           // zero-sequence compensation factor, real
  float reserved;    // kept in the file, not used
  float current;     // test current I, A
};

extern DeltaZSettings deltaz_settings;
extern float deltaz_ucalc;   // Up or Upp of the last computed item, V
extern const ReportNames deltaz_report_names;
extern const ItemScreen deltaz_screen;   // its eight-item menu bar

// ---- formulas and items -------------------------------------------------------------------

void deltaz_default_settings();
// Rebuilds the item list from the check points that are on and the selected faults
// (check point first, fault second) and clears every result row.
void deltaz_build_item_list();
// The computed set and deltaz_ucalc of item n (1-based); the pre-fault set when n is not
// on the list.
void deltaz_compute_item_fault(int16_t n);
// Ux of the computed set := the vector sum of its three voltages.
void deltaz_compute_3u0();
// The vector sum of three phase voltages.
Phasor deltaz_3u0_of(const PhaseSet& voltages);
// Un at 0, -120, +120 with zero currents; computed set := it, its Ux the 3U0.
void deltaz_build_prefault_set();
// The check point m of item n.
float deltaz_item_m(int16_t n);

// ---- run -------------------------------------------------------------------------------------

void deltaz_start_test();
// 0 usable, 1 all trip contacts off, 2 an item out of range (the hint says which).
int16_t deltaz_check_settings();
void deltaz_open_phase(int phase);
void deltaz_show_item_hint(int16_t n);

// ---- item panel, results, report ------------------------------------------------------------

void deltaz_draw_item_panel(int16_t n);
void deltaz_draw_result_rows(int16_t last);
// The record after the header, written to an open file.
void deltaz_write_report_record(FILE* fp);

// ---- start-up, screen, parameter file -----------------------------------------------------------

int deltaz_main(int argc, char** argv);
void deltaz_draw_screen();
// Loads qa-dlz.crc (defaults first, a failing value takes its default); true when every
// line was present and valid.
bool deltaz_load_parameters();
// Writes qa-dlz.crc; on success clears params_changed and results_unsaved. A failed
// write is told to the operator and leaves both flags set.
bool deltaz_save_parameters();

// ---- pages, menu bar, hit tests -------------------------------------------------------------------

extern const ItemPages deltaz_pages;   // item_pages.h
void deltaz_place_menu_focus();
Rect deltaz_menu_button_rect(int item);
void deltaz_draw_menu_bar();
void deltaz_adjust_field_move(int16_t move);
int16_t deltaz_page_row_count();
int16_t deltaz_page_columns(int16_t page, int16_t row);
Rect deltaz_field_rect(int16_t page, int16_t row, int16_t column);
void deltaz_edit_field();
int16_t deltaz_hit_menu_button(int16_t act);
