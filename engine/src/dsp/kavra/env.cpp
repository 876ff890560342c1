/*
 * Turns envelope times into the per-sample factors Env::next() applies; Env::set() leaves level
 * and stage alone, so a change during a note continues from the present level.
 */
#include "dsp/kavra/env.h"

#include <algorithm>
#include <cmath>

namespace plenvor::dsp::kavra::env {
namespace {

// ln(1/(1 - 1/1.3)): rising toward 1.3, the level reaches 1 after n samples.
constexpr double ATTACK_CONSTANT = 1.4663372;
// ln(100): 40 dB of the remaining distance.
constexpr double FALL_CONSTANT = 4.60517;

double samples(float ms, float floor_ms, float rate) {
  // A 0 ms attack at 48000 Hz is raised to 0.25 ms, which is 12 samples; the floor of one sample
  // keeps the divisor in coefs_for() above zero.
  return std::max(static_cast<double>(std::max(ms, floor_ms)) * 0.001 * rate, 1.0);
}

}  // namespace

Coefs coefs_for(float attack_ms, float decay_ms, float release_ms, float rate) {
  return {static_cast<float>(1.0 - std::exp(-ATTACK_CONSTANT / samples(attack_ms, 0.25f, rate))),
          static_cast<float>(std::exp(-FALL_CONSTANT / samples(decay_ms, 0.5f, rate))),
          static_cast<float>(std::exp(-FALL_CONSTANT / samples(release_ms, 0.5f, rate)))};
}

void Env::set(const EnvParams& p, float sample_rate) {
  // Written as a negated equality so that the NaN start values, which equal nothing, force the
  // first computation.
  if (!(p.attack_ms == attack_ms && p.decay_ms == decay_ms && p.release_ms == release_ms &&
        sample_rate == rate)) {
    attack_ms = p.attack_ms;
    decay_ms = p.decay_ms;
    release_ms = p.release_ms;
    rate = sample_rate;
    coef = coefs_for(attack_ms, decay_ms, release_ms, rate);
  }
  sustain = p.sustain > 0.0f ? (p.sustain < 1.0f ? p.sustain : 1.0f) : 0.0f;  // NaN gives 0
  loop = p.loop;
}

}  // namespace plenvor::dsp::kavra::env
