// The polynomial band-limited step shared by the oscillators: the correction that rounds off a
// saw's or square's jump over the two samples around it, and the phase step that goes with it.
#pragma once

#include <cmath>

namespace plenvor::dsp {

// The correction at phase p (0 <= p < 1) for a phase increment dt.
inline float poly_blep(float p, float dt) {
  if (p < dt) {
    const float t = p / dt;
    return 2.0f * t - t * t - 1.0f;
  }
  if (p > 1.0f - dt) {
    const float t = (p - 1.0f) / dt;
    return t * t + 2.0f * t + 1.0f;
  }
  return 0.0f;
}

// A band-limited saw from -1 to 1 at phase p.
inline float blep_saw(float p, float dt) { return 2.0f * p - 1.0f - poly_blep(p, dt); }

// The next phase, kept in [0, 1).
inline float advance_phase(float p, float dt) {
  p += dt;
  if (p >= 1.0f) p -= 1.0f;
  // Only a note far above a very low sample rate moves more than a cycle per sample.
  if (p >= 1.0f) p -= std::floor(p);
  return p;
}

}  // namespace plenvor::dsp
