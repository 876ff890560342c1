/*
 * Produces modulation signals and routes them to destination sums. Lfo and Drift carry phase,
 * seeds and smoothing from call to call, so their output depends on the calls before. `collect` or
 * `collect_values` packs the active rows, and `apply` combines them with one frame's source values
 * into sums that start afresh each time.
 */
#include "dsp/kavra/modulation.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/kavra/kavra_params.h"
#include "dsp/kavra/vocabulary.h"

namespace plenvor::dsp::kavra::mod {
namespace {

constexpr double BEATS[14] = {0.0,  16.0, 8.0,        4.0,  2.0,  1.5,       1.0,
                              2.0 / 3.0, 0.75, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125};

}  // namespace

double beats(int sync) { return BEATS[std::clamp(sync, 0, 13)]; }

double lfo_rate(float rate_hz, int sync, double bpm) {
  // Returning here also keeps the zero entry of BEATS out of the division. At 120 bpm, sync 1 (16
  // beats) gives 0.125 Hz.
  if (sync <= 0) return rate_hz;
  return (bpm / 60.0) / beats(sync);
}

void Lfo::advance(double increment) {
  phase += increment;
  if (phase >= 1.0) {
    // Subtracting the floor keeps the phase below 1 even for increments over a whole cycle; one
    // random value is drawn however many cycles were passed.
    phase -= std::floor(phase);
    previous = newest;
    newest = random(seed);
  }
}

float Lfo::at(int shape) const {
  const auto p = static_cast<float>(phase);
  switch (shape) {
    case TRIANGLE: return 1.0f - 4.0f * std::abs(p - 0.5f);
    case SQUARE: return p < 0.5f ? 1.0f : -1.0f;
    case SAW_UP: return 2.0f * p - 1.0f;
    case SAW_DOWN: return 1.0f - 2.0f * p;
    case SINE: return sin_turns(p);
    case SAMPLE_HOLD: return newest;
    // Raised-cosine fade from `previous` at phase 0 to `newest` at phase 1; the wrap moves
    // `newest` into `previous`, so the curve does not jump.
    default: return previous + (0.5f - 0.5f * std::cos(3.1415927f * p)) * (newest - previous);
  }
}

void Drift::step(float sample_rate) {
  if (tick == 0) {
    const float sr = sample_rate;
    const float tick_seconds = std::max(32.0f / sr, 0.000001f);
    for (Generator& g : gens) {
      if (g.hold != 0) {
        --g.hold;
      } else {
        g.target = random(g.seed);
        random(g.seed);
        // The second draw is read from the seed directly as 0 to 1, giving a hold of 0.3 to 1.5
        // seconds, counted in 32-frame ticks.
        const float u = static_cast<float>(g.seed) * 2.3283064e-10f;
        g.hold = static_cast<uint32_t>((0.3f + 1.2f * u) / tick_seconds);
      }
    }
    // Two one-pole smoothers in series round off the target's steps; the cap at 1 keeps them from
    // overshooting at very low rates.
    const float d = std::min(32.0f * 2.2f / sr, 1.0f);
    for (Generator& g : gens) {
      g.stage_a += (g.target - g.stage_a) * d;
      g.stage_b += (g.stage_a - g.stage_b) * d;
    }
  }
  tick = static_cast<uint8_t>((tick + 1) % 32);
}

// The rows from any reader of the parameter values by table position.
template <class Get>
Rows collect_from(Get get, float wheel_cc) {
  Rows out;
  const float wheel = std::min(static_cast<float>(get(KAVRA_MODWHEEL)) + wheel_cc, 1.0f);
  auto choice = [](double v) { return static_cast<uint64_t>(std::max(std::round(v), 0.0)); };
  for (size_t r = 0; r < 6; ++r) {
    // Each row takes four consecutive table positions: source, destination, amount, wheel switch.
    const size_t at = KAVRA_MOD1_SRC + 4 * r;
    Row row{choice(get(at)), choice(get(at + 1)), static_cast<float>(get(at + 2))};
    if (get(at + 3) > 0.5) row.amount *= wheel;
    // Tested after the wheel scaling, so a wheel-switched row drops out while the wheel is at 0.
    if (row.src != 0 && row.dst != 0 && row.amount != 0.0f) out.rows[out.count++] = row;
  }
  return out;
}

Rows collect(const ParamMap& params, float wheel_cc) {
  return collect_from([&](size_t at) { return value(params, at); }, wheel_cc);
}

Rows collect_values(std::span<const float> values, float wheel_cc) {
  return collect_from([&](size_t at) { return static_cast<double>(values[at]); }, wheel_cc);
}

Sums apply(const Rows& rows, const std::array<float, SOURCE_COUNT>& sources) {
  Sums s;
  for (size_t i = 0; i < rows.count; ++i) {
    const Row& r = rows.rows[i];
    const float m = r.amount * (r.src < SOURCE_COUNT ? sources[r.src] : 0.0f);
    switch (r.dst) {
      case PITCH: s.pitch += 24.0f * m; break;
      case OSC2_PITCH: s.osc2_pitch += 24.0f * m; break;
      case CUTOFF: s.cutoff += 5.0f * m; break;
      case RESO: s.resonance += m; break;
      case WAVE: s.wave += m; break;
      case PWM: s.pwm += 0.45f * m; break;
      // Amp rows multiply: two at -0.5 leave 0.25. The floor at 0 prevents a sign flip.
      case AMP: s.amp *= std::max(1.0f + m, 0.0f); break;
      case DRIVE: s.drive += m; break;
      default: break;
    }
  }
  return s;
}

}  // namespace plenvor::dsp::kavra::mod
