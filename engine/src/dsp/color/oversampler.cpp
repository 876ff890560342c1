/*
 * Filters a signal up to a multiple of the host rate and back down, so that a nonlinearity can run
 * in between. One low-pass design serves both directions, each with its own state. The block runs
 * pick a fused or a plain body, and the plain ones pass each sub-sample through the six sections
 * in series. Section states change in place, so consecutive calls continue one stream.
 */
#include "dsp/color/oversampler.h"

#include <algorithm>

#include "dsp/crossover.h"

namespace plenvor::dsp::color {

namespace {
// Pole-pair qualities of a 12th-order Butterworth low-pass, 1 / (2 sin((2k - 1) pi / 24)),
// highest first.
constexpr float BUTTERWORTH_Q[Oversampler::SECTIONS] = {3.8306487f,  1.3065629f, 0.8213397f,
                                                        0.63023615f, 0.5411961f, 0.5043145f};
}  // namespace

void Oversampler::set(uint64_t new_factor, float new_sample_rate) {
  const uint64_t f = std::clamp<uint64_t>(new_factor, 1, 4);
  // factor starts at 0 and f is at least 1, so the first call gets past this and designs the
  // filters.
  if (f == factor && new_sample_rate == sample_rate) return;
  factor = f;
  sample_rate = new_sample_rate;
  const float rate = new_sample_rate * static_cast<float>(f);
  const float product = 0.45f * new_sample_rate;
  // The filters run at the raised rate but cut below the host's Nyquist frequency: 19845 Hz at
  // 44100, and the cap at 96000, where 0.45 would give 43200. NaN is tested apart because std::min
  // would hand it on.
  const float cutoff = product != product ? 22000.0f : std::min(product, 22000.0f);
  for (int k = 0; k < SECTIONS; ++k) {
    up_sections[k] = Biquad{};
    up_sections[k].set(FilterKind::LowPass, rate, cutoff, BUTTERWORTH_Q[k], 0.0f);
    down_sections[k] = up_sections[k];
  }
}

// factor and sample_rate stay, so a later set with the same values still returns early.
void Oversampler::clear() {
  for (Biquad& s : up_sections) s.reset();
  for (Biquad& s : down_sections) s.reset();
}

void upsample_run(BiquadLanes* sections, uint64_t factor, const float* left, const float* right,
                  size_t frames, float* up_left, float* up_right) {
  if (kernels::fused_available)
    kernels::upsample_run_fused(sections, factor, left, right, frames, up_left, up_right);
  else
    kernels::upsample_run_plain(sections, factor, left, right, frames, up_left, up_right);
}

void downsample_run(BiquadLanes* sections, uint64_t factor, const float* left, const float* right,
                    size_t subs, float* out_left, float* out_right) {
  if (kernels::fused_available)
    kernels::downsample_run_fused(sections, factor, left, right, subs, out_left, out_right);
  else
    kernels::downsample_run_plain(sections, factor, left, right, subs, out_left, out_right);
}

void up_down_run(BiquadLanes* sections, uint64_t factor, const float* in, float* up, const float* subs,
                 float* down, size_t frames) {
  if (kernels::fused_available)
    kernels::up_down_run_fused(sections, factor, in, up, subs, down, frames);
  else
    kernels::up_down_run_plain(sections, factor, in, up, subs, down, frames);
}

}  // namespace plenvor::dsp::color

namespace plenvor::dsp::kernels {

// The denormal guard added before each cascade keeps the recursion out of subnormal numbers in
// silence.
void upsample_run_plain(BiquadLanes* sections, uint64_t factor, const float* left, const float* right,
                        size_t frames, float* up_left, float* up_right) {
  // Zero-stuffing divides the average level by the factor, and this gain makes up for it: at 4, a
  // steady 1 enters as 4, 0, 0, 0.
  const float gain = static_cast<float>(factor);
  for (size_t k = 0, i = 0; k < frames; ++k) {
    for (size_t j = 0; j < factor; ++j, ++i) {
      Lanes v = (j == 0 ? Lanes{left[k], right[k], 0.0f, 0.0f} : Lanes{}) * gain + 1e-20f;
      for (int s = 0; s < color::Oversampler::SECTIONS; ++s) v = sections[s].tick(v);
      up_left[i] = v[0];
      up_right[i] = v[1];
    }
  }
}

void downsample_run_plain(BiquadLanes* sections, uint64_t factor, const float* left, const float* right,
                          size_t subs, float* out_left, float* out_right) {
  for (size_t i = 0; i < subs; ++i) {
    Lanes v = Lanes{left[i], right[i], 0.0f, 0.0f} + 1e-20f;
    for (int s = 0; s < color::Oversampler::SECTIONS; ++s) v = sections[s].tick(v);
    // Dropped sub-samples still had to pass through the recursion. With factor 4 and 8
    // sub-samples, i = 0 and 4 become frames 0 and 1.
    if (i % factor == 0) {
      out_left[i / factor] = v[0];
      out_right[i / factor] = v[1];
    }
  }
}

void up_down_run_plain(BiquadLanes* sections, uint64_t factor, const float* in, float* up, const float* subs,
                       float* down, size_t frames) {
  // Only lane 0 takes the gain, since lane 1 has no stuffed zeros to make up for; the lanes do not
  // mix, so one tick serves both cascades.
  const float gain = static_cast<float>(factor);
  for (size_t k = 0, i = 0; k < frames; ++k) {
    for (size_t j = 0; j < factor; ++j, ++i) {
      // Lane 0 as upsample_run_plain's, lane 1 as downsample_run_plain's.
      Lanes v = Lanes{j == 0 ? in[k] : 0.0f, subs[i], 0.0f, 0.0f} * Lanes{gain, 1.0f, 0.0f, 0.0f} + 1e-20f;
      for (int s = 0; s < color::Oversampler::SECTIONS; ++s) v = sections[s].tick(v);
      up[i] = v[0];
      if (j == 0) down[k] = v[1];
    }
  }
}

}  // namespace plenvor::dsp::kernels
