/*
 * Designs a filter section: the inputs are clamped, the terms the shapes share are worked out, the
 * chosen shape fills numerator and denominator, and a final division scales them for tick.
 */
#include "dsp/biquad.h"

#include <cmath>

namespace plenvor::dsp {

void Biquad::set(FilterKind kind, float sample_rate, float freq_hz, float q, float gain_db) {
  const float nyq = 0.49f * sample_rate;
  const float f = freq_hz < 10.0f ? 10.0f : (freq_hz > nyq ? nyq : freq_hz);
  const float w0 = 6.2831855f * f / sample_rate;
  const float cs = std::cos(w0);
  const float sn = std::sin(w0);
  const float alpha = sn / (2.0f * (q > 0.05f ? q : 0.05f));
  // This is the square root of the linear gain, because the shapes that use it reach A * A: +6 dB
  // gives A near 1.41 and a gain near 2 at a peak's centre.
  const float A = std::pow(10.0f, gain_db / 40.0f);

  float nb0, nb1, nb2, na0, na1, na2;
  switch (kind) {
    case FilterKind::LowPass:
      nb0 = (1.0f - cs) / 2.0f;
      nb1 = 1.0f - cs;
      nb2 = (1.0f - cs) / 2.0f;
      na0 = 1.0f + alpha;
      na1 = -2.0f * cs;
      na2 = 1.0f - alpha;
      break;
    case FilterKind::HighPass:
      nb0 = (1.0f + cs) / 2.0f;
      nb1 = -(1.0f + cs);
      nb2 = (1.0f + cs) / 2.0f;
      na0 = 1.0f + alpha;
      na1 = -2.0f * cs;
      na2 = 1.0f - alpha;
      break;
    case FilterKind::Peak:
      // At 0 dB, A is 1 and the numerator equals the denominator, so the input passes unchanged.
      nb0 = 1.0f + alpha * A;
      nb1 = -2.0f * cs;
      nb2 = 1.0f - alpha * A;
      na0 = 1.0f + alpha / A;
      na1 = -2.0f * cs;
      na2 = 1.0f - alpha / A;
      break;
    case FilterKind::LowShelf: {
      // The gain is A * A at 0 Hz and 1 at half the sample rate; the high shelf swaps the two
      // ends.
      const float r = 2.0f * std::sqrt(A) * alpha;
      nb0 = A * ((A + 1.0f) - (A - 1.0f) * cs + r);
      nb1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cs);
      nb2 = A * ((A + 1.0f) - (A - 1.0f) * cs - r);
      na0 = (A + 1.0f) + (A - 1.0f) * cs + r;
      na1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * cs);
      na2 = (A + 1.0f) + (A - 1.0f) * cs - r;
      break;
    }
    case FilterKind::HighShelf: {
      const float r = 2.0f * std::sqrt(A) * alpha;
      nb0 = A * ((A + 1.0f) + (A - 1.0f) * cs + r);
      nb1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cs);
      nb2 = A * ((A + 1.0f) + (A - 1.0f) * cs - r);
      na0 = (A + 1.0f) - (A - 1.0f) * cs + r;
      na1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cs);
      na2 = (A + 1.0f) - (A - 1.0f) * cs - r;
      break;
    }
    case FilterKind::BandPass:
    default:
      // The numerator cancels at 0 Hz and at half the sample rate, and the gain at the centre is
      // 1.
      nb0 = alpha;
      nb1 = 0.0f;
      nb2 = -alpha;
      na0 = 1.0f + alpha;
      na1 = -2.0f * cs;
      na2 = 1.0f - alpha;
      break;
  }
  // tick has no a0 term, so all five coefficients must be divided by it.
  b0 = nb0 / na0;
  b1 = nb1 / na0;
  b2 = nb2 / na0;
  a1 = na1 / na0;
  a2 = na2 / na0;
}

}  // namespace plenvor::dsp
