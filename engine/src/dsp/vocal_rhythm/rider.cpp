#include "dsp/vocal_rhythm/rider.h"

#include <algorithm>
#include <cmath>

#include "dsp/envelope.h"
#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/vocal_rhythm/rider_params.h"

namespace plenvor::dsp::vocal_rhythm::rider {
namespace {

constexpr float FLOOR_MS = 1e-14f;        // -140 dB: the levels stay finite in silence
constexpr float ONSET_DB = 6.0f;          // fast and slow levels this far apart hold the ride
constexpr float GAIN_SMOOTHING = 0.002f;  // per sample, at every rate

// 1 - exp(-1 / (seconds x rate)): the step a one-pole takes toward its target per sample.
float step_coef(float seconds, float sample_rate) { return 1.0f - time_coef(seconds, sample_rate); }

}  // namespace

Rider::Rider() {
  traces_.signed_trace(TRACE_RIDE);
  set_params({});
  prepare(48000.0f, 0);
  // The first settings handed over are taken at once, as after a reset, not glided to from these.
  gain_started_ = false;
}

void Rider::design() {
  speed_coef_ = step_coef(speed_ms_ * 0.001f, sample_rate_);
  slow_coef_ = step_coef(0.03f, sample_rate_);
  fast_coef_ = step_coef(0.008f, sample_rate_);
  release_coef_ = step_coef(0.04f, sample_rate_);
  voice_filter_.set(FilterKind::HighPass, sample_rate_, 80.0f, 0.707f, 0.0f);
}

void Rider::apply_values() {
  const auto& v = values_;
  target_db_ = v[RIDER_TARGET];
  gate_db_ = v[RIDER_GATE];
  range_db_ = std::fmax(v[RIDER_RANGE], 0.0f);
  gain_target_ = db_to_linear(v[RIDER_OUTPUT]);
  if (!gain_started_) {
    gain_ = gain_target_;
    gain_started_ = true;
  }
  voice_only_ = v.on(RIDER_VOICE_ONLY);
  const float speed = std::fmax(v[RIDER_SPEED], 1.0f);
  if (std::fabs(speed - speed_ms_) > 1e-6f) {
    speed_ms_ = speed;
    design();
  }
}

void Rider::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
  design();
  reset();
}

void Rider::reset() {
  ride_ = 0.0f;
  voice_filter_.reset();
  slow_ms_ = fast_ms_ = 0.0f;
  gated_ = true;
  gain_ = gain_target_;
}

// One run in separate passes: the detector's recursions, the levels four at a time, the ride's
// recursion alone, then the gains and the output.
void Rider::run(float* left, float* right, size_t n) {
  float slow[RUN], fast[RUN], rides[RUN], gains[RUN], ridden[RUN];
  // The detector: filter and both mean squares.
  float s = slow_ms_, f = fast_ms_;
  const float cs = slow_coef_, cf = fast_coef_;
  if (voice_only_) {
    Biquad hp = voice_filter_;
    for (size_t i = 0; i < n; ++i) {
      const float x = hp.tick(0.5f * (left[i] + right[i]) + 1e-18f);
      s += cs * (x * x - s);
      f += cf * (x * x - f);
      slow[i] = s;
      fast[i] = f;
    }
    hp.recover();
    voice_filter_ = hp;
  } else {
    for (size_t i = 0; i < n; ++i) {
      const float x = 0.5f * (left[i] + right[i]);
      s += cs * (x * x - s);
      f += cf * (x * x - f);
      slow[i] = s;
      fast[i] = f;
    }
  }
  slow_ms_ = recovered(s);
  fast_ms_ = recovered(f);

  // RMS values, floored (NaN reads as the floor), then their levels in dB.
  const size_t whole = whole_lanes(n);
  float slow_rms[RUN] = {}, level[RUN], fast_level[RUN];
  for (size_t i = 0; i < n; ++i) {
    slow_rms[i] = std::sqrt(slow[i] > FLOOR_MS ? slow[i] : FLOOR_MS);
    fast_level[i] = std::sqrt(fast[i] > FLOOR_MS ? fast[i] : FLOOR_MS);
  }
  pad_lanes(slow_rms, n);
  pad_lanes(fast_level, n);
  linear_to_db_run(slow_rms, level, whole);
  linear_to_db_run(fast_level, fast_level, whole);

  // The ride.
  float ride = ride_;
  bool gated = gated_;
  const float target = target_db_, range = range_db_, gate = gate_db_;
  const float speed = speed_coef_, release = release_coef_;
  for (size_t i = 0; i < n; ++i) {
    gated = fast_level[i] < gate;
    if (gated) {
      if (ride > 0.0f) ride -= release * ride;
    } else if (std::fabs(fast_level[i] - level[i]) < ONSET_DB) {
      const float want = std::clamp(target - level[i], -range, range);
      ride += speed * (want - ride);
    }
    if (std::fabs(ride) < 1e-6f) ride = 0.0f;
    rides[i] = ride;
  }
  ride_ = ride;
  gated_ = gated;

  // Gains: the ride's times the output trim, which glides a fixed fraction per sample.
  pad_lanes(rides, n);
  db_to_linear_run(rides, gains, whole);
  float g = gain_;
  if (g == gain_target_) {
    for (size_t i = 0; i < n; ++i) gains[i] *= g;
  } else {
    const float t = gain_target_;
    for (size_t i = 0; i < n; ++i) {
      g += GAIN_SMOOTHING * (t - g);
      gains[i] *= g;
    }
    if (std::fabs(t - g) < 1e-7f * std::fmax(t, 1.0f)) g = t;
    gain_ = g;
  }
  for (size_t i = 0; i < n; ++i) {
    left[i] *= gains[i];
    right[i] *= gains[i];
    ridden[i] = slow_rms[i] * gains[i];
  }
  traces_.push_block(TRACE_LEVEL, {slow_rms, n});
  traces_.push_block(TRACE_RIDDEN, {ridden, n});
  traces_.push_block(TRACE_RIDE, {rides, n});
}

void Rider::process(std::span<float> left, std::span<float> right, const ProcessCtx& /*ctx*/) {
  for (size_t at = 0; at < left.size(); at += RUN) {
    const size_t n = std::min(RUN, left.size() - at);
    run(left.data() + at, right.data() + at, n);
  }
  traces_.set_meter(METER_RIDE, ride_);
  traces_.set_meter(METER_GATED, gated_ ? 1.0f : 0.0f);
  const float rms = std::sqrt(slow_ms_ > FLOOR_MS ? slow_ms_ : FLOOR_MS);
  traces_.set_meter(METER_LEVEL, linear_to_db(rms));
}

}  // namespace plenvor::dsp::vocal_rhythm::rider
