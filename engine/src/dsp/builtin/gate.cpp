#include "dsp/builtin/gate.h"

#include <algorithm>
#include <cmath>

#include "dsp/builtin/gate_params.h"
#include "dsp/envelope.h"
#include "dsp/level.h"

namespace plenvor::dsp::builtin {

namespace {

// c^0 ... c^n, each rounded once from double; powers too small to matter are 0 (never subnormal).
void fill_powers(float* out, size_t n, float c) {
  double p = 1.0;
  for (size_t k = 0; k <= n; ++k, p *= c) out[k] = p > 1e-30 ? static_cast<float>(p) : 0.0f;
}

}  // namespace

Gate::Gate() { set_params({}); }

void Gate::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
  apply_values();  // the time constants follow the rate
}

// Each setting is derived again only when a value it follows moved, so that dense automation of
// one parameter costs that parameter's work alone: the threshold's a conversion, a time constant's
// its power table.
void Gate::apply_values() {
  const auto& v = values_;
  const Applied now{v[GATE_THRESHOLD], v[GATE_RANGE], v[GATE_ATTACK], v[GATE_HOLD], v[GATE_RELEASE], sample_rate_};
  if (now.threshold_db != applied_.threshold_db) threshold_ = db_to_linear(now.threshold_db);
  if (now.range_db != applied_.range_db) range_ = db_to_linear(now.range_db);
  const bool rate_moved = now.sample_rate != applied_.sample_rate;
  if (rate_moved || now.hold_ms != applied_.hold_ms) {
    const float hold = sample_rate_ * (now.hold_ms * 0.001f);
    hold_length_ = hold > 0.0f ? static_cast<uint64_t>(hold) : 0;
  }
  const bool attack_moved = rate_moved || now.attack_ms != applied_.attack_ms;
  const bool release_moved = rate_moved || now.release_ms != applied_.release_ms;
  if (attack_moved) {
    attack_coef_ = ms_coef(now.attack_ms, sample_rate_);
    fill_powers(attack_powers_, RUN, attack_coef_);
  }
  if (release_moved) {
    release_coef_ = ms_coef(now.release_ms, sample_rate_);
    fill_powers(release_powers_, RUN, release_coef_);
  }
  if (attack_moved || release_moved) segment_.target = -1.0f;  // new coefficients start a new segment from the gain reached
  applied_ = now;
}

void Gate::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = left.size();
  const Sidechain* side = block_key(ctx, n);
  float gain = gain_;
  uint64_t hold_left = hold_left_;

  // Runs of frames in passes: the peaks, the gate's decisions (the hold count is the only state),
  // the gains segment by segment in closed form, then the outputs and the traces.
  for (size_t at = 0; at < n; at += RUN) {
    const size_t m = std::min(RUN, n - at);
    float* l = left.data() + at;
    float* r = right.data() + at;
    float peaks[RUN], keys[RUN], targets[RUN], gains[RUN], outputs[RUN];

    // peak_of ignores a NaN operand in favour of the other.
    peaks_of(l, r, peaks, m);
    if (side) peaks_of(side->left.data() + at, side->right.data() + at, keys, m);
    const float* detector = side ? keys : peaks;

    for (size_t k = 0; k < m; ++k) {
      if (detector[k] >= threshold_) {  // a NaN detector counts as below
        hold_left = hold_length_;
        targets[k] = 1.0f;
      } else if (hold_left > 0) {
        --hold_left;
        targets[k] = 1.0f;
      } else {
        targets[k] = range_;
      }
    }

    // The gains segment by segment: a segment starts where the target changes, and over it the
    // gain moves monotonically toward the target, so the coefficient chosen on its first frame
    // (attack while the target is above the gain) holds throughout.
    Segment seg = segment_;
    for (size_t k = 0; k < m; ++k) {
      if (targets[k] != seg.target) seg = Segment{targets[k], gain - targets[k], 1.0f, 0, targets[k] > gain};
      const float* powers = seg.attack ? attack_powers_ : release_powers_;
      if (seg.r == RUN) {
        seg.base *= powers[RUN];
        if (seg.base < 1e-30f) seg.base = 0.0f;  // never subnormal
        seg.r = 0;
      }
      gain = seg.target + (seg.base * powers[++seg.r]) * seg.distance;
      gains[k] = gain;
    }
    segment_ = seg;

    for (size_t k = 0; k < m; ++k) {
      l[k] *= gains[k];
      r[k] *= gains[k];
      outputs[k] = peaks[k] * gains[k];
    }
    traces_.push_block(TRACE_KEY, {detector, m});  // what the detector hears, key or input
    traces_.push_block(TRACE_INPUT, {peaks, m});
    traces_.push_block(TRACE_OUTPUT, {outputs, m});
  }
  gain_ = gain;
  hold_left_ = hold_left;
  traces_.set_meter(METER_REDUCTION_DB, -linear_to_db(gain));
  traces_.set_meter(METER_KEY, side ? 1.0f : 0.0f);
}

void Gate::reset() {
  gain_ = 1.0f;
  hold_left_ = 0;
  segment_.target = -1.0f;
}

}  // namespace plenvor::dsp::builtin
