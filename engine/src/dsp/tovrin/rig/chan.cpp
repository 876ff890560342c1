#include "dsp/tovrin/rig/chan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "dsp/lanes.h"
#include "dsp/tanh_lanes.h"
#include "dsp/tovrin/rig/fir_run.h"

namespace plenvor::tovrin::rig {
namespace {

using dsp::FilterKind;
using dsp::Lanes;
using dsp::splat;

// The stage curve of four values: the smooth saturator blended with the cubic clipper that
// reaches its ceiling of 1 at |u| = 1.25.
Lanes shape(Lanes u, float hard) {
  Lanes v = u * 0.8f;
  v = v > 1.0f ? splat(1.0f) : v;
  v = v < -1.0f ? splat(-1.0f) : v;
  const Lanes clip = 1.5f * v - 0.5f * v * v * v;
  return (1.0f - hard) * dsp::tanh_lanes(u) + hard * clip;
}

void flush(dsp::Biquad& b) {
  if (std::fabs(b.s1) < 1e-20f && std::fabs(b.s2) < 1e-20f) b.s1 = b.s2 = 0.0f;
}

}  // namespace

void Fir::reserve(size_t taps_count) {
  if (hist.size() < 2 * taps_count) hist.assign(2 * taps_count, 0.0f);
  taps.reserve(taps_count);
}

void Fir::load(std::span<const float> new_taps) {
  if (new_taps.empty()) {
    taps.assign(1, 1.0f);
  } else {
    taps.assign(new_taps.begin(), new_taps.end());
  }
  n = taps.size();
  if (hist.size() < 2 * n) hist.resize(2 * n);
  clear();
}

void Fir::clear() {
  std::fill(hist.begin(), hist.end(), 0.0f);
  pos = 0;
}

Chan::Chan(float rate) : rate_(rate) { os_.set(FACTOR, rate); }

void Chan::configure(const Knobs& k, const Voicing& v, Instrument instrument) {
  const auto which = static_cast<uint8_t>(instrument);
  if (cached_instrument_ == which && cached_ == k) return;
  const bool bass = instrument == Instrument::bass;
  tight_.set(FilterKind::HighPass, rate_, k.tight_hz, 0.707f, 0.0f);
  push_.set(FilterKind::Peak, rate_, bass ? 600.0f : 800.0f, 0.5f, k.push_db);
  lows_.set(FilterKind::LowPass, rate_, 160.0f, 0.707f, 0.0f);
  bass_.set(FilterKind::LowShelf, rate_, bass ? 80.0f : 130.0f, 0.707f, k.bass);
  mid_.set(FilterKind::Peak, rate_, bass ? 500.0f : 650.0f, 0.7f, k.mid);
  treble_.set(FilterKind::HighShelf, rate_, bass ? 2500.0f : 3200.0f, 0.707f, k.treble);
  presence_.set(FilterKind::Peak, rate_, bass ? 3500.0f : 4200.0f, 0.9f, k.presence);
  for (int i = 0; i < 3; ++i) {
    stage_gain_[i] = i < v.stages ? std::pow(10.0f, v.split[i] * k.gain_db / 20.0f) : 1.0f;
    // Taken through the same curve the stages run, so silence in gives exactly silence out.
    stage_offset_[i] = shape(splat(v.bias[i]), v.hard[i])[0];
  }
  const float r = static_cast<float>(FACTOR) * rate_;
  const float two_pi = 2.0f * std::numbers::pi_v<float>;
  couple_k_ = 1.0f - std::exp(-two_pi * v.couple_hz / r);
  top_k_ = 1.0f - std::exp(-two_pi * std::min(v.top_hz, 0.45f * rate_) / r);
  attack_k_ = 1.0f - std::exp(-1.0f / (0.002f * r));
  release_k_ = 1.0f - std::exp(-1.0f / (0.15f * r));
  cached_ = k;
  cached_instrument_ = which;
}

// One stage over `count` sub-samples in place: shape(bias + gain u) - shape(bias).
void Chan::stage(float* sub, size_t count, int i, const Voicing& v) const {
  const float gain = stage_gain_[i], bias = v.bias[i], hard = v.hard[i], offset = stage_offset_[i];
  for (size_t k = 0; k < count; k += 4)
    dsp::store_lanes(sub + k, shape(bias + gain * dsp::load_lanes(sub + k), hard) - offset);
}

// The supply sag over the sub-samples: an envelope of |y| (2 ms up, 150 ms down) divides y.
void Chan::sag_pass(float* sub, size_t count) {
  const float depth = 1.6f * cached_.sag;
  for (size_t k = 0; k < count; ++k) {
    const float a = std::fabs(sub[k]);
    sag_env_ += (a > sag_env_ ? attack_k_ : release_k_) * (a - sag_env_) + 1e-20f;
    const float gain = 1.0f / (1.0f + depth * sag_env_);
    sub[k] *= gain;
    if (k % FACTOR == 0) sag_gain_ = gain;
  }
}

// The oversampled gain stages of m frames: e in, the DC-blocked stage output d out.
void Chan::stages(const float* e, float* d, size_t m, const Voicing& v) {
  float sub[RUN * FACTOR];
  const size_t count = m * FACTOR;
  for (size_t k = 0; k < m; ++k) {
    drive_peak_ = std::max(drive_peak_, std::fabs(e[k] * stage_gain_[0]));
    for (size_t p = 0; p < FACTOR; ++p) sub[k * FACTOR + p] = os_.up(e[k], p);
  }
  std::fill(sub + count, sub + dsp::whole_lanes(count), 0.0f);
  stage(sub, count, 0, v);
  float* couplings[2][2] = {{&t1_, &q1_}, {&t2_, &q2_}};
  for (int s = 1; s < v.stages && s < 3; ++s) {
    float& t = *couplings[s - 1][0];
    float& q = *couplings[s - 1][1];
    for (size_t k = 0; k < count; ++k) {
      t += (sub[k] - t) * couple_k_ + 1e-20f;
      q += (sub[k] - t - q) * top_k_;
      sub[k] = q;
    }
    stage(sub, count, s, v);
  }
  sag_pass(sub, count);
  if (v.power > 0.0f)
    for (size_t k = 0; k < count; k += 4)
      dsp::store_lanes(sub + k, dsp::tanh_lanes(v.power * dsp::load_lanes(sub + k)) / v.power);
  for (size_t k = 0; k < m; ++k) {
    const float o = os_.down(sub[k * FACTOR]);
    for (size_t p = 1; p < FACTOR; ++p) os_.down(sub[k * FACTOR + p]);
    const float y = o - dc_x_ + 0.9975f * dc_y_;
    dc_x_ = o;
    dc_y_ = y + 1e-20f;
    d[k] = y;
  }
}

void Chan::run(std::span<float> io, const Knobs& before, const Knobs& k, const Voicing& v) {
  const size_t n = io.size();
  const float inv_n = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
  auto ramp = [&](float from, float to, size_t i) {
    return from + (to - from) * (static_cast<float>(i + 1) * inv_n);
  };
  float e[RUN], lows[RUN], d[RUN];
  for (size_t at = 0; at < n; at += RUN) {
    const size_t m = std::min(RUN, n - at);
    float* x = io.data() + at;
    for (size_t i = 0; i < m; ++i) {
      e[i] = push_.tick(tight_.tick(x[i] * ramp(before.input, k.input, at + i)));
      lows[i] = lows_.tick(e[i]);
    }
    if (v.stages >= 1) {
      stages(e, d, m, v);
      for (size_t i = 0; i < m; ++i) e[i] = 0.5f * d[i] + 3.0f * k.low_clean * lows[i];
    }
    for (size_t i = 0; i < m; ++i) e[i] = presence_.tick(treble_.tick(mid_.tick(bass_.tick(e[i]))));
    // The history is written even while the blend is off, so raising it continues without a gap.
    const bool dry = before.cab <= 0.0005f && k.cab <= 0.0005f;
    fir_run({fir_.taps.data(), fir_.hist.data(), fir_.n, &fir_.pos}, e, dry ? nullptr : d, m);
    for (size_t i = 0; i < m; ++i) {
      const float cab = ramp(before.cab, k.cab, at + i);
      const float g = !dry && cab > 0.0005f ? cab * d[i] + (1.0f - cab) * e[i] : e[i];
      x[i] = g * ramp(before.level, k.level, at + i);
    }
  }
}

float Chan::tick(const Knobs& k, const Voicing& v, float x) {
  run(std::span(&x, 1), k, k, v);
  return x;
}

void Chan::copy_state(const Chan& from) {
  tight_ = from.tight_;
  push_ = from.push_;
  lows_ = from.lows_;
  bass_ = from.bass_;
  mid_ = from.mid_;
  treble_ = from.treble_;
  presence_ = from.presence_;
  os_ = from.os_;
  t1_ = from.t1_, t2_ = from.t2_, q1_ = from.q1_, q2_ = from.q2_;
  sag_env_ = from.sag_env_;
  dc_x_ = from.dc_x_, dc_y_ = from.dc_y_;
  const Fir& other = from.fir_;
  if (fir_.n == other.n && fir_.hist.size() >= 2 * fir_.n && other.hist.size() >= 2 * other.n) {
    std::copy_n(other.hist.begin(), 2 * other.n, fir_.hist.begin());
    fir_.pos = other.pos;
  }
}

void Chan::clear(bool forget) {
  for (dsp::Biquad* b : {&tight_, &push_, &lows_, &bass_, &mid_, &treble_, &presence_}) b->reset();
  os_.clear();
  t1_ = t2_ = q1_ = q2_ = 0.0f;
  sag_env_ = dc_x_ = dc_y_ = 0.0f;
  fir_.clear();
  if (forget) cached_instrument_ = EMPTY;
}

void Chan::flush_tiny() {
  for (dsp::Biquad* b : {&tight_, &push_, &lows_, &bass_, &mid_, &treble_, &presence_}) flush(*b);
}

}  // namespace plenvor::tovrin::rig
