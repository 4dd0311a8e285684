// qa-sat: the text report record of a run and its curve file for the waveform display.
#include <cstdio>

#include "pc/pc.h"
#include "sat.h"

namespace {

void write_rule(FILE* fp) {
  std::fputs(" ", fp);
  for (int i = 0; i < 38; ++i) std::fputs("─", fp);
  std::fputs(" ", fp);
  std::fputs("\n", fp);
}

// The voltage and current are parameters because the record calls this twice, for the first fault
// and for the converted one, while the model and the system impedance are common to both.
void write_model_line(FILE* fp, float voltage, float current) {
  const ModelSettings& m = scheme_settings.model;
  // An unknown model number is treated as model 0, which keeps the index into the names within
  // range.
  const int model = m.fault_model >= 0 && m.fault_model <= 2 ? m.fault_model : 0;
  std::fprintf(fp, "     计算模型：%s，", fault_model_names[model]);
  char text[96];
  if (model == FAULT_MODEL_ZS)
    std::snprintf(text, sizeof text, "系统阻抗：%-.3f∠%-.3f \xEA", double(m.zs.mag),
                  double(m.zs.ang));
  else if (model == FAULT_MODEL_VOLTAGE)
    std::snprintf(text, sizeof text, "短路电压：%-.3f V", double(voltage));
  else
    std::snprintf(text, sizeof text, "短路电流：%-.3f A", double(current));
  std::fprintf(fp, "%s \n", text);
}

// Device number, slot, and overwrite or append of an existing report.
ReportTarget choose_target() {
  // The target starts out as not chosen, and an early return in that state means the operator gave
  // up.
  ReportTarget t{};
  // With only the curve file still to be written, neither the device number nor the report slot is
  // asked for.
  if (waveform_pending()) {
    t.chosen = true;
    t.waveform_only = true;
    return t;
  }
  if (edit_device_number(device_number) != 1) return t;
  int slot = pick_from_list(220, 80, 420, REPORT_SLOTS, sat_report_names.picker_rows, 0,
                            report_slot, "请选择报告的文件名：");
  if (slot < 0 || slot >= REPORT_SLOTS) slot = 0;
  report_path(sat_report_names, slot, t.path, sizeof t.path);
  if (dos_file_exists(t.path)) {
    beep(0);
    show_hint("提示：是，则覆盖（删除以前的报告）；否，则添加（保留以前的报告）！");
    // Only a clear yes overwrites; any other answer appends, so earlier records are not lost by
    // dismissing the question.
    t.append = ask_yes_no("报告保存", "此报告已经存在，是否覆盖？", 2) != 1;
    show_hint("");
  }
  // Remembered so that the picker opens on the same slot next time.
  report_slot = int16_t(slot);
  t.slot = slot;
  t.chosen = true;
  return t;
}

}   // namespace

void sat_write_report_record(FILE* fp) {
  const WholeSchemeSettings& s = scheme_settings;
  std::fprintf(fp, "     整定阻抗：%-.3f∠%-.3f \xEA\n", double(s.zd.mag), double(s.zd.ang));
  std::fprintf(fp, "         倍数：%-.3f 倍\n", double(s.multiple));
  std::fprintf(fp, "     负荷电流：%-.3f A ，负荷功角：%-.3f \xF8\n", double(s.load_current),
               double(s.load_angle));
  std::fprintf(fp, "   **故障类型：%s，", fault_type_name(s.fault_type));
  std::fputs(s.direction ? "反向故障，" : "正向故障，", fp);
  std::fputs(s.permanent ? "永久故障" : "瞬时故障", fp);
  std::fputs("\n", fp);

  if (!s.dc_offset_on)
    std::fputs("     直流分量： 不考虑直流分量", fp);
  else
    std::fprintf(fp, "     直流分量： 叠加直流分量，合闸角 %-.3f \xF8", double(s.closing_angle));
  std::fputs("\n", fp);

  write_model_line(fp, s.fault_voltage, s.fault_current);

  const ConversionSettings& c = s.conversion;
  // Without a conversion this part is one line; with one it is three, adding the impedance and the
  // model line. The whole record then has 15 lines instead of 13.
  if (!c.conversion_on) {
    std::fputs("   **故障转换： 无", fp);
    std::fputs("\n", fp);
  } else {
    std::fprintf(fp, "   **故障转换： 有，%s %6.2f s 故障转换为 %s ",
                 c.reference ? " 重合闸后" : " 故障开始后", double(c.conversion_time),
                 fault_type_name(c.fault_type));
    std::fputs(c.direction ? "（反向故障）" : "（正向故障）", fp);
    std::fputs("\n", fp);
    std::fprintf(fp, "     转换阻抗： %-.3f∠%-.3f \xEA", double(c.zl.mag), double(c.zl.ang));
    std::fputs("\n", fp);
    write_model_line(fp, c.fault_voltage, c.fault_current);
  }

  write_rule(fp);
  write_trip_table_heading(fp);
  write_rule(fp);
  char zl[32];
  // Number and unit are joined first so that they can be padded as one column: 0.950 gives nine
  // bytes, followed by five blanks to reach 14.
  std::snprintf(zl, sizeof zl, "  %-.3f \xEA", double(s.zl.mag));
  std::fprintf(fp, "%-14s", zl);
  std::fprintf(fp, "%s   ", fault_type_name(s.fault_type));
  write_trip_time_cells(fp, trip_results);
  write_rule(fp);
  std::fputs("\n", fp);
}

bool sat_write_waveform_file(const char* dos_path) { return write_scheme_waveform_file(dos_path); }

void sat_write_report() {
  // The questions are all asked before the save begins, and a target that was not chosen is passed
  // on rather than tested here. The three functions supply what is particular to this program: the
  // record, the parameter file and the curve file.
  save_report_to_target(choose_target(), sat_report_names, sat_write_report_record,
                        sat_save_parameters, sat_write_waveform_file);
}
