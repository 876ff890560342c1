#include "dsp/modfx/flanger.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/avx2_clones.h"
#include "dsp/flush.h"
#include "dsp/level.h"
#include "dsp/modfx/flanger_params.h"

namespace plenvor::dsp::modfx {

namespace {
// A mirrored line read `whole + frac` samples back (0 <= whole <= n - 3) from the write position
// `w`, interpolating linearly toward the sample before: the copy at w + n means no wrapping.
float read_line(const float* line, ptrdiff_t n, ptrdiff_t w, ptrdiff_t whole, float frac) {
  const float* later = line + (w + n - whole);
  return later[0] + frac * (later[-1] - later[0]);
}
}  // namespace

Flanger::Flanger() {
  set_params({});
  for (Smoothed* s : smoothed()) s->unstart();
}

void Flanger::apply_values() {
  const auto& v = values_;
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
  length_ = n;
  for (auto& line : lines_) std::vector<float>(2 * n, 0.0f).swap(line);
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

// One side's line over a run: the input and the feedback written, then the swept read (and in
// through-zero mode the read at the reference); returns the last feedback sample. Four frames go at
// once wherever all four delays are at least four samples, so that no read needs a sample the same
// four frames write; the writes then take the feedback of the frame before each. Either way every
// value is the one the frame-by-frame form gives.
template <bool THROUGH_ZERO>
float Flanger::run_line(int c, const float* x, const float* feedback, const float* delays, float reference,
                        float* wets, float* drys, size_t frames) {
  float* line = lines_[c].data();
  const ptrdiff_t n = static_cast<ptrdiff_t>(length_);
  const ptrdiff_t ref_whole = static_cast<ptrdiff_t>(reference);
  const float ref_frac = reference - static_cast<float>(ref_whole);
  float fed = fed_[c];
  ptrdiff_t w = static_cast<ptrdiff_t>(write_);
  // The frame-by-frame form. The input is written before the reads, so a delay under one sample
  // interpolates toward the current input rather than a sample a whole line old.
  const auto step = [&](size_t i) {
    line[w] = line[w + n] = flush_small(x[i] + feedback[i] * fed);
    const float d = delays[i];
    const ptrdiff_t whole = static_cast<ptrdiff_t>(d);
    const float wet = read_line(line, n, w, whole, d - static_cast<float>(whole));
    if constexpr (THROUGH_ZERO) drys[i] = read_line(line, n, w, ref_whole, ref_frac);
    wets[i] = wet;
    fed = flush_small(wet);
    w = w + 1 == n ? 0 : w + 1;
  };
  size_t i = 0;
  for (; i + 4 <= frames; i += 4) {
    const Lanes d = load_lanes(delays + i);
    const float least = std::min(std::min(d[0], d[1]), std::min(d[2], d[3]));
    if (!(least >= 4.0f) || w + 4 > n) {
      for (size_t j = i; j < i + 4; ++j) step(j);
      continue;
    }
    const LaneMask whole = __builtin_convertvector(d, LaneMask);
    Lanes later, before;
    for (int j = 0; j < 4; ++j) {
      const float* at = line + (w + j + n - whole[j]);
      later[j] = at[0];
      before[j] = at[-1];
    }
    const Lanes wet = later + (d - __builtin_convertvector(whole, Lanes)) * (before - later);
    if constexpr (THROUGH_ZERO) {
      const float* at = line + (w + n - ref_whole);
      const Lanes ref_later = load_lanes(at), ref_before = load_lanes(at - 1);
      store_lanes(drys + i, ref_later + ref_frac * (ref_before - ref_later));
    }
    store_lanes(wets + i, wet);
    const Lanes flushed = flush_small(wet);
    const Lanes previous = __builtin_shufflevector(flushed, splat(fed), 4, 0, 1, 2);
    const Lanes in = flush_small(load_lanes(x + i) + load_lanes(feedback + i) * previous);
    store_lanes(line + w, in);
    store_lanes(line + w + n, in);
    fed = flushed[3];
    w = w + 4 == n ? 0 : w + 4;
  }
  for (; i < frames; ++i) step(i);
  return fed;
}

// One run of up to CHUNK frames starting `first` frames into the block; leaves the last delay in
// ms and the through-zero amount for the meter.
PLENVOR_AVX2_CLONES void Flanger::run(float* left, float* right, size_t frames, const ClockBlock& clock,
                                      size_t first, float& last_delay, float& last_zero) {
  const float reference = 0.01f * sample_rate_, per_ms = sample_rate_ / 1000.0f;
  const float top = static_cast<float>(length_ - 3);
  float ramps[6][CHUNK], phases[CHUNK], delays[2][CHUNK], wets[2][CHUNK], drys[2][CHUNK];
  float in_peak[CHUNK], out_peak[CHUNK];
  float* io[2] = {left, right};
  const float* zero = zero_.ramp(ramps[0], frames);
  const float* delay_ms = delay_ms_.ramp(ramps[1], frames);
  const float* depth = depth_.ramp(ramps[2], frames);
  const float* feedback = feedback_.ramp(ramps[3], frames);
  const float* spread = spread_.ramp(ramps[4], frames);
  const float* mix = mix_.ramp(ramps[5], frames);
  clock.phases(phases, first, frames);
  // Each side's delay in samples, four frames at a time (the tail padded with the last frame).
  for (float* v : {ramps[0], ramps[1], ramps[2], ramps[4], phases}) pad_lanes(v, frames);
  for (size_t i = 0; i < frames; i += 4) {
    const Lanes p = load_lanes(phases + i), z = load_lanes(zero + i), d_ms = load_lanes(delay_ms + i),
                k = load_lanes(depth + i), s = load_lanes(spread + i);
    for (int c = 0; c < 2; ++c) {
      const Lanes q = wrap_turns(c == 0 ? p : p + s);
      const Lanes o = 1.0f - 4.0f * abs_lanes(q - 0.5f);  // triangle, -1 at q = 0
      Lanes normal = d_ms * (1.0f - k * (0.5f + 0.5f * o));
      normal = (normal > 0.02f ? normal : splat(0.02f)) * per_ms;
      const Lanes zero_delay = reference + k * d_ms * o * per_ms;
      Lanes d = z * zero_delay + (1.0f - z) * normal;
      d = d > 0.5f ? d : splat(0.5f);  // NaN reads as the shortest delay
      store_lanes(delays[c] + i, d < top ? d : splat(top));
    }
  }
  // The lines, one side at a time: the only frame-by-frame recursion.
  const bool through_zero = zero[0] > 0.0f || zero[frames - 1] > 0.0f;
  for (int c = 0; c < 2; ++c) {
    if (through_zero) {
      fed_[c] = run_line<true>(c, io[c], feedback, delays[c], reference, wets[c], drys[c], frames);
    } else {
      fed_[c] = run_line<false>(c, io[c], feedback, delays[c], reference, wets[c], drys[c], frames);
    }
  }
  write_ = (write_ + frames) % length_;
  // The mix, four frames at a time over padded copies: in through-zero mode the wet signal is
  // inverted against the delayed dry one.
  float xs[2][CHUNK];
  for (int c = 0; c < 2; ++c) {
    std::copy_n(io[c], frames, xs[c]);
    pad_lanes(xs[c], frames);
    pad_lanes(wets[c], frames);
    if (through_zero) pad_lanes(drys[c], frames);
  }
  pad_lanes(ramps[5], frames);
  for (size_t i = 0; i < frames; i += 4) {
    const Lanes z = load_lanes(zero + i), m = load_lanes(mix + i), w = m * (1.0f - 2.0f * z);
    Lanes out[2];
    for (int c = 0; c < 2; ++c) {
      const Lanes x = load_lanes(xs[c] + i);
      const Lanes dry = through_zero ? (z > 0.0f ? (1.0f - z) * x + z * load_lanes(drys[c] + i) : x) : x;
      out[c] = (1.0f - m) * dry + w * load_lanes(wets[c] + i);
    }
    store_lanes(in_peak + i, peak_of(load_lanes(xs[0] + i), load_lanes(xs[1] + i)));
    store_lanes(out_peak + i, peak_of(out[0], out[1]));
    store_lanes(xs[0] + i, out[0]);
    store_lanes(xs[1] + i, out[1]);
  }
  for (int c = 0; c < 2; ++c) std::copy_n(xs[c], frames, io[c]);
  last_delay = delays[0][frames - 1] / per_ms;
  last_zero = zero[frames - 1];
  traces_.push_block(TRACE_INPUT, {in_peak, frames});
  traces_.push_block(TRACE_OUTPUT, {out_peak, frames});
}

void Flanger::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  if (lines_[0].empty()) return;
  const ClockBlock clock = clock_.block(ctx, left.size(), sample_rate_, rate_hz_, sync_);
  float last_delay = 0.0f, last_zero = 0.0f;
  float* io[2] = {left.data(), right.data()};
  for (size_t at = 0; at < left.size(); at += CHUNK) {
    const size_t frames = std::min(CHUNK, left.size() - at);
    run(io[0] + at, io[1] + at, frames, clock, at, last_delay, last_zero);
  }
  traces_.set_meter(METER_PHASE, static_cast<float>(clock_.phase));
  traces_.set_meter(METER_RATE, clock.rate_hz);
  traces_.set_meter(METER_DELAY_MS, left.empty() ? 0.0f : last_delay - 10.0f * last_zero);
}

}  // namespace plenvor::dsp::modfx
