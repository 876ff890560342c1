#include "dsp/more/transient.h"

#include <algorithm>

#include "dsp/biquad.h"
#include "dsp/envelope.h"
#include "dsp/level.h"
#include "dsp/more/transient_params.h"

namespace plenvor::dsp::more {

namespace {
// The level difference at which an onset or a tail counts fully.
constexpr float FULL_DB = 9.0f;
}  // namespace

Transient::Transient() : traces_(3, 0) {
  traces_.signed_trace(TRACE_GAIN);
  set_params({});
}

void Transient::apply_values() {
  const auto& v = values_;
  attack_ = v[TRANSIENT_ATTACK];
  sustain_ = v[TRANSIENT_SUSTAIN];
}

Transient::Coefs Transient::coefs_for(float sr) {
  return {time_coef(0.0003f, sr), time_coef(0.018f, sr), time_coef(0.06f, sr), time_coef(0.45f, sr),
          time_coef(0.002f, sr)};
}

void Transient::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  coefs_ = coefs_for(sample_rate);
  traces_.prepare(sample_rate);
}

void Transient::reset() { fast_ = slow_ = hold_ = gain_db_ = 0.0f; }

void Transient::process(std::span<float> left, std::span<float> right, const ProcessCtx& /*ctx*/) {
  const float a_fast = coefs_.fast, a_slow = coefs_.slow;
  const float release = coefs_.release, release_hold = coefs_.release_hold;
  const float smoothing = coefs_.smoothing;
  const float attack = attack_, sustain = sustain_;
  for (size_t at = 0; at < left.size(); at += CHUNK) {
    const size_t frames = std::min(CHUNK, left.size() - at);
    const size_t padded = whole_lanes(frames);
    float* l = left.data() + at;
    float* r = right.data() + at;
    alignas(16) float x[CHUNK], fast[CHUNK], slow[CHUNK], hold[CHUNK], target[CHUNK], gain_db[CHUNK],
        gain[CHUNK], out[CHUNK];
    peaks_of(l, r, x, frames);
    // A non-finite input counts as silence to the followers, so that it costs only its own frame.
    for (size_t k = 0; k < frames; ++k) x[k] = is_finite(x[k]) ? x[k] : 0.0f;
    // The three followers, each a recursion of its own; then the levels in dB, four at a time.
    fast_ = recovered(follow_run(fast_, x, fast, frames, a_fast, release));
    // The slow follower reads the fast one rather than the raw samples: on the samples, its slow
    // attack never reaches a waveform's peaks, and a steady tone would read as a lasting onset.
    slow_ = recovered(follow_run(slow_, fast, slow, frames, a_slow, release));
    hold_ = recovered(follow_run(hold_, x, hold, frames, a_fast, release_hold));
    for (float* v : {fast, slow, hold}) {
      pad_lanes(v, frames);
      linear_to_db_run(v, v, padded);
    }
    for (size_t k = 0; k < frames; ++k) {
      const float onset = std::clamp((fast[k] - slow[k]) / FULL_DB, 0.0f, 1.0f);
      const float tail = std::clamp((hold[k] - fast[k]) / FULL_DB, 0.0f, 1.0f);
      target[k] = attack * onset + sustain * tail;
    }
    gain_db_ = recovered(smooth_run(gain_db_, target, gain_db, frames, smoothing));
    pad_lanes(gain_db, frames);
    db_to_linear_run(gain_db, gain, padded);
    for (size_t k = 0; k < frames; ++k) {
      l[k] *= gain[k];
      r[k] *= gain[k];
      out[k] = x[k] * gain[k];
    }
    traces_.push_block(TRACE_INPUT, {x, frames});
    traces_.push_block(TRACE_OUTPUT, {out, frames});
    traces_.push_block(TRACE_GAIN, {gain_db, frames});
  }
  traces_.set_meter(METER_GAIN, gain_db_);
}

}  // namespace plenvor::dsp::more
