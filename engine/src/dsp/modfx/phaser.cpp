#include "dsp/modfx/phaser.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/avx2_clones.h"
#include "dsp/choice.h"
#include "dsp/flush.h"
#include "dsp/level.h"
#include "dsp/modfx/phaser_chain.h"
#include "dsp/modfx/phaser_params.h"

namespace plenvor::dsp::modfx {

namespace {

// The first-order all-pass coefficient (tan(pi f / rate) - 1) / (tan(pi f / rate) + 1), which is
// tan(2 pi r) with r = f / (2 rate) - 1/8. For f in [20, 0.45 x rate], 2 pi r lies within
// [-pi/4, pi/4], where short series for sin and cos need no range reduction (error below 3e-8).
Lanes allpass_coef(Lanes f, float half_turn) {
  const Lanes z = (f * half_turn - 0.125f) * 6.2831853f, z2 = z * z;
  Lanes s = splat(2.7557319e-6f);
  s = s * z2 - 1.9841270e-4f;
  s = s * z2 + 8.3333333e-3f;
  s = s * z2 - 1.6666667e-1f;
  Lanes c = splat(2.4801587e-5f);
  c = c * z2 - 1.3888889e-3f;
  c = c * z2 + 4.1666667e-2f;
  c = c * z2 - 0.5f;
  return (z + z * z2 * s) / (1.0f + z2 * c);
}

// Left and right runs of four frames into frame pairs: out holds eight values.
void interleave(float* out, Lanes left, Lanes right) {
  store_lanes(out, __builtin_shufflevector(left, right, 0, 4, 1, 5));
  store_lanes(out + 4, __builtin_shufflevector(left, right, 2, 6, 3, 7));
}

// The sweep for a run of frames (a whole number of vectors): each side's all-pass frequency and
// coefficient; the input, and the feedback gain, with non-finite input samples dropped (so that they
// cannot settle in the sections: the chain's input is 0 at such a sample); the last three as frame
// pairs.
struct SweepInputs {
  const float *phases, *depth, *centre, *spread, *feedback, *left, *right;
};
struct SweepOutputs {
  float *left_freqs, *right_freqs, *coefs, *inputs, *gains;
};
PLENVOR_AVX2_CLONES void sweep(const SweepOutputs& out, const SweepInputs& in, size_t whole, float top,
                               float half_turn) {
  float* const freqs[2] = {out.left_freqs, out.right_freqs};
  // In short passes, so that several groups of four frames are in flight at once: the oscillator of
  // each side (-1 at phase 0; freqs holds it until the next pass), then the frequencies.
  for (size_t i = 0; i < whole; i += 4) {
    const Lanes p = load_lanes(in.phases + i) - 0.25f;
    store_lanes(freqs[0] + i, sin_turns(p));
    store_lanes(freqs[1] + i, sin_turns(p + load_lanes(in.spread + i)));
  }
  for (size_t i = 0; i < whole; i += 4) {
    const Lanes k = 2.5f * load_lanes(in.depth + i), fc = load_lanes(in.centre + i);
    for (int c = 0; c < 2; ++c) {
      float* side = freqs[c];
      Lanes f = fc * exp2_lanes(k * load_lanes(side + i));
      f = f < 20.0f ? splat(20.0f) : f;
      store_lanes(side + i, f > top ? splat(top) : f);
    }
  }
  for (size_t i = 0; i < whole; i += 4) {
    interleave(out.coefs + 2 * i, allpass_coef(load_lanes(freqs[0] + i), half_turn),
               allpass_coef(load_lanes(freqs[1] + i), half_turn));
    const Lanes x_l = load_lanes(in.left + i), x_r = load_lanes(in.right + i),
                g = load_lanes(in.feedback + i);
    interleave(out.inputs + 2 * i, flush_small(x_l), flush_small(x_r));
    interleave(out.gains + 2 * i, x_l - x_l == 0.0f ? g : Lanes{}, x_r - x_r == 0.0f ? g : Lanes{});
  }
}

static_assert(Phaser::SECTIONS == PHASER_SECTIONS);

}  // namespace

Phaser::Phaser() {
  set_params({});
  for (Smoothed* s : smoothed()) s->unstart();
  fresh_ = true;
}

void Phaser::apply_values() {
  const auto& v = values_;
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
  const float top = 0.45f * sample_rate_, half_turn = 0.5f / sample_rate_;
  const ChainState state{last_, &fed_, &fade_, 1.0f / (0.01f * sample_rate_), stages_, previous_stages_};
  float last_freq = 0.0f;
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
    // Each side's all-pass frequency and coefficient, and the input with non-finite samples dropped
    // (so that they cannot settle in the sections), four frames at a time (tail padded) as pairs.
    float dry[2][CHUNK], phases[CHUNK], freqs[2][CHUNK];
    float coefs[2 * CHUNK], inputs[2 * CHUNK], gains[2 * CHUNK], wet[2 * CHUNK];
    std::copy(l, l + n, dry[0]);
    std::copy(r, r + n, dry[1]);
    clock.phases(phases, at, n);
    for (float* v : {ramps[0], ramps[1], ramps[2], ramps[3], ramps[4], phases, dry[0], dry[1]})
      pad_lanes(v, n);
    const size_t whole = whole_lanes(n);
    sweep({freqs[0], freqs[1], coefs, inputs, gains},
          {phases, depth, centre, spread, feedback, dry[0], dry[1]}, whole, top, half_turn);
    std::fill(wet + 2 * n, wet + 2 * whole, 0.0f);
    const ChainRun run{coefs, inputs, gains, wet, n};
    const size_t loop = fade_ > 0.0f ? std::max(stages_, previous_stages_) : stages_;
    const ChainKernels& chain = phaser_chain();
    (fade_ > 0.0f ? chain.fading : chain.steady)[loop](state, run);
    // Dry and wet mixed, and the peaks, four frames at a time.
    for (size_t i = 0; i < whole; i += 4) {
      const Lanes x_l = load_lanes(dry[0] + i), x_r = load_lanes(dry[1] + i), m = load_lanes(mix + i);
      const Lanes w0 = load_lanes(wet + 2 * i), w1 = load_lanes(wet + 2 * i + 4);
      const Lanes y_l = __builtin_shufflevector(w0, w1, 0, 2, 4, 6),
                  y_r = __builtin_shufflevector(w0, w1, 1, 3, 5, 7);
      const Lanes out_l = (1.0f - m) * x_l + m * y_l, out_r = (1.0f - m) * x_r + m * y_r;
      store_lanes(in_peak + i, peak_of(x_l, x_r));
      store_lanes(out_peak + i, peak_of(out_l, out_r));
      store_lanes(dry[0] + i, out_l);
      store_lanes(dry[1] + i, out_r);
    }
    std::copy(dry[0], dry[0] + n, l);
    std::copy(dry[1], dry[1] + n, r);
    if (n > 0) last_freq = freqs[0][n - 1];
    traces_.push_block(TRACE_INPUT, {in_peak, n});
    traces_.push_block(TRACE_OUTPUT, {out_peak, n});
  }
  for (Lanes& s : last_) s = flush_small(s);
  fed_ = flush_small(fed_);
  traces_.set_meter(METER_PHASE, static_cast<float>(clock_.phase));
  traces_.set_meter(METER_RATE, clock.rate_hz);
  traces_.set_meter(METER_FREQ, last_freq);
}

}  // namespace plenvor::dsp::modfx
