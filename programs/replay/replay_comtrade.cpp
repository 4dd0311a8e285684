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
#include <string>
#include <vector>

#include "pc/pc.h"
#include "replay.h"

std::array<ComtradeChannel, MAX_ANALOG_CHANNELS> comtrade_channels;
ComtradeConfig comtrade_config = {".",   ".", ".", ".", 1991, 0,  0, 0,
                                  50.0f, 1,   0,   0,   {},   {}, 0, 1.0};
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

bool same_folded(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

bool has_extension(const char* name, const char* ext) {
  const char* dot = std::strrchr(name, '.');
  return dot && same_folded(dot + 1, ext);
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

// A field that is one whole decimal number and nothing else: its value in `v`.
bool whole_number(const char* text, double& v, bool& finite) {
  const size_t n = decimal_length(text);
  if (n == 0 || text[n] != 0) return false;
  finite = true;
  v = parse_number(text, &finite);
  return true;
}

// The reason of a failed read: "<file> <where>：<what>", the first one kept.
void set_reason(const char* file, const char* where, const char* what) {
  if (record_failure_reason[0]) return;
  char shown[48];
  replay_short_name(file, 16, shown, sizeof shown);
  if (where && where[0])
    std::snprintf(record_failure_reason, sizeof record_failure_reason, "%s %s：%s", shown, where,
                  what);
  else
    std::snprintf(record_failure_reason, sizeof record_failure_reason, "%s：%s", shown, what);
}

void set_line_reason(const char* file, long line, const char* what) {
  char where[32];
  std::snprintf(where, sizeof where, "第 %ld 行", line);
  set_reason(file, where, what);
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

// The reader of one configuration: the file, the line number and the outcome so far.
struct CfgReader {
  FILE* fp = nullptr;
  const char* file = "";
  bool ok = true;
  long line_number = 0;
  char line[CFG_LINE_SIZE];
  CfgFields f;

  // The next line split into f. Every line but the last one (`last_line`) must end in a
  // line end; at the end of the file a last line that is not there gives false with
  // `ok` kept.
  bool next(bool last_line = false) {
    if (!ok) return false;
    ++line_number;
    const int got = read_cfg_line(fp, line);
    if (got < 0) return fail("行长超过999个字符");
    if (got == 0) {
      if (last_line && line[0]) {
        replay_split_cfg_line(line, f);
        return true;
      }
      if (last_line) return false;
      return fail(line[0] ? "行末没有换行符，文件不完整" : "文件在此行之前结束，缺少配置行");
    }
    replay_split_cfg_line(line, f);
    return true;
  }
  bool fail(const char* what) {
    if (ok) set_line_reason(file, line_number, what);
    ok = false;
    return false;
  }
  // An integer field that a 16-bit count must hold.
  int16_t count(int field) {
    const long v = parse_integer(f.text[field]);
    if (v < -32768 || v > 32767) {
      fail("通道数或个数超出范围");
      return 0;
    }
    return int16_t(v);
  }
  float number(const char* text) {
    bool finite = true;
    const double v = parse_number(text, &finite);
    if (!finite) fail("数值超出范围");
    return float(v);
  }
  double number64(const char* text) {
    bool finite = true;
    const double v = parse_number(text, &finite);
    if (!finite) fail("数值超出范围");
    return v;
  }
};

}   // namespace

char record_failure_reason[FAILURE_REASON_SIZE] = "";

// ---- names --------------------------------------------------------------------------------

void replay_short_name(const char* name, int width, char* out, int size) {
  if (size <= 0) return;
  const int n = int(std::strlen(name));
  if (width < 8) width = 8;
  if (n <= width) {
    copy_text(out, size_t(size), name);
    return;
  }
  // Keep the extension (up to five characters with its dot) after a "~".
  const char* dot = std::strrchr(name, '.');
  int ext = dot ? int(std::strlen(dot)) : 0;
  if (ext > 5) ext = 0;
  int head = width - 1 - ext;
  // Never cut a GB2312 pair: count the pairs of the head from the start.
  int i = 0;
  while (i < head) {
    const bool pair = static_cast<unsigned char>(name[i]) >= 0xA1 &&
                      static_cast<unsigned char>(name[i + 1]) >= 0xA1;
    if (pair && i + 2 > head) break;
    i += pair ? 2 : 1;
  }
  head = i;
  std::snprintf(out, size_t(size), "%.*s~%s", head, name, ext ? dot : "");
}

void replay_show_record_hint(const char* text) {
  char hint[FAILURE_REASON_SIZE + 64];
  if (record_failure_reason[0])
    std::snprintf(hint, sizeof hint, "%s %s", text, record_failure_reason);
  else
    std::snprintf(hint, sizeof hint, "%s", text);
  show_hint(hint);
}

bool replay_find_file(const char* name, char* found, int size) {
  pc::FindData f;
  bool any = false;
  for (int rc = pc::find_first("*.*", 0, f); rc == 0; rc = pc::find_next(f)) {
    if (!same_folded(f.name.c_str(), name)) continue;
    // The spelling asked for wins over another case of it.
    if (!any || f.name == name) {
      if (int(f.name.size()) >= size) continue;
      copy_text(found, size_t(size), f.name.c_str());
      any = true;
    }
  }
  return any;
}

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
  for (double& r : c.rates) r = 0.0;
  for (int32_t& e : c.rate_end_samples) e = 0;
  c.timed_by_stamps = 0;
  c.time_multiplier = 1.0;
  for (auto& ch : comtrade_channels) reset_channel(ch);
  voltage_channel_count = current_channel_count = 0;
  voltage_channel_map.fill(-1);
  current_channel_map.fill(-1);
  frame_count = 0;
}

UnitsKind replay_units_kind(const char* units, double* scale) {
  char u[sizeof(ComtradeChannel::units)];
  copy_text(u, sizeof u, units);
  // Trimmed already by the line splitter; a units text of the table is trimmed again.
  char* p = u;
  while (is_space(*p)) ++p;
  size_t n = std::strlen(p);
  while (n > 0 && is_space(p[n - 1])) p[--n] = 0;
  upper_case(p);
  static const struct {
    const char* text;
    UnitsKind kind;
    double scale;
  } known[] = {{"V", UNITS_VOLTAGE, 1.0},     {"KV", UNITS_VOLTAGE, 1000.0},
               {"MV", UNITS_VOLTAGE, 0.001},  {"A", UNITS_CURRENT, 1.0},
               {"KA", UNITS_CURRENT, 1000.0}, {"MA", UNITS_CURRENT, 0.001}};
  for (const auto& k : known) {
    if (std::strcmp(p, k.text) != 0) continue;
    if (scale) *scale = k.scale;
    return k.kind;
  }
  if (scale) *scale = 1.0;
  return UNITS_OTHER;
}

bool replay_is_voltage_channel(int index) {
  return index >= 0 && index < comtrade_config.analog_channels &&
         replay_units_kind(comtrade_channels[size_t(index)].units) == UNITS_VOLTAGE;
}

bool replay_is_current_channel(int index) {
  return index >= 0 && index < comtrade_config.analog_channels &&
         replay_units_kind(comtrade_channels[size_t(index)].units) == UNITS_CURRENT;
}

namespace {

void read_channel_lines(CfgReader& r) {
  ComtradeConfig& c = comtrade_config;
  for (int i = 0; r.ok && i < c.analog_channels; ++i) {
    if (!r.next()) break;
    ComtradeChannel& ch = comtrade_channels[size_t(i)];
    if (c.revision_year > 1991) {
      ch.primary = r.number(r.f.text[10]);
      ch.secondary = r.number(r.f.text[11]);
      ch.ps = r.f.text[12][0] ? r.f.text[12][0] : 'P';
      if (r.ok && (!(ch.primary > 0.000001f) || !(ch.secondary > 0.000001f)))
        r.fail("互感器一次或二次额定值必须大于0");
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
    const UnitsKind kind = replay_units_kind(ch.units);
    if (kind == UNITS_VOLTAGE) {
      ++voltage_channel_count;
      if (voltage_channel_count <= 4)
        voltage_channel_map[size_t(voltage_channel_count - 1)] = int16_t(i);
    } else if (kind == UNITS_CURRENT) {
      ++current_channel_count;
      if (current_channel_count <= 4)
        current_channel_map[size_t(current_channel_count - 1)] = int16_t(i);
    }
  }
}

// The rate count line and the rate lines: how the samples are timed.
void read_rate_lines(CfgReader& r) {
  ComtradeConfig& c = comtrade_config;
  if (!r.next()) return;
  c.rate_count = r.count(0);
  if (!r.ok) return;
  if (c.rate_count < 0) {
    r.fail("采样率个数小于0");
    return;
  }
  if (c.rate_count > MAX_RATE_LINES) {
    r.fail("采样率个数超过256");
    return;
  }
  // Without a fixed rate one line "0,<last sample number>" follows all the same.
  const int lines = c.rate_count == 0 ? 1 : c.rate_count;
  bool zero_rate = c.rate_count == 0;
  int32_t previous_end = 0;
  for (int i = 0; r.ok && i < lines; ++i) {
    if (!r.next()) return;
    if (std::strchr(r.f.text[0], '/') || std::strchr(r.f.text[1], ':')) {
      r.fail("缺少采样率行（采样率,末采样号）");
      return;
    }
    const double rate = r.number64(r.f.text[0]);
    const long end = parse_integer(r.f.text[1]);
    if (!r.ok) return;
    if (rate < 0.0) {
      r.fail("采样率小于0");
      return;
    }
    if (end <= previous_end) {
      r.fail(i == 0 ? "末采样号必须大于0，记录中没有采样点" : "末采样号必须逐行递增");
      return;
    }
    if (rate == 0.0) zero_rate = true;
    c.rates[i] = rate;
    c.rate_end_samples[i] = int32_t(end);
    previous_end = int32_t(end);
    c.last_sample_number = int32_t(end);
  }
  c.timed_by_stamps = zero_rate ? 1 : 0;
}

// The file type line and, from revision 1999 on, the time stamps' factor after it.
void read_file_type(CfgReader& r) {
  ComtradeConfig& c = comtrade_config;
  if (!r.next(true)) return;   // no type line at all: ASCII
  char type[CFG_FIELD_SIZE];
  copy_text(type, sizeof type, r.f.text[0]);
  upper_case(type);
  if (std::strcmp(type, "BINARY32") == 0 || std::strcmp(type, "FLOAT32") == 0) {
    char what[96];
    std::snprintf(what, sizeof what, "%s 属2013版，只读1991、1999版", type);
    r.fail(what);
    return;
  }
  c.binary = std::strcmp(type, "BINARY") == 0 ? 1 : 0;
  if (c.revision_year < 1999) return;
  if (!r.next(true)) return;   // no factor: 1
  if (!r.f.text[0][0]) return;
  double factor = 0.0;
  bool finite = true;
  const bool number = whole_number(r.f.text[0], factor, finite);
  if (number && finite && factor > 0.0) {
    c.time_multiplier = factor;
  } else if (c.timed_by_stamps) {
    // Only a record timed by its stamps needs the factor.
    r.fail("时间倍率必须是大于0的数");
  }
}

}   // namespace

void replay_parse_comtrade_cfg() {
  replay_reset_record();
  record_end_ms = 0.0f;
  record_failure_reason[0] = 0;
  ComtradeConfig& c = comtrade_config;
  if (has_extension(c.cfg_name, "cff")) {
    set_reason(c.cfg_name, "", ".cff 属2013版，只读1991、1999版");
    record_state = RECORD_READ_FAILED;
    return;
  }
  CfgReader r;
  r.file = c.cfg_name;
  r.fp = pc::dos_fopen(c.cfg_name, "r");
  if (!r.fp) {
    set_reason(c.cfg_name, "", "无法打开文件");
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
    if (!r.ok) {
    } else if (c.total_channels <= 0) {
      r.fail("总通道数必须大于0");
    } else if (c.analog_channels <= 0) {
      r.fail("没有模拟通道");
    } else if (c.analog_channels > MAX_ANALOG_CHANNELS) {
      r.fail("模拟通道数超过100");
    } else if (c.digital_channels < 0) {
      // The data file's layout depends on the digital count: a negative one is no count.
      r.fail("开关量通道数小于0");
    }
  }
  read_channel_lines(r);
  // The digital channel lines are read and not used.
  for (int i = 0; r.ok && i < c.digital_channels; ++i) r.next();
  // Line frequency.
  if (r.next()) c.line_frequency = r.number(r.f.text[0]);
  read_rate_lines(r);
  // First sample time and trigger time.
  r.next();
  r.next();
  read_file_type(r);
  std::fclose(r.fp);
  record_state = r.ok ? RECORD_OK : RECORD_READ_FAILED;
}

bool replay_dat_name_of(const char* cfg_name, char* dat_name, int size) {
  const char* dot = std::strrchr(cfg_name, '.');
  if (!dot || dot == cfg_name || !dot[1]) return false;
  const size_t stem = size_t(dot - cfg_name) + 1;
  if (int(stem + 3) >= size) return false;
  // The case of the extension it replaces: "cfg" gives "dat", "CFG" "DAT".
  const bool lower = std::islower(static_cast<unsigned char>(dot[1])) != 0;
  std::memcpy(dat_name, cfg_name, stem);
  std::memcpy(dat_name + stem, lower ? "dat" : "DAT", 4);
  return true;
}

// ---- the modal lists (record browser, channel pick) -----------------------------------------

namespace {

constexpr int LIST_ROWS = 10;
constexpr int ROW_HEIGHT = 22;

// Names as the directory holds them; the row shows a long one shortened.
constexpr int BROWSER_NAME_WIDTH = 25;

struct FileEntry {
  char name[RECORD_NAME_SIZE];
  char when[24];
};

void file_row_text(int index, char* text, int size, const void* data) {
  const FileEntry* files = static_cast<const FileEntry*>(data);
  char shown[64];
  replay_short_name(files[index].name, BROWSER_NAME_WIDTH, shown, sizeof shown);
  std::snprintf(text, size_t(size), "%3d   %25s   %25s", index + 1, shown, files[index].when);
}

// The records of the working directory: the configurations, then the single-file
// records of the later revision (listed so that choosing one says why it is not read).
const char* const RECORD_PATTERNS[2] = {"*.cfg", "*.cff"};

bool usable_name(const pc::FindData& found) {
  return !found.name.empty() && found.name.size() < size_t(RECORD_NAME_SIZE);
}

}   // namespace

int replay_scroll_list(int x1, int y1, int x2, int count, const char* title, ListRowText row_text,
                       const void* data) {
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
        if (pos > 0)
          redraw(first, pos - 1);
        else if (count > LIST_ROWS && first > 0)
          redraw(first - 1, pos);
      } else if (k == KEY_DOWN || k == KEY_RIGHT) {
        if (pos < rows - 1)
          redraw(first, pos + 1);
        else if (first + rows < count)
          redraw(first + 1, pos);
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
  int count = 0;
  for (const char* pattern : RECORD_PATTERNS)
    for (int rc = pc::find_first(pattern, 0, found); rc == 0; rc = pc::find_next(found))
      if (usable_name(found)) ++count;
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
  for (const char* pattern : RECORD_PATTERNS) {
    for (int rc = pc::find_first(pattern, 0, found); rc == 0 && n < count;
         rc = pc::find_next(found)) {
      if (!usable_name(found)) continue;
      copy_text(files[n].name, sizeof files[n].name, found.name.c_str());
      std::snprintf(files[n].when, sizeof files[n].when, "%04d-%02d-%02d   %02d:%02d",
                    1980 + (found.date >> 9), (found.date >> 5) & 15, found.date & 31,
                    found.time >> 11, (found.time >> 5) & 63);
      ++n;
    }
  }
  count = n;   // the directory may have changed between the two passes
  char title[80];
  std::snprintf(title, sizeof title, " 当前目录下录波文件浏览 ( *.cfg, 共 % d 个 )", count);
  const int chosen_index = replay_scroll_list(10, 60, 630, count, title, file_row_text, files);

  int chosen = 0;
  if (chosen_index >= 0) {
    const char* name = files[chosen_index].name;
    char dat[RECORD_NAME_SIZE], dat_found[RECORD_NAME_SIZE];
    if (has_extension(name, "cff")) {
      // Read no further: the reader says why it does not read it.
      copy_text(comtrade_config.cfg_name, sizeof comtrade_config.cfg_name, name);
      copy_text(comtrade_config.dat_name, sizeof comtrade_config.dat_name, ".");
      chosen = 1;
    } else if (!replay_dat_name_of(name, dat, sizeof dat) ||
               !replay_find_file(dat, dat_found, sizeof dat_found)) {
      ask_yes_no("打开文件", "没有找到相应的录波数据文件!", 1);
    } else {
      copy_text(comtrade_config.cfg_name, sizeof comtrade_config.cfg_name, name);
      copy_text(comtrade_config.dat_name, sizeof comtrade_config.dat_name, dat_found);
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

}   // namespace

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

// The ASCII value that marks a missing sample (an empty field marks one too); the BINARY
// word that does.
constexpr double ASCII_MISSING = 99999.0;
constexpr int16_t BINARY_MISSING = int16_t(0x8000);
// A data line longer than this is no line of a record.
constexpr size_t MAX_DATA_LINE = 1u << 20;

// One sample as the data file holds it.
struct Sample {
  bool has_stamp = false;
  double stamp = 0.0;   // ASCII: the number; BINARY: the 32-bit word
  double raw[MAX_ANALOG_CHANNELS];
  bool present[MAX_ANALOG_CHANNELS];
};

// The sample reader of one data file: ASCII lines or BINARY records. A sample the file
// does not hold whole (its end, a broken number) stops the import with the reason.
struct DatReader {
  FILE* fp = nullptr;
  const char* file = "";
  bool binary = false;
  int analog = 0;
  long digital_words = 0;
  long line_number = 0;
  std::string line;
  std::vector<uint8_t> record;

  bool fail_line(const char* what) {
    set_line_reason(file, line_number, what);
    return false;
  }
  bool fail_sample(int32_t n, const char* what) {
    char where[40];
    std::snprintf(where, sizeof where, "第 %ld 个采样点", long(n));
    set_reason(file, where, what);
    return false;
  }

  // The next line that holds anything; false at the end of the file.
  bool next_line(bool& too_long) {
    too_long = false;
    for (;;) {
      line.clear();
      int c;
      bool any = false;
      while ((c = std::fgetc(fp)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() >= MAX_DATA_LINE) {
          too_long = true;
          continue;
        }
        line.push_back(char(c));
      }
      if (!any) return false;
      ++line_number;
      if (too_long) return true;
      for (char ch : line)
        if (!is_space(ch)) return true;
      if (c == EOF) return false;   // blank lines are no samples
    }
  }

  // The fields of the line: split at commas (an empty field is a field), or at white
  // space when the line has no comma; each trimmed.
  void split(std::vector<std::string>& fields) const {
    fields.clear();
    const bool commas = line.find(',') != std::string::npos;
    size_t i = 0;
    const size_t n = line.size();
    auto trimmed = [&](size_t a, size_t b) {
      while (a < b && is_space(line[a])) ++a;
      while (b > a && is_space(line[b - 1])) --b;
      return line.substr(a, b - a);
    };
    if (commas) {
      for (;;) {
        const size_t comma = line.find(',', i);
        const size_t stop = comma == std::string::npos ? n : comma;
        fields.push_back(trimmed(i, stop));
        if (comma == std::string::npos) break;
        i = comma + 1;
      }
    } else {
      while (i < n) {
        while (i < n && is_space(line[i])) ++i;
        const size_t a = i;
        while (i < n && !is_space(line[i])) ++i;
        if (i > a) fields.push_back(line.substr(a, i - a));
      }
    }
  }

  // `need_stamp`: the samples are timed by their stamps, so the stamp must be a number
  // (otherwise it is not looked at).
  bool read_ascii(int32_t n, int32_t last, bool need_stamp, Sample& s) {
    bool too_long = false;
    if (!next_line(too_long)) {
      char what[96];
      std::snprintf(what, sizeof what, "文件在第 %ld 个采样点前结束（应有 %ld 个）", long(n),
                    long(last));
      set_reason(file, "", what);
      return false;
    }
    if (too_long) return fail_line("行太长");
    std::vector<std::string>& f = fields_;
    split(f);
    if (int(f.size()) < 2 + analog) {
      char what[96];
      std::snprintf(what, sizeof what, "只有 %d 个数，少于 %d 个", int(f.size()), 2 + analog);
      return fail_line(what);
    }
    s.has_stamp = need_stamp && !f[1].empty();
    if (s.has_stamp) {
      bool finite = true;
      if (!whole_number(f[1].c_str(), s.stamp, finite)) return fail_line("时间标签不是数");
      if (!finite) return fail_line("时间标签超出范围");
    }
    for (int i = 0; i < analog; ++i) {
      const std::string& t = f[size_t(2 + i)];
      s.present[i] = false;
      if (t.empty()) continue;   // missing
      double v = 0.0;
      bool finite = true;
      if (!whole_number(t.c_str(), v, finite) || !finite) {
        char what[64];
        std::snprintf(what, sizeof what, "第 %d 个模拟量不是有效的数", i + 1);
        return fail_line(what);
      }
      if (v == ASCII_MISSING) continue;
      s.raw[i] = v;
      s.present[i] = true;
    }
    return true;
  }

  bool read_binary(int32_t n, int32_t last, Sample& s) {
    const size_t size = size_t(8 + 2 * analog + 2 * digital_words);
    record.resize(size);
    const size_t got = std::fread(record.data(), 1, size, fp);
    if (got == 0) {
      char what[96];
      std::snprintf(what, sizeof what, "文件在第 %ld 个采样点前结束（应有 %ld 个）", long(n),
                    long(last));
      set_reason(file, "", what);
      return false;
    }
    if (got < size) return fail_sample(n, "数据不完整，文件在此结束");
    const uint8_t* b = record.data();
    const uint32_t stamp =
        uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    s.has_stamp = true;
    s.stamp = double(stamp);
    for (int i = 0; i < analog; ++i) {
      const int16_t raw = int16_t(uint16_t(b[8 + 2 * i] | b[9 + 2 * i] << 8));
      s.present[i] = raw != BINARY_MISSING;
      s.raw[i] = double(raw);
    }
    return true;
  }

  bool read(int32_t n, int32_t last, bool need_stamp, Sample& s) {
    return binary ? read_binary(n, last, s) : read_ascii(n, last, need_stamp, s);
  }

  std::vector<std::string> fields_;
};

// When each sample lies on the record's time axis (ms from its first sample): by the
// rate lines, segment by segment, or by the stamps (times the factor of the record).
struct SampleClock {
  const ComtradeConfig* c = nullptr;
  // Rates.
  int segment = 0;
  double segment_base_ms = 0.0;
  int32_t segment_base_n = 1;
  // Stamps.
  double first_stamp = 0.0;
  uint32_t previous_word = 0;
  double word_us = 0.0;   // BINARY: the sum of the differences from the first stamp
  double previous_ms = 0.0;

  // The time of sample n; false (with the reason) when it cannot be told or does not
  // follow the sample before it.
  bool time_of(int32_t n, const Sample& s, DatReader& in, double& ms) {
    if (!c->timed_by_stamps) {
      while (segment < c->rate_count - 1 && n > c->rate_end_samples[segment]) {
        segment_base_ms = previous_ms;
        segment_base_n = n - 1;
        ++segment;
      }
      ms = segment_base_ms + double(n - segment_base_n) * 1000.0 / c->rates[segment];
    } else {
      if (!s.has_stamp) return in.binary ? false : in.fail_line("缺少时间标签");
      double us;
      if (in.binary) {
        const uint32_t word = uint32_t(s.stamp);
        // The stamps of one record lie within the 32-bit range of each other: each
        // difference is taken as a signed one, so a record across the word's wrap (or
        // with stamps written as signed numbers before the trigger) keeps its order.
        if (n > 1) word_us += double(int32_t(word - previous_word));
        previous_word = word;
        us = word_us;
      } else {
        if (n == 1) first_stamp = s.stamp;
        us = s.stamp - first_stamp;
      }
      ms = us * c->time_multiplier / 1000.0;
      if (!std::isfinite(ms))
        return in.binary ? in.fail_sample(n, "时间标签超出范围") : in.fail_line("时间标签超出范围");
      if (n > 1 && !(ms > previous_ms))
        return in.binary ? in.fail_sample(n, "时间标签不递增") : in.fail_line("时间标签不递增");
    }
    if (n == 1) ms = 0.0;
    previous_ms = ms;
    return true;
  }
};

double scaled_value(const ComtradeChannel& ch, double raw) {
  double v = double(ch.a) * raw + double(ch.b);
  if (ch.ps == 'S' || ch.ps == 's') v = double(ch.primary) * v / double(ch.secondary);
  double units = 1.0;
  replay_units_kind(ch.units, &units);
  return v * units;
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

void store_full_reason(uint32_t capacity) {
  char what[96];
  std::snprintf(what, sizeof what, "录波时间超过帧存储区的容量 %.1f 秒",
                double(capacity > 1 ? capacity - 1 : 0) / FRAMES_PER_SECOND);
  set_reason(comtrade_config.dat_name, "", what);
}

}   // namespace

bool replay_resample_block(int count, const double* times) {
  if (count < 2) return true;   // one sample gives no interval to interpolate in
  const uint32_t capacity = replay_frame_store_capacity();
  // The frames up to the block's last sample, and the copy of the last frame after them,
  // must fit in the store; a record that does not fit stops here, before any is written.
  const double needed = std::ceil(times[count - 1] * FRAMES_PER_SECOND / 1000.0) + 1.0;
  if (!(needed <= double(capacity))) {
    if (record_state == RECORD_OK) store_full_reason(capacity);
    record_state = RECORD_MEMORY_FAILED;
    return false;
  }
  int lo = 0;
  for (;;) {
    const double t = double(frame_count) * 1000.0 / FRAMES_PER_SECOND;
    if (times[count - 1] <= t) return true;
    // The samples on both sides of the frame: times[lo] <= t < times[lo + 1]. Nothing
    // lies before the first sample (the axis starts there), so nothing is extrapolated.
    while (lo + 2 < count && times[lo + 1] <= t) ++lo;
    const int hi = lo + 1;
    const double tl = times[lo], th = times[hi];
    const double f = th > tl ? (t - tl) / (th - tl) : 0.0;
    for (int s = 0; s < FRAME_SLOTS; ++s) {
      const double vl = sample_block.values[s][lo], vh = sample_block.values[s][hi];
      const double out = vl + (vh - vl) * (f < 0.0 ? 0.0 : f);
      if (record_state == RECORD_OK && !write_value(float(out))) {
        set_reason(comtrade_config.dat_name, "", "扩展内存写入失败");
        record_state = RECORD_MEMORY_FAILED;
        return false;
      }
    }
    frame_count = frame_count + 1;
  }
}

void replay_import_comtrade_dat() {
  const ComtradeConfig& c = comtrade_config;
  std::memset(&sample_block, 0, sizeof sample_block);
  frame_count = 0;
  frame_address = FRAME_STORE_BASE;
  record_failure_reason[0] = 0;
  char hint[256];
  std::snprintf(hint, sizeof hint, "提示：正在导入数据，请稍候 ... ■");
  show_hint(hint);

  DatReader in;
  in.file = c.dat_name;
  in.binary = c.binary != 0;
  in.analog = c.analog_channels < 0 ? 0
                                    : (c.analog_channels > MAX_ANALOG_CHANNELS ? MAX_ANALOG_CHANNELS
                                                                               : c.analog_channels);
  in.digital_words = (long(c.digital_channels < 0 ? 0 : c.digital_channels) + 15) / 16;
  in.fp = pc::dos_fopen(c.dat_name, in.binary ? "rb" : "r");
  if (!in.fp) {
    set_reason(c.dat_name, "", "无法打开文件");
    record_state = RECORD_READ_FAILED;
    return;
  }
  const int analog = in.analog;
  const int32_t last = c.last_sample_number;
  const int32_t progress_step = last / 30 + 1;
  // What a channel played last (a missing sample holds it), and whether the record has
  // a value of it at all.
  double held[MAX_ANALOG_CHANNELS] = {};
  bool recorded[MAX_ANALOG_CHANNELS] = {};
  static Sample sample;
  SampleClock clock;
  clock.c = &c;
  int p = 1;
  bool failed = false;
  for (int32_t n = 1; n <= last; ++n) {
    if (n % progress_step == 0 && std::strlen(hint) + 4 < sizeof hint)
      show_progress(hint, sizeof hint);
    double time = 0.0;
    if (!in.read(n, last, c.timed_by_stamps != 0, sample) || !clock.time_of(n, sample, in, time)) {
      failed = true;
      break;
    }
    record_end_ms = float(time);
    sample_block.times[p - 1] = time;
    for (int i = 0; i < analog; ++i) {
      ComtradeChannel& ch = comtrade_channels[size_t(i)];
      double v = held[i];
      if (sample.present[i]) {
        v = scaled_value(ch, sample.raw[i]);
        if (!std::isfinite(v) || std::fabs(v) > 3.0e38) {
          char what[64];
          std::snprintf(what, sizeof what, "第 %d 个模拟量换算后超出范围", i + 1);
          if (in.binary)
            in.fail_sample(n, what);
          else
            in.fail_line(what);
          failed = true;
          break;
        }
        held[i] = v;
        recorded[i] = true;
        const float fv = float(v);
        if (ch.max < fv) ch.max = fv;
        if (ch.min > fv) ch.min = fv;
      }
      for (int s = 0; s < 4; ++s) {
        if (voltage_channel_map[size_t(s)] == i) sample_block.values[s][p - 1] = float(v);
        if (current_channel_map[size_t(s)] == i) sample_block.values[4 + s][p - 1] = float(v);
      }
    }
    if (failed) break;
    if (p >= SAMPLE_BLOCK_SIZE || n == last) {
      if (!replay_resample_block(p, sample_block.times)) break;   // the store is full
      sample_block.times[0] = sample_block.times[p - 1];
      for (int s = 0; s < FRAME_SLOTS; ++s)
        sample_block.values[s][0] = sample_block.values[s][p - 1];
      p = 2;
    } else {
      ++p;
    }
  }
  // A record needs two samples to give a frame.
  if (!failed && record_state == RECORD_OK && frame_count == 0) {
    set_reason(c.dat_name, "", "只有一个采样点，没有可再现的波形");
    failed = true;
  }
  // A channel without one recorded value plays nothing and has no largest value.
  for (int i = 0; i < analog; ++i)
    if (!recorded[i]) comtrade_channels[size_t(i)].max = comtrade_channels[size_t(i)].min = 0.0f;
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
    if (!ok_read ||
        !replay_ext_mem_write(BUFFER_SEGMENT, IMPORT_OFFSET + 0x80, long(at), FRAME_BYTES / 2)) {
      set_reason(c.dat_name, "", "扩展内存写入失败");
      record_state = RECORD_MEMORY_FAILED;
    }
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
