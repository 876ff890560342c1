#include "dsp/modfx/tremolo.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/choice.h"
#include "dsp/modfx/tremolo_params.h"

namespace plenvor::dsp::modfx {

Tremolo::Tremolo() {
  set_params({});
  for (Smoothed* s : smoothed()) s->unstart();
}

void Tremolo::set_params(const ParamMap& params) {
  const ParamValues v(params, TREMOLO_PARAMS);
  rate_hz_ = v[TREMOLO_RATE];
  sync_ = v[TREMOLO_SYNC];
  shape_ = choice(v[TREMOLO_SHAPE], 0, 3);
  depth_.set(v[TREMOLO_DEPTH]);
  offset_.set(v[TREMOLO_PHASE] / 360.0f);
  mix_.set(v[TREMOLO_MIX]);
  const float smooth_ms = v[TREMOLO_SMOOTH];
  gain_coef_ = 1.0f - std::exp(-1.0f / ((smooth_ms > 0.05f ? smooth_ms : 0.05f) / 1000.0f * sample_rate_));
}

void Tremolo::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  for (Smoothed* s : smoothed()) s->set_time(0.015f, sample_rate);
  traces_.prepare(sample_rate);
  reset();
}

void Tremolo::reset() {
  gains_[0] = gains_[1] = 1.0f;
  clock_ = Clock{};
  for (Smoothed* s : smoothed()) s->jump();
}

// The wave of a shape at phase q in [0, 1): 1 at its top, -1 at its bottom.
template <unsigned S>
static Lanes wave(Lanes q) {
  if constexpr (S == Tremolo::TRIANGLE) {
    const Lanes d = q - 0.5f;
    return 1.0f - 4.0f * (d < 0.0f ? -d : d);
  } else if constexpr (S == Tremolo::SQUARE) {
    return q < 0.5f ? splat(1.0f) : splat(-1.0f);
  } else if constexpr (S == Tremolo::SAW) {
    return 1.0f - 2.0f * q;
  } else {
    return sin_turns(q - 0.25f);
  }
}

template <unsigned S>
void Tremolo::run(float* left, float* right, size_t n, const ClockBlock& clock, size_t first) {
  float ramps[3][CHUNK], in_peak[CHUNK], out_peak[CHUNK];
  const float* offset = offset_.ramp(ramps[0], n);
  const float* depth = depth_.ramp(ramps[1], n);
  const float* mix = mix_.ramp(ramps[2], n);
  Lanes gain = {gains_[0], gains_[1], 1.0f, 1.0f};
  for (size_t i = 0; i < n; ++i) {
    const float p = clock.at(first + i);
    Lanes q = Lanes{p, p + offset[i], 0.0f, 0.0f};
    q -= __builtin_convertvector(__builtin_convertvector(q, LaneMask), Lanes);
    q = q < 0.0f ? q + 1.0f : q;  // [0, 1)
    const Lanes target = 1.0f - depth[i] * (0.5f - 0.5f * wave<S>(q));
    gain += (target - gain) * gain_coef_;
    const float level = (1.0f - mix[i]);
    in_peak[i] = std::max(std::fabs(left[i]), std::fabs(right[i]));
    left[i] *= level + mix[i] * gain[0];
    right[i] *= level + mix[i] * gain[1];
    out_peak[i] = std::max(std::fabs(left[i]), std::fabs(right[i]));
  }
  gains_[0] = gain[0];
  gains_[1] = gain[1];
  traces_.push_block(TRACE_INPUT, {in_peak, n});
  traces_.push_block(TRACE_OUTPUT, {out_peak, n});
}

void Tremolo::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const ClockBlock clock = clock_.block(ctx, left.size(), sample_rate_, rate_hz_, sync_);
  for (size_t at = 0; at < left.size(); at += CHUNK) {
    const size_t n = std::min(CHUNK, left.size() - at);
    float* l = left.data() + at;
    float* r = right.data() + at;
    switch (shape_) {
      case TRIANGLE: run<TRIANGLE>(l, r, n, clock, at); break;
      case SQUARE: run<SQUARE>(l, r, n, clock, at); break;
      case SAW: run<SAW>(l, r, n, clock, at); break;
      default: run<SINE>(l, r, n, clock, at); break;
    }
  }
  traces_.set_meter(METER_PHASE, static_cast<float>(clock_.phase));
  traces_.set_meter(METER_RATE, clock.rate_hz);
  traces_.set_meter(METER_GAIN_LEFT, gains_[0]);
  traces_.set_meter(METER_GAIN_RIGHT, gains_[1]);
}

}  // namespace plenvor::dsp::modfx
