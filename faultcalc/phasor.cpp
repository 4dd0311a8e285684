// Phasor and complex arithmetic and the balanced load state.
//
// Each operation computes in double precision; every value it keeps (an output,
// or a rectangular or polar pair held between two steps) is rounded to float.
#include "faultcalc.h"

#include <cmath>

namespace {

constexpr double MIN_ANGLE_MAG = 1e-4;       // shorter vectors have angle 0
constexpr double MIN_DIVISOR_SQ = 1e-6;      // smallest squared divisor
constexpr float VANISHING_QUOTIENT = 1e6f;   // both parts of x / 0

}   // namespace

void polar_to_rect(float mag, float ang, float* re, float* im) {
  const float r = static_cast<float>(ang * DEG_TO_RAD);
  *re = static_cast<float>(mag * std::cos(static_cast<double>(r)));
  *im = static_cast<float>(mag * std::sin(static_cast<double>(r)));
}

void rect_to_polar(float re, float im, float* mag, float* ang) {
  const double dre = re;
  const double dim = im;
  *mag = static_cast<float>(std::sqrt(dre * dre + dim * dim));
  if (*mag > MIN_ANGLE_MAG) {
    // The arcsine is coarse close to +-90 degrees (up to about 0.015
    // degree there); the programs' numbers depend on this form.
    // The ratio uses the stored float magnitude, which may put it a
    // rounding step beyond +-1: clamp so the arcsine stays defined.
    double s = dim / static_cast<double>(*mag);
    if (s > 1.0)
      s = 1.0;
    else if (s < -1.0)
      s = -1.0;
    *ang = static_cast<float>(std::asin(s) * RAD_TO_DEG);
  } else {
    *ang = 0.0f;
  }
  if (re < 0.0f) {
    if (im > 0.0f)
      *ang = static_cast<float>(180.0 - *ang);
    else
      *ang = static_cast<float>(-180.0 - *ang);
  }
}

void phasor_add(float m1, float a1, float m2, float a2, float* mag, float* ang) {
  float re1, im1, re2, im2;
  polar_to_rect(m1, a1, &re1, &im1);
  polar_to_rect(m2, a2, &re2, &im2);
  rect_to_polar(re1 + re2, im1 + im2, mag, ang);
}

void phasor_sub(float m1, float a1, float m2, float a2, float* mag, float* ang) {
  float re1, im1, re2, im2;
  polar_to_rect(m1, a1, &re1, &im1);
  polar_to_rect(m2, a2, &re2, &im2);
  rect_to_polar(re1 - re2, im1 - im2, mag, ang);
}

void complex_mul(float ar, float ai, float br, float bi, float* re, float* im) {
  *re = static_cast<float>(static_cast<double>(ar) * br - static_cast<double>(ai) * bi);
  *im = static_cast<float>(static_cast<double>(ar) * bi + static_cast<double>(br) * ai);
}

void complex_div(float ar, float ai, float br, float bi, float* re, float* im) {
  const double d = static_cast<double>(br) * br + static_cast<double>(bi) * bi;
  if (std::fabs(d) <= MIN_DIVISOR_SQ) {
    *re = VANISHING_QUOTIENT;
    *im = VANISHING_QUOTIENT;
    return;
  }
  const double inv = 1.0 / d;
  *re = static_cast<float>((static_cast<double>(ar) * br + static_cast<double>(ai) * bi) * inv);
  *im = static_cast<float>((static_cast<double>(br) * ai - static_cast<double>(ar) * bi) * inv);
}

void balanced_load_set(float U, float I, float phi, PhaseSet* voltages, PhaseSet* currents) {
  static const float voltage_angle[3] = {0.0f, -120.0f, 120.0f};

  for (int p = 0; p < 3; ++p) {
    voltages->ph[p].mag = U;
    voltages->ph[p].ang = voltage_angle[p];
  }
  for (int p = 0; p < 3; ++p) {
    float t = static_cast<float>(std::fmod(static_cast<double>(voltages->ph[p].ang) - phi, 360.0));
    // Only whole degrees beyond +-180 are folded: 180.5 stays 180.5.
    const float k = std::trunc(t);
    if (k > 180.0f) t -= 360.0f;
    if (k < -180.0f) t += 360.0f;
    currents->ph[p].mag = I;
    currents->ph[p].ang = t;
  }
}
