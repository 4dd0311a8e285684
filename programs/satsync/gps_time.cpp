// The GPS receiver: the serial port set-up, the time message that sets the DOS clock,
// the trigger time with its keeper and check, the arm step and the pulse step.
#include <cstdio>

#include "pc/pc.h"
#include "satsync.h"

// Sets the DOS clock from a receiver on a serial port, then uses that clock and the port's modem
// lines to start a run at a chosen minute. gps_sync_time sets up the port, feeds bytes to
// GpsFrameReader and writes the first valid time to the clock. compute_arm_time derives arm_time
// from trigger_time, and gps_arm_step arms once the clock reaches that minute. gps_pulse_step
// requests the fault only when armed, so clear_gps_run_flags has to come before a further run.
SerialPortSettings gps_serial_settings = {0, 0, 0, 0, 0};
GpsUart gps_uart = {0x3F8, 0x3FD, 0x3FE};
int16_t gps_sync_state = GPS_NOT_SYNCED;
TriggerTime trigger_time = {0, 0};
TriggerTime arm_time = {0, 0};
Shared<uint8_t> gps_armed{0};
Shared<uint8_t> cts_settled{0};

namespace {

constexpr uint8_t baud_bits[BAUD_CHOICES] = {0xE0, 0xC0, 0xA0, 0x80, 0x60, 0x40, 0x20, 0x00};
constexpr uint8_t parity_bits[PARITY_CHOICES] = {0x00, 0x08, 0x18};
constexpr uint8_t stop_bits[2] = {0x00, 0x04};
constexpr uint8_t data_bits[2] = {0x03, 0x02};
constexpr double SYNC_TIMEOUT_S = 2.0;
constexpr double BIOS_TICKS_PER_SECOND = 18.2;
constexpr uint8_t LSR_DATA_READY = 0x01;
constexpr uint8_t MSR_DELTA_CTS = 0x01, MSR_RI_TRAILING = 0x04;

template <size_t N>
uint8_t pick(const uint8_t (&table)[N], int16_t index) {
  return index >= 0 && size_t(index) < N ? table[index] : table[0];
}

int two_digits(const char* p) {
  if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return -1;
  return (p[0] - '0') * 10 + (p[1] - '0');
}

// Minutes of the day of a trigger time.
int minute_of_day(TriggerTime t) { return t.hour * 60 + t.minute; }

}   // namespace

// The four tables use separate bits, so OR joins them without overlap: baud 7, parity 2, stop 1
// and data 1 give 0x00 | 0x18 | 0x04 | 0x02 = 0x1E.
uint8_t serial_line_control(const SerialPortSettings& s) {
  return uint8_t(pick(baud_bits, s.baud) | pick(parity_bits, s.parity) |
                 pick(stop_bits, s.stop_bits) | pick(data_bits, s.data_bits));
}

GpsUart gps_uart_of(int16_t port) {
  if (port == 1) return GpsUart{0x2F8, 0x2FD, 0x2FE};
  return GpsUart{0x3F8, 0x3FD, 0x3FE};
}

int read_clock_field(int field) {
  const pc::DosTime t = pc::get_time();
  if (field == 0) return t.hour;
  if (field == 1) return t.minute;
  return t.second;
}

bool GpsFrameReader::feed(uint8_t c) {
  // Position 0 waits for an 'A', which sets 1, so the byte stored at 9 is the ninth after it. In
  // A20250101080000 the eight date bytes pass at 1 to 8 and 080000 lands at 9 to 14.
  if (position >= 9 && position <= 14) digits[position] = char(c);
  if (position >= 1) ++position;
  // Tested after the increment, so that an 'A' inside a frame restarts the count at 1 and not at
  // 2.
  if (c == 'A') position = 1;
  if (position < 15) return false;
  position = 0;
  // A frame whose digits are no time of day is not taken.
  const int h = hour(), m = minute(), s = second();
  return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59;
}

int GpsFrameReader::hour() const { return two_digits(&digits[9]); }
int GpsFrameReader::minute() const { return two_digits(&digits[11]); }
int GpsFrameReader::second() const { return two_digits(&digits[13]); }

int gps_sync_time() {
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  pc::Regs r;
  r.set_ah(0);
  r.set_al(serial_line_control(gps_serial_settings));
  // Has to pick the same port as gps_uart_of: setting 1 is the second port, any other value the
  // first.
  r.dx = gps_serial_settings.port == 1 ? 1 : 0;
  pc::int86(0x14, r);
  if (was_shown) show_pointer();
  set_wait_pointer();
  show_hint("提示：正在对时，请稍候 ……");

  gps_uart = gps_uart_of(gps_serial_settings.port);
  int result = 0;
  GpsFrameReader reader;
  const uint32_t start = pc::bios_tick_count();
  for (;;) {
    if (pc::in_port(gps_uart.line_status) & LSR_DATA_READY) {
      const uint8_t c = pc::in_port(gps_uart.data);
      if (reader.feed(c)) {
        result = 1;
        const int hour = reader.hour(), minute = reader.minute(), second = reader.second();
        pc::set_time(pc::DosTime{hour, minute, second, 0});
        // The status-line clock at once.
        fill_rect(560, 465, 584, 482, 0);
        fill_rect(584, 465, 608, 482, 0);
        fill_rect(608, 465, 624, 482, 0);
        char text[8];
        std::snprintf(text, sizeof text, "%02d:", hour);
        draw_text(560, 470, 1, 14, text, TEXT_SMALL);
        std::snprintf(text, sizeof text, "%02d:", minute);
        draw_text(584, 470, 1, 14, text, TEXT_SMALL);
        std::snprintf(text, sizeof text, "%02d", second);
        draw_text(608, 470, 1, 14, text, TEXT_SMALL);
        status_clock.last_hour = int16_t(hour);
        status_clock.last_minute = int16_t(minute);
        status_clock.last_second = int16_t(second);
        show_hint("");
        break;
      }
      continue;
    }
    if ((pc::bios_tick_count() - start) / BIOS_TICKS_PER_SECOND >= SYNC_TIMEOUT_S) {
      result = 0;
      show_hint("提示：未能接收到ＧＰＳ同步信号！");
      break;
    }
  }
  set_arrow_pointer();
  return result;
}

TriggerTime earliest_trigger_time(int hour, int minute, int second) {
  // Leaves 91 to 150 seconds to the trigger minute: 10:20:29 gives 10:22, 10:20:30 gives 10:23.
  // The arm minute thus still lies wholly ahead.
  int m = minute + (second >= 30 ? 3 : 2);
  int h = hour;
  if (m >= 60) {
    m -= 60;
    ++h;
  }
  if (h >= 24) h -= 24;
  return TriggerTime{int16_t(h), int16_t(m)};
}

TriggerTime earliest_trigger_time_now() {
  const pc::DosTime t = pc::get_time();
  return earliest_trigger_time(t.hour, t.minute, t.second);
}

void default_trigger_time() { trigger_time = earliest_trigger_time_now(); }

namespace {

// A trigger time before the earliest one. The times are minutes of a day, so a trigger
// time counts as ahead of the earliest one when it lies in the twelve hours from it
// (across midnight as well) and as behind otherwise: 23:59 is behind an earliest time of
// 00:01, and 00:05 is ahead of 23:52.
constexpr int MINUTES_PER_DAY = 24 * 60;
constexpr int AHEAD_WINDOW_MINUTES = 12 * 60;

bool behind_earliest(TriggerTime t, TriggerTime e) {
  // C++ keeps the sign of a remainder, hence the added day and the second modulo: 00:05 against
  // 23:52 is 5 - 1432 = -1427, which becomes a lead of 13.
  const int lead =
      ((minute_of_day(t) - minute_of_day(e)) % MINUTES_PER_DAY + MINUTES_PER_DAY) % MINUTES_PER_DAY;
  return lead >= AHEAD_WINDOW_MINUTES;
}

}   // namespace

bool keep_trigger_time() {
  const TriggerTime e = earliest_trigger_time_now();
  if (!behind_earliest(trigger_time, e)) return false;
  trigger_time = e;
  return true;
}

bool trigger_time_valid() { return !behind_earliest(trigger_time, earliest_trigger_time_now()); }

bool trigger_minute_passed(int after_s) {
  constexpr int SECONDS_PER_DAY = 24 * 3600;
  const pc::DosTime now = pc::get_time();
  // Seconds since the start of the trigger minute, across midnight as well: trigger 23:59 at
  // 00:00:05 gives 5 - 86340 + 86400 = 65.
  const int since = ((now.hour * 3600 + now.minute * 60 + now.second) -
                     minute_of_day(trigger_time) * 60 + SECONDS_PER_DAY) %
                    SECONDS_PER_DAY;
  // A trigger minute still ahead wraps to a large value, ten seconds before it to 86390, and the
  // half-day limit keeps that from counting as passed.
  return since >= after_s && since < SECONDS_PER_DAY / 2;
}

TriggerTime arm_time_of(TriggerTime t) {
  int m = t.minute - 1, h = t.hour;
  if (m < 0) {
    m += 60;
    --h;
    if (h < 0) h += 24;
  }
  return TriggerTime{int16_t(h), int16_t(m)};
}

void compute_arm_time() { arm_time = arm_time_of(trigger_time); }

bool gps_arm_step() {
  if (gps_armed != 0) return false;
  const pc::DosTime t = pc::get_time();
  // The match is on the exact minute, so arming can happen from second 2 to 59 of it and not
  // afterwards.
  if (t.hour != arm_time.hour || t.minute != arm_time.minute || t.second < 2) return false;
  gps_armed = 1;
  return true;
}

void gps_pulse_step() {
  if (fault_requested != 0) return;
  // Reading the modem status register clears its change bits, so it is read once and both tests
  // use the copy.
  const uint8_t msr = pc::in_port(gps_uart.modem_status);
  // The counters restart only at the first CTS change after a read without one; changes seen in
  // the reads directly after it are ignored.
  if (!(msr & MSR_DELTA_CTS)) {
    cts_settled = 1;
  } else if (cts_settled == 1) {
    cts_settled = 0;
    output_ticks = 0;
    output_seconds = 0;
  }
  if (gps_armed == 1 && (msr & MSR_RI_TRAILING)) fault_requested = 1;
}

void clear_gps_run_flags() {
  gps_armed = 0;
  cts_settled = 0;
  fault_requested = 0;
}
