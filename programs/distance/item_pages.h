// The parameter pages of the item family: a page is a grid of rows, each a label button
// (column 1) and value cells (columns 2..5). A program describes its pages with an
// ItemPages table (titles, hints, panel bottoms, row counts and the routines that give a
// row's label, a cell, whether a row is live, the columns and the field rectangles); the
// routines below draw, edit and hit-test them. The pages that several programs carry the
// same (fault choice, fault control, contacts, test points, calculation model) have their
// cells and labels here too.
#pragma once

#include <cstdint>

#include "items.h"

// ---- cells ---------------------------------------------------------------------------------

inline constexpr const char* PAGE_OHM = "%8.3f \xEA";
inline constexpr const char* PAGE_DEG = "%8.3f \xF8";
inline constexpr const char* PAGE_SEC = "%8.3f s";
inline constexpr const char* PAGE_VOLT = "%8.3f V";
inline constexpr const char* PAGE_AMP = "%8.3f A";
inline constexpr const char* PAGE_HZ = "%7.3f Hz";
inline constexpr const char* PAGE_MULT = "%6.2f";
inline constexpr const char* PAGE_IMAG = "＋j %-8.3f";

enum PageCellKind { CELL_NONE, CELL_NUMBER, CELL_MARK, CELL_TOGGLE, CELL_PICK, CELL_FIXED };

struct PageCell {
  PageCellKind kind = CELL_NONE;
  float* number = nullptr;
  float lower = 0, upper = 0;
  const char* format = nullptr;
  int chars = 8;
  int16_t* choice = nullptr;
  const char* const* names = nullptr;
  int16_t count = 0;
  const char* title = nullptr;
  int list_x2 = 400;   // right edge of a pick list
  int blue = -1;       // the choice drawn blue (colour 1), -1 none
  int colour = 0;      // colour of a live value
};

// A number edited within lower..upper, drawn with `format`.
PageCell page_number(float* v, float lower, float upper, const char* format, int chars = 8);
// A check mark: 1 shows "√"; an edit flips 1 and 0.
PageCell page_mark(int16_t* v);
// One of two names; an edit flips 1 and 0.
PageCell page_toggle(int16_t* v, const char* const* names, int blue);
// One of `count` names, chosen from a list titled `title`.
PageCell page_pick(int16_t* v, const char* const* names, int16_t count, const char* title,
                   int list_x2 = 400);
// A name that cannot be changed.
PageCell page_fixed(const char* const* name);

// ---- pages -----------------------------------------------------------------------------------

struct ItemPages {
  int16_t page_count;
  const char* const* titles;   // [page_count + 1], index 0 unused
  const char* const* hints;
  const int* bottoms;    // bottom of the titled panel
  const int16_t* rows;   // rows of each page
  int fill_bottom;       // the page area cleared is (3, 31)-(297, fill_bottom)
  const char* (*row_label)(int16_t page, int16_t row);
  PageCell (*cell_of)(int16_t page, int16_t row, int16_t column);
  bool (*row_live)(int16_t page, int16_t row);   // pale and not editable otherwise
  int16_t (*columns)(int16_t page, int16_t row);
  Rect (*field_rect)(int16_t page, int16_t row, int16_t column);
  void (*draw_notes)(int16_t page);   // texts below the rows (may be null)
};

bool item_page_valid(const ItemPages& p, int16_t page);
bool item_page_row_valid(const ItemPages& p, int16_t page, int16_t row);
// The top of a row's fields.
int item_page_row_y(int16_t row);
void item_page_draw_cell(const ItemPages& p, int16_t page, int16_t row, int16_t column);
void item_page_draw_row(const ItemPages& p, int16_t page, int16_t row);
// Edits one cell and redraws it; true when its value changed.
bool item_page_edit_cell(const ItemPages& p, int16_t page, int16_t row, int16_t column);
// Draws current_page (the first page when it is none of them).
void item_page_draw(const ItemPages& p);
// The focused field: the label edits every number of the row in turn, a toggle or list
// acts as column 2. -1 when nothing was edited (no such row or column, or a pale row),
// else 1 when a value changed and 0 when none did. params_changed is set in any case.
int item_page_edit_focused(const ItemPages& p);
// Rows of current_page (the first page's when it is none of them).
int16_t item_page_row_count(const ItemPages& p);
// After a focus move: the row wraps; a vertical move goes on past rows that lack the
// focused column; the column is brought within the row's columns.
void item_page_adjust_move(const ItemPages& p, int16_t move);
void item_page_place_focus(const ItemPages& p, int16_t row, int16_t column, int16_t page);
// The field under the pointer; with `act` it takes the focus.
int16_t item_page_hit_field(const ItemPages& p, int16_t act);
// Redraws the page through the frame when the label has the focus (it keeps its frame).
void item_page_redraw_whole(const ItemPages& p);

// ---- the pages the programs share ------------------------------------------------------------------

// Fault choice: row n is fault n-1, column 2 its mark, column 3 its direction.
PageCell item_fault_choice_cell(int16_t row, int16_t column);

// Fault control rows.
enum FaultControlRow : int16_t {
  CONTROL_START = 0,
  CONTROL_PERMANENT,
  CONTROL_PT,
  CONTROL_ANGLE,
  CONTROL_PREFAULT,
  CONTROL_LIMIT,
  CONTROL_TRIP_DELAY,
  CONTROL_CLOSE_DELAY,
};
// The value of a fault control row; the time limit drawn in `limit_colour`.
PageCell item_fault_control_cell(int16_t what, int limit_colour);

// Contacts: rows 1..3 the inputs A..C, 4 the reclose input, 5 the output, 6 its delay.
const char* item_contact_label(int16_t row);
PageCell item_contact_cell(int16_t row, int16_t column);
// Rows 1..3 are pale while another input is the three-phase trip contact.
bool item_contact_row_live(int16_t row);
// Input p (0..2) chosen as the three-phase trip contact turns the other two off.
void item_after_contact_choice(int p);
// After an edit of contacts row 1..4: the choice above, the input enables (the installed
// program's update_input_enables) and their lamps, and the page redrawn.
void item_after_contact_edit(const ItemPages& p, int16_t row);

// Test points: row n holds points 4z + 2(n-1)%2 and the next (z = (n-1)/2): columns 2..5
// multiple, mark, multiple, mark.
PageCell item_test_point_cell(int16_t row, int16_t column);

// The calculation model page of the distance test (12 rows).
const char* item_model_label(int16_t row);
PageCell item_model_cell(int16_t row, int16_t column);
bool item_model_row_live(int16_t row);
int16_t item_model_columns(int16_t row);
// The labels of the test-point page's rows (zone and multiple) and the page titles of the
// distance tests (qa-ds, qa-st), index 1..7.
extern const char* const item_point_labels[8];
extern const char* const item_distance_page_titles[8];
// The field rectangles of the distance tests' pages (qa-ds, qa-st): setting pages 1, 2 and
// the model page 7 in two value columns, test points, faults, the control page 5 (rows up
// to `page5_long_rows` wide) and the contacts page 6.
Rect item_distance_field_rect(int16_t page, int16_t row, int16_t column, int16_t page5_long_rows);
// The pick of the Ux source.
PageCell item_ux_source_cell();

// ---- the pages of the installed program ------------------------------------------------------------

// The frame's page hooks over item_program->pages: the current page drawn, the rows of
// the current page and the columns of the focused row, a focus move adjusted, the field
// focus placed, the field under the pointer.
void draw_item_page();
int16_t count_item_page_rows();
int16_t count_item_page_columns();
void adjust_item_field_move(int16_t move);
void place_item_field_focus(int16_t row, int16_t column, int16_t page);
int16_t hit_item_page_field(int16_t act);
// The installed program's page count (0 before a program is installed).
int16_t item_page_count();
