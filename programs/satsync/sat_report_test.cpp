// The report record of the GPS-synchronised test for settings a scenario run does not
// show: a conversion after the reclose, the DC offset, a run stopped before any trip.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sat.h"

namespace {

std::vector<std::string> record_lines() {
  FILE* fp = std::tmpfile();
  sat_write_report_record(fp);
  std::rewind(fp);
  std::vector<std::string> out;
  char line[512];
  while (std::fgets(line, sizeof line, fp)) {
    std::string l = line;
    if (!l.empty() && l.back() == '\n') l.pop_back();
    out.push_back(l);
  }
  std::fclose(fp);
  return out;
}

TEST(ReportRecord, ConversionDcAndNoTrips) {
  sat_load_parameters();   // the defaults
  WholeSchemeSettings& s = scheme_settings;
  s.dc_offset_on = 1;
  s.closing_angle = 30.0f;
  s.conversion.conversion_on = 1;
  s.conversion.reference = 1;
  s.conversion.conversion_time = 0.2f;
  s.conversion.fault_type = 5;
  s.conversion.direction = 0;
  s.conversion.zl = {1.5f, 80.0f};
  s.conversion.fault_current = 4.0f;
  trip_results.times.fill(NOT_MEASURED);
  const auto l = record_lines();
  ASSERT_EQ(l.size(), 15u);
  EXPECT_EQ(l[4], "     直流分量： 叠加直流分量，合闸角 30.000 \xF8");
  EXPECT_EQ(l[6], "   **故障转换： 有， 重合闸后   0.20 s 故障转换为  ＢＣ相间 （正向故障）");
  EXPECT_EQ(l[7], "     转换阻抗： 1.500∠80.000 \xEA");
  EXPECT_EQ(l[8], "     计算模型： 电流恒定，短路电流：4.000 A ");
  EXPECT_EQ(l[12],
            "  0.950 \xEA      Ａ相接地     --------  --------  --------  --------  --------");
  EXPECT_EQ(l[14], "");
}

}   // namespace
