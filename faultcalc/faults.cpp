// The twelve fault calculations: the voltages and currents a relay sees during
// a fault on the protected line, for four fault kinds under three source
// models, forward or reverse.
//
// Impedances, factors and phasors are taken to rectangular form with
// polar_to_rect, multiplied and divided with complex_mul and complex_div, and
// every result phasor goes back through rect_to_polar. Values kept between
// steps are floats.
#include "faultcalc.h"

#include <cmath>

namespace {

// A double, so float magnitudes are widened before the comparison. The float nearest to 1e-4 lies
// just below this value and counts as vanishing.
constexpr double MIN_LOOP_MAG = 1e-4;       // smaller loop impedances take...
constexpr float VANISHING_CURRENT = 1e6f;   // ...this fault current

// EMF angles of phases A, B, C.
const float emf_angle[3] = {0.0f, -120.0f, 120.0f};

// Phase pairs by fault index: faulted p and q, healthy r.
const int pair_p[3] = {0, 1, 2};
// q is the phase after p in cyclic order, so index 2 means C minus A. The three tables must stay
// aligned, since each calculation reads p, q and r with the same index.
const int pair_q[3] = {1, 2, 0};
const int pair_r[3] = {2, 0, 1};

Complex rect(float mag, float ang) {
  Complex c;
  polar_to_rect(mag, ang, &c.re, &c.im);
  return c;
}

// The angle comes back folded to -180..+180, unlike angles the current models form by subtraction.
Phasor polar(Complex c) {
  Phasor p;
  rect_to_polar(c.re, c.im, &p.mag, &p.ang);
  return p;
}

Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }

Complex sub(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }

Complex mul(Complex a, Complex b) {
  Complex c;
  complex_mul(a.re, a.im, b.re, b.im, &c.re, &c.im);
  return c;
}

// Inherits the guard of complex_div, so a vanishing divisor yields 1e6 + j1e6 whatever the
// dividend. Callers rely on this and do not test their divisors first.
Complex div(Complex a, Complex b) {
  Complex c;
  complex_div(a.re, a.im, b.re, b.im, &c.re, &c.im);
  return c;
}

Complex emf(float E, int phase) { return rect(E, emf_angle[phase]); }

// For phases the fault does not disturb: magnitude and angle are passed on exactly, without
// rounding through rectangular form.
Phasor emf_phasor(float E, int phase) { return {E, emf_angle[phase]}; }

const Phasor zero_current = {0.0f, 0.0f};

// Reverse: every current angle, zero currents included, turns by 180 degrees.
void apply_direction(int16_t direction, PhaseSet* currents) {
  if (direction != FAULT_REVERSE) return;
  for (Phasor& p : currents->ph) {
    // Truncation decides by whole degrees, so 0.5 counts as zero and becomes 180.5. Choosing the
    // sign this way brings an unfolded angle such as -200 back to -20.
    if (std::trunc(p.ang) > 0.0f)
      p.ang = p.ang - 180.0f;
    else
      p.ang = p.ang + 180.0f;
  }
}

// The fault current of a voltage model: U over the loop impedance magnitude,
// or 1e6 when that magnitude vanishes.
float current_for_voltage(float U, float loop_mag) {
  // Divides in double and rounds to float once at the end. The strict comparison sends a magnitude
  // equal to the limit to the fallback below.
  if (loop_mag > MIN_LOOP_MAG) return static_cast<float>(static_cast<double>(U) / loop_mag);
  return VANISHING_CURRENT;
}

// Earth-loop impedance ZL(1+KL) in polar form.
Phasor earth_loop(float zl_mag, float zl_ang, float kl_re, float kl_im) {
  const Complex zl = rect(zl_mag, zl_ang);
  const Complex klzl = mul({kl_re, kl_im}, zl);
  return polar(add(zl, klzl));
}

}   // namespace

bool fault_index_valid(int index) { return index >= 0 && index <= 2; }

// ---- single-phase-to-earth --------------------------------------------------

void fault_phase_earth_zs(int16_t index, int16_t direction, float E, float zs_mag, float zs_ang,
                          float ks_re, float ks_im, float zl_mag, float zl_ang, float kl_re,
                          float kl_im, PhaseSet* voltages, PhaseSet* currents) {
  // The index guards the table lookups and all writes of results. The direction step stays outside
  // it and runs for an invalid index as well.
  if (fault_index_valid(index)) {
    const int f = index;
    const Complex zs = rect(zs_mag, zs_ang);
    const Complex zl = rect(zl_mag, zl_ang);
    const Complex kszs = mul({ks_re, ks_im}, zs);
    const Complex klzl = mul({kl_re, kl_im}, zl);
    // Zs(1+Ks) + ZL(1+KL): in this fault the earth current equals the phase current, so all four
    // drops carry the same current.
    const Complex ztot = add(add(add(zs, kszs), zl), klzl);

    const Complex i_f = div(emf(E, f), ztot);
    // The relay voltage is the drop from the relay to the fault, so the source impedance takes
    // part through the current alone.
    const Complex u_f = mul(i_f, add(zl, klzl));
    const Complex source_drop = mul(kszs, i_f);

    for (int h = 0; h < 3; ++h) {
      if (h == f) {
        voltages->ph[h] = polar(u_f);
        currents->ph[h] = polar(i_f);
      } else {
        // Healthy phases carry no current but share the earth return of the source, so the drop
        // across Ks Zs shifts their voltage.
        voltages->ph[h] = polar(sub(emf(E, h), source_drop));
        currents->ph[h] = zero_current;
      }
    }
  }
  apply_direction(direction, currents);
}

void fault_phase_earth_current(int16_t index, int16_t direction, float E, float I, float zl_mag,
                               float zl_ang, float kl_re, float kl_im, PhaseSet* voltages,
                               PhaseSet* currents) {
  if (fault_index_valid(index)) {
    const int f = index;
    const Phasor zf = earth_loop(zl_mag, zl_ang, kl_re, kl_im);
    for (int h = 0; h < 3; ++h) {
      if (h == f) {
        // Formed by subtracting angles, so it is not folded: phase B with a loop angle of 80 gives
        // -200 degrees.
        currents->ph[h] = {I, emf_angle[f] - zf.ang};
        // The loop angle cancels between current and impedance, so the voltage keeps the EMF
        // angle. E itself sets just the healthy phases.
        voltages->ph[h] = {I * zf.mag, emf_angle[f]};
      } else {
        voltages->ph[h] = emf_phasor(E, h);
        currents->ph[h] = zero_current;
      }
    }
  }
  apply_direction(direction, currents);
}

void fault_phase_earth_voltage(int16_t index, int16_t direction, float E, float U, float zl_mag,
                               float zl_ang, float kl_re, float kl_im, PhaseSet* voltages,
                               PhaseSet* currents) {
  const Phasor zf = earth_loop(zl_mag, zl_ang, kl_re, kl_im);
  const float I = current_for_voltage(U, zf.mag);
  fault_phase_earth_current(index, direction, E, I, zl_mag, zl_ang, kl_re, kl_im, voltages,
                            currents);
}

// ---- phase-to-phase -----------------------------------------------------------

void fault_phase_phase_zs(int16_t index, int16_t direction, float E, float zs_mag, float zs_ang,
                          float ks_re, float ks_im, float zl_mag, float zl_ang, float kl_re,
                          float kl_im, PhaseSet* voltages, PhaseSet* currents) {
  if (fault_index_valid(index)) {
    const int p = pair_p[index], q = pair_q[index], r = pair_r[index];
    const Complex ep = emf(E, p), eq = emf(E, q);
    const Complex zl = rect(zl_mag, zl_ang);
    const Complex zloop = add(rect(zs_mag, zs_ang), zl);
    // Midpoint of the two EMFs. It stays fixed during the fault because the two currents are
    // opposite and their source drops cancel in the sum.
    const Complex m = {(ep.re + eq.re) / 2.0f, (ep.im + eq.im) / 2.0f};
    const Complex half = {(ep.re - eq.re) / 2.0f, (ep.im - eq.im) / 2.0f};

    // Half the EMF difference over one Zs + ZL equals the full difference over the loop of two. No
    // earth current flows, so Ks and KL play no part.
    const Complex ip = div(half, zloop);
    const Phasor ip_polar = polar(ip);
    const Complex drop = mul(ip, zl);

    currents->ph[p] = ip_polar;
    // Taken from the polar value of p, which keeps both magnitudes identical and the angles
    // exactly 180 apart, even if the result falls below -180.
    currents->ph[q] = {ip_polar.mag, ip_polar.ang - 180.0f};
    currents->ph[r] = zero_current;
    // The line drop is added on one side of the midpoint and subtracted on the other, so the pair
    // voltage is twice the drop.
    voltages->ph[p] = polar(add(m, drop));
    voltages->ph[q] = polar(sub(m, drop));
    voltages->ph[r] = emf_phasor(E, r);
  }
  apply_direction(direction, currents);
}

void fault_phase_phase_current(int16_t index, int16_t direction, float E, float I, float zl_mag,
                               float zl_ang, float kl_re, float kl_im, PhaseSet* voltages,
                               PhaseSet* currents) {
  if (fault_index_valid(index)) {
    const int p = pair_p[index], q = pair_q[index], r = pair_r[index];
    const Complex ep = emf(E, p), eq = emf(E, q);
    const Complex zl = rect(zl_mag, zl_ang);
    const Complex m = {(ep.re + eq.re) / 2.0f, (ep.im + eq.im) / 2.0f};
    const Phasor loop_emf = polar(sub(ep, eq));

    // The current lags the loop EMF by the line angle. For AB the EMF lies at 30 degrees, so a
    // line angle of 80 gives -50.
    const Phasor ip = {I, loop_emf.ang - zl_ang};
    const Complex drop = mul(rect(ip.mag, ip.ang), zl);

    currents->ph[p] = ip;
    currents->ph[q] = {I, ip.ang - 180.0f};
    currents->ph[r] = zero_current;
    voltages->ph[p] = polar(add(m, drop));
    voltages->ph[q] = polar(sub(m, drop));
    voltages->ph[r] = emf_phasor(E, r);
  }
  apply_direction(direction, currents);
}

void fault_phase_phase_voltage(int16_t index, int16_t direction, float E, float U, float zl_mag,
                               float zl_ang, float kl_re, float kl_im, PhaseSet* voltages,
                               PhaseSet* currents) {
  // U is the voltage between the two faulted phases.
  const float I = (zl_mag > MIN_LOOP_MAG)
                      ? static_cast<float>(static_cast<double>(U) / (2.0 * zl_mag))
                      : VANISHING_CURRENT;
  fault_phase_phase_current(index, direction, E, I, zl_mag, zl_ang, kl_re, kl_im, voltages,
                            currents);
}

// ---- three-phase ------------------------------------------------------------

void fault_three_phase_zs(int16_t direction, float E, float zs_mag, float zs_ang, float ks_re,
                          float ks_im, float zl_mag, float zl_ang, float kl_re, float kl_im,
                          PhaseSet* voltages, PhaseSet* currents) {
  const Complex zl = rect(zl_mag, zl_ang);
  const Complex zloop = add(rect(zs_mag, zs_ang), zl);
  for (int x = 0; x < 3; ++x) {
    // Balanced currents leave no earth current, so each phase is its own loop and Ks and KL have
    // no effect.
    const Complex ix = div(emf(E, x), zloop);
    currents->ph[x] = polar(ix);
    voltages->ph[x] = polar(mul(ix, zl));
  }
  apply_direction(direction, currents);
}

void fault_three_phase_current(int16_t direction, float E, float I, float zl_mag, float zl_ang,
                               float kl_re, float kl_im, PhaseSet* voltages, PhaseSet* currents) {
  for (int x = 0; x < 3; ++x) {
    currents->ph[x] = {I, emf_angle[x] - zl_ang};
    // ZL times the current, with the line angle cancelled, so the voltage lies on the EMF of its
    // phase.
    voltages->ph[x] = {zl_mag * I, emf_angle[x]};
  }
  apply_direction(direction, currents);
}

void fault_three_phase_voltage(int16_t direction, float E, float U, float zl_mag, float zl_ang,
                               float kl_re, float kl_im, PhaseSet* voltages, PhaseSet* currents) {
  // U is the phase voltage.
  const float I = current_for_voltage(U, zl_mag);
  fault_three_phase_current(direction, E, I, zl_mag, zl_ang, kl_re, kl_im, voltages, currents);
}

// ---- two-phase-to-earth -------------------------------------------------------

void fault_two_phase_earth_zs(int16_t index, int16_t direction, float E, float zs_mag, float zs_ang,
                              float ks_re, float ks_im, float zl_mag, float zl_ang, float kl_re,
                              float kl_im, PhaseSet* voltages, PhaseSet* currents) {
  if (fault_index_valid(index)) {
    const int p = pair_p[index], q = pair_q[index], r = pair_r[index];
    const Complex ep = emf(E, p), eq = emf(E, q);
    const Complex zs = rect(zs_mag, zs_ang);
    const Complex zl = rect(zl_mag, zl_ang);
    const Complex kszs = mul({ks_re, ks_im}, zs);
    const Complex klzl = mul({kl_re, kl_im}, zl);

    // D = (1 + 2Ks) Zs + (1 + 2KL) ZL
    const Complex one_2ks = {1.0f + 2.0f * ks_re, 2.0f * ks_im};
    const Complex one_2kl = {1.0f + 2.0f * kl_re, 2.0f * kl_im};
    // With z = Zs + ZL and k = Ks Zs + KL ZL this is z + 2k, the impedance that the sum of the two
    // faulted currents meets.
    const Complex d = add(mul(one_2ks, zs), mul(one_2kl, zl));

    // The ratio k/z. Solving the two loop equations gives I_p = (E_p + k/z (E_p - E_q)) / (z +
    // 2k), and the same with the correction subtracted for q.
    const Complex ksum = div(add(kszs, klzl), add(zs, zl));
    const Complex delta = mul(ksum, sub(ep, eq));

    // Two separate guards can act here, one on Zs + ZL in the ratio and one on D. If D vanishes,
    // both currents become 1e6 + j1e6.
    const Complex ip = div(add(ep, delta), d);
    const Complex iq = div(sub(eq, delta), d);
    const Complex n = add(ip, iq);   // earth current
    const Complex earth_drop = mul(klzl, n);

    currents->ph[p] = polar(ip);
    currents->ph[q] = polar(iq);
    currents->ph[r] = zero_current;
    // The line drop of the phase's own current plus the drop of the common earth current, which is
    // the same for p and q.
    voltages->ph[p] = polar(add(mul(zl, ip), earth_drop));
    voltages->ph[q] = polar(add(mul(zl, iq), earth_drop));
    voltages->ph[r] = polar(sub(emf(E, r), mul(kszs, n)));
  }
  apply_direction(direction, currents);
}

void fault_two_phase_earth_current(int16_t index, int16_t direction, float E, float I, float zl_mag,
                                   float zl_ang, float kl_re, float kl_im, PhaseSet* voltages,
                                   PhaseSet* currents) {
  if (fault_index_valid(index)) {
    const int p = pair_p[index], q = pair_q[index], r = pair_r[index];
    const Complex ep = emf(E, p), eq = emf(E, q);
    const Complex kl = {kl_re, kl_im};
    const Complex zl = rect(zl_mag, zl_ang);
    const Complex klzl = mul(kl, zl);
    const Complex one_2kl = {1.0f + 2.0f * kl_re, 2.0f * kl_im};

    const Complex delta = mul(kl, sub(ep, eq));
    // These are the loop currents for Zs = 0. ZL would divide both alike, so it is left out of the
    // quotient and its angle subtracted afterwards; the magnitude is replaced by I. With KL = 0
    // and a line angle of 80, pair AB gets -80 and -200 degrees.
    const Phasor ip = {I, polar(div(add(ep, delta), one_2kl)).ang - zl_ang};
    const Phasor iq = {I, polar(div(sub(eq, delta), one_2kl)).ang - zl_ang};
    const Complex ip_rect = rect(ip.mag, ip.ang);
    const Complex iq_rect = rect(iq.mag, iq.ang);
    // Uses the currents after their magnitudes were set to I, so the voltages match the currents
    // returned and not the EMFs.
    const Complex earth_drop = mul(klzl, add(ip_rect, iq_rect));

    currents->ph[p] = ip;
    currents->ph[q] = iq;
    currents->ph[r] = zero_current;
    voltages->ph[p] = polar(add(mul(zl, ip_rect), earth_drop));
    voltages->ph[q] = polar(add(mul(zl, iq_rect), earth_drop));
    voltages->ph[r] = emf_phasor(E, r);
  }
  apply_direction(direction, currents);
}

void fault_two_phase_earth_voltage(int16_t index, int16_t direction, float E, float U, float zl_mag,
                                   float zl_ang, float kl_re, float kl_im, PhaseSet* voltages,
                                   PhaseSet* currents) {
  // U is the magnitude of each faulted phase's voltage. A vanishing ZL is
  // caught by the divide guard alone, not by the loop-magnitude threshold.
  if (fault_index_valid(index)) {
    const int p = pair_p[index], q = pair_q[index], r = pair_r[index];
    const Phasor up = {U, emf_angle[p]};
    const Phasor uq = {U, emf_angle[q]};
    const Complex up_rect = rect(up.mag, up.ang);
    const Complex uq_rect = rect(uq.mag, uq.ang);
    const Complex zl = rect(zl_mag, zl_ang);
    const Complex klzl = mul({kl_re, kl_im}, zl);

    // Adding the two loop equations gives U_p + U_q = (ZL + 2 KL ZL) S, so the earth current S
    // comes from one division.
    const Complex earth_loop_z = {zl.re + 2.0f * klzl.re, zl.im + 2.0f * klzl.im};
    const Complex s = div(add(up_rect, uq_rect), earth_loop_z);   // earth current
    const Complex earth_drop = mul(klzl, s);

    // The given voltages are returned as they are, even when a divide guard has replaced the
    // currents.
    voltages->ph[p] = up;
    voltages->ph[q] = uq;
    voltages->ph[r] = emf_phasor(E, r);
    // With S known, U_p = ZL I_p + KL ZL S is solved for the phase current. This second division
    // has its own guard on ZL.
    currents->ph[p] = polar(div(sub(up_rect, earth_drop), zl));
    currents->ph[q] = polar(div(sub(uq_rect, earth_drop), zl));
    currents->ph[r] = zero_current;
  }
  apply_direction(direction, currents);
}
