// qa-rpl: the four pages (record file, channel mapping, waveforms, start mode), their
// focus cells and field editing, the menu bar and the hit tests the frame calls.
#include <cstdio>
#include <cstring>
#include <new>

#include "pc/pc.h"
#include "replay.h"

namespace {

// This is also the wrap limit of the menu focus and the last item that the menu hit test tries.
constexpr int MENU_ITEMS = 6;
const char* const menu_labels[MENU_ITEMS] = {"文件打开",  "通道设置", "ＵＩ波形",
                                             "试验设置 ", "试验 F9",  "退出ESC"};

Rect rect_of(int x1, int y1, int x2, int y2) {
  return Rect{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
}

// All four edges count as inside, so a click on the border of a cell hits it.
bool inside(const Rect& r, int x, int y) {
  return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
}

// ---- page 1: the record file ------------------------------------------------------------

const Rect OPEN_BUTTON = {515, 103, 595, 122};
// Characters of a file name field (300 pixels at 8 a character).
constexpr int NAME_FIELD_WIDTH = 36;

void draw_record_page() {
  draw_titled_panel(5, 33, 635, 340, 9, 3,
                    " 故障再现 ― ＣＯＭＴＲＡＤＥ格式录波文件选择              1/4");
  const ComtradeConfig& c = comtrade_config;
  // A long file name is shown shortened to the field.
  char name[64];
  draw_text(20, 93, 0, 0, "  录波文件名(配置):", TEXT_NORMAL);
  replay_short_name(c.cfg_name, NAME_FIELD_WIDTH, name, sizeof name);
  draw_value_field(185, 88, 485, 107, name, 0);
  draw_button(OPEN_BUTTON.x1, OPEN_BUTTON.y1, OPEN_BUTTON.x2, OPEN_BUTTON.y2, 11, " 打开文件", 1);
  draw_text(20, 123, 0, 0, "  录波文件名(数据):", TEXT_NORMAL);
  replay_short_name(c.dat_name, NAME_FIELD_WIDTH, name, sizeof name);
  draw_value_field(185, 118, 485, 137, name, 0);

  fill_rect(25, 162, 615, 330, 11);
  pc::gfx::set_color(8);
  {
    // The outline is drawn by a direct graphics call, so the pointer is taken off the screen
    // around it and put back only if it was there.
    const bool shown = pointer_shown != 0;
    if (shown) hide_pointer();
    pc::gfx::rectangle(25, 162, 615, 330);
    if (shown) show_pointer();
  }
  pc::gfx::set_color(15);
  char text[160];
  static const char* const labels[5] = {
      "          变电站名:", "      录波装置编号:", " 录波通道数(模拟量):", " 录波通道数(开关量):",
      "   总录波时间(毫秒):"};
  for (int i = 0; i < 5; ++i) {
    // Rows are 30 pixels apart: the first value field starts at 178 and the fifth at 178 + 30 * 4
    // = 298, ending at 317, still within the box that closes at 330.
    const int y = 178 + 30 * i;
    draw_text(20, y + 5, 0, 0, labels[i], TEXT_NORMAL);
    switch (i) {
      case 0: std::snprintf(text, sizeof text, "%.63s", c.station); break;
      case 1: std::snprintf(text, sizeof text, "%.63s", c.device_id); break;
      case 2: std::snprintf(text, sizeof text, "%d", int(c.analog_channels)); break;
      case 3: std::snprintf(text, sizeof text, "%d", int(c.digital_channels)); break;
      default: std::snprintf(text, sizeof text, "%.1f ms", double(record_end_ms)); break;
    }
    draw_value_field(185, y, 385, y + 19, text, 0);
  }
  if (record_state == RECORD_MEMORY_FAILED)
    replay_show_record_hint("提示：内存不足！");
  else if (record_state == RECORD_READ_FAILED)
    replay_show_record_hint("提示：录波文件打开失败！");
  else
    show_hint("提示：欲打开某录波文件，请首先将其相关的文件(*.cfg, *.dat)拷贝到当前目录下！");
}

// ---- page 4: the start mode -------------------------------------------------------------------

const char* const baud_names[BAUD_CHOICES] = {" ９６００", " ４８００", " ２４００", " １２００",
                                              "   ６００", "   ３００", "   １５０", "   １１０"};
const char* const parity_names[PARITY_CHOICES] = {" 无校验", " 奇校验", " 偶校验"};

// Row 1 starts at 83 and row 8 at 83 + 30 * 7 = 293.
int start_row_top(int row) { return 83 + 30 * (row - 1); }

// Drawing, focus frame, hit test and number entry all take their rectangles from here, so a cell
// moved here moves for all of them. Column 1 is the label button. Row 8 splits its value into an
// hour cell in column 2 and a minute cell in column 3; the other rows have one wide value cell.
Rect start_page_cell(int row, int column) {
  const int y = start_row_top(row);
  if (column == 1) return rect_of(15, y, 95, y + 19);
  if (row == 8) return column == 2 ? rect_of(105, y, 170, y + 19) : rect_of(205, y, 270, y + 19);
  return rect_of(105, y, 290, y + 19);
}

template <size_t N>
const char* name_of(const char* const (&names)[N], int16_t index) {
  // An index outside the list shows the first name. The sign is tested before the cast, since a
  // negative index would turn into a huge size_t.
  return index >= 0 && size_t(index) < N ? names[index] : names[0];
}

const char* sync_text() {
  switch (gps_sync_state) {
    case GPS_SYNCED: return " 已经对时...";
    case GPS_SYNC_FAILED: return " 对时失败...";
    default: return " 未经对时 !";
  }
}

void draw_start_value(int row, const char* text, int colour) {
  const Rect r = start_page_cell(row, 2);
  draw_value_field(r.x1, r.y1, r.x2, r.y2, text, colour);
}

void draw_start_row_value(int row) {
  const bool gps = start_mode == START_BY_GPS;
  const SerialPortSettings& s = gps_serial_settings;
  // Under key start the serial and GPS rows are drawn in colour 11, as edit_start_page ignores
  // them in that mode.
  const int colour = gps ? 0 : 11;
  switch (row) {
    case 1: draw_start_value(1, gps ? " ＧＰＳ启动" : " 按键启动", 0); break;
    case 2: draw_start_value(2, s.port == 1 ? " ＣＯＭ２" : " ＣＯＭ１", colour); break;
    case 3: draw_start_value(3, name_of(baud_names, s.baud), colour); break;
    case 4: draw_start_value(4, name_of(parity_names, s.parity), colour); break;
    case 5: draw_start_value(5, s.stop_bits == 1 ? " ２" : " １", colour); break;
    case 6: draw_start_value(6, s.data_bits == 1 ? " ７" : " ８", colour); break;
    case 7: {
      // With GPS start, the state is drawn in colour 4 until the clock has been synchronised, then
      // in 0.
      const int c = !gps ? 11 : (gps_sync_state == GPS_SYNCED ? 0 : 4);
      draw_start_value(7, sync_text(), c);
      break;
    }
    default: replay_draw_trigger_fields(); break;
  }
}

void draw_start_page() {
  draw_titled_panel(5, 33, 635, 340, 9, 3,
                    " 故障再现 ― 故障再现试验启动方式设置                      4/4");
  static const char* const labels[8] = {" 启动方式", " 串口位置", " 波特率",     " 校验方式",
                                        " 停止位",   " 数据位",   " ＧＰＳ对时", " 故障触发"};
  const bool gps = start_mode == START_BY_GPS;
  for (int row = 1; row <= 8; ++row) {
    const Rect b = start_page_cell(row, 1);
    // Row 1 is drawn with 1 in either mode because it is the one that switches the mode; the other
    // rows get 1 only under GPS start, when they can be edited.
    draw_button(b.x1, b.y1, b.x2, b.y2, 11, labels[row - 1], row == 1 || gps ? 1 : 0);
    draw_start_row_value(row);
  }
  show_hint("");
}

void edit_trigger_time(int column) {
  // A trigger time can be entered only after the clock has been set from the GPS receiver; until
  // then the operator gets a beep and a hint, and the time stays as it was.
  if (gps_sync_state != GPS_SYNCED) {
    beep(0);
    show_hint("提示：请首先进行ＧＰＳ对时！");
    return;
  }
  // The label button in column 1 asks for the hour and then the minute; column 2 asks for the hour
  // alone and column 3 for the minute alone.
  if (column == 1 || column == 2) {
    const Rect r = start_page_cell(8, 2);
    trigger_time.hour = int16_t(edit_number(r.x1, r.y1, r.x2, r.y2, 8, trigger_time.hour, 23, 0));
  }
  if (column == 1 || column == 3) {
    const Rect r = start_page_cell(8, 3);
    trigger_time.minute =
        int16_t(edit_number(r.x1, r.y1, r.x2, r.y2, 8, trigger_time.minute, 59, 0));
  }
  replay_draw_trigger_fields();
}

void edit_start_page() {
  SerialPortSettings& s = gps_serial_settings;
  if (focus_row == 1) {
    // The flip relies on the two start modes being 0 and 1. The whole page is drawn again because
    // the other rows change colour with the mode.
    start_mode = int16_t(1 - start_mode);
    replay_draw_page();
    return;
  }
  if (start_mode != START_BY_GPS) return;
  switch (focus_row) {
    case 2: s.port = int16_t(s.port == 1 ? 0 : 1); break;
    case 3: {
      // A stored value outside the list is replaced by 0 before it is used as the entry the list
      // opens on.
      const int c = s.baud >= 0 && s.baud < BAUD_CHOICES ? s.baud : 0;
      s.baud =
          int16_t(pick_from_list(250, 50, 400, BAUD_CHOICES, baud_names, 0, c, "  波特率选择"));
      break;
    }
    case 4: {
      const int c = s.parity >= 0 && s.parity < PARITY_CHOICES ? s.parity : 0;
      s.parity = int16_t(
          pick_from_list(250, 50, 400, PARITY_CHOICES, parity_names, 0, c, "  校验方式选择"));
      break;
    }
    case 5: s.stop_bits = int16_t(s.stop_bits == 1 ? 0 : 1); break;
    case 6: s.data_bits = int16_t(s.data_bits == 1 ? 0 : 1); break;
    case 7: {
      const int ok = replay_sync_time_from_gps();
      gps_sync_state = ok ? GPS_SYNCED : GPS_SYNC_FAILED;
      if (ok) {
        draw_start_value(7, " 已经对时...", 0);
        // The clock has just been set anew, so the trigger time is derived again from it and the
        // hour and minute cells are redrawn.
        default_trigger_time();
        replay_draw_trigger_fields();
      } else {
        draw_start_value(7, " 对时失败...", 4);
        beep(0);
      }
      // This returns rather than breaks, because the code after the switch would put the state
      // back to not synchronised. Row 8 returns for the same reason.
      return;
    }
    case 8: edit_trigger_time(focus_column); return;
    default: return;
  }
  // A serial setting changed: the clock must be set from the receiver again.
  draw_start_row_value(focus_row);
  gps_sync_state = GPS_NOT_SYNCED;
}

// The column count depends on the row: on page 2 the channel rows 1 to 7 have five cells and the
// ratio rows 8 and 9 have two; on page 4 only row 8 has three. It must agree with the cell
// functions, since the hit test walks the columns up to this count.
int16_t columns_of(int page, int row) {
  switch (page) {
    case 2: return row <= 7 ? 5 : 2;
    case 4: return row == 8 ? 3 : 2;
    default: return 1;
  }
}

int16_t rows_of(int page) {
  switch (page) {
    case 1: return 1;
    // Columns 3 to 5 exist only in the channel rows, so from there the page counts 7 rows; from
    // columns 1 and 2 the ratio rows can be reached too and it counts 9.
    case 2: return focus_column > 2 ? 7 : 9;
    case 3: return 6;
    default: return 8;
  }
}

}   // namespace

void replay_draw_trigger_fields() {
  const int colour = start_mode == START_BY_GPS ? 4 : 11;
  char text[16];
  const Rect h = start_page_cell(8, 2), m = start_page_cell(8, 3);
  std::snprintf(text, sizeof text, "%6d", int(trigger_time.hour));
  draw_value_field(h.x1, h.y1, h.x2, h.y2, text, colour);
  draw_text(h.x2 + 10, h.y1 + 3, 0, 0, "时", TEXT_NORMAL);
  std::snprintf(text, sizeof text, "%6d", int(trigger_time.minute));
  draw_value_field(m.x1, m.y1, m.x2, m.y2, text, colour);
  draw_text(m.x2 + 10, m.y1 + 3, 0, 0, "分", TEXT_NORMAL);
}

// ---- hooks -----------------------------------------------------------------------------------

Rect replay_menu_rect(int item) {
  // Items 1 to 4 stand side by side 65 pixels apart, item 1 from 5 to 65 and item 4 from 200 to
  // 260. Items 5 and 6 stand at the right edge, and any other number gets the rectangle of item 6.
  if (item >= 1 && item <= 4) return rect_of(5 + 65 * (item - 1), 428, 65 * item, 447);
  if (item == 5) return rect_of(510, 428, 570, 447);
  return rect_of(575, 428, 635, 447);
}

namespace {
// Set by each replay_draw_page and cleared by replay_edit_field before an edit, so that afterwards
// it tells whether the edit painted over the focus frame.
bool page_redrawn = false;
}

void replay_draw_page() {
  page_redrawn = true;
  fill_rect(5, 33, 635, 340, 7);
  switch (current_page) {
    case 1: draw_record_page(); break;
    case 2: replay_draw_mapping_page(); break;
    case 3: replay_draw_waveform_page(); break;
    default: draw_start_page(); break;
  }
}

void replay_place_menu_focus() {
  // The column is the menu item number here and wraps at both ends: 7 becomes 1 and 0 becomes 6.
  if (focus_column > MENU_ITEMS) focus_column = 1;
  if (focus_column < 1) focus_column = MENU_ITEMS;
  focus_rect = replay_menu_rect(focus_column);
  highlight_rect(&focus_rect);
}

void replay_ask_leave() {
  if (ask_yes_no("退出程序", "确认是否退出程序？", 1) == 1) quit_requested = 1;
}

void replay_activate_menu_item() {
  const int item = focus_column;
  // Items 1 to 4 carry the numbers of the pages they open, so the item is passed on as the page.
  if (item >= 1 && item <= 4) {
    open_page_from_menu(int16_t(item));
  } else if (item == 5) {
    replay_start();
  } else {
    replay_ask_leave();
  }
}

void replay_adjust_field_move(int16_t move) {
  const int page = current_page;
  if (move == MOVE_UP || move == MOVE_DOWN) {
    // Page 2 counts all 9 rows here, not the 7 that rows_of gives for columns 3 to 5, because the
    // move may already have landed on a ratio row that must be stepped over.
    const int total = page == 2 ? 9 : rows_of(page);
    // Rows too short for the current column are skipped in the direction of the move. With column
    // 3 on page 2, a move down onto row 8 goes on to 9, then wraps to row 1, which has five
    // columns. The guard ends the search after one round of the page.
    for (int guard = 0; guard < total && columns_of(page, focus_row) < focus_column; ++guard) {
      focus_row = int16_t(focus_row + (move == MOVE_UP ? -1 : 1));
      if (focus_row < 1) focus_row = int16_t(total);
      if (focus_row > total) focus_row = 1;
    }
  } else if (focus_column > columns_of(page, focus_row)) {
    // A sideways move beyond the end of the row wraps: to the last cell when moving left, to the
    // first otherwise.
    focus_column = move == MOVE_LEFT ? columns_of(page, focus_row) : int16_t(1);
  }
}

int16_t replay_page_row_count() { return rows_of(current_page); }
int16_t replay_page_column_count() { return columns_of(current_page, focus_row); }

// The rectangle is kept in the shared focus_rect, which later calls use to take the frame off
// again. Page 1 has a single cell and ignores row and column; page 3 uses the row alone.
void replay_place_field_focus(int16_t row, int16_t column, int16_t page) {
  switch (page) {
    case 1: focus_rect = OPEN_BUTTON; break;
    case 2: focus_rect = replay_mapping_cell(row, column); break;
    case 3: focus_rect = replay_waveform_cell(row); break;
    default: focus_rect = start_page_cell(row, column); break;
  }
  highlight_rect(&focus_rect);
}

int16_t replay_hit_page_field(int16_t act) {
  const int x = pointer_x, y = pointer_y;
  int hit_row = 0, hit_column = 0;
  switch (current_page) {
    case 1:
      if (inside(OPEN_BUTTON, x, y)) hit_row = hit_column = 1;
      break;
    case 2:
      // The outer loop stops as soon as a row has been found, since the break leaves only the
      // column loop.
      for (int row = 1; row <= 9 && !hit_row; ++row)
        for (int column = 1; column <= columns_of(2, row); ++column)
          if (inside(replay_mapping_cell(row, column), x, y)) {
            hit_row = row;
            hit_column = column;
            break;
          }
      break;
    case 3:
      for (int row = 1; row <= 6; ++row)
        if (inside(replay_waveform_cell(row), x, y)) {
          hit_row = row;
          hit_column = 1;
          break;
        }
      break;
    default:
      for (int row = 1; row <= 8 && !hit_row; ++row)
        for (int column = 1; column <= columns_of(4, row); ++column)
          if (inside(start_page_cell(row, column), x, y)) {
            hit_row = row;
            hit_column = column;
            break;
          }
      break;
  }
  if (!hit_row) return 0;
  // Hovering stops short of this block, so moving the mouse never shifts the focus. On a click the
  // old frame is removed while focus_rect still holds it, because placing the new focus overwrites
  // that rectangle.
  if (act == 1) {
    unhighlight_rect(&focus_rect);
    focus_mode = FOCUS_FIELD;
    focus_row = int16_t(hit_row);
    focus_column = int16_t(hit_column);
    replay_place_field_focus(focus_row, focus_column, current_page);
  }
  return 1;
}

int16_t replay_hit_menu_button(int16_t act) {
  // All menu buttons share the height from 428 to 447, so a pointer outside that band is turned
  // away without trying the items.
  if (pointer_y < 428 || pointer_y > 447) return 0;
  for (int item = 1; item <= MENU_ITEMS; ++item) {
    if (!inside(replay_menu_rect(item), pointer_x, pointer_y)) continue;
    if (act == 1) focus_menu_item(int16_t(item));
    return 1;
  }
  return 0;
}

void replay_open_record() {
  if (replay_browse_comtrade_files() == 1) {
    replay_parse_comtrade_cfg();
    // The data file is read only if the configuration file was parsed without error, and the
    // second test then covers the outcome of both steps.
    if (record_state == RECORD_OK) replay_import_comtrade_dat();
    if (record_state == RECORD_OK) {
      show_hint("提示：录波文件打开成功！");
      ask_yes_no("打开文件", "提示：录波文件打开成功！", 1);
    } else {
      replay_show_record_hint(record_state == RECORD_MEMORY_FAILED ? "提示：内存不足！"
                                                                   : "提示：录波文件打开失败！");
      ask_yes_no("打开文件", "提示：录波文件打开失败！", 1);
    }
  }
  // The page is drawn again even when the operator chose no file.
  replay_draw_page();
}

void replay_edit_field() {
  page_redrawn = false;
  switch (current_page) {
    case 1: replay_open_record(); break;
    case 2: replay_edit_mapping_field(); break;
    case 3: replay_edit_waveform_field(); break;
    default: edit_start_page(); break;
  }
  // A page drawn again lost the frame of a button in column 1, which the caller leaves
  // as it is; the others the caller frames again.
  if (page_redrawn && focus_mode == FOCUS_FIELD && focus_column == 1) highlight_rect(&focus_rect);
}

// ---- page 2: channel mapping --------------------------------------------------------------------

namespace {

constexpr int CANDIDATE_SIZE = 70;
const char* const output_labels[7] = {" 电压 Ua", "      Ub", "      Uc", "      Ux",
                                      " 电流 Ia", "      Ib", "      Ic"};
constexpr int MAP_X1[5] = {15, 105, 330, 405, 520};
constexpr int MAP_X2[5] = {95, 320, 395, 510, 625};

// Rows are 26 pixels apart: row 7 starts at 103 + 26 * 6 = 259, and the ratio rows at 285 and 311
// carry on the same step.
int mapping_row_top(int row) {
  if (row <= 7) return 103 + 26 * (row - 1);
  return row == 8 ? 285 : 311;
}

// Rows 1 to 4 are voltage slots 0 to 3 and rows 5 to 7 are current slots 0 to 2. The caller must
// keep to rows 1 to 7.
int16_t mapped_channel(int row) {
  if (row <= 4) return voltage_channel_map[size_t(row - 1)];
  return current_channel_map[size_t(row - 5)];
}

void draw_mapping_row(int row) {
  const int y = mapping_row_top(row);
  draw_button(MAP_X1[0], y, MAP_X2[0], y + 19, 11, output_labels[row - 1], 1);
  const int16_t ch = mapped_channel(row);
  char cells[4][80];
  // An output without a channel, stored as -1, shows a dot in each of its four cells. The range
  // test also keeps the index within comtrade_channels.
  if (ch < 0 || ch >= MAX_ANALOG_CHANNELS) {
    for (auto& c : cells) std::snprintf(c, sizeof c, ".");
  } else if (record_state != RECORD_OK) {
    // A record that could not be read has no channels to show, only what the reader
    // had reached when it stopped.
    for (auto& c : cells) c[0] = 0;
  } else {
    const ComtradeChannel& c = comtrade_channels[size_t(ch)];
    // The peaks are shown after division by the ratio, the same value that replay_check_ready
    // holds against the output limits. A recorded maximum of 1000 with a ratio of 10 is shown as
    // 100.00.
    const float ratio = row <= 4 ? pt_ratio : ct_ratio;
    const char* unit = row <= 4 ? "V" : "A";
    std::snprintf(cells[0], sizeof cells[0], "%s", c.name);
    std::snprintf(cells[1], sizeof cells[1], "%s", c.phase);
    std::snprintf(cells[2], sizeof cells[2], "%10.2f %s", double(c.max / ratio), unit);
    std::snprintf(cells[3], sizeof cells[3], "%10.2f %s", double(c.min / ratio), unit);
  }
  for (int k = 0; k < 4; ++k)
    draw_value_field(MAP_X1[k + 1], y, MAP_X2[k + 1], y + 19, cells[k], 0);
}

void draw_ratio_row(int row) {
  const int y = mapping_row_top(row);
  draw_button(15, y, 95, y + 19, 11, row == 8 ? " PT 变比" : " CT 变比", 1);
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", double(row == 8 ? pt_ratio : ct_ratio));
  draw_value_field(105, y, 320, y + 19, text, 0);
  draw_text(330, y + 3, 0, 0, row == 8 ? "/1.0 V" : "/1.0 A", TEXT_NORMAL);
}

// Three arrays with one common index: the text of an entry, the pointer to it for the list, and
// the channel it stands for. The structure frees nothing itself, so replay_assign_output_channel
// deletes all three on each way out after allocating them.
struct Candidates {
  char (*text)[CANDIDATE_SIZE];
  const char** list;
  int16_t* channel;
};

}   // namespace

Rect replay_mapping_cell(int row, int column) {
  const int y = mapping_row_top(row);
  // The ratio rows have only a label and one wide value cell, so any column other than 1 gives the
  // value cell.
  if (row >= 8) return column == 1 ? rect_of(15, y, 95, y + 19) : rect_of(105, y, 320, y + 19);
  const int k = column >= 1 && column <= 5 ? column - 1 : 0;
  return rect_of(MAP_X1[k], y, MAP_X2[k], y + 19);
}

void replay_draw_mapping_page() {
  draw_titled_panel(5, 33, 635, 340, 9, 3,
                    " 故障再现 ― ＶＯＲＮＡ系列测试仪输出通道设置              2/4");
  draw_text(20, 62, 0, 0, "   再 现", TEXT_NORMAL);
  draw_text(20, 80, 0, 0, "测试仪输出", TEXT_NORMAL);
  draw_text(140, 80, 0, 0, "录波通道编号及名称", TEXT_NORMAL);
  draw_text(345, 80, 0, 0, "相别", TEXT_NORMAL);
  draw_text(415, 80, 0, 0, "最大瞬时值", TEXT_NORMAL);
  draw_text(530, 80, 0, 0, "最小瞬时值", TEXT_NORMAL);
  for (int row = 1; row <= 7; ++row) draw_mapping_row(row);
  draw_ratio_row(8);
  draw_ratio_row(9);
  if (record_state == RECORD_MEMORY_FAILED)
    replay_show_record_hint("提示：内存不足！");
  else if (record_state == RECORD_READ_FAILED)
    replay_show_record_hint("提示：录波文件打开失败！");
  else if (record_state == RECORD_OK)
    show_hint("");
}

int replay_pick_channel(int count, const char* const* list) {
  char title[64];
  std::snprintf(title, sizeof title, " 通道选择 ( 共 % d 个 )", count);
  // The list reads its entries through this callback, which captures nothing; the array of texts
  // reaches it through the data pointer.
  return replay_scroll_list(
      100, 80, 450, count, title,
      [](int index, char* text, int size, const void* data) {
        std::snprintf(text, size_t(size), "%s", static_cast<const char* const*>(data)[index]);
      },
      list);
}

void replay_assign_output_channel(int kind, int slot) {
  const int16_t wanted = kind == 0 ? voltage_channel_count : current_channel_count;
  if (wanted <= 0) return;
  const int analog = comtrade_config.analog_channels;
  int count = 0;
  // The first pass counts the matching channels to size the arrays, and the second fills them with
  // the same test, so the two conditions must stay alike.
  for (int i = 0; i < analog; ++i)
    if (kind == 0 ? replay_is_voltage_channel(i) : replay_is_current_channel(i)) ++count;
  // One entry more than the count is reserved for the choice of no channel. The allocations give
  // null on failure, and delete[] accepts null, so a partial failure can be cleaned up without
  // asking which one failed.
  Candidates c{new (std::nothrow) char[size_t(count + 1)][CANDIDATE_SIZE],
               new (std::nothrow) const char*[size_t(count + 1)],
               new (std::nothrow) int16_t[size_t(count + 1)]};
  if (!c.text || !c.list || !c.channel) {
    delete[] c.text;
    delete[] c.list;
    delete[] c.channel;
    warn_no_memory();
    return;
  }
  int n = 0;
  for (int i = 0; i < analog && n < count; ++i) {
    if (!(kind == 0 ? replay_is_voltage_channel(i) : replay_is_current_channel(i))) continue;
    std::snprintf(c.text[n], CANDIDATE_SIZE, "%s", comtrade_channels[size_t(i)].name);
    c.channel[n] = int16_t(i);
    ++n;
  }
  // The last entry stands for no channel and carries -1. With three matching channels n is 3 here,
  // the list has four entries, and picking index 3 clears the output.
  std::snprintf(c.text[n], CANDIDATE_SIZE, ". 无效");
  c.channel[n] = -1;
  for (int i = 0; i <= n; ++i) c.list[i] = c.text[i];
  const int picked = replay_pick_channel(n + 1, c.list);
  // An answer outside the list leaves the mapping as it was.
  if (picked >= 0 && picked <= n) {
    std::array<int16_t, 4>& map = kind == 0 ? voltage_channel_map : current_channel_map;
    const int16_t chosen = c.channel[picked];
    // The record data is imported again only when the mapping really changed; choosing the same
    // channel once more costs no file reading.
    if (map[size_t(slot)] != chosen) {
      map[size_t(slot)] = chosen;
      replay_import_comtrade_dat();
    }
  }
  delete[] c.text;
  delete[] c.list;
  delete[] c.channel;
}

void replay_edit_mapping_field() {
  const int row = focus_row, column = focus_column;
  if (row <= 7) {
    // Phase, maximum and minimum are for display only, and without a readable record there are no
    // channels to choose from. Returning here also skips the redraw, so the focus frame stays
    // untouched.
    if (column > 2 || record_state != RECORD_OK) return;
    if (row <= 4)
      replay_assign_output_channel(0, row - 1);
    else
      replay_assign_output_channel(1, row - 5);
  } else {
    const Rect r = replay_mapping_cell(row, 2);
    float& ratio = row == 8 ? pt_ratio : ct_ratio;
    // The lower limit of 0.001 keeps the ratio above zero, which matters because the peaks are
    // divided by it.
    ratio = edit_number(r.x1, r.y1, r.x2, r.y2, 10, ratio, 10000000.0f, 0.001f);
  }
  // A new ratio or channel changes the figures in the rows above as well, so the whole page is
  // drawn rather than the edited cell.
  replay_draw_page();
}
