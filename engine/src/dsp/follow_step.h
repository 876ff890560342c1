// One-pole following with a shorter dependent chain: the same value as `follow` (envelope.h), for
// the recursions that set a processor's speed.
#pragma once

namespace plenvor::dsp {

// follow(value, target, rise, fall), bit for bit whenever neither product below is 0 times an
// infinity (coefficients from time constants are above 0; a follower fed finite values has
// finite distances). The rising coefficient belongs to a negative distance value - target, so
// the chosen product is the larger of the two when rise is the smaller coefficient and the
// smaller otherwise: both products are formed at once and no comparison with the value, nor a
// branch on it, stands between the multiplication and the next step.
inline float follow_step(float value, float target, float rise, float fall) {
  const float distance = value - target;
  const float by_rise = rise * distance, by_fall = fall * distance;
  const float larger = by_fall > by_rise ? by_fall : by_rise;
  const float smaller = by_fall < by_rise ? by_fall : by_rise;
  return target + (rise <= fall ? larger : smaller);
}

}  // namespace plenvor::dsp
