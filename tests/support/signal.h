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

// Runs `signal` through the processor one frame at a time and answers the tap's meter `meter`
// after each frame (meters are written at the end of every block), holding a reader on the tap meanwhile.
std::vector<float> meter_track(dsp::Processor& p, Stereo& signal, float sample_rate, size_t meter);

// Frames from `from` until the track first reaches `level` (at or above it when `rising`, else at or
// below it); the frames left when it never does.
size_t frames_to_reach(std::span<const float> track, size_t from, float level, bool rising);

// Time constants, in frames, of a track that steps up at `step` and back down at `fall`: when it
// crosses 63.2 % of its travel each way. The first frame after a step already moves one step, so
// the crossing comes one frame before the time constant; that frame is added back.
struct StepTimes {
  double up, down;
  float full;  // the track's value just before the fall
};
StepTimes step_time_constants(std::span<const float> track, size_t step, size_t fall);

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

// The mean pitch (MIDI note) between two times, from the upward zero crossings of a tone.
double mean_note(std::span<const float> x, double sample_rate, double from_s, double to_s);

// True when every value is finite / when no value is subnormal.
bool all_finite(std::span<const float> x);
bool any_subnormal(std::span<const float> x);

}  // namespace plenvor::test
