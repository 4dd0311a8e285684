// qa-ds: start-up, the main loop, the menu actions and the parameter file qa-ds.crc.
#include <vector>

#include "ds.h"
#include "pc/pc.h"

namespace {

constexpr const char* PARAMETER_FILE = "qa-ds.crc";

const char* const dist_picker_rows[REPORT_SLOTS] = {
    " 距离保护专用报告 1", " 距离保护专用报告 2", " 距离保护专用报告 3", " 距离保护专用报告 4",
    " 距离保护专用报告 5", " 公用报告 1",         " 公用报告 2",         " 公用报告 3",
    " 公用报告 4",         " 公用报告 5",
};

constexpr float DEFAULT_Z[ZONE_COUNT] = {1.0f, 3.0f, 11.0f, 11.0f};
constexpr float DEFAULT_T[ZONE_COUNT] = {0.0f, 0.8f, 1.5f, 10.0f};
constexpr float DEFAULT_MULTIPLES[4] = {0.70f, 0.95f, 1.10f, 1.05f};
constexpr int16_t DEFAULT_POINT_ON[ZONE_COUNT][4] = {
    {1, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}};
constexpr int16_t DEFAULT_FAULT_ON[ITEM_FAULT_COUNT] = {1, 0, 0, 1, 0, 0, 1};
constexpr float DEFAULT_ZONE_VOLTAGES[ZONE_COUNT] = {10.0f, 15.0f, 22.0f, 22.0f};
constexpr float DEFAULT_ZONE_CURRENTS[ZONE_COUNT] = {10.0f, 5.0f, 2.0f, 2.0f};

// The parameter file, line by line (104 lines).
std::vector<ParamField> parameter_fields() {
  ItemSettings& s = item_settings;
  std::vector<ParamField> f;
  f.reserve(104);
  for (int z = 0; z < ZONE_COUNT; ++z) {
    f.push_back(param_float(&s.zones.phase[size_t(z)].mag, 0, 500, DEFAULT_Z[z]));
    f.push_back(param_float(&s.zones.phase[size_t(z)].ang, -360, 360, 90.0));
  }
  for (int z = 0; z < ZONE_COUNT; ++z) {
    f.push_back(param_float(&s.zones.earth[size_t(z)].mag, 0, 500, DEFAULT_Z[z]));
    f.push_back(param_float(&s.zones.earth[size_t(z)].ang, -360, 360, 90.0));
  }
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
  for (int z = 0; z < ZONE_COUNT; ++z) {
    f.push_back(param_float(&s.zone_voltages[size_t(z)], 0, 75, DEFAULT_ZONE_VOLTAGES[z]));
    f.push_back(param_float(&s.zone_currents[size_t(z)], 0, 30, DEFAULT_ZONE_CURRENTS[z]));
  }
  f.push_back(param_int(&s.ux_source, 0, ITEM_UX_SOURCE_COUNT - 1, 0));
  f.push_back(param_float(&s.ux_magnitude, 0, 75, 0.0));
  f.push_back(param_float(&s.ux_angle, -360, 360, 0.0));
  for (int z = 0; z < ZONE_COUNT; ++z)
    f.push_back(param_float(&s.zones.phase_times[size_t(z)], 0, 500, DEFAULT_T[z]));
  for (int z = 0; z < ZONE_COUNT; ++z)
    f.push_back(param_float(&s.zones.earth_times[size_t(z)], 0, 500, DEFAULT_T[z]));
  return f;
}

void view_report() { view_text_report(dist_report_names); }

const ItemProgram dist_program = {
    7,
    dist_draw_page,
    place_menu_focus_of_eleven,
    next_page_of_seven,
    dist_activate_menu_item,
    dist_edit_field,
    dist_place_field_focus,
    dist_start_test,
    dist_write_report,
    dist_show_results,
    view_report,
    dist_ask_leave,
    "提示：没有找到试验结果！",
};

void handle_key(int key) { item_handle_key(dist_program, key); }

}   // namespace

const ReportNames dist_report_names = {
    "REPORT\\qa-ds-%1d.rpt", "REPORT\\qa-ds-%1d.dfg", dist_picker_rows, "距离保护", nullptr,
};

const ItemScreen dist_screen = {
    "ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  距离保护定值校验",
    5.70f,
    {"定值１", "定值２", " 项 目", " 故 障", " 设 置", "开关量", " 模 型", " 结 果", " 报 告",
     "试验 F9", "退出ESC"},
};

void dist_default_settings() {
  const auto fields = parameter_fields();
  for (const ParamField& f : fields) apply_param_default(f);
  item_settings.contacts.start_mode = 0;
}

bool dist_load_parameters() {
  const auto fields = parameter_fields();
  const int n = read_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()));
  ItemSettings& s = item_settings;
  s.contacts.start_mode = 0;
  keep_one_three_phase_contact(s.contacts);
  return n == int(fields.size());
}

bool dist_save_parameters() {
  const auto fields = parameter_fields();
  return save_parameter_fields(PARAMETER_FILE, fields.data(), int(fields.size()));
}

void dist_ask_leave() { ask_leave_and_save(dist_save_parameters, dist_write_report); }

void dist_activate_menu_item() { item_activate_menu_item(dist_program); }

void dist_install_hooks() {
  program_hooks = {};
  program_hooks.main = dist_main;
  program_hooks.draw_screen = draw_screen_with_item_panel;
  program_hooks.draw_page = dist_draw_page;
  program_hooks.place_menu_focus = place_menu_focus_of_eleven;
  program_hooks.activate_menu_item = dist_activate_menu_item;
  program_hooks.next_page = next_page_of_seven;
  program_hooks.adjust_field_move = dist_adjust_field_move;
  program_hooks.page_row_count = dist_page_row_count;
  program_hooks.page_column_count = dist_page_column_count;
  program_hooks.place_field_focus = dist_place_field_focus;
  program_hooks.edit_field = dist_edit_field;
  program_hooks.hit_page_field = dist_hit_page_field;
  program_hooks.hit_menu_button = hit_menu_button_of_eleven;
  program_hooks.hit_panel_button = hit_lamps_and_item_arrows;
  program_hooks.timer_isr = item_timer_isr;
  item_hooks = {};
  item_hooks.start_test = dist_start_test;
  item_hooks.draw_item_panel = dist_draw_item_panel;
  item_hooks.open_phase = open_item_phase;
  item_hooks.write_report = dist_write_report;
  item_hooks.draw_result_rows = dist_draw_result_rows;
  item_hooks.show_results = dist_show_results;
  item_screen = &dist_screen;
  help_file_path = "HELP\\qa-ds.hlp";
  install_lamps(ITEM_LAMP_LAYOUT);
}

int dist_main(int, char**) {
  dist_install_hooks();
  open_test_set_and_screen(EXIT_NO_LPT);

  // Settings that are not all in the file yet (a first start, a short or damaged file)
  // are offered for saving on leaving.
  params_changed = dist_load_parameters() ? 0 : 1;
  build_prefault_set();
  item_trip_times.fill(NOT_MEASURED);
  second_trip_times.fill(NOT_MEASURED);
  build_item_list();
  clear_item_results(1, ITEM_RESULT_ROWS - 1);

  item_start_main_loop(dist_program, update_item_input_enables, draw_screen_with_item_panel,
                       handle_key);
  return 0;
}
