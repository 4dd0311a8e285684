// The Z/t text report, the z/t curve data file and the curve view of a saved report.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "st.h"
#include "pc/pc.h"

namespace {

const char* const roman[ZONE_COUNT] = {"Ⅰ", "Ⅱ", "Ⅲ", "Ⅳ"};
// Row 0 is not used here. The writer cuts its count to this limit and the reader refuses a larger
// one, so the two must keep sharing it.
constexpr int CURVE_MAX_ROWS = ITEM_RESULT_ROWS - 1;   // rows 1..114

// The date and time a save is stamped with (report record and curve file alike).
struct SaveTime {
  pc::DosDate d;
  pc::DosTime t;
};
// Set in step_write_report once its dialogs are over. A curve file written later for a report
// already saved still carries this stamp, since that path returns before setting it again.
SaveTime save_time{};

void write_stamp_lines(FILE* fp, const char* indent) {
  std::fprintf(fp, "%s设备编号：%s \n", indent, device_number);
}

void write_time_line(FILE* fp, const char* indent) {
  std::fprintf(fp, "%s测试时间：%d年 %d月 %d日 %d时 %d分\n", indent, save_time.d.year,
               save_time.d.month, save_time.d.day, save_time.t.hour, save_time.t.minute);
}

// Takes off any run of CR and LF, so files with either kind of line end compare and display alike;
// an empty string stays empty.
void strip_line_end(char* s) {
  size_t n = std::strlen(s);
  while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r')) s[--n] = '\0';
}

// One number on a line of its own; false when the line is missing or not a finite number.
bool read_number_line(FILE* fp, double* value) {
  char line[128];
  bool damaged = false;
  if (!read_file_line(fp, line, sizeof line, &damaged) || damaged) return false;
  char* end = nullptr;
  const double v = std::strtod(line, &end);
  // strtod accepts "nan" and "inf", and on a blank line it leaves end at the start, so both checks
  // are needed before the value counts.
  if (end == line || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  // Only blanks may follow the number: "3.0 " passes, "3x" does not.
  if (*end != '\0') return false;
  *value = v;
  return true;
}

}   // namespace

// Writes one record into a file the caller has opened and will close. The zone reaches come from
// the live item_settings, so the run's settings must be in place before the call.
void step_write_report_record(FILE* fp) {
  const ItemSettings& s = item_settings;
  const ZoneSettings& z = s.zones;
  for (int k = 0; k < ZONE_COUNT; ++k)
    std::fprintf(fp,
                 k == 0 ? "     整定阻抗：相间%s段 %8.3f∠%-7.2f 欧 ， 接地%s段 %8.3f∠%-7.2f 欧 \n"
                        : "               相间%s段 %8.3f∠%-7.2f 欧 ， 接地%s段 %8.3f∠%-7.2f 欧 \n",
                 roman[k], double(z.phase[size_t(k)].mag), double(z.phase[size_t(k)].ang), roman[k],
                 double(z.earth[size_t(k)].mag), double(z.earth[size_t(k)].ang));
  write_item_model_lines(fp);
  write_item_fault_choices(fp, ITEM_FAULT_COUNT);
  std::fputs("     故障性质：瞬时性故障\n", fp);
  write_item_report_rule(fp);
  std::fputs("  序号    项 目  短路阻抗    故 障     跳Ａ ms   跳Ｂ ms   跳Ｃ ms   重合 ms\n", fp);
  write_item_report_rule(fp);
  // Rows count from 1. With no completed item the table keeps its heading and rules but has no
  // rows; the second bound keeps the index inside item_results.
  for (int n = 1; n <= completed_items && n < ITEM_RESULT_ROWS; ++n) {
    std::fprintf(fp, " %4d  ", n);
    std::fprintf(fp, "  %4.2f*Z%1d", double(item_multiple(n)), item_zone(n) + 1);
    std::fprintf(fp, "  %-7.3f", double(item_impedance(n)));
    std::fprintf(fp, " %s ",
                 item_number_valid(n) ? fault_name_table[test_items[size_t(n)].fault] : "");
    // The first four values are the trips of A, B and C and the reclose, in the order of the
    // heading. A negative one was not measured and prints as dashes; 0.0 prints as a time.
    for (int k = 0; k < 4; ++k) {
      const float v = item_results[size_t(n)].values[size_t(k)];
      if (v < 0.0f)
        std::fputs("  --------", fp);
      else
        std::fprintf(fp, "  %-8.2f", double(v));
    }
    std::fputs("\n", fp);
  }
  write_item_report_rule(fp);
  std::fputs("\n", fp);
  std::fputs("\n", fp);
}

// The order of the lines is the file format: tag, device, time, the reaches zone by zone with
// phase before earth, the row count, then five numbers for each row. step_read_curve_file reads by
// position, so a change here must be made there too.
bool step_write_curve_file(const char* dos_path) {
  ensure_report_directory();
  FILE* fp = pc::dos_fopen(dos_path, "w+");
  if (!fp) return false;
  const ZoneSettings& z = item_settings.zones;
  std::fputs("qa-st\n", fp);
  write_stamp_lines(fp, "");
  write_time_line(fp, "");
  for (int k = 0; k < ZONE_COUNT; ++k) {
    std::fprintf(fp, "%f\n", double(z.phase[size_t(k)].mag));
    std::fprintf(fp, "%f\n", double(z.earth[size_t(k)].mag));
  }
  // The count written must match the rows that follow, so it is brought into 0..CURVE_MAX_ROWS
  // first; the reader would refuse a count outside that range.
  const int rows = completed_items < 0                ? 0
                   : completed_items > CURVE_MAX_ROWS ? CURVE_MAX_ROWS
                                                      : completed_items;
  std::fprintf(fp, "%d\n", rows);
  for (int n = 1; n <= rows; ++n)
    for (float v : item_results[size_t(n)].values) std::fprintf(fp, "%f\n", double(v));
  return close_checked(fp);
}

// Reads everything into local storage and touches the live results only when the whole file has
// proved good, so a false return leaves them as they were. `size` holds for both text buffers, and
// either pointer may be null.
bool step_read_curve_file(const char* dos_path, char* device, char* time, size_t size) {
  FILE* fp = pc::dos_fopen(dos_path, "r");
  if (!fp) return false;
  char tag[64] = "", dev[128] = "", when[128] = "";
  bool ok = read_file_line(fp, tag, sizeof tag) && read_file_line(fp, dev, sizeof dev) &&
            read_file_line(fp, when, sizeof when);
  strip_line_end(tag);
  strip_line_end(dev);
  strip_line_end(when);
  ok = ok && std::strcmp(tag, "qa-st") == 0;
  double zones[2 * ZONE_COUNT] = {};
  for (int k = 0; ok && k < 2 * ZONE_COUNT; ++k) ok = read_number_line(fp, &zones[k]);
  double count = 0;
  // The range is checked before the conversion to int, so `rows` can neither overflow nor index
  // past `loaded`. A fraction such as 2.5 is refused as well.
  ok = ok && read_number_line(fp, &count) && count >= 0 && count <= CURVE_MAX_ROWS &&
       count == std::trunc(count);
  const int rows = ok ? int(count) : 0;
  // Being static, it may still hold rows of an earlier file; only rows 1 to `rows`, filled in this
  // call, are copied out.
  static std::array<ItemResult, ITEM_RESULT_ROWS> loaded;
  for (int n = 1; ok && n <= rows; ++n)
    for (int k = 0; ok && k < 5; ++k) {
      double v = 0;
      ok = read_number_line(fp, &v);
      loaded[size_t(n)].values[size_t(k)] = float(v);
    }
  std::fclose(fp);
  if (!ok) return false;

  // Only the magnitudes are in the file; the angles of the zones stay as they are. The phase reach
  // of zone index k is at 2k and the earth reach at 2k + 1, so the third earth reach is zones[5].
  ZoneSettings& z = item_settings.zones;
  for (int k = 0; k < ZONE_COUNT; ++k) {
    z.phase[size_t(k)].mag = float(zones[2 * k]);
    z.earth[size_t(k)].mag = float(zones[2 * k + 1]);
  }
  completed_items = int16_t(rows);
  for (int n = 1; n <= rows; ++n) item_results[size_t(n)] = loaded[size_t(n)];
  if (device) std::snprintf(device, size, "%s", dev);
  if (time) std::snprintf(time, size, "%s", when);
  return true;
}

void step_write_report() {
  // The report of these results is saved already; only its curve file is missing.
  if (save_pending_waveform(step_write_curve_file)) return;   // puts the run's settings in place
  if (edit_device_number(device_number) != 1) return;
  show_hint("提示：专用报告可以同时保存结果和图形，而公用报告只保存结果！");
  int slot = pick_from_list(220, 80, 420, REPORT_SLOTS, step_report_names.picker_rows, 0,
                            report_slot, "请选择报告的文件名：");
  // An answer outside the list counts as slot 0, which keeps the path and slot tests below on a
  // valid index.
  if (slot < 0 || slot >= REPORT_SLOTS) slot = 0;
  ReportTarget target{};
  report_path(step_report_names, slot, target.path, sizeof target.path);
  if (dos_file_exists(target.path)) {
    beep(test_running);
    show_hint("提示：是，则覆盖（删除以前的报告）；否，则添加（保留以前的报告，但图形覆盖）！");
    // Only a clear yes (1) overwrites; with any other answer the old report is kept and the new
    // record goes after it.
    target.append = ask_yes_no("报告保存", "此报告已经存在，是否覆盖？", 2) != 1;
    show_hint("");
  }
  report_slot = int16_t(slot);
  target.slot = slot;
  target.chosen = true;

  // Taken once, before either file is written, so that the report and its curve file show the same
  // time.
  save_time.d = pc::get_date();
  save_time.t = pc::get_time();
  ensure_report_directory();
  FILE* fp = pc::dos_fopen(target.path, target.append ? "a+" : "w+");
  bool ok = fp != nullptr;
  if (fp) {
    // The title belongs to a new or overwritten file; an appended record starts with the blank
    // lines below.
    if (!target.append) {
      std::fputs("\n", fp);
      std::fputs(" ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************",
                 fp);
      std::fputs("\n", fp);
    }
    std::fputs("\n", fp);
    std::fputs("\n", fp);
    write_stamp_lines(fp, "  ");
    std::fputs("  测试菜单：z/t 特性\n", fp);
    write_time_line(fp, "  ");
    {
      RunSettingsInUse run_settings;   // the record describes the run, not later edits
      step_write_report_record(fp);
    }
    ok = close_checked(fp);
  }
  if (!ok) {
    report_write_failure("报告保存", target.path);
    return;
  }
  // Only the program's own slots get a curve file; a report in a later slot holds the results
  // alone, as the hint above told the operator.
  if (slot < PROGRAM_REPORT_SLOTS) {
    char curve[64];
    waveform_path(step_report_names, slot, curve, sizeof curve);
    bool written;
    {
      RunSettingsInUse run_settings;
      written = step_write_curve_file(curve);
    }
    if (!written) {
      // The parameters go with the report; F10 writes the curve file alone.
      step_save_parameters();
      // The path is kept for the next call of step_write_report, which tries save_pending_waveform
      // before it asks anything. The report itself is not written a second time.
      std::snprintf(pending_waveform, sizeof pending_waveform, "%s", curve);
      results_unsaved = 1;
      report_write_failure("报告保存", curve);
      return;
    }
  }
  step_save_parameters();
}

// step_show_curve draws from the live globals, so the file is loaded into them for as long as the
// window is open and the operator's own results are put back afterwards.
void step_view_report_curve() {
  int slot = pick_from_list(220, 80, 420, REPORT_SLOTS, step_report_names.picker_rows, 0,
                            report_slot, "请选择报告的文件名：");
  if (slot < 0 || slot >= REPORT_SLOTS) slot = 0;
  char path[64];
  if (slot < PROGRAM_REPORT_SLOTS)
    waveform_path(step_report_names, slot, path, sizeof path);
  else
    std::snprintf(path, sizeof path, "REPORT\\comm%1d.dfg", slot - 4);

  // The live results and zone reaches are kept aside and given back after the view.
  static std::array<ItemResult, ITEM_RESULT_ROWS> kept_rows;
  kept_rows = item_results;
  const ZoneSettings kept_zones = item_settings.zones;
  const int16_t kept_count = completed_items;
  char device[128] = "", when[128] = "";
  // A file that is missing, or not a curve file that can be read whole, shows nothing;
  // the operator is told which of the two it is.
  if (!dos_file_exists(path)) {
    beep(test_running);
    ask_yes_no("报告显示", "没有找到该报告的图形文件！", 1);
    return;
  }
  // A failed read has changed none of the live values, so this return has nothing to give back.
  if (!step_read_curve_file(path, device, when, sizeof device)) {
    beep(test_running);
    ask_yes_no("报告显示", "该报告的图形文件已损坏，无法显示！", 1);
    return;
  }
  char hint[300];
  std::snprintf(hint, sizeof hint, "提示：%s，%s", device, when);
  show_hint(hint);
  step_show_curve();
  show_hint("");
  // Rows, reaches and count go back together; the scales and the results list use them as one set.
  item_results = kept_rows;
  item_settings.zones = kept_zones;
  completed_items = kept_count;
}
