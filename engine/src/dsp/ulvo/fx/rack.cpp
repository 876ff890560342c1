#include "dsp/ulvo/fx/rack.h"

#include <algorithm>

#include "dsp/ulvo/fx/units.h"

namespace plenvor::dsp::ulvo::fx {
namespace {

// A fade level moved by `change` and held to [0, 1]. Levels within float rounding of an end take
// the end: six steps of 1/6 sum to 0.99999994, which would cost a seventh block of crossfade.
float faded(float level, float change) {
  const float next = level + change;
  if (!(next > 0.00001f)) return 0.0f;
  return next >= 0.99999f ? 1.0f : next;
}

}  // namespace

Order fx_order(std::span<const float, PARAM_COUNT> values) {
  return fx_order_by([&](size_t i) { return values[FX_FIRST + OFFSETS[i] + 1]; });
}

Rack::Rack() {
  units_.reserve(UNIT_COUNT);
  for (size_t i = 0; i < UNIT_COUNT; ++i) units_.push_back(make_unit(i));
}

void Rack::prepare(float sample_rate, uint32_t max_block) {
  sample_rate_ = sample_rate > 0.0f ? sample_rate : 48000.0f;
  for (auto& u : units_) u->prepare(sample_rate_, max_block);
  reset();
}

void Rack::reset() {
  for (auto& u : units_) u->reset();
  fade_.fill(0.0f);
  chain_gain_ = 1.0f;
  if (pending_) order_ = pending_order_;
  pending_ = false;
}

void Rack::set_order(const Order& order, bool faded) {
  if (order == order_) return;
  if (faded) {
    pending_order_ = order;
    pending_ = true;
  } else {
    order_ = order;
    pending_ = false;
  }
}

void Rack::configure(std::span<const float, PARAM_COUNT> raw, const Order& order, bool faded) {
  set_order(order, faded);
  const auto rack = raw.subspan<FX_FIRST, RACK_ROWS>();
  for (size_t i = 0; i < UNIT_COUNT; ++i) units_[i]->configure(unit_rows(rack, i));
}

void Rack::process(std::span<const float, RACK_ROWS> rows, std::span<float> left, std::span<float> right,
                   const ProcessCtx& ctx, float key_hz) {
  const size_t n = std::min({left.size(), right.size(), UNIT_BLOCK});
  if (n == 0) return;
  const UnitCtx unit_ctx{ctx, sample_rate_, key_hz};
  const Order order = order_;
  for (size_t u : order) run_unit(u, rows, left.data(), right.data(), n, unit_ctx);
  chain_fade(left.data(), right.data(), n);
}

// One unit's share of the chain: skipped when off and faded out, run in place when fully in,
// otherwise crossfaded against the dry frames along a ramp from its old fade level to the new.
void Rack::run_unit(size_t u, std::span<const float, RACK_ROWS> rows, float* left, float* right, size_t n,
                    const UnitCtx& ctx) {
  const float step = static_cast<float>(n) / (0.008f * sample_rate_);
  const bool on = rows[OFFSETS[u]] > 0.5f;
  const float level = fade_[u];
  if (!on && level <= 0.0f) return;
  if (on && level <= 0.0f) units_[u]->reset();
  const float next = faded(level, on ? step : -step);
  fade_[u] = next;
  const auto own = rows.subspan(row_first(u), row_count(u));
  if (level >= 1.0f && next >= 1.0f) {
    units_[u]->run(own, {left, n}, {right, n}, ctx);
    return;
  }
  float dry_l[UNIT_BLOCK], dry_r[UNIT_BLOCK];
  std::copy_n(left, n, dry_l);
  std::copy_n(right, n, dry_r);
  units_[u]->run(own, {left, n}, {right, n}, ctx);
  const float per = (next - level) / static_cast<float>(n);
  for (size_t k = 0; k < n; ++k) {
    const float g = level + per * static_cast<float>(k + 1);
    left[k] = dry_l[k] + (left[k] - dry_l[k]) * g;
    right[k] = dry_r[k] + (right[k] - dry_r[k]) * g;
  }
}

// While an order waits, the whole chain fades to silence over 4 ms; the order then switches and
// the following calls fade the chain back up.
void Rack::chain_fade(float* left, float* right, size_t n) {
  const float m = chain_gain_;
  if (!pending_ && m >= 1.0f) return;
  const float delta = static_cast<float>(n) / (0.004f * sample_rate_);
  const float target = faded(m, pending_ ? -delta : delta);
  const float per = (target - m) / static_cast<float>(n);
  for (size_t k = 0; k < n; ++k) {
    const float g = m + per * static_cast<float>(k + 1);
    left[k] *= g;
    right[k] *= g;
  }
  chain_gain_ = target;
  if (target <= 0.0f) {
    if (pending_) order_ = pending_order_;
    pending_ = false;
  }
}

}  // namespace plenvor::dsp::ulvo::fx
