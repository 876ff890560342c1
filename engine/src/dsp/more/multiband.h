// Three-band compressor: Linkwitz-Riley crossovers split the signal into low, mid and high bands
// that sum back flat (the low band passes the upper crossover's all-pass to match its phase);
// each band is compressed on its own, with shared attack and release. With a sidechain key each
// band's detector listens to the same band of the key. Others may embed it by value.
#pragma once

#include <memory>

#include "dsp/crossover.h"
#include "dsp/glide.h"
#include "dsp/listed_processor.h"
#include "dsp/more/multiband_params.h"
#include "dsp/tap.h"

namespace plenvor::dsp::more {

class Multiband final : public ListedProcessor<Multiband, MULTIBAND_PARAMS> {
 public:
  static constexpr size_t BANDS = 3;  // low, mid, high
  // History traces b (reduction in dB) and 3 + b (detector level); audio rings after them.
  static constexpr size_t TRACE_REDUCTION = 0, TRACE_LEVEL = 3;
  static constexpr size_t AUDIO_INPUT = 0, AUDIO_OUTPUT = 1;
  // Meters b: reduction in dB; meters 3 + b: the block's largest detector level in dB.
  static constexpr size_t METER_REDUCTION = 0, METER_LEVEL = 3;

  Multiband();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Multiband, MULTIBAND_PARAMS>;
  void apply_values();

  // Every crossover runs both channels as lanes (low left, low right, high left, high right).
  struct Splits {
    Crossover low;        // at the low crossover: low part and upper part
    Crossover high;       // at the high crossover: the upper part into mid and high
    BiquadLanes allpass;  // lanes left, right: the high crossover's all-pass matches the low band's phase
    Crossover key_low;    // the same splits for the sidechain key
    Crossover key_high;   //
    float low_freq = 0.0f, high_freq = 0.0f;  // as designed

    void design(float sample_rate, float low_hz, float high_hz);
    void reset();
    void recover();
  };
  // Starts a crossfade to crossovers at the settings' frequencies when they differ from the ones
  // running and no crossfade is under way.
  void follow_settings();

  Traces traces_{6, 2};
  // A crossover change crossfades the bands from the running splits (kept in `fading_`) to splits
  // designed afresh at the new frequencies: redesigning running filters in one jump would ring far
  // above the signal.
  Splits splits_, fading_;
  uint32_t fade_left_ = 0;  // frames of crossfade still to run
  uint32_t fade_length_ = 960;
  bool running_ = false;  // set by process, cleared by prepare: until then a setting is designed at once
  float low_freq_ = 0.0f, high_freq_ = 0.0f;  // the settings
  float sample_rate_ = 48000.0f;
  // Settings, from the parameter list's defaults until set_params.
  float thresholds_[BANDS] = {};  // dB
  float ratios_[BANDS] = {};
  GainGlide gains_[BANDS];       // linear
  float envelopes_[BANDS] = {};  // smoothed reduction, positive dB
  float attack_coef_ = 0.0f;
  float release_coef_ = 0.0f;
};

}  // namespace plenvor::dsp::more
