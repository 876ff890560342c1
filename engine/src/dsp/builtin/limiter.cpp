#include "dsp/builtin/limiter.h"

#include <algorithm>
#include <cmath>

#include "dsp/builtin/limiter_params.h"
#include "dsp/envelope.h"
#include "dsp/level.h"

namespace plenvor::dsp::builtin {
namespace {

constexpr float LOOK_AHEAD_S = 0.005f;
constexpr float ATTACK_S = 0.0012f;

float smaller(float a, float b) { return b < a ? b : a; }
float larger(float a, float b) { return b > a ? b : a; }

}  // namespace

Limiter::Limiter() { set_params({}); }

void Limiter::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  const float frames = sample_rate * LOOK_AHEAD_S;
  latency_ = frames >= 1.0f ? static_cast<uint64_t>(frames) : 0;
  delay_l_.assign(latency_, 0.0f);
  delay_r_.assign(latency_, 0.0f);
  window_.assign(latency_ + 1, 1.0f);
  attack_coef_ = time_coef(ATTACK_S, sample_rate);
  input_gain_.prepare(sample_rate);
  traces_.prepare(sample_rate);
  meter_.prepare(sample_rate);
  reset();
}

void Limiter::set_params(const ParamMap& params) {
  const ParamValues v(params, LIMITER_PARAMS);
  input_gain_.set(db_to_linear(v[LIMITER_GAIN]));
  ceiling_ = db_to_linear(v[LIMITER_CEILING]);
  release_coef_ = ms_coef(v[LIMITER_RELEASE], sample_rate_);
}

void Limiter::reset() {
  std::fill(delay_l_.begin(), delay_l_.end(), 0.0f);
  std::fill(delay_r_.begin(), delay_r_.end(), 0.0f);
  std::fill(window_.begin(), window_.end(), 1.0f);
  cycle_min_ = 1.0f;
  gain_ = 1.0f;
  position_ = 0;
  meter_.reset();
}

void Limiter::process(std::span<float> left, std::span<float> right, const ProcessCtx& /*ctx*/) {
  if (latency_ == 0 || delay_l_.size() != latency_) return;  // under 200 Hz, or never prepared
  const size_t n = std::min(left.size(), right.size());
  for (size_t at = 0; at < n;) {
    // Runs never cross a trace period, so each run reaches the traces as one summary.
    const size_t m = std::min({RUN, n - at, size_t{traces_.period_left(TRACE_INPUT)}});
    limit_run(left.data() + at, right.data() + at, m);
    at += m;
  }
  traces_.set_meter(METER_REDUCTION, -linear_to_db(gain_));
  const Loudness::Readings r = meter_.publish(n);
  traces_.set_meter(METER_TRUE_PEAK, r.hold_db);
  traces_.set_meter(METER_MOMENTARY, r.momentary);
  traces_.set_meter(METER_SHORT_TERM, r.short_term);
  traces_.set_meter(METER_TRUE_PEAK_MAX, r.max_db);
}

// One run in passes: input gain and needed gains, the window minimum, the gain's recursion, then
// the delay, the gains and the clamp; the traces and the meter take the run at once.
void Limiter::limit_run(float* left, float* right, size_t m) {
  float* needs = needs_;
  float* targets = targets_;
  float* applied = applied_;

  float gains[RUN];
  input_gain_.fill(gains, m);
  for (size_t k = 0; k < m; ++k) {
    left[k] *= gains[k];
    right[k] *= gains[k];
  }
  // The detector ignores a NaN channel in favour of the other and a sample that is not finite
  // altogether: such a sample only costs its own moment at the output.
  float input_peak = 0.0f;
  const float ceiling = ceiling_;
  for (size_t k = 0; k < m; ++k) {
    const float p = peak_of(left[k], right[k]);
    const bool finite = p <= 3.4028235e38f;
    needs[k] = finite && p > ceiling ? ceiling / p : 1.0f;
    input_peak = finite ? larger(input_peak, p) : input_peak;
  }

  window_targets(needs, targets, m);

  // At rest (gain 1 and nothing to limit) every step of the recursion gives 1 again.
  float least_target = 1.0f;
  for (size_t k = 0; k < m; ++k) least_target = smaller(least_target, targets[k]);
  if (gain_ == 1.0f && least_target == 1.0f) {
    std::fill_n(applied, m, 1.0f);
  } else {
    float gain = gain_;
    const float attack = attack_coef_, release = release_coef_;
    for (size_t k = 0; k < m; ++k) {
      const float t = targets[k];
      const float c = t < gain ? attack : release;
      gain = t + c * (gain - t);
      applied[k] = smaller(gain, t);
    }
    gain_ = gain;
  }

  delay_and_apply(left, right, applied, m);

  float output_peak = 0.0f, least = 1.0f;
  for (size_t k = 0; k < m; ++k) {
    output_peak = larger(output_peak, peak_of(left[k], right[k]));
    least = smaller(least, applied[k]);
  }
  const auto frames = static_cast<uint32_t>(m);
  traces_.push_summary(TRACE_INPUT, frames, input_peak);
  traces_.push_summary(TRACE_OUTPUT, frames, output_peak);
  traces_.push_summary(TRACE_REDUCTION, frames, -linear_to_db(least));
  meter_.measure({left, m}, {right, m});
}

// The smallest need of the last `latency` frames, 1 at most, for each frame of the run: the
// smallest of this cycle so far against the smallest of the previous cycle from the next place
// on. Completing a cycle turns its needs into those suffix minima, one backward pass per cycle.
void Limiter::window_targets(const float* needs, float* targets, size_t m) {
  float* w = window_.data();
  const size_t length = latency_;
  size_t pos = position_;
  float cycle_min = cycle_min_;
  for (size_t k = 0; k < m;) {
    const size_t span = std::min(m - k, length - pos);
    for (size_t j = 0; j < span; ++j) {
      const float need = needs[k + j];
      w[pos + j] = need;
      cycle_min = smaller(cycle_min, need);
      targets[k + j] = smaller(cycle_min, w[pos + j + 1]);
    }
    k += span;
    pos += span;
    if (pos == length) {
      for (size_t j = length - 1; j-- > 0;) w[j] = smaller(w[j], w[j + 1]);
      pos = 0;
      cycle_min = 1.0f;
    }
  }
  cycle_min_ = cycle_min;
}

// Swaps the run into the delay lines (the samples of `latency` frames ago come out), applies the
// gains and clamps to the ceiling. A NaN that comes out of the delay leaves as 0.
void Limiter::delay_and_apply(float* left, float* right, const float* applied, size_t m) {
  const size_t length = latency_;
  const float hi = ceiling_, lo = -ceiling_;
  size_t pos = position_;
  for (size_t k = 0; k < m;) {
    const size_t span = std::min(m - k, length - pos);
    float* dl = delay_l_.data() + pos;
    float* dr = delay_r_.data() + pos;
    for (size_t j = 0; j < span; ++j) {
      const float g = applied[k + j];
      const float out_l = dl[j] * g, out_r = dr[j] * g;
      dl[j] = left[k + j];
      dr[j] = right[k + j];
      left[k + j] = out_l == out_l ? std::clamp(out_l, lo, hi) : 0.0f;
      right[k + j] = out_r == out_r ? std::clamp(out_r, lo, hi) : 0.0f;
    }
    k += span;
    pos = pos + span == length ? 0 : pos + span;
  }
  position_ = pos;
}

}  // namespace plenvor::dsp::builtin
