// qa-ds: start-up, the main loop, the menu actions and the parameter file qa-ds.crc.
#include <vector>

#include "ds.h"
#include "item_pages.h"
#include "pc/pc.h"

namespace {

constexpr const char* PARAMETER_FILE = "qa-ds.crc";

// The report picker shows these rows by slot: five reports of the distance program first, then
// five common ones. The array length is REPORT_SLOTS, so a row too few would leave a null pointer
// at the end.
const char* const dist_picker_rows[REPORT_SLOTS] = {
    " 距离保护专用报告 1", " 距离保护专用报告 2", " 距离保护专用报告 3", " 距离保护专用报告 4",
    " 距离保护专用报告 5", " 公用报告 1",         " 公用报告 2",         " 公用报告 3",
    " 公用报告 4",         " 公用报告 5",
};

// One set of zone reaches and one of zone times (seconds) serve both the phase and the earth
// settings.
constexpr float DEFAULT_Z[ZONE_COUNT] = {1.0f, 3.0f, 11.0f, 11.0f};
constexpr float DEFAULT_T[ZONE_COUNT] = {0.0f, 0.8f, 1.5f, 10.0f};
// The multiples of one zone, repeated for every zone. They are not in ascending order: 1.10 stands
// before 1.05, and the flags below follow the same columns.
constexpr float DEFAULT_MULTIPLES[4] = {0.70f, 0.95f, 1.10f, 1.05f};
// Rows are zones, columns the multiples above. Seven points are on (0, 1, 3, 5, 7, 9, 11); with
// the three default faults that gives 7 x 3 = 21 items.
constexpr int16_t DEFAULT_POINT_ON[ZONE_COUNT][4] = {
    {1, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}};
// Indexed by fault type: 0 is A-E, 3 is AB and 6 is ABC.
constexpr int16_t DEFAULT_FAULT_ON[ITEM_FAULT_COUNT] = {1, 0, 0, 1, 0, 0, 1};
constexpr float DEFAULT_ZONE_VOLTAGES[ZONE_COUNT] = {10.0f, 15.0f, 22.0f, 22.0f};
constexpr float DEFAULT_ZONE_CURRENTS[ZONE_COUNT] = {10.0f, 5.0f, 2.0f, 2.0f};

// The parameter file, line by line (104 lines).
std::vector<ParamField> parameter_fields() {
  // The fields point into the global item_settings, so applying defaults or reading the file
  // through this list changes the live settings directly.
  ItemSettings& s = item_settings;
  std::vector<ParamField> f;
  // The pushes written out here make 90 fields; the control and contact helpers add the rest. The
  // order of the pushes is the line order of the file, so inserting or moving one shifts the
  // meaning of the lines after it in files already saved.
  f.reserve(104);
  for (int z = 0; z < ZONE_COUNT; ++z) {
    f.push_back(param_float(&s.zones.phase[size_t(z)].mag, 0, 500, DEFAULT_Z[z]));
    f.push_back(param_float(&s.zones.phase[size_t(z)].ang, -360, 360, 90.0));
  }
  for (int z = 0; z < ZONE_COUNT; ++z) {
    f.push_back(param_float(&s.zones.earth[size_t(z)].mag, 0, 500, DEFAULT_Z[z]));
    f.push_back(param_float(&s.zones.earth[size_t(z)].ang, -360, 360, 90.0));
  }
  // Points are stored zone by zone, four to a zone: k = 7 is row 7 / 4 = 1 (zone II) and column 7
  // % 4 = 3, so multiple 1.05, enabled.
  for (int k = 0; k < TEST_POINT_COUNT; ++k) {
    f.push_back(
        param_float(&s.test_points[size_t(k)].multiple, 0.01, 2.0, DEFAULT_MULTIPLES[k % 4]));
    // Only a flag of 1 enables a point; any other takes no part and is kept as it stands.
    f.push_back(param_int(&s.test_points[size_t(k)].enabled, -32768, 32767,
                          DEFAULT_POINT_ON[k / 4][k % 4]));
  }
  for (int t = 0; t < ITEM_FAULT_COUNT; ++t) {
    f.push_back(param_int(&s.fault_choices[size_t(t)].direction, 0, 1, 0));
    f.push_back(param_int(&s.fault_choices[size_t(t)].selected, 0, 1, DEFAULT_FAULT_ON[t]));
  }
  add_item_control_fields(f, s.control, 5.0, 0.0);
  add_item_contact_fields(f, s.contacts);
  ModelSettings& m = s.model;
  f.push_back(param_int(&m.fault_model, 0, 2, 2));
  f.push_back(param_float(&m.rated_voltage, 0, 75, 57.735));
  f.push_back(param_float(&m.frequency, 25, 75, 50.0));
  f.push_back(param_float(&m.zs.mag, 0, 500, 0.0));
  f.push_back(param_float(&m.zs.ang, -360, 360, 0.0));
  f.push_back(param_float(&m.ks.re, -10, 10, 0.67));
  f.push_back(param_float(&m.ks.im, -10, 10, 0.0));
  f.push_back(param_float(&m.kl.re, -10, 10, 0.67));
  f.push_back(param_float(&m.kl.im, -10, 10, 0.0));
  // Voltage and current alternate zone by zone here, whereas the times further down are written as
  // four phase values followed by four earth values.
  for (int z = 0; z < ZONE_COUNT; ++z) {
    f.push_back(param_float(&s.zone_voltages[size_t(z)], 0, 75, DEFAULT_ZONE_VOLTAGES[z]));
    f.push_back(param_float(&s.zone_currents[size_t(z)], 0, 30, DEFAULT_ZONE_CURRENTS[z]));
  }
  // The upper limit follows the number of Ux sources, so a stored source outside the list is not
  // accepted as valid.
  f.push_back(param_int(&s.ux_source, 0, ITEM_UX_SOURCE_COUNT - 1, 0));
  f.push_back(param_float(&s.ux_magnitude, 0, 75, 0.0));
  f.push_back(param_float(&s.ux_angle, -360, 360, 0.0));
  for (int z = 0; z < ZONE_COUNT; ++z)
    f.push_back(param_float(&s.zones.phase_times[size_t(z)], 0, 500, DEFAULT_T[z]));
  for (int z = 0; z < ZONE_COUNT; ++z)
    f.push_back(param_float(&s.zones.earth_times[size_t(z)], 0, 500, DEFAULT_T[z]));
  return f;
}

}   // namespace

const ReportNames dist_report_names = {
    .program_report = "REPORT\\qa-ds-%1d.rpt",
    .waveform = "REPORT\\qa-ds-%1d.dfg",
    .picker_rows = dist_picker_rows,
    .test_name = "距离保护",
    .viewer_program = nullptr,
};

const ItemScreen dist_screen = {
    .title = "ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  距离保护定值校验",
    .version = 5.70f,
    .menu_labels = {"定值１", "定值２", " 项 目", " 故 障", " 设 置", "开关量", " 模 型", " 结 果",
                    " 报 告", "试验 F9", "退出ESC"},
};

// Designated initializers must keep the member order of the struct, so a new entry goes where its
// member is declared.
const ItemFamilyProgram dist_program = {
    .frame = {.hooks = {.main = dist_main,
                        .draw_screen = draw_screen_with_item_panel,
                        .place_menu_focus = place_menu_focus_of_eleven,
                        .next_page = next_page_of_seven,
                        .adjust_field_move = adjust_item_field_move,
                        .page_row_count = dist_page_row_count,
                        .edit_field = dist_edit_field,
                        .hit_menu_button = hit_menu_button_of_eleven,
                        .timer_isr = item_timer_isr},
              .help_file = "HELP\\qa-ds.hlp",
              .lamps = ITEM_LAMP_LAYOUT},
    .screen = &dist_screen,
    .draw_item_panel = dist_draw_item_panel,
    .pages = &dist_pages,
    .start_test = dist_start_test,
    .show_results = item_show_result_list,
    .no_results_hint = "提示：没有找到试验结果！",
    .view_report = item_view_text_report,
    .write_report = item_write_report,
    .save_parameters = dist_save_parameters,
    .update_input_enables = update_item_input_enables,
    .draw_result_header = draw_item_result_header,
    .draw_result_rows = dist_draw_result_rows,
    .result_list_buttons = item_result_list_buttons,
    .report = {.names = &dist_report_names,
               .overwrite_hint =
                   "提示：是，则覆盖（删除以前的报告）；否，则添加（保留以前的报告）！",
               .esc_keeps_slot = false,
               .long_beep_while_running = false,
               .write_record = dist_write_report_record,
               .title_line_break = true},
    .open_phase = open_item_phase,
};

// Only fields in the parameter list and start_mode are set; anything else in item_settings keeps
// its value.
void dist_default_settings() {
  const auto fields = parameter_fields();
  for (const ParamField& f : fields) apply_param_default(f);
  item_settings.contacts.start_mode = 0;
}

bool dist_load_parameters() {
  const auto fields = parameter_fields();
  // n counts the good lines. One bad line out of 104 gives 103 and a false result, yet the
  // settings are complete because that field takes its default.
  const int n = read_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()));
  ItemSettings& s = item_settings;
  // Set after the read, so the start mode is 0 whatever the file held.
  s.contacts.start_mode = 0;
  // Each line is checked against its own range only, so a rule that spans several contacts can be
  // applied only once all of them are read.
  keep_one_three_phase_contact(s.contacts);
  return n == int(fields.size());
}

bool dist_save_parameters() {
  const auto fields = parameter_fields();
  return save_parameter_fields(PARAMETER_FILE, fields.data(), int(fields.size()));
}


int dist_main(int, char**) {
  install_item_program(dist_program);
  open_test_set_and_screen(EXIT_NO_LPT);

  // Settings that are not all in the file yet (a first start, a short or damaged file)
  // are offered for saving on leaving.
  params_changed = dist_load_parameters() ? 0 : 1;
  // Needs the loaded settings, since the pre-fault voltages and Ux are derived from them.
  build_prefault_set();
  // Zero would not do as the empty mark, because a trip time of 0 is a real value.
  item_trip_times.fill(NOT_MEASURED);
  second_trip_times.fill(NOT_MEASURED);
  build_item_list();
  // Building the item list leaves old results in place, so they are cleared separately. Rows start
  // at 1, like the items.
  clear_item_results(1, ITEM_RESULT_ROWS - 1);

  item_start_main_loop();
  return 0;
}
