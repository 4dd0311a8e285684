// The 8250 UARTs of COM1 (3F8h) and COM2 (2F8h) and what stands behind them: a host tty
// (termios) or the bench's GPS receiver.
#pragma once
#include <cstdint>

namespace pc {

// Modem-status line bits as in the modem-status register (bits 4..7).
constexpr uint8_t MSR_CTS = 0x10, MSR_DSR = 0x20, MSR_RI = 0x40, MSR_DCD = 0x80;

// What a UART is connected to. The backend reports line changes with
// serial_modem_lines() as they happen, so short pulses are latched by the UART's delta
// bits (delta-CTS bit 0, trailing-edge RI bit 2) until the modem-status register is read.
struct SerialBackend {
  virtual ~SerialBackend() = default;
  virtual void setup(unsigned baud, uint8_t line_control) {}
  virtual void transmit(uint8_t byte) {}
};
// com 1 or 2. Received bytes are queued with serial_receive (any thread).
void attach_serial(int com, SerialBackend* backend);
void serial_receive(int com, uint8_t byte);
void serial_modem_lines(int com, uint8_t msr_lines);

}   // namespace pc
