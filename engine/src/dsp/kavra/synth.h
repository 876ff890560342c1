// The analog-style synthesizer as a processor: one monophonic voice playing one note (mono) or two
// notes through one filter (duo). Sources, mixer, drive, ladder and amplifier run at 4x the host
// rate and come down through two half-band stages (24 frames of latency); modulation, glide and
// smoothing run once per output frame, the tape delay, spring and output clip at the host rate.
// The block is cut at every host event and every event of the note generator, which follows the
// transport while it plays and a free-running clock while it is stopped. Idle, the voice sleeps
// and costs next to nothing.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "dsp/kavra/env.h"
#include "dsp/kavra/fx.h"
#include "dsp/kavra/kavra_params.h"
#include "dsp/kavra/ladder.h"
#include "dsp/kavra/modulation.h"
#include "dsp/kavra/notes.h"
#include "dsp/kavra/osc.h"
#include "dsp/kavra/seq.h"
#include "dsp/beat_grid.h"
#include "dsp/processor.h"
#include "dsp/tap.h"

namespace plenvor::dsp {
struct ChannelMessage;
}

namespace plenvor::dsp::kavra::synth {

// Tap value slots.
enum Slot : size_t {
  SLOT_CPU = 0,
  SLOT_PEAK = 1,
  SLOT_AMP_ENV = 2,
  SLOT_FILTER_ENV = 3,
  SLOT_CUTOFF = 4,
  SLOT_STEP = 5,
  SLOT_NOTES_STARTED = 6,
  SLOT_LAST_KEY = 7,
  SLOT_HELD = 8,
  SLOT_PITCH1 = 9,
  SLOT_PITCH2 = 10,
  SLOT_LFO1 = 11,
  SLOT_LFO2 = 12,
  SLOT_OSC3 = 13,
  SLOT_ASLEEP = 14,
  SLOT_VOICES = 15,
  SLOT_GENERATOR = 16,
  SLOT_RESONANCE = 17,
  SLOT_DRIVE = 18,
};

// The smoothed values, in this order.
enum Smooth : size_t {
  S_CUTOFF, S_RESONANCE, S_MIX1, S_MIX2, S_MIX3, S_MIX_SUB, S_MIX_NOISE, S_FEEDBACK, S_DRIVE,
  S_OUT_DRIVE, S_SHAPE1, S_SHAPE2, S_SHAPE3, S_LEVEL, S_ENV_AMOUNT, S_DELAY_WET, S_DELAY_FEEDBACK,
  S_SPRING_WET, S_BASS_COMP, SMOOTHED
};

// What one call of the voice reads: made from the settings, the rate, the tempo and the mod wheel,
// and kept while they hold; the bend and whether the echo and spring run are set every call.
struct CallTerms {
  float rate = 0.0f;  // the voice's rate, 4x the host's
  float smoothing = 0.0f;
  std::array<float, SMOOTHED> targets{};
  mod::Rows rows;
  double lfo1_inc = 0.0, lfo2_inc = 0.0;
  int lfo1_shape = 0, lfo2_shape = 0;
  float delay_target = 0.0f, delay_tone = 0.0f;
  bool delay_runs = false, spring_runs = false;
  float keytrack = 0.0f, sub_offset = 12.0f;
  float tt = 0.0f, bend = 0.0f, age = 0.0f;
  int wave1 = 0, wave2 = 0, wave3 = 0, slope = 3;
  float offset1 = 0.0f, offset2 = 0.0f, offset3 = 0.0f;  // octave, semi and fine in semitones
  float osc3_low_octaves = 0.0f;                         // the low range's rate exponent
  bool sync = false, osc3_lfo = false, osc3_keytrack = true, sub_sine = false, pink = false;
  float filter_velocity = 0.0f, fenv_velocity = 0.0f, aenv_velocity = 0.0f;
  float spring_decay = 0.0f, spring_tone = 0.0f;
};

inline constexpr uint32_t LATENCY = 24;

struct FrameTerms;

inline constexpr size_t OVERSAMPLING = 4;
// Frames rendered at a time: their sub-samples are made, then decimated as one run.
inline constexpr size_t CHUNK = 64;

// What the drive, ladder and amplifier read of a frame's terms.
struct FrameGains {
  float loop = 0.0f, drive = 1.0f, k = 0.0f, bass_comp = 0.0f, amp = 0.0f;
  float out_drive = 0.0f, blend = 0.0f, out_make_up = 1.0f, pre = 1.0f;
};

// A chunk's sub-samples between the stages: the mixed sources, the cutoff exponents and the
// amplifier's levels, each frame's gains, and the ladder's coefficients.
struct ChunkTerms {
  std::array<float, OVERSAMPLING * CHUNK> mixed{}, exponent{}, amp{};
  std::array<FrameGains, CHUNK> gains{};
  // The ladder's coefficients where a cutoff moved, and for each sub-sample the set it uses.
  std::array<ladder::Ladder::Tuned, OVERSAMPLING * CHUNK> tuned{};
  std::array<const ladder::Ladder::Tuned*, OVERSAMPLING * CHUNK> tuning{};
};

// The smoothed values the host-rate back end reads, one set a frame.
struct BackTerms {
  float level = 0.0f, delay_feedback = 0.0f, delay_wet = 0.0f, spring_wet = 0.0f;
};

inline constexpr float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();

// A function's last argument and result: computed again only for a new argument.
struct Memo {
  float in = NAN_VALUE, out = 0.0f;
  template <class F>
  float get(float x, F f) {
    if (!(x == in)) {
      in = x;
      out = f(x);
    }
    return out;
  }
};

// The four oscillators' increments (osc 1, osc 2, sub, osc 3) for their pitches in semitones at
// `rate`: 440 × 2^((pitch − 69)/12) / rate, at most 0.45; all four in one vector pass, made afresh
// when any pitch moved.
struct IncrementMemo {
  Lanes pitch = splat(NAN_VALUE), out{};
  Lanes get(Lanes p, float rate) {
    if (any_lane(p != pitch)) {  // a NaN lane counts as moved
      pitch = p;
      const Lanes inc = 440.0f * exp2_lanes((p - 69.0f) * (1.0f / 12.0f)) / rate;
      out = 0.45f < inc ? splat(0.45f) : inc;
    }
    return out;
  }
};

// The drive's gain and the make-up that follows it, for the last drive asked for.
struct DriveMemo {
  float drive = NAN_VALUE, gain = 0.0f, make_up = 1.0f;
  void set(float d) {
    if (!(d == drive)) {
      drive = d;
      gain = 0.5f * exp2_fast(2.9f * d);
      make_up = 1.0f / std::sqrt(gain);
    }
  }
};

// The wave mix of `osc::shape_of` for the last wave, shape and pulse-width offset asked for.
struct MixMemo {
  int wave = -1;
  float shape = NAN_VALUE, pwm = NAN_VALUE;
  osc::WaveMix mix;
  const osc::WaveMix& get(int w, float s, float p) {
    if (!(w == wave && s == shape && p == pwm)) {
      wave = w;
      shape = s;
      pwm = p;
      mix = osc::shape_of(w, s, p);
    }
    return mix;
  }
};

class Kavra final : public Processor {
 public:
  Kavra();

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  bool set_param_real(uint32_t index, double value) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  uint32_t latency() const override { return LATENCY; }
  // The tape delay holds up to 2 s and repeats with feedback.
  double reach_seconds() const override { return 4.0; }
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  // Fills both slices (of equal length) with the voice between two events.
  void render(std::span<float> left, std::span<float> right, float bpm);

  // The values in table order, as the sound reads them.
  const std::array<float, PARAM_COUNT>& values() const { return values_; }
  float sample_rate() const { return sr_; }
  const seq::Gen& generator() const { return gen_; }
  const notes::Notes& note_state() const { return notes_; }
  bool asleep() const { return asleep_; }

 private:
  float v(size_t i) const { return values_[i]; }
  bool on(size_t i) const { return values_[i] > 0.5f; }
  // The target of smoothed value j, all of them, and the smoothed value a parameter sets alone
  // (SMOOTHED: none; it reaches the call's other terms).
  float smoothing_target(size_t j) const;
  std::array<float, SMOOTHED> smoothing_targets() const;
  static size_t smoothed_by(size_t param);
  void prime();
  notes::Settings note_settings() const;
  void apply_envelopes(notes::Envelopes e);
  void wake() {
    asleep_ = false;
    idle_samples_ = 0;
  }
  void fall_asleep();
  // render, by stage
  void smooth_and_modulate(const CallTerms& c, FrameTerms& f);
  void frame_terms(const CallTerms& c, FrameTerms& f);
  void sources(const CallTerms& c, const FrameTerms& f, size_t at);
  void oscillators_one_by_one(const CallTerms& c, const FrameTerms& f, Lanes& a1, Lanes& a2, Lanes& a3);
  bool tune_chunk(const CallTerms& c, size_t count);
  void filter(const CallTerms& c, size_t count);
  void amplify(size_t count);
  void back_end(const CallTerms& c, const BackTerms& b, float y, float& left, float& right);
  void refresh_call(float bpm);
  void publish_render(const CallTerms& c, const FrameTerms& f, float peak);
  void stop_generator();
  void all_notes_off();

  // process, by stage
  void configure_generator();
  void align_to_meter(const ProcessCtx& ctx, const BeatSpan& song);
  void follow_transport(TransportEdge edge, const BeatSpan& song, bool playing);
  void apply_generated(const seq::GenEvent& e);
  void apply_host(const ChannelMessage& m, uint64_t time, bool playing);
  void publish_block(std::span<const float> left, std::span<const float> right);

  std::array<float, PARAM_COUNT> values_{};
  float sr_ = 48000.0f;
  seq::Gen gen_;
  fx::TapeDelay delay_;
  fx::Spring spring_;
  fx::HalfBand first_, second_;
  Traces traces_;

  osc::Osc osc1_, osc2_, osc3_;
  osc::SubOsc sub_;
  osc::Noise noise_;
  env::Env filter_env_, amp_env_;
  mod::Lfo lfo1_, lfo2_;
  mod::Drift drift_;
  uint32_t mod_seed_ = 0x0BAD5EEDu;
  ladder::Ladder ladder_;
  float feedback_ = 0.0f;
  // The ladder's coefficients and the cutoff for the exponent, feedback and compensation they were
  // made for (NaN: none yet).
  ladder::Ladder::Tuned tuned_;
  float tuned_exponent_ = NAN_VALUE, tuned_k_ = NAN_VALUE, tuned_comp_ = NAN_VALUE, cutoff_hz_ = 0.0f;
  // The last pitches and gains turned into increments and factors, kept while they hold.
  IncrementMemo increments_;
  DriveMemo drive_memo_;
  Memo out_memo_;
  MixMemo mix1_memo_, mix2_memo_, mix3_memo_, source3_memo_;

  notes::Notes notes_;
  float bend_ = 0.0f, wheel_cc_ = 0.0f, aftertouch_ = 0.0f;
  uint64_t clock_ = 0, idle_samples_ = 0;  // clock_: every frame played since construction
  bool asleep_ = true, primed_ = false, generator_was_on_ = false;
  uint64_t notes_started_ = 0;
  uint8_t last_key_ = 60;
  float cpu_load_ = 0.0f;
  TransportWatch transport_;

  std::array<float, SMOOTHED> stage1_{}, stage2_{};
  // The targets the two stages glide toward, and those of the values still moving (bit j: S_... j).
  std::array<float, SMOOTHED> smoothed_toward_{};
  uint32_t gliding_ = 0;
  static_assert(SMOOTHED <= 32);
  CallTerms call_;
  bool call_stale_ = true;  // a setting or the rate moved since call_ was made
  float call_bpm_ = NAN_VALUE, call_wheel_ = NAN_VALUE;
  // A chunk's sub-samples, their first decimation, the host-rate frames and back-end terms.
  std::array<float, OVERSAMPLING * CHUNK> subs_{};
  std::array<float, 2 * CHUNK> halves_{};
  std::array<float, CHUNK> downs_{};
  std::array<BackTerms, CHUNK> back_{};
  ChunkTerms chunk_;
};

}  // namespace plenvor::dsp::kavra::synth
