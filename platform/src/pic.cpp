// The interrupt controller's command ports (20h, 21h): the mask register, the end of
// interrupt programs send after their tick (20h), and the in-service register. Its state
// (mask, in service, the one held request) lives with the interrupt vectors.
#include "core.h"
#include "pc/interrupts.h"
#include "pc/ports.h"

namespace pc {
namespace {

struct Pic : PortDevice {
  bool read_isr = false;
  void write(uint16_t port, uint8_t v) override {
    if (port == 0x21) {
      core::pic_set_imr(v);
      return;
    }
    if (v & 0x10) return;       // initialisation words: the layout is fixed
    if ((v & 0x18) == 0x08) {   // OCW3: which register a read returns
      if (v & 0x02) read_isr = v & 0x01;
      return;
    }
    // OCW2: non-specific EOI (20h) or specific EOI of level 0 (60h).
    if (v == 0x20 || v == 0x60) {
      core::pic_eoi();
      // A tick held meanwhile comes in as soon as the foreground acknowledges.
      if (core::virtual_clock() && core::on_main_thread() && !core::in_interrupt() &&
          core::disable_depth() == 0)
        core::deliver_held_foreground();
    }
  }
  uint8_t read(uint16_t port) override {
    if (port == 0x21) return core::pic_imr();
    return read_isr ? (core::pic_in_service() ? 1 : 0) : 0;
  }
};

}   // namespace

namespace core {

void pic_install() {
  static Pic pic;
  register_device(0x20, 0x21, &pic);
}

}   // namespace core
}   // namespace pc
