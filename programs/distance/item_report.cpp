// The parts of the item programs' text reports that read alike: the rules, the fault
// choices, the calculation model of the distance tests, the results table and the save
// of a report to the slot the operator picks.
#include <cstdio>

#include "items.h"

namespace {

// Writes the shared sections of a text report and carries a report from the operator's choice of
// slot to a closed file. The section writers only append to an open file and take their content
// from item_settings, test_items and item_results. The save routine collects the target first,
// lets the program's own write_record fill the file, and saves the parameters only after the file
// closed without error.
const char* const roman[ZONE_COUNT] = {"Ⅰ", "Ⅱ", "Ⅲ", "Ⅳ"};

}   // namespace

// The test helper report_value_rows finds a rule by four of these characters in a row and counts
// rules to locate the item rows, so another character here would break it.
void write_item_report_rule(FILE* fp) {
  std::fputs(" ", fp);
  for (int i = 0; i < 38; ++i) std::fputs("─", fp);
  std::fputs(" \n", fp);
}

// The first selected fault continues the heading line; later ones are indented by 15 columns to
// stand below it. With nothing selected, the final newline still ends the heading.
void write_item_fault_choices(FILE* fp, int fault_count) {
  const ItemSettings& s = item_settings;
  std::fputs("     故障选择：", fp);
  bool first = true;
  for (int t = 0; t < fault_count; ++t) {
    const FaultChoice& c = s.fault_choices[size_t(t)];
    if (c.selected != 1) continue;
    std::fprintf(fp, first ? "%s，" : "               %s，", fault_name_table[t]);
    std::fputs(c.direction == FAULT_REVERSE ? "反向故障" : "正向故障", fp);
    std::fputs("\n", fp);
    first = false;
  }
  if (first) std::fputs("\n", fp);
}

// Voltage and current models list one value per zone, with the heading only on the first line. A
// model number outside the three known ones writes nothing.
void write_item_model_lines(FILE* fp) {
  const ItemSettings& s = item_settings;
  const ModelSettings& m = s.model;
  if (m.fault_model == FAULT_MODEL_ZS) {
    std::fprintf(fp, "     计算模型：Ｚｓ恒定，  Ｚｓ＝ %-.3f∠%-.3f 欧 ", double(m.zs.mag),
                 double(m.zs.ang));
    std::fputs("\n", fp);
  } else if (m.fault_model == FAULT_MODEL_VOLTAGE) {
    for (int k = 0; k < ZONE_COUNT; ++k)
      std::fprintf(fp,
                   k == 0 ? "     计算模型：电压恒定， %s段电压 %-.3f V \n"
                          : "                          %s段电压 %-.3f V \n",
                   roman[k], double(s.zone_voltages[size_t(k)]));
  } else if (m.fault_model == FAULT_MODEL_CURRENT) {
    for (int k = 0; k < ZONE_COUNT; ++k)
      std::fprintf(fp,
                   k == 0 ? "     计算模型：电流恒定， %s段电流 %-.3f A \n"
                          : "                          %s段电流 %-.3f A \n",
                   roman[k], double(s.zone_currents[size_t(k)]));
  }
}

// Each value takes ten characters, two spaces and a field of eight: 12.5 becomes "  12.50   " and
// a negative value becomes dashes. Readers that cut the line into cells from its end rely on this
// width. The loop stops at the first invalid item number, even if more items count as completed.
void write_item_result_table(FILE* fp, const char* header,
                             void (*item_columns)(FILE* fp, int16_t n)) {
  write_item_report_rule(fp);
  std::fprintf(fp, "%s\n", header);
  write_item_report_rule(fp);
  for (int n = 1; n <= completed_items && item_number_valid(n); ++n) {
    item_columns(fp, int16_t(n));
    std::fprintf(fp, "%s", fault_name_table[test_items[size_t(n)].fault]);
    for (float v : item_results[size_t(n)].values) {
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

void item_write_report() {
  const ItemReport& r = item_program->report;
  ReportTarget target{};
  if (edit_device_number(device_number) != 1) return;
  int slot = pick_from_list(220, 80, 420, REPORT_SLOTS, r.names->picker_rows, 0, report_slot,
                            "请选择报告的文件名：");
  // Leaving the list without a choice does not cancel the save. With esc_keeps_slot set and a
  // valid earlier slot 3, slot 3 is used again; otherwise it is slot 0.
  if (slot < 0 || slot >= REPORT_SLOTS)
    slot = r.esc_keeps_slot && report_slot >= 0 && report_slot < REPORT_SLOTS ? report_slot : 0;
  report_path(*r.names, slot, target.path, sizeof target.path);
  if (dos_file_exists(target.path)) {
    if (r.long_beep_while_running)
      beep(test_running);
    else
      beep(0);
    show_hint(r.overwrite_hint);
    // Only answer 1 overwrites; every other answer appends to the existing report.
    target.append = ask_yes_no("报告保存", "此报告已经存在，是否覆盖？", 2) != 1;
    show_hint("");
  }
  report_slot = int16_t(slot);
  target.slot = slot;
  target.chosen = true;

  FILE* fp = open_report(target, r.names->test_name, r.title_line_break);
  bool ok = fp != nullptr;
  if (fp) {
    {
      RunSettingsInUse run_settings;   // the record describes the run, not later edits
      if (r.write_record) r.write_record(fp);
    }
    // The result of closing counts too, so a failure there is reported in the same way as a file
    // that could not be opened.
    ok = close_checked(fp);
  }
  if (!ok) {
    // The results stay unsaved, so F10 can try again.
    report_write_failure("报告保存", target.path);
    return;
  }
  if (item_program->save_parameters) item_program->save_parameters();
}

void item_view_text_report() { view_text_report(*item_program->report.names); }
