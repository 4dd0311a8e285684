// qa-seq: start-up, the main loop, the main screen, the twelve-item menu bar and the
// mouse hit tests.
#include <cstring>

#include "seq.h"

namespace {

// Item n is drawn with entry n - 1, and its place decides what it does in seq_activate_menu_item:
// 1 to 8 open the setting pages, 9 is the preview, 10 the report, 11 the test start and 12 stops
// or leaves. Labels can't be reordered without changing that function too.
const char* const menu_labels[12] = {
    "起始态", "状态①", "状态②", "状态③", "状态④",   "状态⑤",
    "结束态", " 模型", " 预览", " 报告", "试验 F9", "退出ESC",
};

constexpr float VERSION = 5.7f;

// Kept between passes: main_loop_pass hands both by address to the pointer tracking each time,
// after seq_main has passed them to home_menu_focus_and_pointer.
int remembered_x = 0, remembered_y = 0;

// Drawing, focus and hit test all take their rectangle from here, so they stay in step. Items 1 to
// 10 stand 50 pixels apart (item 1 spans x 5 to 52, item 10 spans 455 to 502); the last two are
// wider, 510 to 570 and 575 to 635.
Rect menu_rect(int item) {
  if (item >= 1 && item <= 10)
    return Rect{int16_t(50 * item - 45), MENU_Y1, int16_t(50 * item + 2), MENU_Y2};
  const int j = item - 11;
  return Rect{int16_t(510 + 65 * j), MENU_Y1, int16_t(570 + 65 * j), MENU_Y2};
}

void hide_focus() { unhighlight_rect(&focus_rect); }
void show_focus() { highlight_rect(&focus_rect); }

// Wraps within six rows: down from row 6 gives row 1, at y 68 to 87. The old highlight has to go
// before focus_rect changes, because hide_focus finds it through that rectangle. The x range stays
// as it is.
void panel_row_move(int delta) {
  hide_focus();
  focus_row = int16_t(focus_row + delta);
  if (focus_row < 1) focus_row = 6;
  if (focus_row > 6) focus_row = 1;
  focus_rect.y1 = int16_t(44 + 24 * focus_row);
  focus_rect.y2 = int16_t(focus_rect.y1 + 19);
  show_focus();
}

// Stops at pages 1 and 8 instead of wrapping, and redraws nothing when the page stays the same.
// The focus is taken off before the redraw and put back on the same rectangle.
void panel_page_step(int delta) {
  int16_t page = int16_t(current_page + delta);
  if (page < 1) page = 1;
  if (page > 8) page = 8;
  if (page == current_page) return;
  current_page = page;
  hide_focus();
  seq_draw_page();
  show_focus();
}

void handle_key(int key) {
  const int mode = focus_mode;
  switch (key) {
    case KEY_TAB:
      if (!test_running) enter_panel_focus();
      break;
    case KEY_ENTER:
      if (mode == FOCUS_MENU) {
        seq_activate_menu_item();
      } else {
        edit_focused_field();
      }
      break;
    case KEY_ESC:
      // Esc goes back one level at a time: from a field or the panel it only returns to the menu
      // item of the current page. Stopping a test or leaving therefore needs the focus in the menu
      // first.
      if (mode != FOCUS_MENU) {
        focus_menu_item(current_page);
      } else if (test_running) {
        if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) seq_end_test();
      } else {
        seq_ask_leave();
      }
      break;
    case KEY_F1:
      if (!test_running) show_help();
      break;
    case KEY_F8:
      if (!test_running) seq_preview_choice();
      break;
    case KEY_F9:
      if (!test_running) seq_start_test();
      break;
    case KEY_F10:
      if (!test_running && results_unsaved &&
          ask_yes_no("结果存盘", "确认：将当前的试验结果存盘 ?", 1) == 1)
        seq_save_results();
      break;
    case KEY_UP:
      if (mode == FOCUS_FIELD)
        move_field_focus(MOVE_UP);
      else if (mode == FOCUS_PANEL)
        panel_row_move(-1);
      break;
    case KEY_DOWN:
      if (mode == FOCUS_FIELD)
        move_field_focus(MOVE_DOWN);
      else if (mode == FOCUS_PANEL)
        panel_row_move(1);
      break;
    case KEY_LEFT:
      if (mode == FOCUS_FIELD)
        move_field_focus(MOVE_LEFT);
      else if (mode == FOCUS_MENU)
        move_menu_focus(-1, 0);   // the focus only: Enter opens a page
      else
        move_panel_column_of_seven(-1);   // the same three columns
      break;
    case KEY_RIGHT:
      if (mode == FOCUS_FIELD)
        move_field_focus(MOVE_RIGHT);
      else if (mode == FOCUS_MENU)
        move_menu_focus(1, 0);
      else
        move_panel_column_of_seven(1);
      break;
    case KEY_PGUP:
      if (mode == FOCUS_PANEL)
        panel_page_step(-1);
      else
        previous_page();
      break;
    case KEY_PGDN:
      if (mode == FOCUS_PANEL)
        panel_page_step(1);
      else
        seq_next_page();
      break;
    default: break;
  }
}

// The foreground scans the inputs only while no test runs; during a run the timer routine logs
// them. The key loop tests quit_requested before each key, so keys typed after a confirmed exit
// are not handled.
void main_loop_pass() {
  update_clock();
  if (!test_running) seq_scan_inputs();
  redraw_changed_input_lamps();
  seq_redraw_changed_outputs();
  follow_pointer_and_clicks(&remembered_x, &remembered_y);
  while (!quit_requested && key_waiting()) handle_key(read_key_code());
}

}   // namespace

void seq_ask_leave() {
  if (ask_yes_no("退出程序", "确认是否退出程序？", 1) != 1) return;
  // A failed or cancelled save keeps the program open, so nothing is lost unnoticed.
  if (!offer_unsaved_results(seq_save_results)) return;
  // The file is written only after a yes, and only a failed write keeps the program open.
  // Answering no still leaves, with the changed settings unsaved.
  if (params_changed && ask_yes_no("参数保存", "是否保存当前参数设置？", 1) == 1 &&
      !seq_save_parameters())
    return;
  quit_requested = 1;
}

void seq_preview_choice() {
  static const char* const rows[2] = {" 状态预览", " 图形预览"};
  const int c = pick_from_list(430, 330, 550, 2, rows, 0, 0, " 预览选项");
  if (c == 0)
    seq_preview_window();
  else if (c == 1)
    seq_graphic_preview();
}

// Stepping past either end wraps, 13 to 1 and 0 to 12. The corrected value is stored back in
// focus_column, which seq_activate_menu_item reads.
void seq_place_menu_focus() {
  if (focus_column > 12) focus_column = 1;
  if (focus_column < 1) focus_column = 12;
  focus_rect = menu_rect(focus_column);
  highlight_rect(&focus_rect);
}

// Pages can be opened during a test, while preview, report and start are ignored then. Item 12
// asks to stop a running test and otherwise asks to leave.
void seq_activate_menu_item() {
  const int item = focus_column;
  if (item >= 1 && item <= 8) {
    open_page_from_menu(int16_t(item));
  } else if (item == 9) {
    if (!test_running) seq_preview_choice();
  } else if (item == 10) {
    if (!test_running) {
      static const char* const rows[2] = {" 文本方式", " 图形方式"};
      const int c = pick_from_list(415, 330, 565, 2, rows, 0, 0, " 报告显示方式");
      if (c == 1)
        seq_view_waveform();
      else if (c == 0)
        seq_view_report();
    }
  } else if (item == 11) {
    if (!test_running) seq_start_test();
  } else if (item == 12) {
    if (test_running) {
      if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) seq_end_test();
    } else {
      seq_ask_leave();
    }
  }
}

void seq_next_page() { next_setting_page(8, seq_place_menu_focus); }

// With act 0 this only reports whether the pointer is on a button; otherwise it also moves the
// focus there. Edges count as hits, but the gaps between buttons do not, such as x 53 and 54 after
// item 1.
int16_t seq_hit_menu_button(int16_t act) {
  if (pointer_y < MENU_Y1 || pointer_y > MENU_Y2) return 0;
  for (int item = 1; item <= 12; ++item) {
    const Rect r = menu_rect(item);
    if (pointer_x < r.x1 || pointer_x > r.x2) continue;
    if (act) focus_menu_item(int16_t(item));
    return 1;
  }
  return 0;
}

int16_t seq_hit_page_field(int16_t act) {
  // Indexed by page number; entry 0 is a filler, since page 0 is refused below.
  static const int16_t rows_of_page[9] = {0, 8, 12, 12, 12, 12, 12, 7, 6};
  const int16_t page = current_page;
  if (page < 1 || page > 8) return 0;
  for (int16_t i = 0; i < rows_of_page[page]; ++i) {
    // Rows are 24 pixels apart but 20 high: y 82 is still row 1, 83 to 86 hit nothing, and 87
    // starts row 2.
    const int y1 = 63 + 24 * i, y2 = 82 + 24 * i;
    if (pointer_y < y1 || pointer_y > y2) continue;
    const int16_t row = int16_t(i + 1);
    // On pages 1 and 7, rows 1 to 3 and 7 have a second column reaching x 286. Being tested first,
    // it also takes x 201 to 286, so x 250 gives column 2 there.
    const bool wide = (page == 1 || page == 7) && (i <= 2 || i == 6);
    int16_t column = 0;
    if (pointer_x >= 11 && pointer_x <= 91)
      column = 1;
    else if (pointer_x >= 101 && pointer_x <= (wide ? 286 : 186))
      column = 2;
    else if (pointer_x >= 201 && pointer_x <= 286 && seq_has_column3(page, row))
      column = 3;
    if (column == 0) return 0;
    if (act) {
      focus_row = row;
      focus_column = column;
      focus_mode = FOCUS_FIELD;
      // Still clears the old place, because it works from focus_rect and not from the row and
      // column just set. It must come before the new focus is placed.
      hide_focus();
      seq_place_field_focus(row, column, page);
    }
    return 1;
  }
  return 0;
}

bool seq_over_running_lamp(int x, int y) {
  return x >= RUNNING_LAMP_X1 && x <= RUNNING_LAMP_X2 && y >= lamp_layout.running_y &&
         y <= lamp_layout.running_y + RUNNING_LAMP_HEIGHT;
}

// The running lamp works as a switch: a click starts a test when idle and asks to stop one that
// runs. The Tab area repeats the coordinates of the button drawn in seq_draw_screen, so change
// both together.
int16_t seq_hit_panel_button(int16_t act) {
  const int x = pointer_x, y = pointer_y;
  const bool tab = x >= 550 && x <= 630 && y >= 242 && y <= 261;
  const bool lamp = seq_over_running_lamp(x, y);
  if (!tab && !lamp) return 0;
  if (!act) return 1;
  if (tab) {
    if (!test_running) enter_panel_focus();
  } else if (!test_running) {
    seq_start_test();
  } else if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1) {
    seq_end_test();
  }
  return 0;
}

// Backgrounds go first, since a later fill would cover the text and buttons. Neighbouring bands
// share rows 400 and 420, where the later fill wins. The pointer is hidden while drawing and comes
// back only if it was shown before.
void seq_draw_screen() {
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  fill_rect(0, 0, 639, 24, 3);
  fill_rect(0, 25, 639, 25, 15);
  const char* title = "ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  状态序列";
  draw_text(10, 7, 0, 0, title, TEXT_NORMAL);
  draw_text(11, 8, 0, 15, title, TEXT_NORMAL);
  char version[16];
  // Two decimals, so 5.7 appears as V5.70.
  std::snprintf(version, sizeof version, " V%.2f", double(VERSION));
  draw_text(580, 7, 0, 0, version, TEXT_NORMAL);
  draw_text(581, 8, 0, 15, version, TEXT_NORMAL);

  fill_rect(0, 26, 639, 400, 7);
  fill_rect(0, 400, 639, 420, 11);
  fill_rect(0, 420, 639, 455, 3);
  fill_rect(0, 456, 639, 479, 0);
  char limits[32];
  std::snprintf(limits, sizeof limits, "--%dV;%dA", int(SEQ_VOLTAGE_LIMIT), int(SEQ_CURRENT_LIMIT));
  draw_text(55, 470, 2, 4, limits, TEXT_SMALL);

  for (int item = 1; item <= 12; ++item) {
    const Rect r = menu_rect(item);
    draw_button(r.x1, r.y1, r.x2, r.y2, 11, menu_labels[item - 1], 1);
  }
  seq_draw_page();
  draw_button(550, 242, 630, 261, 11, " 修改 Tab", 1);
  seq_draw_input_lamps();
  seq_show_outputs();
  draw_running_lamp();
  redraw_status_clock();
  if (was_shown) show_pointer();
}

// The designated initialisers must keep the order in which the structure declares its members.
const ProgramDescription seq_program = {
    .hooks = {.main = seq_main,
              .draw_screen = seq_draw_screen,
              .draw_page = seq_draw_page,
              .place_menu_focus = seq_place_menu_focus,
              .activate_menu_item = seq_activate_menu_item,
              .next_page = seq_next_page,
              .adjust_field_move = seq_adjust_field_move,
              .page_row_count = seq_page_row_count,
              .page_column_count = seq_page_column_count,
              .place_field_focus = seq_place_field_focus,
              .edit_field = seq_edit_field,
              .hit_page_field = seq_hit_page_field,
              .hit_menu_button = seq_hit_menu_button,
              .hit_panel_button = seq_hit_panel_button,
              .hit_panel_cell = hit_panel_cell_of_six,
              .timer_isr = seq_timer_isr},
    .help_file = "HELP\\qa-seq.hlp",
    .lamps = {.x = 345,
              .y_upper = 260,
              .y_lower = 285,
              .output_x = 345,
              .output_y = 310,
              .running_y = 285},
};

int seq_main(int, char**) {
  install_program(seq_program);
  // Without a test set there is nothing to run.
  open_test_set_and_screen(EXIT_NO_LPT);

  // Settings that are not all in the file (a first start, a short or damaged file) are
  // offered for saving on leaving.
  params_changed = seq_load_parameters() ? 0 : 1;
  state_entry_times.fill(0.0f);
  // Entry 0 is the state at the start, at time 0. The 120 change entries get -1000 instead, so an
  // empty one differs from the start entry.
  for (auto& track : seq_input_tracks) {
    track[0] = InputChange{0, 0.0f};
    for (int e = 1; e < SEQ_TRACK_ENTRIES; ++e) track[size_t(e)] = InputChange{0, -1000.0f};
  }
  clear_start_up_state();   // qa-seq takes no input snapshot: it stays all 0
  results_unsaved = 0;
  input_enables.fill(1);
  // Needs the loaded settings. Lamp copies start equal to the outputs, so the first loop pass
  // finds no difference to redraw.
  for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k) {
    seq_output_states[size_t(k)] = state_sequence.states[SEQ_INITIAL].outputs[size_t(k)].state;
    shown_output_states[size_t(k)] = seq_output_states[size_t(k)];
  }
  compute_tick_period_ms();

  seq_draw_screen();
  home_menu_focus_and_pointer(&remembered_x, &remembered_y);
  tell_parameter_fallbacks();

  while (!quit_requested) main_loop_pass();

  close_graphics();
  return 0;
}
