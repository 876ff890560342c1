// The fixed pool of 64 sample voices of the multi-sampled player. A voice plays one round-robin
// sample of one velocity layer, or two neighbouring layers crossfaded with equal power, at a
// fractional position; with delay, fade-in, a crossfaded sustain loop, release, quick fades,
// glides and stealing. Audio thread only; nothing here allocates after construction.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "dsp/sampled/instrument.h"

namespace plenvor::dsp::sampled {

inline constexpr size_t VOICES = 64;
inline constexpr size_t RR_COUNTERS = 4096;
inline constexpr uint8_t NO_KEY = 255;

struct Voice {
  float gain_a = 1.0f;
  float gain_b = 0.0f;
  double pos = 0.0;
  double step = 1.0;
  double target = 1.0;
  double glide = 1.0;
  uint64_t serial = 0;
  uint16_t layer_a = 0, layer_b = 0;
  uint16_t rr_a = 0, rr_b = 0;
  float amp = 0.0f;
  float env = 1.0f;
  float attack = 0.0f;
  float release = 1.0f;
  float fade = 1.0f;
  float fade_rate = 0.0f;
  uint32_t delay = 0;
  float level = 0.0f;
  uint16_t art = 0;
  uint16_t zone = 0;
  uint8_t layers = 1;
  uint8_t pitch = 0;
  uint8_t key = NO_KEY;
  uint8_t string = NO_STRING;
  uint8_t kind = SUSTAIN;
  bool active = false;
  bool stopping = false;
  bool held = false;
  bool released = false;
};

struct VoiceStart {
  size_t art = 0;
  size_t zone = 0;
  float velocity = 100.0f;
  float amp = 1.0f;
  float skip_ms = 0.0f;
  float fade_in_ms = 0.0f;
  uint32_t delay = 0;
  float detune = 0.0f;  // cents
  uint8_t note = 60;
  uint8_t key = NO_KEY;
  uint8_t string = NO_STRING;
};

class Voices {
 public:
  Voices();

  std::array<Voice, VOICES> voices{};
  std::unique_ptr<uint16_t[]> rr;  // RR_COUNTERS counters
  uint64_t serial = 0;
  float rate = 48000.0f;

  // (started, slot); not started when the articulation, zone or its layers do not exist.
  std::pair<bool, size_t> start(const Inst& inst, const VoiceStart& start);
  // Adds one voice's output to the two buffers; `weights` are the two outputs' weights.
  void render(size_t slot, const Inst* inst, std::pair<float, float> weights, float* left, float* right, size_t frames);
  // Every active voice stops: fades over `ms` (at least 0.5 ms) and is no longer held.
  void retire_all(float ms);
  void reset_rr();
  // The quick fade of one voice over `seconds`, unless it already fades faster.
  void fade(Voice& v, float seconds) const;
  // The release of one voice: 60 dB down over `seconds`.
  void release(Voice& v, float seconds) const;

 private:
  size_t pick_steal(std::optional<size_t> except, bool skip_fading) const;
  uint16_t next_rr(const load::Layer& layer);
};

}  // namespace plenvor::dsp::sampled
