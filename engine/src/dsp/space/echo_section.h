// A section of the echo's loop stepped two frames at a time. Over two frames the transposed direct
// form II state moves by a fixed 2 x 2 matrix plus terms of the two inputs alone, so the chain from
// one state to the next is a product and two sums per pair of frames instead of three operations
// per frame. The outputs agree with BiquadLanes::tick to within float rounding.
#pragma once

#include "dsp/biquad_lanes.h"

namespace plenvor::dsp::space {

struct PairedSection {
  Lanes b0, b1, b2, a1, a2;
  Lanes c1, c2;              // what an input adds to the state beyond b0 x: b1 - a1 b0, b2 - a2 b0
  Lanes p11, p12, p21, p22;  // the state over two frames
  Lanes q1, q2;              // the first input's share of it
  Lanes s1, s2;

  explicit PairedSection(const BiquadLanes& s)
      : b0(s.b0), b1(s.b1), b2(s.b2), a1(s.a1), a2(s.a2), s1(s.s1), s2(s.s2) {
    c1 = b1 - a1 * b0;
    c2 = b2 - a2 * b0;
    p11 = a1 * a1 - a2;
    p12 = -a1;
    p21 = a1 * a2;
    p22 = -a2;
    q1 = c2 - a1 * c1;
    q2 = -a2 * c1;
  }

  // Two frames: x0 then x1 in, y0 and y1 out.
  void step(Lanes x0, Lanes x1, Lanes& y0, Lanes& y1) {
    y0 = b0 * x0 + s1;
    const Lanes between = (s2 - a1 * s1) + c1 * x0;  // s1 after the first frame
    y1 = b0 * x1 + between;
    const Lanes next1 = (p11 * s1 + p12 * s2) + (q1 * x0 + c1 * x1);
    const Lanes next2 = (p21 * s1 + p22 * s2) + (q2 * x0 + c2 * x1);
    s1 = next1;
    s2 = next2;
  }

  // One frame, as BiquadLanes::tick.
  Lanes tick(Lanes x) {
    const Lanes y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
  }

  void keep(BiquadLanes& s) const {
    s.s1 = s1;
    s.s2 = s2;
  }
};

}  // namespace plenvor::dsp::space
