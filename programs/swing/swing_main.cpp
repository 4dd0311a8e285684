// qa-swg: start-up, the main loop, the parameter file qa-swg.crc and the report.
#include <cstdio>

#include "pc/pc.h"
#include "swing.h"

namespace {

constexpr const char* PARAMETER_FILE = "qa-swg.crc";

const char* const picker_rows[REPORT_SLOTS] = {
    " 功率振荡专用报告 1", " 功率振荡专用报告 2", " 功率振荡专用报告 3", " 功率振荡专用报告 4",
    " 功率振荡专用报告 5", " 公用报告 1",         " 公用报告 2",         " 公用报告 3",
    " 公用报告 4",         " 公用报告 5",
};

// The parameter file, line by line: each value with the range of its field's editor.
std::array<ParamField, 28> parameter_fields() {
  SwingSettings& s = swing_settings;
  return {{
      param_float(&s.zm.mag, 0, 500, 2.0),
      param_float(&s.zm.ang, -360, 360, 90.0),
      param_float(&s.zl.mag, 0, 500, 1.0),
      param_float(&s.zl.ang, -360, 360, 90.0),
      param_float(&s.zn.mag, 0, 500, 1.0),
      param_float(&s.zn.ang, -360, 360, 90.0),
      param_float(&s.en, 0, 75, 57.735),
      param_float(&s.rho, 0.1, 20, 1.0),
      param_int(&s.swing_mode, 0, 1, 0),
      param_float(&s.start_angle, 0, 360, 0.0),
      param_float(&s.end_angle, 0, 360, 360.0),
      param_float(&s.ts, 0.1, 20, 0.2),
      param_float(&s.frequency, 25, 75, 50.0),
      param_int(&s.fault_on, 0, 1, 0),
      param_float(&s.fault_time, 0, 100, 3.0),
      param_int(&s.fault_type, 0, SWING_FAULT_TYPES - 1, 0),
      param_float(&s.zkf.mag, 0, 500, 0.5),
      param_float(&s.zkf.ang, -360, 360, 90.0),
      param_float(&s.k.re, -10, 10, 0.67),
      param_float(&s.k.im, -10, 10, 0.0),
      param_float(&s.time_limit, 0.1, 100, 10.0),
      param_float(&s.trip_delay, 0, 20, 0.0),
      param_float(&s.close_delay, 0, 20, 0.0),
      param_int(&s.contact_mode[0], 0, 2, 1),
      param_int(&s.contact_mode[1], 0, 2, 1),
      param_int(&s.contact_mode[2], 0, 2, 1),
      param_int(&s.contact_mode[3], 0, 1, 1),
      param_int(&s.output_mode, 0, 1, 1),
  }};
}

int remembered_x = 0, remembered_y = 0;

void handle_key(int key) {
  const bool menu = focus_mode == FOCUS_MENU;
  switch (key) {
    case KEY_TAB: swing_pick_display_mode(); break;
    case KEY_ENTER:
      if (menu) {
        swing_activate_menu_item();
      } else {
        edit_focused_field();
      }
      break;
    case KEY_ESC:
      if (!menu) {
        focus_menu_item(current_page);
      } else if (test_running) {
        if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) swing_end_test();
      } else {
        swing_ask_leave();
      }
      break;
    case KEY_F1:
      if (!test_running) show_help();
      break;
    case KEY_F9:
      if (!test_running) swing_start_test();
      break;
    case KEY_F10:
      if (!test_running && results_unsaved &&
          ask_yes_no("结果存盘", "确认：将当前的试验结果存盘 ?", 1) == 1)
        swing_write_report();
      break;
    case KEY_LEFT:
    case KEY_RIGHT:
      if (menu)
        move_menu_focus(key == KEY_LEFT ? -1 : 1, 4);
      else
        move_field_focus(key == KEY_LEFT ? MOVE_LEFT : MOVE_RIGHT);
      break;
    case KEY_UP:
    case KEY_DOWN:
      if (!menu) move_field_focus(key == KEY_UP ? MOVE_UP : MOVE_DOWN);
      break;
    case KEY_PGUP: previous_page(); break;
    case KEY_PGDN: next_page_of_four(); break;
    default: break;
  }
}

void main_loop_pass() {
  update_clock();
  if (!test_running) scan_inputs();
  redraw_changed_input_lamps();
  follow_pointer_and_clicks(&remembered_x, &remembered_y);
  while (!quit_requested && key_waiting()) handle_key(read_key_code());
}

void write_rule(FILE* fp) {
  std::fputs(" ", fp);
  for (int i = 0; i < 38; ++i) std::fputs("─", fp);
  std::fputs(" \n", fp);
}

const char* fault_name() {
  const int16_t t = swing_settings.fault_type;
  return t >= 0 && t < SWING_FAULT_TYPES ? swing_fault_names[t] : "";
}

}   // namespace

const ReportNames swing_report_names = {
    .program_report = "REPORT\\qa-swg-%1d.rpt",
    .waveform = "REPORT\\qa-swg-%1d.dfg",
    .picker_rows = picker_rows,
    .test_name = "功率振荡",
    .viewer_program = "plyr",
};

const RunLampProgram swing_program = {
    .frame = {.hooks = {.main = swing_main,
                        .draw_screen = swing_draw_screen,
                        .draw_page = swing_draw_page,
                        .place_menu_focus = swing_place_menu_focus,
                        .activate_menu_item = swing_activate_menu_item,
                        .next_page = next_page_of_four,
                        .adjust_field_move = swing_adjust_field_move,
                        .page_row_count = swing_page_row_count,
                        .page_column_count = swing_page_column_count,
                        .place_field_focus = swing_place_field_focus,
                        .edit_field = swing_edit_field,
                        .hit_page_field = swing_hit_page_field,
                        .hit_menu_button = swing_hit_menu_button,
                        .timer_isr = swing_timer_isr},
              .help_file = "HELP\\qa-swg.hlp",
              .lamps = {.x = 345,
                        .y_upper = 315,
                        .y_lower = 340,
                        .output_x = 345,
                        .output_y = 365,
                        .running_y = 340}},
    .run_lamp = {.start_test = swing_start_test, .end_test = swing_end_test},
};

bool swing_load_parameters() {
  const auto fields = parameter_fields();
  const int n = read_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()));
  SwingSettings& s = swing_settings;
  // Only one of A, B, C can be the three-phase trip contact.
  int three = -1;
  for (int p = 0; p < 3; ++p) {
    if (s.contact_mode[size_t(p)] != CONTACT_THREE_PHASE) continue;
    if (three < 0)
      three = p;
    else
      s.contact_mode[size_t(p)] = CONTACT_OFF;
  }
  if (three >= 0)
    for (int p = 0; p < 3; ++p)
      if (p != three) s.contact_mode[size_t(p)] = CONTACT_OFF;
  return n == int(fields.size());
}

bool swing_save_parameters() {
  const auto fields = parameter_fields();
  return save_parameter_fields(PARAMETER_FILE, fields.data(), int(fields.size()));
}

void swing_ask_leave() {
  // A failed or cancelled save keeps the program open, so nothing is lost unnoticed.
  if (results_unsaved) {
    if (ask_yes_no("退出程序", "确认是否退出程序？", 1) != 1) return;
    if (!offer_unsaved_results(swing_write_report)) return;
  }
  if (params_changed) {
    // A failed save keeps the program open, so the settings are not lost unnoticed.
    if (ask_yes_no("退出程序", "是否保存当前参数设置？", 1) == 1 && !swing_save_parameters())
      return;
    quit_requested = 1;
    return;
  }
  if (ask_yes_no("退出程序", "确认是否退出程序？", 1) == 1) quit_requested = 1;
}

void swing_write_report_record(FILE* fp) {
  const SwingSettings& s = swing_settings;
  std::fprintf(fp, "     系统模型：电源阻抗 Zm = %8.3f∠%-7.2f 欧 \n", double(s.zm.mag),
               double(s.zm.ang));
  std::fprintf(fp, "               线路阻抗 Zl = %8.3f∠%-7.2f 欧 \n", double(s.zl.mag),
               double(s.zl.ang));
  std::fprintf(fp, "               电源阻抗 Zn = %8.3f∠%-7.2f 欧 \n", double(s.zn.mag),
               double(s.zn.ang));
  std::fprintf(fp, "               电源电压 Em = %8.3f * En \n", double(s.rho));
  std::fprintf(fp, "                        En = %8.3f∠0 V \n", double(s.en));
  if (!s.fault_on) {
    std::fputs("     振荡，无故障； \n", fp);
  } else {
    std::fputs("     振荡中发生故障； \n", fp);
    std::fprintf(fp, "        故障类型：%s \n", fault_name());
    std::fprintf(fp, "        短路阻抗 Zkf = %8.3f∠%-7.2f 欧 \n", double(s.zkf.mag),
                 double(s.zkf.ang));
    std::fputs("        短路方向：Em -> 短路点 \n", fp);
  }
  write_rule(fp);
  write_trip_table_heading(fp);
  write_rule(fp);
  char zkf[32];
  if (s.fault_on)
    std::snprintf(zkf, sizeof zkf, "  %-.3f \xEA", double(s.zkf.mag));
  else
    std::snprintf(zkf, sizeof zkf, "  ------");
  std::fprintf(fp, "%-14s", zkf);
  if (s.fault_on)
    std::fprintf(fp, "%s   ", fault_name());
  else
    std::fputs(" --------   ", fp);
  write_trip_time_cells(fp, trip_results);
  write_rule(fp);
  std::fputs("\n", fp);
}

void swing_write_report() {
  save_report_to_target(choose_report_target(swing_report_names), swing_report_names,
                        swing_write_report_record, swing_save_parameters, nullptr);
}

int swing_main(int, char**) {
  install_run_lamp_program(swing_program);
  open_test_set_and_screen(EXIT_NO_LPT);

  // Settings that are not all in the file yet are offered for saving on leaving.
  params_changed = swing_load_parameters() ? 0 : 1;
  keep_with_run(swing_settings);
  test_duration = 0.0f;
  preswing_sets = SwingSets{};
  trip_results.times.fill(NOT_MEASURED);
  clear_start_up_state();
  display_mode = 0;
  swing_update_input_enables();
  compute_tick_period_ms();
  swing_sum_impedances();
  swing_compute_preswing();
  swing_compute_fault();
  swing_draw_screen();

  home_menu_focus_and_pointer(&remembered_x, &remembered_y);
  tell_parameter_fallbacks();

  while (!quit_requested) main_loop_pass();
  close_graphics();
  return 0;
}
