// qa-rpl, the fault replay of COMTRADE records: the record browser and reader, the import
// with resampling into the frame store in extended memory, the timer routine that plays
// the frames, the run started by key or by the GPS minute pulse, the channel mapping with
// the PT and CT ratios, the waveform page with its cursors, and the pages and hooks.
//
// The GPS receiver routines come from the GPS-synchronised test (satsync.h), the page-down
// hook over four pages and the lamp hit test from the power swing test (swing_lib.h).
#pragma once

#include <array>
#include <cstdint>

#include "frame.h"
#include "satsync.h"
#include "swing_lib.h"

// ---- COMTRADE configuration -------------------------------------------------------------

constexpr int MAX_ANALOG_CHANNELS = 100;
constexpr int CFG_MAX_FIELDS = 15;
constexpr int CFG_FIELD_SIZE = 64;    // a field holds at most 63 characters
constexpr int CFG_LINE_SIZE = 1000;   // a line holds at most 999 characters
// Record file names are kept as the directory holds them, however long: shortened only
// where they are shown.
constexpr int RECORD_NAME_SIZE = 256;
constexpr int MAX_RATE_LINES = 256;

struct ComtradeChannel {
  char name[64];   // "%d. %s" of the 1-based position and the channel id
  char phase[3];
  char units[32];
  float a, b, skew;
  float max, min;   // largest and smallest scaled value of the record
  float primary, secondary;
  char ps;   // 'P' or 'S'
};

struct ComtradeConfig {
  char cfg_name[RECORD_NAME_SIZE];
  char dat_name[RECORD_NAME_SIZE];
  char station[64];
  char device_id[64];
  int16_t revision_year;
  int16_t total_channels;
  int16_t analog_channels;
  int16_t digital_channels;
  float line_frequency;
  int16_t rate_count;
  int32_t last_sample_number;
  uint16_t binary;
  // Sampling rates (Hz) and the last sample number of each rate line.
  double rates[MAX_RATE_LINES];
  int32_t rate_end_samples[MAX_RATE_LINES];
  // 1 when the samples are timed by their stamps (no rate given, or a rate of 0); 0 when
  // by the rate lines.
  uint16_t timed_by_stamps;
  // The factor of the time stamps (timemult of a 1999 record; 1 otherwise).
  double time_multiplier;
};

// The fields of one configuration line, trimmed; a field not on the line is empty.
struct CfgFields {
  char text[CFG_MAX_FIELDS][CFG_FIELD_SIZE];
  int count;   // fields found on the line (at most CFG_MAX_FIELDS are kept)
};

enum RecordState : int16_t {
  RECORD_MEMORY_FAILED = -1,
  RECORD_READ_FAILED = 0,
  RECORD_OK = 1,
  RECORD_NONE = 999,
};

extern std::array<ComtradeChannel, MAX_ANALOG_CHANNELS> comtrade_channels;
extern ComtradeConfig comtrade_config;
extern int16_t voltage_channel_count, current_channel_count;
extern std::array<int16_t, 4> voltage_channel_map;   // Ua, Ub, Uc, Ux
extern std::array<int16_t, 4> current_channel_map;   // Ia, Ib, Ic, fourth slot
extern int16_t record_state;
// Why the last read or import failed: the file, the line and what was wrong (GB2312);
// empty after a good one. The hint line shows it after its own text.
constexpr int FAILURE_REASON_SIZE = 192;
extern char record_failure_reason[FAILURE_REASON_SIZE];

// Splits one line into its fields (the line end removed, each field trimmed).
void replay_split_cfg_line(const char* line, CfgFields& fields);
// Reads the configuration named by comtrade_config.cfg_name; record_state 1 or 0.
void replay_parse_comtrade_cfg();
// The modal browser over *.cfg: 1 when a record with its data file was chosen.
int replay_browse_comtrade_files();
// A modal list of `count` rows in a window from (x1, y1) to x2, ten rows at a time, as
// the record browser shows it: the index chosen, or -1 on Esc. The caller redraws.
using ListRowText = void (*)(int index, char* text, int size, const void* data);
int replay_scroll_list(int x1, int y1, int x2, int count, const char* title, ListRowText row_text,
                       const void* data);
// The data file name of a configuration name: its last extension becomes "dat", in the
// case of the extension it replaces (false when the name has no extension or no room).
bool replay_dat_name_of(const char* cfg_name, char* dat_name, int size);
// The name of the file in the working directory that is `name` in any case: true and
// its spelling in `found` when there is one.
bool replay_find_file(const char* name, char* found, int size);
// A name shortened to at most `width` characters for the screen: the start, "~" and the
// extension (a GB2312 pair is never cut).
void replay_short_name(const char* name, int width, char* out, int size);
// Shows `text` in the hint line, followed by record_failure_reason.
void replay_show_record_hint(const char* text);
// The channel table, the maps and the configuration (names kept) as before any record.
void replay_reset_record();
// Units of a channel: V, kV, mV are voltage, A, kA, mA current (any case; m is milli);
// anything else (VA, VAR, W, Hz ...) is neither and never played.
enum UnitsKind { UNITS_OTHER = 0, UNITS_VOLTAGE = 1, UNITS_CURRENT = 2 };
UnitsKind replay_units_kind(const char* units, double* scale = nullptr);
bool replay_is_voltage_channel(int index);
bool replay_is_current_channel(int index);

// ---- import, resampling and the frame store --------------------------------------------

constexpr uint32_t FRAME_STORE_BASE = 4000001;   // 3D0901h
constexpr int FRAME_SLOTS = 8;                   // Ua Ub Uc Ux Ia Ib Ic fourth current
constexpr int FRAME_BYTES = 32;
constexpr int SAMPLE_BLOCK_SIZE = 100;
constexpr double FRAMES_PER_SECOND = 50.0 * 76.0;   // the replay's own time grid

using ReplayFrame = std::array<float, FRAME_SLOTS>;

struct SampleBlock {
  double times[SAMPLE_BLOCK_SIZE];   // ms from the record's first sample
  float values[FRAME_SLOTS][SAMPLE_BLOCK_SIZE];
};

extern SampleBlock sample_block;
extern Shared<uint32_t> frame_count;
extern Shared<uint32_t> frame_address;
extern float record_end_ms;
extern float pt_ratio, ct_ratio;
extern Shared<uint16_t> first_cycle_frames;
extern float view_start_ms, view_end_ms;
extern float cursor_one_ms, cursor_two_ms;

void replay_import_comtrade_dat();
// False when the frame store is full (record_state is then -1).
bool replay_resample_block(int count, const double* times);
// Moves `words` 16-bit words between conventional memory segment:offset and a linear
// address through the BIOS block move; 1 on success, 0 on failure.
int replay_ext_mem_write(int segment, int offset, long linear, int words);
int replay_ext_mem_read(int segment, int offset, long linear, int words);
// Reads frame k of the frame store into `frame` (the foreground's buffer); false when it
// cannot be read.
bool replay_read_frame(uint32_t k, ReplayFrame& frame);
// Frames the store can hold above FRAME_STORE_BASE (the copy of the last frame included).
uint32_t replay_frame_store_capacity();
// first_cycle_frames of a line frequency (76 at 50 Hz; a frequency outside 1..1000 Hz
// counts as 50 Hz).
uint16_t replay_cycle_frames(float line_frequency);

// ---- timer routine ---------------------------------------------------------------------
//
// What replay_timer_isr and the foreground share, besides the frame's counters and input
// states. The routine runs on its own thread in this virtual PC, under the CPU lock, so
// never inside the foreground's pc::disable() .. pc::enable(). It works only while
// output_enabled is 1; every Shared value is read and written whole (one atomic access).
//
//   replay_state    Moved on by the routine: the first cycle, the record (on replay_go or
//                   the GPS minute pulse), its end. The foreground sets REPLAY_FIRST_CYCLE
//                   before the timer starts and while the output is disabled, and waits on
//                   it reading it once a pass.
//   replay_go       Written by the foreground (1 on the operator's yes, 0 before a start and
//                   at a stop); read by the routine in the first cycle.
//   output_enabled  The frame's; besides the foreground, the routine puts it to 0 at the
//                   record's end.
//   frame_index, frame_address  The routine's play position (it restarts the loop); set by
//                   the foreground before the timer starts.
//   replay_ticks    Counted by the routine while the record plays; cleared by the
//                   foreground before the timer starts.
//   output_voltages, output_currents  The frame to send on the next tick, written by the
//                   routine; cleared by the foreground before the timer starts.
//   second_rms_currents  Written by the routine once a second; cleared by the foreground
//                   before the timer starts and read by it one at a time in the monitor
//                   loop, so across a second's end the three may come from two seconds.
//   gps_armed       Set by the foreground (gps_arm_step) while the first cycle waits for
//                   the trigger minute, cleared by it before the timer starts; read by the
//                   routine (currents are held at zero until then). cts_settled is the
//                   routine's own; the foreground clears it before the timer starts.
//   start_mode, pt_ratio, ct_ratio, record_end_ms, first_cycle_frames, frame_count and the
//   frame store  Read by the routine; the foreground changes them only while no test runs,
//                   with the sample timer stopped.

enum ReplayState : int16_t { REPLAY_FIRST_CYCLE = 0, REPLAY_PLAYING = 1, REPLAY_END = 6 };
enum StartMode : int16_t { START_BY_KEY = 0, START_BY_GPS = 1 };

extern Shared<int16_t> replay_state;
extern int16_t start_mode;
extern Shared<int16_t> replay_go;
extern Shared<uint32_t> frame_index;
extern Shared<uint32_t> replay_ticks;
extern std::array<Shared<float>, 4> output_voltages;   // Ua Ub Uc Ux
extern std::array<Shared<float>, 4> output_currents;   // Ia Ib Ic fourth
// The r.m.s. currents Ia, Ib, Ic (A) the test set drove over the last whole second: what
// the high-current guard counts and limits.
extern std::array<Shared<float>, 3> second_rms_currents;

void replay_timer_isr();

// ---- run ---------------------------------------------------------------------------------

constexpr float REPLAY_VOLTAGE_PEAK_LIMIT = 75.0f * 1.4142136f;
constexpr float REPLAY_CURRENT_PEAK_LIMIT = 30.0f * 1.4142136f;

int replay_check_ready();
void replay_start();
void replay_monitor();
void replay_stop();

// ---- GPS ------------------------------------------------------------------------------------

int replay_sync_time_from_gps();
void replay_keep_trigger_ahead();
void replay_draw_trigger_fields();

// ---- channel mapping page --------------------------------------------------------------------

void replay_draw_mapping_page();
void replay_edit_mapping_field();
void replay_assign_output_channel(int kind, int slot);
int replay_pick_channel(int count, const char* const* list);
Rect replay_mapping_cell(int row, int column);

// ---- waveform page ---------------------------------------------------------------------------

extern int16_t cursor_focus;

void replay_draw_waveform_page();
void replay_draw_waveforms();
void replay_plot_wave_sample(int slot, float t, float value);
void replay_draw_wave_grid();
void replay_draw_cursor_one(int draw);
void replay_draw_cursor_two(int draw);
void replay_show_cursor_values(int which);
void replay_draw_cursor_fields();
void replay_update_cursor_fields();
void replay_edit_cursor_position();
void replay_edit_waveform_field();
void replay_cursor_follow_mouse();
void replay_move_focused_cursor(float delta_ms);
int16_t replay_hit_wave_cursor(int16_t act);
Rect replay_waveform_cell(int row);
// The cursor strips of program start: false when they cannot be had.
bool replay_alloc_cursor_strips();
void replay_free_cursor_strips();

// ---- pages, menu, hooks, main -------------------------------------------------------------

extern int16_t quit_requested;

void replay_draw_page();
void replay_place_menu_focus();
void replay_activate_menu_item();
void replay_adjust_field_move(int16_t move);
int16_t replay_page_row_count();
int16_t replay_page_column_count();
void replay_place_field_focus(int16_t row, int16_t column, int16_t page);
void replay_edit_field();
int16_t replay_hit_page_field(int16_t act);
int16_t replay_hit_menu_button(int16_t act);
Rect replay_menu_rect(int item);
void replay_ask_leave();
void replay_open_record();

void replay_draw_screen();
void replay_track_mouse_hover();
void replay_dispatch_mouse_click();
// The program's description (installed by replay_main with install_run_lamp_program).
extern const RunLampProgram replay_program;
// Start values of the program (no record, key start, serial defaults).
void replay_set_start_values();
int replay_main(int argc, char** argv);
