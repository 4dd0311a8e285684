// qa-dlz: start-up, the main screen, the main loop and the parameter file qa-dlz.crc.
#include <vector>

#include "dlz.h"
#include "item_pages.h"
#include "pc/pc.h"
#include "swing_lib.h"

namespace {

constexpr const char* PARAMETER_FILE = "qa-dlz.crc";
// The lamps of the item-panel screen, with this program's running lamp 5 px higher.
constexpr LampLayout DELTAZ_LAMP_LAYOUT = {
    .x = 325, .y_upper = 290, .y_lower = 315, .output_x = 325, .output_y = 340, .running_y = 310};

// Row i of the picker stands for report slot i + 1. The array size is REPORT_SLOTS, so a row left
// out here would compile and leave a null pointer at the end.
const char* const deltaz_picker_rows[REPORT_SLOTS] = {
    " 工频变化量阻抗专用报告 1",
    " 工频变化量阻抗专用报告 2",
    " 工频变化量阻抗专用报告 3",
    " 工频变化量阻抗专用报告 4",
    " 工频变化量阻抗专用报告 5",
    " 公用报告 1",
    " 公用报告 2",
    " 公用报告 3",
    " 公用报告 4",
    " 公用报告 5",
};

constexpr float DEFAULT_M[DELTAZ_POINT_COUNT] = {0.9f, 1.0f, 1.1f, 1.2f};
constexpr int16_t DEFAULT_M_ON[DELTAZ_POINT_COUNT] = {1, 0, 1, 1};
constexpr int16_t DEFAULT_FAULT_ON[ITEM_FAULT_COUNT] = {1, 0, 0, 1, 0, 0, 1};

// The parameter file, line by line (43 lines), with each value's range and default.
std::vector<ParamField> parameter_fields() {
  // The order of the push_back calls is the file format, because a value is known only by its
  // line. Each field holds the address of a global setting, so loading or applying a default
  // writes straight into item_settings and deltaz_settings.
  ItemSettings& s = item_settings;
  DeltaZSettings& d = deltaz_settings;
  std::vector<ParamField> f;
  f.reserve(DELTAZ_PARAMETER_LINES);
  f.push_back(param_float(&d.dzset.mag, 0, 500, 4.3));
  f.push_back(param_float(&d.dzset.ang, -360, 360, 78.0));
  f.push_back(param_float(&d.k, -10, 10, 0.67));
  // This value keeps its place so that the lines after it keep their numbers. The range is nearly
  // that of a float, so a value found in the file survives a load and a save.
  f.push_back(param_float(&d.reserved, -3.0e38, 3.0e38, 0.0));
  f.push_back(param_float(&d.current, 0, 30, 5.0));
  f.push_back(param_float(&s.model.rated_voltage, 0, 75, 57.735));
  f.push_back(param_float(&s.model.frequency, 25, 75, 50.0));
  for (int i = 0; i < DELTAZ_POINT_COUNT; ++i) {
    f.push_back(param_float(&s.test_points[size_t(i)].multiple, 0.01, 2.0, DEFAULT_M[i]));
    f.push_back(param_int(&s.test_points[size_t(i)].enabled, 0, 1, DEFAULT_M_ON[i]));
  }
  for (int j = 0; j < ITEM_FAULT_COUNT; ++j) {
    f.push_back(param_int(&s.fault_choices[size_t(j)].direction, 0, 1, 0));
    f.push_back(param_int(&s.fault_choices[size_t(j)].selected, 0, 1, DEFAULT_FAULT_ON[j]));
  }
  // The 29 lines before this point and the 14 that these two shared helpers add make up the 43.
  // Swapping the two calls would misread existing files.
  add_item_control_fields(f, s.control, 0.1, 0.02);
  add_item_contact_fields(f, s.contacts);
  return f;
}

// The parts of item_settings that this program has no field for.
void set_fixed_item_settings() {
  ItemSettings& s = item_settings;
  // The shared settings have room for more check points than this program edits. The surplus ones
  // are zeroed and switched off, so that they cannot add items the operator has no field to
  // remove.
  for (int k = DELTAZ_POINT_COUNT; k < TEST_POINT_COUNT; ++k) s.test_points[size_t(k)] = {0.0f, 0};
  s.contacts.start_mode = 0;
  s.model.fault_model = FAULT_MODEL_CURRENT;
  s.ux_source = UX_PLUS_3U0;
  s.ux_magnitude = 0.0f;
  s.ux_angle = 0.0f;
}

}   // namespace

const ReportNames deltaz_report_names = {
    .program_report = "REPORT\\qa-dlz-%1d.rpt",
    .waveform = "REPORT\\qa-dlz-%1d.dfg",
    .picker_rows = deltaz_picker_rows,
    .test_name = "工频变化量阻抗继电器",
    .viewer_program = nullptr,
};

const ItemScreen deltaz_screen = {
    .title = "ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  工频变化量阻抗继电器定值校验",
    .version = 5.70f,
    .menu_labels = {"整定值", " 故 障", " 设 置", "开关量", " 结 果", " 报 告", "试验 F9",
                    "退出ESC"},
};

// The item run and timer routine of the distance test with this program's fault, hint,
// tripped-phase routine and high-current level.
const ItemFamilyProgram deltaz_program = {
    .frame = {.hooks = {.main = deltaz_main,
                        .draw_screen = deltaz_draw_screen,
                        .place_menu_focus = deltaz_place_menu_focus,
                        .next_page = next_page_of_four,
                        .adjust_field_move = deltaz_adjust_field_move,
                        .page_row_count = deltaz_page_row_count,
                        .edit_field = deltaz_edit_field,
                        .hit_menu_button = deltaz_hit_menu_button,
                        .timer_isr = item_timer_isr},
              .help_file = "HELP\\qa-dlz.hlp",
              .lamps = DELTAZ_LAMP_LAYOUT},
    .screen = &deltaz_screen,
    .draw_item_panel = deltaz_draw_item_panel,
    .pages = &deltaz_pages,
    .start_test = deltaz_start_test,
    .show_results = item_show_result_list,
    .no_results_hint = "提示：没有找到试验结果 !",
    .view_report = item_view_text_report,
    .write_report = item_write_report,
    .save_parameters = deltaz_save_parameters,
    .update_input_enables = update_item_input_enables,
    .draw_result_header = draw_item_result_header,
    .draw_result_rows = deltaz_draw_result_rows,
    .result_list_buttons = item_result_list_buttons,
    .report = {.names = &deltaz_report_names,
               .overwrite_hint =
                   "提示：是，则覆盖（删除以前的报告）；否，则添加（保留以前的报告） !",
               .esc_keeps_slot = false,
               .long_beep_while_running = false,
               .write_record = deltaz_write_report_record,
               .title_line_break = false},
    .open_phase = deltaz_open_phase,
    .compute_item_fault = deltaz_compute_item_fault,
    .show_item_hint = deltaz_show_item_hint,
    .high_current_at_level = true,
};

void deltaz_default_settings() {
  const auto fields = parameter_fields();
  for (const ParamField& f : fields) apply_param_default(f);
  set_fixed_item_settings();
}

// True only if the number of fields read equals the full count. A missing or cut file gives false,
// which deltaz_main turns into params_changed = 1.
bool deltaz_load_parameters() {
  const auto fields = parameter_fields();
  const int n = read_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()));
  set_fixed_item_settings();
  keep_one_three_phase_contact(item_settings.contacts);
  return n == int(fields.size());
}

bool deltaz_save_parameters() {
  const auto fields = parameter_fields();
  return save_parameter_fields(PARAMETER_FILE, fields.data(), int(fields.size()));
}

void deltaz_draw_screen() {
  // The pointer is taken off before anything is painted and comes back only if it was visible on
  // entry, so a caller that had hidden it finds it still hidden.
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  draw_screen_background(deltaz_screen.title, double(deltaz_screen.version));

  deltaz_draw_menu_bar();
  draw_item_screen_panels();
  redraw_item_status_clock(false);
  if (was_shown) show_pointer();
}

int deltaz_main(int, char**) {
  // Comes first because the shared routines called below reach this program's pages, hooks and
  // lamp layout through the installed description.
  install_item_program(deltaz_program);
  open_test_set_and_screen(EXIT_NO_LPT);

  // Settings that are not all in the file yet (a first start, a short or damaged file)
  // are offered for saving on leaving.
  params_changed = deltaz_load_parameters() ? 0 : 1;
  // Needs the loaded rated voltage, so it must stay behind deltaz_load_parameters. The same goes
  // for the item list below, which is built from the loaded check points and faults.
  deltaz_build_prefault_set();
  item_trip_times.fill(NOT_MEASURED);
  second_trip_times.fill(NOT_MEASURED);
  deltaz_build_item_list();
  clear_item_results(1, ITEM_RESULT_ROWS - 1);
  // Ties these settings to the results of a run: a report written after page 1 was edited still
  // shows the DZset and current the run was made with.
  keep_with_run(deltaz_settings);

  item_start_main_loop();
  return 0;
}
