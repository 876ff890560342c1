// A fast character compressor with a fixed threshold of -10 dBFS that the input gain drives into:
// four stepped ratios with their knees, an "all ratios" mode, attack in microseconds, and a
// colour stage whose drive rises with the gain reduction. Stereo linked, no sidechain.
#pragma once

#include <memory>

#include "dsp/classic/fet_params.h"
#include "dsp/dc_blocker.h"
#include "dsp/listed_processor.h"
#include "dsp/smoother.h"
#include "dsp/tap.h"

namespace plenvor::dsp::classic {

class Fet final : public ListedProcessor<Fet, FET_PARAMS> {
 public:
  // History traces of the tap: driven input peak, output peak, gain reduction (dB).
  static constexpr size_t TRACE_INPUT = 0, TRACE_OUTPUT = 1, TRACE_REDUCTION = 2;
  // Meters: gain reduction (dB), colour drive (0 to 1), all-ratios blend (0 to 1).
  static constexpr size_t METER_REDUCTION = 0, METER_COLOUR = 1, METER_ALL = 2;

  Fet();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Fet, FET_PARAMS>;
  void apply_values();

  void set_time_coefs();

  // Frames processed between two hand-overs to the traces.
  static constexpr size_t RUN = 64;
  void fill_glides(size_t m);
  // The glides over a run and the ballistics' coefficients that follow the blend; while
  // `glides_steady_` every place holds the settled value.
  struct Glides {
    float in_gain[RUN], out_gain[RUN], mix[RUN], slope[RUN], knee[RUN], blend[RUN], attack[RUN], release[RUN];
  };
  Glides glides_;
  bool glides_steady_ = false;

  Traces traces_{3, 0};
  DcBlocker dc_[2];
  float dc_pole_;
  float sample_rate_ = 48000.0f;
  // Glides: linear gains, wet share, slope (1 - 1/ratio), knee width (dB), all-ratios blend.
  Smoother input_, output_, mix_, slope_, knee_, all_;
  float attack_us_ = 0.0f, release_ms_ = 0.0f;
  float attack_coef_ = 0.0f, release_coef_ = 0.0f, all_attack_coef_ = 0.0f, all_release_coef_ = 0.0f;
  float envelope_ = 0.0f;  // smoothed gain reduction, positive dB
  // The colour curve's bias while the blend is settled, and its tanh: worked out again only when
  // the bias moves.
  float steady_bias_ = -1.0f, steady_bias_tanh_ = 0.0f;
  bool initialised_ = false;
};

}  // namespace plenvor::dsp::classic
