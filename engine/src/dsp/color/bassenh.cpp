/*
 * Adds harmonics of the low band to both channels, working in place on runs of up to 32 frames.
 * Parameter changes only set glide targets; the runs step the glides and redesign the filters once
 * the crossover has moved. The split's low band drives an envelope, then the polynomials, then the
 * band limits, and the result is summed with the split's own outputs. Filter states, envelope and
 * glides carry over between runs, and prepare has to come first, as it designs the filters for the
 * rate.
 */
#include "dsp/color/bassenh.h"

#include <algorithm>
#include <cmath>

#include "dsp/color/bassenh_params.h"
#include "dsp/envelope.h"
#include "dsp/lanes.h"
#include "dsp/level.h"

namespace plenvor::dsp::color::bassenh {

namespace {
constexpr float BUTTERWORTH_Q = 0.70710677f;
constexpr float QUIET = 1e-5f;  // an envelope at or below this generates nothing
constexpr float TINY = 1e-20f;  // keeps the recursions out of subnormal numbers in silence
constexpr float HARMONICS_GAIN = 1.3f;

}  // namespace

BassEnh::BassEnh() {
  set_params({});
  for (Smoothed* s : {&freq_, &harmonics_, &bass_, &output_}) s->unstart();
}

void BassEnh::apply_values() {
  const auto& v = values_;
  freq_.set(v.held(BASSENH_FREQ, 20.0f, 400.0f));
  harmonics_.set(v.held(BASSENH_HARMONICS, 0.0f, 1.0f));
  bass_.set(db_to_linear(v[BASSENH_BASS]));
  output_.set(db_to_linear(v[BASSENH_OUTPUT]));
}

void BassEnh::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  // The crossover steps once per run, so its glide is timed at the run rate: 48000 / 32 gives 1500
  // steps a second.
  freq_.set_time(0.03f, sample_rate / static_cast<float>(RUN));
  for (Smoothed* s : {&harmonics_, &bass_, &output_}) s->set_time(0.02f, sample_rate);
  designed_freq_ = NAN;
  set_freq(freq_.value > 0.0f ? freq_.value : 100.0f);
  traces_.prepare(sample_rate);
}

void BassEnh::set_freq(float freq_hz) {
  designed_freq_ = freq_hz;
  split_.set(sample_rate_, freq_hz, BUTTERWORTH_Q);
  for (Biquad& s : harmonic_highpass_)
    s.set(FilterKind::HighPass, sample_rate_, freq_hz, BUTTERWORTH_Q, 0.0f);
  for (Biquad& s : harmonic_lowpass_)
    s.set(FilterKind::LowPass, sample_rate_, 6.0f * freq_hz, BUTTERWORTH_Q, 0.0f);
  release_ = time_coef(0.06f, sample_rate_);
}

// Back to the state of a fresh instance: the filters and the envelope from silence, every glide at
// its target.
void BassEnh::reset() {
  split_.reset();
  for (Biquad& s : harmonic_highpass_) s.reset();
  for (Biquad& s : harmonic_lowpass_) s.reset();
  envelope_ = 0.0f;
  for (Smoothed* s : {&freq_, &harmonics_, &bass_, &output_}) s->jump();
}

void BassEnh::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  const size_t n = std::min(left.size(), right.size());
  float harmonics_peak = 0.0f, output_peak = 0.0f;
  for (size_t at = 0; at < n; at += RUN)
    run(left.data() + at, right.data() + at, std::min(RUN, n - at), harmonics_peak, output_peak);
  traces_.set_meter(METER_ENVELOPE, envelope_);
  traces_.set_meter(METER_HARMONICS, harmonics_peak);
  traces_.set_meter(METER_OUTPUT, output_peak);
}

// One run in passes: the split, the envelope (the one serial recursion of the detector), the
// polynomials four frames at a time, the harmonics' band limits, then the sums and the gains.
void BassEnh::run(float* left, float* right, size_t n, float& harmonics_peak, float& output_peak) {
  const float freq = freq_.tick();
  // The negated comparison also redesigns when either side is NaN, which a plain > would let pass.
  if (!(std::fabs(freq - designed_freq_) <= 0.01f)) set_freq(freq);
  float h[RUN], b[RUN], g[RUN];
  harmonics_.ramp(h, n);
  bass_.ramp(b, n);
  output_.ramp(g, n);

  float in_l[RUN], in_r[RUN], mono_in[RUN];
  for (size_t k = 0; k < n; ++k) {
    in_l[k] = left[k] + TINY;
    in_r[k] = right[k] + TINY;
    mono_in[k] = (left[k] + right[k]) * 0.5f;
  }
  Lanes bands[RUN];
  split_run(split_, in_l, in_r, n, bands);

  float low[RUN], envelope[RUN];
  float env = envelope_;
  for (size_t k = 0; k < n; ++k) {
    low[k] = (bands[k][Crossover::LOW_LEFT] + bands[k][Crossover::LOW_RIGHT]) * 0.5f;
    const float a = std::fabs(low[k]);
    // Rises at once and falls by a one-pole release: from 0.5, with an input of 0.1 and release_
    // at 0.999, the next value is 0.4996. As it does not drop below |low|, the division further
    // down stays within -1 to 1, rounding aside.
    env = a > env ? a : a + release_ * (env - a);
    envelope[k] = env;
  }
  // A NaN or infinity ends with this run instead of sticking in the recursion.
  envelope_ = is_finite(env) ? env : 0.0f;

  float shaped[RUN];
  pad_lanes(low, n);
  pad_lanes(envelope, n);
  for (size_t k = 0; k < whole_lanes(n); k += 4) {
    const Lanes e = load_lanes(envelope + k), m = load_lanes(low + k);
    // A low of 0.25 under an envelope of 0.5 gives x = 0.5, the mix -1.125 and the envelope's gain
    // -0.5625, so the harmonics follow the level in proportion. The floor only guards the
    // division: envelopes that small are under QUIET and give TINY.
    Lanes x = m / (e > 1e-6f ? e : splat(1e-6f));
    x = x < -1.0f ? splat(-1.0f) : x;
    x = x > 1.0f ? splat(1.0f) : x;
    store_lanes(shaped + k, e > QUIET ? e * harmonics_of(x) + TINY : splat(TINY));
  }

  Biquad &hp0 = harmonic_highpass_[0], &hp1 = harmonic_highpass_[1];
  Biquad &lp0 = harmonic_lowpass_[0], &lp1 = harmonic_lowpass_[1];
  // The mix is -0.65 at x = 0, so the wave can carry an offset, which the high-passes remove.
  for (size_t k = 0; k < n; ++k) shaped[k] = lp1.tick(lp0.tick(hp1.tick(hp0.tick(shaped[k]))));

  float mono_out[RUN];
  for (size_t k = 0; k < n; ++k) {
    const float e = shaped[k] * h[k] * HARMONICS_GAIN;
    const Lanes band = bands[k];
    // The bass gain acts on the low band alone; the harmonics were made before it and stay when it
    // is turned down.
    const float out_l = g[k] * (e + b[k] * band[Crossover::LOW_LEFT] + band[Crossover::HIGH_LEFT]);
    const float out_r = g[k] * (e + b[k] * band[Crossover::LOW_RIGHT] + band[Crossover::HIGH_RIGHT]);
    left[k] = out_l;
    right[k] = out_r;
    // The harmonics' ring and meter show what is added, before the output gain.
    shaped[k] = e;
    mono_out[k] = (out_l + out_r) * 0.5f;
    harmonics_peak = std::max(harmonics_peak, std::fabs(e));
    output_peak = std::max(output_peak, peak_of(out_l, out_r));
  }
  traces_.push_audio_block(RING_INPUT, {mono_in, n});
  traces_.push_audio_block(RING_OUTPUT, {mono_out, n});
  traces_.push_audio_block(RING_HARMONICS, {shaped, n});

  split_.recover();
  for (Biquad* s : {&hp0, &hp1, &lp0, &lp1}) s->recover();
}

}  // namespace plenvor::dsp::color::bassenh
