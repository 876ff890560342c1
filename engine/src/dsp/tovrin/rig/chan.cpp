#include "dsp/tovrin/rig/chan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "dsp/lanes.h"
#include "dsp/run_math.h"

namespace plenvor::tovrin::rig {
namespace {

using dsp::FilterKind;
using dsp::Lanes;
using dsp::splat;

// The stage curve of four values given their tanh: the smooth saturator blended with the cubic
// clipper that reaches its ceiling of 1 at |u| = 1.25.
Lanes shape(Lanes u, Lanes tanh_u, float hard) {
  Lanes v = u * 0.8f;
  v = v > 1.0f ? splat(1.0f) : v;
  v = v < -1.0f ? splat(-1.0f) : v;
  const Lanes clip = 1.5f * v - 0.5f * v * v * v;
  return (1.0f - hard) * tanh_u + hard * clip;
}

// Most sub-samples a run holds: the tanh calls below pad it to whole vectors of eight.
constexpr size_t SUBS = Chan::RUN * Chan::FACTOR;

// x = tanh(x) over `count` values (a multiple of four, at most SUBS) in one call, padded with zeros
// to whole vectors of eight so that every value takes the same vector path whatever the run's
// length (eight lanes at a time where the processor has AVX2).
void tanh_padded(float* x, size_t count) {
  const size_t whole = (count + 7) & ~size_t{7};
  std::fill(x + count, x + whole, 0.0f);
  dsp::tanh_run({x, whole});
}

// The soft limit over `count` sub-samples in place: tanh(power x) / power.
void soft_limit(float* sub, size_t count, float power) {
  alignas(32) float t[SUBS + 8];
  for (size_t k = 0; k < count; k += 4) dsp::store_lanes(t + k, power * dsp::load_lanes(sub + k));
  tanh_padded(t, count);
  for (size_t k = 0; k < count; k += 4) dsp::store_lanes(sub + k, dsp::load_lanes(t + k) / power);
}

// Whether a section gives its input back exactly as it stands: unit coefficients (a peak or shelf
// at 0 dB) and no state left, which then stays zero.
bool passes(const dsp::Biquad& b) {
  return b.b0 == 1.0f && b.b1 == b.a1 && b.b2 == b.a2 && b.s1 == 0.0f && b.s2 == 0.0f;
}

void flush(dsp::Biquad& b) {
  if (std::fabs(b.s1) < 1e-20f && std::fabs(b.s2) < 1e-20f) b.s1 = b.s2 = 0.0f;
}

}  // namespace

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
    alignas(32) float t[8] = {v.bias[i], v.bias[i], v.bias[i], v.bias[i]};
    tanh_padded(t, 4);
    stage_offset_[i] = shape(splat(v.bias[i]), splat(t[0]), v.hard[i])[0];
  }
  const float r = static_cast<float>(FACTOR) * rate_;
  const float two_pi = 2.0f * std::numbers::pi_v<float>;
  couple_k_ = 1.0f - std::exp(-two_pi * v.couple_hz / r);
  top_k_ = 1.0f - std::exp(-two_pi * std::min(v.top_hz, 0.45f * rate_) / r);
  attack_k_ = 1.0f - std::exp(-1.0f / (0.002f * r));
  release_k_ = 1.0f - std::exp(-1.0f / (0.15f * r));
  couple_keep_ = 1.0f - couple_k_;
  top_keep_ = 1.0f - top_k_;
  attack_keep_ = 1.0f - attack_k_;
  release_keep_ = 1.0f - release_k_;
  cached_ = k;
  cached_instrument_ = which;
}

// One stage over `count` sub-samples in place: shape(bias + gain u) - shape(bias).
void Chan::stage(float* sub, size_t count, int i, const Voicing& v) const {
  const float gain = stage_gain_[i], bias = v.bias[i], hard = v.hard[i], offset = stage_offset_[i];
  alignas(32) float t[SUBS + 8];
  for (size_t k = 0; k < count; k += 4) dsp::store_lanes(t + k, bias + gain * dsp::load_lanes(sub + k));
  tanh_padded(t, count);
  for (size_t k = 0; k < count; k += 4) {
    const Lanes u = bias + gain * dsp::load_lanes(sub + k);
    dsp::store_lanes(sub + k, shape(u, dsp::load_lanes(t + k), hard) - offset);
  }
}

// The sag of both sides in one pass: two independent envelopes, so their steps overlap. The
// envelopes run in locals, out of reach of the stores into the sub-samples.
void Chan::sag_pass_pair(Chan& l, Chan& r, float* sub_l, float* sub_r, size_t count) {
  const float depth_l = 1.6f * l.cached_.sag, depth_r = 1.6f * r.cached_.sag;
  float env_l = l.sag_env_, env_r = r.sag_env_, gain_l = l.sag_gain_, gain_r = r.sag_gain_;
  for (size_t k = 0; k < count; ++k) {
    const float al = std::fabs(sub_l[k]), ar = std::fabs(sub_r[k]);
    env_l = l.sag_step(env_l, al);
    env_r = r.sag_step(env_r, ar);
    const float gl = 1.0f / (1.0f + depth_l * env_l), gr = 1.0f / (1.0f + depth_r * env_r);
    sub_l[k] *= gl;
    sub_r[k] *= gr;
    if (k % FACTOR == 0) gain_l = gl, gain_r = gr;
  }
  l.sag_env_ = env_l, r.sag_env_ = env_r, l.sag_gain_ = gain_l, r.sag_gain_ = gain_r;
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
    // In locals, so the stores into the sub-samples cannot send the recursions through memory.
    float t_l = tl, q_l = ql, t_r = tr, q_r = qr;
    for (size_t k = 0; k < count; ++k) {
      t_l = l.couple_step(t_l, sub_l[k]);
      t_r = r.couple_step(t_r, sub_r[k]);
      q_l = l.top_step(q_l, sub_l[k], t_l);
      q_r = r.top_step(q_r, sub_r[k], t_r);
      sub_l[k] = q_l;
      sub_r[k] = q_r;
    }
    tl = t_l, ql = q_l, tr = t_r, qr = q_r;
    l.stage(sub_l, count, s, v);
    r.stage(sub_r, count, s, v);
  }
  sag_pass_pair(l, r, sub_l, sub_r, count);
  if (v.power > 0.0f) {
    soft_limit(sub_l, count, v.power);
    soft_limit(sub_r, count, v.power);
  }
}

// One pass of the serial loops of up to three runs, each a later stage of its own run (null: none
// this pass): coupling 1, coupling 2, the sag. Each loop is the one the stage runs alone; side by
// side their recursions overlap.
void Chan::serial_pass(float* c1, size_t n1, float* c2, size_t n2, float* sag, size_t n3) {
  const float depth = 1.6f * cached_.sag;
  const size_t n = std::max({n1, n2, n3});
  // The states in locals, out of reach of the stores into the runs.
  float t1 = t1_, q1 = q1_, t2 = t2_, q2 = q2_, env = sag_env_, sag_gain = sag_gain_;
  for (size_t k = 0; k < n; ++k) {
    if (k < n1) {
      t1 = couple_step(t1, c1[k]);
      q1 = top_step(q1, c1[k], t1);
      c1[k] = q1;
    }
    if (k < n2) {
      t2 = couple_step(t2, c2[k]);
      q2 = top_step(q2, c2[k], t2);
      c2[k] = q2;
    }
    if (k < n3) {
      // The supply sag: an envelope of |y| divides y.
      env = sag_step(env, std::fabs(sag[k]));
      const float gain = 1.0f / (1.0f + depth * env);
      sag[k] *= gain;
      if (k % FACTOR == 0) sag_gain = gain;
    }
  }
  t1_ = t1, q1_ = q1, t2_ = t2, q2_ = q2, sag_env_ = env, sag_gain_ = sag_gain;
}

// Input gain, tight and push into e; with stages, the clean lows into `lows` and the drive peak.
// The sections run on local copies: the stores into the runs could otherwise reach their states,
// which would then go through memory on every frame.
void Chan::front(Frames& f, const Voicing& v) {
  dsp::Biquad tight = tight_, push = push_, lows = lows_;
  const Frames::Ramp input = f.ramp(f.before.input, f.knobs.input);
  for (size_t i = 0; i < f.m; ++i) {
    f.a[i] = f.x[i] * input.at(static_cast<int>(i));
    f.e[i] = push.tick(tight.tick(f.a[i]));
  }
  tight_ = tight, push_ = push;
  if (v.stages < 1) return;
  for (size_t i = 0; i < f.m; ++i) f.lows[i] = lows.tick(f.e[i]);
  lows_ = lows;
  note_drive(f);
}

// Both sides' sections in lanes 0 and 1 of one vector each: the same arithmetic per side.
void Chan::front_pair(Chan& l, Chan& r, Frames& fl, Frames& fr, const Voicing& v) {
  dsp::BiquadLanes tight = dsp::paired(l.tight_, r.tight_), push = dsp::paired(l.push_, r.push_);
  const Frames::Ramp input = fl.ramp(fl.before.input, fl.knobs.input);
  for (size_t i = 0; i < fl.m; ++i) {
    const float g = input.at(static_cast<int>(i));
    const Lanes a{fl.x[i] * g, fr.x[i] * g, 0.0f, 0.0f};
    const Lanes e = push.tick(tight.tick(a));
    fl.a[i] = a[0], fr.a[i] = a[1];
    fl.e[i] = e[0], fr.e[i] = e[1];
  }
  dsp::unpair(tight, l.tight_, r.tight_);
  dsp::unpair(push, l.push_, r.push_);
  if (v.stages < 1) return;
  dsp::BiquadLanes lows = dsp::paired(l.lows_, r.lows_);
  for (size_t i = 0; i < fl.m; ++i) {
    const Lanes o = lows.tick(Lanes{fl.e[i], fr.e[i], 0.0f, 0.0f});
    fl.lows[i] = o[0], fr.lows[i] = o[1];
  }
  dsp::unpair(lows, l.lows_, r.lows_);
  l.note_drive(fl);
  r.note_drive(fr);
}

void Chan::note_drive(const Frames& f) {
  for (size_t i = 0; i < f.m; ++i) drive_peak_ = std::max(drive_peak_, std::fabs(f.e[i] * stage_gain_[0]));
}

// The DC blocker on the down-sampled stage output, and the clean lows mixed back.
void Chan::dc_mix(Frames& f) {
  float dc_x = dc_x_, dc_y = dc_y_;
  const float clean = 3.0f * f.knobs.low_clean;
  for (size_t i = 0; i < f.m; ++i) {
    const float o = f.d[i];
    const float y = o - dc_x + 0.9975f * dc_y;
    dc_x = o;
    dc_y = y + 1e-20f;
    f.e[i] = 0.5f * y + clean * f.lows[i];
  }
  dc_x_ = dc_x, dc_y_ = dc_y;
}

namespace {

float audible(float x) { return x < 1e-18f && x > -1e-18f ? 0.0f : x; }

}  // namespace

// The network stage: a capture network or a solo learned one replaces the driven signal; a
// correcting learned network adds to the voicing's output from the input and that output.
void Chan::network(Frames& f) {
  const float drive = f.knobs.drive;
  if (net_) {
    // Four frames at a time: the peak is a maximum, exact in any order (a NaN is passed over
    // either way), and in locals, out of reach of the stores into e.
    Lanes peaks = splat(drive_peak_);
    size_t i = 0;
    for (; i + 4 <= f.m; i += 4) {
      const Lanes h = dsp::load_lanes(f.e + i) * drive;
      const Lanes a = dsp::abs_lanes(h);
      peaks = peaks < a ? a : peaks;
      dsp::store_lanes(f.e + i, (h < 1e-18f) & (h > -1e-18f) ? splat(0.0f) : h);
    }
    float peak = std::max({peaks[0], peaks[1], peaks[2], peaks[3]});
    for (; i < f.m; ++i) {
      const float h = f.e[i] * drive;
      peak = std::max(peak, std::fabs(h));
      f.e[i] = audible(h);
    }
    drive_peak_ = peak;
    net_->run(std::span(f.e, f.m));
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
  if (!tone_flat()) {
    dsp::Biquad bass = bass_, mid = mid_, treble = treble_, presence = presence_;
    for (size_t i = 0; i < f.m; ++i) f.e[i] = presence.tick(treble.tick(mid.tick(bass.tick(f.e[i]))));
    bass_ = bass, mid_ = mid, treble_ = treble, presence_ = presence;
  }
  cab_level(f);
}

void Chan::back_pair(Chan& l, Chan& r, Frames& fl, Frames& fr) {
  if (l.runtime_ || l.net_) l.network(fl);
  if (r.runtime_ || r.net_) r.network(fr);
  if (!l.tone_flat() || !r.tone_flat()) {
    dsp::BiquadLanes bass = dsp::paired(l.bass_, r.bass_), mid = dsp::paired(l.mid_, r.mid_);
    dsp::BiquadLanes treble = dsp::paired(l.treble_, r.treble_), presence = dsp::paired(l.presence_, r.presence_);
    for (size_t i = 0; i < fl.m; ++i) {
      const Lanes o = presence.tick(treble.tick(mid.tick(bass.tick(Lanes{fl.e[i], fr.e[i], 0.0f, 0.0f}))));
      fl.e[i] = o[0], fr.e[i] = o[1];
    }
    dsp::unpair(bass, l.bass_, r.bass_), dsp::unpair(mid, l.mid_, r.mid_);
    dsp::unpair(treble, l.treble_, r.treble_), dsp::unpair(presence, l.presence_, r.presence_);
  }
  l.cab_level(fl);
  r.cab_level(fr);
}

// The cabinet FIR blended with the dry signal, and the level, written back into x.
void Chan::cab_level(Frames& f) {
  // The history is written even while the blend is off, so raising it continues without a gap.
  const bool dry = f.before.cab <= 0.0005f && f.knobs.cab <= 0.0005f;
  fir_.run(f.e, dry ? nullptr : f.d, f.m);
  // The ramps and the run's places in locals, which the writes to x cannot reach, so the loops run
  // in vectors.
  const Frames::Ramp cab = f.ramp(f.before.cab, f.knobs.cab), level = f.ramp(f.before.level, f.knobs.level);
  const float* e = f.e;
  const float* d = f.d;
  float* x = f.x;
  const int m = static_cast<int>(f.m);
  if (dry) {
    for (int i = 0; i < m; ++i) x[i] = e[i] * level.at(i);
    return;
  }
  for (int i = 0; i < m; ++i) {
    const float blend = cab.at(i);
    const float g = blend > 0.0005f ? blend * d[i] + (1.0f - blend) * e[i] : e[i];
    x[i] = g * level.at(i);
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

// The up cascade (lane 0) on run `up`'s input beside the down cascade (lane 1) on run `down`'s
// shaped sub-samples; either may be absent, and runs of different lengths go one at a time.
void Chan::up_down(dsp::BiquadLanes* lanes, Frames* up, float* up_sub, Frames* down, const float* down_sub) {
  static constexpr float NONE[RUN * FACTOR] = {};
  float unused[RUN * FACTOR];
  if (up && down && up->m == down->m) {
    dsp::color::up_down_run(lanes, FACTOR, up->e, up_sub, down_sub, down->d, up->m);
    return;
  }
  if (down) holding_lane(lanes, 0, [&] { dsp::color::up_down_run(lanes, FACTOR, NONE, unused, down_sub, down->d, down->m); });
  if (up) holding_lane(lanes, 1, [&] { dsp::color::up_down_run(lanes, FACTOR, up->e, up_sub, NONE, unused, up->m); });
}

// One channel in a pipeline over its runs: pass r up-samples run r beside the down-sampling of
// run r - s (s the number of stages), whose sub-samples are shaped by then, and runs stage p + 1
// of run r - p: the serial loops of up to three runs overlap as a stereo pair's two sides do.
// Each run's output is as the pair's left side gives it.
void Chan::run(std::span<float> io, const Knobs& before, const Knobs& k, const Voicing& v) {
  const Frames blank{before, k, io.size()};
  Frames frames[4] = {blank, blank, blank, blank};
  if (v.stages < 1) {
    for (size_t at = 0; at < io.size(); at += RUN) {
      frames[0].next(io.data(), at);
      front(frames[0], v);
      back(frames[0]);
    }
    return;
  }
  const size_t depth = static_cast<size_t>(std::min(v.stages, 3)), runs = (io.size() + RUN - 1) / RUN;
  float sub[4][RUN * FACTOR];
  dsp::BiquadLanes lanes[dsp::color::Oversampler::SECTIONS];
  to_lanes(lanes, os_.up_sections, os_.down_sections);
  for (size_t r = 0; r < runs + depth; ++r) {
    Frames* up = r < runs ? &frames[r % 4] : nullptr;
    Frames* down = r >= depth ? &frames[(r - depth) % 4] : nullptr;
    if (up) {
      up->next(io.data(), r * RUN);
      front(*up, v);
    }
    up_down(lanes, up, sub[r % 4], down, down ? sub[(r - depth) % 4] : nullptr);
    if (down) {
      dc_mix(*down);
      back(*down);
    }
    if (up) stage(sub[r % 4], up->m * FACTOR, 0, v);
    shape_phases(sub, frames, r, runs, depth, v);
  }
  from_lanes(lanes, os_.up_sections, os_.down_sections);
}

// Pass r's stages: phase p (coupling p + 1 and stage p + 1, or last the sag and the soft limit)
// on run r - p, for the runs that exist.
void Chan::shape_phases(float (*sub)[RUN * FACTOR], const Frames* frames, size_t r, size_t runs, size_t depth,
                        const Voicing& v) {
  float* at[3] = {};
  size_t count[3] = {};
  for (size_t p = 0; p < depth; ++p)
    if (r >= p && r - p < runs) {
      at[p] = sub[(r - p) % 4];
      count[p] = frames[(r - p) % 4].m * FACTOR;
    }
  const size_t last = depth - 1;
  serial_pass(last >= 1 ? at[0] : nullptr, last >= 1 ? count[0] : 0, last >= 2 ? at[1] : nullptr,
              last >= 2 ? count[1] : 0, at[last], count[last]);
  for (size_t p = 0; p < last; ++p)
    if (at[p]) stage(at[p], count[p], static_cast<int>(p) + 1, v);
  if (at[last] && v.power > 0.0f) soft_limit(at[last], count[last], v.power);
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
    front_pair(l, r, fl, fr, v);
    if (staged) {
      dsp::color::upsample_run(up, FACTOR, fl.e, fr.e, fl.m, sub_l, sub_r);
      shape_subs_pair(l, r, sub_l, sub_r, fl.m * FACTOR, v);
      dsp::color::downsample_run(down, FACTOR, sub_l, sub_r, fl.m * FACTOR, fl.d, fr.d);
      l.dc_mix(fl);
      r.dc_mix(fr);
    }
    back_pair(l, r, fl, fr);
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
  fir_.copy_state(from.fir_);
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

bool Chan::tone_flat() const { return passes(bass_) && passes(mid_) && passes(treble_) && passes(presence_); }

void Chan::flush_tiny() {
  for (dsp::Biquad* b : {&tight_, &push_, &lows_, &bass_, &mid_, &treble_, &presence_}) flush(*b);
}

}  // namespace plenvor::tovrin::rig
