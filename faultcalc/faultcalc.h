// Fault calculation model: the shared electrical types, phasor and complex
// arithmetic, the balanced load state and the twelve fault functions.
//
// Every magnitude, angle, real and imaginary part is a 32-bit float; angles are
// degrees. Results are written through the output pointers. Nothing here keeps
// state or touches the platform.
#pragma once

#include <array>
#include <cstdint>

// One sinusoidal quantity: magnitude (V or A) and angle (degrees).
struct Phasor {
  float mag;
  float ang;
};

// Three phasors in phase order A, B, C. Angles are not kept in a fixed range:
// values from the polar conversion lie in -180..+180, values formed by adding
// or subtracting angles may lie outside it.
struct PhaseSet {
  std::array<Phasor, 3> ph;

  Phasor& operator[](int i) { return ph.at(static_cast<std::size_t>(i)); }
  const Phasor& operator[](int i) const { return ph.at(static_cast<std::size_t>(i)); }
};

// Magnitude in ohms and angle in degrees.
struct Impedance {
  float mag;
  float ang;
};

// Real and imaginary part; the compensation factors Ks and KL act as Z(1+K).
struct Complex {
  float re;
  float im;
};

// Source model of a fault calculation.
enum FaultModel : int16_t {
  FAULT_MODEL_ZS = 0,        // constant source impedance
  FAULT_MODEL_VOLTAGE = 1,   // constant fault voltage
  FAULT_MODEL_CURRENT = 2,   // constant fault current
};

// Reverse turns every output current by 180 degrees.
enum FaultDirection : int16_t {
  FAULT_FORWARD = 0,
  FAULT_REVERSE = 1,
};

// Degree conversions (pi taken as 3.1415926), the same in every program.
inline constexpr double DEG_TO_RAD = 0.0174532922;
inline constexpr double RAD_TO_DEG = 57.29578049;

// ---- phasor and complex arithmetic -----------------------------------------

void polar_to_rect(float mag, float ang, float* re, float* im);
// Angle in -180..+180; the negative real axis gives -180. Vectors no longer
// than 1e-4 take angle 0 before the quadrant correction.
void rect_to_polar(float re, float im, float* mag, float* ang);
void phasor_add(float m1, float a1, float m2, float a2, float* mag, float* ang);
void phasor_sub(float m1, float a1, float m2, float a2, float* mag, float* ang);
void complex_mul(float ar, float ai, float br, float bi, float* re, float* im);
// A divisor with br^2 + bi^2 <= 1e-6 gives 1e6 + j1e6.
void complex_div(float ar, float ai, float br, float bi, float* re, float* im);
// Symmetrical load: voltages U at 0, -120, +120; currents I lagging by phi
// (degrees), whole degrees beyond +-180 folded back.
void balanced_load_set(float U, float I, float phi, PhaseSet* voltages, PhaseSet* currents);

// ---- fault calculations -----------------------------------------------------
//
// index: 0, 1, 2 = A, B, C (phase-earth), AB, BC, CA (phase-phase),
// ABE, BCE, CAE (two-phase-earth). An index outside 0..2 computes nothing and
// leaves both sets as they are (a reverse direction still turns the current
// angles they hold); check an index that comes from outside with
// fault_index_valid first.
// direction: 1 reverse, any other value forward.
// E: phase EMF magnitude (E_A = E/0, E_B = E/-120, E_C = E/+120).
// Impedances are passed as magnitude, angle; factors as real, imaginary.

// True when index names a phase or phase pair (0..2).
bool fault_index_valid(int index);

void fault_phase_earth_zs(int16_t index, int16_t direction, float E, float zs_mag, float zs_ang,
                          float ks_re, float ks_im, float zl_mag, float zl_ang, float kl_re,
                          float kl_im, PhaseSet* voltages, PhaseSet* currents);
void fault_phase_earth_voltage(int16_t index, int16_t direction, float E, float U, float zl_mag,
                               float zl_ang, float kl_re, float kl_im, PhaseSet* voltages,
                               PhaseSet* currents);
void fault_phase_earth_current(int16_t index, int16_t direction, float E, float I, float zl_mag,
                               float zl_ang, float kl_re, float kl_im, PhaseSet* voltages,
                               PhaseSet* currents);

void fault_phase_phase_zs(int16_t index, int16_t direction, float E, float zs_mag, float zs_ang,
                          float ks_re, float ks_im, float zl_mag, float zl_ang, float kl_re,
                          float kl_im, PhaseSet* voltages, PhaseSet* currents);
void fault_phase_phase_voltage(int16_t index, int16_t direction, float E, float U, float zl_mag,
                               float zl_ang, float kl_re, float kl_im, PhaseSet* voltages,
                               PhaseSet* currents);
void fault_phase_phase_current(int16_t index, int16_t direction, float E, float I, float zl_mag,
                               float zl_ang, float kl_re, float kl_im, PhaseSet* voltages,
                               PhaseSet* currents);

void fault_three_phase_zs(int16_t direction, float E, float zs_mag, float zs_ang, float ks_re,
                          float ks_im, float zl_mag, float zl_ang, float kl_re, float kl_im,
                          PhaseSet* voltages, PhaseSet* currents);
void fault_three_phase_voltage(int16_t direction, float E, float U, float zl_mag, float zl_ang,
                               float kl_re, float kl_im, PhaseSet* voltages, PhaseSet* currents);
void fault_three_phase_current(int16_t direction, float E, float I, float zl_mag, float zl_ang,
                               float kl_re, float kl_im, PhaseSet* voltages, PhaseSet* currents);

void fault_two_phase_earth_zs(int16_t index, int16_t direction, float E, float zs_mag, float zs_ang,
                              float ks_re, float ks_im, float zl_mag, float zl_ang, float kl_re,
                              float kl_im, PhaseSet* voltages, PhaseSet* currents);
void fault_two_phase_earth_voltage(int16_t index, int16_t direction, float E, float U, float zl_mag,
                                   float zl_ang, float kl_re, float kl_im, PhaseSet* voltages,
                                   PhaseSet* currents);
void fault_two_phase_earth_current(int16_t index, int16_t direction, float E, float I, float zl_mag,
                                   float zl_ang, float kl_re, float kl_im, PhaseSet* voltages,
                                   PhaseSet* currents);
