// Tests of the fault calculation model. The fault functions are checked
// against an independent double-precision solution of the fault-loop
// equations; the elementary operations and the guard paths against exact
// values.
#include "faultcalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace {

using C = std::complex<double>;
// Full double precision, unlike the degree factors in the header, which take pi as 3.1415926. The
// tolerances further down have to absorb that difference.
constexpr double PI = 3.14159265358979323846;

C pol(double mag, double deg) { return std::polar(mag, deg * PI / 180.0); }

// Keeps the direction and drops the length. A zero z would give NaN, so callers pass quotients of
// nonzero EMFs and impedances.
C unit(C z) { return z / std::abs(z); }

// Distance between two angles, 0 to 180 degrees, with whole turns ignored. For example -200
// against 160 gives -360, which fmod reduces to 0, and 170 against -170 gives 340, folded to -20
// and returned as 20.
double angle_gap(double a, double b) {
  // fmod keeps the sign of the difference, so d lies strictly between -360 and 360 and one fold in
  // either direction is enough.
  double d = std::fmod(a - b, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return std::fabs(d);
}

// ---- phasor and complex arithmetic ---------------------------------------

struct PolarRow {
  float re, im;
  float mag, ang;   // expected, exact
};

TEST(FaultcalcPhasor, RectToPolarQuadrantsAndShortVectors) {
  const PolarRow rows[] = {
      {0.0f, 0.0f, 0.0f, 0.0f},
      {3.0f, 0.0f, 3.0f, 0.0f},
      {0.0f, 3.0f, 3.0f, 90.0f},
      {0.0f, -3.0f, 3.0f, -90.0f},
      {-1.0f, 0.0f, 1.0f, -180.0f},           // never +180
      {-0.00005f, 0.0f, 0.00005f, -180.0f},   // short: angle 0 before the quadrant step
      {-0.00005f, 0.00001f, 0.0f, 180.0f},    // mag checked below, angle exact
      {0.00005f, 0.00001f, 0.0f, 0.0f},
      {1e-30f, 5.0f, 5.0f, 90.0f},   // ratio at exactly 1: no NaN
  };
  for (const PolarRow& r : rows) {
    // Starting at -1 exposes an output that was not written: no magnitude can be negative and no
    // row expects an angle of -1.
    float mag = -1, ang = -1;
    rect_to_polar(r.re, r.im, &mag, &ang);
    SCOPED_TRACE(std::to_string(r.re) + ", " + std::to_string(r.im));
    // Compared exactly and without angle_gap, because -180 and +180 must be told apart here.
    EXPECT_EQ(ang, r.ang);
    // The reference length is formed in double and then narrowed, and EXPECT_FLOAT_EQ leaves a few
    // units in the last place for float rounding.
    EXPECT_FLOAT_EQ(mag, static_cast<float>(std::hypot(double(r.re), double(r.im))));
    EXPECT_FALSE(std::isnan(ang));
  }

  float mag, ang;
  // Just off the negative real axis the sign of im picks the side. atan(0.001) is 0.0572958
  // degrees, so the angle is about 179.9427 above the axis and -179.9427 below it.
  rect_to_polar(-1.0f, 0.001f, &mag, &ang);
  EXPECT_LT(ang, 180.0f);
  EXPECT_NEAR(ang, 180.0 - 0.0572958, 1e-4);
  rect_to_polar(-1.0f, -0.001f, &mag, &ang);
  EXPECT_NEAR(ang, -180.0 + 0.0572958, 1e-4);
  // A 3-4-5 triangle in the second quadrant: 180 - 53.1301 = 126.8699 degrees.
  rect_to_polar(-3.0f, 4.0f, &mag, &ang);
  EXPECT_FLOAT_EQ(mag, 5.0f);
  EXPECT_NEAR(ang, 126.8698976, 1e-4);
}

TEST(FaultcalcPhasor, PolarToRectUsesTheSystemsDegreeFactor) {
  float re, im;
  polar_to_rect(2.0f, 30.0f, &re, &im);
  // The radian value is narrowed to float before the cosine and sine are taken. The exact
  // comparisons below depend on this order of rounding; keeping the product in double could change
  // the last bits.
  const float r = static_cast<float>(30.0f * 0.0174532922);
  EXPECT_EQ(re, static_cast<float>(2.0f * std::cos(double(r))));
  EXPECT_EQ(im, static_cast<float>(2.0f * std::sin(double(r))));
  // A check against the true values 2 cos 30 and 2 sin 30, since the exact comparison above would
  // also accept a wrong degree factor used on both sides.
  EXPECT_NEAR(re, std::sqrt(3.0), 1e-6);
  EXPECT_NEAR(im, 1.0, 1e-6);
}

// Operands are floats as the functions take them, while the expected result is double and compared
// with a tolerance.
struct PhasorOpRow {
  bool subtract;
  float m1, a1, m2, a2;
  double mag, ang;
};

TEST(FaultcalcPhasor, AddAndSubtract) {
  // The rows cover cancellation to a zero vector, operand angles beyond a full turn and results on
  // the negative real axis. In the 57.735 V row the real parts cancel and the imaginary parts add
  // to -100, hence 100 at -90 degrees.
  const PhasorOpRow rows[] = {
      {true, 1, 0, 1, 0, 0.0, 0.0},
      {true, 1, 0, 1, -120, std::sqrt(3.0), 30.0},   // line voltage of two unit phases
      {false, 1, 170, 1, 170, 2.0, 170.0},
      {false, 1, 0, 1, 90, std::sqrt(2.0), 45.0},
      {false, 1, 400, 0, 0, 1.0, 40.0},   // result angle always folded
      {true, 57.735f, -120, 57.735f, 120, 100.0, -90.0},
      {false, 2, 180, 0, 0, 2.0, 180.0},   // sin of the rounded pi is not 0
  };
  for (const PhasorOpRow& r : rows) {
    float mag, ang;
    if (r.subtract)
      phasor_sub(r.m1, r.a1, r.m2, r.a2, &mag, &ang);
    else
      phasor_add(r.m1, r.a1, r.m2, r.a2, &mag, &ang);
    SCOPED_TRACE(std::to_string(r.m1) + "/" + std::to_string(r.a1) + (r.subtract ? " - " : " + ") +
                 std::to_string(r.m2) + "/" + std::to_string(r.a2));
    // The tolerance is relative above 1 and absolute below it: 0.01 for the 100 V row, 1e-4 for
    // the row that expects zero.
    EXPECT_NEAR(mag, r.mag, 1e-4 * std::max(1.0, r.mag));
    // A result on the negative real axis may come back near -180 or near +180, so the comparison
    // must ignore whole turns.
    EXPECT_LE(angle_gap(ang, r.ang), 1e-3);
    // angle_gap accepts angles that are a full turn apart, so the folded range of the result needs
    // its own check.
    EXPECT_GE(ang, -180.0f);
    EXPECT_LE(ang, 180.0f);
  }
}

struct ComplexRow {
  bool divide;
  float ar, ai, br, bi;
  double re, im;
};

TEST(FaultcalcPhasor, MultiplyAndDivideWithVanishingDivisor) {
  // The last two rows sit on either side of the 1e-6 limit for the squared divisor. 0.0009765625
  // is 2^-10, which a float holds exactly, so its square is free of rounding too.
  const ComplexRow rows[] = {
      {false, 1, 2, 3, 4, -5, 10},
      {false, 0.5f, -0.25f, 0, 0, 0, 0},
      {true, -5, 10, 3, 4, 1, 2},
      {true, 1, 0, 0, 2, 0, -0.5},
      {true, 7, 8, 0, 0, 1e6, 1e6},                // zero divisor
      {true, 0, 0, 0.0005f, 0.0005f, 1e6, 1e6},    // |b|^2 = 5e-7
      {true, 3, -3, 0.0009765625f, 0, 1e6, 1e6},   // |b|^2 = 2^-20 < 1e-6
      {true, 1.1e-3f, 0, 0.0011f, 0, 1, 0},        // |b|^2 = 1.21e-6: divides
  };
  for (const ComplexRow& r : rows) {
    float re, im;
    if (r.divide)
      complex_div(r.ar, r.ai, r.br, r.bi, &re, &im);
    else
      complex_mul(r.ar, r.ai, r.br, r.bi, &re, &im);
    SCOPED_TRACE(std::to_string(r.ar) + "," + std::to_string(r.ai) + (r.divide ? " / " : " * ") +
                 std::to_string(r.br) + "," + std::to_string(r.bi));
    // Scaling by the expected value makes the tolerance 1.0 for the guard result of 1e6 and 1e-6
    // for results of magnitude up to 1.
    EXPECT_NEAR(re, r.re, 1e-6 * std::max(1.0, std::fabs(r.re)));
    EXPECT_NEAR(im, r.im, 1e-6 * std::max(1.0, std::fabs(r.im)));
  }
}

struct LoadRow {
  float phi;
  float ia, ib, ic;   // expected current angles, exact
};

// Each current angle is the voltage angle minus phi, folded by its whole-degree part. With phi =
// -61 phase C gives 120 + 61 = 181, folded to -179; with phi = -60.5 it gives 180.5, whose whole
// part 180 is not beyond the limit, so it stays.
TEST(FaultcalcPhasor, BalancedLoadFoldsWholeDegreesOnly) {
  // With phi = -400 the raw angles are 400, 280 and 520. They fold to 40, -80 and 160, so the fold
  // has to cope with more than one full turn.
  const LoadRow rows[] = {
      {30, -30, -150, 90},  {-90, 90, -30, -150},              // 210 folded
      {300, 60, -60, -180},                                    // -300 folded; k = -180 not folded
      {0, 0, -120, 120},    {-60.5f, 60.5f, -59.5f, 180.5f},   // 180.5 stays
      {-61, 61, -59, -179}, {-400, 40, -80, 160},              // fmod keeps the dividend's sign
  };
  for (const LoadRow& r : rows) {
    PhaseSet u{}, i{};
    balanced_load_set(57.735f, 1.5f, r.phi, &u, &i);
    SCOPED_TRACE("phi " + std::to_string(r.phi));
    const float vang[3] = {0, -120, 120};
    const float iang[3] = {r.ia, r.ib, r.ic};
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(u[p].mag, 57.735f);
      // Voltages must not depend on phi, so the same three angles are expected in every row.
      EXPECT_EQ(u[p].ang, vang[p]);
      EXPECT_EQ(i[p].mag, 1.5f);
      EXPECT_EQ(i[p].ang, iang[p]) << "phase " << p;
    }
  }
}

// ---- fault calculations against the loop equations ------------------------

enum Kind { PHASE_EARTH, PHASE_PHASE, THREE_PHASE, TWO_PHASE_EARTH };
// Indexed by Kind, so the order must follow that enum.
const char* const kind_name[] = {"phase-earth", "phase-phase", "three-phase", "two-phase-earth"};
// Indexed by the FaultModel value: 0 source impedance, 1 voltage, 2 current.
const char* const model_name[] = {"zs", "voltage", "current"};

struct Inputs {
  float E;
  float zs_mag, zs_ang, ks_re, ks_im;
  float zl_mag, zl_ang, kl_re, kl_im;
  float U, I;
};

// Fields follow the order of Inputs. The rows mix a zero source impedance, zero and negative
// factors, a capacitive source angle and a source much larger than the line (8 against 0.1 ohm).
// Line impedances start at 0.1 ohm, far above the vanishing limits, so the guard paths stay out of
// this comparison.
const Inputs input_table[] = {
    {57.735f, 1.0f, 85.0f, 0.6f, -0.05f, 5.0f, 78.0f, 0.67f, 0.02f, 20.0f, 5.0f},
    {100.0f, 0.5f, 70.0f, 0.0f, 0.0f, 12.0f, 60.0f, 0.3f, -0.1f, 45.0f, 2.0f},
    {57.735f, 3.0f, -10.0f, -0.2f, 0.3f, 0.8f, 95.0f, 1.2f, 0.4f, 5.0f, 20.0f},
    {30.0f, 0.0f, 0.0f, 0.5f, 0.0f, 2.0f, 175.0f, 0.0f, 0.0f, 10.0f, 1.0f},
    {60.0f, 8.0f, 88.0f, 0.9f, 0.1f, 0.1f, 45.0f, -0.3f, 0.2f, 1.0f, 40.0f},
};

// Held as complex numbers, so the expected values carry no choice of angle range. Value
// initialisation gives the healthy phases zero current.
struct Expected {
  C u[3];
  C i[3];
};

// Entry k describes pair AB, BC or CA, with r the phase left over. The order inside a pair
// matters: CA has p = C and q = A, so its loop voltage is U_C - U_A.
const int pair_p[3] = {0, 1, 2}, pair_q[3] = {1, 2, 0}, pair_r[3] = {2, 0, 1};

// Solves [[a, b], [b, a]] x = [y1, y2].
void solve_sym(C a, C b, C y1, C y2, C* x1, C* x2) {
  // Equals (a - b)(a + b). With a = z + k and b = k, as the callers pass them, it is z(z + 2k), so
  // neither z nor z + 2k may be zero.
  const C det = a * a - b * b;
  *x1 = (a * y1 - b * y2) / det;
  *x2 = (a * y2 - b * y1) / det;
}

// Computes what a fault function should return, working in double and in complex form throughout.
// Forward currents are solved first and the direction is applied at the end, so the voltages do
// not depend on it.
Expected reference(Kind kind, int model, int index, int direction, const Inputs& in) {
  const C e[3] = {pol(in.E, 0), pol(in.E, -120), pol(in.E, 120)};
  const C zs = pol(in.zs_mag, in.zs_ang), zl = pol(in.zl_mag, in.zl_ang);
  const C ks(in.ks_re, in.ks_im), kl(in.kl_re, in.kl_im);
  Expected x{};
  // Phases the fault leaves alone keep their EMF; the cases below overwrite the others.
  for (int h = 0; h < 3; ++h) x.u[h] = e[h];

  switch (kind) {
    case PHASE_EARTH: {
      const int f = index;
      const C zf = zl * (1.0 + kl);
      if (model == FAULT_MODEL_ZS) {
        // E = (Zs + ZL) I + (Ks Zs + KL ZL) N, N = I
        const C i = e[f] / (zs + zl + ks * zs + kl * zl);
        x.i[f] = i;
        // Worked from the source side, E minus the source drop, whereas the model multiplies the
        // current by the line impedance. The two agree when the loop equation holds, which makes
        // this an independent check.
        x.u[f] = e[f] - zs * (1.0 + ks) * i;
        // A healthy phase carries no current of its own, so just the earth current's drop across
        // Ks Zs shifts its voltage.
        for (int h = 0; h < 3; ++h)
          if (h != f) x.u[h] = e[h] - ks * zs * i;
      } else if (model == FAULT_MODEL_CURRENT) {
        // The magnitude is given, so the loop supplies the direction alone. Multiplying by zf
        // again in the next line puts the fault voltage in line with the EMF.
        x.i[f] = double(in.I) * unit(e[f] / zf);
        x.u[f] = zf * x.i[f];
      } else {
        x.u[f] = double(in.U) * unit(e[f]);
        x.i[f] = x.u[f] / zf;
      }
      break;
    }
    case PHASE_PHASE: {
      const int p = pair_p[index], q = pair_q[index];
      // Loop of the pair: U_p - U_q = ZL (I_p - I_q), I_q = -I_p; the
      // source side keeps U_p + U_q = E_p + E_q.
      C ip, diff;
      if (model == FAULT_MODEL_ZS) {
        // Ks and KL do not appear because the two currents cancel and no earth current flows.
        ip = (e[p] - e[q]) / (2.0 * (zs + zl));
        x.u[p] = e[p] - zs * ip;
        x.u[q] = e[q] + zs * ip;
      } else {
        if (model == FAULT_MODEL_CURRENT) {
          ip = double(in.I) * unit((e[p] - e[q]) / zl);
          // The current passes through the line impedance out and back, hence the factor 2.
          diff = 2.0 * zl * ip;
        } else {
          diff = double(in.U) * unit(e[p] - e[q]);
          ip = diff / (2.0 * zl);
        }
        // Recovers the two voltages from their sum, which the source side fixes, and their
        // difference, which the loop gives.
        x.u[p] = (e[p] + e[q] + diff) / 2.0;
        x.u[q] = (e[p] + e[q] - diff) / 2.0;
      }
      x.i[p] = ip;
      x.i[q] = -ip;
      break;
    }
    case THREE_PHASE:
      // The three currents add to zero, so each phase is solved on its own, with its own EMF and
      // no earth terms.
      for (int h = 0; h < 3; ++h) {
        if (model == FAULT_MODEL_ZS) {
          x.i[h] = e[h] / (zs + zl);
          x.u[h] = e[h] - zs * x.i[h];
        } else if (model == FAULT_MODEL_CURRENT) {
          x.i[h] = double(in.I) * unit(e[h] / zl);
          x.u[h] = zl * x.i[h];
        } else {
          x.u[h] = double(in.U) * unit(e[h]);
          x.i[h] = x.u[h] / zl;
        }
      }
      break;
    case TWO_PHASE_EARTH: {
      const int p = pair_p[index], q = pair_q[index], r = pair_r[index];
      const C klzl = kl * zl;
      C ip, iq;
      if (model == FAULT_MODEL_ZS) {
        // E_p = (Zs + ZL) I_p + (Ks Zs + KL ZL) N, likewise for q.
        const C z = zs + zl, k = ks * zs + klzl;
        // Collecting terms gives (z + k) I_p + k I_q = E_p and the mirrored equation for q, which
        // is the symmetric form solve_sym takes.
        solve_sym(z + k, k, e[p], e[q], &ip, &iq);
        x.u[p] = e[p] - zs * ip - ks * zs * (ip + iq);
        x.u[q] = e[q] - zs * iq - ks * zs * (ip + iq);
        x.u[r] = e[r] - ks * zs * (ip + iq);
      } else if (model == FAULT_MODEL_CURRENT) {
        // Directions of the Zs = 0 loop currents, magnitudes I.
        solve_sym(zl + klzl, klzl, e[p], e[q], &ip, &iq);
        ip = double(in.I) * unit(ip);
        iq = double(in.I) * unit(iq);
        x.u[p] = zl * ip + klzl * (ip + iq);
        x.u[q] = zl * iq + klzl * (ip + iq);
      } else {
        // U_p = ZL I_p + KL ZL N at the relay.
        x.u[p] = double(in.U) * unit(e[p]);
        x.u[q] = double(in.U) * unit(e[q]);
        // The voltages are known here, so the same symmetric system is solved with the relay
        // voltages on the right-hand side.
        solve_sym(zl + klzl, klzl, x.u[p], x.u[q], &ip, &iq);
      }
      x.i[p] = ip;
      x.i[q] = iq;
      break;
    }
  }
  if (direction == FAULT_REVERSE)
    for (C& i : x.i) i = -i;
  return x;
}

// Hands one input row to the function for the given kind and model. The three-phase functions take
// no index, so it is ignored for them.
void run_fault(Kind kind, int model, int16_t index, int16_t direction, const Inputs& in,
               PhaseSet* u, PhaseSet* i) {
  const float E = in.E, U = in.U, I = in.I;
  const float zm = in.zs_mag, za = in.zs_ang, kr = in.ks_re, ki = in.ks_im;
  const float lm = in.zl_mag, la = in.zl_ang, lr = in.kl_re, li = in.kl_im;
  // Numbers the functions by kind, then model: TWO_PHASE_EARTH (3) with the voltage model (1) is
  // case 10. Reordering either enum would send inputs to the wrong function.
  switch (kind * 3 + model) {
    case 0: fault_phase_earth_zs(index, direction, E, zm, za, kr, ki, lm, la, lr, li, u, i); break;
    case 1: fault_phase_earth_voltage(index, direction, E, U, lm, la, lr, li, u, i); break;
    case 2: fault_phase_earth_current(index, direction, E, I, lm, la, lr, li, u, i); break;
    case 3: fault_phase_phase_zs(index, direction, E, zm, za, kr, ki, lm, la, lr, li, u, i); break;
    case 4: fault_phase_phase_voltage(index, direction, E, U, lm, la, lr, li, u, i); break;
    case 5: fault_phase_phase_current(index, direction, E, I, lm, la, lr, li, u, i); break;
    case 6: fault_three_phase_zs(direction, E, zm, za, kr, ki, lm, la, lr, li, u, i); break;
    case 7: fault_three_phase_voltage(direction, E, U, lm, la, lr, li, u, i); break;
    case 8: fault_three_phase_current(direction, E, I, lm, la, lr, li, u, i); break;
    case 9:
      fault_two_phase_earth_zs(index, direction, E, zm, za, kr, ki, lm, la, lr, li, u, i);
      break;
    case 10: fault_two_phase_earth_voltage(index, direction, E, U, lm, la, lr, li, u, i); break;
    case 11: fault_two_phase_earth_current(index, direction, E, I, lm, la, lr, li, u, i); break;
  }
}

void expect_phasor(const Phasor& got, C want, const std::string& what) {
  const double mag = std::abs(want);
  // A zero vector has no direction, so the angle is left unchecked and the magnitude must be
  // exactly zero. A relative tolerance would be zero here anyway.
  if (mag == 0.0) {
    EXPECT_EQ(got.mag, 0.0f) << what;
    return;
  }
  EXPECT_NEAR(got.mag, mag, 1e-4 * mag) << what;
  EXPECT_LE(angle_gap(got.ang, std::arg(want) * 180.0 / PI), 1e-3)
      << what << ": angle " << got.ang << " want " << std::arg(want) * 180.0 / PI;
}

TEST(FaultcalcFaults, EveryKindModelAndDirectionMatchesTheLoopEquations) {
  for (int kind = PHASE_EARTH; kind <= TWO_PHASE_EARTH; ++kind)
    for (int model = 0; model < 3; ++model)
      for (int16_t direction = 0; direction < 2; ++direction)
        for (int16_t index = 0; index < 3; ++index) {
          // Three-phase faults have no index, so one pass is enough. That leaves 54 indexed
          // combinations and 6 three-phase ones, each run over five input rows.
          if (kind == THREE_PHASE && index > 0) continue;
          for (std::size_t row = 0; row < std::size(input_table); ++row) {
            const Inputs& in = input_table[row];
            PhaseSet u{}, i{};
            for (int h = 0; h < 3; ++h)
              u[h] = i[h] = {-7.0f, 33.0f};   // every phase must be written
            run_fault(Kind(kind), model, index, direction, in, &u, &i);
            const Expected x = reference(Kind(kind), model, index, direction, in);
            const std::string where = std::string(kind_name[kind]) + " " + model_name[model] +
                                      " dir " + std::to_string(direction) + " index " +
                                      std::to_string(index) + " row " + std::to_string(row);
            for (int h = 0; h < 3; ++h) {
              const std::string ph = where + " phase " + "ABC"[h];
              expect_phasor(u[h], x.u[h], ph + " U");
              expect_phasor(i[h], x.i[h], ph + " I");
              // expect_phasor skips the angle of a zero current, so it is checked here: 0 forward
              // and 180 in reverse, because the direction step turns zero currents too. The
              // comparison still holds after reference has negated a zero.
              if (x.i[h] == C(0.0)) {
                EXPECT_EQ(i[h].ang, direction ? 180.0f : 0.0f) << ph;
              }
            }
          }
        }
}

// ---- exact values and guard paths ------------------------------------------

const double SQRT2E6 = std::sqrt(2.0) * 1e6;
const C GUARD(1e6, 1e6);   // quotient of a vanishing divisor

// A case with fixed arguments. The lambdas capture nothing, so they convert to the plain function
// pointer; check_u = false leaves the voltages uncompared.
struct ExactRow {
  const char* what;
  void (*call)(PhaseSet* u, PhaseSet* i);
  bool check_u;
  C u[3];
  C i[3];
};

const ExactRow exact_rows[] = {
    {"three-phase current forward",
     [](PhaseSet* u, PhaseSet* i) { fault_three_phase_current(0, 57.735f, 5, 2, 80, 0, 0, u, i); },
     true,
     {pol(10, 0), pol(10, -120), pol(10, 120)},
     {pol(5, -80), pol(5, -200), pol(5, 40)}},
    {"three-phase current reverse",
     [](PhaseSet* u, PhaseSet* i) { fault_three_phase_current(1, 57.735f, 5, 2, 80, 0, 0, u, i); },
     true,
     {pol(10, 0), pol(10, -120), pol(10, 120)},
     {pol(5, 100), pol(5, -20), pol(5, -140)}},
    {"three-phase voltage, |ZL| at 1e-4: fault current 1e6",
     [](PhaseSet* u, PhaseSet* i) {
       // 1e-4f widens to slightly less than the double 1e-4, so this value falls on the vanishing
       // side of the limit. The voltage then follows from the substituted current, 1e-4 * 1e6 =
       // 100 V, and not from the 30 V passed in.
       fault_three_phase_voltage(0, 57.735f, 30, 1e-4f, 80, 0, 0, u, i);
     },
     true,
     {pol(100, 0), pol(100, -120), pol(100, 120)},
     {pol(1e6, -80), pol(1e6, -200), pol(1e6, 40)}},
    {"phase-phase voltage BC, ZL 0: fault current 1e6",
     [](PhaseSet* u, PhaseSet* i) {
       // With ZL = 0 there is no line drop, so both faulted voltages sit at the midpoint of E_B
       // and E_C, half the EMF at 180 degrees. E_B - E_C points to -90, which less the line angle
       // of 75 gives -165, and the return current lies 180 further back.
       fault_phase_phase_voltage(1, 0, 57.735f, 30, 0, 75, 0, 0, u, i);
     },
     true,
     {pol(57.735, 0), pol(28.8675, 180), pol(28.8675, 180)},
     {0.0, pol(1e6, -165), pol(1e6, -345)}},
    // A loop impedance that short has no angle (0), so the current lies on the EMF.
    {"phase-earth voltage A, |ZL(1+KL)| below 1e-4: fault current 1e6",
     [](PhaseSet* u, PhaseSet* i) {
       // The voltage is again the product of the substituted current and the loop impedance: 1e6 *
       // 5e-5 = 50 V.
       fault_phase_earth_voltage(0, 0, 57.735f, 30, 5e-5f, 80, 0, 0, u, i);
     },
     true,
     {pol(50, 0), pol(57.735, -120), pol(57.735, 120)},
     {pol(1e6, 0), 0.0, 0.0}},
    {"two-phase-earth voltage AB, ZL 0: divide guard",
     [](PhaseSet* u, PhaseSet* i) {
       fault_two_phase_earth_voltage(0, 0, 57.735f, 20, 0, 80, 0.5f, 0, u, i);
     },
     true,
     {pol(20, 0), pol(20, -120), pol(57.735, 120)},
     {GUARD, GUARD, 0.0}},
    {"two-phase-earth voltage AB, |ZL| 5e-4 (above 1e-4): divide guard",
     [](PhaseSet* u, PhaseSet* i) {
       // The squared divisor is 2.5e-7, below the divide limit of 1e-6, although the magnitude
       // itself exceeds 1e-4. The given voltages are still returned unchanged.
       fault_two_phase_earth_voltage(0, 0, 57.735f, 20, 5e-4f, 80, 0, 0, u, i);
     },
     true,
     {pol(20, 0), pol(20, -120), pol(57.735, 120)},
     {GUARD, GUARD, 0.0}},
    {"three-phase zs, Zs + ZL = 0",
     [](PhaseSet* u, PhaseSet* i) {
       // Two impedances of equal size at 80 and -100 degrees cancel. Each phase then gets the same
       // guard quotient whatever its EMF, and each voltage is that quotient times ZL.
       fault_three_phase_zs(0, 57.735f, 2, 80, 0, 0, 2, -100, 0, 0, u, i);
     },
     true,
     {GUARD * pol(2, -100), GUARD* pol(2, -100), GUARD* pol(2, -100)},
     {GUARD, GUARD, GUARD}},
    {"phase-earth zs C, Ztot = 0",
     [](PhaseSet* u, PhaseSet* i) {
       fault_phase_earth_zs(2, 0, 57.735f, 2, 80, 0, 0, 2, -100, 0, 0, u, i);
     },
     true,
     {pol(57.735, 0), pol(57.735, -120), GUARD* pol(2, -100)},
     {0.0, 0.0, GUARD}},
    {"phase-phase zs AB, Zs + ZL = 0",
     [](PhaseSet* u, PhaseSet* i) {
       fault_phase_phase_zs(0, 0, 57.735f, 2, 80, 0, 0, 2, -100, 0, 0, u, i);
     },
     true,
     {pol(28.8675, 60) + GUARD * pol(2, -100), pol(28.8675, 60) - GUARD* pol(2, -100),
      pol(57.735, 120)},
     {GUARD, -GUARD, 0.0}},
    {"two-phase-earth zs BC, D = 0 (Ks = KL = -0.5)",
     [](PhaseSet* u, PhaseSet* i) {
       // With both factors at -0.5 the terms 1 + 2K vanish, so I_p = I_q = 1e6 + j1e6. The earth
       // current is twice that, and its drop across KL ZL cancels the line drop exactly, giving
       // zero voltage on B and C.
       fault_two_phase_earth_zs(1, 0, 57.735f, 1, 80, -0.5f, 0, 3, 70, -0.5f, 0, u, i);
     },
     true,
     {pol(57.735, 0) + 2.0 * GUARD * pol(0.5, 80), 0.0, 0.0},
     {0.0, GUARD, GUARD}},
    {"two-phase-earth zs BC, D = 0, reverse",
     [](PhaseSet* u, PhaseSet* i) {
       // Repeats the case above for the currents alone, since the direction does not affect the
       // voltages.
       fault_two_phase_earth_zs(1, 1, 57.735f, 1, 80, -0.5f, 0, 3, 70, -0.5f, 0, u, i);
     },
     false,
     {},
     {0.0, -GUARD, -GUARD}},
};

TEST(FaultcalcFaults, ExampleValuesAndGuards) {
  for (const ExactRow& r : exact_rows) {
    SCOPED_TRACE(r.what);
    PhaseSet u{}, i{};
    r.call(&u, &i);
    for (int h = 0; h < 3; ++h) {
      const std::string ph = std::string(" phase ") + "ABC"[h];
      if (r.check_u) expect_phasor(u[h], r.u[h], "U" + ph);
      expect_phasor(i[h], r.i[h], "I" + ph);
    }
  }
  // The worked example is exact, angles unfolded.
  PhaseSet u{}, i{};
  // Phase B shows the unfolded result: -120 - 80 = -200 degrees. The voltage magnitude is 2 ohm *
  // 5 A = 10 V.
  fault_three_phase_current(0, 57.735f, 5, 2, 80, 0, 0, &u, &i);
  EXPECT_EQ(i[1].ang, -200.0f);
  EXPECT_EQ(u[2].mag, 10.0f);
  // The turn subtracts 180 from positive angles and adds it to the others: -80 becomes 100, -200
  // becomes -20 and 40 becomes -140.
  fault_three_phase_current(1, 57.735f, 5, 2, 80, 0, 0, &u, &i);
  EXPECT_EQ(i[0].ang, 100.0f);
  EXPECT_EQ(i[1].ang, -20.0f);
  EXPECT_EQ(i[2].ang, -140.0f);
  // The guard quotient before the direction step: exactly 1e6 + j1e6.
  fault_three_phase_zs(0, 57.735f, 2, 80, 0, 0, 2, -100, 0, 0, &u, &i);
  // 1e6 + j1e6 has length sqrt(2) * 1e6 and lies at 45 degrees.
  EXPECT_FLOAT_EQ(i[0].mag, static_cast<float>(SQRT2E6));
  EXPECT_NEAR(i[0].ang, 45.0f, 1e-5);
}

TEST(FaultcalcFaults, PhasePhasePairAndHealthyPhaseExact) {
  PhaseSet u{}, i{};
  fault_phase_phase_zs(0, 0, 57.735f, 1, 85, 0.6f, 0, 4, 75, 0.6f, 0, &u, &i);
  EXPECT_EQ(i[1].mag, i[0].mag);
  // Exact equality holds because phase q is derived from the polar value of p by subtraction;
  // converting the negated current separately would fold and round the angle.
  EXPECT_EQ(i[1].ang, i[0].ang - 180.0f);
  EXPECT_EQ(i[2].mag, 0.0f);
  EXPECT_EQ(i[2].ang, 0.0f);
  // The healthy phase must return the EMF bit for bit, which a trip through rectangular form would
  // not guarantee.
  EXPECT_EQ(u[2].mag, 57.735f);
  EXPECT_EQ(u[2].ang, 120.0f);
}

// An index outside 0..2 computes nothing; a reverse direction still turns the
// current angles the sets hold (a - 180 when trunc(a) > 0, else a + 180).
TEST(FaultcalcFaults, IndexOutsideRangeLeavesSetsAndDirectionStepTurnsCurrents) {
  using Call = void (*)(int16_t index, int16_t direction, PhaseSet*, PhaseSet*);
  // Covers the nine functions that take an index. The electrical inputs are fixed and valid, so
  // index and direction are all that vary.
  const Call calls[] = {
      [](int16_t x, int16_t d, PhaseSet* u, PhaseSet* i) {
        fault_phase_earth_zs(x, d, 57.7f, 1, 80, 0.5f, 0, 3, 75, 0.6f, 0, u, i);
      },
      [](int16_t x, int16_t d, PhaseSet* u, PhaseSet* i) {
        fault_phase_earth_voltage(x, d, 57.7f, 20, 3, 75, 0.6f, 0, u, i);
      },
      [](int16_t x, int16_t d, PhaseSet* u, PhaseSet* i) {
        fault_phase_earth_current(x, d, 57.7f, 5, 3, 75, 0.6f, 0, u, i);
      },
      [](int16_t x, int16_t d, PhaseSet* u, PhaseSet* i) {
        fault_phase_phase_zs(x, d, 57.7f, 1, 80, 0.5f, 0, 3, 75, 0.6f, 0, u, i);
      },
      [](int16_t x, int16_t d, PhaseSet* u, PhaseSet* i) {
        fault_phase_phase_voltage(x, d, 57.7f, 20, 3, 75, 0.6f, 0, u, i);
      },
      [](int16_t x, int16_t d, PhaseSet* u, PhaseSet* i) {
        fault_phase_phase_current(x, d, 57.7f, 5, 3, 75, 0.6f, 0, u, i);
      },
      [](int16_t x, int16_t d, PhaseSet* u, PhaseSet* i) {
        fault_two_phase_earth_zs(x, d, 57.7f, 1, 80, 0.5f, 0, 3, 75, 0.6f, 0, u, i);
      },
      [](int16_t x, int16_t d, PhaseSet* u, PhaseSet* i) {
        fault_two_phase_earth_voltage(x, d, 57.7f, 20, 3, 75, 0.6f, 0, u, i);
      },
      [](int16_t x, int16_t d, PhaseSet* u, PhaseSet* i) {
        fault_two_phase_earth_current(x, d, 57.7f, 5, 3, 75, 0.6f, 0, u, i);
      },
  };
  // The braces open PhaseSet, std::array, its inner array and the first Phasor. The values differ
  // from phase to phase, so a swapped or overwritten entry shows up.
  const PhaseSet u0 = {{{{1.0f, 10.0f}, {2.0f, -20.0f}, {3.0f, 30.0f}}}};
  const PhaseSet i0 = {{{{4.0f, 0.5f}, {5.0f, -0.5f}, {6.0f, 180.0f}}}};
  // Expected angles after the turn of i0. 0.5 truncates to 0, which is not positive, so it becomes
  // 180.5 rather than -179.5; -0.5 becomes 179.5 and 180 becomes 0.
  const float turned[3] = {180.5f, 179.5f, 0.0f};
  for (std::size_t c = 0; c < std::size(calls); ++c)
    for (int16_t index : {int16_t(3), int16_t(-1), int16_t(7)})
      for (int16_t direction : {int16_t(0), int16_t(1)}) {
        SCOPED_TRACE("function " + std::to_string(c) + " index " + std::to_string(index) +
                     " direction " + std::to_string(direction));
        // Fresh copies for each call, otherwise a reverse turn would carry over into the next
        // case.
        PhaseSet u = u0, i = i0;
        calls[c](index, direction, &u, &i);
        for (int h = 0; h < 3; ++h) {
          EXPECT_EQ(u[h].mag, u0[h].mag);
          EXPECT_EQ(u[h].ang, u0[h].ang);
          EXPECT_EQ(i[h].mag, i0[h].mag);
          EXPECT_EQ(i[h].ang, direction ? turned[h] : i0[h].ang);
        }
      }
}

TEST(FaultcalcFaults, IndexCheck) {
  for (int index : {0, 1, 2}) EXPECT_TRUE(fault_index_valid(index)) << index;
  // Includes both neighbours of the valid range and the limits of int16_t, the type in which the
  // fault functions take the index.
  for (int index : {-1, 3, 4, 32767, -32768}) EXPECT_FALSE(fault_index_valid(index)) << index;
}

}   // namespace
