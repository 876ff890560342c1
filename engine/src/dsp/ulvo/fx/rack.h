// The synthesizer's effects rack: seventeen units in a chain whose order the user chooses. A unit
// switched on starts clean and fades in over 8 ms, one switched off fades out over 8 ms and is
// then skipped entirely; a new order while sounding waits for the whole chain to fade out over
// 4 ms, then the chain fades back in over 4 ms in the new order.
//
// Everything but the constructor and `prepare` runs on the audio thread and allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "dsp/processor.h"
#include "dsp/ulvo/fx/unit.h"
#include "dsp/ulvo/ulvo_params.h"

namespace plenvor::dsp::ulvo::fx {

using Order = std::array<size_t, UNIT_COUNT>;

inline constexpr Order IDENTITY_ORDER = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The chain order from each unit's position value (`position(i)` for unit i): ascending by value;
// equal values, and values that do not compare (NaN), keep unit-index order.
template <class Position>
Order fx_order_by(Position&& position) {
  std::array<float, UNIT_COUNT> value;
  for (size_t i = 0; i < UNIT_COUNT; ++i) value[i] = static_cast<float>(position(i));
  Order order = IDENTITY_ORDER;
  // An insertion sort moves a unit only past strictly larger values: stable, and NaN never moves.
  for (size_t i = 1; i < UNIT_COUNT; ++i)
    for (size_t j = i; j > 0 && value[order[j - 1]] > value[order[j]]; --j) std::swap(order[j - 1], order[j]);
  return order;
}

// The order the synthesizer's raw (or working) values give, from the units' `pos` rows.
Order fx_order(std::span<const float, PARAM_COUNT> values);

class Rack {
 public:
  Rack();

  // Stores the rate, prepares and resets every unit, then clears the transition state (main thread).
  void prepare(float sample_rate, uint32_t max_block);
  // Resets every unit; fades back to 0, chain gain 1, a pending order put in use.
  void reset();
  // Takes a new order (see set_order), then hands every unit its rows of the raw values.
  void configure(std::span<const float, PARAM_COUNT> raw, const Order& order, bool faded);
  // A new order: faded, it waits for the chain to fade out; otherwise it is used at once. The
  // order in use changes nothing, not even a pending order.
  void set_order(const Order& order, bool faded);
  // Runs the chain over the first min(n, 64) frames: `rows` are the rack's working values, `ctx`
  // the slice's own context (slice_context).
  void process(std::span<const float, RACK_ROWS> rows, std::span<float> left, std::span<float> right,
               const ProcessCtx& ctx, float key_hz);

  const Order& order() const { return order_; }
  bool pending() const { return pending_; }
  const Order& pending_order() const { return pending_order_; }
  float fade(size_t unit) const { return fade_[unit]; }
  float chain_gain() const { return chain_gain_; }
  Unit& unit(size_t index) { return *units_[index]; }

 private:
  void run_unit(size_t u, std::span<const float, RACK_ROWS> rows, float* left, float* right, size_t n,
                const UnitCtx& ctx);
  void chain_fade(float* left, float* right, size_t n);

  std::vector<std::unique_ptr<Unit>> units_;
  Order order_ = IDENTITY_ORDER;
  Order pending_order_ = IDENTITY_ORDER;
  bool pending_ = false;
  float sample_rate_ = 48000.0f;
  std::array<float, UNIT_COUNT> fade_{};
  float chain_gain_ = 1.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
