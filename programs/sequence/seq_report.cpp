// qa-seq: the text preview of the states, the graphic preview through plyr-t, the saved
// report with its waveform file, and the two report views.
#include <algorithm>
#include <cstdio>

#include "pc/gfx.h"
#include "seq.h"

namespace {

// The slot names sit in seq_type_names directly after the SEQ_TYPE_COUNT type names, so a type
// added to or taken from that table must go with a change of the count, or this list shifts.
const char* const* report_names() { return seq_type_names + SEQ_TYPE_COUNT; }
// The number in both file names is the slot plus one: slot 0 is REPORT\plyr-t-1.rpt with its
// waveform in REPORT\plyr-t-1.dfg.
constexpr const char* REPORT_FORMAT = "REPORT\\plyr-t-%1d.rpt";
constexpr const char* WAVEFORM_FORMAT = "REPORT\\plyr-t-%1d.dfg";
constexpr const char* PREVIEW_FILE = "REPORT\\plyr-t.tmp";
constexpr const char* VIEWER = "plyr-t.exe";

// Returns a slot counted from 0. Any result outside the list becomes slot 0, so callers can use it
// as it is and have no cancel case to handle.
int pick_report() {
  int s = pick_from_list(220, 80, 420, PROGRAM_REPORT_SLOTS, report_names(), 0, report_slot,
                         "请选择报告的文件名：");
  if (s < 0 || s >= PROGRAM_REPORT_SLOTS) s = 0;
  return s;
}

// An index outside the table gives an empty string, never null, because the result goes straight
// to a %s or to draw_text.
const char* name_of(const SeqState& s) {
  return s.name_index >= 0 && s.name_index < SEQ_NAME_COUNT ? seq_state_names[s.name_index] : "";
}
const char* type_of(const SeqState& s) {
  return s.type >= 0 && s.type < SEQ_TYPE_COUNT ? seq_type_names[s.type] : "";
}

// The screen back after an outside program or the viewer.
void restore_screen(bool was_shown, int x, int y) {
  // The whole screen is drawn first, since it would cover the focus highlight; the pointer comes
  // back last, and only if the caller had found it shown.
  seq_draw_screen();
  move_pointer(x, y);
  set_hand_pointer();
  highlight_rect(&focus_rect);
  if (was_shown) show_pointer();
}

// Runs plyr-t with graphics closed; a display program that is missing or does not start
// leaves the screen as it was before, with a word on the hint line.
void run_viewer(const char* argument) {
  // Read before the pointer is hidden and graphics are closed, because restore_screen needs the
  // state from before the outside program ran.
  const bool was_shown = pointer_shown != 0;
  const int x = pointer_x, y = pointer_y;
  hide_pointer();
  close_graphics();
  const char* const with_arg[] = {argument, nullptr};
  // The argument list ends with a null entry; without an argument a null list is passed instead.
  const int rc = pc::spawn_wait(VIEWER, argument ? with_arg : nullptr);
  open_graphics();
  init_pointer();
  set_program_palette();
  restore_screen(was_shown, x, y);
  // Only a negative result counts as a failed start; other results are ignored. The hint is
  // written after restore_screen, whose redraw would otherwise come on top of it.
  if (rc < 0) {
    beep(0);
    show_hint("提示：没有找到波形显示程序 plyr-t.exe ！");
  }
}

}   // namespace

// Gives the duration of each state as the files show it. Under time control these are the set
// values. Under key control states 1 to 5 are replaced, while the initial and the end state keep
// their set values.
std::array<float, SEQ_STATE_COUNT> seq_file_durations(bool for_preview) {
  std::array<float, SEQ_STATE_COUNT> d{};
  for (int i = 0; i < SEQ_STATE_COUNT; ++i)
    d[size_t(i)] = state_sequence.states[size_t(i)].duration;
  if (state_sequence.control_mode == CONTROL_BY_TIME) return d;
  for (int i = 1; i <= 5; ++i) {
    if (!for_preview) {
      // The measured stay: the entry time of the next state minus that of this one. State 5
      // therefore needs the entry time of the end state, index 6.
      d[size_t(i)] = state_entry_times[size_t(i + 1)] - state_entry_times[size_t(i)];
      continue;
    }
    // Before a run no stay is known, so the preview makes the state long enough to show its last
    // output switch plus 0.1 s. With a latest switch at 0.645 s it lasts 0.745 s; with one at 0.08
    // s, or none, it lasts 0.1 s.
    float latest = 0.0f;
    for (const auto& o : state_sequence.states[size_t(i)].outputs)
      latest = std::max(latest, o.time);
    d[size_t(i)] = latest > 0.1f ? latest + 0.1f : 0.1f;
  }
  return d;
}

// Writes one value per line in a fixed order, with no labels for the numbers, so a reader can go
// only by position: any line added, dropped or moved here shifts all that follow. An existing file
// is truncated. Single writes are not checked; the result is that of close_checked.
bool seq_write_waveform_file(const char* dos_path, bool for_preview, const pc::DosDate* d,
                             const pc::DosTime* t) {
  FILE* fp = pc::dos_fopen(dos_path, "w+");
  if (!fp) return false;
  const StateSequence& q = state_sequence;
  std::fprintf(fp, "plyr-t\n");
  // Date and time are dereferenced only when both are given. The two header lines are written in
  // either case, which keeps the line positions the same.
  if (for_preview || !d || !t) {
    std::fprintf(fp, "设备编号：\n");
    std::fprintf(fp, "测试时间：\n");
  } else {
    std::fprintf(fp, "设备编号：%s \n", device_number);
    std::fprintf(fp, "测试时间：%d年 %d月 %d日 %d时 %d分\n", d->year, d->month, d->day, t->hour,
                 t->minute);
  }
  std::fprintf(fp, "%d\n", int(q.control_mode));
  const auto durations = seq_file_durations(for_preview);
  for (int i = 0; i < SEQ_STATE_COUNT; ++i) {
    const SeqState& s = q.states[size_t(i)];
    std::fprintf(fp, "%d\n", int(s.type));
    std::fprintf(fp, "%f\n", double(durations[size_t(i)]));
    for (int p = 0; p < 3; ++p)
      std::fprintf(fp, "%f\n%f\n", double(s.voltages[p].mag), double(s.voltages[p].ang));
    for (int p = 0; p < 3; ++p)
      std::fprintf(fp, "%f\n%f\n", double(s.currents[p].mag), double(s.currents[p].ang));
    for (const auto& o : s.outputs) std::fprintf(fp, "%d\n%f\n", int(o.state), double(o.time));
  }
  std::fprintf(fp, "%f\n", double(q.model.frequency));
  std::fprintf(fp, "%f\n", double(sequence_start_ms));
  for (const auto& track : seq_input_tracks)
    for (const auto& e : track) {
      // A preview writes zeros in place of the recorded input changes, one pair for each entry, so
      // the file keeps its length and shows nothing from an earlier run.
      if (for_preview)
        std::fprintf(fp, "%d\n%f\n", 0, 0.0);
      else
        std::fprintf(fp, "%d\n%f\n", int(e.state), double(e.time_ms));
    }
  std::fprintf(fp, "%d\n", int(q.loop_count));
  return close_checked(fp);
}

bool seq_write_report(const char* dos_path, const pc::DosDate& d, const pc::DosTime& t) {
  FILE* fp = pc::dos_fopen(dos_path, "w+");
  if (!fp) return false;
  const StateSequence& q = state_sequence;
  std::fputs("\n", fp);
  std::fprintf(fp, "%s\n",
               " ***************** ＶＯＲＮＡ 系列继电保护测试系统测试报告 *******************");
  std::fputs("\n\n\n", fp);
  std::fprintf(fp, "  设备编号：%s \n", device_number);
  std::fputs("  测试菜单：状态序列\n", fp);
  std::fprintf(fp, "  测试时间：%d年 %d月 %d日 %d时 %d分\n", d.year, d.month, d.day, t.hour,
               t.minute);
  // Neither branch ends its line; the newline after them does it for both.
  if (q.control_mode == CONTROL_BY_TIME)
    std::fprintf(fp, "  试验方式：时间控制（循环次数：%d 次）", int(q.loop_count));
  else
    std::fputs("  试验方式：按键控制", fp);
  std::fputs("\n", fp);

  // For the initial and the end state, which are listed with on or off only, without switching
  // times.
  auto outputs_at_once = [fp](const SeqState& s) {
    for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k)
      std::fprintf(fp,
                   s.outputs[size_t(k)].state ? "           开出量 %d：闭合\n"
                                              : "           开出量 %d：断开\n",
                   k + 1);
  };
  const SeqState& first = q.states[SEQ_INITIAL];
  std::fputs("  起始态：", fp);
  std::fprintf(fp, "%s，", name_of(first));
  std::fprintf(fp, "%s\n", type_of(first));
  outputs_at_once(first);

  // Passing false takes the measured stays under key control, so the report shows how long each
  // state really lasted.
  const auto durations = seq_file_durations(false);
  for (int i = 1; i <= 5; ++i) {
    // A state shorter than 1 ms is left out, and the others keep their numbers. Under time control
    // with durations 0.065, 0.67, 0.08, 0.5 and 0, states 1 to 4 are listed and state 5 is not.
    if (durations[size_t(i)] < 0.001f) continue;
    const SeqState& s = q.states[size_t(i)];
    std::fprintf(fp, "  状态 %d：", i);
    std::fprintf(fp, "%s，", name_of(s));
    std::fprintf(fp, "%s\n", type_of(s));
    std::fprintf(fp, "           %.3f 秒\n", double(durations[size_t(i)]));
    for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k)
      std::fprintf(fp,
                   s.outputs[size_t(k)].state ? "           开出量 %d：%.3f 秒 闭合\n"
                                              : "           开出量 %d：%.3f 秒 断开\n",
                   k + 1, double(s.outputs[size_t(k)].time));
  }
  const SeqState& last = q.states[SEQ_END];
  std::fputs("  结束态：", fp);
  std::fprintf(fp, "%s，", name_of(last));
  std::fprintf(fp, "%s\n", type_of(last));
  outputs_at_once(last);

  std::fputs("\n", fp);
  std::fputs("  试验结果 -- 开入量状态跟踪：\n", fp);
  static const char* const heads[4] = {"      A： ", "      B： ", "      C： ", "      R： "};
  for (int k = 0; k < 4; ++k) {
    const SeqInputTrack& track = seq_input_tracks[size_t(k)];
    std::fputs(heads[k], fp);
    // Entry 0 holds the state at the start and is printed without a time; changes begin at entry
    // 1.
    std::fputs(track[0].state ? "闭合\n" : "断开\n", fp);
    for (int e = 1; e < SEQ_TRACK_ENTRIES; ++e) {
      const InputChange& c = track[size_t(e)];
      // A negative time marks an entry without a change. The rest of the track is still looked at.
      if (c.time_ms < 0.0f) continue;
      // Tracks are kept in milliseconds and printed in seconds: 1234 ms reads 1.234.
      std::fprintf(fp, c.state ? "          闭合， %.3f 秒\n" : "          断开， %.3f 秒\n",
                   double(c.time_ms) / 1000.0);
    }
  }
  std::fputs("\n", fp);
  return close_checked(fp);
}

// Saves the report, then the parameters, then the waveform file. results_unsaved is cleared only
// at the end, once both the report and the waveform are written; every earlier return leaves the
// results to be saved again.
void seq_save_results() {
  if (edit_device_number(device_number) != 1) return;
  const int slot = pick_report();
  char report[40], waveform[40];
  std::snprintf(report, sizeof report, REPORT_FORMAT, slot + 1);
  std::snprintf(waveform, sizeof waveform, WAVEFORM_FORMAT, slot + 1);
  if (dos_file_exists(report)) {
    beep(0);
    show_hint("提示：是，则覆盖（删除以前的报告）；否，则放弃保存！");
    const int answer = ask_yes_no("报告保存", "此报告已经存在，是否覆盖？", 2);
    show_hint("");
    if (answer != 1) return;
  }
  // Set only after the overwrite question, so a refusal leaves the slot offered next time
  // unchanged.
  report_slot = int16_t(slot);
  ensure_report_directory();
  // Read once, so the report and its waveform file carry the same time.
  const pc::DosDate d = pc::get_date();
  const pc::DosTime t = pc::get_time();
  if (!seq_write_report(report, d, t)) {
    report_write_failure("报告保存", report);
    return;
  }
  seq_save_parameters();
  if (!seq_write_waveform_file(waveform, false, &d, &t)) {
    // The report is overwritten on the next save, so F10 may save both again.
    results_unsaved = 1;
    report_write_failure("报告保存", waveform);
    return;
  }
  results_unsaved = 0;
}

void seq_graphic_preview() {
  ensure_report_directory();
  if (!seq_write_waveform_file(PREVIEW_FILE, true, nullptr, nullptr)) {
    report_write_failure("图形预览", PREVIEW_FILE);
    return;
  }
  // Without an argument, unlike seq_view_waveform, which passes the number of a saved slot.
  run_viewer(nullptr);
}

void seq_view_waveform() {
  const int slot = pick_report();
  char path[40];
  std::snprintf(path, sizeof path, WAVEFORM_FORMAT, slot + 1);
  if (!dos_file_exists(path)) {
    beep(0);
    ask_yes_no("波形显示", "对不起，没有找到该报告的波形文件 !", 1);
    return;
  }
  char number[8];
  std::snprintf(number, sizeof number, "%1d", slot + 1);
  run_viewer(number);
}

void seq_view_report() {
  const int slot = pick_report();
  char path[40];
  std::snprintf(path, sizeof path, REPORT_FORMAT, slot + 1);
  if (!dos_file_exists(path)) {
    beep(0);
    ask_yes_no("报告显示", "对不起，没有找到该试验报告 !", 1);
    return;
  }
  // The text viewer runs inside this program with graphics left open, so only the pointer and the
  // screen need restoring, not the graphics mode as in run_viewer.
  const bool was_shown = pointer_shown != 0;
  const int x = pointer_x, y = pointer_y;
  hide_pointer();
  view_text_file(path);
  restore_screen(was_shown, x, y);
}

// ---- the text preview ----------------------------------------------------------------------------------

void seq_draw_preview_table(int x1, int y1, int x2, int y2, int half) {
  using namespace pc::gfx;
  const int colour = get_color();
  // Fourteen rows are a heading and 13 labelled ones; five columns are the labels and up to four
  // states. For the window's 106..534 by 110..348 this gives rows of 17 and columns of 85 pixels,
  // rounded down.
  const int h = (y2 - y1) / 14, w = (x2 - x1) / 5;
  const StateSequence& q = state_sequence;
  set_color(8);
  set_line_style(DOTTED_LINE);
  for (int i = 1; i <= 13; ++i) line(x1, y1 + h * i, x2, y1 + h * i);
  for (int c = 1; c <= 4; ++c) line(x1 + w * c, y1, x1 + w * c, y2);
  set_line_style(SOLID_LINE);
  static const char* const labels[13] = {
      "状态名称", "状态类型",  "故障方向", "整定阻抗Ｚ", "        θ", "     倍数", "短路电压",
      "短路电流", "时 间 (s)", "开出量 1", "开出量 2",   "开出量 3",  "开出量 4",
  };
  // Texts are drawn about their middle line: each sits in the middle of its row.
  const int mid = h / 2 + 1;
  for (int i = 0; i < 13; ++i)
    draw_text(x1 + 4, y1 + h * (i + 1) + mid, 0, 15, labels[i], TEXT_SMALL);
  static const char* const heads[7] = {"起始态", "状态①", "状态②", "状态③",
                                       "状态④",  "状态⑤", "结束态"};
  // The first half shows the initial state and states 1 to 3, the second states 4, 5 and the end
  // state, which leaves its last column empty.
  const int first = half == 0 ? 0 : 4, last = half == 0 ? 3 : 6;
  for (int i = first; i <= last; ++i) {
    const int x = x1 + w * (i - first + 1) + 4;
    auto cell = [&](int row, const char* text, int c) {
      draw_text(x, y1 + h * row + mid, 0, c, text, TEXT_SMALL);
    };
    cell(0, heads[i], 14);
    const SeqState& s = q.states[size_t(i)];
    const bool middle = i >= 1 && i <= 5;
    // Under time control a state with no duration is skipped at run length, so only its heading is
    // drawn.
    if (middle && q.control_mode == CONTROL_BY_TIME && s.duration < 0.001f) continue;
    char text[32];
    cell(1, name_of(s), 15);
    cell(2, type_of(s), 15);
    // Rows 3 to 8 stay blank for types that are not faults, and the short-circuit voltage or
    // current appears only under the fault model that uses it.
    if (seq_fault_type(s.type)) {
      cell(3, s.direction ? " 反向故障" : " 正向故障", 15);
      std::snprintf(text, sizeof text, "%8.3f", double(s.zd.mag));
      cell(4, text, 15);
      std::snprintf(text, sizeof text, "%8.3f", double(s.zd.ang));
      cell(5, text, 15);
      std::snprintf(text, sizeof text, "%8.3f", double(s.multiple));
      cell(6, text, 15);
      if (q.model.fault_model == FAULT_MODEL_VOLTAGE) {
        std::snprintf(text, sizeof text, "%8.3f", double(s.usc));
        cell(7, text, 15);
      }
      if (q.model.fault_model == FAULT_MODEL_CURRENT) {
        std::snprintf(text, sizeof text, "%8.3f", double(s.isc));
        cell(8, text, 15);
      }
    }
    if (q.control_mode == CONTROL_BY_KEY) {
      cell(9, " 按键控制", 15);
    } else if (!middle) {
      cell(9, " 手动控制", 15);
    } else {
      std::snprintf(text, sizeof text, "%8.3f", double(s.duration));
      cell(9, text, 15);
    }
    for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k) {
      const OutputSwitch& o = s.outputs[size_t(k)];
      // Only states 1 to 5 show a switching time beside the output state.
      if (middle)
        std::snprintf(text, sizeof text, "%6.3f %s", double(o.time), o.state ? "闭合" : "断开");
      else
        std::snprintf(text, sizeof text, "%s", o.state ? "闭合" : "断开");
      cell(10 + k, text, 15);
    }
  }
  set_color(colour);
}

void seq_preview_window() {
  using namespace pc::gfx;
  const bool was_shown = pointer_shown != 0;
  hide_pointer();
  // Three pixels more than the panel on each side. The same rectangle must be used for the size,
  // the copy and the put back.
  const size_t bytes = image_size(97, 77, 543, 357);
  void* saved = alloc_image(bytes);
  if (!saved) {
    beep(0);
    show_hint("警告： 内存不足，无法预览！");
    if (was_shown) show_pointer();
    return;
  }
  const int colour = get_color();
  get_image(97, 77, 543, 357, saved);
  draw_titled_panel(100, 80, 540, 354, 9, 3,
                    "   状态预览                 ( PgUp、PgDn 翻页, Esc 键退出 ... )");
  auto show_half = [](int half) {
    // Clears the old table first, as cells are drawn only where they have a value. The pointer
    // must be hidden when this is called.
    fill_rect(106, 110, 534, 348, 9);
    set_color(8);
    rectangle(106, 110, 534, 348);
    seq_draw_preview_table(106, 110, 534, 348, half);
  };
  show_half(0);
  limit_pointer_x(97, 540);
  limit_pointer_y(77, 360);
  move_pointer(520, 340);
  show_pointer();
  int half = 0;
  bool done = false;
  // A click closes the window only after a poll has seen both buttons up, so a button still held
  // from opening it does not close it at once.
  bool armed = false;
  while (!done) {
    update_clock();
    // Takes every waiting key in one pass. After Esc the remaining ones are read and dropped, so
    // they do not reach the screen behind.
    while (key_waiting()) {
      const int k = read_key_code();
      int wanted = half;
      if (k == KEY_ESC)
        done = true;
      else if (k == KEY_UP || k == KEY_PGUP || k == KEY_LEFT)
        wanted = 0;
      else if (k == KEY_DOWN || k == KEY_PGDN || k == KEY_RIGHT)
        wanted = 1;
      if (!done && wanted != half) {
        half = wanted;
        hide_pointer();
        show_half(half);
        show_pointer();
      }
    }
    int x = 0, y = 0;
    char left = 0, right = 0;
    read_pointer(&x, &y, &left, &right);
    if (left && armed) done = true;
    armed = !left && !right;
  }
  // Hidden before the saved area is put back, so that the pointer is not drawn into the restored
  // picture; its limits return to the full 640 by 480 screen.
  hide_pointer();
  limit_pointer_x(0, 639);
  limit_pointer_y(0, 479);
  put_image(97, 77, saved, 0);
  free_image(saved);
  set_color(colour);
  if (was_shown) show_pointer();
}
