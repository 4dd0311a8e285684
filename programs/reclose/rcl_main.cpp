// qa-rcl: start-up, the main loop and the parameter file qa-rcl.crc.
#include <cstring>

#include "pc/pc.h"
#include "rcl.h"

namespace {

constexpr const char* PARAMETER_FILE = "qa-rcl.crc";

// A row's position is its report slot: first the five reports of this program, then the five
// common ones, so the two groups must keep this order.
const char* const rcl_picker_rows[REPORT_SLOTS] = {
    " 多次重合闸专用报告 1", " 多次重合闸专用报告 2", " 多次重合闸专用报告 3",
    " 多次重合闸专用报告 4", " 多次重合闸专用报告 5", " 公用报告 1",
    " 公用报告 2",           " 公用报告 3",           " 公用报告 4",
    " 公用报告 5",
};

// The parameter file, line by line (49 lines): the fault settings with Ux, without the
// start mode (the fault always starts by hand).
std::array<ParamField, 49> parameter_fields() {
  std::array<ParamField, 49> fields{};
  // Loading and saving both take their list from here, so the file is read back in the line order
  // in which it was written. Changing the order or number of entries changes how existing
  // parameter files are read.
  fault_parameter_fields({true, false, -20.0, scheme_settings.input_names}, fields);
  return fields;
}

}   // namespace

// The number put in for %1d picks the report file: 1 gives REPORT\qa-rcl-1.rpt. The curve file and
// the viewer stay null, as the reports are text only.
const ReportNames rcl_report_names = {
    .program_report = "REPORT\\qa-rcl-%1d.rpt",
    .waveform = nullptr,
    .picker_rows = rcl_picker_rows,
    .test_name = "多次重合闸",
    .viewer_program = nullptr,
};

// The labels stand in the order of the menu focus: five steps right of the first is the results
// item, seven steps right the test item.
const StatePanelScreen rcl_screen = {
    .title = "ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  多次重合闸",
    .version = 5.70f,
    .menu_labels = {"设置①", "设置②", " 转 换", "开关量", " 模 型", " 结 果", " 报 告", "试验 F9",
                    "退出ESC"},
};

void rcl_page_key(int delta) {
  // The results pages stop at both ends and never lead back to the settings: PgUp on page 6 gives
  // 5, which is raised to 6 again, and PgDn on page 10 gives 11, which is cut to 10. In both cases
  // the page is unchanged and nothing is redrawn.
  if (current_page >= 6) {
    int page = current_page + delta;
    if (page < 6) page = 6;
    if (page > 10) page = 10;
    if (page == current_page) return;
    current_page = int16_t(page);
    rcl_draw_page();
    return;
  }
  step_setting_page(delta);
}

bool rcl_load_parameters() {
  const auto fields = parameter_fields();
  const int n = read_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()));
  // Taken before the corrections below, so they cannot alter the result: with 48 of the 49 lines
  // read the function returns false, yet the settings are still put in order.
  const bool complete = n == int(fields.size());
  WholeSchemeSettings& s = scheme_settings;
  // The file has no line for the start mode, so the manual start is set after every read, and
  // before the fix-up looks at the settings.
  s.contacts.start_mode = START_MANUAL;
  fix_loaded_fault_settings();
  return complete;
}

bool rcl_save_parameters() {
  const auto fields = parameter_fields();
  return save_parameter_fields(PARAMETER_FILE, fields.data(), int(fields.size()));
}

void rcl_activate_menu_item() { activate_state_panel_menu_item(); }

// The reclosing test keeps no curve file: its reports are text only.
const StatePanelProgram rcl_program = {
    .frame = {.hooks = {.main = rcl_main,
                        .draw_screen = draw_screen_with_state_panel,
                        .draw_page = rcl_draw_page,
                        .place_menu_focus = place_menu_focus_of_nine,
                        .activate_menu_item = rcl_activate_menu_item,
                        .next_page = next_page_of_five,
                        .adjust_field_move = adjust_fault_page_move,
                        .page_row_count = rcl_page_row_count,
                        .page_column_count = fault_page_column_count,
                        .place_field_focus = rcl_place_field_focus,
                        .edit_field = rcl_edit_field,
                        .hit_page_field = rcl_hit_page_field,
                        .hit_menu_button = hit_menu_button_of_nine,
                        .hit_panel_button = hit_lamps_and_state_arrows,
                        .hit_panel_cell = hit_panel_cell_of_seven,
                        .timer_isr = rcl_timer_isr},
              .help_file = "HELP\\qa-rcl.hlp",
              .lamps = SEVEN_ROW_PANEL_LAMP_LAYOUT},
    .start_test = rcl_start_test,
    .end_test = rcl_end_test,
    .load_parameters = rcl_load_parameters,
    .clear_results = rcl_clear_results,
    .update_input_enables = update_input_enables,
    .save_parameters = rcl_save_parameters,
    .save_results = rcl_write_report,
    .screen = &rcl_screen,
    .setting_pages = 5,
    .report_names = &rcl_report_names,
    .report_mode_x = 0,
    .compute_run_states = compute_all_run_states,
    .draw_state_panel = draw_state_panel,
    .panel_row_move = move_panel_row_of_seven,
    .panel_column_move = move_panel_column_of_seven,
    .page_key = rcl_page_key,
    .input_names = nullptr,
    .field_right_edge = rcl_field_right_edge,
    .delay_follows_start = false,
};

// The arguments are ignored here; main has already handed them to pc::init.
int rcl_main(int, char**) { return run_state_panel_program(rcl_program); }
