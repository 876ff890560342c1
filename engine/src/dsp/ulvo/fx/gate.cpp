/*
 * Multiplies both channels by a gain that chases a 16-step on/off pattern laid over the beat. Each
 * run opens a clock span, turns frame positions into steps, glides the gain and closes the span;
 * the gain carries over between calls, so block edges stay smooth.
 */
#include "dsp/ulvo/fx/gate.h"

#include <algorithm>
#include <cmath>

#include "dsp/ulvo/fx/divisions.h"
#include "dsp/ulvo/fx/row_index.h"

namespace plenvor::dsp::ulvo::fx {

void Gate::reset() {
  gain_ = 1.0f;
  clock_.reset();
}

void Gate::run(std::span<const float> p, std::span<float> left, std::span<float> right, const UnitCtx& ctx) {
  if (p.size() < 5 || resting(ctx.process, left, right)) return;
  const float sr = ctx.sample_rate;
  const double step_beats = BEATS[std::max<size_t>(division(p[0]), 1)];
  const std::string_view pattern = GATE_PATTERNS[row_index(p[1], 7)];
  const float depth = p[2], smooth = p[3], mix = p[4];
  const SongClock::Span span = clock_.begin(ctx.process, sr);
  const double step_seconds = step_beats / (span.step * sr);
  // The glide scales with the step: smooth 0.5 on a 0.125 s step gives 25 ms, plus a fixed 1 ms
  // that softens edges even at smooth 0.
  const float a = std::exp(-1.0f / (sr * (smooth * 0.4f * static_cast<float>(step_seconds) + 0.001f)));
  const double per_beat = 1.0 / step_beats;
  const size_t n = std::min(left.size(), right.size());
  float gain = gain_;
  for (size_t k = 0; k < n; ++k) {
    const double u = std::max(beat_at(span, k) * per_beat, 0.0);
    const auto whole = static_cast<int64_t>(u);
    // Closing for the last fifth of a step keeps neighbouring 'x' steps apart.
    const bool open = pattern[whole % 16] == 'x' && u - static_cast<double>(whole) < 0.8;
    gain += (1.0f - a) * ((open ? 1.0f : 1.0f - depth) - gain);
    const float g = 1.0f + mix * (gain - 1.0f);
    left[k] *= g;
    right[k] *= g;
  }
  gain_ = gain;
  clock_.end(ctx.process, span, n);
}

}  // namespace plenvor::dsp::ulvo::fx
