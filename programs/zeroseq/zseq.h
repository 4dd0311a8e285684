// The zero-sequence protection setting verification program qa-zsq: four residual-current
// stages with their times, test items that drive a single-phase-to-earth fault at a
// multiple of one stage's current through one, two or three current outputs, the run,
// the stage judgement of the trip times, the report, the screen with its ten-item menu
// bar, the six parameter pages and the parameter file qa-zsq.crc.
//
// The item machinery (items.h) carries the items, the output sets, the timer routine and
// the run; the settings it reads (test points, fault choices, fault control, contacts,
// rated voltage, frequency, Kl, Ux) are kept in item_settings, the settings of this test
// alone in zseq_settings.
#pragma once

#include <array>
#include <cstdio>

#include "items.h"

constexpr int STAGE_COUNT = 4;
constexpr int ZSEQ_FAULT_COUNT = 3;                                   // A-E, B-E, C-E
constexpr int ZSEQ_MAX_ITEMS = TEST_POINT_COUNT * ZSEQ_FAULT_COUNT;   // 48
constexpr int ZSEQ_RESULT_ROWS = ZSEQ_MAX_ITEMS + 1;                  // rows 1..49

// How the fault current is spread over the current outputs.
enum CurrentOutputMode : int16_t {
  OUTPUT_FAULTED_PHASE = 0,
  OUTPUT_AB_PARALLEL = 1,
  OUTPUT_BC_PARALLEL = 2,
  OUTPUT_CA_PARALLEL = 3,
  OUTPUT_ABC_PARALLEL = 4,
};
constexpr int CURRENT_OUTPUT_MODE_COUNT = 5;

struct ZeroSeqSettings {
  std::array<float, STAGE_COUNT> stage_currents;   // 3I0 settings I1..I4, A
  std::array<float, STAGE_COUNT> stage_times;      // T1..T4, s
  int16_t output_mode;                             // CurrentOutputMode
  Impedance zl;                                    // line impedance of the fault
};

extern ZeroSeqSettings zseq_settings;
extern const char* const current_output_mode_names[CURRENT_OUTPUT_MODE_COUNT];
extern const ReportNames zseq_report_names;
extern const ItemScreen zseq_screen;

// The total current a mode can drive: 30 A per output.
float output_mode_current_limit(int16_t mode);

// ---- items and fault quantities ------------------------------------------------------------

void zseq_build_item_list();
// The stage (0..3) of an item's point, and the fault current multiple x stage setting.
int zseq_item_stage(int n);
float zseq_item_current(int n);
void zseq_compute_item_fault(int16_t n);
void zseq_open_phase(int phase);

// ---- run --------------------------------------------------------------------------------------

int16_t zseq_check_settings();
void zseq_show_item_hint(int16_t n);

// ---- results and report -----------------------------------------------------------------

// The stage (1..4) a row's trip time falls into, 0 when no phase tripped.
int zseq_judged_stage(int16_t n);
void zseq_draw_result_header();
void zseq_draw_result_rows(int16_t last);
// The results list's five buttons.
extern const char* const zseq_result_list_buttons[5];
// The record after the header, written to an open file.
void zseq_write_report_record(FILE* fp);

// ---- program --------------------------------------------------------------------------------

int zseq_main(int argc, char** argv);
void zseq_default_settings();
// Loads qa-zsq.crc (defaults for what is missing or invalid); true when every line was
// present and valid.
bool zseq_load_parameters();
// Writes qa-zsq.crc; on success clears params_changed and results_unsaved. A failed write
// is told to the operator and leaves both flags set.
bool zseq_save_parameters();
void zseq_draw_screen();

// ---- parameter pages ---------------------------------------------------------------------

extern const ItemPages zseq_pages;   // item_pages.h
int16_t zseq_page_row_count();
void zseq_adjust_field_move(int16_t move);
void zseq_edit_field();
int16_t zseq_page_columns(int16_t page, int16_t row);
Rect zseq_field_rect(int16_t page, int16_t row, int16_t column);
