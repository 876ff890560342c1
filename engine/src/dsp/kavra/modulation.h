// The analog-style voice's modulation layer: two LFOs, four slow random drift generators (the
// `age` instability), the eleven sources and the six-row matrix summing into eight destinations.
// Runs once per output frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/params.h"

namespace plenvor::dsp::kavra::mod {

// One 32-bit xorshift step of `seed`, mapped to [-1, 1).
inline float random(uint32_t& seed) {
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return 2.0f * (static_cast<float>(seed) * 2.3283064e-10f) - 1.0f;
}

// Beats per cycle of a sync value (1 "4/1" to 13 "1/32"; above 13 counts as 13, 0 has none).
double beats(int sync);

// Cycles per second: `rate_hz` when sync is 0, else one cycle per beats(sync) at `bpm`.
double lfo_rate(float rate_hz, int sync, double bpm);

enum Shape : uint8_t { TRIANGLE, SQUARE, SAW_UP, SAW_DOWN, SINE, SAMPLE_HOLD, SMOOTH_RANDOM };

struct Lfo {
  uint32_t seed = 7;
  double phase = 0.0;
  float newest = 0.0f, previous = 0.0f, value = 0.0f;

  // Advances by `increment` cycles and gives the value of `shape` at the new phase.
  float next(double increment, int shape) {
    advance(increment);
    value = at(shape);
    return value;
  }
  // The phase alone (a new random value at each wrap); `at` gives the value there.
  void advance(double increment);
  float at(int shape) const;
  void retrigger() { phase = 0.0; }
};

struct Drift {
  static constexpr uint32_t SEEDS[4] = {11, 23, 37, 53};  // osc 1, osc 2, osc 3, cutoff
  struct Generator {
    uint32_t seed = 0;
    uint32_t hold = 0;  // ticks left before a new target
    float target = 0.0f, stage_a = 0.0f, stage_b = 0.0f;
  };
  std::array<Generator, 4> gens{};
  uint8_t tick = 0;  // 0..31; the generators move when it is 0

  Drift() {
    for (size_t i = 0; i < 4; ++i) gens[i].seed = SEEDS[i];
  }
  // One output frame at `sample_rate`.
  void step(float sample_rate);
  float output(size_t i) const { return gens[i].stage_b; }
};

enum Source : uint8_t {
  NONE, LFO1, LFO2, OSC3, FILTER_ENV, AMP_ENV, NOISE, VELOCITY, KEYTRACK, MODWHEEL, AFTERTOUCH
};
inline constexpr size_t SOURCE_COUNT = 11;
enum Destination : uint8_t { TO_NONE, PITCH, OSC2_PITCH, CUTOFF, RESO, WAVE, PWM, AMP, DRIVE };

struct Row {
  uint64_t src = 0, dst = 0;
  float amount = 0.0f;  // the wheel's scaling applied
};

// The rows in use, collected once per render call.
struct Rows {
  std::array<Row, 6> rows{};
  size_t count = 0;
};

// Rows 1 to 6 from the synthesizer's parameter map: a row counts when its source, destination and
// amount (scaled by min(modwheel + wheel_cc, 1) when its wheel switch is on) are all non-zero.
Rows collect(const ParamMap& params, float wheel_cc);
// The same from the voice's values in table order.
Rows collect_values(std::span<const float> values, float wheel_cc);

struct Sums {
  float pitch = 0.0f;       // semitones
  float osc2_pitch = 0.0f;  // semitones
  float cutoff = 0.0f;      // octaves
  float resonance = 0.0f;
  float wave = 0.0f;
  float pwm = 0.0f;
  float amp = 1.0f;  // a factor
  float drive = 0.0f;
};

// The destination sums of the rows for this frame's source values.
Sums apply(const Rows& rows, const std::array<float, SOURCE_COUNT>& sources);

}  // namespace plenvor::dsp::kavra::mod
