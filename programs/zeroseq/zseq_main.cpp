// qa-zsq: start-up, the main screen, the main loop, the menu actions, the hooks and the
// parameter file qa-zsq.crc.
#include <cstdio>
#include <vector>

#include "pc/gfx.h"
#include "item_pages.h"
#include "pc/pc.h"
#include "satsync.h"
#include "zseq.h"
#include "zstep_lib.h"

namespace {

constexpr const char* PARAMETER_FILE = "qa-zsq.crc";

const char* const zseq_picker_rows[REPORT_SLOTS] = {
    " 零序保护专用报告 1", " 零序保护专用报告 2", " 零序保护专用报告 3", " 零序保护专用报告 4",
    " 零序保护专用报告 5", " 公用报告 1",         " 公用报告 2",         " 公用报告 3",
    " 公用报告 4",         " 公用报告 5",
};

constexpr float DEFAULT_STAGE_CURRENTS[STAGE_COUNT] = {15.0f, 10.0f, 5.0f, 5.0f};
constexpr float DEFAULT_STAGE_TIMES[STAGE_COUNT] = {0.0f, 0.9f, 1.6f, 10.0f};
constexpr float DEFAULT_MULTIPLES[4] = {1.10f, 1.05f, 0.70f, 0.95f};
constexpr int16_t DEFAULT_POINT_ON[STAGE_COUNT][4] = {
    {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}};

// The parameter file, line by line (70 lines).
std::vector<ParamField> parameter_fields() {
  ItemSettings& s = item_settings;
  ZeroSeqSettings& z = zseq_settings;
  std::vector<ParamField> f;
  f.reserve(70);
  // The editor's limit of a stage current follows the output mode; the reader checks it
  // against the largest mode and zseq_load_parameters against the mode read.
  for (int k = 0; k < STAGE_COUNT; ++k)
    f.push_back(param_float(&z.stage_currents[size_t(k)], 0, 90, DEFAULT_STAGE_CURRENTS[k]));
  f.push_back(param_float(&s.model.rated_voltage, 0, 75, 57.735));
  f.push_back(param_float(&s.model.frequency, 25, 75, 50.0));
  f.push_back(param_int(&z.output_mode, 0, CURRENT_OUTPUT_MODE_COUNT - 1, 0));
  f.push_back(param_int(&s.ux_source, 0, ITEM_UX_SOURCE_COUNT - 1, 0));
  f.push_back(param_float(&s.ux_magnitude, 0, 75, 0.0));
  f.push_back(param_float(&s.ux_angle, -360, 360, 0.0));
  for (int k = 0; k < TEST_POINT_COUNT; ++k) {
    f.push_back(
        param_float(&s.test_points[size_t(k)].multiple, 0.01, 2.0, DEFAULT_MULTIPLES[k % 4]));
    f.push_back(param_int(&s.test_points[size_t(k)].enabled, 0, 1, DEFAULT_POINT_ON[k / 4][k % 4]));
  }
  for (int t = 0; t < ZSEQ_FAULT_COUNT; ++t) {
    f.push_back(param_int(&s.fault_choices[size_t(t)].direction, 0, 1, 0));
    f.push_back(param_int(&s.fault_choices[size_t(t)].selected, 0, 1, 1));
  }
  f.push_back(param_float(&z.zl.mag, 0, 500, 1.0));
  f.push_back(param_float(&z.zl.ang, -360, 360, 90.0));
  f.push_back(param_float(&s.model.kl.re, -10, 10, 0.67));
  f.push_back(param_float(&s.model.kl.im, -10, 10, 0.0));
  add_item_control_fields(f, s.control, 5.0, 0.0);
  add_item_contact_fields(f, s.contacts);
  for (int t = 0; t < STAGE_COUNT; ++t)
    f.push_back(param_float(&z.stage_times[size_t(t)], 0, 500, DEFAULT_STAGE_TIMES[t]));
  return f;
}

// What the file does not hold: the fault model is always constant current, the faults
// beyond C-E are never selected.
void fixed_settings() {
  ItemSettings& s = item_settings;
  s.model.fault_model = FAULT_MODEL_CURRENT;
  s.contacts.start_mode = 0;
  for (int t = ZSEQ_FAULT_COUNT; t < ITEM_FAULT_COUNT; ++t)
    s.fault_choices[size_t(t)] = FaultChoice{0, 0};
}

void panel_title(int16_t n, char* title, size_t size) {
  std::snprintf(title, size, " (%2d/%-2d) 测试项目：3I0=%4.2f＊I(%1d)， %s", int(n),
                int(item_count), double(item_multiple(n)), zseq_item_stage(n) + 1,
                fault_name_table[test_items[size_t(n)].fault % ZSEQ_FAULT_COUNT]);
}

}   // namespace

const ReportNames zseq_report_names = {
    .program_report = "REPORT\\qa-zsq-%1d.rpt",
    .waveform = "",
    .picker_rows = zseq_picker_rows,
    .test_name = "零序保护",
    .viewer_program = nullptr,
};

// The title and the ten-item menu bar of this program's screen (zseq_draw_screen).
const ItemScreen zseq_screen = {
    .title = "ＶＯＲＮＡ 系列微机型继电保护测试系统  ──  零序保护定值校验",
    .version = 5.70f,
    .menu_labels = {" 定 值", " 项 目", " 故 障", " 设 置", "开关量", " 模 型", " 结 果", " 报 告",
                    "试验 F9", "退出ESC"},
};

// The ten-item menu bar of the synchronising test's family (satsync_lib), the item panel
// and test start of the Z/t test (zstep_lib) and the item run of the distance test.
const ItemFamilyProgram zseq_program = {
    .frame = {.hooks = {.main = zseq_main,
                        .draw_screen = zseq_draw_screen,
                        .place_menu_focus = place_menu_focus_of_ten,
                        .next_page = next_page_of_six,
                        .adjust_field_move = zseq_adjust_field_move,
                        .page_row_count = zseq_page_row_count,
                        .edit_field = zseq_edit_field,
                        .hit_menu_button = hit_menu_button_of_ten,
                        .timer_isr = item_timer_isr},
              .help_file = "HELP\\qa-zsq.hlp",
              .lamps = ITEM_LAMP_LAYOUT},
    .screen = &zseq_screen,
    .draw_item_panel = draw_item_panel,
    .pages = &zseq_pages,
    .start_test = start_item_test,
    .show_results = item_show_result_list,
    .no_results_hint = "提示：没有找到试验结果！",
    .view_report = item_view_text_report,
    .write_report = item_write_report,
    .save_parameters = zseq_save_parameters,
    .update_input_enables = update_input_enables,
    .draw_result_header = zseq_draw_result_header,
    .draw_result_rows = zseq_draw_result_rows,
    .result_list_buttons = zseq_result_list_buttons,
    .report = {.names = &zseq_report_names,
               .overwrite_hint =
                   "提示：是，则覆盖（删除以前的报告）；否，则添加（保留以前的报告）！",
               .esc_keeps_slot = true,
               .long_beep_while_running = true,
               .write_record = zseq_write_report_record,
               .title_line_break = false},
    .open_phase = zseq_open_phase,
    .compute_item_fault = zseq_compute_item_fault,
    .show_item_hint = zseq_show_item_hint,
    .high_current_at_level = false,
    .check_settings = zseq_check_settings,
    .run_items = dist_run_items,
    .format_panel_title = panel_title,
};

void zseq_default_settings() {
  const auto fields = parameter_fields();
  for (const ParamField& f : fields) apply_param_default(f);
  fixed_settings();
}

bool zseq_load_parameters() {
  const auto fields = parameter_fields();
  const int n = read_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()));
  fixed_settings();
  bool valid = n == int(fields.size());
  ZeroSeqSettings& z = zseq_settings;
  // A stage current beyond what the output mode can drive takes its default.
  const float limit = output_mode_current_limit(z.output_mode);
  for (int k = 0; k < STAGE_COUNT; ++k) {
    if (z.stage_currents[size_t(k)] > limit) {
      z.stage_currents[size_t(k)] = DEFAULT_STAGE_CURRENTS[k];
      valid = false;
    }
  }
  if (keep_one_three_phase_contact(item_settings.contacts)) valid = false;
  return valid;
}

bool zseq_save_parameters() {
  const auto fields = parameter_fields();
  return save_parameter_fields(PARAMETER_FILE, fields.data(), int(fields.size()));
}

void zseq_draw_screen() {
  const bool was_shown = pointer_shown != 0;
  if (was_shown) hide_pointer();
  const pc::gfx::FillSettings fill = pc::gfx::get_fill_settings();
  const int colour = pc::gfx::get_color();

  draw_screen_background(zseq_screen.title, double(zseq_screen.version));

  for (int item = 1; item <= 10; ++item) {
    const Rect r = menu_button_rect_of_ten(item);
    draw_button(r.x1, r.y1, r.x2, r.y2, 11, zseq_screen.menu_labels[size_t(item - 1)], 1);
  }

  draw_item_screen_panels();
  redraw_item_status_clock(true);

  pc::gfx::set_fill_style(fill.style, fill.colour);
  pc::gfx::set_color(colour);
  if (was_shown) show_pointer();
}

int zseq_main(int, char**) {
  install_item_program(zseq_program);
  // The ten-item family's input enables (update_input_enables) read these contacts.
  enable_contacts = &item_settings.contacts;
  open_test_set_and_screen(EXIT_NO_LPT);

  // Settings that are not all in the file yet (a first start, a short or damaged file)
  // are offered for saving on leaving.
  params_changed = zseq_load_parameters() ? 0 : 1;
  build_prefault_set();
  item_trip_times.fill(NOT_MEASURED);
  second_trip_times.fill(NOT_MEASURED);
  zseq_build_item_list();
  clear_item_results(1, ITEM_RESULT_ROWS - 1);
  keep_with_run(zseq_settings);

  item_start_main_loop();
  return 0;
}
