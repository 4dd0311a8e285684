// The screen and dialog toolkit: graphics start and palette, the mouse pointer and its
// shapes, GB2312 text from cclib.dat, the widgets and the selection highlight, value
// entry, the modal dialogs, the text viewer with printing, the status clock, tones, the
// high-current time limit and the parallel-port search.
//
// Every drawing operation hides the pointer while it draws (when it was shown) and gives
// back the drawing colour it found. Keys are read only through key_waiting() and
// read_key_code().
#pragma once

#include <cstdint>
#include <cstdio>

// ---- shared types ---------------------------------------------------------------------

// A screen rectangle, inclusive.
struct Rect {
  int16_t x1, y1, x2, y2;
};

// A graphics pointer as the mouse driver takes it: 16 words screen mask, then 16 words
// cursor mask, one word per row from the top, bit 15 the leftmost pixel.
struct PointerShape {
  uint16_t screen_mask[16];
  uint16_t cursor_mask[16];
};

// The status-line clock: -1 until first drawn (last_hour -1: the date is not drawn yet).
struct StatusClock {
  int16_t last_hour;
  int16_t last_minute;
  int16_t last_second;
  int16_t anim_step;
};

// ---- key codes --------------------------------------------------------------------------
// An ordinary key gives its character, an extended key 256 x its scan code.
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESC = 27;
constexpr int KEY_F1 = 0x3B00;
constexpr int KEY_F8 = 0x4200;
constexpr int KEY_F9 = 0x4300;
constexpr int KEY_F10 = 0x4400;
constexpr int KEY_UP = 0x4800;
constexpr int KEY_DOWN = 0x5000;
constexpr int KEY_LEFT = 0x4B00;
constexpr int KEY_RIGHT = 0x4D00;
constexpr int KEY_PGUP = 0x4900;
constexpr int KEY_PGDN = 0x5100;

// 1 when a key is waiting in the keyboard buffer (the key stays there).
int key_waiting();
// Takes one key (waits for it): its character, or 256 x its scan code for an extended key.
int read_key_code();

// ---- graphics, palette, pointer ---------------------------------------------------------

extern uint8_t pointer_present;   // the mouse driver answered the reset
extern uint8_t pointer_shown;     // the pointer is shown by this layer

extern const PointerShape arrow_pointer;   // hot spot 0, 0
extern const PointerShape hand_pointer;    // hot spot 5, 0
extern const PointerShape wait_pointer;    // hot spot 0, 0

void open_graphics();
void close_graphics();
void set_dac_color(int dac_register, int red, int green, int blue);
// The three palette colours every test program sets right after open_graphics:
// DAC 2 (15, 25, 25), 57 (35, 45, 50), 59 (35, 40, 40).
void set_program_palette();

void init_pointer();
void show_pointer();
void hide_pointer();
// With no mouse the outputs are left as the caller set them: start from defined values.
void read_pointer(int* x, int* y, char* left, char* right);
void move_pointer(int x, int y);
void limit_pointer_x(int min_x, int max_x);
void limit_pointer_y(int min_y, int max_y);
void set_pointer_shape(const PointerShape* shape, int hot_x, int hot_y);
// The arrow with its hot spot, the hand with its hot spot (5, 0).
void set_arrow_pointer();
void set_hand_pointer();
void set_wait_pointer();

// ---- GB2312 text -------------------------------------------------------------------------

constexpr float TEXT_SCALE = 0.87f;
constexpr int TEXT_SMALL = 0;    // style of draw_text: SMALL font, values and small labels
constexpr int TEXT_NORMAL = 1;   // any nonzero style: TRIPLEX font, titles and labels

extern FILE* font_file;   // cclib.dat, open for reading from start-up to exit

// Opens cclib.dat in the working directory; on failure prints "Error on open cclib.dat !"
// on the text screen and ends the program with exit code 1.
void open_font_file();
void draw_text(int x, int y, int gap, int colour, const char* text, int style);
void draw_text_line(int x, int y, const char* text);

// Exit codes of the two fatal start-up failures.
constexpr int EXIT_NO_FONT_FILE = 1;
// The size of cclib.dat: the 94 x 94 grid of GB2312, 32 bytes a glyph.
constexpr long FONT_FILE_BYTES = 94L * 94 * 32;
constexpr int EXIT_NO_LPT = 2;

// ---- widgets and highlight ----------------------------------------------------------------

void fill_rect(int x1, int y1, int x2, int y2, int colour);
void draw_button(int x1, int y1, int x2, int y2, int face_colour, const char* label, int enabled);
void draw_switch(int x1, int y1, int x2, int y2, int on);
void draw_contact(int x1, int y1, int x2, int y2, int closed, const char* label, int lit);
void draw_titled_panel(int x1, int y1, int x2, int y2, int body_colour, int title_colour,
                       const char* title);
void draw_etched_line(int x1, int x2, int y);
void draw_value_field(int x1, int y1, int x2, int y2, const char* text, int text_colour);
void show_hint(const char* text);
void highlight_rect(const Rect* r);
void unhighlight_rect(const Rect* r);

// The warning when a screen buffer cannot be had: 500 Hz for 500 ms, then the hint
// "警告： 内存不足！".
void warn_no_memory();

// ---- value entry ----------------------------------------------------------------------------

constexpr int ENTRY_BUFFER_SIZE = 100;   // at most 99 characters

float edit_number(int x1, int y1, int x2, int y2, int max_chars, float current, float upper,
                  float lower);
int read_number_text(int x, int y, char* buffer, int max_chars);
// text must hold max_chars + 1 bytes.
int edit_text(int x1, int y1, int x2, int y2, int max_chars, char* text);
// buffer must hold max_chars + 1 bytes.
int read_keypad_text(int x, int y, char* buffer, int max_chars);
float clamp_value(float v, float upper, float lower);

// ---- modal dialogs ----------------------------------------------------------------------------

int pick_from_list(int x1, int y1, int x2, int count, const char* const* table, int first,
                   int current, const char* title);
int ask_yes_no(const char* title, const char* text, int default_button);
// The same box with one button, for a message the operator can only acknowledge: Enter,
// Esc, Y, N or a click on the button closes it.
void show_notice(const char* title, const char* text);
// device_number holds up to 15 characters (16 bytes with the terminator).
int edit_device_number(char* device_number);

// Called on every pass of the yes/no box's wait loop, after update_clock; the frame sets
// it to redraw the input lamps whose state changed. Null: nothing is called.
extern void (*yes_no_idle_hook)();

// Called by every key poll (key_waiting), every pointer read and through the long tone,
// so that a wait for the operator or a tone never holds up the guard of the test set's
// outputs. The frame sets it while its sample timer runs. Null: nothing is called.
extern void (*live_output_guard)();

// ---- text viewer and printing -------------------------------------------------------------------

void view_text_file(const char* path);
void draw_text_page(FILE* file, int first, int end, int total);
void print_text_file(FILE* file);
void print_screen_region(int x1, int y1, int x2, int y2, int c1, int c2, int c3);
int shift_in_bit(int byte, int bit, int position);

// ---- status clock, tones, high current, parallel port ---------------------------------------------

extern StatusClock status_clock;

void update_clock();
void beep(int long_tone);
int16_t high_current_time_limit(float Ia, float Ib, float Ic);
// 1 with the ports written, or 0 after "No LPT is Available! ..." and a key; the caller
// then ends the program with pc::dos_exit(EXIT_NO_LPT).
int find_lpt_port(int* data, int* control, int* status);
