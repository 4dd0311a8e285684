// BIOS services through int86: video DAC, serial set-up, extended memory block move,
// keyboard, printer and mouse; and the machine's memory.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/gfx.h"
#include "pc/keyboard.h"

namespace pc {
namespace core {
void mouse_int33(Regs& r);
uint16_t uart_bios_setup(int com, uint8_t line_control);   // AH line status, AL modem
bool uart_bios_send(int com, uint8_t byte, uint8_t& lsr);
bool uart_bios_receive(int com, uint8_t& byte, uint8_t& lsr);
uint16_t uart_bios_status(int com);
}   // namespace core

namespace {

constexpr uint32_t EXTENDED_SIZE = 16u << 20;
constexpr uint32_t EXTENDED_BASE = 0x100000;

uint8_t conventional[CONVENTIONAL_SIZE];
uint8_t* extended = nullptr;

uint8_t* extended_store() {
  // calloc: the pages are only touched when a program uses them.
  if (!extended) extended = static_cast<uint8_t*>(std::calloc(EXTENDED_SIZE, 1));
  return extended;
}

// Host address of linear..linear+len-1, or nullptr when it is not all in one memory.
uint8_t* linear_span(uint32_t linear, uint32_t len) {
  if (linear < CONVENTIONAL_SIZE) {
    if (len > CONVENTIONAL_SIZE - linear) return nullptr;
    return conventional + linear;
  }
  uint32_t off = linear - EXTENDED_BASE;
  if (off >= EXTENDED_SIZE || len > EXTENDED_SIZE - off) return nullptr;
  uint8_t* base = extended_store();
  return base ? base + off : nullptr;
}

// int 15h AH=87h. Descriptors of 8 bytes: limit (16 bits), base (24 bits, with the
// 386 high byte at offset 7), access rights. Descriptor 2 is the source, 3 the target.
void block_move(Regs& r) {
  const uint8_t* gdt = static_cast<const uint8_t*>(r.es_ptr);
  uint32_t bytes = uint32_t(r.cx) * 2;
  auto fail = [&](uint8_t code) {
    r.set_ah(code);
    r.carry = true;
  };
  if (!gdt || r.cx > 0x8000) return fail(0x02);
  auto base_of = [&](int d) {
    const uint8_t* p = gdt + 8 * d;
    return uint32_t(p[2]) | uint32_t(p[3]) << 8 | uint32_t(p[4]) << 16 | uint32_t(p[7]) << 24;
  };
  auto limit_of = [&](int d) { return uint32_t(gdt[8 * d]) | uint32_t(gdt[8 * d + 1]) << 8; };
  if (bytes == 0) {
    r.set_ah(0);
    r.carry = false;
    return;
  }
  // A segment limit below the last byte moved faults on the real machine.
  if (limit_of(2) < bytes - 1 || limit_of(3) < bytes - 1) return fail(0x02);
  uint8_t* src = linear_span(base_of(2), bytes);
  uint8_t* dst = linear_span(base_of(3), bytes);
  if (!src || !dst) return fail(0x02);
  std::memmove(dst, src, bytes);
  r.set_ah(0);
  r.carry = false;
}

std::atomic<uint8_t> printer_status_byte{0x90};

void int17(Regs& r) {
  if (r.dx != 0) {   // only LPT1 has a printer
    r.set_ah(0x00);
    return;
  }
  if (r.ah() == 1) core::printer_initialise();
  // What the bench sets, unless the sink behind the printer has failed.
  const uint8_t st = core::printer_sink_status(core::printer_status());
  switch (r.ah()) {
    case 0:
      if ((st & 0xF9) == 0x90) {
        core::printer_byte(r.al());
        r.set_ah(st);
      } else {
        r.set_ah(uint8_t(st | 0x01));   // time-out: the byte was not taken
      }
      break;
    case 1:
    case 2: r.set_ah(st); break;
    default: r.carry = true;
  }
}

void int16(Regs& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10: r.ax = read_key(); break;
    case 0x01:
    case 0x11: {
      uint16_t k = 0;
      key_ready();   // a poll point
      if (core::peek_key(k)) {
        r.ax = k;
        r.carry = false;
      } else {
        r.carry = true;
      }
      break;
    }
    case 0x02: r.set_al(0); break;
    default: r.carry = true;
  }
}

void int14(Regs& r) {
  if (r.dx > 1) {
    r.carry = true;
    return;
  }
  int com = r.dx + 1;
  uint8_t lsr = 0;
  switch (r.ah()) {
    case 0: r.ax = core::uart_bios_setup(com, r.al()); break;
    case 1:
      core::uart_bios_send(com, r.al(), lsr);
      r.set_ah(lsr);
      break;
    case 2: {
      uint8_t b = 0;
      if (core::uart_bios_receive(com, b, lsr)) {
        r.set_al(b);
        r.set_ah(lsr & 0x1E);
      } else {
        r.set_ah(0x80);   // time-out
      }
      break;
    }
    case 3: r.ax = core::uart_bios_status(com); break;
    default: r.carry = true;
  }
}

void int10(Regs& r) {
  switch (r.ax) {
    case 0x1010: gfx::set_dac(r.bx, r.dh() & 63, r.ch() & 63, r.cl() & 63); break;
    case 0x1015: {
      int red = 0, green = 0, blue = 0;
      gfx::get_dac(r.bx & 0xFF, red, green, blue);
      r.dx = uint16_t((red & 63) << 8 | (r.dx & 0xFF));
      r.cx = uint16_t((green & 63) << 8 | (blue & 63));
      break;
    }
    default: r.carry = true;
  }
}

}   // namespace

void int86(int n, Regs& r) {
  r.carry = false;
  switch (n) {
    case 0x10: int10(r); break;
    case 0x14: int14(r); break;
    case 0x15:
      if (r.ah() == 0x87) {
        block_move(r);
      } else if (r.ah() == 0x88) {
        r.ax = uint16_t(EXTENDED_SIZE / 1024 > 0xFFFF ? 0xFFFF : EXTENDED_SIZE / 1024);
      } else {
        r.carry = true;
      }
      break;
    case 0x16: int16(r); break;
    case 0x17: int17(r); break;
    case 0x33: core::mouse_int33(r); break;
    default: r.carry = true;
  }
}

uint8_t* conventional_memory() { return conventional; }
uint8_t* extended_memory() { return extended_store(); }
uint32_t extended_memory_size() { return EXTENDED_SIZE; }

void set_printer_status(uint8_t status) { printer_status_byte = status; }

namespace core {
uint8_t printer_status() { return printer_status_byte; }
}   // namespace core
}   // namespace pc
