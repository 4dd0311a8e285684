// The full-screen text viewer (help files and saved reports, 16 lines a page), printing
// of a text file, and the graphic hardcopy of a screen rectangle.
#include <cstdio>
#include <cstring>

#include "pc/pc.h"
#include "toolkit.h"
#include "toolkit_local.h"

using toolkit_local::ModalMouse;
using toolkit_local::poll_modal_mouse;
using toolkit_local::solid_bar;

namespace {

constexpr int LINE_READ = 256;   // reads of up to 255 characters
constexpr int PAGE_LINES = 16;

// ---- the printer --------------------------------------------------------------------------

uint8_t printer_bios(uint8_t function, uint8_t byte = 0) {
  pc::Regs r;
  r.set_ah(function);
  r.set_al(byte);
  r.dx = 0;
  pc::int86(0x17, r);
  return r.ah();
}

bool printer_ready() { return (printer_bios(2) & 0xF9) == 0x90; }

// True when the printer device took the bytes.
bool send(FILE* printer, const void* bytes, size_t n) {
  if (!printer) return false;
  const bool taken = std::fwrite(bytes, 1, n, printer) == n;
  return std::fflush(printer) == 0 && taken && !std::ferror(printer);
}
bool send_text(FILE* printer, const char* s) { return send(printer, s, std::strlen(s)); }
bool send_closing(FILE* printer) { return send_text(printer, "\r\n\r\n\r\n\x1B@"); }

// While the printer is not ready the operator is asked whether to give up; false when
// they do (with the hint that says so).
bool printer_on_line() {
  while (!printer_ready()) {
    if (ask_yes_no("联机错误", "连接打印机出错，是否终止打印？", 1) == 1) {
      show_hint("提示：联机出错，文件打印被强行终止!");
      return false;
    }
  }
  return true;
}

// Initialises the printer, asks the operator to put it on line and waits until it is
// ready. False when the operator gives up (nothing is printed then).
bool prepare_printer() {
  printer_bios(1);
  show_hint("提示：联机后，按任意键开始打印 ...");
  read_key_code();
  return printer_on_line();
}

// One bit-image byte through the printer BIOS; a byte the printer refuses is sent again
// once it is back on line. False when the operator gives up.
bool print_image_byte(uint8_t byte) {
  while ((printer_bios(0, byte) & 0xF9) != 0x90)
    if (!printer_on_line()) return false;
  return true;
}

// Esc among the waiting keys asks whether to stop; true when the operator says yes.
bool stop_requested() {
  bool stop = false;
  while (!stop && key_waiting()) {
    if (read_key_code() == KEY_ESC && ask_yes_no("终止打印", "确认是否终止文件打印？", 1) == 1)
      stop = true;
  }
  return stop;
}

// ---- the viewer ----------------------------------------------------------------------------

const char* const VIEWER_BUTTONS[6] = {"   ↑", "   ↓", "  PgUp", "  PgDn", " 打印 F8", " 退出ESC"};

// The number of reads of up to 255 characters until a read finds nothing more, that read
// included: one more than the file has lines. A last line without a line end counts like
// one with it, so the window (which ends before line `total`) shows it too.
int count_reads(FILE* f) {
  std::rewind(f);
  char line[LINE_READ];
  int total = 0;
  for (;;) {
    ++total;
    if (!std::fgets(line, LINE_READ, f)) break;
  }
  std::clearerr(f);
  return total;
}

}   // namespace

int shift_in_bit(int byte, int bit, int position) {
  int b = (byte & ~1) | (bit != 0 ? 1 : 0);
  if (position != 7) b <<= 1;
  return b & 0xFF;
}

void draw_text_page(FILE* file, int first, int end, int total) {
  toolkit_local::DrawScope scope;
  solid_bar(0, 30, 639, 400, 1);
  if (file) {
    std::rewind(file);
    char line[LINE_READ];
    int row = 0;
    for (int number = 1; number < end; ++number) {
      if (std::feof(file)) break;
      if (!std::fgets(line, LINE_READ, file)) break;
      if (number < first) continue;
      // Only the line end is dropped; a last line without one is shown whole.
      const size_t n = std::strlen(line);
      if (n > 0 && line[n - 1] == '\n') line[n - 1] = 0;
      draw_text_line(0, 40 + 22 * row, line);
      ++row;
    }
    std::clearerr(file);
  }
  solid_bar(519, 429, 635, 447, 3);
  char counter[32];
  std::snprintf(counter, sizeof counter, "第%4d/%4d行", end, total);
  draw_text(520, 431, 0, 0, counter, TEXT_NORMAL);
}

void view_text_file(const char* path) {
  const uint8_t was_shown = pointer_shown;
  const int colour = pc::gfx::get_color();
  // The file is only read, so a read-only help file or report can be shown.
  FILE* file = pc::dos_fopen(path, "rt");
  if (was_shown) hide_pointer();
  solid_bar(0, 27, 639, 400, 1);
  solid_bar(0, 400, 639, 420, 11);
  solid_bar(0, 420, 639, 455, 3);
  for (int k = 0; k < 6; ++k)
    draw_button(5 + 70 * k, 428, 70 + 70 * k, 447, 11, VIEWER_BUTTONS[k], 1);
  show_hint(
      "提示: 按 ↑、↓ 键逐行移动，按 PgUp、PgDn翻页，按 F8(Aux1)键打印(Epson)，ESC 键返回 ...");
  if (!file) {
    // Nothing to read: the viewer's frame stays empty and Esc (or the exit button) leaves.
    draw_text_page(nullptr, 1, 0, 0);
  }
  move_pointer(600, 390);
  set_arrow_pointer();
  show_pointer();

  int total = file ? count_reads(file) : 0;
  int first = 1, end = 17;
  if (end >= total) {
    first = total - PAGE_LINES;
    end = total;
  }
  if (file) draw_text_page(file, first, end, total);

  ModalMouse mouse{600, 390, false};
  {
    int px = 600, py = 390;
    char l = 0, r = 0;
    read_pointer(&px, &py, &l, &r);
    mouse.x = px;
    mouse.y = py;
  }
  bool hand = false;
  for (;;) {
    update_clock();
    bool moved = false;
    const int click = poll_modal_mouse(mouse, moved);
    int over = -1;
    if (mouse.y >= 428 && mouse.y <= 447)
      for (int k = 0; k < 6; ++k)
        if (mouse.x >= 5 + 70 * k && mouse.x <= 70 + 70 * k) over = k;
    if ((over >= 0) != hand) {
      hand = over >= 0;
      if (hand)
        set_hand_pointer();
      else
        set_arrow_pointer();
    }
    int action = click ? over : -1;
    while (key_waiting()) {
      switch (read_key_code()) {
        case KEY_UP: action = 0; break;
        case KEY_DOWN: action = 1; break;
        case KEY_PGUP: action = 2; break;
        case KEY_PGDN: action = 3; break;
        case KEY_F8: action = 4; break;
        case KEY_ESC: action = 5; break;
        default: break;
      }
    }
    if (action < 0) continue;
    if (action == 5) break;
    if (action == 4) {
      if (file) print_text_file(file);
      continue;
    }
    int new_first = first, new_end = end;
    switch (action) {
      case 0:
        if (first < 2) continue;
        new_first = first - 1;
        new_end = first - 1 + PAGE_LINES;
        break;
      case 1:
        new_first = first + 1;
        new_end = first + 1 + PAGE_LINES;
        break;
      case 2:
        new_first = first - PAGE_LINES;
        if (new_first <= 0) new_first = 1;
        new_end = new_first + PAGE_LINES;
        break;
      case 3:
        new_first = first + PAGE_LINES;
        new_end = first + 2 * PAGE_LINES;
        break;
    }
    if (new_end >= total) {
      new_first = total - PAGE_LINES;
      new_end = total;
    }
    if (new_first != first) {
      first = new_first;
      end = new_end;
      if (file) draw_text_page(file, first, end, total);
    }
  }

  if (file) std::fclose(file);
  pc::gfx::set_color(colour);
  if (!was_shown) hide_pointer();
}

void print_text_file(FILE* file) {
  const uint8_t was_shown = pointer_shown;
  if (was_shown) hide_pointer();
  if (!file || !prepare_printer()) {
    if (was_shown) show_pointer();
    return;
  }
  FILE* printer = pc::dos_open_printer();
  if (!printer) {
    show_hint("提示：联机出错，文件打印被强行终止!");
    if (was_shown) show_pointer();
    return;
  }
  std::rewind(file);
  char line[LINE_READ];
  const char* outcome = "提示：文件打印完成!";
  bool failed = false;
  for (;;) {
    if (std::feof(file)) break;
    // Only what a read returned goes out, so the last line is printed once.
    if (!std::fgets(line, LINE_READ, file)) break;
    // A printer that stops taking the text is asked about like one that is not on line.
    if (!send(printer, line, std::strlen(line)) || !printer_ready()) {
      if (!printer_on_line()) {
        failed = true;
        break;
      }
    }
    if (stop_requested()) {
      outcome = "提示：文件打印被强行终止!";
      break;
    }
  }
  std::clearerr(file);
  if (!failed) {
    // The job is done only when its closing bytes reached the printer too.
    const bool closed = send_closing(printer);
    if (std::fclose(printer) != 0 || !closed) outcome = "提示：联机出错，文件打印被强行终止!";
    show_hint(outcome);
  } else {
    std::fclose(printer);
  }
  if (was_shown) show_pointer();
}

void print_screen_region(int x1, int y1, int x2, int y2, int c1, int c2, int c3) {
  const uint8_t was_shown = pointer_shown;
  if (was_shown) hide_pointer();
  if (!prepare_printer()) {
    if (was_shown) show_pointer();
    return;
  }
  FILE* printer = pc::dos_open_printer();
  if (!printer) {
    show_hint("提示：联机出错，文件打印被强行终止!");
    if (was_shown) show_pointer();
    return;
  }
  show_hint("提示：正在打印，按 Esc 键中止...");
  static const uint8_t start[] = {0x1B, 0x6C, 0x00, 0x1C, 0x26, 0x1B, 0x33, 0x18};
  // A printer that fails at any byte ends the hardcopy with the failure message.
  bool failed = !send(printer, start, sizeof start) && !printer_on_line();

  static uint8_t column[640][3];
  bool stopped = false;
  for (int band = 0; band < 40 && !stopped && !failed; ++band) {
    const int t = 12 * band;
    if (t + 12 >= y1 && t < y2) {
      for (int x = 0; x < 640; ++x) {
        int bytes[3] = {0, 0, 0};
        int dot = 0;
        for (int k = 0; k < 12; ++k) {
          const int y = t + k;
          const int c = pc::gfx::get_pixel(x, y);
          const int black =
              (c == c1 || c == c2 || c == c3) && x >= x1 && x <= x2 && y >= y1 && y <= y2;
          for (int twice = 0; twice < 2; ++twice, ++dot)
            bytes[dot / 8] = shift_in_bit(bytes[dot / 8], black, dot % 8);
        }
        for (int i = 0; i < 3; ++i) column[x][i] = uint8_t(bytes[i]);
      }
      static const uint8_t image[] = {0x1B, 0x2A, 0x27, 0x00, 0x05};
      if (!send(printer, image, sizeof image) && !printer_on_line()) {
        failed = true;
        break;
      }
      for (int x = 0; x < 640 && !failed; ++x)
        for (int twice = 0; twice < 2 && !failed; ++twice)
          for (int i = 0; i < 3 && !failed; ++i) failed = !print_image_byte(column[x][i]);
      if (failed) break;
      static const uint8_t band_end[] = {0x1B, 0x33, 0x18, 0x0D, 0x0A};
      if (!send(printer, band_end, sizeof band_end) && !printer_on_line()) {
        failed = true;
        break;
      }
    }
    if (stop_requested()) stopped = true;
  }

  if (failed) {
    // printer_on_line has said so.
    std::fclose(printer);
  } else if (stopped) {
    std::fclose(printer);
    show_hint("提示：文件打印被强行终止!");
  } else {
    const bool closed = send_closing(printer);
    const bool job_done = std::fclose(printer) == 0 && closed;
    show_hint(job_done ? "提示：图形打印完成!" : "提示：联机出错，文件打印被强行终止!");
  }
  if (was_shown) show_pointer();
}
