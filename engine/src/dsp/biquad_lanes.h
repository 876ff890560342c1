// Four second-order sections side by side, one per lane of a 128-bit vector. Each lane runs the
// transposed direct form II of Biquad with the same float operations in the same order, so a lane
// gives bit for bit what a Biquad with that lane's coefficients gives.
#pragma once

#include "dsp/biquad.h"
#include "dsp/lanes.h"

namespace plenvor::dsp {

struct BiquadLanes {
  // New lanes pass their input unchanged, as a new Biquad does.
  Lanes b0 = {1.0f, 1.0f, 1.0f, 1.0f}, b1 = {}, b2 = {}, a1 = {}, a2 = {};
  Lanes s1 = {}, s2 = {};

  // Takes a designed section's coefficients into one lane; the lane's running state is kept.
  void set_lane(int lane, const Biquad& design) {
    b0[lane] = design.b0;
    b1[lane] = design.b1;
    b2[lane] = design.b2;
    a1[lane] = design.a1;
    a2[lane] = design.a2;
  }

  Lanes tick(Lanes x) {
    const Lanes y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
  }

  void reset() { s1 = s2 = Lanes{}; }

  // Biquad::recover lane by lane: a lane whose state is not finite is cleared, the others run on.
  void recover() {
    const LaneMask ok = (s1 - s1 == Lanes{}) & (s2 - s2 == Lanes{});
    s1 = ok ? s1 : Lanes{};
    s2 = ok ? s2 : Lanes{};
  }
};

// Two sections side by side in lanes 0 and 1 (coefficients and states); and their states back.
inline BiquadLanes paired(const Biquad& left, const Biquad& right) {
  BiquadLanes pair;
  pair.set_lane(0, left);
  pair.set_lane(1, right);
  pair.s1 = Lanes{left.s1, right.s1, 0.0f, 0.0f};
  pair.s2 = Lanes{left.s2, right.s2, 0.0f, 0.0f};
  return pair;
}
inline void unpair(const BiquadLanes& pair, Biquad& left, Biquad& right) {
  left.s1 = pair.s1[0], left.s2 = pair.s2[0];
  right.s1 = pair.s1[1], right.s2 = pair.s2[1];
}

}  // namespace plenvor::dsp
