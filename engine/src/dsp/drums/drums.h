// The synthesized drum kit: twelve one-shot pads on the General MIDI drum notes, each a voice
// built from a swept sine, filtered noise, a metallic tone and a click after its kit's recipe,
// summed through a soft saturator.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dsp/drums/drums_params.h"
#include "dsp/drums/pads.h"
#include "dsp/channel_messages.h"
#include "dsp/processor.h"
#include "dsp/tap.h"

namespace plenvor::dsp::drums {

struct DrumVoice {
  uint32_t since_hit = 0;  // samples
  float velocity = 0.0f;   // gain: (velocity / 127)^1.6
  float tone_phase = 0.0f;
  std::array<float, 6> metal_phase{};
  float noise_s1 = 0.0f, noise_s2 = 0.0f;  // state-variable filter
  float metal_s1 = 0.0f, metal_s2 = 0.0f;
  uint32_t noise_state = 305419896;
  float tone_env = 0.0f, noise_env = 0.0f, metal_env = 0.0f;
  float last_out = 0.0f;
  float declick_from = 0.0f;  // a restarted voice ramps its old output down over 96 samples
  uint32_t declick_left = 0;
  float choke = 1.0f;  // 1 = not choked; below 1 it falls by 0.995 a sample
  bool active = false;
};

class Drums final : public Processor {
 public:
  static constexpr uint32_t DECLICK = 96;

  Drums();

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  bool set_param_real(uint32_t index, double value) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  // Meter slots 0..11: each pad's level; the audio ring carries the output's mid signal.
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  // Adds every sounding pad to `count` frames of the slices and applies the output stage. With no
  // pad sounding the slices are left as they are (process hands it silence, where the stage
  // changes nothing).
  void render(float* left, float* right, size_t count);

  const std::array<DrumVoice, PADS>& voices() const { return voices_; }

 private:
  void apply(const ChannelMessage& m);
  // One pad's next `count` frames (at most a run), added to the slices; answers whether it sounded.
  void render_pad(size_t pad, float* left, float* right, size_t count);
  float meter_of(size_t pad) const;

  Traces traces_{0, 1};
  std::array<DrumVoice, PADS> voices_{};
  void apply_values();

  LastValues<DRUMS_PARAM_COUNT> values_{DRUMS_PARAMS};
  std::array<Recipe, PADS> recipes_{};
  size_t recipes_kit_ = SIZE_MAX;  // the kit the recipes are of
  std::array<float, PADS> pad_level_{};
  float sample_rate_ = 48000.0f;
  float tune_ = 1.0f;
  float decay_ = 1.0f;
  float tone_ = 0.0f;
  float drive_ = 0.0f;
  float out_gain_ = 0.0f;
};

}  // namespace plenvor::dsp::drums
