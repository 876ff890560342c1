// Guitar and bass amp simulator: input stage with a voicing bell, a biased tube-like preamp, a
// second stage for the crunch and high-gain models, a four-band tone stack and a six-section
// speaker cabinet.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/biquad_lanes.h"
#include "dsp/more/amp_display.h"
#include "dsp/more/amp_params.h"
#include "dsp/processor.h"
#include "dsp/tap.h"

namespace plenvor::dsp::more {

// One section of the tone stack or the cabinet, for drawing the response.
struct AmpFilter {
  FilterKind kind;
  float hz, q, db;
};

// The tone stack, then the cabinet when `cab` is on: four or ten sections, in signal order.
// Allocates its list (editor side).
std::vector<AmpFilter> amp_filters(bool cab, float bass, float mid, float treble, float presence);

class Amp final : public Processor {
 public:
  enum Model : uint8_t { MODEL_CLEAN = 0, MODEL_CRUNCH = 1, MODEL_HIGH_GAIN = 2 };
  // Meters: input peak, drive peak, output peak. Audio ring 0: output.
  enum Meter : size_t { METER_INPUT = 0, METER_DRIVE = 1, METER_OUTPUT = 2 };

  Amp();

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  bool set_param_real(uint32_t index, double value) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  // The values last handed over, so that one change is applied without reading the map.
  void apply_values();
  LastValues<std::size(AMP_PARAMS)> values_{AMP_PARAMS};

  static constexpr size_t CABINET = 6, TONE_STACK = 4;
  // Both channels' sections side by side: lane 0 left, lane 1 right.
  struct Sections {
    BiquadLanes cabinet[CABINET];
    BiquadLanes input_high_pass, voicing, post_high_pass, post_low_pass, second_high_pass;
    BiquadLanes tone_stack[TONE_STACK];
  };

  Traces traces_{0, 1};
  Sections sections_;
  float sample_rate_ = 48000.0f;
  float drive_ = 4.0f;
  float level_ = 1.0f;
  bool cab_on_ = true;
  uint8_t model_ = MODEL_CRUNCH;
};

}  // namespace plenvor::dsp::more
