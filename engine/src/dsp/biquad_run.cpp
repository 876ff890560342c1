#include "dsp/biquad_run.h"

namespace plenvor::dsp {

namespace {

// Four frames of the section (in double) from states (s1, s2) on inputs x: the outputs into out
// and the states after them into states.
void four_frames(const BiquadRun& c, const double (&x)[4], double s1, double s2, double (&out)[4],
                 double (&states)[2]) {
  for (int k = 0; k < 4; ++k) {
    const double y = c.b0 * x[k] + s1;
    s1 = c.b1 * x[k] - c.a1 * y + s2;
    s2 = c.b2 * x[k] - c.a2 * y;
    out[k] = y;
  }
  states[0] = s1, states[1] = s2;
}

}  // namespace

void BiquadRun::take(const Biquad& s) {
  const float now[5] = {s.b0, s.b1, s.b2, s.a1, s.a2};
  bool same = true;
  for (int k = 0; k < 5; ++k) same &= now[k] == taken[k];
  if (same) return;
  for (int k = 0; k < 5; ++k) taken[k] = now[k];
  b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
  for (int j = 0; j < 4; ++j) {
    double x[4] = {};
    x[j] = 1.0;
    four_frames(*this, x, 0.0, 0.0, taps[j], next_taps[j]);
  }
  const double none[4] = {};
  four_frames(*this, none, 1.0, 0.0, from_s1, next_s1);
  four_frames(*this, none, 0.0, 1.0, from_s2, next_s2);
}

}  // namespace plenvor::dsp
