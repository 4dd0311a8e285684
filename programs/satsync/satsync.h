// What the GPS-synchronised end-to-end test shares with other programs: the GPS receiver
// (serial port set-up, the time message that sets the DOS clock, the trigger time and
// its keeper, the arm step and the pulse step of the timer routine), the input-enable
// rule of the contact settings, the ten-item menu bar with the six-page PgDn, and the
// six-row panel cells of the state panel without Ux.
//
// The routines work on the globals below and on the state-panel family's globals
// (scheme.h). What differs from program to program comes in through program_hooks,
// `enable_contacts` (read by the foreground only) and the arguments.
#pragma once

#include <cstdint>

#include "scheme.h"

// ---- GPS receiver ---------------------------------------------------------------------------

// The receiver's serial port: each value a table index (see serial_line_control).
struct SerialPortSettings {
  int16_t port;        // 0 COM1, 1 COM2
  int16_t baud;        // 0 9600, 1 4800, 2 2400, 3 1200, 4 600, 5 300, 6 150, 7 110
  int16_t parity;      // 0 none, 1 odd, 2 even
  int16_t stop_bits;   // 0 one, 1 two
  int16_t data_bits;   // 0 eight, 1 seven
};
constexpr int BAUD_CHOICES = 8, PARITY_CHOICES = 3;

// The UART registers of the receiver's port.
struct GpsUart {
  uint16_t data;
  uint16_t line_status;
  uint16_t modem_status;
};

struct TriggerTime {
  int16_t hour;     // 0..23
  int16_t minute;   // 0..59
};

enum GpsSyncState : int16_t { GPS_NOT_SYNCED = 0, GPS_SYNCED = 1, GPS_SYNC_FAILED = 2 };

// What the receiver's state shares with the timer routine of a program that starts on
// the minute pulse (qa-sat's gps_pulse_step, channel words and current guard; qa-rpl's
// GPS start in its routine), and how each side keeps to it. The routine runs from the
// sample timer's start in the run's start-up until the run's end stops it, in real time
// on its own thread beside the foreground.
//
//   gps_serial_settings, gps_sync_state,   The foreground's only (the serial page, the
//   trigger_time, arm_time                 time synchronisation, the keeper, the wait
//                                          loop's arm step); no routine reads them.
//   gps_uart                               Set by the foreground at a time
//                                          synchronisation, which runs only while no test
//                                          runs; the routine reads its modem-status port
//                                          each tick while it waits for the pulses.
//   gps_armed                              Written by the foreground only: cleared before
//                                          the timer starts (and in qa-sat when the run
//                                          takes the next trigger time), set by the arm
//                                          step of the wait loop. The routine reads it
//                                          each tick (currents held off while it is 0).
//   cts_settled                            The routine's own during a run (the second
//                                          pulse's edge); the foreground clears it before
//                                          the timer starts.
//   fault_requested (scheme.h), qa-sat     Set by the pulse step at the armed minute
//                                          pulse, cleared by the routine when the fault
//                                          starts; the foreground clears it only before
//                                          the run is armed.
//   output_ticks, output_seconds           qa-sat: put back to 0 by the pulse step at each
//   (frame.h)                              second pulse; during a run the routine is their
//                                          only writer.
extern SerialPortSettings gps_serial_settings;
extern GpsUart gps_uart;
extern int16_t gps_sync_state;
extern TriggerTime trigger_time;
extern TriggerTime arm_time;
extern Shared<uint8_t> gps_armed;
extern Shared<uint8_t> cts_settled;

// The line-control byte for int 14h AH=0 from the settings (an index out of its table
// counts as 0).
uint8_t serial_line_control(const SerialPortSettings& s);
// The UART of a port setting (0 COM1, otherwise COM2).
GpsUart gps_uart_of(int16_t port);

// Hour (0), minute (1) or second (2) of the DOS time of day.
int read_clock_field(int field);

// The frame of the receiver's time message: feed it one character at a time; true when
// positions 9-14 of a frame are complete (the time is then in hour, minute, second).
struct GpsFrameReader {
  int position = 0;
  char digits[15] = {};
  bool feed(uint8_t c);
  int hour() const;
  int minute() const;
  int second() const;
};

// Sets the port up, waits up to 2.0 s for one time message and sets the DOS clock from
// it (redrawing the status-line clock); 1 on success, 0 on a time-out with the hint
// "提示：未能接收到ＧＰＳ同步信号！". A message whose digits do not form a time of day
// counts as not received.
int gps_sync_time();

// The earliest trigger time for a time of day: two minutes on, three from second 30.
TriggerTime earliest_trigger_time(int hour, int minute, int second);
TriggerTime earliest_trigger_time_now();
// trigger_time := the earliest trigger time now.
void default_trigger_time();
// The keeper: a trigger time that has fallen behind the earliest trigger time is moved
// up to it. True when it changed (the caller redraws its fields).
bool keep_trigger_time();
// The trigger check of the start: true when the trigger time is not before the earliest
// trigger time. Times are compared as minutes of the day: a trigger time within the
// twelve hours from the earliest one (past midnight too) is ahead and passes, any other
// is behind (the keeper moves it up to the earliest one).
bool trigger_time_valid();
// True when the clock is `after_s` seconds or more (and less than twelve hours) past the
// start of the trigger minute: a run still waiting then has missed its minute pulse.
bool trigger_minute_passed(int after_s);
// The minute before the trigger minute.
TriggerTime arm_time_of(TriggerTime trigger);
void compute_arm_time();
// The arm step of the wait loop: sets gps_armed at arm_time, second 2 or later; true at
// the pass that armed (the caller shows its hint).
bool gps_arm_step();
// The pulse step, in the timer routine while output is enabled, the state machine on and
// the run in its load state: the second pulse puts the sine phase back to 0, the minute
// pulse after arming requests the fault.
void gps_pulse_step();
// Clears the run flags of the receiver for a test start.
void clear_gps_run_flags();

// ---- input enables ----------------------------------------------------------------------------

// The contact settings update_input_enables reads (the family's scheme_settings.contacts
// unless a program sets its own).
extern const ContactSettings* enable_contacts;
// A, B, C, R lit when their contact mode is not off; a, b, c, r always.
void update_input_enables();

// ---- menu bar of ten items, pages of six -----------------------------------------------------

Rect menu_button_rect_of_ten(int item);
void place_menu_focus_of_ten();
void next_page_of_six();
int16_t hit_menu_button_of_ten(int16_t act);

// ---- six-row state panel ------------------------------------------------------------------------

constexpr int PANEL_ROWS_OF_SIX = 6;
Rect panel_cell_rect_of_six(int row, int column);
int16_t hit_panel_cell_of_six(int16_t act);
// Computes one run state without Ux (the Ux phasor of the entry is left 0).
void compute_state_without_ux(int state);
void compute_all_states_without_ux();
// The state panel of six rows (Ua..Ic) at (310,33)-(630,236) with its phasor diagram and
// the loop voltage of phase-phase and two-phase-earth faults.
void draw_state_panel_of_six();
