#include "dsp/more/chorus.h"

#include <algorithm>
#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/flush.h"
#include "dsp/level.h"
#include "dsp/more/chorus_params.h"
#include "dsp/run_math.h"

namespace plenvor::dsp::more {

Chorus::Chorus() { set_params({}); }

void Chorus::apply_values() {
  const auto& v = values_;
  rate_ = v[CHORUS_RATE];
  depth_ = v[CHORUS_DEPTH];
  delay_ = v[CHORUS_DELAY];
  feedback_ = v[CHORUS_FEEDBACK];
  mix_.set(v[CHORUS_MIX]);
}

void Chorus::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  const size_t n = static_cast<size_t>(sample_rate * 0.1f);
  for (auto& line : lines_) std::vector<float>(n, 0.0f).swap(line);
  write_ = 0;
  mix_.prepare(sample_rate);
  traces_.prepare(sample_rate);
}

// A host's reset asks for the output of a fresh instance, so the sweep and the write position
// start again from 0 too (the read positions' rounding depends on where the write stands).
void Chorus::reset() {
  for (auto& line : lines_) std::fill(line.begin(), line.end(), 0.0f);
  write_ = 0;
  phase_ = 0.0f;
  mix_.settle();
}

// One line over a run: the interpolated read `delays[k]` samples behind the write position, then
// the input and the feedback written there. `io` holds the input and receives the wet signal.
void Chorus::run_line(int c, float* io, const float* delays, size_t frames) {
  float* line = lines_[c].data();
  const size_t n = lines_[c].size();
  const float length = static_cast<float>(n);
  const float feedback = feedback_;
  size_t w = write_;
  for (size_t k = 0; k < frames; ++k) {
    // The delay lies in (0, n - 2], so the position lies in [0, 2n): one subtraction is the
    // remainder, exactly.
    float p = length + static_cast<float>(w) - delays[k];
    if (p >= length) p -= length;
    const auto i = static_cast<size_t>(static_cast<int32_t>(p));  // a signed conversion is one instruction
    const float f = p - static_cast<float>(i);
    const size_t j = i + 1 == n ? 0 : i + 1;
    const float wet = line[i] * (1.0f - f) + line[j] * f;
    // A non-finite or vanishing sum becomes 0, so that one bad sample never circulates.
    line[w] = flush_small(io[k] + feedback * wet);
    io[k] = wet;
    w = w + 1 == n ? 0 : w + 1;
  }
}

void Chorus::process(std::span<float> left, std::span<float> right, const ProcessCtx& /*ctx*/) {
  if (lines_[0].empty()) return;
  const size_t n = lines_[0].size();
  // The phase step, reduced to [0, 1) once, so that each frame's wrap is one subtraction.
  float step = rate_ / sample_rate_;
  step = is_finite(step) ? step - static_cast<float>(static_cast<long long>(step)) : 0.0f;
  if (step < 0.0f) step += 1.0f;
  const float per_ms = sample_rate_, longest = static_cast<float>(n) - 2.0f;
  const float depth = depth_, delay = delay_;
  float peak = 0.0f;
  float* io[2] = {left.data(), right.data()};
  for (size_t at = 0; at < left.size(); at += CHUNK) {
    const size_t frames = std::min(CHUNK, left.size() - at);
    // Both sides' sweeps side by side, so that one call takes all the sines of the run.
    float sweep[2 * CHUNK], delays[2][CHUNK], dry[2][CHUNK], mix[CHUNK];
    float phase = phase_;
    for (size_t k = 0; k < frames; ++k) {
      sweep[k] = phase;
      sweep[frames + k] = phase + 0.25f;
      phase += step;
      if (phase >= 1.0f) phase -= 1.0f;
    }
    phase_ = phase;
    sin_turns({sweep, 2 * frames});
    for (int c = 0; c < 2; ++c) {
      const float* sines = sweep + c * frames;
      for (size_t k = 0; k < frames; ++k) {
        const float ms = delay + sines[k] * depth;
        const float d = per_ms * (ms > 0.5f ? ms : 0.5f) * 0.001f;  // NaN reads as the shortest
        delays[c][k] = d < longest ? d : longest;
      }
      std::copy_n(io[c] + at, frames, dry[c]);
      run_line(c, io[c] + at, delays[c], frames);
    }
    write_ = (write_ + frames) % n;
    mix_.fill(mix, frames);
    for (size_t k = 0; k < frames; ++k) {
      const float m = mix[k], keep = 1.0f - 0.5f * m;
      const float l = dry[0][k] * keep + m * io[0][at + k];
      const float r = dry[1][k] * keep + m * io[1][at + k];
      io[0][at + k] = l;
      io[1][at + k] = r;
      const float p = peak_of(l, r);
      peak = p > peak ? p : peak;
    }
  }
  traces_.set_meter(METER_PHASE, phase_);
  traces_.set_meter(METER_PEAK, peak);
}

}  // namespace plenvor::dsp::more
