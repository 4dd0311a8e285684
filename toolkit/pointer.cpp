// Graphics start, the palette, the mouse pointer and its shapes, and the key codes.
#include "pc/pc.h"
#include "toolkit.h"
#include "toolkit_local.h"

// Wraps the PC services the toolkit draws and reads input with: the mouse driver through interrupt
// 33h, the colour registers through interrupt 10h, and the keyboard. init_pointer must run first,
// because the mouse calls do nothing while pointer_present is 0. pointer_shown follows the
// driver's state, so that drawing code can hide the pointer and bring it back only if it was on.
// Key and mouse polling both run live_output_guard when it is set, which keeps the guard going
// inside any loop that waits for input.
uint8_t pointer_present = 0;
uint8_t pointer_shown = 0;

// Each shape is two sets of 16 rows in the layout of mouse function 9: first the mask ANDed with
// the screen, then the one XORed onto it. The highest bit is the leftmost pixel; 1 in the first
// and 0 in the second leaves the screen visible.
const PointerShape arrow_pointer = {
    {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x10FF,
     0x30FF, 0x787F, 0xF87F, 0xFCFF},
    {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
     0x0600, 0x0300, 0x0300, 0x0000}};

const PointerShape hand_pointer = {
    {0xF3FF, 0xE1FF, 0xE1FF, 0xE07F, 0xE00F, 0xE003, 0xE001, 0xE000, 0x2000, 0x0000, 0x0000, 0x0000,
     0x8000, 0x8001, 0xC003, 0xC003},
    {0x0000, 0x0C00, 0x0C00, 0x0C00, 0x0D80, 0x0DB0, 0x0DB4, 0x0DB6, 0x0DB6, 0x4FFE, 0x6FFE, 0x6FFE,
     0x3FFE, 0x3FFC, 0x1FF8, 0x0000}};

const PointerShape wait_pointer = {
    {0x8001, 0xC003, 0xC003, 0xC003, 0xC003, 0xE007, 0xF00F, 0xF81F, 0xF81F, 0xF00F, 0xE007, 0xC003,
     0xC003, 0xC003, 0xC003, 0x8001},
    {0x0000, 0x0000, 0x2FF4, 0x2FF4, 0x2424, 0x1248, 0x0990, 0x05A0, 0x0420, 0x0990, 0x13C8, 0x27E4,
     0x2FF4, 0x2FF4, 0x0000, 0x0000}};

// ---- keys -------------------------------------------------------------------------------

void (*live_output_guard)() = nullptr;

// Takes nothing from the buffer. Wait loops should poll through it rather than pc::key_ready, or
// the guard stops while they wait.
int key_waiting() {
  if (live_output_guard) live_output_guard();
  return pc::key_ready() ? 1 : 0;
}

// Extended keys come back as scan code times 256, so they cannot collide with characters, which
// stay in 0..255. Up, scan code 48h, gives 4800h.
int read_key_code() {
  uint16_t v = pc::read_key();
  int ch = v & 0xFF;
  int scan = v >> 8;
  // Character 0 is an extended key; E0h with a scan code is a grey key of the enhanced
  // keyboard, also extended.
  if (ch == 0 || (ch == 0xE0 && scan != 0)) return scan * 256;
  return ch;
}

// ---- graphics and palette ------------------------------------------------------------------

void open_graphics() {
  // The qualification matters: an unqualified call would be this function calling itself.
  pc::gfx::open_graphics();
  pc::gfx::set_text_style(pc::gfx::DEFAULT_FONT, pc::gfx::HORIZ_DIR, 1);
  pc::gfx::set_bk_color(0);
  pc::gfx::set_fill_style(pc::gfx::EMPTY_FILL, 0);
}

void close_graphics() { pc::gfx::close_graphics(); }

// Function 1010h wants red in DH, green in CH and blue in CL. The components of a VGA colour
// register run from 0 to 63. For (57, 35, 45, 50), DX is 2300h and CX is 2D32h.
void set_dac_color(int dac_register, int red, int green, int blue) {
  pc::Regs r;
  r.ax = 0x1010;
  r.bx = uint16_t(dac_register);
  r.dx = uint16_t((red & 0xFF) << 8);
  r.cx = uint16_t(((green & 0xFF) << 8) | (blue & 0xFF));
  pc::int86(0x10, r);
}

void set_program_palette() {
  set_dac_color(2, 15, 25, 25);
  set_dac_color(57, 35, 45, 50);
  set_dac_color(59, 35, 40, 40);
}

// ---- the mouse pointer ---------------------------------------------------------------------

static void mouse_call(pc::Regs& r) { pc::int86(0x33, r); }

// Function 0 resets the driver, which leaves the pointer hidden; hence pointer_shown starts at 0.
// AX comes back as 0 when there is no mouse.
void init_pointer() {
  pointer_present = 0;
  pointer_shown = 0;
  pc::Regs r;
  r.ax = 0;
  mouse_call(r);
  if (r.ax != 0) pointer_present = 1;
}

void show_pointer() {
  if (!pointer_present) return;
  pc::Regs r;
  r.ax = 1;
  mouse_call(r);
  pointer_shown = 1;
}

void hide_pointer() {
  // The driver counts hide calls. Skipping the call when the pointer is already off keeps that
  // count at one, so a single show_pointer is enough to bring it back.
  if (!pointer_present || !pointer_shown) return;
  pc::Regs r;
  r.ax = 2;
  mouse_call(r);
  pointer_shown = 0;
}

// Without a mouse the four outputs are left as they were, so callers must set them beforehand.
void read_pointer(int* x, int* y, char* left, char* right) {
  if (live_output_guard) live_output_guard();
  if (!pointer_present) return;
  pc::Regs r;
  r.ax = 3;
  mouse_call(r);
  *x = int16_t(r.cx);
  *y = int16_t(r.dx);
  *left = 0;
  *right = 0;
  // Bit 0 is the left button and bit 1 the right, so 3 means both.
  if (r.bx == 1) *left = 1;
  if (r.bx == 2) *right = 1;
  if (r.bx == 3) {
    *left = 1;
    *right = 1;
  }
}

void move_pointer(int x, int y) {
  if (!pointer_present) return;
  pc::Regs r;
  r.ax = 4;
  r.cx = uint16_t(x);
  r.dx = uint16_t(y);
  mouse_call(r);
}

// The driver also moves a pointer that lies outside the new range into it.
void limit_pointer_x(int min_x, int max_x) {
  if (!pointer_present) return;
  pc::Regs r;
  r.ax = 7;
  r.cx = uint16_t(min_x);
  r.dx = uint16_t(max_x);
  mouse_call(r);
}

void limit_pointer_y(int min_y, int max_y) {
  if (!pointer_present) return;
  pc::Regs r;
  r.ax = 8;
  r.cx = uint16_t(min_y);
  r.dx = uint16_t(max_y);
  mouse_call(r);
}

void set_pointer_shape(const PointerShape* shape, int hot_x, int hot_y) {
  if (!pointer_present) return;
  pc::Regs r;
  r.ax = 9;
  r.bx = uint16_t(hot_x);
  r.cx = uint16_t(hot_y);
  r.es_ptr = shape;
  mouse_call(r);
}

void set_arrow_pointer() { set_pointer_shape(&arrow_pointer, 0, 0); }
// The hot spot, the pixel whose position the driver reports, is the sixth column of the top row
// here.
void set_hand_pointer() { set_pointer_shape(&hand_pointer, 5, 0); }
void set_wait_pointer() { set_pointer_shape(&wait_pointer, 0, 0); }

// ---- helpers of the other toolkit files ---------------------------------------------------

namespace toolkit_local {

// Scopes may nest: an inner one finds the pointer already hidden and leaves it so, and only the
// scope that hid it shows it again.
DrawScope::DrawScope() : was_shown(pointer_shown), colour(pc::gfx::get_color()) {
  if (was_shown) hide_pointer();
}

// Colour and pointer come back, but not the fill or text style.
DrawScope::~DrawScope() {
  pc::gfx::set_color(colour);
  if (was_shown) show_pointer();
}

// Changes the fill style for later calls but not the drawing colour.
void solid_bar(int x1, int y1, int x2, int y2, int colour) {
  pc::gfx::set_fill_style(pc::gfx::SOLID_FILL, colour);
  pc::gfx::bar(x1, y1, x2, y2);
}

void line_in(int x1, int y1, int x2, int y2, int colour) {
  pc::gfx::set_color(colour);
  pc::gfx::line(x1, y1, x2, y2);
}

// The caller owns the buffer and gives it up through restore_area. A null buffer means that
// nothing was saved.
SavedArea save_area(int x1, int y1, int x2, int y2) {
  SavedArea a{x1, y1, nullptr};
  a.buffer = pc::gfx::alloc_image(pc::gfx::image_size(x1, y1, x2, y2));
  if (a.buffer) pc::gfx::get_image(x1, y1, x2, y2, a.buffer);
  return a;
}

void restore_area(SavedArea& area) {
  if (!area.buffer) return;
  pc::gfx::put_image(area.x, area.y, area.buffer, pc::gfx::COPY_PUT);
  pc::gfx::free_image(area.buffer);
  // Makes a second call on the same area do nothing.
  area.buffer = nullptr;
}

// Returns 1 for a left press, but only after the buttons are up again, so the same press cannot
// reach the next dialog. A press on the first poll never counts, since m is not armed yet. m keeps
// the position of the press; movement while the button is held is reported by the next poll.
int poll_modal_mouse(ModalMouse& m, bool& moved) {
  int x = m.x, y = m.y;
  char left = 0, right = 0;
  read_pointer(&x, &y, &left, &right);
  moved = x != m.x || y != m.y;
  m.x = x;
  m.y = y;
  int click = (left && m.armed) ? 1 : 0;
  while (left || right) {
    left = 0;
    right = 0;
    read_pointer(&x, &y, &left, &right);
  }
  m.armed = true;
  return click;
}

void release_pointer() {
  limit_pointer_x(0, 639);
  limit_pointer_y(0, 479);
  set_arrow_pointer();
}

}   // namespace toolkit_local
