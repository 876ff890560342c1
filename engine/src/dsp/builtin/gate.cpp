#include "dsp/builtin/gate.h"

#include <cmath>

#include "dsp/builtin/gate_params.h"
#include "dsp/params.h"

namespace plenvor::dsp::builtin {
namespace {

float db_to_gain(float db) { return std::pow(10.0f, db / 20.0f); }

// One-pole coefficient for a time in milliseconds; times below 0.01 ms count as 0.01 ms.
float coefficient(float ms, float sample_rate) {
  return std::exp(-1.0f / (std::max(ms, 0.01f) * 0.001f * sample_rate));
}

float value_of(const ParamMap& params, size_t index) {
  const ParamSpec& spec = GATE_PARAMS[index];
  return get(params, spec.name, static_cast<float>(spec.def));
}

}  // namespace

void Gate::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
}

void Gate::set_params(const ParamMap& params) {
  threshold_ = db_to_gain(value_of(params, 0));
  range_ = db_to_gain(value_of(params, 1));
  attack_coef_ = coefficient(value_of(params, 2), sample_rate_);
  float hold = sample_rate_ * (value_of(params, 3) * 0.001f);
  hold_length_ = hold > 0.0f ? static_cast<uint64_t>(hold) : 0;
  release_coef_ = coefficient(value_of(params, 4), sample_rate_);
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
    // fmax ignores a NaN operand in favour of the other.
    const float peak = std::fmax(std::fabs(left[i]), std::fabs(right[i]));
    const float key = keyed ? std::fmax(std::fabs(key_l[i]), std::fabs(key_r[i])) : 0.0f;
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
    const float c = target > gain ? attack_coef_ : release_coef_;
    gain = target + c * (gain - target);
    left[i] *= gain;
    right[i] *= gain;
    traces_.push(TRACE_INPUT, peak);
    traces_.push(TRACE_OUTPUT, peak * gain);
  }
  gain_ = gain;
  hold_left_ = hold_left;
  traces_.set_meter(METER_REDUCTION_DB, -20.0f * std::log10(std::max(gain, 0.000000001f)));
  traces_.set_meter(METER_KEY, keyed ? 1.0f : 0.0f);
}

void Gate::reset() {
  gain_ = 1.0f;
  hold_left_ = 0;
}

}  // namespace plenvor::dsp::builtin
