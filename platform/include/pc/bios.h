// BIOS services of the virtual PC through int86, and conventional memory.
#pragma once
#include <cstdint>

namespace pc {

// Registers of a BIOS call. Word registers with byte halves as on the x86. ES:DX and
// ES:SI "far pointers" are given as a host pointer in `es_ptr` (the mouse pointer shape,
// the block-move descriptor table).
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0;
  const void* es_ptr = nullptr;
  bool carry = false;
  uint8_t ah() const { return ax >> 8; }
  uint8_t al() const { return ax & 0xFF; }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  uint8_t bh() const { return bx >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  uint8_t cl() const { return cx & 0xFF; }
  uint8_t dh() const { return dx >> 8; }
  uint8_t dl() const { return dx & 0xFF; }
};

// Services:
//   10h AX=1010h: DAC register BX := (DH red, CH green, CL blue), 6-bit each.
//   14h AH=0: set up COM(DX+1) from the line-control byte in AL; AX := line/modem status.
//   15h AH=87h: block move of CX words; es_ptr -> 48-byte descriptor table (descriptor 2
//       source, 3 destination, 24-bit bases; bases below 100000h are conventional memory,
//       see conventional_memory()); AH := 0 and carry clear on success.
//   16h AH=0 read key, AH=1 key waiting (ZF as carry=false/true: carry set means no key).
//   17h AH=0 print AL on printer DX, AH=1 initialise, AH=2 status; AH := status. A
//       printer sink that fails (the file cannot be opened, the command cannot run or
//       ends, a write fails) reports 08h (I/O error, not ready) as an off-line printer.
//   33h AX=0,1,2,3,4,7,8,9: the mouse driver (reset, show, hide, read, move, x range,
//       y range, shape with BX,CX hot spot and es_ptr -> 32 words).
// An unsupported call leaves the registers as they were and sets carry.
void int86(int n, Regs& r);

// 1 MiB of conventional memory, addressed by segment * 16 + offset. Buffers a program
// hands to the block move live here; A0000h..AFFFFh is not video memory (see gfx.h).
uint8_t* conventional_memory();
constexpr uint32_t CONVENTIONAL_SIZE = 0x100000;
// Extended memory: at least 16 MiB from linear 100000h.
uint8_t* extended_memory();
uint32_t extended_memory_size();

// The printer's status byte as int 17h reports it: 90h (ready) unless the bench sets
// another (for example 08h, I/O error, or 00h, busy).
void set_printer_status(uint8_t status);

// The mouse driver's state, for the host compositor and tests.
struct MouseState {
  bool installed;   // the driver answers (a bench option can remove it)
  int show_count;   // shown while 0 (reset sets -1; show increments up to 0)
  int x, y;         // position in screen pixels
  int buttons;      // bit 0 left, bit 1 right, bit 2 middle
  int min_x, max_x, min_y, max_y;
  uint16_t screen_mask[16], cursor_mask[16];
  int hot_x, hot_y;
};
const MouseState& mouse_state();
// Input from the host window or the operator script.
void mouse_input_move(int x, int y);
void mouse_input_buttons(int buttons);

}   // namespace pc
