// Test signals for processors, running them block by block, and measurements on the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dsp/processor.h"

namespace plenvor::test {

struct Stereo {
  std::vector<float> left, right;
  size_t size() const { return left.size(); }
};

// amplitude x sin(2 pi f t), the same on both channels when made with stereo().
std::vector<float> sine(double freq, double sample_rate, size_t frames, double amplitude);
// Alternating +a, -a: every sample has magnitude a, so a peak detector sees a steady level.
std::vector<float> steady(size_t frames, float amplitude);
// Pink noise: xorshift32 white noise from `seed` (the state as a signed 32-bit number / 2^31)
// through a three-pole pink filter, in doubles, times `amplitude`; tools/oracles makes the same.
std::vector<float> pink_noise(uint32_t seed, size_t frames, double amplitude);
Stereo stereo(std::vector<float> mono);
// a + b, sample by sample (the shorter one counts as zero beyond its end).
std::vector<float> mix(const std::vector<float>& a, const std::vector<float>& b);

// Runs `signal` through the processor in place, in blocks of `block` frames, with an optional
// sidechain key of the same length (handed over block by block).
void run(dsp::Processor& p, Stereo& signal, float sample_rate, size_t block = 256,
         const Stereo* key = nullptr);

// A processor of type P prepared for the rate and given the parameters.
template <class P>
P prepared(const dsp::ParamMap& params, float sample_rate = 48000.0f) {
  P p;
  p.prepare(sample_rate, 1024);
  p.set_params(params);
  return p;
}

// `signal` through a fresh processor of type P with the parameters.
template <class P>
Stereo rendered(const dsp::ParamMap& params, Stereo signal, float sample_rate = 48000.0f) {
  P p = prepared<P>(params, sample_rate);
  run(p, signal, sample_rate);
  return signal;
}

// The amplitude of the component at `freq` (Hann-windowed correlation); accurate for tones that
// last at least a few dozen periods of the window.
double tone_amplitude(std::span<const float> x, double freq, double sample_rate);

double to_db(double linear);

// True when every value is finite / when no value is subnormal.
bool all_finite(std::span<const float> x);
bool any_subnormal(std::span<const float> x);

}  // namespace plenvor::test
