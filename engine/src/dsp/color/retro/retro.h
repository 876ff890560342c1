// Lo-fi colour box: six modules, each off at 0 (generated noise, wow and flutter, soft drive, bit
// and rate reduction, a short dark room, tape magnetics with dropouts), then a master tone, a dry/wet
// mix and an output level. The wet path runs through a modulated delay centred on 6 ms and the dry
// path through a plain 6 ms delay, reported as the latency.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/biquad_lanes.h"
#include "dsp/color/oversampler.h"
#include "dsp/color/retro/random_words.h"
#include "dsp/color/retro/retro_params.h"
#include "dsp/listed_processor.h"
#include "dsp/smoothed.h"
#include "dsp/tap.h"

namespace plenvor::dsp::color::retro {

// The one random source of every module: a 32-bit xorshift.
struct Xorshift {
  uint32_t state = RandomWords::SEED;

  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  float uniform() { return uniform_of(next()); }  // [-1, 1)
  float unit() { return unit_of(next()); }        // [0, 1)

  // The same values from words drawn earlier.
  static float uniform_of(uint32_t word) {
    return static_cast<float>(word >> 8) * (1.0f / 8388608.0f) - 1.0f;
  }
  static float unit_of(uint32_t word) { return (uniform_of(word) + 1.0f) * 0.5f; }
};

class Retro final : public ListedProcessor<Retro, RETRO_PARAMS> {
 public:
  // History traces: 0 pitch deviation in cents (signed), 1 noise level, 2 dropout depth. Audio
  // ring 0: output (mono). Meters: pitch deviation, dropout gain, noise peak, input and output peaks.
  enum Trace : size_t { TRACE_PITCH = 0, TRACE_NOISE = 1, TRACE_DROPOUT = 2 };
  enum Meter : size_t {
    METER_PITCH = 0,
    METER_DROPOUT = 1,
    METER_NOISE = 2,
    METER_INPUT = 3,
    METER_OUTPUT = 4
  };

  Retro();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  uint32_t latency() const override { return latency_; }
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  // Designs the master tone's low-pass (t < 0) or high-pass (t > 0) and decides which runs.
  void set_tone(float tone);

  // The delay lines' length (a power of two), for tests.
  size_t line_length() const { return lines_[0].size(); }

 private:
  friend ListedProcessor<Retro, RETRO_PARAMS>;
  void apply_values();

  static constexpr size_t RUN = 32;  // frames between two steps of the tone glide
  enum Glide : size_t {
    NOISE,
    WOBBLE,
    DISTORT,
    DIGITAL,
    SPACE,
    MAGNETIC,
    MIX,
    OUTPUT,
    BITS,
    RATE,
    GATE,
    GLIDES
  };

  struct Channel {
    Oversampler oversampler;  // the drive's 2x design; both channels run it side by side
    float held = 0.0f;        // the digital module's sample
  };

  void run(float* left, float* right, size_t n, bool playing, bool reading, float (&peaks)[3]);
  // The stages of a run, in order, on its per-frame values.
  struct Scratch;
  void draw(Scratch& s, size_t n);
  void wobble(Scratch& s, size_t n, bool reading);
  void read_lines(const float* left, const float* right, Scratch& s, size_t n);
  void write_lines(const float* left, const float* right, const float* noise_left, const float* noise_right,
                   uint32_t start, size_t count);
  void drive(Scratch& s, size_t n);
  void digital(Scratch& s, size_t n);
  void room(Scratch& s, size_t n);
  bool magnetic(Scratch& s, size_t n);
  template <bool Tape, bool Low, bool High>
  void finish(Scratch& s, size_t n, float* left, float* right, float* dropout, float* mono);
  // A vinyl frame's random words: the click factor and its four filter inputs (surface and rumble of
  // each channel).
  static constexpr size_t NOISE_WORDS = 5;
  void design_magnetic(float amount);
  void clear_lines();

  std::vector<float> lines_[4];  // wobble left, wobble right, dry left, dry right
  uint32_t position_ = 0, mask_ = 0;
  uint32_t line_chunk_ = 1;  // frames whose writes may go before their reads (see prepare)
  std::vector<float> room_[4];
  uint32_t room_position_[4] = {};
  float room_damping_[4] = {};

  Traces traces_{3, 1};
  Smoothed glides_[GLIDES];
  Smoothed tone_;
  Channel channels_[2];
  // The sections that run, both channels side by side (lane 0 left, lane 1 right).
  BiquadLanes up_[Oversampler::SECTIONS], down_[Oversampler::SECTIONS];
  BiquadLanes head_bump_, top_loss_, tone_lowpass_, tone_highpass_;
  BiquadLanes vinyl_;                       // lanes: surface left, rumble left, surface right, rumble right
  BiquadLanes hiss_highpass_, hiss_shelf_;  // lanes: left, right

  float crackle_amp_[2] = {}, crackle_ = 0.0f;
  float hum_phase_ = 0.0f, wow_phase_ = 0.0f, flutter_phase_ = 0.0f;
  float drift_target_ = 0.0f;
  uint32_t drift_countdown_ = 0;
  float drift_[2] = {};
  float previous_delay_ = 0.0f, pitch_cents_ = 0.0f;
  float digital_phase_ = 0.0f;
  float dropout_gain_ = 1.0f, dropout_target_ = 1.0f;
  uint32_t dropout_countdown_ = 0;

  float sample_rate_ = 48000.0f;
  float per_frame_ = 1.0f / 48000.0f;  // seconds per frame: the chances of a crackle or a dropout per frame
  RandomWords random_;  // the words of the one random source, made ahead
  float wobble_rate_ = 0.6f;
  uint32_t latency_ = 0;
  float designed_tone_ = NAN, designed_magnetic_ = NAN;
  bool tone_lowpass_on_ = false, tone_highpass_on_ = false;
  uint8_t noise_type_ = 0;
  // Per-frame coefficients worked out in prepare.
  float drift_coef_ = 0.0f, dropout_coef_ = 0.0f, room_pole_ = 0.0f;
  // The drive's and the tape's last gain base and its power (k^-0.75, k^-0.8), kept between runs.
  float drive_power_[2] = {NAN, NAN}, tape_power_[2] = {NAN, NAN};
};

}  // namespace plenvor::dsp::color::retro
