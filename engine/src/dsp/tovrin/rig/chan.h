// One channel of a parametric amp rig: input gain, a tight high-pass, a mid push, the voicing's
// gain stages at four times the rate (couplings, supply sag, a soft limit, clean lows mixed
// back), a four-band tone stack, the cabinet FIR blended with the dry signal, and the level.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/color/oversampler.h"
#include "dsp/tovrin/rig/cabinet.h"
#include "dsp/tovrin/voicing.h"
#include "tovrin/instrument.h"
#include "tovrin/nam/net.h"
#include "tovrin/neural/infer/runtime.h"

namespace plenvor::tovrin::rig {

// The values a channel runs with for one block.
struct Knobs {
  float input = 1.0f;     // linear input gain
  float gain_db = 0.0f;   // gain into the stages, -12 .. 80 dB
  float tight_hz = 15.0f; // corner of the tight high-pass
  float push_db = 0.0f;
  float sag = 0.0f;
  float low_clean = 0.0f;
  float bass = 0.0f, mid = 0.0f, treble = 0.0f, presence = 0.0f;  // dB
  float cab = 1.0f;    // cabinet blend
  float level = 1.0f;  // linear output level
  float drive = 1.0f;  // linear gain into a network

  static constexpr size_t COUNT = 13;
  float* begin() { return &input; }
  const float* begin() const { return &input; }
  bool operator==(const Knobs&) const = default;
};

class Chan {
 public:
  // [main-thread] Every section a pass-through, a one-tap FIR of 1.0, the oversampler at 4x.
  explicit Chan(float rate);

  // Designs the sections and stage constants; returns at once when the 13 values and the
  // instrument are those of the last design.
  void configure(const Knobs& knobs, const Voicing& voicing, Instrument instrument);

  // Plays a block in place with the configured values; `input`, `cab` and `level` move linearly
  // from `before` to `knobs` over the block (frame i of n at (i + 1) / n).
  void run(std::span<float> io, const Knobs& before, const Knobs& knobs, const Voicing& voicing);
  // Both channels of a stereo block, as run() plays each, with the oversampling filters of the
  // two side by side (they must share the factor and rate, as the processor's channels do).
  static void run_pair(Chan& l, Chan& r, std::span<float> left, std::span<float> right, const Knobs& before,
                       const Knobs& knobs, const Voicing& voicing);
  // One sample, as run() plays it.
  float tick(const Knobs& knobs, const Voicing& voicing, float x);

  // Continues exactly where `from` is: its sections, oversampler, couplings, sag, DC blocker,
  // and its FIR history when both FIRs have the same tap count.
  void copy_state(const Chan& from);
  // Zeroes every running state; `forget` also empties the design cache.
  void clear(bool forget);
  // Sets filter states below 1e-20 in both words to zero.
  void flush_tiny();

  // [main-thread] The network played between the voicing's stages and the tone stack: a learned
  // runtime or a capture network (at most one; neither in a parametric channel).
  void set_network(std::optional<neural::infer::Runtime> runtime, std::optional<nam::Net> net);
  bool has_network() const { return runtime_ || net_; }

  Cabinet& fir() { return fir_; }
  const Cabinet& fir() const { return fir_; }
  float drive_peak() const { return drive_peak_; }
  void reset_drive_peak() { drive_peak_ = 0.0f; }
  float sag_gain() const { return sag_gain_; }

  // Frames of a run, and sub-samples a frame at the oversampled rate.
  static constexpr size_t RUN = 64, FACTOR = 4;

 private:
  static constexpr uint8_t EMPTY = 2;

  // One run of at most RUN frames of a block, with its ramps: frame i of the run is frame at + i
  // of the block, at (at + i + 1) / n of the way.
  struct Frames {
    Frames(const Knobs& from, const Knobs& to, size_t frames)
        : before(from), knobs(to), n(frames), inv_n(frames > 0 ? 1.0f / static_cast<float>(frames) : 0.0f) {}

    const Knobs& before;
    const Knobs& knobs;
    size_t n;
    float inv_n;
    float* x = nullptr;
    size_t at = 0, m = 0;
    float e[RUN], lows[RUN], d[RUN];
    float a[RUN];  // the input after its gain, for a correcting network

    void next(float* io, size_t start) {
      at = start;
      m = std::min(RUN, n - start);
      x = io + start;
    }

    // A knob's ramp over this run as a value of its own, which the stores into the run's buffers
    // cannot reach, so loops that read it stay in registers.
    struct Ramp {
      float from, by, inv_n;
      int first;
      float at(int i) const { return from + by * (static_cast<float>(first + i) * inv_n); }
    };
    Ramp ramp(float from, float to) const { return {from, to - from, inv_n, static_cast<int>(at) + 1}; }
  };

  void front(Frames& f, const Voicing& voicing);
  // The two sides' fronts and tone stacks with each section of both sides in one vector (the same
  // arithmetic per side).
  static void front_pair(Chan& l, Chan& r, Frames& fl, Frames& fr, const Voicing& voicing);
  static void back_pair(Chan& l, Chan& r, Frames& fl, Frames& fr);
  void serial_pass(float* c1, size_t n1, float* c2, size_t n2, float* sag, size_t n3);
  void shape_phases(float (*sub)[RUN * FACTOR], const Frames* frames, size_t r, size_t runs, size_t depth,
                    const Voicing& voicing);
  static void up_down(dsp::BiquadLanes* lanes, Frames* up, float* up_sub, Frames* down, const float* down_sub);
  // The same for the two sides at once, their serial loops interleaved (the same arithmetic per side).
  static void shape_subs_pair(Chan& l, Chan& r, float* sub_l, float* sub_r, size_t count, const Voicing& voicing);
  void dc_mix(Frames& f);
  void back(Frames& f);
  // A tone stack at 0 dB with no state left passes every sample unchanged: it is skipped.
  bool tone_flat() const;
  void note_drive(const Frames& f);
  void cab_level(Frames& f);
  void network(Frames& f);
  void stage(float* sub, size_t count, int i, const Voicing& voicing) const;
  static void sag_pass_pair(Chan& l, Chan& r, float* sub_l, float* sub_r, size_t count);

  Cabinet fir_;
  Knobs cached_;
  uint8_t cached_instrument_ = EMPTY;
  dsp::color::Oversampler os_;
  float t1_ = 0, t2_ = 0, q1_ = 0, q2_ = 0;
  dsp::Biquad bass_, mid_, treble_, presence_;
  float rate_;
  dsp::Biquad tight_, push_, lows_;
  float sag_env_ = 0, dc_x_ = 0, dc_y_ = 0;
  float stage_gain_[3] = {1, 1, 1};
  float stage_offset_[3] = {0, 0, 0};  // each stage's output at its bias alone
  float couple_k_ = 0, top_k_ = 1, attack_k_ = 0, release_k_ = 0;
  // 1 minus each: the one-poles step as value (1 - k) + k target, a multiply and an add from one
  // value to the next.
  float couple_keep_ = 1, top_keep_ = 0, attack_keep_ = 1, release_keep_ = 1;
  float couple_step(float t, float x) const { return t * couple_keep_ + (couple_k_ * x + 1e-20f); }
  float top_step(float q, float x, float t) const { return q * top_keep_ + top_k_ * (x - t); }
  // The sag's envelope of a = |y|: 2 ms up, 150 ms down; both steps formed, one kept.
  float sag_step(float env, float a) const {
    const float up = env * attack_keep_ + (attack_k_ * a + 1e-20f);
    const float down = env * release_keep_ + (release_k_ * a + 1e-20f);
    return a > env ? up : down;
  }
  float drive_peak_ = 0;
  float sag_gain_ = 1;
  std::optional<neural::infer::Runtime> runtime_;
  std::optional<nam::Net> net_;
};

}  // namespace plenvor::tovrin::rig
