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

// follow_step for a rise no slower than the fall (rise <= fall: the rising time constant is the
// shorter), the same value with the pick fixed, so that a loop holding several followers need not
// choose per step.
inline float follow_step_quick_rise(float value, float target, float rise, float fall) {
  const float distance = value - target;
  const float by_rise = rise * distance, by_fall = fall * distance;
  return target + (by_fall > by_rise ? by_fall : by_rise);
}

// follow(value, target, rise, fall) as the pick of two affine candidates of the value,
// rise value + (1 - rise) target and fall value + (1 - fall) target: the larger when rise <= fall,
// else the smaller. The chain from one value to the next is a multiply, an add and a pick (the
// offsets hang on the target alone); it rounds differently from follow() by a few units in the
// last place of the target. For coefficients above 0.
struct AffineFollow {
  float rise, fall, keep_rise, keep_fall;
  bool larger;

  AffineFollow(float rise_coef, float fall_coef)
      : rise(rise_coef),
        fall(fall_coef),
        keep_rise(1.0f - rise_coef),
        keep_fall(1.0f - fall_coef),
        larger(rise_coef <= fall_coef) {}
  float step(float value, float target) const {
    const float a = rise * value + keep_rise * target, b = fall * value + keep_fall * target;
    return larger ? (a > b ? a : b) : (a < b ? a : b);
  }
  // step() when the rise is no slower than the fall (rise <= fall): the larger, with no choice
  // made per step.
  float step_quick_rise(float value, float target) const {
    const float a = rise * value + keep_rise * target, b = fall * value + keep_fall * target;
    return a > b ? a : b;
  }
};

}  // namespace plenvor::dsp
