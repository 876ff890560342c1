// The rack's filter: one voice filter in the effects chain, shared by all notes.
#pragma once

#include "dsp/ulvo/filter.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

// The voice filter's setting for the rack filter's rows (type, cutoff, res, mix): lp, hp, bp and
// notch are the voice filter's 12 dB low- and high-pass, band-pass and notch.
filter::Settings rack_filter_settings(std::span<const float> rows);

class RackFilter final : public Unit {
 public:
  static constexpr size_t ROWS = 4;

  void prepare(float sample_rate, uint32_t /*max_block*/) override { filter_.prepare(sample_rate); }
  void reset() override { filter_.reset(); }
  void run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& ctx) override;

 private:
  filter::Filter filter_;
};

}  // namespace plenvor::dsp::ulvo::fx
