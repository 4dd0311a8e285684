// The graphics kernel of the virtual PC: a 640 x 480 framebuffer of colour numbers 0-15
// shown through 16 palette registers and a 256-entry DAC of 6-bit colours.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc::gfx {

constexpr int WIDTH = 640, HEIGHT = 480;

// Opens graphics (clears the screen, resets palette and every setting to defaults: colour
// 15, background 0, solid line, copy mode, empty fill in colour 0... as listed below).
// May be called again after close_graphics. In real-time modes it shows the window.
void open_graphics();
void close_graphics();   // back to text mode (the window shows nothing)
bool graphics_open();

// Colours and palette.
void set_color(int c);
int get_color();
void set_bk_color(int c);
int get_bk_color();
void set_palette(int index, int dac_register);         // palette register -> DAC register
void set_dac(int dac_register, int r, int g, int b);   // 0..63 each
void get_dac(int dac_register, int& r, int& g, int& b);
int palette_dac(int index);

// Styles.
enum FillStyle { EMPTY_FILL = 0, SOLID_FILL = 1 };
void set_fill_style(int style, int colour);
enum LineStyle { SOLID_LINE = 0, DOTTED_LINE = 1, DASHED_LINE = 3 };
void set_line_style(int style);
enum WriteMode { COPY_MODE = 0, XOR_MODE = 1 };
void set_write_mode(int mode);

// Current position.
void move_to(int x, int y);
int get_x();
int get_y();

// Primitives, clipped to the screen. Lines use the colour, line style and write mode.
void put_pixel(int x, int y, int c);
int get_pixel(int x, int y);   // 0 outside the screen
void line(int x1, int y1, int x2, int y2);
void line_to(int x, int y);
void rectangle(int x1, int y1, int x2, int y2);
void bar(int x1, int y1, int x2, int y2);   // fill style, no outline
void circle(int x, int y, int r);
void arc(int x, int y, int start_deg, int end_deg, int r);
void ellipse(int x, int y, int start_deg, int end_deg, int rx, int ry);
void fill_ellipse(int x, int y, int rx, int ry);   // outline in colour, interior in fill
void fill_poly(int n, const int* xy);              // n points as x0,y0,x1,y1,...
void flood_fill(int x, int y, int border);

// Images: a buffer of image_size bytes holds a rectangle (header with width and height,
// then one byte per pixel).
enum PutOp { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };
size_t image_size(int x1, int y1, int x2, int y2);
void get_image(int x1, int y1, int x2, int y2, void* buf);
void put_image(int x, int y, const void* buf, int op);
// Buffers for saved images come from here; nullptr when memory cannot be had (the bench
// can make this fail). free_image(nullptr) does nothing.
void* alloc_image(size_t bytes);
void free_image(void* buf);
void set_alloc_failure(int after_n_allocations);   // -1: never fail (tests, bench)

// Text. Fonts: DEFAULT_FONT is the 8 x 8 bitmap; TRIPLEX_FONT and SMALL_FONT are stroked
// fonts loaded from the working directory when first selected.
enum Font { DEFAULT_FONT = 0, TRIPLEX_FONT = 1, SMALL_FONT = 2 };
enum Direction { HORIZ_DIR = 0 };
constexpr int USER_CHAR_SIZE = 0;
void set_text_style(int font, int direction, int size);
void set_user_char_size(int multx, int divx, int multy, int divy);
enum Justify { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2, BOTTOM_TEXT = 0, TOP_TEXT = 2 };
void set_text_justify(int horiz, int vert);
int text_width(const char* s);
int text_height(const char* s);
void out_text_xy(int x, int y, const char* s);
void out_text(const char* s);   // at the current position, which moves on

struct TextSettings {
  int font, direction, size, horiz, vert, multx, divx, multy, divy;
};
struct LineSettings {
  int style, thickness;
};
struct FillSettings {
  int style, colour;
};
TextSettings get_text_settings();
void restore_text_settings(const TextSettings&);
LineSettings get_line_settings();
void restore_line_settings(const LineSettings&);
FillSettings get_fill_settings();
void restore_fill_settings(const FillSettings&);

// Planar video memory at A000:0000 through the sequencer map mask (ports 3C4h/3C5h):
// a byte written at offset o (0..38399) sets, in each enabled plane k, bit k of the
// eight pixels 8*(o%80)..+7 of row o/80 (the leftmost pixel in the most significant bit).
void video_write(uint32_t offset, uint8_t value);
void video_write_block(uint32_t offset, const uint8_t* data, size_t n);

// The framebuffer itself (colour numbers, row-major) and its RGB view through the palette.
const uint8_t* framebuffer();
void colour_rgb(int colour, uint8_t& r, uint8_t& g, uint8_t& b);   // 8-bit from 6-bit DAC
// True when the screen changed since the last call (for the host's presentation).
bool take_dirty();

// PNG of the visible screen (with the software mouse pointer composited when shown).
bool snapshot_png(const char* path);

// Layer-side helpers (the layer, the host and tests use these; programs do not).
// Puts the sequencer ports 3C4h/3C5h on the port bus (done by open_graphics as well).
void attach_video_ports();
uint8_t video_map_mask();
// Marks the screen changed (the host redraws, e.g. after the pointer moved).
void mark_dirty();
// Directory the stroked font files (trip.vft, small.vft) are loaded from; "" or never
// set: the working directory. Forgets fonts loaded so far.
void set_font_dir(const char* dir);
// The visible screen as 640 x 480 x 3 bytes of RGB (pointer composited when shown).
void screen_rgb(uint8_t* rgb);

}   // namespace pc::gfx
