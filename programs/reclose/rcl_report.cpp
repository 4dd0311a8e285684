// qa-rcl: the shot report, a ten-row table of trip and reclose times.
#include <cstdio>

#include "pc/pc.h"
#include "rcl.h"

namespace {

const char* const row_titles[SHOTS_SHOWN] = {
    "  第一次跳闸：", "  第二次跳闸：", "  第三次跳闸：", "  第四次跳闸：", "  第五次跳闸：",
    "  第六次跳闸：", "  第七次跳闸：", "  第八次跳闸：", "  第九次跳闸：", "  第十次跳闸：",
};

}   // namespace

void rcl_write_report_record(FILE* fp) {
  // The fault starts by hand here (the start mode is kept manual), so the DC line tells
  // the closing angle.
  write_fault_settings_lines(fp);

  write_report_rule(fp);
  std::fprintf(fp, "%s\n", "                  跳Ａ ms   跳Ｂ ms   跳Ｃ ms   重合 ms");
  write_report_rule(fp);
  for (int n = 1; n <= SHOTS_SHOWN; ++n) {
    std::fprintf(fp, " %-15s", row_titles[n - 1]);
    const std::array<float, 4> t = rcl_shot(n);
    for (float ms : t) write_report_time_cell(fp, ms);
    std::fputs("\n", fp);
  }
  write_report_rule(fp);
  std::fputs("\n", fp);
}

void rcl_write_report() {
  save_report_to_target(choose_report_target(rcl_report_names), rcl_report_names,
                        rcl_write_report_record, rcl_save_parameters, nullptr);
}
