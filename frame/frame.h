// The common test frame: the test-set port protocol and the sample timer, the
// binary-input and output lamps, the focus over pages through the program's hooks,
// mouse dispatch, the stop request and the help file.
//
// Every test program links this module. It owns the globals below; the program fills
// `program_hooks` and `lamp_layout` at start-up and sets `help_file_path`.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "faultcalc.h"   // Phasor, PhaseSet
#include "pc/interrupts.h"
#include "toolkit.h"   // Rect, the widgets, the pointer, the dialogs

// ---- values shared by the timer routine and the foreground ---------------------------

// A global that the timer routine and the foreground both touch. Reads and writes are
// single relaxed atomic accesses, so a 16-bit or 32-bit value is never torn and the
// compiler never keeps it in a register across a poll loop. It reads and assigns like
// the plain value it stands for.
template <typename T>
struct Shared {
  std::atomic<T> value;

  constexpr Shared(T v = T{}) noexcept : value(v) {}
  Shared(const Shared&) = delete;
  operator T() const noexcept { return value.load(std::memory_order_relaxed); }
  Shared& operator=(T v) noexcept {
    value.store(v, std::memory_order_relaxed);
    return *this;
  }
  Shared& operator=(const Shared& other) noexcept { return *this = T(other); }
  T operator++() noexcept { return T(value.fetch_add(1, std::memory_order_relaxed) + 1); }
  T operator--() noexcept { return T(value.fetch_sub(1, std::memory_order_relaxed) - 1); }
  T operator++(int) noexcept { return value.fetch_add(1, std::memory_order_relaxed); }
  T operator--(int) noexcept { return value.fetch_sub(1, std::memory_order_relaxed); }
};

// ---- shared types ---------------------------------------------------------------------

// The parallel port that drives the test set: data, status (data + 1), control (data + 2).
struct LptPorts {
  int16_t data;
  int16_t status;
  int16_t control;
};

// What the test set outputs in one state: Ux, then the currents Ia, Ib, Ic, then the
// voltages Ua, Ub, Uc.
struct OutputSet {
  Phasor ux;
  PhaseSet currents;
  PhaseSet voltages;
};

// Binary inputs, index into an InputStates: group 0 A B C R, group 1 a b c r.
enum BinaryInput : int16_t {
  INPUT_A = 0,
  INPUT_B = 1,
  INPUT_C = 2,
  INPUT_R = 3,
  INPUT_LOWER_A = 4,
  INPUT_LOWER_B = 5,
  INPUT_LOWER_C = 6,
  INPUT_LOWER_R = 7,
};
constexpr int INPUT_COUNT = 8;

// Plain copies of input states (shown on the lamps, used by the settings, snapshots).
using InputStates = std::array<int16_t, INPUT_COUNT>;
// The live states, written by scan_inputs (in the timer routine during a test).
using LiveInputStates = std::array<Shared<int16_t>, INPUT_COUNT>;

// Channel words of one tick: Ua, Ub, Uc, Ia, Ib, Ic, Ux, spare. Offset binary, 8000h zero.
enum SampleChannel : int {
  CH_UA = 0,
  CH_UB = 1,
  CH_UC = 2,
  CH_IA = 3,
  CH_IB = 4,
  CH_IC = 5,
  CH_UX = 6,
  CH_SPARE = 7,
};
using SampleFrame = std::array<uint16_t, 8>;

enum FocusMode : int16_t { FOCUS_FIELD = 0, FOCUS_MENU = 1, FOCUS_PANEL = 2 };
enum FocusMove : int16_t { MOVE_UP = 1, MOVE_DOWN = 2, MOVE_LEFT = 3, MOVE_RIGHT = 4 };

// ---- constants of the port protocol and the sample timer -------------------------------

constexpr float VOLTAGE_FULL_SCALE = 81.0f;
constexpr float CURRENT_FULL_SCALE = 30.0f;
constexpr float RANGE_SWITCH_VOLTAGE = 80.0f;
constexpr float HIGH_CURRENT_LEVEL = 10.0f;
constexpr uint16_t ZERO_WORD = 0x8000;
constexpr uint8_t RANGE_BITS_HIGH = 6;
constexpr uint8_t OUTPUT_BITS_ALL = 0xF0;
constexpr int SAMPLE_TIMER_REQUEST = 313;   // raised to the next even divisor
constexpr int TICKS_PER_SECOND = 3800;
constexpr double PIT_CLOCK_HZ = 1193180.0;
constexpr double BIOS_TICK_MS = 54.93;
constexpr double TWO_PI = 6.2831852;
constexpr double PI = 3.1415926;

// The even divisor the sample timer uses for a requested divisor (313 gives 314).
constexpr uint16_t sample_timer_divisor(int requested) {
  return uint16_t(requested % 2 ? requested + 1 : requested);
}
constexpr uint16_t SAMPLE_TIMER_DIVISOR = sample_timer_divisor(SAMPLE_TIMER_REQUEST);

// Control-port values of the protocol.
constexpr uint8_t CTRL_LATCH = 8, CTRL_IDLE = 0;
constexpr uint8_t CTRL_BYTE_1 = 6, CTRL_BYTE_2 = 4;
constexpr uint8_t CTRL_FRAME_END = 1;
// Interval timer and interrupt controller.
constexpr uint16_t PIT_COMMAND_PORT = 0x43, PIT_CHANNEL0_PORT = 0x40;
constexpr uint8_t PIT_CHANNEL0_MODE3 = 0x36;
constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint8_t PIC_EOI = 0x20;
constexpr int TIMER_VECTOR = 8;

// ---- port protocol state ----------------------------------------------------------------

extern LptPorts lpt_ports;               // filled at start-up by find_lpt_port
extern LiveInputStates input_states;     // 1 = active; written only by scan_inputs
extern Shared<int16_t> input_group;      // the group the next scan_inputs reads
extern Shared<int16_t> outputs_on;       // the four binary outputs closed
extern Shared<uint8_t> range_bits;       // 0 or 6, ORed into every latch byte
extern SampleFrame sample_frame;         // written by the timer routine only
extern Shared<int16_t> output_enabled;   // 0: every word 8000h, counters stand still
extern Shared<int16_t> test_running;     // a test runs (running lamp, main loop)

// Counters of the timer routine. The foreground clears them before a test (output
// disabled) and reads pairs of them only through the read_* functions below.
extern Shared<uint16_t> output_ticks;   // 0..3799
extern Shared<uint16_t> output_seconds;
extern Shared<uint16_t> current_check_ticks;   // 0..3799
extern Shared<uint16_t> high_current_seconds;
extern Shared<uint16_t> chain_ticks;    // ticks since the BIOS handler ran
extern Shared<double> tick_period_ms;   // ms per sample tick (set by compute_tick_period_ms)
// The interrupt 8 handler that was installed before the test (chained every 54.93 ms).
extern Shared<pc::InterruptHandler> saved_timer_vector;

// ---- port protocol ---------------------------------------------------------------------

// Reads one input group from the status port, stores it, flips input_group and writes
// the latch, all with interrupts held. The timer routines call it once per tick (through
// timer_tick_begin); while no test runs the main loop and draw_input_lamps call it.
void scan_inputs();
// Writes the latch from outputs_on, range_bits and input_group (interrupts held), then
// redraws the four output lamps.
void show_outputs();
// The latch byte as scan_inputs and show_outputs form it for `group`.
uint8_t output_latch_byte(int group);
// Writes one latch byte: data := byte, control := 8, then 0. No locking: for the timer
// routine; the foreground uses write_latch_held.
void write_latch(uint8_t byte);
void write_latch_held(uint8_t byte);   // the same between pc::disable() and pc::enable()

// Installs hooks.timer_isr on vector 8 and sets the PIT to the sample divisor.
void start_sample_timer();
// Sets the PIT back (divisor 65535) and restores the saved vector.
void stop_sample_timer();
bool sample_timer_running();
// The end of a test's output, however the test ended: every word 8000h, the hint line
// cleared, a second of zero frames, the sample timer stopped, the running lamp off. The
// program's own run flags and its output contacts are its own.
void stop_test_output();
// The start of a test's output: test_running := 1 and the running lamp on, the sample
// timer started with the output disabled, then three seconds of zero frames (every word
// 8000h) before the program enables its output.
void start_test_output();

// tick_period_ms := divisor * 1000 / 1193180 with the even-divisor rule; returns it.
double compute_tick_period_ms();
// A delay of `seconds` in ticks: trunc(seconds * 1000 / tick_period_ms) + 1. Negative
// delays give 1 (reached at once); the result never wraps.
uint32_t delay_ticks(double seconds);
// A delay counter of the timer routine: advanced by 1 each tick while nonzero. The test
// and the step are one atomic update, so a stop (0) that the foreground stores while the
// timer routine runs on its own thread is never turned back into a running count.
inline void advance_delay_counter(Shared<uint32_t>& counter) {
  uint32_t c = counter.value.load(std::memory_order_relaxed);
  while (c != 0 && !counter.value.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) {
  }
}

// ---- the timer-routine skeleton ---------------------------------------------------------
//
// A program's timer_isr calls these in order:
//
//   void xx_timer_isr() {
//     timer_tick_begin();                       // scan_inputs: one group
//     ... the program's work before output ...
//     begin_frame();                            // range_bits 0, all words 8000h
//     if (output_enabled) { double th = sample_phase(f);
//        sample_frame[CH_UA] = channel_word(a, phi, th, true); ... }
//     clock_out_frame();                        // always, also with output disabled
//     ... the program's work after output (delays, state machine) ...
//     advance_output_counters(ia, ib, ic);      // only counts while output_enabled
//     timer_tick_end();                         // chain the BIOS handler or send the EOI
//   }

void timer_tick_begin();
void begin_frame();
void clock_out_frame();
// While output_enabled: output_ticks/output_seconds and the high-current second
// counter. A current counts as high above HIGH_CURRENT_LEVEL, or at it when
// count_at_level is set.
void advance_output_counters(float ia, float ib, float ic, bool count_at_level = false);
void advance_output_counters(const OutputSet& live, bool count_at_level = false);

// The high-current guard. The high current has been held for its time limit: a current
// above HIGH_CURRENT_LEVEL (at it with at_level) and high_current_seconds at
// high_current_time_limit, or the output was already cut for it (high_current_cut).
bool high_current_timed_out(float ia, float ib, float ic, bool at_level = false);
// Set when guard_live_outputs cut the output; cleared when the sample timer starts.
extern Shared<int16_t> high_current_cut;
// While the sample timer runs, every key poll, pointer read and long tone calls this
// (the toolkit's live_output_guard): when the currents the timer routine counts with have
// timed out, the output is cut at once (output_enabled := 0, high_current_cut := 1),
// whatever dialog, tone or pointer wait the foreground is in.
void guard_live_outputs();
void timer_tick_end();

// Sine phase of this tick in radians: (output_seconds * 3800 + output_ticks) *
// f * 2pi * tick_period_ms / 1000, in double.
double sample_phase(double frequency_hz);
// The channel word of a sine channel: the amplitude clamped to its full scale (81 V or
// 30 A); a voltage above 80 V sets range_bits := 6.
uint16_t channel_word(float amplitude, float angle_deg, double theta, bool voltage_channel);
// The word of an instantaneous value (sine plus an offset), limited to +-full scale.
uint16_t instant_word(double value, float full_scale);
// Channels 0..6 from a live set by the sine rule (no offsets).
void sine_channel_words(const OutputSet& live, double theta);

// Multi-word reads of timer data from the foreground, between disable and enable.
uint32_t read_output_tick_count();   // output_seconds * 3800 + output_ticks

// ---- lamps ---------------------------------------------------------------------------

// Where a program's lamps sit (defaults: the whole-scheme test).
struct LampLayout {
  int16_t x;          // input lamps, column of A / a
  int16_t y_upper;    // row A B C R
  int16_t y_lower;    // row a b c r
  int16_t output_x;   // output lamps
  int16_t output_y;
  int16_t running_y;   // running lamp (535, y)-(595, y + 25)
};
constexpr int16_t RUNNING_LAMP_X1 = 535, RUNNING_LAMP_X2 = 595, RUNNING_LAMP_HEIGHT = 25;
constexpr int16_t LAMP_WIDTH = 25, LAMP_HEIGHT = 20, LAMP_PITCH = 35;

extern LampLayout lamp_layout;
// A program's lamps at start-up: the layout, and the yes/no box's idle hook that keeps
// the input lamps live while a box waits (redraw_changed_input_lamps).
void install_lamps(const LampLayout& layout);
extern InputStates shown_input_states;   // the state each lamp was last drawn with
extern InputStates input_enables;        // the inputs the settings use (lit face)

void draw_input_lamps();   // one scan_inputs, then lamps 0..7
void draw_input_lamp(int input);
void draw_output_lamps();
void draw_running_lamp();
// For each input whose live state differs from the shown one: copy it, redraw the lamp.
void redraw_changed_input_lamps();
// Whether the pointer is on one of the four output lamps or on the running lamp. With
// `act`, the click acts there: an output lamp turns the outputs over (show_outputs), the
// running lamp starts the test, or during one asks "确认是否结束试验？" and ends it.
bool hit_output_or_running_lamp(int16_t act, void (*start_test)(), void (*end_test)());

// ---- focus, pages and program hooks --------------------------------------------------

// The program's hooks by role. A hook left null (or left out of a description) is skipped
// (a hit test then reports no hit, a count is 1), unless the family fills it.
struct ProgramHooks {
  int (*main)(int argc, char** argv) = nullptr;
  void (*draw_screen)() = nullptr;
  void (*draw_page)() = nullptr;
  void (*place_menu_focus)() = nullptr;
  void (*activate_menu_item)() = nullptr;
  void (*next_page)() = nullptr;
  void (*adjust_field_move)(int16_t move) = nullptr;
  int16_t (*page_row_count)() = nullptr;
  int16_t (*page_column_count)() = nullptr;
  void (*place_field_focus)(int16_t row, int16_t column, int16_t page) = nullptr;
  void (*edit_field)() = nullptr;
  int16_t (*hit_page_field)(int16_t act) = nullptr;
  int16_t (*hit_menu_button)(int16_t act) = nullptr;
  int16_t (*hit_panel_button)(int16_t act) = nullptr;
  int16_t (*hit_panel_cell)(int16_t act) = nullptr;
  void (*timer_isr)() = nullptr;
};
extern ProgramHooks program_hooks;

// Everything in which a program differs from the frame, in one place: its hooks, its help
// file and where its lamps sit. A family embeds it in its own description; a program
// fills it with named fields and installs it with one call at start-up.
struct ProgramDescription {
  ProgramHooks hooks;
  const char* help_file;   // "HELP\\qa-ws.hlp"
  LampLayout lamps;
};
// program_hooks from the description, the help file, the lamps (install_lamps).
void install_program(const ProgramDescription& program);

extern int16_t focus_mode;     // FocusMode
extern int16_t focus_row;      // 1-based
extern int16_t focus_column;   // 1-based; the menu item in menu mode
extern int16_t current_page;   // 1-based
extern Rect focus_rect;

void move_field_focus(int16_t direction);
void previous_page();
// PgDn over the setting pages up to `last_page`: in the menu bar the focus follows
// (`place_menu_focus`) and the page is drawn, in a page the next one opens.
void next_setting_page(int16_t last_page, void (*place_menu_focus)());
void open_page();
// Enter on the menu item of a page: the focus goes into the page, on its first field; a
// page other than the one shown is opened (drawn) first.
void open_page_from_menu(int16_t page);
// The focus on menu item `item` (program_hooks.place_menu_focus), the frame of the field
// or cell in focus hidden first: a click on the item, and with the page's own item Esc
// from a page and the start of a test.
void focus_menu_item(int16_t item);
// Left/Right in the menu bar: the menu focus moves by `delta` (the program's
// place_menu_focus keeps it on the bar). Landing on one of the items 1..page_items (the
// pages; 0: none) other than the page shown draws that page.
void move_menu_focus(int16_t delta, int16_t page_items);
void redraw_page();

// ---- mouse dispatch, stop request, help -----------------------------------------------

extern int pointer_x, pointer_y;         // from the last read_pointer
extern char left_button, right_button;   // 0/1
extern uint8_t click_armed;              // a left press counts as a click only while set
extern const char* help_file_path;       // "HELP\\qa-ws.hlp" in the whole-scheme test

// read_pointer into pointer_x/y and the buttons, starting from defined values: with no
// mouse the position stays and both buttons read as up.
void read_pointer_state();
void track_mouse_hover();
// Enter or a click on the field or panel cell in focus: program_hooks.edit_field, with the
// focus frame hidden while the editor of a value (any column but the first) is open.
void edit_focused_field();
void dispatch_mouse_click();
// 1 when the operator asks to stop: a click on the running lamp or Esc. Swallows keys.
int16_t poll_stop_request();
void show_help();
