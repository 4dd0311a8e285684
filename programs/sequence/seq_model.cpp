// qa-seq: the sequence of states, its built-in default, the computation of a state's
// voltages and currents from its fault, the output-limit check and the parameter file.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "seq.h"

// Holds the one global sequence and turns each state's settings into three voltages and three
// currents. Defaults are laid down first, the parameter file is read over them, values that break
// a rule are corrected, and the phasors are computed last. The output check reads the stored
// phasors without computing them, so it has to follow seq_compute_state or seq_compute_all_states.
// Loading, saving and the text used to detect changes share one field list, which keeps their
// order the same.
StateSequence state_sequence{};

// The index is what a state stores and the file keeps as name_index, so reordering the entries
// would rename the states of saved files.
const char* const seq_state_names[SEQ_NAME_COUNT] = {
    " 起始态", " 故障",  " 转换故障", " 跳闸",  " 重合",  " 再跳闸",
    " 结束态", " 状态①", " 状态②",    " 状态③", " 状态④", " 状态⑤",
};

// The index is the stored type number: 2..4 one phase to earth, 5..7 phase to phase, 8..10 two
// phases to earth, 11 three-phase. The type pickers are given SEQ_TYPE_COUNT or 2 as their count
// and so stop before the five report titles.
const char* const seq_type_names[SEQ_TYPE_COUNT + 5] = {
    " 任意状态",           " 空载状态",           " Ａ相接地",           " Ｂ相接地",
    " Ｃ相接地",           " ＡＢ相间",           " ＢＣ相间",           " ＣＡ相间",
    " ＡＢ接地",           " ＢＣ接地",           " ＣＡ接地",           " 三相短路",
    " 状态试验专用报告 1", " 状态试验专用报告 2", " 状态试验专用报告 3", " 状态试验专用报告 4",
    " 状态试验专用报告 5",
};

namespace {

constexpr const char* PARAMETER_FILE = "qa-seq.crc";

// Holds just what differs from state to state; seq_default_sequence gives the other settings the
// same value everywhere.
struct DefaultState {
  int16_t type;
  int16_t name;
  std::array<OutputSwitch, 4> outputs;
  float duration;
};

// The row is the state index, and a pair is the output position (1 closed) with its time after
// entry. No time exceeds its state's duration. Output 4 closes 0.645 s into the 0.67 s of state 2
// and opens 0.025 s into state 3, so under time control it stays closed for 0.05 s.
const DefaultState default_states[SEQ_STATE_COUNT] = {
    {1, 0, {{{0, 0.0f}, {0, 0.0f}, {0, 0.0f}, {0, 0.0f}}}, 0.0f},
    {2, 1, {{{1, 0.04f}, {0, 0.0f}, {0, 0.0f}, {0, 0.0f}}}, 0.065f},
    {1, 3, {{{0, 0.03f}, {0, 0.0f}, {0, 0.0f}, {1, 0.645f}}}, 0.67f},
    {2, 4, {{{1, 0.055f}, {1, 0.055f}, {1, 0.055f}, {0, 0.025f}}}, 0.08f},
    {1, 5, {{{0, 0.03f}, {0, 0.03f}, {0, 0.03f}, {0, 0.0f}}}, 0.5f},
    {1, 11, {{{0, 0.0f}, {0, 0.0f}, {0, 0.0f}, {0, 0.0f}}}, 0.0f},
    {1, 6, {{{0, 0.0f}, {0, 0.0f}, {0, 0.0f}, {0, 0.0f}}}, 0.0f},
};

// Picks the fault function by type and by the quantity the model holds constant: the source
// impedance, s.usc or s.isc. A type outside 2..11 leaves u and i untouched, so the caller has to
// clear them first.
void fault_sets(const SeqState& s, const ModelSettings& m, PhaseSet* u, PhaseSet* i) {
  // The multiple scales the magnitude and not the angle: 1.0 ohm at 90 degrees with 0.95 gives
  // 0.95 ohm at 90 degrees.
  const float zl_mag = s.zd.mag * s.multiple, zl_ang = s.zd.ang;
  const float e = m.rated_voltage;
  const int16_t t = s.type, d = s.direction;
  const int model = m.fault_model;
  const float zs_m = m.zs.mag, zs_a = m.zs.ang, ks_r = m.ks.re, ks_i = m.ks.im;
  const float kl_r = m.kl.re, kl_i = m.kl.im;
  if (t >= 2 && t <= 4) {
    // Zero-based phase: type 3, phase B to earth, gives k = 1.
    const int16_t k = int16_t(t - 2);
    if (model == FAULT_MODEL_ZS)
      fault_phase_earth_zs(k, d, e, zs_m, zs_a, ks_r, ks_i, zl_mag, zl_ang, kl_r, kl_i, u, i);
    else if (model == FAULT_MODEL_VOLTAGE)
      fault_phase_earth_voltage(k, d, e, s.usc, zl_mag, zl_ang, kl_r, kl_i, u, i);
    else
      fault_phase_earth_current(k, d, e, s.isc, zl_mag, zl_ang, kl_r, kl_i, u, i);
  } else if (t >= 5 && t <= 7) {
    // Here k names a pair of phases: 5 gives 0 for AB, 6 gives 1 for BC, 7 gives 2 for CA.
    const int16_t k = int16_t(t - 5);
    if (model == FAULT_MODEL_ZS)
      fault_phase_phase_zs(k, d, e, zs_m, zs_a, ks_r, ks_i, zl_mag, zl_ang, kl_r, kl_i, u, i);
    else if (model == FAULT_MODEL_VOLTAGE)
      fault_phase_phase_voltage(k, d, e, s.usc, zl_mag, zl_ang, kl_r, kl_i, u, i);
    else
      fault_phase_phase_current(k, d, e, s.isc, zl_mag, zl_ang, kl_r, kl_i, u, i);
  } else if (t >= 8 && t <= 10) {
    const int16_t k = int16_t(t - 8);
    if (model == FAULT_MODEL_ZS)
      fault_two_phase_earth_zs(k, d, e, zs_m, zs_a, ks_r, ks_i, zl_mag, zl_ang, kl_r, kl_i, u, i);
    else if (model == FAULT_MODEL_VOLTAGE)
      fault_two_phase_earth_voltage(k, d, e, s.usc, zl_mag, zl_ang, kl_r, kl_i, u, i);
    else
      fault_two_phase_earth_current(k, d, e, s.isc, zl_mag, zl_ang, kl_r, kl_i, u, i);
  } else if (t == 11) {
    if (model == FAULT_MODEL_ZS)
      fault_three_phase_zs(d, e, zs_m, zs_a, ks_r, ks_i, zl_mag, zl_ang, kl_r, kl_i, u, i);
    else if (model == FAULT_MODEL_VOLTAGE)
      fault_three_phase_voltage(d, e, s.usc, zl_mag, zl_ang, kl_r, kl_i, u, i);
    else
      fault_three_phase_current(d, e, s.isc, zl_mag, zl_ang, kl_r, kl_i, u, i);
  }
}

// The result is either a literal or the caller's buffer, so that buffer must live as long as the
// label is used.
const char* state_label(int i, char* buffer, size_t size) {
  if (i == SEQ_INITIAL) return "起始态";
  if (i == SEQ_END) return "结束态";
  std::snprintf(buffer, size, "状态 %d", i);
  return buffer;
}

// The parameter file, line by line, with the editors' ranges and the built-in defaults.
std::vector<ParamField> parameter_fields(StateSequence& q, const StateSequence& def) {
  // The fields point into q, so the list must not outlive it. Their order is the file's line
  // order; a field added or moved shifts the lines after it and no longer fits saved files.
  std::vector<ParamField> f;
  // 2 + 7 states x 28 fields + 9 model settings + 7 names + 1 loop count = 215.
  f.reserve(215);
  f.push_back(param_int(&q.state_count, 7, 7, 7));
  f.push_back(param_int(&q.control_mode, 0, 1, def.control_mode));
  for (int i = 0; i < SEQ_STATE_COUNT; ++i) {
    SeqState& s = q.states[size_t(i)];
    const SeqState& d = def.states[size_t(i)];
    f.push_back(param_int(&s.type, 0, SEQ_TYPE_COUNT - 1, d.type));
    f.push_back(param_int(&s.direction, 0, 1, d.direction));
    f.push_back(param_float(&s.zd.mag, 0, 500, d.zd.mag));
    f.push_back(param_float(&s.zd.ang, -360, 360, d.zd.ang));
    f.push_back(param_float(&s.multiple, 0, 2, d.multiple));
    f.push_back(param_float(&s.usc, 0, 75, d.usc));
    f.push_back(param_float(&s.isc, 0, 30, d.isc));
    for (int k = 0; k < SEQ_OUTPUT_COUNT; ++k) {
      f.push_back(param_int(&s.outputs[size_t(k)].state, 0, 1, d.outputs[size_t(k)].state));
      f.push_back(param_float(&s.outputs[size_t(k)].time, 0, 500, d.outputs[size_t(k)].time));
    }
    f.push_back(param_float(&s.duration, 0, 500, d.duration));
    for (int p = 0; p < 3; ++p) {
      f.push_back(param_float(&s.voltages[p].mag, 0, SEQ_VOLTAGE_LIMIT, d.voltages[p].mag));
      f.push_back(param_float(&s.voltages[p].ang, -360, 360, d.voltages[p].ang));
    }
    for (int p = 0; p < 3; ++p) {
      f.push_back(param_float(&s.currents[p].mag, 0, SEQ_CURRENT_LIMIT, d.currents[p].mag));
      f.push_back(param_float(&s.currents[p].ang, -360, 360, d.currents[p].ang));
    }
  }
  ModelSettings& m = q.model;
  const ModelSettings& dm = def.model;
  f.push_back(param_int(&m.fault_model, 0, 2, dm.fault_model));
  f.push_back(param_float(&m.rated_voltage, 0, 75, dm.rated_voltage));
  f.push_back(param_float(&m.frequency, 25, 75, dm.frequency));
  f.push_back(param_float(&m.zs.mag, 0, 500, dm.zs.mag));
  f.push_back(param_float(&m.zs.ang, -360, 360, dm.zs.ang));
  f.push_back(param_float(&m.ks.re, -10, 10, dm.ks.re));
  f.push_back(param_float(&m.ks.im, -10, 10, dm.ks.im));
  f.push_back(param_float(&m.kl.re, -10, 10, dm.kl.re));
  f.push_back(param_float(&m.kl.im, -10, 10, dm.kl.im));
  // The names stand after the model settings, apart from the other fields of their state; moving
  // them up would change the file layout.
  for (int i = 0; i < SEQ_STATE_COUNT; ++i)
    f.push_back(param_int(&q.states[size_t(i)].name_index, 0, SEQ_NAME_COUNT - 1,
                          def.states[size_t(i)].name_index));
  f.push_back(param_int(&q.loop_count, 1, 30, def.loop_count));
  return f;
}

}   // namespace

void seq_default_sequence() {
  StateSequence& q = state_sequence;
  q.state_count = 7;
  q.control_mode = CONTROL_BY_TIME;
  q.loop_count = 1;
  q.model = ModelSettings{FAULT_MODEL_CURRENT, 57.735f,       50.0f,
                          {1.0f, 90.0f},       {0.67f, 0.0f}, {0.67f, 0.0f}};
  for (int i = 0; i < SEQ_STATE_COUNT; ++i) {
    SeqState& s = q.states[size_t(i)];
    const DefaultState& d = default_states[i];
    // Clears whatever an earlier sequence left in the state, typed-in phasors included.
    s = SeqState{};
    s.type = d.type;
    s.direction = FAULT_FORWARD;
    s.zd = {1.0f, 90.0f};
    s.multiple = 0.95f;
    s.usc = 20.0f;
    s.isc = 5.0f;
    s.outputs = d.outputs;
    s.duration = d.duration;
    s.name_index = d.name;
  }
  // The default types are 1 and 2, so every state gets computed phasors. For the phase A fault of
  // states 1 and 3, the formula in the test gives 5 A and 5 x 0.95 x 1.67 = 7.93 V.
  seq_compute_all_states();
}

// Overwrites the state's phasors from its settings and the model. An index out of range is
// ignored, and an arbitrary state returns early because its phasors were typed in and have no
// other source.
void seq_compute_state(int i) {
  if (i < 0 || i >= SEQ_STATE_COUNT) return;
  SeqState& s = state_sequence.states[size_t(i)];
  if (s.type == SEQ_TYPE_ARBITRARY) return;
  PhaseSet u{}, c{};
  if (s.type == SEQ_TYPE_NO_LOAD)
    balanced_load_set(state_sequence.model.rated_voltage, 0.0f, 0.0f, &u, &c);
  else
    fault_sets(s, state_sequence.model, &u, &c);
  // Computed angles can pass a full turn, for instance with a Zd angle of 355 degrees. They are
  // brought back by whole turns into the -360..360 range of the file. Magnitudes stay as computed,
  // for seq_limit_fault to judge.
  for (int p = 0; p < 3; ++p) {
    s.voltages[p] = Phasor{u[p].mag, clamp_value(u[p].ang, 360.0f, -360.0f)};
    s.currents[p] = Phasor{c[p].mag, clamp_value(c[p].ang, 360.0f, -360.0f)};
  }
}

void seq_compute_all_states() {
  for (int i = 0; i < SEQ_STATE_COUNT; ++i) seq_compute_state(i);
}

// The row follows the model, since the remedy depends on which quantity the user sets; a model
// outside 0..2 takes the constant-current row. Kind 1 selects the voltage text, any other kind the
// current text.
void seq_limit_message(int16_t fault_model, int kind, const char* label, char* out, size_t size) {
  static const char* const messages[3][2] = {
      {"提示：%s 计算出的短路电压越限, 请减小减小电源阻抗Zs!",
       "提示：%s 计算出的短路电流太大, 请增大电源阻抗Zs, 或增大短路阻抗Zl!"},
      {"提示：%s 短路电压太大, 请减小短路电压!",
       "提示：%s 计算出的短路电流太大, 请减小短路电压, 或增大短路阻抗Zl!"},
      {"提示：%s 计算出的短路电压太大, 请减小短路电流, 或减小短路阻抗Zl!",
       "提示：%s 短路电流太大, 请减小短路电流!"},
  };
  const int m = fault_model >= 0 && fault_model <= 2 ? fault_model : 2;
  const int k = kind == 1 ? 0 : 1;
  std::snprintf(out, size, messages[m][k], label);
}

// Returns the first state over a limit, or -1. The kind is 1 for voltage and 2 for current;
// kind_out may be null and is not written when nothing is over.
int seq_limit_fault(int* kind_out) {
  const ModelSettings& m = state_sequence.model;
  for (int i = 0; i < SEQ_STATE_COUNT; ++i) {
    const SeqState& s = state_sequence.states[size_t(i)];
    float voltage_limit = SEQ_VOLTAGE_LIMIT;
    // With constant voltage or current, a fault state may not exceed the rated voltage: 70 V fails
    // at a rated 57.735 V, while a typed-in 70 V passes.
    if (seq_fault_type(s.type) && m.fault_model != FAULT_MODEL_ZS) voltage_limit = m.rated_voltage;
    int kind = 0;
    for (int p = 0; p < 3; ++p) {
      // A magnitude that is not a number is never within a limit.
      if (!(s.voltages[p].mag <= voltage_limit)) kind = 1;
      if (!(s.currents[p].mag <= SEQ_CURRENT_LIMIT)) kind = 2;
    }
    if (kind != 0) {
      if (kind_out) *kind_out = kind;
      return i;
    }
  }
  return -1;
}

// Returns 0 when all states are within limits, or 3 after showing a hint that names the first
// offending state.
int16_t seq_check_states() {
  int kind = 0;
  const int i = seq_limit_fault(&kind);
  if (i < 0) return 0;
  char label[16], text[160];
  seq_limit_message(state_sequence.model.fault_model, kind, state_label(i, label, sizeof label),
                    text, sizeof text);
  show_hint(text);
  return 3;
}

std::string seq_parameter_text() {
  // Fills the default column of the field list; the text is printed from the current values alone.
  static StateSequence defaults;
  auto fields = parameter_fields(state_sequence, defaults);
  std::string out;
  char line[64];
  for (const ParamField& f : fields) {
    if (f.kind == PARAM_FLOAT)
      std::snprintf(line, sizeof line, "%f\n", double(*static_cast<float*>(f.value)));
    else
      std::snprintf(line, sizeof line, "%d\n", int(*static_cast<int16_t*>(f.value)));
    out += line;
  }
  return out;
}

// Defaults go in first, so a field the file does not supply keeps a usable value. The corrections
// and the computation run even after an incomplete read; the result is true when the full field
// count was read.
bool seq_load_parameters() {
  seq_default_sequence();
  static StateSequence defaults;
  // Copied before reading, because the file's values then overwrite state_sequence and the
  // defaults are still needed below.
  defaults = state_sequence;
  auto fields = parameter_fields(state_sequence, defaults);
  const int n = read_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()));
  StateSequence& q = state_sequence;
  q.state_count = 7;
  q.states[SEQ_INITIAL].name_index = 0;
  q.states[SEQ_END].name_index = 6;
  for (int i = 0; i < SEQ_STATE_COUNT; ++i) {
    SeqState& s = q.states[size_t(i)];
    // The initial and end states have only the two types of their picker and switch
    // their outputs at once.
    if (i == SEQ_INITIAL || i == SEQ_END) {
      // A fault type such as 4 falls back to the default 1; types 0 and 1 stay.
      if (s.type > SEQ_TYPE_NO_LOAD) s.type = defaults.states[size_t(i)].type;
      for (auto& o : s.outputs) o.time = 0.0f;
    } else {
      for (auto& o : s.outputs)
        if (o.time > s.duration) o.time = s.duration;
    }
  }
  // The phasors of a computed state follow from its settings; only typed-in ones are
  // taken from the file.
  seq_compute_all_states();
  return n == int(fields.size());
}

bool seq_save_parameters() {
  static StateSequence defaults;
  auto fields = parameter_fields(state_sequence, defaults);
  // The list holds pointers, so a value set after it was built is still the one written.
  state_sequence.state_count = 7;
  if (!write_parameter_file(PARAMETER_FILE, fields.data(), int(fields.size()))) {
    report_write_failure("参数保存", PARAMETER_FILE);
    return false;
  }
  // Cleared only after a successful write; a failed save leaves the settings marked as changed.
  params_changed = 0;
  return true;
}
