// Stereo chorus and doubler: each channel mixed with a copy of itself read from a short delay line
// swept by a sine, the right channel's sweep a quarter cycle ahead, each line fed back into itself.
#pragma once

#include <memory>
#include <vector>

#include "dsp/glide.h"
#include "dsp/listed_processor.h"
#include "dsp/more/chorus_params.h"
#include "dsp/tap.h"

namespace plenvor::dsp::more {

class Chorus final : public ListedProcessor<Chorus, CHORUS_PARAMS> {
 public:
  // Meters: the sweep's phase after the block (0 to 1), the block's output peak.
  enum Meter : size_t { METER_PHASE = 0, METER_PEAK = 1 };

  Chorus();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  // The line length in samples (0 before prepare): 100 ms at the sample rate.
  size_t line_length() const { return lines_[0].size(); }

 private:
  friend ListedProcessor<Chorus, CHORUS_PARAMS>;
  void apply_values();

  static constexpr size_t CHUNK = 64;
  void run_line(int c, float* io, const float* delays, size_t frames);

  std::vector<float> lines_[2];  // left, right
  Traces traces_{0, 0};
  size_t write_ = 0;
  float sample_rate_ = 48000.0f;
  float phase_ = 0.0f;  // cycles, 0 <= phase < 1
  float rate_ = 0.0f, depth_ = 0.0f, delay_ = 0.0f, feedback_ = 0.0f;
  GainGlide mix_;
};

}  // namespace plenvor::dsp::more
