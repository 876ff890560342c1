// One voice of the wavetable synthesizer and its control-rate parts: four envelopes (the first
// drives the amplitude), four LFOs, the modulation sources and the offsets the matrix writes.
// Everything here advances once per control block of at most 64 frames and allocates nothing.
// A voice renders three wavetable oscillators, a sub oscillator and a noise source into three
// buses, runs its two filters in series or in parallel and adds the result, at the gain of its
// velocity, amp envelope and steal fade, into the output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/ulvo/filter.h"
#include "dsp/ulvo/fx/divisions.h"
#include "dsp/ulvo/osc.h"
#include "dsp/ulvo/tables.h"
#include "dsp/ulvo/ulvo_params.h"
#include "dsp/ulvo/vocabulary.h"

namespace plenvor::dsp::ulvo::voice {

// One xorshift step on 32 bits, and its value in [-1, 1).
inline uint32_t xs(uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}
inline float u(uint32_t x) { return static_cast<float>(x >> 8) / 8388608.0f - 1.0f; }

// Rows of an oscillator, counted from its `oscN_on` row.
enum OscRow : size_t {
  OSC_POS = 2,
  OSC_OCTAVE,
  OSC_SEMI,
  OSC_FINE,
  OSC_LEVEL,
  OSC_PAN,
  OSC_PHASE,
  OSC_PHASE_RAND,
  OSC_UNISON,
  OSC_DETUNE,
  OSC_BLEND,
  OSC_WIDTH,
  OSC_WARP,
  OSC_WARP_AMT,
  OSC_WARP_SRC,
  OSC_ROUTE,
};

// Sources of the modulation matrix by number.
enum Source : uint8_t {
  SRC_NONE = 0,
  SRC_ENV1 = 1,
  SRC_LFO1 = 5,
  SRC_VELOCITY = 9,
  SRC_KEYTRACK,
  SRC_AFTERTOUCH,
  SRC_MODWHEEL,
  SRC_PITCHBEND,
  SRC_RANDOM,
  SRC_MACRO1,
  SRC_CHAOS = 19,
  SRC_FOLLOWER,
  SRC_NOTE_PRESSURE,
  SRC_NOTE_SLIDE,
};

// --- Envelopes --------------------------------------------------------------------------------

enum Stage : uint8_t { IDLE = 0, ATTACK, HOLD, DECAY, SUSTAIN, RELEASE };

struct EnvSettings {
  float attack = 2.0f, hold = 0.0f, decay = 300.0f, sustain = 1.0f, release = 120.0f;  // ms, level
  float attack_curve = 0.0f, decay_curve = 0.5f, release_curve = 0.5f;                  // -1 to 1
};

// t when |c| < 0.001, else (1 - e^(-6ct)) / (1 - e^(-6c)).
float env_shape(float t, float c);

struct Env {
  float t = 0.0f;      // progress through the stage, 0 to 1
  float level = 0.0f;  // 0 to 1
  float start = 0.0f;  // the level the attack or release started from
  uint8_t stage = IDLE;

  // Enters a stage from outside: time 0, starting from `from`.
  void enter(uint8_t s, float from) {
    stage = s;
    t = 0.0f;
    start = from;
  }
  // Advances by dt milliseconds; answers the level.
  float advance(const EnvSettings& s, float dt);
};

// --- LFOs -------------------------------------------------------------------------------------

enum LfoShape : uint8_t { SINE = 0, TRIANGLE, SAW_UP, SAW_DOWN, SQUARE, SAMPLE_HOLD, SMOOTH_RANDOM, STEPS };

// Beats per cycle by sync index (0 off).
using fx::BEATS;

struct LfoSettings {
  uint32_t shape = SINE;
  uint32_t steps = 8;
  float rate = 2.0f;  // Hz
  float phase = 0.0f;
  float fade = 0.0f;  // ms
  float smooth = 0.0f;
};

struct Lfo {
  float phase = 0.0f;
  float clock = 0.0f;  // ms since the LFO started
  float previous = 0.0f, next = 0.0f;
  uint32_t random = 0x12345678u;
  float output = 0.0f;

  // Advances by dt milliseconds; answers the output, also kept in `output`.
  float advance(const LfoSettings& s, std::span<const float> values, size_t count, float dt);
  // The shape at phase x, -1 to 1 (only the two random values of the state are read).
  float shape_at(const LfoSettings& s, std::span<const float> values, size_t count, float x) const;
  // Restarts from the settings' start phase, drawing its random values from `owner`, which is
  // advanced once and kept.
  void restart(const LfoSettings& s, uint32_t& owner);
  // A cycle ends: the random state steps and the next random value becomes the previous one.
  void wrap();
};

// --- Modulation ---------------------------------------------------------------------------------

// One compiled slot of the matrix.
struct Row {
  float amount = 0.0f;
  uint16_t dest = 0;
  uint8_t source = 0;
  uint8_t via = 0;
};

struct Rows {
  std::array<Row, MOD_SLOTS> rows{};
  size_t count = 0;
  std::span<const Row> list() const { return {rows.data(), count}; }
};

// amount x src[source] x (via ? src[via] : 1).
inline float row_value(const Row& r, std::span<const float, SOURCE_COUNT> src) {
  return r.amount * src[r.source] * (r.via != 0 ? src[r.via] : 1.0f);
}

// --- What the voices read -------------------------------------------------------------------

struct Params {
  std::array<float, PARAM_COUNT> raw{};       // last set, held to range
  std::array<float, PARAM_COUNT> target{};    // control positions the modulatable rows glide to
  std::array<float, PARAM_COUNT> position{};  // their smoothed positions
  std::array<float, PARAM_COUNT> working{};   // what the engine reads
};

struct Context {
  const Params* params = nullptr;
  const Rows* voice_rows = nullptr;
  const std::array<LfoSettings, 4>* lfo = nullptr;
  const std::array<float, 4>* global_lfo = nullptr;
  const std::array<float, 16>* bend = nullptr;
  const std::array<float, 16>* pressure = nullptr;
  const std::array<float, 16>* slide = nullptr;
  const std::array<float, 4>* macros = nullptr;
  const std::array<uint8_t, 4>* env_used = nullptr;
  const std::array<uint8_t, 4>* lfo_used = nullptr;
  const std::array<const tables::Table*, 3>* tables = nullptr;  // the oscillators' tables
  const tables::Table* sub_table = nullptr;                     // factory table 0
  const std::array<uint8_t, 4>* warp_mod = nullptr;             // osc1-3 and the sub feed a warp
  float aftertouch = 0.0f, mod_wheel = 0.0f, pitch_bend = 0.0f, chaos = 0.0f, follower = 0.0f;
  float sample_rate = 48000.0f;
};

// --- The voice ------------------------------------------------------------------------------

enum State : uint8_t { FREE = 0, HELD, RELEASED, FADING };

class Voice {
 public:
  void start(const Context& c, uint8_t note, uint8_t channel, uint64_t serial, uint32_t seed, float velocity,
             float origin);
  void slide(const Context& c, uint8_t note, bool retrigger, uint64_t serial, float velocity);
  void release();
  void kill();
  void steal() { state_ = FADING; }
  // Sizes the filters' comb lines (allocates; main thread).
  void prepare(float sample_rate);
  // One control block of n frames (at most 64): envelopes, LFOs, sources, voice rows, glide, the
  // oscillators, sub, noise and filters, added at the output gain into left and right; frees the
  // voice when its amp envelope ends or its steal fade is over.
  void render(const Context& c, float* left, float* right, size_t n);

  // The envelope settings of envelope i (0 to 3), times and sustain through the modulation rule.
  EnvSettings env_p(const Context& c, size_t i) const;
  // A modulatable row as the voice reads it: its working value, or the curve at its position plus
  // this voice's offset.
  float read(const Context& c, size_t row) const;

  uint8_t state() const { return state_; }
  uint8_t note() const { return note_; }
  uint8_t channel() const { return channel_; }
  uint64_t serial() const { return serial_; }
  float velocity() const { return velocity_; }
  float pitch() const { return pitch_; }
  float target_pitch() const { return target_; }
  // The note's pitch after transposition, tuning and both bends (semitones), as of the last block.
  float base_pitch() const { return base_; }
  float fade_gain() const { return fade_; }
  float gain() const { return gain_; }
  const Env& env(size_t i) const { return env_[i]; }
  const Lfo& lfo(size_t i) const { return lfo_[i]; }
  std::span<const float, SOURCE_COUNT> sources() const { return sources_; }
  float offset(size_t row) const { return offsets_[row]; }

 private:
  void restart_lfo(const Context& c, size_t i, uint32_t& x);
  void control(const Context& c, float block_ms);
  float osc_pitch(const Context& c, size_t k) const;
  void modulators(const Context& c, const std::array<float, 4>& freq, float (*mod)[osc::MAX_FRAMES],
                  size_t n);
  void oscillators(const Context& c, osc::Buses& buses, size_t n);
  void sub(const Context& c, float freq, osc::Buses& buses, size_t n);
  void noise(const Context& c, osc::Buses& buses, size_t n);
  void filters(const Context& c, osc::Buses& buses, float* mix_l, float* mix_r, size_t n);
  float noise_sample(size_t ch, uint32_t type, float step);

  filter::Filter filter1_, filter2_;
  std::array<osc::State, 3> osc_{};
  std::array<uint32_t, 2> noise_random_{1, 2};
  std::array<std::array<float, 3>, 2> pink_{};
  std::array<float, 2> brown_{}, hold_{}, colour_{};
  float noise_phase_ = 0.0f;
  float sub_gain_l_ = 0.0f, sub_gain_r_ = 0.0f, noise_gain_l_ = 0.0f, noise_gain_r_ = 0.0f;
  uint32_t sub_phase_ = 0, sub_increment_ = 0;

  std::array<Env, 4> env_{};
  std::array<Lfo, 4> lfo_{};
  std::array<uint16_t, MOD_SLOTS> touched_{};
  size_t touched_count_ = 0;
  std::array<float, PARAM_COUNT> offsets_{};
  std::array<float, SOURCE_COUNT> sources_{};
  uint64_t serial_ = 0;
  float velocity_ = 0.0f;
  float pitch_ = 60.0f, target_ = 60.0f, glide_rate_ = 0.0f, base_ = 60.0f;
  float random_value_ = 0.0f;
  uint32_t random_ = 1;
  float gain_ = 0.0f, fade_ = 1.0f;
  bool fresh_ = false;
  uint8_t state_ = FREE;
  uint8_t note_ = 0;
  uint8_t channel_ = 0;
};

}  // namespace plenvor::dsp::ulvo::voice
