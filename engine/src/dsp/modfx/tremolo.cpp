/*
 * Scales two channels by a gain that follows a periodic wave. process() takes one clock block for
 * the whole call, cuts the audio into chunks and picks the run() built for the current shape.
 * run() turns phases into target gains, smooths them with a one-pole glide and mixes the result
 * with the dry level. The glide's position in gains_ and the parameter ramps carry over from chunk
 * to chunk, so chunks must run in order.
 */
#include "dsp/modfx/tremolo.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/choice.h"
#include "dsp/level.h"
#include "dsp/modfx/tremolo_params.h"
#include "dsp/one_pole_run.h"

namespace plenvor::dsp::modfx {

Tremolo::Tremolo() {
  set_params({});
  for (Smoothed* s : smoothed()) s->unstart();
}

void Tremolo::apply_values() {
  const auto& v = values_;
  rate_hz_ = v[TREMOLO_RATE];
  sync_ = v[TREMOLO_SYNC];
  shape_ = choice(v[TREMOLO_SHAPE], 0, 3);
  depth_.set(v[TREMOLO_DEPTH]);
  // Degrees become cycles, the unit of the clock's phase: 180 gives 0.5.
  offset_.set(v[TREMOLO_PHASE] / 360.0f);
  mix_.set(v[TREMOLO_MIX]);
  const float smooth_ms = v[TREMOLO_SMOOTH];
  // One-pole coefficient for a time constant in frames: 2 ms at 48 kHz is 96 frames, giving about
  // 0.0104. The 0.05 ms floor avoids a division by zero and keeps a short glide even at a setting
  // of 0.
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
  // Starts at the bottom: q = 0 gives -1, 0.25 gives 0 and 0.5 gives 1.
  if constexpr (S == Tremolo::TRIANGLE) {
    const Lanes d = q - 0.5f;
    return 1.0f - 4.0f * (d < 0.0f ? -d : d);
  } else if constexpr (S == Tremolo::SQUARE) {
    return q < 0.5f ? splat(1.0f) : splat(-1.0f);
  } else if constexpr (S == Tremolo::SAW) {
    return 1.0f - 2.0f * q;
  } else {
    // The quarter-turn shift starts the sine at its bottom, in step with the triangle.
    return sin_turns(q - 0.25f);
  }
}

template <unsigned S>
void Tremolo::run(float* left, float* right, size_t n, const ClockBlock& clock, size_t first) {
  float ramps[3][CHUNK], phases[CHUNK], gains[2][CHUNK], in_peak[CHUNK], out_peak[CHUNK];
  // With no phase offset, and both glides level, the right side's gains are the left side's.
  const bool same = offset_.value == 0.0f && offset_.target == 0.0f && gains_[0] == gains_[1];
  const int sides = same ? 1 : 2;
  const float* offset = offset_.ramp(ramps[0], n);
  const float* depth = depth_.ramp(ramps[1], n);
  const float* mix = mix_.ramp(ramps[2], n);
  clock.phases(phases, first, n);
  // Each side's target gain, four frames at a time; the tail is padded with the last frame.
  const size_t whole = whole_lanes(n);
  // CHUNK is a multiple of four, so the padded tail still fits the buffers.
  for (float* v : {ramps[0], ramps[1], phases}) pad_lanes(v, n);
  for (size_t i = 0; i < whole; i += 4) {
    const Lanes p = load_lanes(phases + i), d = load_lanes(depth + i);
    const Lanes q[2] = {p, p + load_lanes(offset + i)};
    // The wave only lowers the level: at depth 0.6 its top gives a gain of 1 and its bottom 0.4.
    // The offset can push a phase past 1, hence the wrap.
    for (int c = 0; c < sides; ++c)
      store_lanes(gains[c] + i, 1.0f - d * (0.5f - 0.5f * wave<S>(wrap_turns(q[c]))));
  }
  const OnePoleRun glide(gain_coef_);
  for (int c = 0; c < sides; ++c) gains_[c] = glide.run(gains_[c], gains[c], gains[c], n);
  // Keeps the right glide level with the left, so that it starts from the right place once an
  // offset is turned up.
  if (same) gains_[1] = gains_[0];
  const float* gain_right = gains[sides - 1];
  // Gains applied four frames at a time, then any last frames one by one.
  size_t i = 0;
  // Stops at the last full four: unlike the scratch buffers, left and right have no padding, and
  // the frames past n belong to the next chunk or lie outside the span.
  for (; i + 4 <= n; i += 4) {
    const Lanes l = load_lanes(left + i), r = load_lanes(right + i), m = load_lanes(mix + i);
    const Lanes dry = 1.0f - m;
    const Lanes out_l = l * (dry + m * load_lanes(gains[0] + i)),
                out_r = r * (dry + m * load_lanes(gain_right + i));
    store_lanes(in_peak + i, peak_of(l, r));
    store_lanes(left + i, out_l);
    store_lanes(right + i, out_r);
    store_lanes(out_peak + i, peak_of(out_l, out_r));
  }
  for (; i < n; ++i) {
    // The input peak has to be read before the samples are overwritten in place.
    in_peak[i] = peak_of(left[i], right[i]);
    const float dry = 1.0f - mix[i];
    left[i] *= dry + mix[i] * gains[0][i];
    right[i] *= dry + mix[i] * gain_right[i];
    out_peak[i] = peak_of(left[i], right[i]);
  }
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
