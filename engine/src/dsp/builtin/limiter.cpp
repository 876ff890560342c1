#include "dsp/builtin/limiter.h"

#include <algorithm>
#include <cmath>

#include "dsp/builtin/limiter_params.h"
#include "dsp/envelope.h"
#include "dsp/lanes.h"
#include "dsp/level.h"

namespace plenvor::dsp::builtin {
namespace {

constexpr float LOOK_AHEAD_S = 0.005f;
constexpr float ATTACK_S = 0.0012f;
constexpr float GAIN_GLIDE_S = 0.005f;

float smaller(float a, float b) { return b < a ? b : a; }
float larger(float a, float b) { return b > a ? b : a; }

// peak_of, four frames at a time.
Lanes peak_lanes(Lanes a, Lanes b) {
  const Lanes fa = a < 0.0f ? -a : a, fb = b < 0.0f ? -b : b;
  const Lanes larger = fa > fb ? fa : fb;
  return fb != fb ? fa : larger;
}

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
  input_gain_.prepare(sample_rate, GAIN_GLIDE_S);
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

// One run in passes: input gain, needed gains and the input peak four frames at a time, the
// window minimum, then one loop that steps the gain's recursion, swaps the run into the delay
// lines, applies the gains and clamps, while the meter K-weights each frame as it leaves; the
// traces and the meter's true peak take the run at once.
void Limiter::limit_run(float* left, float* right, size_t m) {
  float* needs = needs_;
  float* targets = targets_;

  if (input_gain_.steady()) {
    const float g = input_gain_.value();
    for (size_t k = 0; k < m; ++k) {
      left[k] *= g;
      right[k] *= g;
    }
  } else {
    float gains[RUN];
    input_gain_.take({gains, m});
    for (size_t k = 0; k < m; ++k) {
      left[k] *= gains[k];
      right[k] *= gains[k];
    }
  }
  const float input_peak = find_needs(left, right, needs, m);
  window_targets(needs, targets, m);

  const size_t length = latency_;
  const float attack = attack_coef_, release = release_coef_, hi = ceiling_, lo = -ceiling_;
  float* dl = delay_l_.data();
  float* dr = delay_r_.data();
  size_t pos = position_;
  float gain = gain_, least = 1.0f;
  // The samples of `latency` frames ago leave the delay; a NaN among them leaves as 0.
  meter_.measure_produced({left, m}, {right, m}, [&](size_t k) {
    const float t = targets[k];
    const float c = t < gain ? attack : release;
    gain = t + c * (gain - t);
    const float g = smaller(gain, t);
    least = smaller(least, g);
    const float out_l = dl[pos] * g, out_r = dr[pos] * g;
    dl[pos] = left[k];
    dr[pos] = right[k];
    pos = pos + 1 == length ? 0 : pos + 1;
    const Loudness::Frame out{out_l == out_l ? std::clamp(out_l, lo, hi) : 0.0f,
                              out_r == out_r ? std::clamp(out_r, lo, hi) : 0.0f};
    left[k] = out.left;
    right[k] = out.right;
    return out;
  });
  gain_ = gain;
  position_ = pos;

  const auto frames = static_cast<uint32_t>(m);
  traces_.push_summary(TRACE_INPUT, frames, input_peak);
  traces_.push_summary(TRACE_OUTPUT, frames, output_peak(left, right, m));
  traces_.push_summary(TRACE_REDUCTION, frames, -linear_to_db(least));
}

// needs[k] = the gain frame k needs to stay under the ceiling (1 when it is under already);
// answers the run's largest input peak. The detector ignores a NaN channel in favour of the
// other and a sample that is not finite altogether: such a sample only costs its own moment at
// the output.
float Limiter::find_needs(const float* left, const float* right, float* needs, size_t m) const {
  const float ceiling = ceiling_;
  Lanes most = {};
  size_t k = 0;
  for (; k + 4 <= m; k += 4) {
    const Lanes p = peak_lanes(load_lanes(left + k), load_lanes(right + k));
    const LaneMask finite = p <= 3.4028235e38f;
    store_lanes(needs + k, finite & (p > ceiling) ? ceiling / p : splat(1.0f));
    most = finite & (p > most) ? p : most;
  }
  float input_peak = larger(larger(most[0], most[1]), larger(most[2], most[3]));
  for (; k < m; ++k) {
    const float p = peak_of(left[k], right[k]);
    const bool finite = p <= 3.4028235e38f;
    needs[k] = finite && p > ceiling ? ceiling / p : 1.0f;
    input_peak = finite ? larger(input_peak, p) : input_peak;
  }
  return input_peak;
}

// The largest output magnitude of the run (the output is clamped, never NaN).
float Limiter::output_peak(const float* left, const float* right, size_t m) {
  Lanes most = {};
  size_t k = 0;
  for (; k + 4 <= m; k += 4) {
    const Lanes p = peak_lanes(load_lanes(left + k), load_lanes(right + k));
    most = p > most ? p : most;
  }
  float peak = larger(larger(most[0], most[1]), larger(most[2], most[3]));
  for (; k < m; ++k) peak = larger(peak, peak_of(left[k], right[k]));
  return peak;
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

}  // namespace plenvor::dsp::builtin
