#include "dsp/kavra/synth.h"

#include <algorithm>
#include <cmath>

#include "dsp/kavra/vocabulary.h"
#include "dsp/tap.h"

namespace plenvor::dsp::kavra::synth {
namespace {

// A stepped, switch or choice value is rounded; every value is held to its range (NaN gives the
// minimum).
float cleaned(size_t i, double v) {
  const ParamSpec& spec = KAVRA_PARAMS[i];
  v = v > spec.min ? (v < spec.max ? v : spec.max) : spec.min;
  if (kind(i) != CONTINUOUS) v = std::round(v);
  return static_cast<float>(v);
}

}  // namespace

Kavra::Kavra() : tap_(std::make_shared<FxTap>(0, 0)) { set_params({}); }

void Kavra::prepare(float sample_rate, uint32_t /*max_block*/) { sample_rate_ = std::max(sample_rate, 1.0f); }

void Kavra::set_params(const ParamMap& params) {
  const ParamValues v(params, KAVRA_PARAMS);
  for (size_t i = 0; i < PARAM_COUNT; ++i) values_[i] = cleaned(i, v[i]);
}

void Kavra::process(std::span<float> left, std::span<float> right, const ProcessCtx& /*ctx*/) {
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
}

}  // namespace plenvor::dsp::kavra::synth
