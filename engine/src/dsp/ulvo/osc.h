// The wavetable oscillator of a synthesizer voice: per control block it picks the band-limited
// level of its table for the pitch, morphs between two adjacent frames, stacks up to 16 detuned
// unison copies across the stereo field, bends its phase by one of ten warp modes and adds the
// result, by level and pan, into the voice's buses. Phases are 32-bit fixed point (a full cycle is
// 2^32); every gain, increment and morph glides across the block. Nothing here allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/ulvo/tables.h"

namespace plenvor::dsp::ulvo::osc {

inline constexpr size_t MAX_FRAMES = 64;  // frames of one control block
inline constexpr size_t MAX_UNISON = 16;

enum Warp : uint32_t { OFF = 0, SYNC, BEND_PLUS, BEND_MINUS, PWM, MIRROR, FM, RING, PHASE_DIST, QUANTIZE };
enum Route : uint32_t { FILTER1 = 0, FILTER2, BOTH, DIRECT };

// Three stereo buses of one control block: 0 feeds filter 1, 1 feeds filter 2, 2 skips both.
struct Buses {
  float l[3][MAX_FRAMES];
  float r[3][MAX_FRAMES];
};

struct State {
  std::array<uint32_t, MAX_UNISON> phase{};
  std::array<uint32_t, MAX_UNISON> increment{};
  uint32_t mod_phase = 0;
  float gain_l = 0.0f, gain_r = 0.0f;
  float frame_pos = 0.0f;
  bool fresh = true;
};

// One block's settings of an oscillator, read by the voice.
struct Settings {
  const tables::Table* table = nullptr;
  float freq = 440.0f;    // Hz
  float position = 0.0f;  // 0 to 1 across the frames
  float level = 1.0f, pan = 0.0f;
  float detune = 0.0f, blend = 0.0f, width = 0.0f;
  float amount = 0.0f;    // warp amount
  float mod_freq = 0.0f;  // frequency of the warp source (fm bandwidth)
  uint32_t unison = 1, warp = OFF, route = FILTER1;
};

// The band-limited level for an increment (cycles per sample) widened by bandwidth factor b.
uint32_t level_of(float b, float inc);

// The phase of a copy's start: frac(phase + rand x r) as fixed point, r in [0, 1).
uint32_t start_phase(float phase, float rand, float r);

// Renders n frames (at most 64) of one oscillator and adds them into the buses of its route.
// `mod` is the warp source's signal for this block (fm and ring); null reads as silence.
void render(State& st, const Settings& s, const float* mod, float sample_rate, Buses& buses, size_t n);

// n frames of a modulator: one copy of `frame` at the table's level for `inc`, no morph, from
// `phase`, which is advanced.
void modulator(const tables::Table& table, uint32_t frame, uint32_t inc, uint32_t& phase, float* out,
               size_t n);

// Adds a mono signal into the buses of a route with gains ramped from (pl, pr) to (l, r).
void add_routed(const float* x, const float* y, uint32_t route, float pl, float pr, float l, float r,
                Buses& buses, size_t n);

// Plain table read at a fixed-point phase with linear interpolation (2049 samples per cycle).
inline float read(const float* cycle, uint32_t phase) {
  const uint32_t i = phase >> 21;
  const float f = static_cast<float>(phase & 0x1fffffu) * (1.0f / 2097152.0f);
  return cycle[i] + f * (cycle[i + 1] - cycle[i]);
}

}  // namespace plenvor::dsp::ulvo::osc
