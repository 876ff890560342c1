// Voice shifter: moves the pitch and the formants of a monophonic voice, optionally snapping the
// shifted voice to a key (quantize) or flattening it onto one note (robot), then adds an
// anti-aliased saturation, a dry/wet mix against the dry voice delayed by the same latency, and an
// output trim. All the pitch work is the embedded vocal tune's: each set_params turns the
// shifter's settings into the tune's, measured against a note grid shifted by the pitch.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "dsp/processor.h"
#include "dsp/smoothed.h"
#include "dsp/tune/scales.h"
#include "dsp/tune/tune.h"
#include "dsp/vocal_rhythm/voice_params.h"

namespace plenvor::dsp::vocal_rhythm::voice {

// The anti-aliased hyperbolic tangent of n samples x, each with the one before it (`previous`
// before the first): the difference quotient of log cosh, or tanh of the midpoint where two
// neighbours lie within 1e-4. x must hold whole_lanes(n) values.
// n at most VOICE_RUN (64).
inline constexpr size_t VOICE_RUN = 64;
void tanh_antialiased(const float* x, float previous, float* out, size_t n);

// The latency in samples of a voice shifter with these settings at the rate: the vocal tune's
// look-ahead in mix mode, 0 in live mode (for the panel, before any instance exists).
inline uint32_t latency_of(const ParamMap& params, float sample_rate) {
  return tune::latency_of(params, sample_rate);
}

class Voice final : public Processor {
 public:
  Voice();

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  // One value by list position: the gains alone, or only the tune's entries it moves.
  bool set_param_real(uint32_t index, double value) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  uint32_t latency() const override { return latency_; }
  // The tune's tap: the voice shifter has none of its own.
  std::shared_ptr<FxTap> tap() const override { return tune_.tap(); }

  const tune::Tune& inner() const { return tune_; }
  const ParamMap& inner_params() const { return inner_.map; }

 private:
  static constexpr size_t RUN = VOICE_RUN;
  void post(float* left, float* right, size_t n, size_t first);
  // The tune's entries from the values in force.
  void fill_entries(std::array<ParamEntry, 29>& entries) const;
  void set_gains();

  tune::Tune tune_;
  std::vector<float> dry_l_, dry_r_;
  size_t dry_mask_ = 0;
  ParamBuf inner_;
  LastValues<VOICE_PARAM_COUNT> values_{VOICE_PARAMS};
  std::array<ParamEntry, 29> entries_{};  // what the tune is handed, refilled in place
  std::array<double*, 29> inner_slots_{};  // each entry's value in the tune's map
  double project_key_ = -1.0, project_scale_ = 2.0;
  uint32_t latency_ = 0;
  size_t write_ = 0;
  size_t chunk_ = 4096;  // most frames the dry buffer holds ahead of its delayed read
  Smoothed drive_, mix_, gain_;
  float memory_[2] = {0.0f, 0.0f};  // each channel's previous driven sample
  float sample_rate_ = 48000.0f;
};

}  // namespace plenvor::dsp::vocal_rhythm::voice
