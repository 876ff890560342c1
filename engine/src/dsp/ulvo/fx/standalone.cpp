/*
 * Runs one rack unit as a processor of its own. Parameter values arrive by name or by index, are
 * held to their rows' ranges in values_, and reach the unit through configure and again with each
 * slice's run. process works in place on slices of at most CHUNK frames; while the tap has a
 * reader it also gets a mono mix of the input and of the output.
 */
#include "dsp/ulvo/fx/standalone.h"

#include <algorithm>

namespace plenvor::dsp::ulvo::fx {

namespace {
constexpr size_t RING = 8192;
constexpr size_t METERS = 8;
}  // namespace

Standalone::Standalone(std::unique_ptr<Unit> unit, std::span<const ParamSpec> params)
    : unit_(std::move(unit)), params_(params.first(std::min(params.size(), MOST_ROWS))),
      tap_(std::make_shared<FxTap>(2, RING)) {
  // The empty map gives each row its default, and means the unit gets configure before its first
  // prepare.
  set_params({});
}

void Standalone::prepare(float sample_rate, uint32_t max_block) {
  sample_rate_ = sample_rate;
  unit_->prepare(sample_rate, max_block);
  unit_->reset();
}

void Standalone::set_params(const ParamMap& params) {
  for (size_t i = 0; i < params_.size(); ++i) {
    const auto it = params.find(params_[i].name);
    hold(i, it == params.end() ? params_[i].def : it->second);
  }
  unit_->configure(std::span<const float>(values_.data(), params_.size()));
}

bool Standalone::set_param_real(uint32_t index, double value) {
  if (index >= params_.size()) return false;
  hold(index, value);
  unit_->configure(std::span<const float>(values_.data(), params_.size()));
  return true;
}

void Standalone::hold(size_t i, double v) {
  const ParamSpec& row = params_[i];
  // NaN would pass a clamp untouched: it reads as the row's minimum.
  values_[i] = static_cast<float>(v >= row.min ? std::min(v, row.max) : row.min);
}

void Standalone::reset() { unit_->reset(); }

void Standalone::publish(const float* left, const float* right, size_t n, size_t ring) {
  float mono[CHUNK];
  for (size_t at = 0; at < n; at += CHUNK) {
    const size_t m = std::min(CHUNK, n - at);
    for (size_t k = 0; k < m; ++k) mono[k] = 0.5f * (left[at + k] + right[at + k]);
    tap_->ring(ring).write_block({mono, m});
  }
}

void Standalone::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = std::min(left.size(), right.size());
  // Asked once per call, so the input and output rings get the same blocks even if a reader comes
  // or goes midway.
  const bool shown = tap_->readers() > 0;
  // The input must be copied before the loop, since the units overwrite left and right.
  if (shown) publish(left.data(), right.data(), n, 0);
  const std::span<const float> values(values_.data(), params_.size());
  // A block of 150 frames runs as 64, 64 and 22.
  for (size_t at = 0; at < n; at += CHUNK) {
    const size_t m = std::min(CHUNK, n - at);
    // Each slice's sidechain is cut to the frames the host really gave: a short or empty one
    // yields short or empty slices, whose missing frames the units read as silence.
    const ProcessCtx chunk = slice_context(ctx, at, m);
    unit_->run(values, left.subspan(at, m), right.subspan(at, m), UnitCtx{chunk, sample_rate_, KEY_HZ});
  }
  if (shown) publish(left.data(), right.data(), n, 1);
  std::array<float, METERS> meters{};
  unit_->meters(meters);
  for (size_t i = 0; i < METERS; ++i) tap_->set_meter(i, meters[i]);
  tap_->set_rates(sample_rate_, 0.0f);
}

}  // namespace plenvor::dsp::ulvo::fx
