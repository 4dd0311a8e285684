// Parameter files, report slots with their overwrite and append dialogue, the report
// header, and the two report views (text viewer and the external waveform display).
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/pc.h"
#include "scheme.h"

// Loads and saves parameter files line by line against a table of fields, and writes test results
// to numbered report files with a curve file beside some of them. A save goes from
// choose_report_target, which settles the path and whether to append, to save_report_to_target,
// which writes the record, then the parameters, then the curve. If the curve fails, its path stays
// in pending_waveform and the next save retries only that. RunSettingsInUse swaps the settings
// copied by copy_settings_for_run in around the writers, so a record shows the values of its run.
// The two views find their files through the same path builders.
int16_t report_slot = 0;
char device_number[DEVICE_NUMBER_LENGTH + 1] = "";

namespace {

// An empty string counts as blank, so a number that ends its line passes as well as one followed
// by spaces.
bool blank(const char* p) {
  for (; *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
  return true;
}

// A refused number leaves the field untouched. A word is written straight into the field even when
// it turns out empty, and read_parameter_file then puts the default over it.
bool parse_field(const ParamField& f, const char* line) {
  switch (f.kind) {
    case PARAM_FLOAT: {
      char* end = nullptr;
      errno = 0;
      const double v = std::strtod(line, &end);
      // Text after the number fails the line, so "12abc" is refused rather than read as 12. strtod
      // also accepts "nan", which would pass the range test below because both its comparisons are
      // false, so isfinite has to stop it.
      if (end == line || !blank(end) || errno == ERANGE || !std::isfinite(v)) return false;
      if (v < f.lower || v > f.upper) return false;
      *static_cast<float*>(f.value) = float(v);
      return true;
    }
    case PARAM_INT: {
      char* end = nullptr;
      errno = 0;
      const long v = std::strtol(line, &end, 10);
      if (end == line || !blank(end) || errno == ERANGE) return false;
      // The range is tested on the long, before the cast to int16_t. With an upper limit of 100,
      // 65537 is refused here, whereas casting first would turn it into 1.
      if (double(v) < f.lower || double(v) > f.upper) return false;
      *static_cast<int16_t*>(f.value) = int16_t(v);
      return true;
    }
    case PARAM_WORD: {
      while (*line == ' ' || *line == '\t') ++line;
      int n = 0;
      char* out = static_cast<char*>(f.value);
      // Stops after max_length characters, so the buffer needs max_length + 1 bytes. With
      // max_length 8, "ABCDEFGHIJ" is stored as "ABCDEFGH" and still counts as valid; anything
      // after the first blank is ignored.
      while (n < f.max_length && line[n] && line[n] != ' ' && line[n] != '\t' && line[n] != '\r' &&
             line[n] != '\n') {
        out[n] = line[n];
        ++n;
      }
      out[n] = 0;
      return n > 0;
    }
  }
  return false;
}

}   // namespace

// A default_from pointer wins over the fixed default and is read at the moment of the call, so the
// result depends on what the other field holds by then.
void apply_param_default(const ParamField& f) {
  switch (f.kind) {
    case PARAM_FLOAT:
      *static_cast<float*>(f.value) =
          f.default_from ? *static_cast<const float*>(f.default_from) : float(f.default_number);
      break;
    case PARAM_INT:
      *static_cast<int16_t*>(f.value) =
          f.default_from ? *static_cast<const int16_t*>(f.default_from) : int16_t(f.default_number);
      break;
    case PARAM_WORD: {
      char* out = static_cast<char*>(f.value);
      std::snprintf(out, size_t(f.max_length) + 1, "%s", f.default_word ? f.default_word : "");
      break;
    }
  }
}

// Returns false only when nothing at all could be read. An empty line gives true with an empty
// string, and a last line without a newline still counts.
bool read_file_line(FILE* fp, char* line, size_t size, bool* damaged) {
  if (damaged) *damaged = false;
  size_t n = 0;
  int c;
  bool any = false;
  // Byte by byte to the line end, so a NUL or an overlong line never runs into the next.
  while ((c = std::fgetc(fp)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == 0 && damaged) *damaged = true;
    // One byte is kept for the terminator: with size 4, "abcdef" is stored as "abc" while the loop
    // goes on to the newline. A NUL becomes a space so that it can't cut the string short.
    if (n + 1 < size) line[n++] = c == 0 ? ' ' : char(c);
  }
  if (size > 0) line[n] = 0;
  return any;
}

int parameter_fallbacks = 0;
const char* parameter_fallback_file = nullptr;

// Line i belongs to field i and the file holds no names, so the order of the table is the file
// format. Returns the number of fields read as valid, or -1 when the file can't be opened; the
// defaults then stand and parameter_fallbacks stays 0.
int read_parameter_file(const char* dos_path, const ParamField* fields, int count) {
  for (int i = 0; i < count; ++i) apply_param_default(fields[i]);
  parameter_fallbacks = 0;
  // Keeps the pointer, not a copy, so the path string must still exist when
  // tell_parameter_fallbacks prints it.
  parameter_fallback_file = dos_path;
  FILE* fp = pc::dos_fopen(dos_path, "r");
  if (!fp) return -1;
  int valid = 0;
  bool taken[256] = {};
  char line[256];
  for (int i = 0; i < count && i < 256; ++i) {
    bool damaged = false;
    // A short file ends the loop early. With 5 fields and 3 good lines, the last two stay unmarked
    // in taken, get their defaults below and make parameter_fallbacks 5 - 3 = 2.
    if (!read_file_line(fp, line, sizeof line, &damaged)) break;
    // A line with a NUL in it is damaged: its field takes the default.
    if (!damaged && parse_field(fields[i], line)) {
      taken[i] = true;
      ++valid;
    }
  }
  std::fclose(fp);
  // Fields not read take their defaults, in order, so a default copied from another field
  // takes that field's value as read.
  for (int i = 0; i < count && i < 256; ++i)
    if (!taken[i]) apply_param_default(fields[i]);
  parameter_fallbacks = count - valid;
  return valid;
}

// Clears the count after showing the hint, so a second call stays silent until another read finds
// invalid fields.
void tell_parameter_fallbacks() {
  if (parameter_fallbacks <= 0 || !parameter_fallback_file) return;
  char text[128];
  std::snprintf(text, sizeof text, "提示：参数文件 %s 中有 %d 项参数无效，已取默认值！",
                parameter_fallback_file, parameter_fallbacks);
  show_hint(text);
  parameter_fallbacks = 0;
}

bool write_parameter_file(const char* dos_path, const ParamField* fields, int count) {
  FILE* fp = pc::dos_fopen(dos_path, "w+");
  if (!fp) return false;
  for (int i = 0; i < count; ++i) {
    const ParamField& f = fields[i];
    switch (f.kind) {
      // Six decimals are kept, so a value such as 0.0000001 is written as 0.000000 and reads back
      // as zero.
      case PARAM_FLOAT: std::fprintf(fp, "%f\n", double(*static_cast<float*>(f.value))); break;
      case PARAM_INT: std::fprintf(fp, "%d\n", int(*static_cast<int16_t*>(f.value))); break;
      case PARAM_WORD: std::fprintf(fp, "%s\n", static_cast<const char*>(f.value)); break;
    }
  }
  return close_checked(fp);
}

// The writers don't look at the result of each fprintf, so a failed write comes to light here
// through fflush and ferror. The file is closed even after a failure, so the caller must not use
// it again.
bool close_checked(FILE* f) {
  if (!f) return false;
  const bool failed = std::fflush(f) != 0 || std::ferror(f) != 0;
  return std::fclose(f) == 0 && !failed;
}

void report_write_failure(const char* title, const char* dos_path) {
  char text[96];
  std::snprintf(text, sizeof text, "文件 %s 写入失败！", dos_path);
  show_notice(title, text);
}

// ---- the settings of a run ---------------------------------------------------------------------

namespace {

// Pairs a live settings block, which is only pointed at and must stay in place, with the bytes it
// held when the run started.
struct KeptBlock {
  void* live;
  size_t size;
  std::vector<unsigned char> at_run;   // empty until a run starts
};
std::vector<KeptBlock> kept_blocks;
int settings_in_use = 0;   // nesting of RunSettingsInUse

// Exchanges the bytes instead of copying one way, so a second call undoes the first: live 5 and
// kept 7 become 7 and 5, then 5 and 7 again. The raw memcpy means that a block must be plain data,
// without members that own memory.
void swap_kept_blocks() {
  for (KeptBlock& b : kept_blocks) {
    // A block that has no copy yet, for example one registered after the last
    // copy_settings_for_run, keeps its live values.
    if (b.at_run.size() != b.size) continue;
    std::vector<unsigned char> live(b.size);
    std::memcpy(live.data(), b.live, b.size);
    std::memcpy(b.live, b.at_run.data(), b.size);
    b.at_run = std::move(live);
  }
}

}   // namespace

// The address identifies a block, so registering it again changes nothing, not even the size.
void keep_block_with_run(void* block, size_t size) {
  for (const KeptBlock& b : kept_blocks)
    if (b.live == block) return;
  kept_blocks.push_back(KeptBlock{block, size, {}});
}

void copy_settings_for_run() {
  // While a RunSettingsInUse exists, the live blocks hold the run's values and at_run holds the
  // user's later edits. Copying now would overwrite those edits.
  if (settings_in_use) return;
  for (KeptBlock& b : kept_blocks) {
    b.at_run.resize(b.size);
    std::memcpy(b.at_run.data(), b.live, b.size);
  }
}

// Only the outermost object swaps: the counter gives it 0 and a nested one 1. A second swap inside
// the first would bring the later edits back in the middle of a record.
RunSettingsInUse::RunSettingsInUse() : swapped_(settings_in_use++ == 0) {
  if (swapped_) swap_kept_blocks();
}

// Leaving the scope by any return restores the edits. Anything written to a kept block inside the
// scope goes into the run's copy, not into the live settings.
RunSettingsInUse::~RunSettingsInUse() {
  --settings_in_use;
  if (swapped_) swap_kept_blocks();
}

// ---- reports ---------------------------------------------------------------------------------

void report_path(const ReportNames& names, int slot, char* path, size_t size) {
  // Slots count from 0 but file names from 1, so slot 0 gives number 1. names.program_report is
  // itself the printf format and must take exactly one int.
  if (slot >= 0 && slot < PROGRAM_REPORT_SLOTS)
    std::snprintf(path, size, names.program_report, slot + 1);
  else
    std::snprintf(path, size, "REPORT\\comm%1d.rpt", slot - 4);
}

void waveform_path(const ReportNames& names, int slot, char* path, size_t size) {
  // Uses the same slot split and numbering as report_path, so a program report and its curve carry
  // the same number.
  if (slot >= 0 && slot < PROGRAM_REPORT_SLOTS)
    std::snprintf(path, size, names.waveform, slot + 1);
  else
    std::snprintf(path, size, "REPORT\\comm-%2d.dfg", slot - 4);
}

bool dos_file_exists(const char* dos_path) {
  pc::FindData f;
  return pc::find_first(dos_path, pc::ATTR_ARCHIVE | pc::ATTR_READONLY, f) == 0;
}

void ensure_report_directory() {
  pc::FindData f;
  // The attribute is tested as well because a search that includes directories can also match a
  // plain file named REPORT.
  if (pc::find_first("REPORT", pc::ATTR_DIRECTORY, f) == 0 && (f.attrib & pc::ATTR_DIRECTORY))
    return;
  pc::dos_mkdir("REPORT");
}

// The curve file of a saved report that could not be written: the next save of the same
// results writes only it, so the report never gets the record twice.
char pending_waveform[64] = "";

bool waveform_pending() { return pending_waveform[0] != 0; }
void forget_pending_waveform() { pending_waveform[0] = 0; }

// Returns whether a curve was pending, not whether it was written. A failed retry, or a null
// writer, also returns true but keeps the path and leaves results_unsaved set for another attempt.
bool save_pending_waveform(bool (*write_waveform)(const char*)) {
  if (!waveform_pending()) return false;
  bool written = false;
  if (write_waveform) {
    RunSettingsInUse run_settings;
    written = write_waveform(pending_waveform);
  }
  if (!written) {
    report_write_failure("波形保存", pending_waveform);
    results_unsaved = 1;
    return true;
  }
  forget_pending_waveform();
  results_unsaved = 0;
  return true;
}

ReportTarget choose_report_target(const ReportNames& names) {
  ReportTarget t{};
  if (waveform_pending()) {
    // The report holds the record already: only its curve file is still to be written.
    t.chosen = true;
    t.waveform_only = true;
    return t;
  }
  // Any result but 1 leaves chosen false, and save_report_to_target then writes nothing.
  if (edit_device_number(device_number) != 1) return t;
  show_hint("提示：专用报告可以同时保存结果和波形，而公用报告只保存结果！");
  int slot = pick_from_list(220, 80, 420, REPORT_SLOTS, names.picker_rows, 0, report_slot,
                            "请选择报告的文件名：");
  if (slot < 0 || slot >= REPORT_SLOTS) slot = 0;
  report_path(names, slot, t.path, sizeof t.path);
  if (dos_file_exists(t.path)) {
    beep(0);
    show_hint("提示：是，则覆盖（删除以前的报告）；否，则添加（保留以前的报告，但波形覆盖）！");
    // Only the answer 1 overwrites; any other appends and keeps the earlier records. For a new
    // file append stays false, so open_report writes the banner.
    t.append = ask_yes_no("报告保存", "此报告已经存在，是否覆盖？", 2) != 1;
  }
  // The choice is made: its hint goes with the dialog.
  show_hint("");
  report_slot = int16_t(slot);
  t.slot = slot;
  t.chosen = true;
  return t;
}

// The banner goes only into a fresh file; an appended record starts with the device, menu and time
// lines. The caller must close the returned file, and gets null if it could not be opened.
FILE* open_report(const ReportTarget& target, const char* test_name, bool title_line_break) {
  ensure_report_directory();
  FILE* fp = pc::dos_fopen(target.path, target.append ? "a+" : "w+");
  if (!fp) return nullptr;
  if (!target.append) {
    std::fputs("\n", fp);
    std::fputs(" ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************",
               fp);
    if (title_line_break) std::fputs("\n", fp);
    std::fputs("\n", fp);
  }
  const pc::DosDate d = pc::get_date();
  const pc::DosTime t = pc::get_time();
  std::fputs("\n", fp);
  std::fputs("\n", fp);
  std::fprintf(fp, "  设备编号：%s \n", device_number);
  std::fprintf(fp, "  测试菜单：%s\n", test_name);
  std::fprintf(fp, "  测试时间：%d年 %d月 %d日 %d时 %d分\n", d.year, d.month, d.day, t.hour,
               t.minute);
  return fp;
}

namespace {

// The focus frame is drawn after the screen, which would otherwise cover it. A pointer that was
// hidden before the view stays hidden.
void redraw_after_view(bool was_shown) {
  if (program_hooks.draw_screen) program_hooks.draw_screen();
  highlight_rect(&focus_rect);
  move_pointer(pointer_x, pointer_y);
  set_hand_pointer();
  if (was_shown) show_pointer();
}

}   // namespace

void view_text_report(const ReportNames& names) {
  const int slot = pick_from_list(220, 80, 420, REPORT_SLOTS, names.picker_rows, 0, report_slot,
                                  "请选择报告的文件名：");
  char path[64];
  report_path(names, slot, path, sizeof path);
  if (!dos_file_exists(path)) {
    beep(0);
    ask_yes_no("报告显示", "对不起，没有找到该试验报告 !", 1);
    return;
  }
  const bool was_shown = pointer_shown != 0;
  hide_pointer();
  view_text_file(path);
  redraw_after_view(was_shown);
}

// Offers only the program's own slots, since save_report_to_target writes no curve for the others.
void view_report_waveform(const ReportNames& names) {
  const int slot = pick_from_list(220, 80, 420, PROGRAM_REPORT_SLOTS, names.picker_rows, 0,
                                  report_slot, "请选择报告的文件名：");
  char path[64];
  waveform_path(names, slot, path, sizeof path);
  if (!dos_file_exists(path)) {
    beep(0);
    ask_yes_no("波形显示", "对不起，没有找到该报告的波形文件 !", 1);
    return;
  }
  const bool was_shown = pointer_shown != 0;
  hide_pointer();
  // Graphics are closed before the viewer takes the display. Afterwards the pointer and palette
  // are set up again before anything is drawn.
  close_graphics();
  char number[16];
  // Passes the number used in the file name, so slot 2 is handed over as "3".
  std::snprintf(number, sizeof number, "%1d", slot + 1);
  const char* const args[] = {number, nullptr};
  // A viewer that is missing or fails to start leaves nothing to show; the screen comes
  // back as after a normal return.
  pc::spawn_wait(names.viewer_program, args);
  open_graphics();
  init_pointer();
  set_program_palette();
  redraw_after_view(was_shown);
}

// Counts from the latest phase trip plus trip_delay, which is in seconds. Trips at 30, 32 and 31
// ms with a delay of 0.05 s give 32 + 50 = 82 ms, so a reclose at 882 ms yields 800 ms. A negative
// trip time can't raise latest, which starts at 0.
float reclose_delay_ms() {
  const auto& r = trip_results.times;
  if (r[RESULT_RECLOSE] < 0.0f) return NOT_MEASURED;
  float latest = 0.0f;
  for (int p = 0; p < 3; ++p)
    if (r[RESULT_TRIP_A + p] > latest) latest = r[RESULT_TRIP_A + p];
  return r[RESULT_RECLOSE] - (latest + scheme_settings.trip_delay * 1000.0f);
}

// Needs both times. With a reclose at 882 ms and a close_delay of 0.1 s the count starts at 982
// ms, so a permanent trip at 1012 ms yields 30 ms.
float post_acceleration_ms() {
  const auto& r = trip_results.times;
  if (r[RESULT_PERMANENT] < 0.0f || r[RESULT_RECLOSE] < 0.0f) return NOT_MEASURED;
  return r[RESULT_PERMANENT] - (r[RESULT_RECLOSE] + scheme_settings.close_delay * 1000.0f);
}

// Apart from the three heading lines, values carry no names and are known only by their position.
// Adding, dropping or moving one shifts all that follow for the reader.
bool write_scheme_waveform_file(const char* dos_path) {
  ensure_report_directory();
  FILE* fp = pc::dos_fopen(dos_path, "w+");
  if (!fp) return false;
  const WholeSchemeSettings& s = scheme_settings;
  const auto& r = trip_results.times;
  const pc::DosDate d = pc::get_date();
  const pc::DosTime t = pc::get_time();
  auto f = [fp](double v) { std::fprintf(fp, "%f\n", v); };
  auto i = [fp](int v) { std::fprintf(fp, "%d\n", v); };
  std::fputs("plyr\n", fp);
  std::fprintf(fp, "设备编号：%s \n", device_number);
  std::fprintf(fp, "测试时间：%d年 %d月 %d日 %d时 %d分\n", d.year, d.month, d.day, t.hour,
               t.minute);
  f(test_duration);
  f(s.trip_delay);
  f(s.close_delay);
  i(s.fault_type);
  i(s.dc_offset_on);
  i(s.permanent);
  i(s.pt_position);
  i(s.conversion.conversion_on);
  i(s.conversion.reference);
  f(s.conversion.conversion_time);
  for (int k = 0; k < 4; ++k) i(s.contacts.contact_mode[k]);
  i(s.model.fault_model);
  f(s.model.rated_voltage);
  // Six states, three phases and four values make 72 lines, with voltage before current and
  // magnitude before angle.
  for (int state = 0; state <= 5; ++state) {
    for (int p = 0; p < 3; ++p) {
      const OutputSet& o = state_table[state];
      f(o.voltages[p].mag);
      f(o.voltages[p].ang);
      f(o.currents[p].mag);
      f(o.currents[p].ang);
    }
  }
  f(s.model.frequency);
  f(inception_time_ms);
  for (int p = 0; p < 3; ++p) f(dc_offsets[p]);
  f(s.tau);
  // Both loops run over inclusive index ranges, so reordering the RESULT_ constants changes what
  // is written here.
  for (int k = RESULT_TRIP_A; k <= RESULT_PERMANENT; ++k) f(r[k]);
  for (int k = RESULT_SECOND_A; k <= RESULT_SECOND_C; ++k) f(r[k]);
  for (const InputTrack& track : input_tracks) {
    for (const InputChange& e : track) {
      i(e.state);
      f(e.time_ms);
    }
  }
  for (int k = 0; k < 4; ++k) i(input_enables[k]);
  return close_checked(fp);
}

// The record is closed and checked before anything else is saved, so a failed report returns
// without touching the parameters or the curve.
void save_report_to_target(const ReportTarget& target, const ReportNames& names,
                           void (*write_record)(FILE*), bool (*save_parameters)(),
                           bool (*write_waveform)(const char*)) {
  if (!target.chosen) return;
  if (target.waveform_only) {
    save_pending_waveform(write_waveform);
    return;
  }
  // A new record replaces whatever was pending, so an older curve path can't divert the next save.
  forget_pending_waveform();
  FILE* fp = open_report(target, names.test_name);
  bool ok = fp != nullptr;
  if (fp) {
    {
      RunSettingsInUse run_settings;   // the record describes the run, not later edits
      write_record(fp);
    }
    ok = close_checked(fp);
  }
  if (!ok) {
    // The results stay unsaved, so F10 can try again.
    report_write_failure("报告保存", target.path);
    return;
  }
  save_parameters();
  // The shared slots hold results only, so they end here without a curve.
  if (write_waveform && target.slot < PROGRAM_REPORT_SLOTS) {
    char path[64];
    waveform_path(names, target.slot, path, sizeof path);
    bool written;
    {
      RunSettingsInUse run_settings;
      written = write_waveform(path);
    }
    if (!written) {
      // The report itself has succeeded by now. Setting results_unsaved makes F10 offer another
      // save, which then ends in save_pending_waveform.
      std::snprintf(pending_waveform, sizeof pending_waveform, "%s", path);
      report_write_failure("波形保存", path);
      results_unsaved = 1;
    }
  }
}

// ---- report records ---------------------------------------------------------------------------

const char* fault_type_name(int16_t type) {
  return type >= 0 && type < FAULT_TYPE_COUNT ? fault_type_names[type] : "";
}

void write_report_rule(FILE* fp) {
  std::fputs(" ", fp);
  for (int i = 0; i < 37; ++i) std::fputs("─", fp);
  std::fputs(" ", fp);
  std::fputs("\n", fp);
}

// Both branches fill ten columns, so the table stays aligned up to 99999.99: 12.5 prints as two
// spaces, "12.50" and three more spaces. A negative time stands for no measurement.
void write_report_time_cell(FILE* fp, float ms) {
  if (ms < 0.0f)
    std::fputs("  --------", fp);
  else
    std::fprintf(fp, "  %-8.2f", double(ms));
}

void write_trip_table_heading(FILE* fp) {
  std::fputs("  短路阻抗     故障类型     跳Ａ ms   跳Ｂ ms   跳Ｃ ms   重合 ms   永跳 ms\n", fp);
}

// The order of the cells must match write_trip_table_heading.
void write_trip_time_cells(FILE* fp, const TripResults& results) {
  const auto& r = results.times;
  write_report_time_cell(fp, r[RESULT_TRIP_A]);
  write_report_time_cell(fp, r[RESULT_TRIP_B]);
  write_report_time_cell(fp, r[RESULT_TRIP_C]);
  write_report_time_cell(fp, r[RESULT_RECLOSE]);
  write_report_time_cell(fp, r[RESULT_PERMANENT]);
  std::fputs("\n", fp);
}

namespace {

// Voltage and current are passed in because the first fault and the converted one have their own,
// while the model and zs are shared. A model outside 0 to 2 is shown as model 0, which keeps the
// name lookup in range.
void write_model_line(FILE* fp, float voltage, float current) {
  const ModelSettings& m = scheme_settings.model;
  const int model = m.fault_model >= 0 && m.fault_model <= 2 ? m.fault_model : 0;
  std::fprintf(fp, "     计算模型：%s，", fault_model_names[model]);
  char text[96];
  if (model == FAULT_MODEL_ZS)
    std::snprintf(text, sizeof text, "系统阻抗：%-.3f∠%-.3f 欧", double(m.zs.mag),
                  double(m.zs.ang));
  else if (model == FAULT_MODEL_VOLTAGE)
    std::snprintf(text, sizeof text, "短路电压：%-.3f V", double(voltage));
  else
    std::snprintf(text, sizeof text, "短路电流：%-.3f A", double(current));
  std::fprintf(fp, "%s \n", text);
}

}   // namespace

// Reads the global settings, so the caller decides which values appear: inside a RunSettingsInUse
// scope, kept blocks show those of the run.
void write_fault_settings_lines(FILE* fp) {
  const WholeSchemeSettings& s = scheme_settings;
  std::fprintf(fp, "     整定阻抗：%-.3f∠%-.3f 欧\n", double(s.zd.mag), double(s.zd.ang));
  std::fprintf(fp, "         倍数：%-.3f 倍\n", double(s.multiple));
  std::fprintf(fp, "     负荷电流：%-.3f A ，负荷功角：%-.3f°\n", double(s.load_current),
               double(s.load_angle));
  std::fprintf(fp, "   **故障类型：%s，", fault_type_name(s.fault_type));
  std::fputs(s.direction ? "反向故障，" : "正向故障，", fp);
  std::fputs(s.permanent ? "永久故障" : "瞬时故障", fp);
  std::fputs("\n", fp);

  // The closing angle is printed only for a manual start; otherwise the text says that the input
  // which starts the fault decides it.
  if (!s.dc_offset_on)
    std::fputs("     直流分量： 不考虑直流分量", fp);
  else if (s.contacts.start_mode == START_MANUAL)
    std::fprintf(fp, "     直流分量： 叠加直流分量，合闸角 %-.3f°", double(s.closing_angle));
  else
    std::fputs("     直流分量： 叠加直流分量，（合闸角由开入量ｒ启动故障的时刻确定！）", fp);
  std::fputs("\n", fp);

  write_model_line(fp, s.fault_voltage, s.fault_current);

  const ConversionSettings& c = s.conversion;
  if (!c.conversion_on) {
    std::fputs("   **故障转换： 无", fp);
    std::fputs("\n", fp);
  } else {
    std::fprintf(fp, "   **故障转换： 有，%s %6.2f s 故障转换为 %s ",
                 c.reference ? " 重合闸后" : " 故障开始后", double(c.conversion_time),
                 fault_type_name(c.fault_type));
    std::fputs(c.direction ? "（反向故障）" : "（正向故障）", fp);
    std::fputs("\n", fp);
    std::fprintf(fp, "     转换阻抗： %-.3f∠%-.3f 欧", double(c.zl.mag), double(c.zl.ang));
    std::fputs("\n", fp);
    write_model_line(fp, c.fault_voltage, c.fault_current);
  }
}
