// qa-rcl: the shot report, a ten-row table of trip and reclose times.
#include <cstdio>

#include "pc/pc.h"
#include "rcl.h"

namespace {

// A type outside 0..FAULT_TYPE_COUNT-1 gives an empty string, so a bad value in the settings
// leaves a blank in the report and never indexes past the name table.
const char* type_name(int16_t type) {
  return type >= 0 && type < FAULT_TYPE_COUNT ? fault_type_names[type] : "";
}

void write_rule(FILE* fp) {
  // The buffer size counts bytes, not columns: at three bytes per glyph in UTF-8, 37 glyphs, two
  // spaces and the terminator take 114 of the 128. A longer rule needs a larger buffer.
  char rule[128];
  int n = std::snprintf(rule, sizeof rule, " ");
  // n is the byte offset of the terminator, so each call writes over it and carries the string on.
  for (int i = 0; i < 37; ++i) n += std::snprintf(rule + n, sizeof rule - size_t(n), "─");
  std::snprintf(rule + n, sizeof rule - size_t(n), " ");
  std::fprintf(fp, "%s\n", rule);
}

// The model and Zs come from the shared settings, while voltage and current come from the caller,
// so one routine serves both the first fault and the converted one. A model number outside 0..2 is
// printed as model 0.
void write_model_line(FILE* fp, float voltage, float current) {
  const ModelSettings& m = scheme_settings.model;
  const int model = m.fault_model >= 0 && m.fault_model <= 2 ? m.fault_model : 0;
  std::fprintf(fp, "     计算模型：%s，", fault_model_names[model]);
  char text[96];
  if (model == FAULT_MODEL_ZS)
    std::snprintf(text, sizeof text, "系统阻抗：%-.3f∠%-.3f 欧", double(m.zs.mag), double(m.zs.ang));
  else if (model == FAULT_MODEL_VOLTAGE)
    std::snprintf(text, sizeof text, "短路电压：%-.3f V", double(voltage));
  else
    std::snprintf(text, sizeof text, "短路电流：%-.3f A", double(current));
  std::fprintf(fp, "%s \n", text);
}

// A negative time stands for no measurement and prints as dashes. Both forms are ten characters
// wide, two spaces and eight for the value, which keeps the columns aligned up to 99999.99.
void write_time_cell(FILE* fp, float ms) {
  if (ms < 0.0f)
    std::fputs("  --------", fp);
  else
    std::fprintf(fp, "  %-8.2f", double(ms));
}

const char* const row_titles[SHOTS_SHOWN] = {
    "  第一次跳闸：", "  第二次跳闸：", "  第三次跳闸：", "  第四次跳闸：", "  第五次跳闸：",
    "  第六次跳闸：", "  第七次跳闸：", "  第八次跳闸：", "  第九次跳闸：", "  第十次跳闸：",
};

}  // namespace

void rcl_write_report_record(FILE* fp) {
  const WholeSchemeSettings& s = scheme_settings;
  std::fprintf(fp, "     整定阻抗：%-.3f∠%-.3f 欧\n", double(s.zd.mag), double(s.zd.ang));
  std::fprintf(fp, "         倍数：%-.3f 倍\n", double(s.multiple));
  std::fprintf(fp, "     负荷电流：%-.3f A ，负荷功角：%-.3f°\n", double(s.load_current),
               double(s.load_angle));
  std::fprintf(fp, "   **故障类型：%s，", type_name(s.fault_type));
  std::fputs(s.direction ? "反向故障，" : "正向故障，", fp);
  std::fputs(s.permanent ? "永久故障" : "瞬时故障", fp);
  std::fputs("\n", fp);

  if (s.dc_offset_on)
    std::fprintf(fp, "     直流分量： 叠加直流分量，合闸角 %-.3f°", double(s.closing_angle));
  else
    std::fputs("     直流分量： 不考虑直流分量", fp);
  std::fputs("\n", fp);

  write_model_line(fp, s.fault_voltage, s.fault_current);

  const ConversionSettings& c = s.conversion;
  if (!c.conversion_on) {
    std::fputs("   **故障转换： 无", fp);
    std::fputs("\n", fp);
  } else {
    // A nonzero reference counts the conversion time from the reclose, zero from the start of the
    // fault.
    std::fprintf(fp, "   **故障转换： 有，%s %6.2f s 故障转换为 %s ",
                 c.reference ? " 重合闸后" : " 故障开始后", double(c.conversion_time),
                 type_name(c.fault_type));
    std::fputs(c.direction ? "（反向故障）" : "（正向故障）", fp);
    std::fputs("\n", fp);
    std::fprintf(fp, "     转换阻抗： %-.3f∠%-.3f 欧", double(c.zl.mag), double(c.zl.ang));
    std::fputs("\n", fp);
    write_model_line(fp, c.fault_voltage, c.fault_current);
  }

  write_rule(fp);
  std::fprintf(fp, "%s\n", "                  跳Ａ ms   跳Ｂ ms   跳Ｃ ms   重合 ms");
  write_rule(fp);
  // Shots count from 1 and titles from 0. The four values of a shot are printed in array order,
  // which has to match the heading above: A, B, C, reclose.
  for (int n = 1; n <= SHOTS_SHOWN; ++n) {
    std::fprintf(fp, " %-15s", row_titles[n - 1]);
    const std::array<float, 4> t = rcl_shot(n);
    for (float ms : t) write_time_cell(fp, ms);
    std::fputs("\n", fp);
  }
  write_rule(fp);
  std::fputs("\n", fp);
}

void rcl_write_report() {
  save_report_to_target(choose_report_target(rcl_report_names), rcl_report_names,
                        rcl_write_report_record, rcl_save_parameters, nullptr);
}
