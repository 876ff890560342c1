// The soft-knee gain computer of the compressors: the gain reduction (positive dB) for a level
// `over` dB above the threshold, a quadratic knee of full width `knee` dB centred on the
// threshold, then `slope` (1 - 1/ratio) dB per dB. Four levels at once, each with its own slope and
// knee; both branches are computed and selected lane by lane.
#pragma once

#include "dsp/lanes.h"

namespace plenvor::dsp {

inline Lanes soft_knee_db(Lanes over, Lanes slope, Lanes knee) {
  const Lanes zero = {};
  const Lanes d = over + knee * 0.5f;
  const Lanes in_knee = slope * d * d / (knee * 2.0f);
  const Lanes outside = over > zero ? slope * over : zero;
  const Lanes magnitude = over < zero ? -over : over;
  return knee > zero && 2.0f * magnitude <= knee ? in_knee : outside;
}

}  // namespace plenvor::dsp
