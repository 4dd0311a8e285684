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
    if (three < 0) three = p;
    else s.contacts.contact_mode[p] = CONTACT_OFF;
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

void ask_leave_and_save(bool (*save_parameters)()) {
  if (ask_yes_no("退出程序", "确认是否退出程序？", 1) != 1) return;
  // A failed save keeps the program open, so the settings are not lost unnoticed.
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

int run_state_panel_program(const StatePanelStart& start) {
  open_test_set_and_screen(EXIT_NO_LPT);

  // Settings that are not all in the file yet (a first start, a short or damaged file)
  // are offered for saving on leaving.
  params_changed = start.load_parameters() ? 0 : 1;
  test_duration = 0.0f;
  init_run_states();
  if (start.after_run_states) start.after_run_states();
  start.clear_results();
  quit_requested = 0;
  test_running = 0;
  outputs_on = 0;
  current_page = 1;
  panel_state = 1;
  for (int i = 0; i < INPUT_COUNT; ++i) {
    input_states[i] = 0;
    shown_input_states[i] = 0;
    input_snapshot[i] = 0;
  }
  start.update_input_enables();
  compute_tick_period_ms();
  if (program_hooks.draw_screen) program_hooks.draw_screen();

  home_menu_focus_and_pointer(&remembered_pointer_x, &remembered_pointer_y);

  while (!quit_requested) state_panel_main_pass(*start.keys);

  close_graphics();
  return 0;
}
