// qa-rcl: start-up, the main loop and the parameter file qa-rcl.crc.
#include <cstring>

#include "pc/pc.h"
#include "rcl.h"

namespace {

constexpr const char* PARAMETER_FILE = "qa-rcl.crc";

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
  fault_parameter_fields({true, false, -20.0, scheme_settings.input_names}, fields);
  return fields;
}

const StatePanelKeys keys = {
    rcl_draw_page,
    place_menu_focus_of_nine,
    5,
    draw_state_panel,
    move_panel_row_of_seven,
    move_panel_column_of_seven,
    rcl_activate_menu_item,
    rcl_edit_field,
    rcl_start_test,
    rcl_end_test,
    rcl_ask_leave,
    rcl_write_report,
    rcl_page_key,
    nullptr,
};

}   // namespace

const ReportNames rcl_report_names = {
    "REPORT\\qa-rcl-%1d.rpt", nullptr, rcl_picker_rows, "多次重合闸", nullptr,
};

const StatePanelScreen rcl_screen = {
    "ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  多次重合闸",
    5.70f,
    {"设置①", "设置②", " 转 换", "开关量", " 模 型", " 结 果", " 报 告", "试验 F9", "退出ESC"},
};

void rcl_ask_leave() { ask_leave_and_save(rcl_save_parameters, rcl_write_report); }

void rcl_page_key(int delta) {
  if (current_page >= 6) {
    int page = current_page + delta;
    if (page < 6) page = 6;
    if (page > 10) page = 10;
    if (page == current_page) return;
    current_page = int16_t(page);
    rcl_draw_page();
    return;
  }
  if (delta < 0)
    previous_page();
  else
    next_page_of_five();
}

bool rcl_load_parameters() {
  const auto fields = parameter_fields();
  const int n = read_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()));
  const bool complete = n == int(fields.size());
  WholeSchemeSettings& s = scheme_settings;
  s.contacts.start_mode = START_MANUAL;
  fix_loaded_fault_settings();
  return complete;
}

bool rcl_save_parameters() {
  const auto fields = parameter_fields();
  return save_parameter_fields(PARAMETER_FILE, fields.data(), int(fields.size()));
}

void rcl_install_hooks() {
  program_hooks = {};
  program_hooks.main = rcl_main;
  program_hooks.draw_screen = draw_screen_with_state_panel;
  program_hooks.draw_page = rcl_draw_page;
  program_hooks.place_menu_focus = place_menu_focus_of_nine;
  program_hooks.activate_menu_item = rcl_activate_menu_item;
  program_hooks.next_page = next_page_of_five;
  program_hooks.adjust_field_move = adjust_fault_page_move;
  program_hooks.page_row_count = rcl_page_row_count;
  program_hooks.page_column_count = fault_page_column_count;
  program_hooks.place_field_focus = rcl_place_field_focus;
  program_hooks.edit_field = rcl_edit_field;
  program_hooks.hit_page_field = rcl_hit_page_field;
  program_hooks.hit_menu_button = hit_menu_button_of_nine;
  program_hooks.hit_panel_button = hit_lamps_and_state_arrows;
  program_hooks.hit_panel_cell = hit_panel_cell_of_seven;
  program_hooks.timer_isr = rcl_timer_isr;
  scheme_hooks = {};
  scheme_hooks.start_test = rcl_start_test;
  scheme_hooks.end_test = rcl_end_test;
  state_panel_screen = &rcl_screen;
  enable_contacts = &scheme_settings.contacts;
  help_file_path = "HELP\\qa-rcl.hlp";
  install_lamps(LampLayout{345, 290, 315, 345, 340, 315});
}

int rcl_main(int, char**) {
  rcl_install_hooks();
  const StatePanelStart start = {rcl_load_parameters, nullptr, rcl_clear_results,
                                 update_input_enables, &keys};
  return run_state_panel_program(start);
}
