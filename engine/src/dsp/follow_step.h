// One-pole following with a shorter dependent chain: the same value as `follow` (envelope.h), for
// the recursions that set a processor's speed.
#pragma once

namespace plenvor::dsp {

// follow(value, target, rise, fall), bit for bit. Rather than choosing the coefficient first and
// then multiplying, both products of the distance are formed while its sign is tested (the rising
// coefficient belongs to a negative distance), so the choice waits on no multiplication.
inline float follow_step(float value, float target, float rise, float fall) {
  const float distance = value - target;
  const float by_rise = rise * distance, by_fall = fall * distance;
  return target + (distance < 0.0f ? by_rise : by_fall);
}

}  // namespace plenvor::dsp
