// What the item programs do alike around their pages: the program's description and its
// install, the keys of the main loop, the menu actions after the pages, the stop request of
// a running test, and the rule of one three-phase trip contact after the parameter file is
// read.
#include "item_pages.h"
#include "items.h"

namespace {

// Fills in and drives the frame that the item programs share. Installing a program completes its
// hooks with the family's routines and points item_program at its description, which the key
// handler, the menu and the start-up then read on each use. Keys and menu buttons end in the same
// few actions: open a page, list results, view the report, start or stop a test, leave. Those
// actions depend on test_running and completed_items. Until a program is installed, item_program
// points at this empty description, so it is not null and its routines read as absent.
const ItemFamilyProgram no_item_program = {};

void place_menu_focus() {
  if (program_hooks.place_menu_focus) program_hooks.place_menu_focus();
}

void start_test() {
  if (item_program->start_test) item_program->start_test();
}

}   // namespace

const ItemFamilyProgram* item_program = &no_item_program;

// Only the address of `program` is kept, so the description must outlive all later use; a
// temporary passed here would leave item_program dangling. The hooks are completed in a local copy
// of the frame, and the caller's description stays unchanged.
void install_item_program(const ItemFamilyProgram& program) {
  // The family's own page, menu-item and panel routines wherever the program gives none:
  // they work on the installed description's pages.
  ProgramDescription frame = program.frame;
  ProgramHooks& h = frame.hooks;
  if (!h.draw_page) h.draw_page = draw_item_page;
  if (!h.activate_menu_item) h.activate_menu_item = item_activate_menu_item;
  if (!h.page_column_count) h.page_column_count = count_item_page_columns;
  if (!h.place_field_focus) h.place_field_focus = place_item_field_focus;
  if (!h.hit_page_field) h.hit_page_field = hit_item_page_field;
  if (!h.hit_panel_button) h.hit_panel_button = hit_lamps_and_item_arrows;
  install_program(frame);
  item_program = &program;
}

void item_ask_leave() {
  ask_leave_and_save(item_program->save_parameters, item_program->write_report);
}

// Any answer other than 1 leaves the test running.
void end_item_test_on_request() {
  if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) end_item_test();
}

void item_handle_key(int key) {
  const ItemFamilyProgram& p = *item_program;
  const bool menu = focus_mode == FOCUS_MENU;
  switch (key) {
    case KEY_ENTER:
      if (menu)
        item_activate_menu_item();
      else
        edit_focused_field();
      break;
    case KEY_ESC:
      // Esc works in steps: from a field it goes back to the menu item of the current page, and
      // only from the menu does it ask to end a running test or, when idle, to leave the program.
      if (!menu) {
        focus_menu_item(current_page);
      } else if (test_running) {
        end_item_test_on_request();
      } else {
        item_ask_leave();
      }
      break;
    case KEY_F1:
      if (!test_running) show_help();
      break;
    case KEY_F9:
      if (!test_running) start_test();
      break;
    case KEY_F10:
      // The tests run from left to right, so the question appears only when no test runs and
      // results are still unsaved.
      if (!test_running && results_unsaved &&
          ask_yes_no("结果存盘", "确认：将当前的试验结果存盘 ?", 1) == 1 && p.write_report)
        p.write_report();
      break;
    case KEY_UP:
      if (menu)
        step_shown_item(-1);
      else
        move_field_focus(MOVE_UP);
      break;
    case KEY_DOWN:
      if (menu)
        step_shown_item(1);
      else
        move_field_focus(MOVE_DOWN);
      break;
    case KEY_LEFT:
      if (menu)
        move_menu_focus(-1, item_page_count());
      else
        move_field_focus(MOVE_LEFT);
      break;
    case KEY_RIGHT:
      if (menu)
        move_menu_focus(1, item_page_count());
      else
        move_field_focus(MOVE_RIGHT);
      break;
    case KEY_PGUP: previous_page(); break;
    case KEY_PGDN:
      if (program_hooks.next_page) program_hooks.next_page();
      break;
    default: break;
  }
}

void item_activate_menu_item() {
  const ItemFamilyProgram& p = *item_program;
  const int16_t pages = item_page_count();
  const int16_t item = focus_column;
  if (item >= 1 && item <= pages) {
    open_page_from_menu(item);
    return;
  }
  // The four actions follow directly after the pages. With seven pages, item 8 lists results, 9
  // views the report, 10 starts a test and 11 ends the test or leaves.
  switch (item - pages) {
    case 1:
      if (completed_items > 0) {
        RunSettingsInUse run_settings;   // the items and settings the results were taken with
        if (p.show_results) p.show_results(1);
      } else
        show_hint(p.no_results_hint);
      break;
    case 2:
      if (!test_running && p.view_report) p.view_report();
      break;
    case 3:
      if (!test_running) start_test();
      break;
    case 4:
      if (test_running)
        end_item_test_on_request();
      else
        item_ask_leave();
      break;
    default: break;
  }
}

// The first contact in three-phase mode wins and the other two are switched off, whatever their
// mode. If contacts 1 and 2 are both three-phase, contact 1 stays and contact 2 goes off. Without
// a three-phase contact nothing changes. The result is true only if a mode was really altered.
bool keep_one_three_phase_contact(ContactSettings& contacts) {
  int three = -1;
  for (int p = 0; p < 3; ++p)
    if (contacts.contact_mode[size_t(p)] == CONTACT_THREE_PHASE && three < 0) three = p;
  bool changed = false;
  if (three >= 0)
    for (int p = 0; p < 3; ++p)
      if (p != three && contacts.contact_mode[size_t(p)] != CONTACT_OFF) {
        contacts.contact_mode[size_t(p)] = CONTACT_OFF;
        changed = true;
      }
  return changed;
}

void item_start_main_loop() {
  keep_with_run(item_settings);
  keep_with_run(test_items);
  keep_with_run(item_count);
  // Set before the screen is drawn, because the item panel shows the item numbered here.
  shown_item = 1;
  completed_items = 0;
  clear_start_up_state();
  if (item_program->update_input_enables) item_program->update_input_enables();
  compute_tick_period_ms();
  if (program_hooks.draw_screen) program_hooks.draw_screen();

  focus_mode = FOCUS_MENU;
  focus_row = 1;
  focus_column = 1;
  place_menu_focus();
  tell_parameter_fallbacks();
  item_run_main_loop(item_handle_key);
}
