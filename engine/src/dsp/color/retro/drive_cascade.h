// The soft drive's oversampled core over a run where the drive is on at every frame: both
// channels' anti-image cascade, the curve on each frame's two sub-samples, and the anti-alias
// cascade, giving bit for bit what running the sections frame by frame gives.
#pragma once

#include <cstddef>

#include "dsp/biquad_lanes.h"
#include "dsp/color/oversampler.h"

namespace plenvor::dsp::color::retro {

constexpr size_t DRIVE_MAX_FRAMES = 32;  // frames of one run at most

// The curve of frame k on each sub-sample x: keep[k] x + bend[k] tanh(steep[k] x).
struct DriveCurve {
  const float* keep;
  const float* bend;
  const float* steep;
};

// Lanes 0 and 1 of the up and down sections (left, right) run; lanes 2 and 3 are left as they
// are. y holds n <= DRIVE_MAX_FRAMES frames (left, right in lanes 0 and 1) and gets the driven
// frames, lanes 2 and 3 zero.
void drive_cascade(BiquadLanes (&up)[Oversampler::SECTIONS], BiquadLanes (&down)[Oversampler::SECTIONS],
                   const DriveCurve& curve, Lanes* y, size_t n);

// The same for runs too short for the wavefront to pay (n > JOINED_SKEW): the up cascade of frame
// k and the down cascade of frame k - JOINED_SKEW share one section's four lanes.
constexpr size_t JOINED_SKEW = 2;
void drive_joined(BiquadLanes (&up)[Oversampler::SECTIONS], BiquadLanes (&down)[Oversampler::SECTIONS],
                  const DriveCurve& curve, Lanes* y, size_t n);

// The same frame by frame, one section after another (lanes 2 and 3 run too, y takes all four):
// the form the cascade is held to, and the path of frames where the drive glides on or off.
void drive_frames(BiquadLanes (&up)[Oversampler::SECTIONS], BiquadLanes (&down)[Oversampler::SECTIONS],
                  const DriveCurve& curve, Lanes* y, size_t n);

}  // namespace plenvor::dsp::color::retro
