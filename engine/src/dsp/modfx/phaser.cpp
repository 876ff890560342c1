#include "dsp/modfx/phaser.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/choice.h"
#include "dsp/flush.h"
#include "dsp/modfx/phaser_params.h"

namespace plenvor::dsp::modfx {

Phaser::Phaser() {
  set_params({});
  for (Smoothed* s : smoothed()) s->unstart();
  fresh_ = true;
}

void Phaser::set_params(const ParamMap& params) {
  const ParamValues v(params, PHASER_PARAMS);
  const unsigned stages = choice(v[PHASER_STAGES], 2, SECTIONS);
  if (stages != stages_) {
    // The first settings handed to a new phaser take effect at once, like its smoothed values.
    previous_stages_ = fresh_ ? stages : stages_;
    stages_ = stages;
    fade_ = fresh_ ? 0.0f : 1.0f;
  }
  fresh_ = false;
  rate_hz_ = v[PHASER_RATE];
  sync_ = v[PHASER_SYNC];
  depth_.set(v[PHASER_DEPTH]);
  feedback_.set(v[PHASER_FEEDBACK]);
  centre_.set(v[PHASER_CENTER]);
  spread_.set(v[PHASER_SPREAD] / 360.0f);
  mix_.set(v[PHASER_MIX]);
}

void Phaser::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  for (Smoothed* s : smoothed()) s->set_time(0.02f, sample_rate);
  traces_.prepare(sample_rate);
  reset();
}

void Phaser::reset() {
  fade_ = 0.0f;
  clock_ = Clock{};
  std::fill(std::begin(last_), std::end(last_), Lanes{});
  fed_ = Lanes{};
  for (Smoothed* s : smoothed()) s->jump();
}

void Phaser::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const ClockBlock clock = clock_.block(ctx, left.size(), sample_rate_, rate_hz_, sync_);
  const float fade_step = 1.0f / (0.01f * sample_rate_);
  const float top = 0.45f * sample_rate_, half_turn = 0.5f / sample_rate_;
  float last_freq = 0.0f;
  Lanes last[SECTIONS + 1];
  std::copy(std::begin(last_), std::end(last_), last);
  Lanes fed = fed_;
  float ramps[5][CHUNK], in_peak[CHUNK], out_peak[CHUNK];
  for (size_t at = 0; at < left.size(); at += CHUNK) {
    const size_t n = std::min(CHUNK, left.size() - at);
    const float* depth = depth_.ramp(ramps[0], n);
    const float* feedback = feedback_.ramp(ramps[1], n);
    const float* centre = centre_.ramp(ramps[2], n);
    const float* spread = spread_.ramp(ramps[3], n);
    const float* mix = mix_.ramp(ramps[4], n);
    float* l = left.data() + at;
    float* r = right.data() + at;
    for (size_t i = 0; i < n; ++i) {
      fade_ = std::max(fade_ - fade_step, 0.0f);
      const float p = clock.at(at + i);
      const Lanes o = sin_turns(Lanes{p, p + spread[i], 0.0f, 0.0f} - 0.25f);  // -1 at phase 0
      Lanes f = centre[i] * exp2_lanes(2.5f * depth[i] * o);
      f = f < 20.0f ? splat(20.0f) : f;
      f = f > top ? splat(top) : f;
      // (tan(pi f / rate) - 1) / (tan(pi f / rate) + 1) = tan(pi f / rate - pi / 4)
      const Lanes turns = f * half_turn;
      const Lanes a = sin_turns(turns - 0.125f) / sin_turns(turns + 0.125f);
      const Lanes x = {l[i], r[i], 0.0f, 0.0f};
      // A non-finite input is dropped here, so that it cannot settle in the sections.
      Lanes in = flush_small(x + feedback[i] * fed);
      Lanes outs[SECTIONS + 1];
      for (size_t k = 1; k <= SECTIONS; ++k) {
        const Lanes y = a * in + (last[k - 1] - a * last[k]);
        last[k - 1] = in;
        outs[k] = in = y;
      }
      last[SECTIONS] = in;
      const Lanes y = (1.0f - fade_) * outs[stages_] + fade_ * outs[previous_stages_];
      fed = flush_small(y);
      const Lanes out = (1.0f - mix[i]) * x + mix[i] * y;
      l[i] = out[0];
      r[i] = out[1];
      in_peak[i] = std::max(std::fabs(x[0]), std::fabs(x[1]));
      out_peak[i] = std::max(std::fabs(out[0]), std::fabs(out[1]));
      last_freq = f[0];
    }
    traces_.push_block(TRACE_INPUT, {in_peak, n});
    traces_.push_block(TRACE_OUTPUT, {out_peak, n});
  }
  for (size_t k = 0; k <= SECTIONS; ++k) last_[k] = flush_small(last[k]);
  fed_ = fed;
  traces_.set_meter(METER_PHASE, static_cast<float>(clock_.phase));
  traces_.set_meter(METER_RATE, clock.rate_hz);
  traces_.set_meter(METER_FREQ, last_freq);
}

}  // namespace plenvor::dsp::modfx
