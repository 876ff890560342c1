// Runs a nonlinearity at 1 to 4 times the host rate for one channel: zero-stuffing and a
// 12th-order Butterworth low-pass up, the same low-pass down; the caller keeps one sample of
// every `factor`. Pass-through until set with a factor of 2 or more; never allocates.
#pragma once

#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/biquad_lanes.h"

namespace plenvor::dsp::color {

struct Oversampler {
  static constexpr int SECTIONS = 6;

  uint64_t factor = 0;  // 0 or 1: pass-through
  Biquad up_sections[SECTIONS];
  Biquad down_sections[SECTIONS];
  float sample_rate = 0.0f;  // the host rate last given to set

  // Clamps the factor to 1..4. Unchanged factor and rate keep the running state (no click);
  // anything else redesigns both filters and restarts them from silence.
  void set(uint64_t new_factor, float new_sample_rate);

  // Sub-sample k of the input x at the oversampled rate: x times the factor at k = 0, zero after.
  float up(float x, uint64_t k) {
    if (factor < 2) return x;
    float v = (k == 0 ? x * static_cast<float>(factor) : 0.0f) + 1e-20f;
    for (Biquad& s : up_sections) v = s.tick(v);
    return v;
  }

  // One oversampled sample through the anti-alias filter; the caller decimates.
  float down(float y) {
    if (factor < 2) return y;
    float v = y + 1e-20f;  // keeps the recursion out of subnormal numbers in silence
    for (Biquad& s : down_sections) v = s.tick(v);
    return v;
  }

  void clear();
};

// Both channels of a block through a cascade of Oversampler::SECTIONS sections run side by side
// (lane 0 left, lane 1 right), factor 2 or more. The up run zero-stuffs `frames` input frames into
// frames * factor sub-samples (the first of each scaled by the factor); the down run filters `subs`
// sub-samples and keeps the first of every `factor`.
void upsample_run(BiquadLanes* sections, uint64_t factor, const float* left, const float* right,
                  size_t frames, float* up_left, float* up_right);
void downsample_run(BiquadLanes* sections, uint64_t factor, const float* left, const float* right,
                    size_t subs, float* out_left, float* out_right);
// One channel's two cascades side by side: lane 0 of the sections runs the up cascade on `frames`
// input frames into frames * factor sub-samples in `up`, lane 1 the down cascade on as many
// sub-samples given earlier in `subs`, keeping the first of every `factor` in `down`. Each lane
// rounds exactly as the same lane of upsample_run and downsample_run.
void up_down_run(BiquadLanes* sections, uint64_t factor, const float* in, float* up, const float* subs,
                 float* down, size_t frames);

}  // namespace plenvor::dsp::color

// The two bodies of each run, for tests that hold them to each other; the fused ones need AVX2 with
// FMA (see kernels::fused_available in dsp/crossover.h).
namespace plenvor::dsp::kernels {
void upsample_run_plain(BiquadLanes* sections, uint64_t factor, const float* left, const float* right,
                        size_t frames, float* up_left, float* up_right);
void downsample_run_plain(BiquadLanes* sections, uint64_t factor, const float* left, const float* right,
                          size_t subs, float* out_left, float* out_right);
void upsample_run_fused(BiquadLanes* sections, uint64_t factor, const float* left, const float* right,
                        size_t frames, float* up_left, float* up_right);
void downsample_run_fused(BiquadLanes* sections, uint64_t factor, const float* left, const float* right,
                          size_t subs, float* out_left, float* out_right);
void up_down_run_plain(BiquadLanes* sections, uint64_t factor, const float* in, float* up, const float* subs,
                       float* down, size_t frames);
void up_down_run_fused(BiquadLanes* sections, uint64_t factor, const float* in, float* up, const float* subs,
                       float* down, size_t frames);
}  // namespace plenvor::dsp::kernels
