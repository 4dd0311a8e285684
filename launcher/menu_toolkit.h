// The launcher's own screen primitives. They draw like the toolkit's and keep their own
// pointer flags and font handle; where they draw exactly as the toolkit does they call
// its code.
#pragma once
#include <cstdint>
#include <cstdio>

#include "toolkit/toolkit.h"

// The launcher's own pointer flags and font handle.
extern uint8_t menu_pointer_present;
extern uint8_t menu_pointer_shown;
extern FILE* menu_font_file;

void menu_open_graphics();
void menu_close_graphics();

void menu_init_pointer();
void menu_show_pointer();
void menu_hide_pointer();
void menu_read_pointer(int* x, int* y, char* left, char* right);
void menu_move_pointer(int x, int y);
void menu_limit_pointer_x(int min_x, int max_x);
void menu_limit_pointer_y(int min_y, int max_y);
void menu_set_pointer_shape(const PointerShape* shape, int hot_x, int hot_y);

// Opens cclib.dat; when it cannot be had: message, one key, graphics closed, exit 1.
void menu_open_font_file();
void menu_close_font_file();

void menu_fill_rect(int x1, int y1, int x2, int y2, int colour);
void menu_show_hint(const char* text);
void menu_highlight_rect(const Rect* r);
void menu_unhighlight_rect(const Rect* r);

// Esc gives -1; when the screen cannot be saved it gives current.
int menu_pick_from_list(int x1, int y1, int x2, int count, const char* const* table, int first,
                        int current, const char* title);
// The same, telling the caller whether the box could be shown at all.
int menu_pick_from_list_checked(int x1, int y1, int x2, int count, const char* const* table,
                                int first, int current, const char* title, bool* no_memory);

void menu_draw_text(int x, int y, int gap, int colour, const char* text, int style);
void menu_draw_glyph(int x, int y, uint8_t byte1, uint8_t byte2, int colour, float scale);

// 500 Hz and friends: a tone of hz for ms milliseconds.
void menu_tone(unsigned hz, unsigned ms);
