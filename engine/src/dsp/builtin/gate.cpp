#include "dsp/builtin/gate.h"

#include <cmath>

#include "dsp/builtin/gate_params.h"
#include "dsp/envelope.h"
#include "dsp/level.h"

namespace plenvor::dsp::builtin {
Gate::Gate() { set_params({}); }

void Gate::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
}

void Gate::set_params(const ParamMap& params) {
  const ParamValues v(params, GATE_PARAMS);
  threshold_ = db_to_linear(v[GATE_THRESHOLD]);
  range_ = db_to_linear(v[GATE_RANGE]);
  attack_coef_ = ms_coef(v[GATE_ATTACK], sample_rate_);
  const float hold = sample_rate_ * (v[GATE_HOLD] * 0.001f);
  hold_length_ = hold > 0.0f ? static_cast<uint64_t>(hold) : 0;
  release_coef_ = ms_coef(v[GATE_RELEASE], sample_rate_);
}

void Gate::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = left.size();
  const Sidechain* side = block_key(ctx, n);
  const bool keyed = side != nullptr;
  const float* key_l = keyed ? side->left.data() : nullptr;
  const float* key_r = keyed ? side->right.data() : nullptr;
  float gain = gain_;
  uint64_t hold_left = hold_left_;
  for (size_t i = 0; i < n; ++i) {
    // peak_of ignores a NaN operand in favour of the other.
    const float peak = peak_of(left[i], right[i]);
    const float key = keyed ? peak_of(key_l[i], key_r[i]) : 0.0f;
    const float detector = keyed ? key : peak;
    traces_.push(TRACE_KEY, key);
    float target;
    if (detector >= threshold_) {  // a NaN detector counts as below
      hold_left = hold_length_;
      target = 1.0f;
    } else if (hold_left > 0) {
      --hold_left;
      target = 1.0f;
    } else {
      target = range_;
    }
    gain = follow(gain, target, attack_coef_, release_coef_);
    left[i] *= gain;
    right[i] *= gain;
    traces_.push(TRACE_INPUT, peak);
    traces_.push(TRACE_OUTPUT, peak * gain);
  }
  gain_ = gain;
  hold_left_ = hold_left;
  traces_.set_meter(METER_REDUCTION_DB, -linear_to_db(gain));
  traces_.set_meter(METER_KEY, keyed ? 1.0f : 0.0f);
}

void Gate::reset() {
  gain_ = 1.0f;
  hold_left_ = 0;
}

}  // namespace plenvor::dsp::builtin
