// qa-rpl: the COMTRADE configuration reader, the record browser, the import of the data
// file with resampling onto the replay's time grid, and the frame store in extended memory.
//
// The record files come from outside: every read is bounded, every count and index is
// checked against the tables it addresses, and a file that does not hold what it says is
// refused rather than half believed.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pc/pc.h"
#include "replay.h"

std::array<ComtradeChannel, MAX_ANALOG_CHANNELS> comtrade_channels;
ComtradeConfig comtrade_config = {".", ".", ".", ".", 1991, 0, 0, 0, 50.0f, 1, 0, 0};
int16_t voltage_channel_count = 0, current_channel_count = 0;
std::array<int16_t, 4> voltage_channel_map = {-1, -1, -1, -1};
std::array<int16_t, 4> current_channel_map = {-1, -1, -1, -1};
int16_t record_state = RECORD_NONE;

SampleBlock sample_block;
Shared<uint32_t> frame_count{0};
Shared<uint32_t> frame_address{FRAME_STORE_BASE};
float record_end_ms = 1000.0f;
float pt_ratio = 1.0f, ct_ratio = 1.0f;
Shared<uint16_t> first_cycle_frames{76};
float view_start_ms = 0.0f, view_end_ms = 1000.0f;
float cursor_one_ms = 0.0f, cursor_two_ms = 500.0f;

namespace {

// Conventional-memory buffers of the block moves: the import's value, the foreground's
// frame. (The timer routine has its own, see replay_timer.cpp.)
constexpr int BUFFER_SEGMENT = 0x9000;
constexpr int IMPORT_OFFSET = 0x0000;
constexpr int FOREGROUND_OFFSET = 0x0040;

constexpr uint32_t EXTENDED_BASE = 0x100000;

// ---- text helpers ----------------------------------------------------------------------

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Copies at most size - 1 characters and always ends the text.
void copy_text(char* to, size_t size, const char* from) {
  if (size == 0) return;
  size_t n = std::strlen(from);
  if (n > size - 1) n = size - 1;
  std::memmove(to, from, n);
  to[n] = 0;
}

void upper_case(char* text) {
  for (; *text; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

bool contains(const char* units, const char* what) {
  char upper[sizeof(ComtradeChannel::units)];
  copy_text(upper, sizeof upper, units);
  upper_case(upper);
  return std::strstr(upper, what) != nullptr;
}

// The longest decimal integer at the start of `text` (white space skipped); 0 when there
// is none. Values beyond the 32-bit range saturate.
long parse_integer(const char* text) {
  while (is_space(*text)) ++text;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (v > 2147483647L) v = 2147483647L;
  if (v < -2147483647L) v = -2147483647L;
  return v;
}

// The length of the decimal floating-point number at the start of p (sign, digits, point,
// exponent), 0 when there is none. Only decimal notation: no hex, no inf or nan words.
size_t decimal_length(const char* p) {
  size_t i = 0, digits = 0;
  if (p[i] == '+' || p[i] == '-') ++i;
  while (std::isdigit(static_cast<unsigned char>(p[i]))) ++i, ++digits;
  if (p[i] == '.') {
    ++i;
    while (std::isdigit(static_cast<unsigned char>(p[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (p[i] == 'e' || p[i] == 'E') {
    size_t j = i + 1;
    if (p[j] == '+' || p[j] == '-') ++j;
    if (std::isdigit(static_cast<unsigned char>(p[j]))) {
      while (std::isdigit(static_cast<unsigned char>(p[j]))) ++j;
      i = j;
    }
  }
  return i;
}

// The decimal number at the start of `text`; 0 when there is none. `ok` is cleared when
// the number is not finite as a float.
double parse_number(const char* text, bool* ok = nullptr) {
  while (is_space(*text)) ++text;
  const size_t n = decimal_length(text);
  if (n == 0) return 0.0;
  char buffer[80];
  if (n >= sizeof buffer) {   // more digits than any value of a record needs
    if (ok) *ok = false;
    return 0.0;
  }
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  const double v = std::strtod(buffer, nullptr);
  if (!std::isfinite(v) || std::fabs(v) > 3.0e38) {
    if (ok) *ok = false;
    return 0.0;
  }
  return v;
}

// One line of the configuration into `line` (at most CFG_LINE_SIZE - 1 characters).
// 1: a whole line with its line end; 0: the end of the file before a line end (the text
// read so far is in `line`); -1: a line longer than the configuration allows.
int read_cfg_line(FILE* fp, char* line) {
  if (!std::fgets(line, CFG_LINE_SIZE, fp)) {
    line[0] = 0;
    return 0;
  }
  const size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') return 1;
  if (std::feof(fp)) return 0;
  // The buffer filled up without a line end: skip the rest of the line.
  int c;
  while ((c = std::fgetc(fp)) != EOF && c != '\n') {
  }
  return -1;
}

void reset_channel(ComtradeChannel& c) {
  copy_text(c.name, sizeof c.name, ".");
  copy_text(c.phase, sizeof c.phase, ".");
  copy_text(c.units, sizeof c.units, ".");
  c.a = c.b = c.skew = 0.0f;
  c.max = -1000000.0f;
  c.min = 1000000.0f;
  c.primary = c.secondary = 1.0f;
  c.ps = 'P';
}

// The reader of one configuration: the file and the outcome so far.
struct CfgReader {
  FILE* fp = nullptr;
  bool ok = true;
  char line[CFG_LINE_SIZE];
  CfgFields f;

  // The next line split into f; every line but the file type line must end in a line end.
  bool next(bool last_line = false) {
    if (!ok) return false;
    const int got = read_cfg_line(fp, line);
    if (got < 0 || (got == 0 && !last_line)) {
      ok = false;
      return false;
    }
    replay_split_cfg_line(line, f);
    return true;
  }
  void fail() { ok = false; }
  // An integer field that a 16-bit count must hold.
  int16_t count(int field, int* value_out = nullptr) {
    const long v = parse_integer(f.text[field]);
    if (value_out) *value_out = int(v);
    if (v < -32768 || v > 32767) {
      ok = false;
      return 0;
    }
    return int16_t(v);
  }
  float number(const char* text) {
    bool finite = true;
    const double v = parse_number(text, &finite);
    if (!finite) ok = false;
    return float(v);
  }
};

}  // namespace

// ---- configuration ---------------------------------------------------------------------------

void replay_split_cfg_line(const char* line, CfgFields& fields) {
  for (auto& t : fields.text) t[0] = 0;
  fields.count = 0;
  const char* p = line;
  size_t len = std::strlen(line);
  if (len > 0 && line[len - 1] == '\n') --len;
  const char* end = line + len;
  int index = 0;
  while (p < end) {
    const char* comma = static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
    const char* stop = comma ? comma : end;
    const char* a = p;
    const char* b = stop;
    while (a < b && is_space(*a)) ++a;
    while (b > a && is_space(b[-1])) --b;
    if (index < CFG_MAX_FIELDS) {
      // A field longer than the table's width keeps its first 63 characters.
      size_t n = size_t(b - a);
      if (n > CFG_FIELD_SIZE - 1) n = CFG_FIELD_SIZE - 1;
      std::memcpy(fields.text[index], a, n);
      fields.text[index][n] = 0;
      fields.count = index + 1;
    }
    ++index;
    if (!comma) break;
    p = comma + 1;   // a comma at the very end adds no empty field
  }
}

void replay_reset_record() {
  ComtradeConfig& c = comtrade_config;
  copy_text(c.station, sizeof c.station, ".");
  copy_text(c.device_id, sizeof c.device_id, ".");
  c.revision_year = 1991;
  c.total_channels = c.analog_channels = c.digital_channels = 0;
  c.line_frequency = 50.0f;
  c.rate_count = 1;
  c.last_sample_number = 0;
  c.binary = 0;
  for (auto& ch : comtrade_channels) reset_channel(ch);
  voltage_channel_count = current_channel_count = 0;
  voltage_channel_map.fill(-1);
  current_channel_map.fill(-1);
  frame_count = 0;
}

bool replay_is_voltage_channel(int index) {
  return index >= 0 && index < comtrade_config.analog_channels &&
         contains(comtrade_channels[size_t(index)].units, "V");
}

bool replay_is_current_channel(int index) {
  return index >= 0 && index < comtrade_config.analog_channels &&
         contains(comtrade_channels[size_t(index)].units, "A");
}

void replay_parse_comtrade_cfg() {
  replay_reset_record();
  record_end_ms = 0.0f;
  ComtradeConfig& c = comtrade_config;
  CfgReader r;
  r.fp = pc::dos_fopen(c.cfg_name, "r");
  if (!r.fp) {
    record_state = RECORD_READ_FAILED;
    return;
  }

  // Line 1: station, device, revision year.
  if (r.next()) {
    copy_text(c.station, sizeof c.station, r.f.text[0]);
    copy_text(c.device_id, sizeof c.device_id, r.f.text[1]);
    const long year = parse_integer(r.f.text[2]);
    c.revision_year = int16_t(year <= 1991 ? 1991 : (year > 32767 ? 32767 : year));
  }
  // Line 2: TT, nA A, nD D.
  if (r.next()) {
    c.total_channels = r.count(0);
    char analog[CFG_FIELD_SIZE], digital[CFG_FIELD_SIZE];
    copy_text(analog, sizeof analog, r.f.text[1]);
    copy_text(digital, sizeof digital, r.f.text[2]);
    upper_case(analog);
    upper_case(digital);
    if (char* a = std::strchr(analog, 'A')) *a = 0;
    if (char* d = std::strchr(digital, 'D')) *d = 0;
    copy_text(r.f.text[1], CFG_FIELD_SIZE, analog);
    copy_text(r.f.text[2], CFG_FIELD_SIZE, digital);
    c.analog_channels = r.count(1);
    c.digital_channels = r.count(2);
    if (c.total_channels <= 0 || c.analog_channels <= 0 ||
        c.analog_channels > MAX_ANALOG_CHANNELS)
      r.fail();
    // The data file's layout depends on the digital count: a negative one is no count.
    if (c.digital_channels < 0) r.fail();
  }
  // The analog channel lines.
  for (int i = 0; r.ok && i < c.analog_channels; ++i) {
    if (!r.next()) break;
    ComtradeChannel& ch = comtrade_channels[size_t(i)];
    if (c.revision_year > 1991) {
      ch.primary = r.number(r.f.text[10]);
      ch.secondary = r.number(r.f.text[11]);
      ch.ps = r.f.text[12][0] ? r.f.text[12][0] : 'P';
      if (!(ch.primary > 0.000001f) || !(ch.secondary > 0.000001f)) r.fail();
    } else {
      ch.primary = ch.secondary = 1.0f;
      ch.ps = 'P';
    }
    std::snprintf(ch.name, sizeof ch.name, "%d. %s", i + 1, r.f.text[1]);
    copy_text(ch.phase, sizeof ch.phase, r.f.text[2]);
    copy_text(ch.units, sizeof ch.units, r.f.text[4]);
    ch.a = r.number(r.f.text[5]);
    ch.b = r.number(r.f.text[6]);
    ch.skew = r.number(r.f.text[7]);
    if (contains(ch.units, "V")) {
      ++voltage_channel_count;
      if (voltage_channel_count <= 4) voltage_channel_map[size_t(voltage_channel_count - 1)] = int16_t(i);
    }
    if (contains(ch.units, "A")) {
      ++current_channel_count;
      if (current_channel_count <= 4) current_channel_map[size_t(current_channel_count - 1)] = int16_t(i);
    }
  }
  // The digital channel lines are read and not used.
  for (int i = 0; r.ok && i < c.digital_channels; ++i) r.next();
  // Line frequency.
  if (r.next()) c.line_frequency = r.number(r.f.text[0]);
  // Sampling rates: the last sample number of the last rate line counts.
  if (r.next()) {
    c.rate_count = r.count(0);
    if (c.rate_count <= 0) r.fail();
  }
  for (int i = 0; r.ok && i < c.rate_count; ++i) {
    if (!r.next()) break;
    c.last_sample_number = int32_t(parse_integer(r.f.text[1]));
  }
  // A record without samples has nothing to play.
  if (r.ok && c.last_sample_number <= 0) r.fail();
  // First sample time and trigger time.
  r.next();
  r.next();
  // File type: the last line read; it may end without a line end.
  if (r.next(true)) {
    char type[CFG_FIELD_SIZE];
    copy_text(type, sizeof type, r.f.text[0]);
    upper_case(type);
    c.binary = std::strcmp(type, "BINARY") == 0 ? 1 : 0;
  }
  std::fclose(r.fp);
  record_state = r.ok ? RECORD_OK : RECORD_READ_FAILED;
}

bool replay_dat_name_of(const char* cfg_name, char* dat_name, int size) {
  const char* dot = std::strchr(cfg_name, '.');
  if (!dot || std::strlen(dot + 1) < 3) return false;
  if (int(std::strlen(cfg_name)) >= size) return false;
  copy_text(dat_name, size_t(size), cfg_name);
  const size_t at = size_t(dot - cfg_name) + 1;
  dat_name[at] = 'D';
  dat_name[at + 1] = 'A';
  dat_name[at + 2] = 'T';
  return true;
}

// ---- the modal lists (record browser, channel pick) -----------------------------------------

namespace {

constexpr int LIST_ROWS = 10;
constexpr int ROW_HEIGHT = 22;

struct FileEntry {
  char name[DOS_NAME_LENGTH + 1];
  char when[24];
};

void file_row_text(int index, char* text, int size, const void* data) {
  const FileEntry* files = static_cast<const FileEntry*>(data);
  std::snprintf(text, size_t(size), "%3d   %25s   %25s", index + 1, files[index].name,
                files[index].when);
}

}  // namespace

int replay_scroll_list(int x1, int y1, int x2, int count, const char* title,
                       ListRowText row_text, const void* data) {
  if (count < 1) return -1;
  const bool was_shown = pointer_shown != 0;
  const int rows = count < LIST_ROWS ? count : LIST_ROWS;
  const int row_y = y1 + 40;
  auto row_rect = [&](int row) {
    const int y = row_y + ROW_HEIGHT * row;
    return Rect{int16_t(x1 + 5), int16_t(y), int16_t(x2 - 5), int16_t(y + ROW_HEIGHT - 1)};
  };
  int first = 0, pos = 0;
  auto draw_rows = [&]() {
    for (int i = 0; i < rows; ++i) {
      const Rect r = row_rect(i);
      fill_rect(r.x1, r.y1, r.x2, r.y2, 9);
      char text[128];
      row_text(first + i, text, int(sizeof text), data);
      draw_text(r.x1 + 5, r.y1 + 15, 1, 0, text, TEXT_SMALL);
    }
  };

  if (was_shown) hide_pointer();
  draw_titled_panel(x1, y1, x2, y1 + 50 + ROW_HEIGHT * rows, 9, 3, title);
  draw_rows();
  Rect focus = row_rect(pos);
  highlight_rect(&focus);
  set_hand_pointer();
  limit_pointer_x(x1 + 5, x2 - 5);
  limit_pointer_y(row_y, row_y + ROW_HEIGHT * rows - 1);
  int px = (x1 + x2) / 2, py = row_y + 10;
  move_pointer(px, py);
  show_pointer();

  auto redraw = [&](int new_first, int new_pos) {
    if (new_first == first && new_pos == pos) return;
    unhighlight_rect(&focus);
    if (new_first != first) {
      first = new_first;
      draw_rows();
    }
    pos = new_pos;
    focus = row_rect(pos);
    highlight_rect(&focus);
  };

  // A press counts only after both buttons were seen up.
  bool armed = false;
  int result = 0;   // 1 confirmed, -1 cancelled
  while (result == 0) {
    update_clock();
    int x = px, y = py;
    char left = 0, right = 0;
    read_pointer(&x, &y, &left, &right);
    if (x != px || y != py) {
      px = x;
      py = y;
      for (int i = 0; i < rows; ++i) {
        const Rect r = row_rect(i);
        if (py >= r.y1 && py <= r.y2) redraw(first, i);
      }
    }
    if (left && armed) {
      result = 1;
      break;
    }
    armed = !left && !right;
    while (result == 0 && key_waiting()) {
      const int k = read_key_code();
      if (k == KEY_ENTER) {
        result = 1;
      } else if (k == KEY_ESC) {
        result = -1;
      } else if (k == KEY_UP || k == KEY_LEFT) {
        if (pos > 0) redraw(first, pos - 1);
        else if (count > LIST_ROWS && first > 0) redraw(first - 1, pos);
      } else if (k == KEY_DOWN || k == KEY_RIGHT) {
        if (pos < rows - 1) redraw(first, pos + 1);
        else if (first + rows < count) redraw(first + 1, pos);
      } else if (k == KEY_PGUP) {
        redraw(first - LIST_ROWS < 0 ? 0 : first - LIST_ROWS, pos);
      } else if (k == KEY_PGDN) {
        const int last_first = count - rows;
        redraw(first + LIST_ROWS > last_first ? last_first : first + LIST_ROWS, pos);
      }
    }
  }
  // Wait for the button to come up, so the click does not reach the page behind.
  for (;;) {
    int x = px, y = py;
    char left = 0, right = 0;
    read_pointer(&x, &y, &left, &right);
    if (!left && !right) break;
  }
  hide_pointer();
  set_arrow_pointer();
  limit_pointer_x(0, 639);
  limit_pointer_y(0, 479);
  if (was_shown) show_pointer();
  return result == 1 ? first + pos : -1;
}

int replay_browse_comtrade_files() {
  pc::FindData found;
  // Count the ordinary files: only names a DOS name can hold are offered.
  int count = 0;
  for (int rc = pc::find_first("*.cfg", 0, found); rc == 0; rc = pc::find_next(found))
    if (found.name.size() <= size_t(DOS_NAME_LENGTH)) ++count;
  if (count == 0) {
    ask_yes_no("打开文件", "没有找到COMTRADE格式的录波文件!", 1);
    return 0;
  }
  FileEntry* files = new (std::nothrow) FileEntry[size_t(count)];
  if (!files) {
    warn_no_memory();
    return 0;
  }
  int n = 0;
  for (int rc = pc::find_first("*.cfg", 0, found); rc == 0 && n < count;
       rc = pc::find_next(found)) {
    if (found.name.size() > size_t(DOS_NAME_LENGTH)) continue;
    copy_text(files[n].name, sizeof files[n].name, found.name.c_str());
    std::snprintf(files[n].when, sizeof files[n].when, "%04d-%02d-%02d   %02d:%02d",
                  1980 + (found.date >> 9), (found.date >> 5) & 15, found.date & 31,
                  found.time >> 11, (found.time >> 5) & 63);
    ++n;
  }
  count = n;   // the directory may have changed between the two passes
  char title[80];
  std::snprintf(title, sizeof title, " 当前目录下录波文件浏览 ( *.cfg, 共 % d 个 )", count);
  const int chosen_index = replay_scroll_list(10, 60, 630, count, title, file_row_text, files);

  int chosen = 0;
  if (chosen_index >= 0) {
    const char* name = files[chosen_index].name;
    char dat[RECORD_NAME_SIZE];
    pc::FindData data_file;
    if (!replay_dat_name_of(name, dat, sizeof dat) || pc::find_first(dat, 0, data_file) != 0) {
      ask_yes_no("打开文件", "没有找到相应的录波数据文件!", 1);
    } else {
      copy_text(comtrade_config.cfg_name, sizeof comtrade_config.cfg_name, name);
      copy_text(comtrade_config.dat_name, sizeof comtrade_config.dat_name, dat);
      chosen = 1;
    }
  }
  delete[] files;
  return chosen;
}

// ---- extended memory -------------------------------------------------------------------------

namespace {

void set_descriptor(uint8_t* d, uint32_t base, uint16_t limit) {
  d[0] = uint8_t(limit & 0xFF);
  d[1] = uint8_t(limit >> 8);
  d[2] = uint8_t(base & 0xFF);
  d[3] = uint8_t((base >> 8) & 0xFF);
  d[4] = uint8_t((base >> 16) & 0xFF);
  d[5] = 0x93;
  d[6] = 0;
  d[7] = uint8_t(base >> 24);
}

int block_move(uint32_t source, uint32_t target, int words) {
  if (words <= 0 || words > 0x8000) return 0;
  uint8_t table[48] = {};
  const uint16_t limit = uint16_t(2 * words);
  set_descriptor(table + 16, source, limit);
  set_descriptor(table + 24, target, limit);
  pc::Regs r;
  r.set_ah(0x87);
  r.cx = uint16_t(words);
  r.es_ptr = table;
  pc::int86(0x15, r);
  return r.ah() == 0 && !r.carry ? 1 : 0;
}

uint32_t conventional_address(int segment, int offset) {
  return uint32_t(segment) * 16u + uint32_t(offset & 0xFFFF);
}

}  // namespace

int replay_ext_mem_write(int segment, int offset, long linear, int words) {
  return block_move(conventional_address(segment, offset), uint32_t(linear), words);
}

int replay_ext_mem_read(int segment, int offset, long linear, int words) {
  return block_move(uint32_t(linear), conventional_address(segment, offset), words);
}

uint32_t replay_frame_store_capacity() {
  const uint32_t top = EXTENDED_BASE + pc::extended_memory_size();
  if (top <= FRAME_STORE_BASE) return 0;
  return (top - FRAME_STORE_BASE) / FRAME_BYTES;
}

bool replay_read_frame(uint32_t k, ReplayFrame& frame) {
  if (!replay_ext_mem_read(BUFFER_SEGMENT, FOREGROUND_OFFSET,
                           long(FRAME_STORE_BASE + FRAME_BYTES * k), FRAME_BYTES / 2)) {
    frame.fill(0.0f);
    return false;
  }
  std::memcpy(frame.data(),
              pc::conventional_memory() + conventional_address(BUFFER_SEGMENT, FOREGROUND_OFFSET),
              FRAME_BYTES);
  return true;
}

uint16_t replay_cycle_frames(float line_frequency) {
  // A frequency that is no line frequency is taken as 50 Hz.
  const float f = line_frequency >= 1.0f && line_frequency <= 1000.0f ? line_frequency : 50.0f;
  int n = int(76.0f * 50.0f / f);
  if (n < 1) n = 1;
  // The first cycle never reaches past the record's frames.
  const uint32_t frames = frame_count;
  if (frames >= 1 && uint32_t(n) > frames) n = int(frames);
  return uint16_t(n);
}

// ---- import -------------------------------------------------------------------------------------

namespace {

bool write_value(float v) {
  uint8_t* buffer = pc::conventional_memory() + conventional_address(BUFFER_SEGMENT, IMPORT_OFFSET);
  std::memcpy(buffer, &v, sizeof v);
  const uint32_t at = frame_address;
  if (!replay_ext_mem_write(BUFFER_SEGMENT, IMPORT_OFFSET, long(at), 2)) return false;
  frame_address = at + 4;
  return true;
}

// The sample reader of one data file: ASCII numbers or BINARY words. Any value the file
// does not hold (its end, a broken number) stops the import.
struct DatReader {
  FILE* fp;
  bool binary;
  bool ok = true;

  // One ASCII number and its optional comma.
  double ascii_number() {
    int c;
    do c = std::fgetc(fp);
    while (c != EOF && is_space(char(c)));
    char text[80];
    size_t n = 0;
    while (c != EOF && c != ',' && !is_space(char(c))) {
      if (n + 1 >= sizeof text) {
        ok = false;
        return 0.0;
      }
      text[n++] = char(c);
      c = std::fgetc(fp);
    }
    text[n] = 0;
    if (n == 0 || decimal_length(text) != n) {
      ok = false;   // the end of the file, or no number
      return 0.0;
    }
    bool finite = true;
    const double v = parse_number(text, &finite);
    if (!finite) ok = false;
    if (c != ',') {
      // A comma may follow after white space.
      int d;
      do d = std::fgetc(fp);
      while (d != EOF && is_space(char(d)));
      if (d != ',' && d != EOF) std::ungetc(d, fp);
    }
    return v;
  }
  uint32_t u32() {
    uint8_t b[4];
    if (std::fread(b, 1, 4, fp) != 4) {
      ok = false;
      return 0;
    }
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  int16_t s16() {
    uint8_t b[2];
    if (std::fread(b, 1, 2, fp) != 2) {
      ok = false;
      return 0;
    }
    return int16_t(uint16_t(b[0] | b[1] << 8));
  }
  void skip_words(long n) {
    for (long i = 0; ok && i < n; ++i) s16();
  }
};

double scaled_value(const ComtradeChannel& ch, double raw) {
  double v = double(ch.a) * raw + double(ch.b);
  if (ch.ps == 'S' || ch.ps == 's') v = double(ch.primary) * v / double(ch.secondary);
  if (contains(ch.units, "KV")) v *= 1000.0;
  if (contains(ch.units, "MV")) v *= 1000000.0;
  if (contains(ch.units, "KA")) v *= 1000.0;
  if (contains(ch.units, "MA")) v *= 1000000.0;
  return v;
}

void show_progress(char* hint, size_t size) {
  const size_t n = std::strlen(hint);
  std::snprintf(hint + n, size - n, "■");
  show_hint(hint);
  update_clock();
}

void propose_ratios() {
  const uint16_t cycle = first_cycle_frames;
  float m = 0.0f;
  ReplayFrame frame;
  for (uint32_t k = 0; k < cycle && k < frame_count; ++k) {
    if (!replay_read_frame(k, frame)) break;
    for (int s = 0; s < 4; ++s)
      if (voltage_channel_map[size_t(s)] != -1 && std::fabs(frame[size_t(s)]) > m)
        m = std::fabs(frame[size_t(s)]);
  }
  if (m >= 0.001f) {
    const float r = m / 81.649622196f;
    if (r >= 1.0f) pt_ratio = std::trunc(r + 0.5f);
  }
  m = 0.0f;
  for (int s = 0; s < 3; ++s) {
    const int16_t i = current_channel_map[size_t(s)];
    if (i < 0 || i >= MAX_ANALOG_CHANNELS) continue;
    const ComtradeChannel& ch = comtrade_channels[size_t(i)];
    m = std::fmax(m, std::fmax(std::fabs(ch.max), std::fabs(ch.min)));
  }
  if (m >= 0.001f) {
    const float r = m / 21.213204f;
    if (r >= 1.0f) ct_ratio = std::trunc(r + 0.5f);
  }
}

}  // namespace

void replay_resample_block(int count, float* times) {
  if (count < 2) return;   // one sample gives no interval to interpolate in
  const uint32_t capacity = replay_frame_store_capacity();
  for (;;) {
    const double t = double(frame_count) * 1000.0 / 50.0 / 76.0;
    if (double(times[count - 1]) <= t) return;
    // The frame and the copy of the last frame after it must fit in the store.
    if (record_state == RECORD_OK && frame_count + 2 > capacity) {
      record_state = RECORD_MEMORY_FAILED;
    }
    frame_count = frame_count + 1;
    int lo = 0;
    for (int i = 0; i < count; ++i)
      if (double(times[i]) < t) lo = i;
    int hi = 1;
    for (int i = 1; i < count; ++i)
      if (double(times[i]) >= t) {
        hi = i;
        break;
      }
    for (int s = 0; s < FRAME_SLOTS; ++s) {
      const double vl = sample_block.values[s][lo], vh = sample_block.values[s][hi];
      const double tl = times[lo], th = times[hi];
      const double out = vl + (t - tl) * (vl - vh) / (tl - th);
      if (record_state == RECORD_OK && !write_value(float(out))) {
        record_state = RECORD_MEMORY_FAILED;
      }
    }
  }
}

void replay_import_comtrade_dat() {
  const ComtradeConfig& c = comtrade_config;
  std::memset(&sample_block, 0, sizeof sample_block);
  frame_count = 0;
  frame_address = FRAME_STORE_BASE;
  char hint[256];
  std::snprintf(hint, sizeof hint, "提示：正在导入数据，请稍候 ... ■");
  show_hint(hint);

  DatReader in{pc::dos_fopen(c.dat_name, c.binary ? "rb" : "r"), c.binary != 0};
  if (!in.fp) {
    record_state = RECORD_READ_FAILED;
    return;
  }
  const int analog = c.analog_channels;
  const long digital_words = (long(c.digital_channels) + 15) / 16;
  const int32_t last = c.last_sample_number;
  const int32_t progress_step = last / 30 + 1;
  int p = 1;
  float previous_time = 0.0f;
  bool failed = false;
  for (int32_t n = 1; n <= last; ++n) {
    if (n % progress_step == 0 && std::strlen(hint) + 4 < sizeof hint) show_progress(hint, sizeof hint);
    double stamp;
    if (in.binary) {
      in.u32();
      stamp = double(in.u32());
    } else {
      in.ascii_number();
      stamp = in.ascii_number();
    }
    const float time = float(stamp / 1000.0);
    // Time stamps must increase, or the frames between them have no defined value.
    if (!in.ok || (n > 1 && !(time > previous_time))) {
      failed = true;
      break;
    }
    previous_time = time;
    record_end_ms = time;
    sample_block.times[p - 1] = time;
    for (int i = 0; i < analog && in.ok; ++i) {
      const double raw = in.binary ? double(in.s16()) : in.ascii_number();
      ComtradeChannel& ch = comtrade_channels[size_t(i)];
      const double v64 = scaled_value(ch, raw);
      if (!std::isfinite(v64) || std::fabs(v64) > 3.0e38) {
        in.ok = false;
        break;
      }
      const float v = float(v64);
      if (ch.max < v) ch.max = v;
      if (ch.min > v) ch.min = v;
      for (int s = 0; s < 4; ++s) {
        if (voltage_channel_map[size_t(s)] == i) sample_block.values[s][p - 1] = v;
        if (current_channel_map[size_t(s)] == i) sample_block.values[4 + s][p - 1] = v;
      }
    }
    if (in.binary) {
      in.skip_words(digital_words);
    } else {
      for (int d = 0; d < c.digital_channels && in.ok; ++d) in.ascii_number();
    }
    if (!in.ok) {
      failed = true;
      break;
    }
    if (p >= SAMPLE_BLOCK_SIZE || n == last) {
      replay_resample_block(p, sample_block.times);
      sample_block.times[0] = sample_block.times[p - 1];
      for (int s = 0; s < FRAME_SLOTS; ++s) sample_block.values[s][0] = sample_block.values[s][p - 1];
      p = 2;
    } else {
      ++p;
    }
  }
  // A record needs two samples to give a frame.
  if (!failed && frame_count == 0) failed = true;
  if (failed) {
    std::fclose(in.fp);
    if (record_state == RECORD_OK) record_state = RECORD_READ_FAILED;
    frame_count = 0;
    return;
  }
  if (record_state == RECORD_OK) {
    // One more copy of the last frame after it.
    const uint32_t at = frame_address;
    const int ok_read = replay_ext_mem_read(BUFFER_SEGMENT, IMPORT_OFFSET + 0x80,
                                            long(at - FRAME_BYTES), FRAME_BYTES / 2);
    if (!ok_read || !replay_ext_mem_write(BUFFER_SEGMENT, IMPORT_OFFSET + 0x80, long(at),
                                          FRAME_BYTES / 2))
      record_state = RECORD_MEMORY_FAILED;
  }
  std::fclose(in.fp);
  if (record_state == RECORD_OK) {
    view_start_ms = 0.0f;
    view_end_ms = record_end_ms;
    cursor_one_ms = 0.0f;
    cursor_two_ms = record_end_ms / 2.0f;
    pt_ratio = 1.0f;
    ct_ratio = 1.0f;
    first_cycle_frames = replay_cycle_frames(c.line_frequency);
    propose_ratios();
  } else {
    frame_count = 0;
  }
}
