// A compact stereo reverb for embedding: a mono pre-delay, eight parallel damped comb filters and
// four series all-passes per channel, a high-pass low cut on the wet signal, stereo width and a
// dry/wet mix. No plug-in id builds it; an owner holds one by value and calls prepare, set_params,
// reset and process directly. The constructor makes its (empty) tap; the lines wait for prepare.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/processor.h"
#include "dsp/tap.h"

namespace plenvor::dsp::builtin {

// One damped feedback comb: a delay line with a one-pole low-pass in its loop.
struct Comb {
  std::vector<float> buffer;  // its length is the delay in samples
  size_t index = 0;           // read and write position
  float filter_store = 0.0f;  // the low-pass state
};

// One all-pass of feedback 0.5.
struct Allpass {
  std::vector<float> buffer;
  size_t index = 0;
};

// The 60 dB decay time in seconds of a comb of the network's mean length at `frequency` Hz, for the
// size and damping (each held to 0..1) at the sample rate (above about 2.05 Hz).
float reverb_rt60(float size, float damping, float sample_rate, float frequency);

class Reverb final : public Processor {
 public:
  static constexpr size_t COMBS = 8, ALLPASSES = 4;

  Reverb();

  // Builds every delay line anew for the rate (the tail is lost) and the pre-delay line of 250 ms;
  // the settings are not touched, so the owner applies set_params again afterwards.
  void prepare(float sample_rate, uint32_t max_block) override;
  // Reads size, damping, predelay_ms, low_cut, width and mix; an absent name takes its default.
  void set_params(const ParamMap& params) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  // It shows nothing to an editor: its own tap has no traces and its meters stay 0.
  std::shared_ptr<FxTap> tap() const override { return tap_; }

  // Channel 0 left, 1 right.
  const std::vector<Comb>& combs(int channel) const { return combs_[channel]; }
  const std::vector<Allpass>& allpasses(int channel) const { return allpasses_[channel]; }
  size_t predelay_line_length() const { return predelay_line_.size(); }
  size_t predelay_length() const { return predelay_length_; }

 private:
  static constexpr size_t CHUNK = 64;

  std::shared_ptr<FxTap> tap_;
  std::vector<Comb> combs_[2];
  std::vector<Allpass> allpasses_[2];
  std::vector<float> predelay_line_;
  size_t predelay_write_ = 0;
  size_t predelay_length_ = 1;
  Biquad low_cut_[2];
  float sample_rate_ = 48000.0f;
  float size_ = 0.6f;
  float damping_ = 0.4f;
  float width_ = 1.0f;
  float mix_ = 0.2f;
};

}  // namespace plenvor::dsp::builtin
