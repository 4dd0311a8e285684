// qa-ws: the text report record and the curve file of a run.
#include <cstdio>

#include "pc/pc.h"
#include "ws.h"

void ws_write_report_record(FILE* fp) {
  const WholeSchemeSettings& s = scheme_settings;
  const auto& r = trip_results.times;
  write_fault_settings_lines(fp);

  write_report_rule(fp);
  write_trip_table_heading(fp);
  write_report_rule(fp);
  char zl[32];
  // The impedance magnitude is formatted into its own buffer first, so that the unit text and the
  // number are padded together as one cell.
  std::snprintf(zl, sizeof zl, "  %-.3f欧", double(s.zl.mag));
  std::fprintf(fp, "%-14s", zl);
  std::fprintf(fp, "%s   ", fault_type_name(s.fault_type));
  write_trip_time_cells(fp, trip_results);

  char line[64];
  const float reclose_delay = reclose_delay_ms();
  // A negative reclose time means that none was recorded: dashes are printed and the delay
  // computed above is not used.
  if (r[RESULT_RECLOSE] < 0.0f)
    std::snprintf(line, sizeof line, "重合闸延时: --------");
  else
    std::snprintf(line, sizeof line, "重合闸延时: %10.3f ms", double(reclose_delay));
  std::fprintf(fp, "%66s\n", line);
  const float post = post_acceleration_ms();
  if (post == NOT_MEASURED)
    std::snprintf(line, sizeof line, "后加速时间: --------");
  else
    std::snprintf(line, sizeof line, "后加速时间: %10.3f ms", double(post));
  std::fprintf(fp, "%66s\n", line);
  write_report_rule(fp);
  std::fputs("\n", fp);
}

bool ws_write_waveform_file(const char* dos_path) { return write_scheme_waveform_file(dos_path); }

void ws_save_results() {
  // The shared save routine gets the record, parameter and curve writers as callbacks, and the
  // same name table that the target was chosen from.
  save_report_to_target(choose_report_target(ws_report_names), ws_report_names,
                        ws_write_report_record, ws_save_parameters, ws_write_waveform_file);
}
