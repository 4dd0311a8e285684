// qa-ws: start-up, the main loop and the parameter file qa-ws.crc.
#include <cstring>

#include "pc/pc.h"
#include "ws.h"

namespace {

constexpr const char* PARAMETER_FILE = "qa-ws.crc";

const char* const ws_picker_rows[REPORT_SLOTS] = {
    " 整组试验专用报告 1", " 整组试验专用报告 2", " 整组试验专用报告 3", " 整组试验专用报告 4",
    " 整组试验专用报告 5", " 公用报告 1",         " 公用报告 2",         " 公用报告 3",
    " 公用报告 4",         " 公用报告 5",
};

// The parameter file, line by line: the fault settings with Ux and the start mode.
std::array<ParamField, 50> parameter_fields() {
  std::array<ParamField, 50> fields{};
  fault_parameter_fields({true, true, -20.0, scheme_settings.input_names}, fields);
  return fields;
}

}   // namespace

void ws_ask_leave() { ask_leave_and_save(ws_save_parameters, ws_save_results); }

namespace {

void page_key(int delta) {
  if (delta < 0)
    previous_page();
  else
    next_page_of_five();
}

const StatePanelKeys keys = {
    ws_draw_page,
    place_menu_focus_of_nine,
    5,
    draw_state_panel,
    move_panel_row_of_seven,
    move_panel_column_of_seven,
    ws_activate_menu_item,
    ws_edit_field,
    ws_start_test,
    ws_end_test,
    ws_ask_leave,
    ws_save_results,
    page_key,
    nullptr,
};

}   // namespace

const ReportNames ws_report_names = {
    "REPORT\\qa-ws-%1d.rpt", "REPORT\\qa-ws-%1d.dfg", ws_picker_rows, "整组试验", "plyr",
};

const StatePanelScreen ws_screen = {
    "ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  整组试验",
    5.70f,
    {"设置①", "设置②", " 转 换", "开关量", " 模 型", " 结 果", " 报 告", "试验 F9", "退出ESC"},
};

bool ws_load_parameters() {
  const auto fields = parameter_fields();
  const int n = read_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()));
  const bool complete = n == int(fields.size());
  WholeSchemeSettings& s = scheme_settings;
  fix_loaded_fault_settings();
  if (s.contacts.start_mode != START_MANUAL && s.contacts.output_delay < 0.0f)
    s.contacts.output_delay = 0.0f;
  return complete;
}

bool ws_save_parameters() {
  const auto fields = parameter_fields();
  return save_parameter_fields(PARAMETER_FILE, fields.data(), int(fields.size()));
}

void ws_update_input_enables() { update_scheme_input_enables(); }

void ws_install_hooks() {
  program_hooks = {};
  program_hooks.main = ws_main;
  program_hooks.draw_screen = draw_screen_with_state_panel;
  program_hooks.draw_page = ws_draw_page;
  program_hooks.place_menu_focus = place_menu_focus_of_nine;
  program_hooks.activate_menu_item = ws_activate_menu_item;
  program_hooks.next_page = next_page_of_five;
  program_hooks.adjust_field_move = adjust_fault_page_move;
  program_hooks.page_row_count = ws_page_row_count;
  program_hooks.page_column_count = fault_page_column_count;
  program_hooks.place_field_focus = ws_place_field_focus;
  program_hooks.edit_field = ws_edit_field;
  program_hooks.hit_page_field = ws_hit_page_field;
  program_hooks.hit_menu_button = hit_menu_button_of_nine;
  program_hooks.hit_panel_button = hit_lamps_and_state_arrows;
  program_hooks.hit_panel_cell = hit_panel_cell_of_seven;
  program_hooks.timer_isr = ws_timer_isr;
  scheme_hooks.start_test = ws_start_test;
  scheme_hooks.end_test = ws_end_test;
  state_panel_screen = &ws_screen;
  help_file_path = "HELP\\qa-ws.hlp";
  install_lamps(LampLayout{345, 290, 315, 345, 340, 315});
}

int ws_main(int, char**) {
  ws_install_hooks();
  const StatePanelStart start = {ws_load_parameters, nullptr, clear_trip_results_and_tracks,
                                 ws_update_input_enables, &keys};
  return run_state_panel_program(start);
}
