// The vocoder: the track's voice (the main input, summed to mono) is split into bands and its
// level in each band is imposed on a carrier's band, so that the carrier speaks the words. The
// carrier is the built-in eight-voice synth or, when chosen and routed, the sidechain input. A
// pitch detector follows the sung melody for the synth's notes, a consonant detector mixes noise
// in on sibilants and a gate shuts the carrier below a voice level. No latency.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "dsp/biquad.h"
#include "dsp/channel_messages.h"
#include "dsp/param_list.h"
#include "dsp/processor.h"
#include "dsp/tap.h"
#include "dsp/tune/detector.h"
#include "dsp/vocoder/bank.h"
#include "dsp/vocoder/carrier.h"
#include "dsp/vocoder/vocoder_params.h"

namespace plenvor::dsp::vocoder {

struct VocoderSettings {
  BankSettings bank;
  CarrierSettings carrier;
  bool sidechain = false;  // the carrier is the sidechain input
  float noise = 0.04f;
  float formant = 0.0f;
  float clarity = 0.6f, consonants = 0.6f;
  float gate_db = -60.0f;
  float mix = 1.0f;
  float output_gain = 1.0f;
  bool freeze = false;
};

class Vocoder final : public Processor {
 public:
  enum Meter : size_t {
    METER_BANDS = 0,
    METER_DETECTED = 1,  // MIDI number, 0 for none
    METER_LOWEST = 2,    // lowest held carrier pitch, 0 for none
    METER_CLASSES = 3,   // bit p for pitch class p
    METER_CONSONANT = 4,
    METER_INPUT_PEAK = 5,   // the largest since the reader cleared it
    METER_OUTPUT_PEAK = 6,  // likewise
    METER_GATE = 7,
    METER_SIDECHAIN = 8,  // 1 when the sidechain carrier is chosen and present
  };
  // Rings: each display frame appends 32 values to each.
  enum Ring : size_t { RING_ENVELOPES = 0, RING_PEAKS = 1 };
  static constexpr size_t TICK = 16;  // frames per control tick

  Vocoder();

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  // One value by list position; the bank is redesigned only when a value it is built from moved.
  bool set_param_real(uint32_t index, double value) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  // Lays out and designs the bank from the settings in force and the formant state.
  void build_bank();

  const VocoderSettings& settings() const { return s_; }
  const Bank& bank() const { return bank_; }
  const Carrier& carrier() const { return carrier_; }
  float fade() const { return fade_; }
  float gate() const { return gate_; }
  float formant_state() const { return formant_state_; }
  float detected_pitch() const { return detected_; }

 private:
  struct BlockConstants {
    float k5, k10, gate_rise, gate_fall, fade_rate, carrier_decay, smoothing, gate_power;
  };
  // The settings from the values in force.
  void apply_values();
  void control_tick();
  // `count` frames (within one tick) at `at`.
  void run_frames(float* left, float* right, const Sidechain* sidechain, size_t at, size_t count,
                  const BlockConstants& k);

  Traces traces_{0, 2};
  LastValues<VOCODER_PARAM_COUNT> values_{VOCODER_PARAMS};
  std::optional<double> project_key_, project_scale_;  // "_pkey" and "_pscale" of the last map
  VocoderSettings s_;
  BankSettings built_with_;  // what the bank was last built from
  Bank bank_;
  Carrier carrier_;
  tune::Detector detector_;
  Biquad consonant_high_, consonant_low_;
  std::array<Biquad, 5> allpass_left_{}, allpass_right_{};
  float sample_rate_ = 48000.0f;
  uint64_t tick_ = 0;
  uint64_t display_count_ = 0, display_period_ = 60;
  float formant_state_ = 0.0f;
  float fade_ = 1.0f;
  float high_env_ = 0.0f, low_env_ = 0.0f, consonant_ = 0.0f, mean_square_ = 0.0f, gate_ = 0.0f;
  float detected_ = 0.0f;
  static constexpr uint32_t NOISE_SEED = 625341585u;
  static constexpr float DITHER = 1e-18f;  // alternating in sign, added to the voice and the excitation
  uint32_t noise_state_ = NOISE_SEED;
  float mix_ = 1.0f, output_gain_ = 1.0f;  // smoothed
  float dither_ = DITHER;
  bool rebuild_pending_ = false;
  bool running_ = false;  // a block has run since the last reset
  float block_in_peak_ = 0.0f, block_out_peak_ = 0.0f;
};

}  // namespace plenvor::dsp::vocoder
