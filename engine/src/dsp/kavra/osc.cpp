/*
 * Turns a wave number and its shape controls into the part weights that naive and Osc::parts read,
 * and restarts a slaved oscillator part-way through a sub-sample. The restart leaves its height
 * and time in the slave, where Osc::value uses them to smooth the step.
 */
#include "dsp/kavra/osc.h"

#include <algorithm>

namespace plenvor::dsp::kavra::osc {

WaveMix shape_of(int wave, float shape, float pwm) {
  const float offset = (shape - 0.5f) * 0.76f + pwm;
  switch (wave) {
    case 0: return {1.0f, 0.0f, 0.0f, 0.5f};
    case 1: return {0.5f, 0.5f, 0.0f, 0.5f};
    case 2: return {0.0f, 1.0f, 0.0f, 0.5f};
    case 3: return {0.0f, 0.0f, 1.0f, std::clamp(0.5f + offset, 0.03f, 0.97f)};
    case 4: return {0.0f, 0.0f, 1.0f, std::clamp(0.3f + offset, 0.03f, 0.97f)};
    case 5: return {0.0f, 0.0f, 1.0f, std::clamp(0.12f + offset, 0.03f, 0.97f)};
    default: break;
  }
  const float x = std::clamp(shape + pwm, 0.0f, 1.0f);
  constexpr float THIRD = 1.0f / 3.0f, TWO_THIRDS = 2.0f / 3.0f;
  if (x < THIRD) return {1.0f - 3.0f * x, 3.0f * x, 0.0f, 0.5f};
  if (x < TWO_THIRDS) {
    const float y = 3.0f * (x - THIRD);
    return {0.0f, 1.0f - y, y, 0.5f};
  }
  // The pulse narrows from 0.5 at x = 2/3 to 0.06 at x = 1.
  return {0.0f, 0.0f, 1.0f, 0.5f - 3.0f * (x - TWO_THIRDS) * 0.44f};
}

void hard_sync(Osc& slave, const WaveMix& m, float dt2, float master_phase, float dt1) {
  const float f = dt1 > 0.0f ? std::min(master_phase / dt1, 1.0f) : 0.0f;
  // Steps back to the slave's phase just before the reset. With dt1 = 0.1 and master_phase =
  // 0.025, f is 0.25: a quarter of the sub-sample has passed since the reset.
  const float q = frac(slave.phase - f * dt2);
  const float a = naive(m, q);
  float z = 0.0f;
  if (m.saw > 0.0f) z += -m.saw;
  if (m.pulse > 0.0f) z += m.pulse * ((m.width > 0.0f ? 1.0f : -1.0f) - (2.0f * m.width - 1.0f));
  if (m.tri > 0.0f) z += -m.tri;
  slave.phase = frac(f * dt2);
  if (std::abs(z - a) > 0.000001f) {
    slave.pending = true;
    slave.jump = z - a;
    slave.frac = f;
  }
}

}  // namespace plenvor::dsp::kavra::osc
