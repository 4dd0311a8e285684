// qa-dlz: the start of a test with its settings check and the relay-type confirmation,
// the item run on the item machinery, and the timer routine's tripped-phase step.
#include <cstdio>

#include "dlz.h"
#include "pc/pc.h"

namespace {

constexpr float CURRENT_LIMIT = 30.0f;

}   // namespace

int16_t deltaz_check_settings() {
  if (input_enables[INPUT_A] == 0 && input_enables[INPUT_B] == 0 && input_enables[INPUT_C] == 0) {
    show_hint("提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行 !");
    return 1;
  }
  const float un = item_settings.model.rated_voltage;
  for (int16_t n = 1; n <= item_count; ++n) {
    deltaz_compute_item_fault(n);
    // A negative Ucalc is out of range on the low side, whatever the phase voltages it
    // gives (the pair of a phase-phase item can then exceed Un as well): only a larger
    // current brings it in, so the hint must not ask for a smaller one.
    const bool below_zero = deltaz_ucalc < 0.0f;
    int mark = below_zero ? -1 : 0;
    for (int p = 0; p < 3; ++p) {
      if (!(computed_set.voltages[p].mag <= un) && !below_zero) mark = 1;
      if (!(computed_set.currents[p].mag <= CURRENT_LIMIT)) mark = 2;
    }
    if (mark == 0) continue;
    const char* format = mark < 0 ? "提示: 项目 %d 的计算电压 Up(Upp) < 0, 请增大短路电流 !"
                         : mark == 1 ? "提示: 项目 %d 的短路电压 U > Un, 请减小短路电流 !"
                                     : "提示: 项目 %d 的短路电流太大, 请减小短路电流 !";
    char hint[128];
    std::snprintf(hint, sizeof hint, format, int(n));
    show_hint(hint);
    return 2;
  }
  return 0;
}

void deltaz_show_item_hint(int16_t n) {
  if (!item_number_valid(n)) return;
  const TestItem item = test_items[size_t(n)];
  const bool reverse = item_settings.fault_choices[size_t(item.fault)].direction == FAULT_REVERSE;
  char hint[128];
  std::snprintf(hint, sizeof hint,
                reverse ? "（%3d/%3d）测试项目：m = %4.2f， %s，反向故障"
                        : "（%3d/%3d）测试项目：m = %4.2f， %s，正向故障",
                int(n), int(item_count), double(deltaz_item_m(n)), fault_name_table[item.fault]);
  show_hint(hint);
}

void deltaz_start_test() {
  focus_menu_item(current_page >= 1 && current_page <= 4 ? current_page : 1);

  test_running = 0;
  show_hint("提示：请稍候, ...");
  set_wait_pointer();
  if (deltaz_check_settings() != 0) {
    beep(0);
    set_arrow_pointer();
    ask_yes_no("警 告", "参数设置有误 !", 1);
    return;
  }
  // The operator confirms that the test voltage over the test current stays inside the
  // relay's additional impedance element.
  set_arrow_pointer();
  show_hint("提示：LFP-901 型的附加全阻抗 = ( Un/1.05*In )，LFP-902 型的附加四边形阻抗 = Zzdf。");
  if (ask_yes_no("提 示", "确认 Up,pp/I'<附加全阻抗或四边形阻抗 ?", 1) != 1) return;
  show_hint("");
  set_wait_pointer();

  if (!item_output_prefault_and_confirm(deltaz_build_prefault_set, false))
    return;
  draw_item_result_header();
  // The item run of the distance test, with this program's fault computation, item hint
  // and high-current level from its description.
  dist_run_items();
}

void deltaz_open_phase(int phase) {
  if (phase < 0 || phase > 2) return;
  fault_output_set.currents[phase].mag = 0.0f;
  if (item_settings.control.pt_position == 1)
    fault_output_set.voltages[phase] = Phasor{0.0f, 0.0f};
  else
    fault_output_set.voltages[phase] = prefault_set.voltages[phase];
  fault_output_set.ux = deltaz_3u0_of(fault_output_set.voltages);
}
