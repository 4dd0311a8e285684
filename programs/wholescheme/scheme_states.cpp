// The seven run states of a whole-scheme run, the synchro-check voltage, the input
// enables and the copy of the fault settings into the conversion settings.
#include <cmath>
#include <cstdio>

#include "scheme.h"

// Shared by the setting pages, the state calculation and the timer routine. The states do not
// follow a changed setting by themselves; they must be computed again.
WholeSchemeSettings scheme_settings;
// Holds the ready phasors of the run states. The timer routine copies a whole entry into the live
// set and does no fault calculation of its own.
StateTable state_table;
TripResults trip_results;
std::array<InputTrack, 4> input_tracks;
float test_duration = 0.0f;
int16_t params_changed = 0;
int16_t results_unsaved = 0;
int16_t quit_requested = 0;
// The panel starts on the fault state.
int16_t panel_state = 1;

namespace {

constexpr float SQRT3 = 1.7320508f;
constexpr float UX_LIMIT = 75.0f;

// Bounds the angle alone. The magnitude stays as calculated, so that check_run_states can still
// find one that is too large.
Phasor reduced(Phasor p) {
  p.ang = clamp_value(p.ang, 360.0f, -360.0f);
  return p;
}

// The magnitude and angle of the vector sum of three phasors.
Phasor vector_sum(const PhaseSet& v) {
  // The phasors are summed as x and y parts, since magnitudes with different angles cannot be
  // added directly. A balanced set gives practically zero.
  float x = 0.0f, y = 0.0f;
  for (int i = 0; i < 3; ++i) {
    x += v[i].mag * float(std::cos(v[i].ang * DEG_TO_RAD));
    y += v[i].mag * float(std::sin(v[i].ang * DEG_TO_RAD));
  }
  Phasor p{};
  rect_to_polar(x, y, &p.mag, &p.ang);
  return p;
}

// Unlike reduced, this also bounds the magnitude, to 0 up to 75 V.
Phasor capped(Phasor p) {
  p.mag = clamp_value(p.mag, UX_LIMIT, 0.0f);
  p.ang = clamp_value(p.ang, 360.0f, -360.0f);
  return p;
}

}   // namespace

// Used for the stored states and again during the run when a phase opens, so both follow the same
// rule. A source outside 0 to 9 gives a zero phasor.
Phasor ux_of_voltages(const PhaseSet& v, int16_t source) {
  Phasor p{0.0f, 0.0f};
  switch (source) {
    case 0:
    case 1:
    case 2:
    case 3: {
      p = vector_sum(v);
      // With phase A at zero and B and C at 57.7 V, the sum is 57.7 V. Source 2 raises it to 99.9
      // V, which capped then cuts to 75 V.
      if (source >= 2) p.mag *= SQRT3;
      // Half a turn reverses the sign for the two negative sources.
      if (source == 1 || source == 3) p.ang += 180.0f;
      return capped(p);
    }
    case 4:
    case 5:
    case 6: return v[source - 4];
    case 7:
    case 8:
    case 9: {
      // The second phase follows the first in a circle: source 7 is A minus B, 8 is B minus C, and
      // 9 wraps round to C minus A.
      int a = source - 7, b = (a + 1) % 3;
      phasor_sub(v[a].mag, v[a].ang, v[b].mag, v[b].ang, &p.mag, &p.ang);
      return capped(p);
    }
    default: return p;
  }
}

// Reads the voltages already stored in the entry, so it must run after they are written.
void compute_state_ux(int state) {
  OutputSet& s = state_table[state];
  s.ux = ux_of_voltages(s.voltages, scheme_settings.ux_source);
}

// Gives the voltage that Ux takes in STATE_END and when a phase opens under a synchro-check
// source. It depends on the rated voltage and the source and has to run again after either
// changes, before the states are computed.
void derive_sync_voltage() {
  const float u = scheme_settings.model.rated_voltage;
  static const float check_phase_angle[3] = {0.0f, -120.0f, 120.0f};
  // Angles of A-B, B-C and C-A for phases at 0, -120 and 120 degrees. The magnitude of such a
  // difference is √3 times the phase voltage, 99.9 V for 57.7 V.
  static const float check_pair_angle[3] = {30.0f, -90.0f, 150.0f};
  const int16_t source = scheme_settings.ux_source;
  Phasor& sync = scheme_settings.sync_voltage;
  if (source >= 4 && source <= 6) {
    sync = {u, check_phase_angle[source - 4]};
  } else if (source >= 7 && source <= 9) {
    sync = {u * SQRT3, check_pair_angle[source - 7]};
  } else {
    sync = {0.0f, 0.0f};
  }
}

// Picks the calculation by fault type and then by model, and writes voltages and currents through
// the pointers. The fault voltage matters for the voltage model and the fault current for the
// current model; a model that is neither of the first two is treated as constant current.
void compute_fault_set(int16_t fault_type, int16_t direction, float zl_magnitude, float zl_angle,
                       float fault_voltage, float fault_current, PhaseSet* voltages,
                       PhaseSet* currents) {
  // Type 0, the free state, leaves both sets as the caller passed them, without adding the load
  // current.
  if (fault_type < 1 || fault_type > 10) return;
  const ModelSettings& m = scheme_settings.model;
  const float e = m.rated_voltage;
  const int16_t model = m.fault_model;
  const float zm = zl_magnitude, za = zl_angle;
  const float klr = m.kl.re, kli = m.kl.im;
  if (fault_type <= 3) {
    // Within its group a type becomes an index 0 to 2, so type 3 gives 2; the groups below do the
    // same from 4 and 7.
    const int16_t index = int16_t(fault_type - 1);
    if (model == FAULT_MODEL_ZS)
      fault_phase_earth_zs(index, direction, e, m.zs.mag, m.zs.ang, m.ks.re, m.ks.im, zm, za, klr,
                           kli, voltages, currents);
    else if (model == FAULT_MODEL_VOLTAGE)
      fault_phase_earth_voltage(index, direction, e, fault_voltage, zm, za, klr, kli, voltages,
                                currents);
    else
      fault_phase_earth_current(index, direction, e, fault_current, zm, za, klr, kli, voltages,
                                currents);
  } else if (fault_type <= 6) {
    const int16_t index = int16_t(fault_type - 4);
    if (model == FAULT_MODEL_ZS)
      fault_phase_phase_zs(index, direction, e, m.zs.mag, m.zs.ang, m.ks.re, m.ks.im, zm, za, klr,
                           kli, voltages, currents);
    else if (model == FAULT_MODEL_VOLTAGE)
      fault_phase_phase_voltage(index, direction, e, fault_voltage, zm, za, klr, kli, voltages,
                                currents);
    else
      fault_phase_phase_current(index, direction, e, fault_current, zm, za, klr, kli, voltages,
                                currents);
  } else if (fault_type <= 9) {
    const int16_t index = int16_t(fault_type - 7);
    if (model == FAULT_MODEL_ZS)
      fault_two_phase_earth_zs(index, direction, e, m.zs.mag, m.zs.ang, m.ks.re, m.ks.im, zm, za,
                               klr, kli, voltages, currents);
    else if (model == FAULT_MODEL_VOLTAGE)
      fault_two_phase_earth_voltage(index, direction, e, fault_voltage, zm, za, klr, kli, voltages,
                                    currents);
    else
      fault_two_phase_earth_current(index, direction, e, fault_current, zm, za, klr, kli, voltages,
                                    currents);
  } else {
    if (model == FAULT_MODEL_ZS)
      fault_three_phase_zs(direction, e, m.zs.mag, m.zs.ang, m.ks.re, m.ks.im, zm, za, klr, kli,
                           voltages, currents);
    else if (model == FAULT_MODEL_VOLTAGE)
      fault_three_phase_voltage(direction, e, fault_voltage, zm, za, klr, kli, voltages, currents);
    else
      fault_three_phase_current(direction, e, fault_current, zm, za, klr, kli, voltages, currents);
  }
  // The fault currents ride on the load current.
  const PhaseSet& load = state_table[STATE_LOAD].currents;
  // All three phases get the load current, the healthy ones too. It is read from the table, so
  // STATE_LOAD must be computed before a fault state.
  for (int i = 0; i < 3; ++i) {
    Phasor& c = (*currents)[i];
    phasor_add(c.mag, c.ang, load[i].mag, load[i].ang, &c.mag, &c.ang);
  }
}

// Works on copies of the stored phasors and writes them back at the end. A fault of type 0
// therefore keeps the values already in the table. An index outside the table is ignored.
void compute_run_state(int k) {
  if (k < 0 || k >= RUN_STATE_COUNT) return;
  const WholeSchemeSettings& s = scheme_settings;
  PhaseSet u = state_table[k].voltages;
  PhaseSet i = state_table[k].currents;
  switch (k) {
    case STATE_LOAD:
      balanced_load_set(s.model.rated_voltage, s.load_current, s.load_angle, &u, &i);
      break;
    case STATE_FAULT:
      compute_fault_set(s.fault_type, s.direction, s.zl.mag, s.zl.ang, s.fault_voltage,
                        s.fault_current, &u, &i);
      break;
    case STATE_CONVERTED: {
      const ConversionSettings& c = s.conversion;
      compute_fault_set(c.fault_type, c.direction, c.zl.mag, c.zl.ang, c.fault_voltage,
                        c.fault_current, &u, &i);
      break;
    }
    case STATE_RECLOSED: {
      // A permanent fault is met again at the reclose; a transient one has gone, and the load
      // state returns.
      const OutputSet& from = state_table[s.permanent ? STATE_FAULT : STATE_LOAD];
      u = from.voltages;
      i = from.currents;
      break;
    }
    case STATE_RECLOSED_CONVERTED: {
      const OutputSet& from = state_table[s.permanent ? STATE_CONVERTED : STATE_LOAD];
      u = from.voltages;
      i = from.currents;
      break;
    }
    case STATE_CONVERSION_AFTER_RECLOSE:
      u = state_table[STATE_CONVERTED].voltages;
      i = state_table[STATE_CONVERTED].currents;
      break;
    case STATE_END: {
      const PhaseSet& load = state_table[STATE_LOAD].voltages;
      // With the voltage transformer on the line side nothing is measured after the end; on the
      // bus side the rated voltage remains at the load angles. The currents are zero in both
      // cases.
      const float mag = s.pt_position == 1 ? 0.0f : s.model.rated_voltage;
      for (int p = 0; p < 3; ++p) {
        u[p] = {mag, load[p].ang};
        i[p] = {0.0f, 0.0f};
      }
      break;
    }
  }
  OutputSet& out = state_table[k];
  for (int p = 0; p < 3; ++p) {
    out.voltages[p] = reduced(u[p]);
    out.currents[p] = reduced(i[p]);
  }
  // The end state takes Ux from the synchro-check voltage instead of deriving it from its own
  // phases, so derive_sync_voltage has to come first.
  if (k == STATE_END)
    out.ux = s.sync_voltage;
  else
    compute_state_ux(k);
}

void compute_all_run_states() {
  // The ascending order matters: the fault states add the load current, and the later states copy
  // the load, fault and converted ones.
  for (int k = 0; k < RUN_STATE_COUNT; ++k) compute_run_state(k);
}

// Gives every entry a balanced set at rated voltage without current before computing it. A free
// state, which the calculation leaves alone, thus starts from defined values.
void init_run_states() {
  const float u = scheme_settings.model.rated_voltage;
  for (int k = 0; k < RUN_STATE_COUNT; ++k) {
    OutputSet& s = state_table[k];
    s.voltages[0] = {u, 0.0f};
    s.voltages[1] = {u, -120.0f};
    s.voltages[2] = {u, 120.0f};
    for (int p = 0; p < 3; ++p) s.currents[p] = {0.0f, 0.0f};
    s.ux = {0.0f, 0.0f};
    compute_run_state(k);
  }
}

// Renews the three states that repeat another one, Ux included, by plain copying. Call it after
// the load, fault and converted entries have their final values.
void copy_derived_states() {
  const WholeSchemeSettings& s = scheme_settings;
  state_table[STATE_RECLOSED] = state_table[s.permanent ? STATE_FAULT : STATE_LOAD];
  state_table[STATE_RECLOSED_CONVERTED] = state_table[s.permanent ? STATE_CONVERTED : STATE_LOAD];
  state_table[STATE_CONVERSION_AFTER_RECLOSE] = state_table[STATE_CONVERTED];
}

// Copies one group of fault settings chosen by which: 0 impedance, 1 fault type, 2 direction, 3
// fault current and voltage. Other values copy nothing, but zl is still derived.
void copy_fault_to_conversion(int which) {
  WholeSchemeSettings& s = scheme_settings;
  const Impedance before = s.zl;
  // Derived before the switch so that case 0 hands on the new value. A zd of 2.0 with multiple
  // 0.95 gives 1.9 at the same angle.
  s.zl.mag = s.zd.mag * s.multiple;
  s.zl.ang = s.zd.ang;
  switch (which) {
    case 0: s.conversion.zl = s.zl; break;
    case 1: s.conversion.fault_type = s.fault_type; break;
    case 2: s.conversion.direction = s.direction; break;
    case 3:
      s.conversion.fault_current = s.fault_current;
      s.conversion.fault_voltage = s.fault_voltage;
      break;
    default: break;
  }
  // Equal inputs give exactly equal products, so the float comparison is enough to skip redrawing
  // when nothing changed.
  if (s.zl.mag != before.mag || s.zl.ang != before.ang) {
    // The derived Zl of the first fault page, row 7.
    char text[32];
    const int y1 = page_row_y(7), y2 = y1 + 19;
    std::snprintf(text, sizeof text, "%8.3f \xEA", s.zl.mag);
    draw_value_field(101, y1, 186, y2, text, 0);
    std::snprintf(text, sizeof text, "%8.3f \xF8", s.zl.ang);
    draw_value_field(201, y1, 286, y2, text, 0);
  }
}

void update_scheme_input_enables() {
  const ContactSettings& c = scheme_settings.contacts;
  // The four contact modes line up with the first four inputs; mode 0 turns an input off.
  for (int i = 0; i < 4; ++i) input_enables[i] = c.contact_mode[i] != 0 ? 1 : 0;
  input_enables[INPUT_LOWER_A] = 1;
  input_enables[INPUT_LOWER_B] = 1;
  input_enables[INPUT_LOWER_C] = 1;
  // In a manual start this input has no part in the run, so it is enabled only when the fault is
  // to start from a contact.
  input_enables[INPUT_LOWER_R] = c.start_mode != START_MANUAL ? 1 : 0;
}
