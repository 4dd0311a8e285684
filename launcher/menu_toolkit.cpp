// The launcher's own screen primitives: graphics, pointer, font file, text, fill,
// hint, highlight and the list picker.
#include "launcher/menu_toolkit.h"

#include <array>
#include <cstring>

#include "pc/pc.h"

namespace gfx = pc::gfx;

// Draws the launcher's text, fills, highlights and list box on the 16-colour screen and drives the
// mouse through interrupt 33h. The two pointer flags are shared state: drawing code hides a shown
// pointer first and shows it again afterwards, so these flags must match the mouse driver. The
// list picker is built from the other routines and runs its own input loop, restoring the screen
// under its box before it returns. Double-byte text also needs menu_font_file to be open.
uint8_t menu_pointer_present = 0;
uint8_t menu_pointer_shown = 0;
// While this is null, double-byte characters still advance the pen but leave no dots.
FILE* menu_font_file = nullptr;

// ---------------------------------------------------------------- graphics

void menu_open_graphics() { open_graphics(); }
void menu_close_graphics() { close_graphics(); }

// ---------------------------------------------------------------- pointer

static void mouse_call(uint16_t function, pc::Regs& r) {
  r.ax = function;
  pc::int86(0x33, r);
}

// Function 0 resets the driver and returns AX = 0 when there is no mouse. A reset leaves the
// pointer hidden, which is why the shown flag is cleared too.
void menu_init_pointer() {
  menu_pointer_present = 0;
  menu_pointer_shown = 0;
  pc::Regs r;
  mouse_call(0, r);
  if (r.ax != 0) menu_pointer_present = 1;
}

void menu_show_pointer() {
  if (!menu_pointer_present) return;
  pc::Regs r;
  mouse_call(1, r);
  menu_pointer_shown = 1;
}

// The driver counts hide calls, so a second hide would need a second show. The shown flag keeps it
// to one hide per show.
void menu_hide_pointer() {
  if (!menu_pointer_present || !menu_pointer_shown) return;
  pc::Regs r;
  mouse_call(2, r);
  menu_pointer_shown = 0;
}

// Without a mouse the four outputs are left untouched, so callers must give them values
// beforehand.
void menu_read_pointer(int* x, int* y, char* left, char* right) {
  if (!menu_pointer_present) return;
  pc::Regs r;
  mouse_call(3, r);
  *x = r.cx;
  *y = r.dx;
  *left = (r.bx == 1 || r.bx == 3) ? 1 : 0;
  *right = (r.bx == 2 || r.bx == 3) ? 1 : 0;
}

void menu_move_pointer(int x, int y) {
  if (!menu_pointer_present) return;
  pc::Regs r;
  r.cx = uint16_t(x);
  r.dx = uint16_t(y);
  mouse_call(4, r);
}

void menu_limit_pointer_x(int min_x, int max_x) {
  if (!menu_pointer_present) return;
  pc::Regs r;
  r.cx = uint16_t(min_x);
  r.dx = uint16_t(max_x);
  mouse_call(7, r);
}

void menu_limit_pointer_y(int min_y, int max_y) {
  if (!menu_pointer_present) return;
  pc::Regs r;
  r.cx = uint16_t(min_y);
  r.dx = uint16_t(max_y);
  mouse_call(8, r);
}

void menu_set_pointer_shape(const PointerShape* shape, int hot_x, int hot_y) {
  if (!menu_pointer_present) return;
  pc::Regs r;
  r.bx = uint16_t(hot_x);
  r.cx = uint16_t(hot_y);
  r.es_ptr = shape;
  mouse_call(9, r);
}

// Drawing discipline: the pointer is hidden while anything is drawn.
namespace {
struct PointerHidden {
  // Initialised before the constructor body hides the pointer, so it records the state on entry.
  // In nested use the inner object finds the pointer already hidden and leaves it so; only the
  // outermost one shows it again.
  bool was_shown = menu_pointer_shown != 0;
  PointerHidden() {
    if (was_shown) menu_hide_pointer();
  }
  ~PointerHidden() {
    if (was_shown) menu_show_pointer();
  }
};
}   // namespace

// ---------------------------------------------------------------- font file

void menu_open_font_file() {
  // Opened for reading only: it is only ever read, and a read-only copy must do.
  // A file too short for the GB2312 grid (or a directory) counts as missing; the reason
  // goes to stderr.
  menu_font_file = pc::dos_fopen("cclib.dat", "rb");
  std::string why;
  // The grid is 94 x 94 records of 32 bytes, 282752 bytes in all.
  if (menu_font_file != nullptr && pc::dos_file_holds("cclib.dat", 94L * 94 * 32, why)) return;
  if (menu_font_file != nullptr) {
    std::fclose(menu_font_file);
    menu_font_file = nullptr;
    std::fprintf(stderr, "cclib.dat: %s\n", why.c_str());
  }
  pc::text_print("Error on open cclib.dat!");
  pc::text_wait_key();
  if (gfx::graphics_open()) menu_close_graphics();
  pc::dos_exit(1);
}

// Clearing the handle makes a second call do nothing.
void menu_close_font_file() {
  if (menu_font_file != nullptr) {
    std::fclose(menu_font_file);
    menu_font_file = nullptr;
  }
}

// ---------------------------------------------------------------- tone

void menu_tone(unsigned hz, unsigned ms) {
  pc::sound(hz);
  pc::delay(ms);
  pc::nosound();
}

// ---------------------------------------------------------------- fill, hint, highlight

void menu_fill_rect(int x1, int y1, int x2, int y2, int colour) {
  PointerHidden hidden;
  const int old_colour = gfx::get_color();
  const gfx::LineSettings old_line = gfx::get_line_settings();
  gfx::set_line_style(gfx::SOLID_LINE);
  gfx::set_color(colour);
  // Both end rows are drawn and y1 may lie below y2. Testing for y2 after the line means that y1
  // == y2 still draws one row; 20 to 45 draws 26.
  const int step = y1 <= y2 ? 1 : -1;
  for (int y = y1;; y += step) {
    gfx::line(x1, y, x2, y);
    if (y == y2) break;
  }
  gfx::restore_line_settings(old_line);
  gfx::set_color(old_colour);
}

// The band covers rows 400 to 420 and nothing under it is saved, so it stays until something else
// is drawn there.
void menu_show_hint(const char* text) {
  menu_fill_rect(0, 400, 639, 420, 11);
  menu_draw_text(8, 405, 0, 1, text, 1);
}

// Inverts the inside of the rectangle and leaves its one-pixel border alone. Inverting twice gives
// back the first picture (colour 7 becomes 8, then 7 again), so each highlight needs exactly one
// matching call with the same rectangle.
void menu_highlight_rect(const Rect* r) {
  PointerHidden hidden;
  void* buf = gfx::alloc_image(gfx::image_size(r->x1, r->y1, r->x2, r->y2));
  if (buf == nullptr) {
    menu_tone(500, 500);
    menu_show_hint("警告： 内存不足！");
    return;
  }
  // A side with a difference below 2 has no inside: 10 to 12 leaves just pixel 11, 10 to 11 leaves
  // nothing.
  if (r->x2 - r->x1 >= 2 && r->y2 - r->y1 >= 2) {
    gfx::get_image(r->x1 + 1, r->y1 + 1, r->x2 - 1, r->y2 - 1, buf);
    gfx::put_image(r->x1 + 1, r->y1 + 1, buf, gfx::NOT_PUT);
  }
  gfx::free_image(buf);
}

void menu_unhighlight_rect(const Rect* r) { menu_highlight_rect(r); }

// ---------------------------------------------------------------- text

static int trunc_to_int(float v) { return static_cast<int>(v); }

void menu_draw_glyph(int x, int y, uint8_t byte1, uint8_t byte2, int colour, float scale) {
  // This range check also keeps the file offset within the 94 x 94 grid.
  if (byte1 < 0xA1 || byte1 > 0xFE || byte2 < 0xA1 || byte2 > 0xFE) return;
  std::array<uint8_t, 32> record{};   // a record beyond a short file draws nothing
  if (menu_font_file != nullptr) {
    // Records are stored row by row. For bytes B0h A1h this gives (15 * 94 + 0) * 32 = 45120.
    const long offset = (long(byte1 - 0xA1) * 94 + long(byte2 - 0xA1)) * 32;
    if (std::fseek(menu_font_file, offset, SEEK_SET) == 0) {
      const size_t got = std::fread(record.data(), 1, record.size(), menu_font_file);
      // A partly read record is dropped whole, so no half glyph appears.
      if (got != record.size()) record.fill(0);
    }
  }
  for (int row = 0; row < 16; ++row) {
    const unsigned bits = (unsigned(record[row * 2]) << 8) | record[row * 2 + 1];
    for (int col = 0; col < 16; ++col) {
      // The top bit is the leftmost dot. At a scale below 1 neighbouring dots can share a pixel
      // but leave no gaps: at 0.87, columns 0 and 1 both land on offset 0 and column 15 on offset
      // 13, making the glyph 14 pixels wide.
      if (bits & (0x8000u >> col))
        gfx::put_pixel(trunc_to_int(x + col * scale), trunc_to_int(y + row * scale), colour);
    }
  }
}

void menu_draw_text(int x, int y, int gap, int colour, const char* text, int style) {
  PointerHidden hidden;
  const int old_colour = gfx::get_color();
  const gfx::TextSettings old_text = gfx::get_text_settings();

  // The style changes the font of single-byte characters only; double-byte glyphs come from the
  // font file either way.
  if (style == 0) {
    gfx::set_text_style(gfx::DEFAULT_FONT, gfx::HORIZ_DIR, 1);
  } else {
    gfx::set_text_style(gfx::TRIPLEX_FONT, gfx::HORIZ_DIR, gfx::USER_CHAR_SIZE);
    gfx::set_user_char_size(2, 6, 4, 8);
  }
  gfx::set_text_justify(gfx::LEFT_TEXT, gfx::TOP_TEXT);

  // Both kinds of character are placed from this reference line. With a scale of 0.87 and y = 200
  // it is 205, so glyphs start at row 200 and single-byte characters at 196.
  const float y_ref = float(y + 5);
  const int single_top = trunc_to_int(y_ref - 10 * TEXT_SCALE);
  const int glyph_top = trunc_to_int(y_ref - 5 * TEXT_SCALE);
  int pen = x + 1;
  gfx::set_color(colour);

  const auto* p = reinterpret_cast<const uint8_t*>(text);
  while (*p != 0) {
    // Reading p[1] is within the string because p[0] is not zero. If p[1] is the terminator it
    // fails the range test, so a lone lead byte is handled as a single character and the end is
    // not skipped.
    const uint8_t b1 = p[0], b2 = p[1];
    if (b1 >= 0xA1 && b1 <= 0xFE && b2 >= 0xA1 && b2 <= 0xFE) {
      // Text is cut off here, not wrapped. At 0.87 a glyph reaches 13.05 further: pen 613 gives
      // 626.05 and fits, pen 626 gives 639.05 and passes 639.
      if (pen + 15 * TEXT_SCALE > gfx::WIDTH - 1 || y_ref + 15 * TEXT_SCALE > gfx::HEIGHT - 1)
        break;
      menu_draw_glyph(pen, glyph_top, b1, b2, colour, TEXT_SCALE);
      // The fraction is dropped at each character, so with gap 0 the pen goes from 613 to 626, not
      // 626.92.
      pen = trunc_to_int(pen + (gap + 16) * TEXT_SCALE);
      gfx::move_to(pen, glyph_top);
      p += 2;
    } else {
      const char one[2] = {char(b1), 0};
      gfx::out_text_xy(pen, single_top, one);
      pen = trunc_to_int(pen + (gap + 9) * TEXT_SCALE);
      gfx::move_to(pen, single_top);
      p += 1;
    }
  }

  gfx::set_color(old_colour);
  gfx::restore_text_settings(old_text);
}

// ---------------------------------------------------------------- list picker

static constexpr int PICK_ROW = 22;

static int pick_row_top(int y1, int i) { return y1 + 40 + PICK_ROW * i; }

// The flags are cleared on each pass because menu_read_pointer writes nothing without a mouse;
// otherwise the loop could not end.
static void wait_buttons_released(int* x, int* y) {
  char left = 0, right = 0;
  do {
    left = 0;
    right = 0;
    menu_read_pointer(x, y, &left, &right);
  } while (left || right);
}

int menu_pick_from_list_checked(int x1, int y1, int x2, int count, const char* const* table,
                                int first, int current, const char* title, bool* no_memory) {
  *no_memory = false;
  const bool shown_on_entry = menu_pointer_shown != 0;
  const int old_colour = gfx::get_color();
  // The last row ends at y1 + 40 + 22 * count, which leaves 10 pixels for the well's edge and the
  // box border. With y1 = 140 and 3 rows, the rows end at 246 and the box at 256.
  const int bottom = y1 + PICK_ROW * count + 50;

  // Hidden before the save, or the pointer's image would become part of the saved background.
  menu_hide_pointer();
  void* saved = gfx::alloc_image(gfx::image_size(x1, y1, x2, bottom));
  if (saved == nullptr) {
    menu_tone(500, 500);
    menu_show_hint("警告： 内存不足！");
    if (shown_on_entry) menu_show_pointer();
    *no_memory = true;
    return current;
  }
  gfx::get_image(x1, y1, x2, bottom, saved);

  // The box, its title bar and the sunken well.
  menu_fill_rect(x1, y1, x2, bottom, 7);
  gfx::set_color(0);
  gfx::rectangle(x1, y1, x2, bottom);
  menu_fill_rect(x1 + 2, y1 + 2, x2 - 2, y1 + 24, 1);
  menu_draw_text(x1 + 15, y1 + 10, 0, 14, title, 1);
  gfx::set_color(0);
  gfx::line(x1 + 2, y1 + 24, x2 - 2, y1 + 24);
  gfx::line(x1 + 5, y1 + 32, x1 + 5, bottom - 5);
  gfx::line(x1 + 5, y1 + 32, x2 - 5, y1 + 32);
  gfx::set_color(15);
  gfx::line(x1 + 5, bottom - 5, x2 - 5, bottom - 5);
  gfx::line(x2 - 5, y1 + 32, x2 - 5, bottom - 5);

  for (int i = 0; i < count; ++i) {
    const int top = pick_row_top(y1, i);
    gfx::set_color(1);
    gfx::rectangle(x1 + 10, top, x2 - 10, top + PICK_ROW);
    menu_draw_text(x1 + 20, top + 5, 0, 0, table[first + i], 1);
  }

  // A current index outside the displayed range starts on the first row.
  int sel = (current >= first && current < first + count) ? current - first : 0;
  auto row_rect = [&](int i) {
    const int top = pick_row_top(y1, i);
    return Rect{int16_t(x1 + 11), int16_t(top), int16_t(x2 - 11), int16_t(top + PICK_ROW)};
  };
  Rect focus = row_rect(sel);
  menu_highlight_rect(&focus);

  menu_limit_pointer_x(x1 + 10, x2 - 10);
  menu_limit_pointer_y(y1 + 40, bottom - 5);
  menu_set_pointer_shape(&hand_pointer, 5, 0);
  // These match the position the pointer is moved to, so the first read does not count as movement
  // and the starting row stays selected.
  int last_x = x2 - 21, last_y = pick_row_top(y1, sel) + 10;
  menu_move_pointer(last_x, last_y);
  menu_show_pointer();

  bool armed = false;
  int result = 0;   // 0 undecided, 1 accepted, -1 cancelled
  while (result == 0) {
    int px = last_x, py = last_y;
    char left = 0, right = 0;
    menu_read_pointer(&px, &py, &left, &right);
    if (px != last_x || py != last_y) {
      last_x = px;
      last_y = py;
      for (int i = 0; i < count; ++i) {
        const int top = pick_row_top(y1, i);
        // Adjacent rows share a border line, which belongs to the upper one. With y1 = 140, row 0
        // takes y 181 to 202 and row 1 takes 203 to 224.
        if (py > top && py <= top + PICK_ROW) {
          if (i != sel) {
            menu_unhighlight_rect(&focus);
            sel = i;
            focus = row_rect(sel);
            menu_highlight_rect(&focus);
          }
          break;
        }
      }
    }
    // A press found on the first pass, such as the click that opened the list, is waited out
    // without choosing. Later a left press accepts the row selected just above; a right press does
    // nothing.
    if (armed && left) result = 1;
    if (left || right) {
      // Waiting here keeps the held button from reaching the caller. The position goes into
      // throwaway variables, so movement during the hold is noticed on the next pass.
      int hold_x = px, hold_y = py;
      wait_buttons_released(&hold_x, &hold_y);
    }
    armed = true;

    while (result == 0 && key_waiting()) {
      const int key = read_key_code();
      if (key == KEY_ENTER) {
        result = 1;
      } else if (key == KEY_ESC) {
        result = -1;
      } else if (key == KEY_UP || key == KEY_LEFT) {
        menu_unhighlight_rect(&focus);
        sel = sel == 0 ? count - 1 : sel - 1;
        focus = row_rect(sel);
        menu_highlight_rect(&focus);
      } else if (key == KEY_DOWN || key == KEY_RIGHT) {
        menu_unhighlight_rect(&focus);
        sel = sel == count - 1 ? 0 : sel + 1;
        focus = row_rect(sel);
        menu_highlight_rect(&focus);
      }
    }
  }

  menu_hide_pointer();
  menu_limit_pointer_x(0, 639);
  menu_limit_pointer_y(0, 479);
  menu_set_pointer_shape(&arrow_pointer, 0, 0);
  menu_unhighlight_rect(&focus);
  gfx::put_image(x1, y1, saved, gfx::COPY_PUT);
  gfx::free_image(saved);
  gfx::set_color(old_colour);
  if (shown_on_entry) menu_show_pointer();
  // The result is an index into the table, not a row number: with first = 10, the third row gives
  // 12.
  return result == 1 ? first + sel : -1;
}

int menu_pick_from_list(int x1, int y1, int x2, int count, const char* const* table, int first,
                        int current, const char* title) {
  // The flag is dropped here, so a caller cannot tell lack of memory from the user accepting the
  // current entry.
  bool no_memory = false;
  return menu_pick_from_list_checked(x1, y1, x2, count, table, first, current, title, &no_memory);
}
