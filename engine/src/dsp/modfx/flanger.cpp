#include "dsp/modfx/flanger.h"

#include <algorithm>
#include <cmath>

#include "dsp/flush.h"
#include "dsp/modfx/flanger_params.h"

namespace plenvor::dsp::modfx {

namespace {
// A line of n samples read `d` samples before `at` (0.5 <= d <= n - 3), interpolating linearly.
float read(const std::vector<float>& line, size_t at, float d) {
  const size_t n = line.size();
  const size_t whole = static_cast<size_t>(d);
  const float frac = d - static_cast<float>(whole);
  size_t later = at + n - whole;
  if (later >= n) later -= n;
  const size_t earlier = later == 0 ? n - 1 : later - 1;
  return line[later] + frac * (line[earlier] - line[later]);
}
}  // namespace

Flanger::Flanger() {
  set_params({});
  for (Smoothed* s : smoothed()) s->unstart();
}

void Flanger::set_params(const ParamMap& params) {
  const ParamValues v(params, FLANGER_PARAMS);
  rate_hz_ = v[FLANGER_RATE];
  sync_ = v[FLANGER_SYNC];
  through_zero_ = v.on(FLANGER_THROUGH_ZERO);
  zero_.set(through_zero_ ? 1.0f : 0.0f);
  delay_ms_.set(v[FLANGER_DELAY]);
  depth_.set(v[FLANGER_DEPTH]);
  feedback_.set(v[FLANGER_FEEDBACK]);
  spread_.set(v[FLANGER_SPREAD] / 360.0f);
  mix_.set(v[FLANGER_MIX]);
}

void Flanger::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  const size_t n = static_cast<size_t>(0.03f * sample_rate) + 4;
  for (auto& line : lines_) std::vector<float>(n, 0.0f).swap(line);
  for (Smoothed* s : smoothed()) s->set_time(0.025f, sample_rate);
  traces_.prepare(sample_rate);
  clear();
}

void Flanger::clear() {
  fed_[0] = fed_[1] = 0.0f;
  clock_ = Clock{};
  write_ = 0;
  for (Smoothed* s : smoothed()) s->jump();
}

void Flanger::reset() {
  for (auto& line : lines_) std::fill(line.begin(), line.end(), 0.0f);
  clear();
}

uint32_t Flanger::latency() const {
  return through_zero_ ? static_cast<uint32_t>(std::lround(0.01f * sample_rate_)) : 0;
}

void Flanger::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  if (lines_[0].empty()) return;
  const ClockBlock clock = clock_.block(ctx, left.size(), sample_rate_, rate_hz_, sync_);
  const size_t n = lines_[0].size();
  const float reference = 0.01f * sample_rate_, per_ms = sample_rate_ / 1000.0f;
  const float top = static_cast<float>(n - 3);
  float last_delay = 0.0f, last_zero = 0.0f;
  float ramps[6][CHUNK], in_peak[CHUNK], out_peak[CHUNK];
  float* io[2] = {left.data(), right.data()};
  for (size_t at = 0; at < left.size(); at += CHUNK) {
    const size_t frames = std::min(CHUNK, left.size() - at);
    const float* zero = zero_.ramp(ramps[0], frames);
    const float* delay_ms = delay_ms_.ramp(ramps[1], frames);
    const float* depth = depth_.ramp(ramps[2], frames);
    const float* feedback = feedback_.ramp(ramps[3], frames);
    const float* spread = spread_.ramp(ramps[4], frames);
    const float* mix = mix_.ramp(ramps[5], frames);
    for (size_t i = 0; i < frames; ++i) {
      const float p = clock.at(at + i), z = zero[i];
      float peak_in = 0.0f, peak_out = 0.0f;
      for (int c = 0; c < 2; ++c) {
        std::vector<float>& line = lines_[c];
        float& x = io[c][at + i];
        const float q0 = p + spread[i] * static_cast<float>(c);
        const float q = q0 - std::floor(q0);
        const float o = 1.0f - 4.0f * std::fabs(q - 0.5f);  // triangle, -1 at q = 0
        const float normal = std::max(delay_ms[i] * (1.0f - depth[i] * (0.5f + 0.5f * o)), 0.02f) * per_ms;
        const float zero_delay = reference + depth[i] * delay_ms[i] * o * per_ms;
        const float d = std::clamp(z * zero_delay + (1.0f - z) * normal, 0.5f, top);
        // The input is written before the reads, so a delay under one sample interpolates
        // toward the current input rather than a sample a whole line old.
        line[write_] = flush_small(x + feedback[i] * fed_[c]);
        const float dry = z > 0.0f ? (1.0f - z) * x + z * read(line, write_, reference) : x;
        const float wet = read(line, write_, d);
        fed_[c] = flush_small(wet);
        peak_in = std::max(peak_in, std::fabs(x));
        x = (1.0f - mix[i]) * dry + mix[i] * (1.0f - 2.0f * z) * wet;
        peak_out = std::max(peak_out, std::fabs(x));
        if (c == 0) last_delay = d / per_ms, last_zero = z;
      }
      in_peak[i] = peak_in;
      out_peak[i] = peak_out;
      if (++write_ == n) write_ = 0;
    }
    traces_.push_block(TRACE_INPUT, {in_peak, frames});
    traces_.push_block(TRACE_OUTPUT, {out_peak, frames});
  }
  traces_.set_meter(METER_PHASE, static_cast<float>(clock_.phase));
  traces_.set_meter(METER_RATE, clock.rate_hz);
  traces_.set_meter(METER_DELAY_MS, left.empty() ? 0.0f : last_delay - 10.0f * last_zero);
}

}  // namespace plenvor::dsp::modfx
