// qa-zsq: the item list of stage points and earth faults, an item's fault quantities with
// the residual current spread over the outputs, the tripped-phase routine of the timer
// routine, the checks before a run and the item run.
#include <cmath>
#include <cstdio>

#include "zseq.h"

ZeroSeqSettings zseq_settings{};

const char* const current_output_mode_names[CURRENT_OUTPUT_MODE_COUNT] = {
    " 测试仪故障相输出",   " 测试仪 AB 两并输出",  " 测试仪 BC 两并输出",
    " 测试仪 CA 两并输出", " 测试仪 ABC 三并输出",
};

namespace {

constexpr float OUTPUT_CURRENT_LIMIT = 30.0f;

// The outputs that carry the fault current in a mode (A, B, C).
std::array<bool, 3> carrying_outputs(int16_t mode, int faulted) {
  switch (mode) {
    case OUTPUT_AB_PARALLEL: return {true, true, false};
    case OUTPUT_BC_PARALLEL: return {false, true, true};
    case OUTPUT_CA_PARALLEL: return {true, false, true};
    case OUTPUT_ABC_PARALLEL: return {true, true, true};
    default: return {faulted == 0, faulted == 1, faulted == 2};
  }
}

}   // namespace

float output_mode_current_limit(int16_t mode) {
  if (mode >= OUTPUT_AB_PARALLEL && mode <= OUTPUT_CA_PARALLEL) return 60.0f;
  if (mode == OUTPUT_ABC_PARALLEL) return 90.0f;
  return 30.0f;
}

void zseq_build_item_list() {
  const ItemSettings& s = item_settings;
  item_count = 0;
  for (int k = 0; k < TEST_POINT_COUNT; ++k) {
    if (s.test_points[size_t(k)].enabled != 1) continue;
    for (int t = 0; t < ZSEQ_FAULT_COUNT; ++t) {
      if (s.fault_choices[size_t(t)].selected != 1) continue;
      ++item_count;
      test_items[size_t(item_count)] = TestItem{int16_t(k), int16_t(t)};
    }
  }
  // The results stay: they belong to the run that made them (a run start clears them).
}

int zseq_item_stage(int n) { return item_zone(n); }

float zseq_item_current(int n) {
  if (!item_number_valid(n)) return 0.0f;
  return item_multiple(n) * zseq_settings.stage_currents[size_t(zseq_item_stage(n))];
}

void zseq_compute_item_fault(int16_t n) {
  computed_set.voltages = prefault_set.voltages;
  computed_set.currents = prefault_set.currents;
  if (!item_number_valid(n)) {
    compute_item_ux();
    return;
  }
  const ItemSettings& s = item_settings;
  const ZeroSeqSettings& z = zseq_settings;
  const int t = test_items[size_t(n)].fault;
  if (t < 0 || t >= ZSEQ_FAULT_COUNT) {
    compute_item_ux();
    return;
  }
  fault_phase_earth_current(int16_t(t), s.fault_choices[size_t(t)].direction, s.model.rated_voltage,
                            zseq_item_current(n), z.zl.mag, z.zl.ang, s.model.kl.re, s.model.kl.im,
                            &computed_set.voltages, &computed_set.currents);
  const Phasor fault = computed_set.currents[t];
  const std::array<bool, 3> carry = carrying_outputs(z.output_mode, t);
  int share = 0;
  for (bool c : carry) share += c ? 1 : 0;
  if (z.output_mode != OUTPUT_FAULTED_PHASE && share > 0) {
    for (int p = 0; p < 3; ++p)
      computed_set.currents[p] =
          carry[size_t(p)] ? Phasor{fault.mag / float(share), fault.ang} : Phasor{0.0f, 0.0f};
  }
  compute_item_ux();
}

void zseq_open_phase(int phase) {
  if (phase < 0 || phase > 2) return;
  const int16_t mode = zseq_settings.output_mode;
  // In the parallel modes every output that carries the fault current opens, whichever
  // phase tripped.
  const std::array<bool, 3> open = carrying_outputs(mode, phase);
  for (int p = 0; p < 3; ++p)
    if (open[size_t(p)]) fault_output_set.currents[p].mag = 0.0f;
  if (item_settings.control.pt_position == 0)
    fault_output_set.voltages[phase] = prefault_set.voltages[phase];
  else
    fault_output_set.voltages[phase] = Phasor{0.0f, 0.0f};
  fault_output_set.ux = item_ux_of(fault_output_set.voltages, fault_output_set.ux);
}

int16_t zseq_check_settings() {
  const auto& T = zseq_settings.stage_times;
  if (!(T[1] > T[0] && T[2] > T[1] && T[3] > T[2])) {
    show_hint("提示：零序保护的时间定值输入有误！ （ T4 > T3 > T2 > T1）");
    return 1;
  }
  if (input_enables[INPUT_A] == 0 && input_enables[INPUT_B] == 0 && input_enables[INPUT_C] == 0) {
    show_hint("提示：跳Ａ，Ｂ，Ｃ接点全部被关闭，试验无法进行！");
    return 1;
  }
  const float voltage_limit = item_settings.model.rated_voltage;
  for (int16_t n = 1; n <= item_count; ++n) {
    zseq_compute_item_fault(n);
    int mark = 0;
    for (int p = 0; p < 3; ++p) {
      // A value that is not a number fails the check as well.
      if (!(computed_set.voltages[p].mag <= voltage_limit)) mark = 1;
      if (!(computed_set.currents[p].mag <= OUTPUT_CURRENT_LIMIT)) mark = 2;
    }
    if (mark) {
      char hint[160];
      std::snprintf(hint, sizeof hint,
                    mark == 1
                        ? "提示: 状态 %3d 的短路电压太大，请减小短路电流，或减小短路阻抗Zl!"
                        : "提示: 状态 %3d 的短路电流太大，请改变电流输出方式（两并或三并输出）!",
                    int(n));
      show_hint(hint);
      return 3;
    }
  }
  return 0;
}

void zseq_show_item_hint(int16_t n) {
  if (!item_number_valid(n)) return;
  const TestItem item = test_items[size_t(n)];
  const bool reverse = item_settings.fault_choices[size_t(item.fault)].direction == FAULT_REVERSE;
  char hint[128];
  std::snprintf(hint, sizeof hint,
                reverse ? "（%3d/%3d）测试项目：3I0=%4.2f＊I(%1d)， %s，反向故障"
                        : "（%3d/%3d）测试项目：3I0=%4.2f＊I(%1d)， %s，正向故障",
                int(n), int(item_count), double(item_multiple(n)), zseq_item_stage(n) + 1,
                fault_name_table[item.fault]);
  show_hint(hint);
}
