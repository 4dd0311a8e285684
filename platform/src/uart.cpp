// The 8250 UARTs of COM1 (3F8h) and COM2 (2F8h): receive and transmit data, line control
// with the divisor latch, line status, and modem status with the delta bits latched
// until the register is read (delta-CTS bit 0, delta-DSR bit 1, trailing edge of RI
// bit 2, delta-DCD bit 3).
#include <atomic>
#include <deque>
#include <mutex>

#include "core.h"
#include "pc/ports.h"
#include "pc/serial.h"

namespace pc {
namespace {

// Received bytes wait in a queue of this size (a port set-up empties it); more are
// dropped and reported as an overrun in the line status.
constexpr size_t RX_CAPACITY = 256;
constexpr uint8_t LSR_DR = 0x01, LSR_OE = 0x02, LSR_THRE = 0x20, LSR_TEMT = 0x40;

// One mutex guards the registers, the queue and the modem lines. The backend is called only after
// it is released, so a backend that answers with serial_receive or serial_modem_lines from inside
// the call does not deadlock.
struct Uart : PortDevice {
  explicit Uart(uint16_t b) : base(b) {}
  const uint16_t base;
  std::mutex m;
  std::deque<uint8_t> rx;
  // Kept because a data read on an empty queue returns the previous byte again.
  uint8_t last_rx = 0;
  bool overrun = false;
  // The starting divisor 12 gives 115200 / 12 = 9600 baud.
  uint8_t lcr = 0x03, ier = 0, mcr = 0, scr = 0, dll = 12, dlm = 0;
  bool divisor_changed = false;
  uint8_t lines = 0, deltas = 0;
  std::atomic<SerialBackend*> backend{nullptr};

  // The caller holds m. Reading clears the overrun flag, so each overrun is reported once. The
  // transmitter always shows empty, as write() hands bytes straight to the backend.
  uint8_t lsr_locked() {
    uint8_t v = LSR_THRE | LSR_TEMT;
    if (!rx.empty()) v |= LSR_DR;
    if (overrun) v |= LSR_OE;
    overrun = false;
    return v;
  }
  // The caller holds m. Lines fill the high four bits and deltas the low four, so neither hides
  // the other.
  uint8_t msr_locked() {
    uint8_t v = uint8_t(lines | deltas);
    deltas = 0;
    return v;
  }
  // A zero divisor gives 0 instead of a division by zero. With dlm 1 and dll 80h the divisor is
  // 384, hence 300 baud.
  unsigned baud_locked() const {
    unsigned d = unsigned(dll) | unsigned(dlm) << 8;
    return d ? 115200 / d : 0;
  }

  uint8_t read(uint16_t port) override {
    std::lock_guard<std::mutex> lock(m);
    switch (port - base) {
      case 0:
        if (lcr & 0x80) return dll;
        if (!rx.empty()) {
          last_rx = rx.front();
          rx.pop_front();
        }
        return last_rx;
      case 1: return (lcr & 0x80) ? dlm : ier;
      case 2: return 0x01;   // no interrupt pending
      case 3: return lcr;
      case 4: return mcr;
      case 5: return lsr_locked();
      case 6: return msr_locked();
      default: return scr;
    }
  }

  void write(uint16_t port, uint8_t v) override {
    SerialBackend* be = nullptr;
    unsigned baud = 0;
    uint8_t lc = 0;
    bool transmit = false, setup = false;
    {
      std::lock_guard<std::mutex> lock(m);
      switch (port - base) {
        case 0:
          if (lcr & 0x80) {
            dll = v;
            divisor_changed = true;
          } else {
            transmit = true;
          }
          break;
        case 1:
          if (lcr & 0x80) {
            dlm = v;
            divisor_changed = true;
          } else {
            ier = v;
          }
          break;
        case 3:
          // A new divisor takes effect when bit 7 falls: writing 83h, then 60h and 0 to the
          // divisor, then 03h calls setup(1200, 03h), since 115200 / 96 = 1200.
          if ((lcr & 0x80) && !(v & 0x80) && divisor_changed) setup = true;
          if ((lcr & 0x1F) != (v & 0x1F)) setup = true;
          lcr = v;
          if (setup) divisor_changed = false;
          break;
        case 4: mcr = v; break;
        case 7: scr = v; break;
        default: break;
      }
      be = backend.load();
      baud = baud_locked();
      lc = lcr & 0x1F;
    }
    if (!be) return;
    if (transmit) be->transmit(v);
    if (setup && !(v & 0x80)) be->setup(baud, lc);
  }

  void receive(uint8_t b) {
    std::lock_guard<std::mutex> lock(m);
    // When the queue is full the new byte is lost and the waiting ones stay.
    if (rx.size() >= RX_CAPACITY) {
      overrun = true;
      return;
    }
    rx.push_back(b);
  }

  void modem_lines(uint8_t now) {
    std::lock_guard<std::mutex> lock(m);
    // The low bits are masked off so that a caller cannot set deltas directly.
    now &= 0xF0;
    uint8_t changed = lines ^ now;
    // Deltas add up between reads: CTS that drops and returns leaves lines unchanged but delta-CTS
    // set.
    if (changed & MSR_CTS) deltas |= 0x01;
    if (changed & MSR_DSR) deltas |= 0x02;
    if ((lines & MSR_RI) && !(now & MSR_RI)) deltas |= 0x04;
    if (changed & MSR_DCD) deltas |= 0x08;
    lines = now;
  }

  // int 14h AH=0: baud from bits 7..5, the rest as the line-control register.
  uint16_t bios_setup(uint8_t al) {
    // For example, E3h has 7 in its top bits, so 9600 baud, divisor 12 and line control 03h.
    static constexpr unsigned BAUD[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
    unsigned baud = BAUD[al >> 5];
    SerialBackend* be;
    uint16_t result;
    {
      std::lock_guard<std::mutex> lock(m);
      unsigned d = 115200 / baud;
      dll = uint8_t(d & 0xFF);
      dlm = uint8_t(d >> 8);
      lcr = al & 0x1F;
      divisor_changed = false;
      rx.clear();
      overrun = false;
      be = backend.load();
      result = 0;
    }
    if (be) be->setup(baud, al & 0x1F);
    // The status is taken after the backend's set-up, so line changes it has reported by then are
    // included: line status in the high byte, modem status in the low.
    std::lock_guard<std::mutex> lock(m);
    result = uint16_t(lsr_locked() << 8 | msr_locked());
    return result;
  }
};

// Any number other than 2 gives COM1, so callers that must reject other ports check first.
Uart& uart(int com) {
  static Uart com1(0x3F8), com2(0x2F8);
  return com == 2 ? com2 : com1;
}

}   // namespace

void attach_serial(int com, SerialBackend* backend) {
  if (com != 1 && com != 2) return;
  uart(com).backend.store(backend);
}

void serial_receive(int com, uint8_t byte) {
  if (com == 1 || com == 2) uart(com).receive(byte);
}

void serial_modem_lines(int com, uint8_t msr_lines) {
  if (com == 1 || com == 2) uart(com).modem_lines(msr_lines);
}

namespace core {

void uart_install() {
  register_device(0x3F8, 0x3FF, &uart(1));
  register_device(0x2F8, 0x2FF, &uart(2));
}

uint16_t uart_bios_setup(int com, uint8_t line_control) {
  return uart(com).bios_setup(line_control);
}

bool uart_bios_send(int com, uint8_t byte, uint8_t& lsr) {
  Uart& u = uart(com);
  // This takes the same path as a port write, so the byte is transmitted only while line-control
  // bit 7 is clear.
  u.write(u.base, byte);
  std::lock_guard<std::mutex> lock(u.m);
  lsr = u.lsr_locked();
  return true;
}

bool uart_bios_receive(int com, uint8_t& byte, uint8_t& lsr) {
  Uart& u = uart(com);
  std::lock_guard<std::mutex> lock(u.m);
  // Read before the byte is taken out, so data-ready describes the byte being returned. A pending
  // overrun is cleared even when the queue is empty.
  lsr = u.lsr_locked();
  if (u.rx.empty()) return false;
  byte = u.last_rx = u.rx.front();
  u.rx.pop_front();
  return true;
}

// This uses up the overrun flag and the deltas, just as port reads do.
uint16_t uart_bios_status(int com) {
  Uart& u = uart(com);
  std::lock_guard<std::mutex> lock(u.m);
  uint8_t lsr = u.lsr_locked();
  return uint16_t(lsr << 8 | u.msr_locked());
}

// The divisor and the attached backend are kept.
void uart_reset_for_test(int com) {
  Uart& u = uart(com);
  std::lock_guard<std::mutex> lock(u.m);
  u.rx.clear();
  u.overrun = false;
  u.lines = u.deltas = 0;
  u.lcr = 0x03;
}

}   // namespace core
}   // namespace pc
