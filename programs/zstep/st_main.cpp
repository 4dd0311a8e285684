// qa-st: start-up, the main loop, the menu actions and the parameter file qa-st.crc.
#include <vector>

#include "st.h"
#include "item_pages.h"
#include "pc/pc.h"

namespace {

constexpr const char* PARAMETER_FILE = "qa-st.crc";

const char* const step_picker_rows[REPORT_SLOTS] = {
    " z/t 特性专用报告 1", " z/t 特性专用报告 2", " z/t 特性专用报告 3", " z/t 特性专用报告 4",
    " z/t 特性专用报告 5", " 公用报告 1",         " 公用报告 2",         " 公用报告 3",
    " 公用报告 4",         " 公用报告 5",
};
const char* const report_view_rows[2] = {" 文本方式", " 图形方式"};

constexpr float DEFAULT_Z[ZONE_COUNT] = {1.0f, 3.0f, 11.0f, 11.0f};
constexpr float DEFAULT_MULTIPLES[4] = {0.70f, 0.95f, 1.10f, 1.05f};
constexpr int16_t DEFAULT_POINT_ON[ZONE_COUNT][4] = {
    {1, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}};
constexpr int16_t DEFAULT_FAULT_ON[ITEM_FAULT_COUNT] = {1, 0, 0, 0, 0, 0, 0};
constexpr float DEFAULT_ZONE_CURRENTS[ZONE_COUNT] = {10.0f, 5.0f, 2.0f, 2.0f};
// A zone's default voltage: its default current times the default phase-phase reach.
constexpr float DEFAULT_ZONE_VOLTAGES[ZONE_COUNT] = {
    DEFAULT_ZONE_CURRENTS[0] * DEFAULT_Z[0], DEFAULT_ZONE_CURRENTS[1] * DEFAULT_Z[1],
    DEFAULT_ZONE_CURRENTS[2] * DEFAULT_Z[2], DEFAULT_ZONE_CURRENTS[3] * DEFAULT_Z[3]};

// The parameter file, line by line (90 lines). The earth zones and the zone voltages
// default to the values read (or defaulted) for the phase zones and zone currents.
std::vector<ParamField> parameter_fields() {
  ItemSettings& s = item_settings;
  std::vector<ParamField> f;
  f.reserve(STEP_PARAMETER_LINES);
  for (int z = 0; z < ZONE_COUNT; ++z) {
    f.push_back(param_float(&s.zones.phase[size_t(z)].mag, 0, 500, DEFAULT_Z[z]));
    f.push_back(param_float(&s.zones.phase[size_t(z)].ang, -360, 360, 90.0));
  }
  for (int z = 0; z < ZONE_COUNT; ++z) {
    f.push_back(
        param_float_from(&s.zones.earth[size_t(z)].mag, 0, 500, &s.zones.phase[size_t(z)].mag));
    f.push_back(
        param_float_from(&s.zones.earth[size_t(z)].ang, -360, 360, &s.zones.phase[size_t(z)].ang));
  }
  for (int k = 0; k < TEST_POINT_COUNT; ++k) {
    f.push_back(
        param_float(&s.test_points[size_t(k)].multiple, 0.01, 2.0, DEFAULT_MULTIPLES[k % 4]));
    f.push_back(param_int(&s.test_points[size_t(k)].enabled, 0, 1, DEFAULT_POINT_ON[k / 4][k % 4]));
  }
  for (int t = 0; t < ITEM_FAULT_COUNT; ++t) {
    f.push_back(param_int(&s.fault_choices[size_t(t)].direction, 0, 1, 0));
    f.push_back(param_int(&s.fault_choices[size_t(t)].selected, 0, 1, DEFAULT_FAULT_ON[t]));
  }
  FaultControlSettings& c = s.control;
  f.push_back(param_int(&c.start_mode, 0, 1, 0));
  f.push_back(param_int(&c.pt_position, 0, 1, 0));
  f.push_back(param_float(&c.inception_angle, -360, 360, 0.0));
  f.push_back(param_float(&c.prefault_time, 0.01, 100, 20.0));
  f.push_back(param_float(&c.time_limit, 0.01, 20, 5.0));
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
  return f;
}

// The settings this test does not have: no zone times, transient faults only, no trip or
// close delay; the Ux source and the arbitrary Ux start at +3U0 and 0 V each time.
void apply_fixed_settings() {
  ItemSettings& s = item_settings;
  s.zones.phase_times = {0.0f, 0.0f, 0.0f, 0.0f};
  s.zones.earth_times = {0.0f, 0.0f, 0.0f, 0.0f};
  s.control.permanent = 0;
  s.control.trip_delay = 0.0f;
  s.control.close_delay = 0.0f;
  s.contacts.start_mode = 0;
  s.ux_source = UX_PLUS_3U0;
  s.ux_magnitude = 0.0f;
  s.ux_angle = 0.0f;
}

void view_report() {
  const int how = pick_from_list(470, 330, 620, 2, report_view_rows, 0, 0, " 报告显示方式");
  if (how == 1)
    step_view_report_curve();
  else
    view_text_report(step_report_names);
}

}   // namespace

const ReportNames step_report_names = {
    .program_report = "REPORT\\qa-st-%1d.rpt",
    .waveform = "REPORT\\qa-st-%1d.dfg",
    .picker_rows = step_picker_rows,
    .test_name = "z/t 特性",
    .viewer_program = nullptr,
};

const ItemScreen step_screen = {
    .title = "ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  z/t阶梯动作特性测试",
    .version = 5.70f,
    .menu_labels = {"定值１", "定值２", "阻抗点", " 故 障", " 设 置", "开关量", " 模 型", " 结 果",
                    " 报 告", "试验 F9", "退出ESC"},
};

// The report and the results list are this program's own (with the curve file and the
// characteristic window), so the family's report fields stay empty.
const ItemFamilyProgram step_program = {
    .frame = {.hooks = {.main = step_main,
                        .draw_screen = draw_screen_with_item_panel,
                        .place_menu_focus = place_menu_focus_of_eleven,
                        .next_page = next_page_of_seven,
                        .adjust_field_move = adjust_item_field_move,
                        .page_row_count = count_item_page_rows,
                        .edit_field = step_edit_field,
                        .hit_menu_button = hit_menu_button_of_eleven,
                        .timer_isr = step_timer_isr},
              .help_file = "HELP\\qa-st.hlp",
              .lamps = ITEM_LAMP_LAYOUT},
    .screen = &step_screen,
    .draw_item_panel = draw_item_panel,
    .pages = &step_pages,
    .start_test = start_item_test,
    .show_results = step_show_results,
    .no_results_hint = "提示：没有找到试验结果！",
    .view_report = view_report,
    .write_report = step_write_report,
    .save_parameters = step_save_parameters,
    .update_input_enables = update_item_input_enables,
    .draw_result_header = step_draw_result_header,
    .draw_result_rows = step_draw_result_rows,
    .open_phase = open_item_phase,
    .check_settings = step_check_settings,
    .run_items = step_run_items,
};

void step_default_settings() {
  const auto fields = parameter_fields();
  for (const ParamField& f : fields) apply_param_default(f);
  apply_fixed_settings();
}

bool step_load_parameters() {
  const auto fields = parameter_fields();
  const int n = read_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()));
  apply_fixed_settings();
  keep_one_three_phase_contact(item_settings.contacts);
  return n == int(fields.size());
}

bool step_save_parameters() {
  const auto fields = parameter_fields();
  return save_parameter_fields(PARAMETER_FILE, fields.data(), int(fields.size()));
}


int step_main(int, char**) {
  install_item_program(step_program);
  open_test_set_and_screen(EXIT_NO_LPT);

  // Settings that are not all in the file yet (a first start, a short or damaged file)
  // are offered for saving on leaving.
  params_changed = step_load_parameters() ? 0 : 1;
  build_prefault_set();
  item_trip_times.fill(NOT_MEASURED);
  build_item_list();
  clear_item_results(1, ITEM_RESULT_ROWS - 1);

  results_unsaved = 0;
  item_start_main_loop();
  return 0;
}
