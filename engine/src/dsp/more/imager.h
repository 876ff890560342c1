// Stereo imager: width in the mid/side domain, bass mono below a chosen frequency (a fourth-order
// high-pass on the side), an output trim, and the meters of what it produces.
#pragma once

#include <memory>

#include "dsp/biquad.h"
#include "dsp/glide.h"
#include "dsp/listed_processor.h"
#include "dsp/more/imager_params.h"
#include "dsp/tap.h"

namespace plenvor::dsp::more {

class Imager final : public ListedProcessor<Imager, IMAGER_PARAMS> {
 public:
  // Audio rings: 0 the left output, 1 the right output. Meters: correlation of the outputs (-1 to
  // 1), side-to-mid ratio in dB, the block's left and right output peaks.
  enum Ring : size_t { RING_LEFT = 0, RING_RIGHT = 1 };
  enum Meter : size_t {
    METER_CORRELATION = 0,
    METER_SIDE_TO_MID = 1,
    METER_PEAK_LEFT = 2,
    METER_PEAK_RIGHT = 3
  };

  Imager();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Imager, IMAGER_PARAMS>;
  void apply_values();

  static constexpr size_t CHUNK = 64;
  // Smoothed products and squares (150 ms): left x right, left², right², mid², widened side².
  enum Average : size_t { LR = 0, LL, RR, MM, OO, AVERAGES };

  Traces traces_{0, 2};
  Biquad side_filters_[2];
  float sample_rate_ = 48000.0f;
  // The averages' one-pole coefficient: x += u (v - x) is v + (1 - u)(x - v).
  float keep_ = 0.0f;
  GainGlide width_, output_gain_;
  float averages_[AVERAGES] = {};
  bool mono_ = false;
};

}  // namespace plenvor::dsp::more
