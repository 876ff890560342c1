// The analog-style voice's looping exponential envelope: the attack rises toward 1.3 and stops at
// 1, decay and release fall 40 dB of their remaining distance in the set time, and with `loop`
// the attack and decay cycle while the key is held.
#pragma once

#include <cstdint>
#include <limits>

namespace plenvor::dsp::kavra::env {

enum Stage : uint8_t { IDLE = 0, ATTACK = 1, DECAY = 2, SUSTAIN = 3, RELEASE = 4 };

struct EnvParams {
  float attack_ms = 0.0f;
  float decay_ms = 0.0f;
  float sustain = 1.0f;
  float release_ms = 0.0f;
  bool loop = false;
};

// The per-sample factors of the three timed segments at `rate`.
struct Coefs {
  float attack = 1.0f;
  float decay = 0.0f;
  float release = 0.0f;
};
Coefs coefs_for(float attack_ms, float decay_ms, float release_ms, float rate);

struct Env {
  static constexpr float NONE = std::numeric_limits<float>::quiet_NaN();
  // The times and rate the coefficients were made for; NaN until the first set.
  float attack_ms = NONE, decay_ms = NONE, release_ms = NONE, rate = NONE;
  float level = 0.0f;
  Coefs coef;
  float sustain = 1.0f;
  uint8_t stage = IDLE;
  bool loop = false;

  // Recomputes the coefficients only when a time or the rate changed.
  void set(const EnvParams& p, float sample_rate);
  // A new note: the attack starts again from the present level.
  void trigger() { stage = ATTACK; }
  void release() {
    if (stage != IDLE) stage = RELEASE;
  }
  void reset() {
    level = 0.0f;
    stage = IDLE;
  }

  float next() {
    switch (stage) {
      case ATTACK:
        level += (1.3f - level) * coef.attack;
        if (level >= 1.0f) {
          level = 1.0f;
          stage = DECAY;
        }
        break;
      case DECAY: {
        level = sustain + (level - sustain) * coef.decay;
        const float room = 1.0f - sustain > 0.001f ? 1.0f - sustain : 0.001f;
        const float gap = level > sustain ? level - sustain : sustain - level;
        if (gap <= room * 0.01f) stage = loop ? ATTACK : SUSTAIN;
        break;
      }
      case SUSTAIN: level += (sustain - level) * 0.002f; break;
      case RELEASE:
        level *= coef.release;
        if (level < 0.00001f) {
          level = 0.0f;
          stage = IDLE;
        }
        break;
      default: break;
    }
    return level;
  }
};

}  // namespace plenvor::dsp::kavra::env
