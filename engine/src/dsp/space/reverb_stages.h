// What every algorithm of the reverb shares around its network, as passes over a run of frames:
// the pair of filter sections, the stereo width, the ducking under the dry signal and the final
// wet gain and dry/wet mix. Each pass gives bit for bit what the same steps frame by frame give.
#pragma once

#include <cstddef>

#include "dsp/biquad.h"
#include "dsp/biquad_lanes.h"

namespace plenvor::dsp::space {

// Two sections over their channels in place, side by side in one vector.
void filter_pair(Biquad& left_section, Biquad& right_section, float* left, float* right, size_t n);

// Stereo width w per frame, in place: left = gain (l (0.5 + w/2) + r (0.5 - w/2)), right likewise.
void widen(float* left, float* right, const float* width, float gain, size_t n);

// The ducking follower: the dry level followed fast up and slower down, turned into a reduction
// in dB that itself attacks and releases.
struct Duck {
  float level = 0.0f, db = 0.0f;
  float level_attack = 0.0f, level_release = 0.0f, gain_attack = 0.0f, gain_release = 0.0f;
};

// The duck's gain per frame from the dry levels and the duck amounts (0 to 1): 1 while the amount
// is off and nothing is left to release, the follower then resting at 0.
void duck_gains(Duck& duck, const float* levels, const float* amounts, float* gains, size_t n);

// The dry signal's level per frame: the larger magnitude of the two sides (tiny values as 0).
void dry_levels(const float* left, const float* right, float* levels, size_t n);

// The wet signal times its gain (tiny values as 0) mixed into the dry one in place:
// dry = mix x wet + (1 - mix) x dry; wet_peaks receives each frame's larger wet magnitude.
void wet_mix(const float* wet_left, const float* wet_right, const float* gain, const float* mix,
             float* dry_left, float* dry_right, float* wet_peaks, size_t n);

}  // namespace plenvor::dsp::space
