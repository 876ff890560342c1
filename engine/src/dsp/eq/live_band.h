// One band of the running EQ: its filter memories, its fade, its dynamics and the design it plays,
// gliding from the settings it plays toward the settings last handed over.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

#include "dsp/eq/design.h"

namespace plenvor::dsp::eq {

// Two channels side by side in one vector: left and right, or mid and side.
using Pair = double __attribute__((vector_size(16)));
using PairMask = long long __attribute__((vector_size(16)));  // what comparisons of pairs give

inline Pair to_mid_side(Pair x) { return Pair{(x[0] + x[1]) * 0.5, (x[0] - x[1]) * 0.5}; }
inline Pair from_mid_side(Pair x) { return Pair{x[0] + x[1], x[0] - x[1]}; }
// The lanes a placement works on (left or mid first, right or side second), as a mask.
inline PairMask used_lanes(Place place) { return PairMask{place.first() ? -1 : 0, place.second() ? -1 : 0}; }
inline Pair masked(Pair x, PairMask use) {
  return reinterpret_cast<Pair>(reinterpret_cast<PairMask>(x) & use);
}
// Lane by lane: a where the mask is set, else b (in bit operations: no branch per lane).
inline Pair select(PairMask use, Pair a, Pair b) {
  return reinterpret_cast<Pair>((reinterpret_cast<PairMask>(a) & use) |
                                (reinterpret_cast<PairMask>(b) & ~use));
}

// Sets memories below 1e-30 to 0; answers false when one is not finite, and the caller clears them.
bool settle(std::span<Pair> memories);

// Frames in one step: glides, dynamics and designs move once a step.
inline constexpr size_t STEP = 16;
// The most frames run_in_series takes at once.
inline constexpr size_t LONGEST_RUN = 16 * STEP;

// What every band shares in one step.
struct StepCoefs {
  size_t frames = STEP;      // frames in this step, 1 to STEP
  double sample_rate = 0.0;  // Hz
  double scale = 1.0;        // the gliding gain scale
  double glide = 0.0;        // how much of a parameter's distance is left after the step (12 ms)
  double activity = 0.0;     // the activity average's share of the step (1 s)
  double fade_step = 0.0;    // fade change per frame (6 ms from end to end)
  double scale_glide = 0.0;  // how much of the scale's distance is left after the step (20 ms)

  static StepCoefs of(size_t frames, double sample_rate, double scale);
};

// A section in the form the filter loop runs: with d = x - s2, the output is f0 d + f1 s1 + f2 s2
// and the memories move to c1 s1 + c2 d and s2 + c2 s1 + c3 d. For a two-pole section that is the
// trapezoidal state-variable filter (output m0 x + m1 bp + m2 lp, memories 2 bp - s1 and
// 2 lp - s2) with its terms gathered, so that each memory depends on the previous ones through
// two operations; a one-pole section keeps its memory in s2, and s1 stays 0.
struct Tick {
  Pair f0, f1, f2, c1, c2, c3;

  Tick() = default;
  explicit Tick(const Section& s);

  Pair operator()(Pair x, Pair& s1, Pair& s2) const {
    const Pair d = x - s2;
    const Pair y = f0 * d + f1 * s1 + f2 * s2;
    const Pair n1 = c1 * s1 + c2 * d;
    s2 = s2 + c2 * s1 + c3 * d;
    s1 = n1;
    return y;
  }
};

struct Band {
  // Memories s1 and s2 of each section, both channels side by side, then the detector's.
  Pair memory[MAX_SECTIONS][2] = {};
  Pair detector_memory[2] = {};
  double fade = 0.0;          // 0 to 1: how far the band is blended in
  double envelope = 0.0;      // the detector's level, linear
  double dynamic_gain = 0.0;  // dB the dynamics add to the band's gain
  double activity = 0.0;      // 0 to 1: slow average of how much of the dynamic range is in use
  double designed_freq = 0.0, designed_gain = 0.0, designed_q = 0.0;
  unsigned count = 0;  // sections of the live design
  Sections sections = {};
  Section detector = {};
  BandCfg target;  // the settings last handed over; on means on and not bypassed
  BandCfg live;    // the settings the design follows, gliding toward the target

  // Designs the live settings with the gain scale and the present dynamic gain; answers the
  // section count.
  unsigned redesign(double sample_rate, double scale);
  // Starts over at the target: no glide, silent memories, fully in when on.
  void start(double sample_rate, double scale);
  // Hands over new settings (on meaning on and not bypassed); the band moves toward them from the
  // next step.
  void retarget(const BandCfg& cfg) {
    if (cfg == target) return;
    target = cfg;
    settled_ = false;
  }

  // A step in three parts. begin_step moves the settings, the dynamics and the design once for the
  // step and answers false when the band is left alone (off and faded out); tick then takes frame
  // k of the working pair through the band; end_step runs the detector over the step's input and
  // clears memories too small (or no longer finite).
  bool begin_step(const StepCoefs& c);
  void tick(Pair& work, size_t k) {
    if (plain_) {  // the usual band: one section on both channels, fully in, no detector
      work = ticks_[0](work, memory[0][0], memory[0][1]);
      return;
    }
    const Pair x = mid_side_ ? to_mid_side(work) : work;
    Pair y = masked(x, use_);  // the lanes the band leaves alone keep silent memories
    if (listening_) input_[k] = y;
    y = ticks_[0](y, memory[0][0], memory[0][1]);
    for (unsigned s = 1; s < count; ++s) y = ticks_[s](y, memory[s][0], memory[s][1]);
    const Pair out = select(use_, fading_ ? x + fades_[k] * (y - x) : y, x);
    work = mid_side_ ? from_mid_side(out) : out;
  }
  void end_step();
  // Frame k of what the band heard through its detector into the envelope (dynamic bands only).
  void listen(size_t k) {
    const Pair d = detector_tick_(input_[k], detector_memory[0], detector_memory[1]);
    const double l0 = std::fabs(d[0]), l1 = std::fabs(d[1]);
    const double level = l0 > l1 ? l0 : l1;
    envelope = level > envelope ? level : release_ * envelope;
  }
  bool listening() const { return listening_; }
  // One section on both channels, fully in, no detector: tick is that section's Tick alone.
  bool plain() const { return plain_; }
  const Tick& plain_tick() const { return ticks_[0]; }
  // Plain and at rest at this gain scale: its steps change nothing but the memories, so it can run
  // through a whole block without stepping.
  bool steady(double scale) const { return settled_ && plain_ && settled_scale_ == scale; }

  // What the band's meter shows: its dynamic gain in dB while dynamic, else 0.
  double meter() const { return live.dynamic() ? dynamic_gain : 0.0; }

 private:
  void rebuild(const StepCoefs& c);
  void glide(const StepCoefs& c);
  void move_dynamics(const StepCoefs& c);
  void clear_memories();

  // The prewarped corner of the live frequency, and the type the detector was designed for.
  double corner_g_ = 0.0, corner_freq_ = 0.0, corner_rate_ = 0.0;
  BandType detector_type_;
  // The step's filter: the live design's sections, the lanes, and the fade of each frame.
  Tick ticks_[MAX_SECTIONS];
  Tick detector_tick_;
  double release_ = 0.0;  // the envelope's fall per frame
  Pair input_[STEP];      // what the band heard, for the detector
  double fades_[STEP];
  PairMask use_ = {};
  bool mid_side_ = false;
  bool fading_ = false;
  bool listening_ = false;  // dynamic: the detector runs over input_
  bool plain_ = false;      // one section, stereo, not fading, not listening
  // Nothing moves until the target or the scale changes: the next steps start as this one did.
  bool settled_ = false;
  double settled_scale_ = 0.0;
};

// Takes the frames through the bands in series. Band j works on frame i - j while band j + 1 works
// on frame i - j - 1, so the bands' recursions run side by side instead of one after another;
// every band still sees exactly the output of the band before it. Plain bands on runs longer than a
// step go through one pipeline that also settles each band's memories at the end of
// each of its steps (every STEP frames from the run's start, and at its end), as end_step does.
// `in` and `out` hold `frames` pairs and may be the same array; a separate `in` has INPUT_SLACK more
// pairs that can be read (their values are not used).
inline constexpr size_t INPUT_SLACK = 3;
void run_in_series(std::span<Band* const> bands, const Pair* in, Pair* out, size_t frames);

// The pipeline's own form of plain bands in series, kept between runs: the pairs of `lanes` / 2
// bands side by side in each vector, the coefficients of their sections and their memories. A run
// over the same bands starts from it instead of gathering every band again. While it is kept, its
// memories are the bands' own: whoever reads or changes a band's design or memories by other means
// forgets it first, which hands the memories back to the bands.
struct Wavefront {
  static constexpr size_t LANES = 8, VECTORS = BANDS / 2;  // at most: two bands a vector need BANDS / 2
  alignas(64) double coefs[VECTORS][6][LANES];             // f0, f1, f2, c1, c2, c3
  alignas(64) double memories[VECTORS][2][LANES];
  Band* bands[BANDS] = {};
  size_t count = 0;
  size_t lanes = 4;   // doubles of each vector in use: 4 or 8
  bool unit = false;  // every band's f2 is exactly 1
  bool kept = false;  // false: the next run gathers the bands afresh

  void forget();
};
// Doubles to a vector in the pipeline: 8 (four bands) where the processor has AVX-512, else 4 (two
// bands; eight would not fit AVX2's registers). Both give the same output; set_pipeline_lanes(4 or
// 8) makes every later gathering use that width (8 only where the processor has AVX-512), 0 gives
// the choice back to the processor.
size_t pipeline_lanes();
void set_pipeline_lanes(size_t lanes);
// As run_in_series, for runs whose input is a separate array of `frames` + INPUT_SLACK pairs:
// plain bands on runs longer than a step start from `wave` when it holds them, and leave it holding
// them and their memories.
void run_in_series(Wavefront& wave, std::span<Band* const> bands, const Pair* in, Pair* out, size_t frames);
// Runs the detectors of the dynamic bands among `bands` over the step, side by side, then ends the
// step of every band.
void end_steps(std::span<Band* const> bands, size_t frames);

}  // namespace plenvor::dsp::eq
