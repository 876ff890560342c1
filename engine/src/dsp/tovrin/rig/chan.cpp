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

// The sag of both sides in one pass: two independent envelopes, so their steps overlap.
void Chan::sag_pass_pair(Chan& l, Chan& r, float* sub_l, float* sub_r, size_t count) {
  const float depth_l = 1.6f * l.cached_.sag, depth_r = 1.6f * r.cached_.sag;
  for (size_t k = 0; k < count; ++k) {
    const float al = std::fabs(sub_l[k]), ar = std::fabs(sub_r[k]);
    l.sag_env_ += (al > l.sag_env_ ? l.attack_k_ : l.release_k_) * (al - l.sag_env_) + 1e-20f;
    r.sag_env_ += (ar > r.sag_env_ ? r.attack_k_ : r.release_k_) * (ar - r.sag_env_) + 1e-20f;
    const float gl = 1.0f / (1.0f + depth_l * l.sag_env_), gr = 1.0f / (1.0f + depth_r * r.sag_env_);
    sub_l[k] *= gl;
    sub_r[k] *= gr;
    if (k % FACTOR == 0) {
      l.sag_gain_ = gl;
      r.sag_gain_ = gr;
    }
  }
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

// The oversampled gain stages over `count` sub-samples in place: the stages with their couplings,
// the sag, the soft limit.
void Chan::shape_subs_pair(Chan& l, Chan& r, float* sub_l, float* sub_r, size_t count, const Voicing& v) {
  std::fill(sub_l + count, sub_l + dsp::whole_lanes(count), 0.0f);
  std::fill(sub_r + count, sub_r + dsp::whole_lanes(count), 0.0f);
  l.stage(sub_l, count, 0, v);
  r.stage(sub_r, count, 0, v);
  for (int s = 1; s < v.stages && s < 3; ++s) {
    float& tl = s == 1 ? l.t1_ : l.t2_;
    float& ql = s == 1 ? l.q1_ : l.q2_;
    float& tr = s == 1 ? r.t1_ : r.t2_;
    float& qr = s == 1 ? r.q1_ : r.q2_;
    for (size_t k = 0; k < count; ++k) {
      tl += (sub_l[k] - tl) * l.couple_k_ + 1e-20f;
      tr += (sub_r[k] - tr) * r.couple_k_ + 1e-20f;
      ql += (sub_l[k] - tl - ql) * l.top_k_;
      qr += (sub_r[k] - tr - qr) * r.top_k_;
      sub_l[k] = ql;
      sub_r[k] = qr;
    }
    l.stage(sub_l, count, s, v);
    r.stage(sub_r, count, s, v);
  }
  sag_pass_pair(l, r, sub_l, sub_r, count);
  if (v.power > 0.0f)
    for (size_t k = 0; k < count; k += 4) {
      dsp::store_lanes(sub_l + k, dsp::tanh_lanes(v.power * dsp::load_lanes(sub_l + k)) / v.power);
      dsp::store_lanes(sub_r + k, dsp::tanh_lanes(v.power * dsp::load_lanes(sub_r + k)) / v.power);
    }
}

void Chan::shape_subs(float* sub, size_t count, const Voicing& v) {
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
}

// Input gain, tight and push into e, the clean lows into `lows`; notes the drive peak.
void Chan::front(Frames& f, const Voicing& v) {
  for (size_t i = 0; i < f.m; ++i) {
    f.a[i] = f.x[i] * f.ramp(f.before.input, f.knobs.input, i);
    f.e[i] = push_.tick(tight_.tick(f.a[i]));
    f.lows[i] = lows_.tick(f.e[i]);
  }
  if (v.stages >= 1)
    for (size_t i = 0; i < f.m; ++i) drive_peak_ = std::max(drive_peak_, std::fabs(f.e[i] * stage_gain_[0]));
}

// The DC blocker on the down-sampled stage output, and the clean lows mixed back.
void Chan::dc_mix(Frames& f) {
  for (size_t i = 0; i < f.m; ++i) {
    const float o = f.d[i];
    const float y = o - dc_x_ + 0.9975f * dc_y_;
    dc_x_ = o;
    dc_y_ = y + 1e-20f;
    f.e[i] = 0.5f * y + 3.0f * f.knobs.low_clean * f.lows[i];
  }
}

namespace {

float audible(float x) { return x < 1e-18f && x > -1e-18f ? 0.0f : x; }

}  // namespace

// The network stage: a capture network or a solo learned one replaces the driven signal; a
// correcting learned network adds to the voicing's output from the input and that output.
void Chan::network(Frames& f) {
  const float drive = f.knobs.drive;
  if (net_) {
    for (size_t i = 0; i < f.m; ++i) {
      const float h = f.e[i] * drive;
      drive_peak_ = std::max(drive_peak_, std::fabs(h));
      f.e[i] = net_->tick(audible(h));
    }
  } else if (runtime_->solo()) {
    for (size_t i = 0; i < f.m; ++i) {
      const float h = audible(f.e[i] * drive);
      f.e[i] = runtime_->tick(std::span(&h, 1));
    }
  } else {
    for (size_t i = 0; i < f.m; ++i) {
      const float in[2] = {audible(f.a[i]), audible(f.e[i])};
      f.e[i] += runtime_->tick(in);
    }
  }
}

// The network, tone stack, cabinet blend and level, written back into x.
void Chan::back(Frames& f) {
  if (runtime_ || net_) network(f);
  for (size_t i = 0; i < f.m; ++i) f.e[i] = presence_.tick(treble_.tick(mid_.tick(bass_.tick(f.e[i]))));
  // The history is written even while the blend is off, so raising it continues without a gap.
  const bool dry = f.before.cab <= 0.0005f && f.knobs.cab <= 0.0005f;
  fir_run({fir_.taps.data(), fir_.hist.data(), fir_.n, &fir_.pos}, f.e, dry ? nullptr : f.d, f.m);
  for (size_t i = 0; i < f.m; ++i) {
    const float cab = f.ramp(f.before.cab, f.knobs.cab, i);
    const float g = !dry && cab > 0.0005f ? cab * f.d[i] + (1.0f - cab) * f.e[i] : f.e[i];
    f.x[i] = g * f.ramp(f.before.level, f.knobs.level, i);
  }
}

namespace {

// The two channels' oversampling sections in the lanes of one vector (left 0, right 1), and back.
void to_lanes(dsp::BiquadLanes* lanes, const dsp::Biquad* left, const dsp::Biquad* right) {
  for (int s = 0; s < dsp::color::Oversampler::SECTIONS; ++s) {
    lanes[s].set_lane(0, left[s]);
    lanes[s].set_lane(1, right[s]);
    lanes[s].s1 = dsp::Lanes{left[s].s1, right[s].s1, 0.0f, 0.0f};
    lanes[s].s2 = dsp::Lanes{left[s].s2, right[s].s2, 0.0f, 0.0f};
  }
}

void from_lanes(const dsp::BiquadLanes* lanes, dsp::Biquad* left, dsp::Biquad* right) {
  for (int s = 0; s < dsp::color::Oversampler::SECTIONS; ++s) {
    left[s].s1 = lanes[s].s1[0], left[s].s2 = lanes[s].s2[0];
    right[s].s1 = lanes[s].s1[1], right[s].s2 = lanes[s].s2[1];
  }
}

// Runs `f` on the sections and puts the state of lane `lane` back as it was: the cascade in that
// lane was only fed a stand-in.
template <class F>
void holding_lane(dsp::BiquadLanes* lanes, int lane, F f) {
  float s1[dsp::color::Oversampler::SECTIONS], s2[dsp::color::Oversampler::SECTIONS];
  for (int s = 0; s < dsp::color::Oversampler::SECTIONS; ++s) s1[s] = lanes[s].s1[lane], s2[s] = lanes[s].s2[lane];
  f();
  for (int s = 0; s < dsp::color::Oversampler::SECTIONS; ++s) lanes[s].s1[lane] = s1[s], lanes[s].s2[lane] = s2[s];
}

}  // namespace

// Down-samples the shaped sub-samples of run `f`, then mixes and plays its back end.
void Chan::finish(dsp::BiquadLanes* lanes, Frames& f, const float* sub) {
  static constexpr float NONE[RUN * FACTOR] = {};
  float unused[RUN * FACTOR];
  holding_lane(lanes, 0, [&] { dsp::color::up_down_run(lanes, FACTOR, NONE, unused, sub, f.d, f.m); });
  dc_mix(f);
  back(f);
}

// One channel runs its up cascade (lane 0) beside the down cascade (lane 1) of the run before,
// whose sub-samples are shaped by then: the two recursions overlap as a stereo pair's do. Each
// run's output is as the pair's left side gives it.
void Chan::run(std::span<float> io, const Knobs& before, const Knobs& k, const Voicing& v) {
  Frames frames[2] = {Frames{before, k, io.size()}, Frames{before, k, io.size()}};
  if (v.stages < 1) {
    for (size_t at = 0; at < io.size(); at += RUN) {
      frames[0].next(io.data(), at);
      front(frames[0], v);
      back(frames[0]);
    }
    return;
  }
  static constexpr float NONE[RUN * FACTOR] = {};
  float sub[2][RUN * FACTOR], unused[RUN];
  dsp::BiquadLanes lanes[dsp::color::Oversampler::SECTIONS];
  to_lanes(lanes, os_.up_sections, os_.down_sections);
  Frames* prev = nullptr;
  const float* prev_sub = nullptr;
  for (size_t at = 0, r = 0; at < io.size(); at += RUN, r ^= 1) {
    Frames& f = frames[r];
    f.next(io.data(), at);
    front(f, v);
    if (prev && prev->m == f.m) {
      dsp::color::up_down_run(lanes, FACTOR, f.e, sub[r], prev_sub, prev->d, f.m);
      dc_mix(*prev);
      back(*prev);
    } else {
      if (prev) finish(lanes, *prev, prev_sub);
      holding_lane(lanes, 1, [&] { dsp::color::up_down_run(lanes, FACTOR, f.e, sub[r], NONE, unused, f.m); });
    }
    shape_subs(sub[r], f.m * FACTOR, v);
    prev = &f;
    prev_sub = sub[r];
  }
  if (prev) finish(lanes, *prev, prev_sub);
  from_lanes(lanes, os_.up_sections, os_.down_sections);
}

void Chan::run_pair(Chan& l, Chan& r, std::span<float> left, std::span<float> right, const Knobs& before,
                    const Knobs& k, const Voicing& v) {
  Frames fl{before, k, left.size()}, fr{before, k, left.size()};
  float sub_l[RUN * FACTOR], sub_r[RUN * FACTOR];
  dsp::BiquadLanes up[dsp::color::Oversampler::SECTIONS], down[dsp::color::Oversampler::SECTIONS];
  const bool staged = v.stages >= 1;
  if (staged) {
    to_lanes(up, l.os_.up_sections, r.os_.up_sections);
    to_lanes(down, l.os_.down_sections, r.os_.down_sections);
  }
  for (size_t at = 0; at < left.size(); at += RUN) {
    fl.next(left.data(), at);
    fr.next(right.data(), at);
    l.front(fl, v);
    r.front(fr, v);
    if (staged) {
      dsp::color::upsample_run(up, FACTOR, fl.e, fr.e, fl.m, sub_l, sub_r);
      shape_subs_pair(l, r, sub_l, sub_r, fl.m * FACTOR, v);
      dsp::color::downsample_run(down, FACTOR, sub_l, sub_r, fl.m * FACTOR, fl.d, fr.d);
      l.dc_mix(fl);
      r.dc_mix(fr);
    }
    l.back(fl);
    r.back(fr);
  }
  if (staged) {
    from_lanes(up, l.os_.up_sections, r.os_.up_sections);
    from_lanes(down, l.os_.down_sections, r.os_.down_sections);
  }
}

float Chan::tick(const Knobs& k, const Voicing& v, float x) {
  run(std::span(&x, 1), k, k, v);
  return x;
}

void Chan::set_network(std::optional<neural::infer::Runtime> runtime, std::optional<nam::Net> net) {
  runtime_ = std::move(runtime);
  net_ = std::move(net);
}

void Chan::copy_state(const Chan& from) {
  if (runtime_ && from.runtime_) runtime_->copy_state(*from.runtime_);
  if (net_ && from.net_) net_->copy_from(*from.net_);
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
  if (runtime_) runtime_->reset();
  if (net_) net_->reset();
  if (forget) cached_instrument_ = EMPTY;
}

void Chan::flush_tiny() {
  for (dsp::Biquad* b : {&tight_, &push_, &lows_, &bass_, &mid_, &treble_, &presence_}) flush(*b);
}

}  // namespace plenvor::tovrin::rig
