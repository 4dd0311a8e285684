// qa-ws: start-up, the main loop and the parameter file qa-ws.crc.
#include <cstring>

#include "pc/pc.h"
#include "ws.h"

namespace {

constexpr const char* PARAMETER_FILE = "qa-ws.crc";

// The length comes from REPORT_SLOTS: with fewer than ten slots this list would not compile, with
// more the extra rows would be null pointers.
const char* const ws_picker_rows[REPORT_SLOTS] = {
    " 整组试验专用报告 1", " 整组试验专用报告 2", " 整组试验专用报告 3", " 整组试验专用报告 4",
    " 整组试验专用报告 5", " 公用报告 1",         " 公用报告 2",         " 公用报告 3",
    " 公用报告 4",         " 公用报告 5",
};

// The parameter file, line by line: the fault settings with Ux and the start mode.
std::array<ParamField, 50> parameter_fields() {
  std::array<ParamField, 50> fields{};
  // Load and save both build this table, one entry per line of the file, so a new order or count
  // changes the file format for both. The -20 is passed again in contact_page().
  fault_parameter_fields({true, true, -20.0, scheme_settings.input_names}, fields);
  return fields;
}

}   // namespace

const ReportNames ws_report_names = {
    .program_report = "REPORT\\qa-ws-%1d.rpt",
    .waveform = "REPORT\\qa-ws-%1d.dfg",
    .picker_rows = ws_picker_rows,
    .test_name = "整组试验",
    .viewer_program = "plyr",
};

// The labels stand in menu order: the five setting pages, the results (page 6), the report, start
// and leave.
const StatePanelScreen ws_screen = {
    .title = "ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  整组试验",
    .version = 5.70f,
    .menu_labels = {"设置①", "设置②", " 转 换", "开关量", " 模 型", " 结 果", " 报 告", "试验 F9",
                    "退出ESC"},
};

// True only if all 50 fields were read. The scenario tests expect a missing, short or damaged file
// to bring up the save question on leaving, and a complete one not to.
bool ws_load_parameters() {
  const auto fields = parameter_fields();
  const int n = read_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()));
  const bool complete = n == int(fields.size());
  WholeSchemeSettings& s = scheme_settings;
  fix_loaded_fault_settings();
  // A negative output delay is kept only with the manual start: -5 stays -5 there but becomes 0
  // when r starts the fault. This runs after the read and changes the settings in memory, not the
  // file or the result.
  if (s.contacts.start_mode != START_MANUAL && s.contacts.output_delay < 0.0f)
    s.contacts.output_delay = 0.0f;
  return complete;
}

bool ws_save_parameters() {
  const auto fields = parameter_fields();
  return save_parameter_fields(PARAMETER_FILE, fields.data(), int(fields.size()));
}

void ws_update_input_enables() { update_scheme_input_enables(); }

void ws_activate_menu_item() { activate_state_panel_menu_item(); }

// The shared state panel program calls back through this table. A sixth setting page would need
// more than setting_pages: the of_five and of_nine handlers, the menu labels and the per-page
// tables in ws_pages.cpp count pages or buttons too.
const StatePanelProgram ws_program = {
    .frame = {.hooks = {.main = ws_main,
                        .draw_screen = draw_screen_with_state_panel,
                        .draw_page = ws_draw_page,
                        .place_menu_focus = place_menu_focus_of_nine,
                        .activate_menu_item = ws_activate_menu_item,
                        .next_page = next_page_of_five,
                        .adjust_field_move = adjust_fault_page_move,
                        .page_row_count = ws_page_row_count,
                        .page_column_count = fault_page_column_count,
                        .place_field_focus = ws_place_field_focus,
                        .edit_field = ws_edit_field,
                        .hit_page_field = ws_hit_page_field,
                        .hit_menu_button = hit_menu_button_of_nine,
                        .hit_panel_button = hit_lamps_and_state_arrows,
                        .hit_panel_cell = hit_panel_cell_of_seven,
                        .timer_isr = ws_timer_isr},
              .help_file = "HELP\\qa-ws.hlp",
              .lamps = SEVEN_ROW_PANEL_LAMP_LAYOUT},
    .start_test = ws_start_test,
    .end_test = ws_end_test,
    .load_parameters = ws_load_parameters,
    .clear_results = clear_trip_results_and_tracks,
    .update_input_enables = ws_update_input_enables,
    .save_parameters = ws_save_parameters,
    .save_results = ws_save_results,
    .screen = &ws_screen,
    .setting_pages = 5,
    .report_names = &ws_report_names,
    .report_mode_x = 365,
    .compute_run_states = compute_all_run_states,
    .draw_state_panel = draw_state_panel,
    .panel_row_move = move_panel_row_of_seven,
    .panel_column_move = move_panel_column_of_seven,
    .page_key = step_setting_page,
    .input_names = scheme_settings.input_names.data(),
    .field_right_edge = field1_right_edge,
    .delay_follows_start = true,
};


int ws_main(int, char**) { return run_state_panel_program(ws_program); }
