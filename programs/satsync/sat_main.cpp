// qa-sat: start-up, the main loop, the main screen and the parameter file qa-sat.crc.
#include <cstdio>

#include "pc/pc.h"
#include "sat.h"

// Describes this program as one table, sat_program, and hands it to the shared
// run_state_panel_program, which works through the hooks given there. The parameter file is laid
// out once in parameter_fields, whose entries point at the live settings, so loading and saving
// share the same list and order. Focus moves keep focus_row, focus_column and focus_rect in step.
// sat_keep_trigger_time, set as each_pass, moves on a trigger time that the clock has overtaken.
std::array<std::array<char, INPUT_NAME_LENGTH + 1>, 4> sat_input_names;

namespace {

constexpr const char* PARAMETER_FILE = "qa-sat.crc";

const char* const sat_picker_rows[REPORT_SLOTS] = {
    " 同步对调专用报告 1", " 同步对调专用报告 2", " 同步对调专用报告 3", " 同步对调专用报告 4",
    " 同步对调专用报告 5", " 公用报告 1",         " 公用报告 2",         " 公用报告 3",
    " 公用报告 4",         " 公用报告 5",
};

const char* const menu_labels[10] = {
    "设置①",  "设置②",  " 转 换", "开关量",  " 模 型",
    "ＧＰＳ", " 结 果", " 报 告", "试验 F9", "退出ESC",
};

// The parameter file, line by line: the fault settings without Ux and start mode, with
// the four input names, then the GPS receiver's serial port.
std::array<ParamField, 52> parameter_fields() {
  std::array<ParamField, 52> fields{};
  // Fills the front of the array and returns the number of entries used; the serial port entries
  // go on from there, so the order here is the order of lines in the file.
  const int n = fault_parameter_fields({false, false, 0.0, sat_input_names}, fields);
  SerialPortSettings& g = gps_serial_settings;
  const ParamField gps[5] = {
      param_int(&g.port, 0, 1, 0),
      param_int(&g.baud, 0, BAUD_CHOICES - 1, 0),
      param_int(&g.parity, 0, PARITY_CHOICES - 1, 0),
      param_int(&g.stop_bits, 0, 1, 0),
      param_int(&g.data_bits, 0, 1, 0),
  };
  // The second bound keeps the copy inside the array if the shared part should grow; entries past
  // the end would be left out.
  for (int i = 0; i < 5 && n + i < int(fields.size()); ++i) fields[size_t(n + i)] = gps[i];
  return fields;
}

// Works on the current focus_rect, so it has to be called before that is changed, or the highlight
// would stay on the old cell.
void hide_focus() { unhighlight_rect(&focus_rect); }
void show_focus() { highlight_rect(&focus_rect); }

void panel_row_move(int delta) {
  hide_focus();
  focus_row = int16_t(focus_row + delta);
  // Rows wrap round: 6 + 1 = 7 goes to 1, and 1 - 1 = 0 goes to 6.
  if (focus_row < 1) focus_row = PANEL_ROWS_OF_SIX;
  if (focus_row > PANEL_ROWS_OF_SIX) focus_row = 1;
  focus_rect = panel_cell_rect_of_six(focus_row, focus_column);
  show_focus();
}

void panel_column_move(int delta) {
  hide_focus();
  focus_column = int16_t(focus_column + delta);
  if (focus_column < 1) focus_column = 3;
  if (focus_column > 3) focus_column = 1;
  focus_rect = panel_cell_rect_of_six(focus_row, focus_column);
  show_focus();
}

// The receiver not yet synchronised, the earliest trigger time, the run states without Ux.
void sat_start_receiver() {
  gps_sync_state = GPS_NOT_SYNCED;
  // Reads the DOS clock at this moment; sat_keep_trigger_time later moves the time on if the clock
  // catches up with it.
  default_trigger_time();
  compute_all_states_without_ux();
}

}   // namespace

const ReportNames sat_report_names = {
    .program_report = "REPORT\\qa-sat-%1d.rpt",
    .waveform = "REPORT\\qa-sat-%1d.dfg",
    .picker_rows = sat_picker_rows,
    .test_name = "同步对调",
    .viewer_program = "plyr",
};

bool sat_load_parameters() {
  const auto fields = parameter_fields();
  const int n = read_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()));
  // Judged on the lines read alone, so the values forced below do not affect the result.
  const bool complete = n == int(fields.size());
  WholeSchemeSettings& s = scheme_settings;
  fix_loaded_fault_settings();
  // This program has no fault start mode and no Ux output.
  s.contacts.start_mode = START_MANUAL;
  // These assignments come last, so they hold whatever the file or the fix-up above left in the
  // settings.
  s.ux_source = 0;
  s.sync_voltage = {0.0f, 0.0f};
  return complete;
}

bool sat_save_parameters() {
  const auto fields = parameter_fields();
  return save_parameter_fields(PARAMETER_FILE, fields.data(), int(fields.size()));
}

void sat_keep_trigger_time() {
  // keep_trigger_time stands first because it has to run whichever page is shown; with the page
  // test in front, the trigger time would fall behind while another page is up. At 14:20:30 a
  // trigger time of 14:22 is behind the earliest one, 14:23, and moves to it, and the fields are
  // redrawn only on page 6.
  if (!keep_trigger_time() || current_page != 6) return;
  hide_focus();
  sat_draw_trigger_fields();
  show_focus();
}

int sat_sync_time() { return gps_sync_time(); }

void sat_draw_screen() {
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  draw_screen_background("ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  ＧＰＳ同步对调", 5.70);

  for (int item = 1; item <= 10; ++item) {
    const Rect r = menu_button_rect_of_ten(item);
    draw_button(r.x1, r.y1, r.x2, r.y2, 11, menu_labels[item - 1], 1);
  }
  sat_draw_page();
  sat_draw_state_panel();
  draw_button(550, 242, 630, 261, 11, " 状态 Tab", 1);
  draw_input_lamps();
  show_outputs();
  draw_running_lamp();
  redraw_status_clock();
  if (was_shown) show_pointer();
}

void sat_activate_menu_item() { activate_state_panel_menu_item(); }

// The main screen is the program's own (ten menu items, the six-row state panel).
const StatePanelProgram sat_program = {
    .frame = {.hooks = {.main = sat_main,
                        .draw_screen = sat_draw_screen,
                        .draw_page = sat_draw_page,
                        .place_menu_focus = place_menu_focus_of_ten,
                        .activate_menu_item = sat_activate_menu_item,
                        .next_page = next_page_of_six,
                        .adjust_field_move = sat_adjust_field_move,
                        .page_row_count = sat_page_row_count,
                        .page_column_count = sat_page_column_count,
                        .place_field_focus = sat_place_field_focus,
                        .edit_field = sat_edit_field,
                        .hit_page_field = sat_hit_page_field,
                        .hit_menu_button = hit_menu_button_of_ten,
                        .hit_panel_button = sat_hit_panel_button,
                        .hit_panel_cell = hit_panel_cell_of_six,
                        .timer_isr = sat_timer_isr},
              .help_file = "HELP\\qa-sat.hlp",
              .lamps = {.x = 345,
                        .y_upper = 280,
                        .y_lower = 305,
                        .output_x = 345,
                        .output_y = 330,
                        .running_y = 305}},
    .start_test = sat_start_test,
    .end_test = sat_end_test,
    .end_state_question = "确认结束试验？",
    .load_parameters = sat_load_parameters,
    .after_run_states = sat_start_receiver,
    .clear_results = clear_trip_results_and_tracks,
    .update_input_enables = update_input_enables,
    .save_parameters = sat_save_parameters,
    .save_results = sat_write_report,
    .screen = nullptr,
    .setting_pages = 6,
    .report_names = &sat_report_names,
    .report_mode_x = 420,
    .compute_run_states = compute_all_states_without_ux,
    .draw_state_panel = sat_draw_state_panel,
    .panel_row_move = panel_row_move,
    .panel_column_move = panel_column_move,
    .page_key = step_setting_page,
    .each_pass = sat_keep_trigger_time,
    .input_names = sat_input_names.data(),
    .field_right_edge = field1_right_edge,
    .delay_follows_start = false,
};

// The arguments are not used; the whole run and its return value are left to the shared routine.
// sat_program also names this function as its main hook.
int sat_main(int, char**) { return run_state_panel_program(sat_program); }
