// A stereo-linked, feed-forward glue compressor for mix and drum buses: stepped ratio, attack
// and release, an automatic two-speed release, a high-pass on what the detector hears and an
// optional sidechain key. Others embed it by value (the drum-kit sampler's kit bus):
// default-construct, prepare, set_params (absent names take their defaults; cheap enough to call
// often), reset and process in place.
#pragma once

#include <memory>

#include "dsp/biquad_lanes.h"
#include "dsp/classic/buscomp_params.h"
#include "dsp/listed_processor.h"
#include "dsp/smoother.h"
#include "dsp/tap.h"

namespace plenvor::dsp::classic {

class BusComp final : public ListedProcessor<BusComp, BUSCOMP_PARAMS> {
 public:
  // History traces of the tap: input peak, output peak, gain reduction (dB), key level (0 when
  // the block runs on its own input).
  static constexpr size_t TRACE_INPUT = 0, TRACE_OUTPUT = 1, TRACE_REDUCTION = 2, TRACE_KEY = 3;
  // Meters: applied reduction (dB), 1 when the block ran on a sidechain key, the slow envelope (dB,
  // 0 without automatic release).
  static constexpr size_t METER_REDUCTION = 0, METER_KEY = 1, METER_SLOW = 2;

  BusComp();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<BusComp, BUSCOMP_PARAMS>;
  void apply_values();

  void detect(const float* key_l, const float* key_r, float* peaks, size_t m);

  Traces traces_{4, 0};
  BiquadLanes key_filters_;  // detector high-passes: lane 0 left, lane 1 right
  float sample_rate_ = 48000.0f;
  // Glides: threshold (dB), slope (1 - 1/ratio), make-up (linear), wet share.
  Smoother threshold_, slope_, makeup_, mix_;
  float attack_coef_ = 0.0f, release_coef_ = 0.0f;
  // Automatic release: the fast envelope falls over 0.1 s, the slow one rises over 0.4 s and
  // falls over 1.2 s.
  float fast_fall_ = 0.0f, slow_fall_ = 0.0f, slow_rise_ = 0.0f;
  float designed_hz_ = 20.0f;        // the high-pass's frequency; 0 asks for a new design
  float fast_ = 0.0f, slow_ = 0.0f;  // envelopes, reduction in dB
  bool auto_release_ = true;
  bool key_filter_on_ = false;
  bool initialised_ = false;
};

}  // namespace plenvor::dsp::classic
