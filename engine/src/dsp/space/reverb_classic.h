// The reverb's classic network: on each side eight damped combs in parallel, then four all-passes
// in series, all fed by one mono pre-delayed signal. It works a run of frames at a time: no line is
// shorter than the run, so every value a run reads was written before the run began and each
// line's reads and writes are plain copies. The recursions left, the combs' one-pole damping (a
// side's eight combs in one vector) and each side's low cut, step together frame by frame.
#pragma once

#include <cstddef>
#include <vector>

#include "dsp/biquad.h"

namespace plenvor::dsp::space {

struct Comb {
  std::vector<float> line;
  size_t at = 0;
  float state = 0.0f;
};

struct Allpass {
  std::vector<float> line;
  size_t at = 0;
};

struct Classic {
  Comb combs[2][8];  // left, right
  Allpass allpasses[2][4];
  size_t longest_run = 1;  // the shortest line: the most frames one step of the network may take
};

// The most frames classic_run takes in one call.
inline constexpr size_t CLASSIC_RUN = 64;

// The network with its lines sized for the rate (this allocates).
Classic build_classic(float sample_rate);

// Zeroes every line and comb state; positions stay.
void clear_classic(Classic& net);

// The mono feed for n frames: (left + right) x 0.015 is written at the pre-delay line's position
// and `x` receives the line `delay` whole samples back (1 <= delay and delay + n within the line's
// length); `at` advances by n.
void classic_feed(std::vector<float>& line, size_t& at, size_t delay, const float* left, const float* right,
                  size_t n, float* x);

// n (at most CLASSIC_RUN) frames of the feed `x` through the network and then each side's low-cut
// section (low_cut[0] left, low_cut[1] right): `left` and `right` receive the sides' outputs.
void classic_run(Classic& net, const float* x, size_t n, float room, float damp, Biquad* low_cut, float* left,
                 float* right);

}  // namespace plenvor::dsp::space
