// The basic synth: 16 voices, each one oscillator (saw, square, sine or triangle) through a
// resonant low-pass, shaped by a linear attack and exponential decay and release. Notes come
// from the block's MIDI events; both outputs carry the same mono signal.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dsp/biquad.h"
#include "dsp/channel_messages.h"
#include "dsp/listed_processor.h"
#include "dsp/synth/synth_params.h"
#include "dsp/tap.h"

namespace plenvor::dsp::synth {

enum Stage : uint8_t { IDLE = 0, ATTACK = 1, DECAY = 2, SUSTAIN = 3, RELEASE = 4 };
enum Wave : uint8_t { SAW = 0, SQUARE = 1, SINE = 2, TRIANGLE = 3 };

struct Voice {
  uint64_t serial = 0;     // the note counter when it started: the oldest voice has the smallest
  float velocity = 0.0f;   // velocity / 127
  float phase = 0.0f;      // 0 <= phase < 1
  float increment = 0.0f;  // frequency / sample rate
  float level = 0.0f;      // envelope
  Biquad filter;
  uint8_t note = 0;
  uint8_t stage = IDLE;
};

class Synth final : public ListedProcessor<Synth, SYNTH_PARAMS> {
 public:
  static constexpr size_t VOICES = 16;
  // Meters: voices sounding, and the largest envelope level among them.
  static constexpr size_t METER_VOICES = 0, METER_LEVEL = 1;

  Synth();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  // Adds `count` samples of every sounding voice to both buffers.
  void render(float* left, float* right, size_t count);

  const std::array<Voice, VOICES>& voices() const { return voices_; }

 private:
  friend ListedProcessor<Synth, SYNTH_PARAMS>;
  void apply_values();

  void apply(const ChannelMessage& m);
  void start(const ChannelMessage& m);
  // One voice's next `count` samples (at most a run's length), added to `mix`.
  void render_voice(Voice& v, float* mix, size_t count);

  Traces traces_{0, 1};
  std::array<Voice, VOICES> voices_{};
  uint64_t notes_ = 0;
  float sample_rate_ = 48000.0f;
  float attack_step_ = 0.0f;
  float decay_mult_ = 0.0f;
  float sustain_ = 0.0f;
  float release_mult_ = 0.0f;
  float cutoff_ = 0.0f;
  float resonance_ = 0.0f;
  float gain_ = 0.0f;
  uint8_t wave_ = SAW;
};

}  // namespace plenvor::dsp::synth
