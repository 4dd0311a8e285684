// What the state-panel programs do alike at start-up and around their own settings: the
// fix-ups of the fault settings after the parameter file is read, the save of the
// parameter file, the question on leaving, the test set and screen opened, the menu focus
// and pointer at home, and the start-up and main loop of a state-panel program.
#include "pc/pc.h"
#include "scheme.h"

void fix_loaded_fault_settings() {
  WholeSchemeSettings& s = scheme_settings;
  // Zl is derived from Zd and the multiple; the file's copy of it is not trusted.
  s.zl.mag = s.zd.mag * s.multiple;
  s.zl.ang = s.zd.ang;
  if (s.conversion.reference == 0 && s.conversion.conversion_time < 0.001f)
    s.conversion.conversion_time = 0.1f;
  // Only one of A, B, C can be the three-phase trip contact.
  int three = -1;
  for (int p = 0; p < 3; ++p) {
    if (s.contacts.contact_mode[p] != CONTACT_THREE_PHASE) continue;
    if (three < 0)
      three = p;
    else
      s.contacts.contact_mode[p] = CONTACT_OFF;
  }
  if (three >= 0)
    for (int p = 0; p < 3; ++p)
      if (p != three) s.contacts.contact_mode[p] = CONTACT_OFF;
}

bool save_parameter_fields(const char* dos_path, const ParamField* fields, int count) {
  if (!write_parameter_file(dos_path, fields, count)) {
    report_write_failure("参数保存", dos_path);
    return false;
  }
  params_changed = 0;
  results_unsaved = 0;
  return true;
}

bool offer_unsaved_results(void (*save_results)()) {
  if (!results_unsaved || !save_results) return true;
  if (ask_yes_no("结果存盘", "试验结果尚未存盘，是否存盘 ?", 1) != 1) return true;
  save_results();
  return results_unsaved == 0;
}

void ask_leave_and_save(bool (*save_parameters)(), void (*save_results)()) {
  if (ask_yes_no("退出程序", "确认是否退出程序？", 1) != 1) return;
  // A failed or cancelled save keeps the program open, so nothing is lost unnoticed.
  if (!offer_unsaved_results(save_results)) return;
  if (params_changed && ask_yes_no("参数保存", "是否保存当前参数设置？", 1) == 1 &&
      !save_parameters())
    return;
  quit_requested = 1;
}

void open_test_set_and_screen(int exit_code) {
  int data = 0, control = 0, status = 0;
  if (!find_lpt_port(&data, &control, &status)) pc::dos_exit(exit_code);
  lpt_ports = LptPorts{int16_t(data), int16_t(status), int16_t(control)};
  open_font_file();
  open_graphics();
  set_program_palette();
  init_pointer();
}

void clear_start_up_state() {
  quit_requested = 0;
  test_running = 0;
  outputs_on = 0;
  current_page = 1;
  for (int i = 0; i < INPUT_COUNT; ++i) {
    input_states[i] = 0;
    shown_input_states[i] = 0;
    input_snapshot[i] = 0;
  }
}

void home_menu_focus_and_pointer(int* remembered_x, int* remembered_y) {
  focus_mode = FOCUS_MENU;
  focus_row = 1;
  focus_column = 1;
  if (program_hooks.place_menu_focus) program_hooks.place_menu_focus();
  set_hand_pointer();
  move_pointer(30, 440);
  pointer_x = *remembered_x = 30;
  pointer_y = *remembered_y = 440;
  click_armed = 0;
  show_pointer();
  for (int i = 0; i < INPUT_COUNT; ++i) shown_input_states[i] = input_states[i];
}

void clear_trip_results_and_tracks() {
  trip_results.times.fill(NOT_MEASURED);
  for (auto& track : input_tracks) track.fill(InputChange{0, NOT_MEASURED});
}

namespace {

const StatePanelProgram no_program = {};

}   // namespace

const StatePanelProgram* state_panel_program = &no_program;

void install_state_panel_program(const StatePanelProgram& program) {
  install_program(program.frame);
  state_panel_program = &program;
}

void ask_leave_state_panel_program() {
  ask_leave_and_save(state_panel_program->save_parameters, state_panel_program->save_results);
}

int run_state_panel_program(const StatePanelProgram& program) {
  install_state_panel_program(program);
  open_test_set_and_screen(EXIT_NO_LPT);

  // Settings that are not all in the file yet (a first start, a short or damaged file)
  // are offered for saving on leaving.
  params_changed = program.load_parameters() ? 0 : 1;
  keep_with_run(scheme_settings);
  keep_with_run(state_table);
  test_duration = 0.0f;
  init_run_states();
  if (program.after_run_states) program.after_run_states();
  program.clear_results();
  clear_start_up_state();
  panel_state = 1;
  program.update_input_enables();
  compute_tick_period_ms();
  if (program_hooks.draw_screen) program_hooks.draw_screen();

  home_menu_focus_and_pointer(&remembered_pointer_x, &remembered_pointer_y);
  tell_parameter_fallbacks();

  while (!quit_requested) state_panel_main_pass();

  close_graphics();
  return 0;
}

int fault_parameter_fields(const FaultFieldLayout& layout, std::span<ParamField> out) {
  WholeSchemeSettings& s = scheme_settings;
  ConversionSettings& c = s.conversion;
  ContactSettings& k = s.contacts;
  ModelSettings& m = s.model;
  // A synchro-check voltage of a line pair is derived as the rated voltage x sqrt 3.
  const double sync_max = 75.0 * 1.7320508;
  static const char* const name_defaults[4] = {"a", "b", "c", "r"};
  int n = 0;
  auto add = [out, &n](const ParamField& f) {
    if (size_t(n) < out.size()) out[size_t(n++)] = f;
  };
  add(param_float(&s.zd.mag, 0, 500, 1.0));
  add(param_float(&s.zd.ang, -360, 360, 90.0));
  add(param_float(&s.multiple, 0, 2, 0.95));
  add(param_float(&s.zl.mag, 0, 1000, 0.95));
  add(param_float(&s.zl.ang, -360, 360, 90.0));
  add(param_int(&s.fault_type, 0, 10, 1));
  add(param_int(&s.direction, 0, 1, 0));
  add(param_float(&s.fault_current, 0, 30, 5.0));
  add(param_float(&s.fault_voltage, 0, 75, 25.0));
  add(param_int(&s.permanent, 0, 1, 1));
  add(param_int(&s.pt_position, 0, 1, 0));
  add(param_int(&s.dc_offset_on, 0, 1, 0));
  add(param_float(&s.tau, 0.02, 20, 0.1));
  add(param_float(&s.closing_angle, -360, 360, 0.0));
  add(param_float(&s.load_current, 0, 30, 0.0));
  add(param_float(&s.load_angle, -360, 360, 30.0));
  add(param_float(&s.time_limit, 0.01, 20, 5.0));
  add(param_float(&s.trip_delay, 0, 10, 0.0));
  add(param_float(&s.close_delay, 0, 10, 0.0));
  if (layout.ux_lines) {
    add(param_int(&s.ux_source, 0, 9, 0));
    add(param_float(&s.sync_voltage.mag, 0, sync_max, 0.0));
    add(param_float(&s.sync_voltage.ang, -360, 360, 0.0));
  }
  add(param_int(&c.conversion_on, 0, 1, 0));
  add(param_int(&c.reference, 0, 1, 1));
  add(param_float(&c.conversion_time, 0, 20, 0.1));
  add(param_float_from(&c.zl.mag, 0, 500, &s.zl.mag));
  add(param_float_from(&c.zl.ang, -360, 360, &s.zl.ang));
  add(param_int_from(&c.fault_type, 0, 10, &s.fault_type));
  add(param_int_from(&c.direction, 0, 1, &s.direction));
  add(param_float_from(&c.fault_current, 0, 30, &s.fault_current));
  add(param_float_from(&c.fault_voltage, 0, 75, &s.fault_voltage));
  add(param_int(&k.contact_mode[0], 0, 2, 1));
  add(param_int(&k.contact_mode[1], 0, 2, 1));
  add(param_int(&k.contact_mode[2], 0, 2, 1));
  add(param_int(&k.contact_mode[3], 0, 1, 1));
  if (layout.start_mode_line) add(param_int(&k.start_mode, 0, 2, 0));
  add(param_int(&k.output_mode, 0, 1, 1));
  add(param_float(&k.output_delay, layout.output_delay_lower, 20, 0.0));
  for (size_t i = 0; i < layout.names.size() && i < 4; ++i)
    add(param_word(layout.names[i].data(), INPUT_NAME_LENGTH, name_defaults[i]));
  add(param_int(&m.fault_model, 0, 2, 2));
  add(param_float(&m.rated_voltage, 0, 75, 57.735));
  add(param_float(&m.frequency, 25, 75, 50.0));
  add(param_float(&m.zs.mag, 0, 500, 0.0));
  add(param_float(&m.zs.ang, -360, 360, 0.0));
  add(param_float(&m.ks.re, -10, 10, 0.67));
  add(param_float(&m.ks.im, -10, 10, 0.0));
  add(param_float(&m.kl.re, -10, 10, 0.67));
  add(param_float(&m.kl.im, -10, 10, 0.0));
  return n;
}
