// qa-sat: the six parameter pages (the fault pages, the contacts, the model and the
// serial port with the GPS time synchronisation and the trigger time), the results page,
// their focus geometry, the field editors and the hit tests.
#include <cmath>
#include <cstdio>

#include "pc/pc.h"
#include "sat.h"

namespace {

// ---- rows of pages 1 to 5 --------------------------------------------------------------------

// Page 4: the contacts, the names of a, b, c, r, the output.
std::array<FaultPageRow, 10> contact_page() {
  // The order here is the row order on the page. The ten rows must agree with the entry for page 4
  // in sat_page_row_count, because the focus moves by that count while drawing and editing go
  // through this table.
  const auto k = fault_contact_rows();
  const auto out = fault_output_rows(0);
  return {{
      k[0],
      k[1],
      k[2],
      k[3],
      fault_name_row(" 开入接点ａ", 0),
      fault_name_row(" 开入接点ｂ", 1),
      fault_name_row(" 开入接点ｃ", 2),
      fault_name_row(" 开入接点ｒ", 3),
      out[0],
      out[1],
  }};
}

// The model page without Ux: the first six rows of the family's.
const FaultPages& pages() {
  // These arrays are static because the page table keeps a view into page5 rather than a copy; an
  // ordinary local would be gone after the first call.
  static const std::array<FaultPageRow, 10> page2 = fault_page2_rows(fault_row_always);
  static const std::array<FaultPageRow, 10> page4 = contact_page();
  static const std::array<FaultPageRow, 8> page5 = fault_model_rows("%8.3f ", FAULT_EFFECT_NONE);
  // Entry 0 is empty so that a page number indexes the table directly. Page 6 has no entry, since
  // the serial port page draws and edits its own rows.
  static const FaultPages p{
      .pages = {{{},
                 fault_page1_rows(),
                 page2,
                 fault_page3_rows(),
                 page4,
                 std::span<const FaultPageRow>(page5).first(6)}},
  };
  return p;
}

// ---- page 6: serial port, time synchronisation, trigger time ---------------------------------

const char* const port_names[2] = {" ＣＯＭ１", " ＣＯＭ２"};
// The position in each of these lists is the value kept in the settings: baud 1 means 4800,
// data_bits 0 means eight bits. Reordering a list would change the meaning of parameter files
// already saved.
const char* const baud_names[BAUD_CHOICES] = {" ９６００", " ４８００", " ２４００", " １２００",
                                              "   ６００", "   ３００", "   １５０", "   １１０"};
const char* const parity_names[PARITY_CHOICES] = {" 无校验", " 奇校验", " 偶校验"};
const char* const stop_names[2] = {" １", " ２"};
const char* const data_names[2] = {" ８", " ７"};
const char* const gps_labels[7] = {" 串口位置", " 波特率",     " 校验方式", " 停止位",
                                   " 数据位",   " ＧＰＳ对时", " 故障触发"};

// An index outside the list gives an empty text, so a bad setting shows as a blank field instead
// of reading past the array.
const char* choice_name(const char* const* names, int count, int16_t v) {
  return v >= 0 && v < count ? names[v] : "";
}

void draw_gps_value(int16_t row) {
  const SerialPortSettings& g = gps_serial_settings;
  switch (row) {
    case 1: draw_row_field(row, 101, 286, choice_name(port_names, 2, g.port), 0); break;
    case 2: draw_row_field(row, 101, 286, choice_name(baud_names, BAUD_CHOICES, g.baud), 0); break;
    case 3:
      draw_row_field(row, 101, 286, choice_name(parity_names, PARITY_CHOICES, g.parity), 0);
      break;
    case 4: draw_row_field(row, 101, 286, choice_name(stop_names, 2, g.stop_bits), 0); break;
    case 5: draw_row_field(row, 101, 286, choice_name(data_names, 2, g.data_bits), 0); break;
    case 6:
      // Any state other than synchronised or failed is shown as not yet synchronised, so the page
      // claims a set clock only after a successful sync.
      if (gps_sync_state == GPS_SYNCED)
        draw_row_field(row, 101, 286, " 已经对时...", 0);
      else if (gps_sync_state == GPS_SYNC_FAILED)
        draw_row_field(row, 101, 286, " 对时失败...", 4);
      else
        draw_row_field(row, 101, 286, " 未经对时 !", 4);
      break;
    case 7: sat_draw_trigger_fields(); break;
    default: break;
  }
}

void draw_gps_page() {
  for (int16_t row = 1; row <= 7; ++row) {
    draw_row_label(row, gps_labels[row - 1], true);
    draw_gps_value(row);
  }
  // The two unit signs stand in the gaps to the right of the hour box (101 to 166) and the minute
  // box (201 to 266). Repainting the boxes leaves them alone, so they are drawn once with the
  // page.
  const int y = page_row_y(7) + 3;
  draw_text(170, y, 0, 0, "时", TEXT_NORMAL);
  draw_text(270, y, 0, 0, "分", TEXT_NORMAL);
}

// Column 1 is the row label and asks for the hour and then the minute; column 2 asks for the hour
// alone and column 3 for the minute alone.
void edit_trigger_field(int16_t column) {
  if (gps_sync_state != GPS_SYNCED) {
    beep(0);
    show_hint("提示：请首先进行ＧＰＳ对时！");
    return;
  }
  const int y1 = page_row_y(7);
  const TriggerTime before = trigger_time;
  TriggerTime typed = trigger_time;
  if (column == 1 || column == 2) {
    // The test for a finite number comes before the conversion to int, which is undefined for NaN
    // or infinity; in that case the old hour stays. A fraction is cut off, so 8.7 becomes 8.
    const float v = edit_number(101, y1, 166, y1 + 18, 8, float(typed.hour), 23.0f, 0.0f);
    typed.hour = int16_t(std::isfinite(v) ? int(v) : typed.hour);
  }
  if (column == 1 || column == 3) {
    const float v = edit_number(201, y1, 266, y1 + 18, 8, float(typed.minute), 59.0f, 0.0f);
    typed.minute = int16_t(std::isfinite(v) ? int(v) : typed.minute);
  }
  // A trigger time is taken as typed or refused with the reason; the keeper would
  // otherwise replace one it cannot tell from a time already gone by.
  trigger_time = typed;
  // The check reads the global trigger time, so the typed one has to be stored first and taken
  // back on refusal. With the clock at 08:00 and the trigger at 08:02, typing hour 20 gives 20:02,
  // which is refused, and 08:02 returns.
  if (!trigger_time_valid()) {
    trigger_time = before;
    beep(0);
    show_hint("提示：故障触发时刻设置有误，应大于当前时间至少２～３分钟，且在１２小时以内！");
  }
  sat_draw_trigger_fields();
}

// Rows 1 to 5 change a port setting and go on to the common end, which redraws the row and
// withdraws the synchronisation. Rows 6 and 7 return early, because they must keep the state they
// have just set or relied on.
void edit_gps_field(int16_t row, int16_t column) {
  SerialPortSettings& g = gps_serial_settings;
  switch (row) {
    case 1: g.port = g.port ? 0 : 1; break;
    case 2: {
      const int v =
          pick_from_list(250, 50, 400, BAUD_CHOICES, baud_names, 0, g.baud, "  波特率选择");
      if (v >= 0 && v < BAUD_CHOICES) g.baud = int16_t(v);
      break;
    }
    case 3: {
      const int v =
          pick_from_list(250, 50, 400, PARITY_CHOICES, parity_names, 0, g.parity, "  校验方式选择");
      if (v >= 0 && v < PARITY_CHOICES) g.parity = int16_t(v);
      break;
    }
    case 4: g.stop_bits = g.stop_bits ? 0 : 1; break;
    case 5: g.data_bits = g.data_bits ? 0 : 1; break;
    case 6:
      if (sat_sync_time() == 1) {
        gps_sync_state = GPS_SYNCED;
        draw_gps_value(6);
        // The default trigger time is reckoned from the clock, so it can be set only after the
        // sync has succeeded. A failed sync leaves the trigger time as it was.
        default_trigger_time();
        sat_draw_trigger_fields();
      } else {
        gps_sync_state = GPS_SYNC_FAILED;
        draw_gps_value(6);
        beep(0);
      }
      return;
    case 7: edit_trigger_field(column); return;
    default: return;
  }
  draw_gps_value(row);
  // The clock was set through the old port settings: the page says so at once.
  gps_sync_state = GPS_NOT_SYNCED;
  draw_gps_value(6);
}

// ---- page 7: results ----------------------------------------------------------------------------

void draw_results_page() {
  const auto& r = trip_results.times;
  static const char* const labels[11] = {
      " 跳  Ａ",   " 跳  Ｂ",   " 跳  Ｃ",   " 重  合",   " 永  跳",   "   永跳Ａ",
      "   永跳Ｂ", "   永跳Ｃ", "       ａ", "       ｂ", "       ｃ",
  };
  // The values run parallel to the labels above: entry k of one belongs to entry k of the other,
  // so a row must be added or moved in both.
  const float values[11] = {
      r[RESULT_TRIP_A],    r[RESULT_TRIP_B],   r[RESULT_TRIP_C],   r[RESULT_RECLOSE],
      r[RESULT_PERMANENT], r[RESULT_SECOND_A], r[RESULT_SECOND_B], r[RESULT_SECOND_C],
      r[RESULT_INPUT_A],   r[RESULT_INPUT_B],  r[RESULT_INPUT_C],
  };
  draw_scheme_result_rows(labels, values, 11, 6, 8);
}

// Columns of a row of a page.
int16_t page_columns(int16_t page, int16_t row) {
  // Column 1 is the label and the others are value fields, so a count of 3 marks a row with two
  // values, such as hour and minute in row 7 of page 6. Focus moves and hit tests both depend on
  // these counts.
  switch (page) {
    case 1: return row == 1 || row == 7 ? 3 : 2;
    case 3: return row == 2 || row == 7 ? 3 : 2;
    case 5: return row == 4 || row == 5 || row == 6 ? 3 : 2;
    case 6: return row == 7 ? 3 : 2;
    case 2:
    case 4: return 2;
    default: return 1;
  }
}

// The edges for page 6 must match those used in draw_gps_value and sat_draw_trigger_fields, or the
// highlight will miss the box. Row 7 has a narrow column 2 ending at 166 to leave room for the
// minute; column 3 is meaningful for that row only.
Rect field_rect(int16_t page, int16_t row, int16_t column) {
  if (page != 6) return page_field_rect(page, row, column);
  const int16_t y1 = int16_t(page_row_y(row));
  if (column == 2) return Rect{101, y1, int16_t(row == 7 ? 166 : 286), int16_t(y1 + 19)};
  if (column == 3) return Rect{201, y1, 266, int16_t(y1 + 19)};
  return Rect{11, y1, 91, int16_t(y1 + 19)};
}

}   // namespace

// Paints without looking at the current page, so page 6 must be on the screen when it is called.
void sat_draw_trigger_fields() {
  char text[16];
  const int y1 = page_row_y(7);
  std::snprintf(text, sizeof text, "%6d", trigger_time.hour);
  draw_value_field(101, y1, 166, y1 + 19, text, 4);
  std::snprintf(text, sizeof text, "%6d", trigger_time.minute);
  draw_value_field(201, y1, 266, y1 + 19, text, 4);
}

int16_t sat_page_row_count() {
  static const int16_t counts[8] = {1, 7, 10, 7, 10, 6, 7, 8};
  return current_page >= 1 && current_page <= 7 ? counts[current_page] : 1;
}

int16_t sat_page_column_count() { return page_columns(current_page, focus_row); }

// Corrects a focus that stands in column 3 of a row without one. Moving down on page 3 from row 2
// to row 3, it steps on through 4, 5 and 6 and stops at row 7, the next row with three columns;
// moving up from there it returns to row 2.
void sat_adjust_field_move(int16_t direction) {
  const int16_t page = current_page;
  if (page != 1 && page != 3 && page != 5 && page != 6) return;
  const int16_t rows = sat_page_row_count();
  if ((direction == MOVE_UP || direction == MOVE_DOWN) && focus_column == 3) {
    // The bound on n ends the search after one round of the page, even if no row had a third
    // column.
    for (int n = 0; n < rows && page_columns(page, focus_row) < 3; ++n) {
      if (direction == MOVE_UP)
        focus_row = int16_t(focus_row <= 1 ? rows : focus_row - 1);
      else
        focus_row = int16_t(focus_row >= rows ? 1 : focus_row + 1);
    }
  }
  if (focus_column == 3 && page_columns(page, focus_row) < 3)
    focus_column = direction == MOVE_RIGHT ? 1 : 2;
}

// Overwrites focus_rect, so the highlight at the old place has to be removed before this call;
// afterwards its position is lost.
void sat_place_field_focus(int16_t row, int16_t column, int16_t page) {
  focus_rect = field_rect(page, row, column);
  highlight_rect(&focus_rect);
}

void sat_draw_page() {
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const int16_t page = current_page;
  // The panels differ in height, so the whole area is cleared first; otherwise the foot of a tall
  // page (350) would remain below a short one (233).
  fill_rect(3, 31, 297, 392, 7);
  static const char* const titles[8] = {
      "",
      "    同步对调 -- 故障设置①       ( 1/ 6 )",
      "    同步对调 -- 故障设置②       ( 2/ 6 )",
      "    同步对调 -- 故障转换         ( 3/ 6 )",
      "   ＧＰＳ同步对调 -- 开关量定义  ( 4/ 6 )",
      "   ＧＰＳ同步对调 -- 计算模型    ( 5/ 6 )",
      "   ＧＰＳ同步对调 -- 通讯设置    ( 6/ 6 )",
      "    ＧＰＳ 同 步 试 验 -- 试 验 结 果",
  };
  static const char* const hints[8] = {
      "",
      "提示：故障设置①中的参数设置一旦改变，故障转换的参数设置将随之改变！",
      "",
      "",
      "提示：开入接点带电位时，Ａ、Ｂ、Ｃ、Ｒ接跳、合闸压板，ＴＮ、ＲＮ（相互绝缘）接正电源！",
      "提示：阻抗特性为四边形时，一般作90°阻抗角试验，零序补偿系数 Kl＝Kx＋j 0 。",
      "",
      "",
  };
  static const int bottoms[8] = {233, 233, 350, 280, 305, 350, 233, 329};
  const int p = page >= 1 && page <= 7 ? page : 1;
  draw_titled_panel(5, 33, 295, bottoms[p], 9, 11, titles[p]);
  // Pages without a hint pass an empty text, which replaces the previous hint. A caller with a
  // message of its own must show it after drawing the page.
  show_hint(hints[p]);
  if (p == 7) {
    draw_results_page();
  } else if (p == 6) {
    draw_gps_page();
  } else {
    draw_fault_page_rows(pages(), int16_t(p));
  }
  if (was_shown) show_pointer();
}

int16_t sat_hit_page_field(int16_t act) {
  const int16_t page = current_page;
  if (page < 1 || page > 6) return 0;
  const int16_t rows = page == 6 ? 7 : int16_t(fault_page_rows(pages(), page));
  return hit_page_field_grid(page, rows, page_columns, field_rect, sat_place_field_focus, act);
}

void sat_edit_field() {
  // Set before any editor runs, so the parameters count as changed even if the operator leaves the
  // value as it was.
  params_changed = 1;
  if (focus_mode == FOCUS_PANEL) {
    sat_edit_state_cell();
    return;
  }
  const int16_t page = current_page, row = focus_row, column = focus_column;
  if (page == 6) {
    edit_gps_field(row, column);
    return;
  }
  edit_fault_page_field(pages(), page, row, column);
}

// ---- panel buttons -------------------------------------------------------------------------------

int16_t sat_hit_panel_button(int16_t act) {
  // With act 0 this only reports whether the pointer is over a button, returning 1 and changing
  // nothing. Otherwise it carries out the button's action and returns 0.
  const int x = pointer_x, y = pointer_y;
  auto inside = [x, y](int x1, int y1, int x2, int y2) {
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
  };
  // The four boxes start at x 345, 380, 415 and 450. They share one switch, so a click on any of
  // them turns the outputs on or off together.
  for (int k = 0; k < 4; ++k) {
    if (inside(345 + 35 * k, 330, 370 + 35 * k, 350)) {
      if (!act) return 1;
      outputs_on = outputs_on ? 0 : 1;
      show_outputs();
      return 0;
    }
  }
  if (inside(RUNNING_LAMP_X1, 305, RUNNING_LAMP_X2, 330)) {
    if (!act) return 1;
    if (!test_running)
      sat_start_test();
    else if (ask_yes_no("结束试验", "确认是否结束试验？", 1) == 1)
      sat_end_test();
    return 0;
  }
  const bool left = inside(310, 221, 355, 240);
  const bool right = inside(585, 221, 630, 240);
  if (left || right) {
    if (!act) return 1;
    step_panel_state(left ? -1 : 1);
    // The panel is repainted beneath the highlight, so the highlight is taken off first and put
    // back afterwards.
    unhighlight_rect(&focus_rect);
    sat_draw_state_panel();
    highlight_rect(&focus_rect);
    return 0;
  }
  if (inside(550, 242, 630, 261)) {
    if (!act) return 1;
    if (!test_running) enter_panel_focus();
    return 0;
  }
  return 0;
}
