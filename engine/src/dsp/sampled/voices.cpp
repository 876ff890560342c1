#include "dsp/sampled/voices.h"

#include <algorithm>
#include <cmath>

#include "dsp/lanes.h"
#include "dsp/tonnell/pcm_run.h"

namespace plenvor::dsp::sampled {

namespace {

constexpr float END_LEVEL = 0.0001f;
constexpr size_t SPARE_VOICES = 4;
constexpr float SPARE_FADE_SECONDS = 0.005f;

// The outputs of one layer's sample, with their weights and the main sample's loop.
struct Source {
  const Pcm* pcm[2] = {nullptr, nullptr};
  float w[2] = {0.0f, 0.0f};
};

struct LoopView {
  bool on = false;
  double ls = 0.0, le = 0.0, len = 0.0, h = 1.0, fade_from = 0.0;
};

// The four stored values around frame u - 1 .. u + 2 of channel c, interpolated at t exactly as
// Pcm::read interpolates them.
inline float read_inside(const Pcm& pcm, size_t c, size_t u, float t) {
  const int16_t* d = pcm.data.data() + c * pcm.frames + u - 1;
  const float* scales = pcm.scales.data() + c * pcm.blocks;
  const size_t first = (u - 1) / Pcm::BLOCK, last = (u + 2) / Pcm::BLOCK;
  float p0, p1, p2, p3;
  if (first == last) {
    const float s = scales[first];
    p0 = static_cast<float>(d[0]) * s;
    p1 = static_cast<float>(d[1]) * s;
    p2 = static_cast<float>(d[2]) * s;
    p3 = static_cast<float>(d[3]) * s;
  } else {
    p0 = static_cast<float>(d[0]) * scales[(u - 1) / Pcm::BLOCK];
    p1 = static_cast<float>(d[1]) * scales[u / Pcm::BLOCK];
    p2 = static_cast<float>(d[2]) * scales[(u + 1) / Pcm::BLOCK];
    p3 = static_cast<float>(d[3]) * scales[(u + 2) / Pcm::BLOCK];
  }
  return p1 + t * (0.5f * (p2 - p0) + t * (p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3 + t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));
}

// Both channels at `pos` (a mono store gives its one twice). Positions whose four neighbours lie
// inside the data read them directly; the edges go through Pcm::read.
inline void read_pair(const Pcm& pcm, double pos, float& l, float& r) {
  if (pos >= 1.0 && pos + 3.0 < static_cast<double>(pcm.frames) && pcm.chans > 0) {
    const auto u = static_cast<size_t>(pos);
    const auto t = static_cast<float>(pos - static_cast<double>(u));
    l = read_inside(pcm, 0, u, t);
    r = pcm.chans >= 2 ? read_inside(pcm, 1, u, t) : l;
    return;
  }
  l = pcm.read(0, pos);
  r = pcm.chans >= 2 ? pcm.read(1, pos) : l;
}

inline void add_source(const Source& s, const LoopView& loop, double pos, float& sl, float& sr) {
  for (size_t k = 0; k < 2; ++k) {
    if (s.w[k] == 0.0f) continue;
    float l = 0.0f, r = 0.0f;
    read_pair(*s.pcm[k], pos, l, r);
    if (loop.on && pos > loop.fade_from) {
      const auto x = static_cast<float>((pos - loop.fade_from) / loop.h);
      float l2 = 0.0f, r2 = 0.0f;
      read_pair(*s.pcm[k], pos - loop.len, l2, r2);
      l = (1.0f - x) * l + x * l2;
      r = (1.0f - x) * r + x * r2;
    }
    sl += s.w[k] * l;
    sr += s.w[k] * r;
  }
}

// Frames from `pos` on that a voice plays with nothing but the reads and one gain: `still` (no
// fade-in, release, quick fade or glide running) and, at `step`, clear of the loop's crossfade (or
// of the sample's end without a loop), with 2 frames to spare for the running position's rounding.
// 0 when any of it does not hold.
inline size_t steady_frames(bool still, double pos, double step, const LoopView& loop, double last, size_t most) {
  if (!still || !(step > 0.0)) return 0;
  const double frames = ((loop.on ? loop.fade_from : last) - pos) / step - 2.0;
  return frames >= 1.0 ? static_cast<size_t>(std::min(frames, static_cast<double>(most))) : 0;
}

// Adds l * g and r * g to the outputs; returns the loudest |l * g|. Four frames at a time (the
// same products; a maximum does not depend on the order it is taken in).
inline float mix_run(const float* l, const float* r, size_t m, float g, float* left, float* right) {
  Lanes top = splat(0.0f);
  size_t j = 0;
  for (; j + 4 <= m; j += 4) {
    const Lanes out_l = load_lanes(l + j) * g;
    store_lanes(left + j, load_lanes(left + j) + out_l);
    store_lanes(right + j, load_lanes(right + j) + load_lanes(r + j) * g);
    const Lanes a = abs_lanes(out_l);
    top = a > top ? a : top;
  }
  float peak = std::max({top[0], top[1], top[2], top[3]});
  for (; j < m; ++j) {
    const float out_l = l[j] * g;
    left[j] += out_l;
    right[j] += r[j] * g;
    peak = std::max(peak, std::fabs(out_l));
  }
  return peak;
}

// A steady stretch of `frames` frames: the same sums as the frame-by-frame loop with every running
// factor constant (g = amp * env * fade), read a run of positions at a time. Moves `pos` on;
// returns the loudest left output.
float play_steady(const Source* const* sources, size_t count, double& pos, double step, float g, float* left,
                  float* right, size_t frames) {
  float peak = 0.0f;
  for (size_t done = 0; done < frames;) {
    const size_t m = std::min(tonnell::RUN, frames - done);
    double at[tonnell::RUN];
    float sl[tonnell::RUN], sr[tonnell::RUN], l[tonnell::RUN], r[tonnell::RUN];
    pos = tonnell::advance(pos, step, m, at);
    bool first = true;  // the first read starts the sums from 0 (0 + x, as the frame loop adds)
    for (size_t s = 0; s < count; ++s)
      for (size_t k = 0; k < 2; ++k) {
        const float w = sources[s]->w[k];
        if (w == 0.0f) continue;
        tonnell::read_at(*sources[s]->pcm[k], at, m, l, r);
        for (size_t j = 0; j < m; ++j) {
          sl[j] = (first ? 0.0f : sl[j]) + w * l[j];
          sr[j] = (first ? 0.0f : sr[j]) + w * r[j];
        }
        first = false;
      }
    if (first) {
      std::fill_n(sl, m, 0.0f);
      std::fill_n(sr, m, 0.0f);
    }
    peak = std::max(peak, mix_run(sl, sr, m, g, left + done, right + done));
    done += m;
  }
  return peak;
}

LoopView loop_of(const Voice& v, const Smp& a) {
  LoopView loop;
  if ((v.kind == SUSTAIN || v.kind == LEGATO) && a.loop) {
    loop.on = true;
    loop.ls = a.loop->first;
    loop.le = a.loop->second;
    loop.len = loop.le - loop.ls;
    loop.h = std::min(0.25 * loop.len, 512.0);
    loop.fade_from = loop.le - loop.h;
  }
  return loop;
}

Source source_of(const Smp& smp, float layer_gain, std::pair<float, float> weights) {
  Source s;
  const float outs[2] = {weights.first, weights.second};
  for (size_t k = 0; k < 2; ++k) {
    if (!smp.pcm[k]) continue;
    s.pcm[k] = smp.pcm[k].get();
    s.w[k] = layer_gain * smp.gain * outs[k];
  }
  return s;
}

}  // namespace

Voices::Voices() : rr(new uint16_t[RR_COUNTERS]()) {}

void Voices::reset_rr() { std::fill(rr.get(), rr.get() + RR_COUNTERS, uint16_t{0}); }

void Voices::fade(Voice& v, float seconds) const {
  const float r = 1.0f / (seconds * rate);
  if (v.fade_rate == 0.0f || r > v.fade_rate) v.fade_rate = r;
}

void Voices::release(Voice& v, float seconds) const {
  v.released = true;
  v.release = std::exp(std::log(0.001f) / (seconds * rate));
}

void Voices::retire_all(float ms) {
  const float seconds = std::max(ms, 0.5f) / 1000.0f;
  for (Voice& v : voices) {
    if (!v.active) continue;
    v.stopping = true;
    fade(v, seconds);
    v.held = false;
  }
}

uint16_t Voices::next_rr(const load::Layer& layer) {
  const size_t n = layer.smps.size();
  if (n < 2) return 0;
  uint16_t& c = rr[layer.id % RR_COUNTERS];
  const auto index = static_cast<uint16_t>(c % n);
  c = size_t{index} + 1 == n ? uint16_t{0} : static_cast<uint16_t>(index + 1);
  return index;
}

// The voice to take over: released before unreleased, then the lowest level, then the lower slot.
size_t Voices::pick_steal(std::optional<size_t> except, bool skip_fading) const {
  size_t best = VOICES;
  for (size_t i = 0; i < VOICES; ++i) {
    const Voice& v = voices[i];
    if (!v.active || i == except || (skip_fading && v.fade_rate > 0.0f)) continue;
    if (best == VOICES) {
      best = i;
      continue;
    }
    const Voice& b = voices[best];
    if (v.released != b.released ? v.released : v.level < b.level) best = i;
  }
  return best;
}

std::pair<bool, size_t> Voices::start(const Inst& inst, const VoiceStart& s) {
  if (s.art >= inst.arts.size() || s.zone >= inst.arts[s.art].zones.size()) return {false, 0};
  const load::Zone& zone = inst.arts[s.art].zones[s.zone];
  if (zone.layers.empty()) return {false, 0};
  const float v = std::clamp(s.velocity, 1.0f, 127.0f);
  const size_t m = zone.layer_for(static_cast<int>(std::lround(v)));
  float k = 0.0f;
  size_t second = m;
  if (m + 1 < zone.layers.size() && v > zone.layers[m].hi + 0.5f - 6.0f) {
    k = std::clamp((v - (zone.layers[m].hi + 0.5f - 6.0f)) / 12.0f, 0.0f, 1.0f);
    second = m + 1;
  } else if (m > 0 && v < zone.layers[m].lo - 0.5f + 6.0f) {
    k = std::clamp((zone.layers[m].lo - 0.5f + 6.0f - v) / 12.0f, 0.0f, 1.0f);
    second = m - 1;
  }
  const bool two = k > 0.0f;
  const uint16_t rr_a = next_rr(zone.layers[m]);
  const uint16_t rr_b = two ? next_rr(zone.layers[second]) : 0;
  const Smp& main = zone.layers[m].smps[rr_a];
  const double step = main.ratio * std::exp2((int(s.note) - int(zone.root) + s.detune / 100.0) / 12.0);

  size_t free_count = 0;
  size_t slot = VOICES;
  for (size_t i = 0; i < VOICES; ++i)
    if (!voices[i].active) {
      if (slot == VOICES) slot = i;
      ++free_count;
    }
  if (slot == VOICES) slot = pick_steal(std::nullopt, false);
  ++serial;
  if (free_count < SPARE_VOICES)
    if (const size_t spare = pick_steal(slot, true); spare < VOICES) {
      fade(voices[spare], SPARE_FADE_SECONDS);
      voices[spare].held = false;
    }

  Voice& out = voices[slot];
  out = Voice{};
  out.gain_a = two ? std::sqrt(1.0f - k) : 1.0f;
  out.gain_b = two ? std::sqrt(k) : 0.0f;
  const double skip = std::max(s.skip_ms, 0.0f) / 1000.0 * rate;
  out.pos = main.start + std::min(skip, (main.end - main.start) / 2.0);
  out.step = out.target = step;
  out.serial = serial;
  out.layer_a = static_cast<uint16_t>(m);
  out.layer_b = static_cast<uint16_t>(two ? second : 0);
  out.rr_a = rr_a;
  out.rr_b = rr_b;
  out.amp = s.amp;
  const float fade_frames = std::max(s.fade_in_ms, 0.0f) / 1000.0f * rate;
  if (fade_frames >= 1.0f) {
    out.env = 0.0f;
    out.attack = 1.0f / fade_frames;
  }
  out.delay = s.delay;
  out.art = static_cast<uint16_t>(s.art);
  out.zone = static_cast<uint16_t>(s.zone);
  out.layers = two ? 2 : 1;
  out.pitch = s.note;
  out.key = s.key;
  out.string = s.string;
  out.kind = inst.arts[s.art].kind;
  out.active = true;
  out.held = true;
  return {true, slot};
}

void Voices::render(size_t slot, const Inst* inst, std::pair<float, float> weights, float* left, float* right, size_t n) {
  Voice& v = voices[slot];
  const load::Zone* zone = nullptr;
  if (inst && v.art < inst->arts.size() && v.zone < inst->arts[v.art].zones.size()) zone = &inst->arts[v.art].zones[v.zone];
  const bool main_ok = zone && v.layer_a < zone->layers.size() && v.rr_a < zone->layers[v.layer_a].smps.size();
  if (!main_ok) {
    v.active = false;
    v.level = 0.0f;
    return;
  }
  const Smp& a = zone->layers[v.layer_a].smps[v.rr_a];
  const Source sa = source_of(a, v.gain_a, weights);
  Source sb;
  if (v.layers == 2 && v.gain_b > 0.0f && v.layer_b < zone->layers.size() && v.rr_b < zone->layers[v.layer_b].smps.size())
    sb = source_of(zone->layers[v.layer_b].smps[v.rr_b], v.gain_b, weights);
  const bool two = sb.w[0] != 0.0f || sb.w[1] != 0.0f;

  size_t i = 0;
  if (v.delay > 0) {
    const auto d = static_cast<uint32_t>(std::min<size_t>(v.delay, n));
    i = d;
    v.delay -= d;
  }
  const LoopView loop = loop_of(v, a);
  const Source* sources[2] = {&sa, &sb};
  const double last = a.end - 1.0;
  float peak = 0.0f;
  bool ended = false;
  // The running values in locals: the output buffers could alias the voice, which would keep
  // them in memory on every frame.
  double pos = v.pos, step = v.step, glide = v.glide;
  const double target = v.target;
  float env = v.env, attack = v.attack, fade = v.fade;
  const float release = v.release, fade_rate = v.fade_rate, amp = v.amp;
  const bool released = v.released;
  for (; i < n; ++i) {
    const bool still = attack == 0.0f && !released && fade_rate == 0.0f && glide == 1.0;
    if (const size_t steady = steady_frames(still, pos, step, loop, last, n - i)) {
      peak = std::max(peak, play_steady(sources, two ? 2 : 1, pos, step, amp * env * fade, left + i, right + i, steady));
      i += steady - 1;  // the loop's own step moves on to the first frame after the run
      continue;
    }
    if (!loop.on && pos >= last) {
      ended = true;
      break;
    }
    float sl = 0.0f, sr = 0.0f;
    add_source(sa, loop, pos, sl, sr);
    if (two) add_source(sb, loop, pos, sl, sr);
    if (attack > 0.0f) {
      env += attack;
      if (env >= 1.0f) {
        env = 1.0f;
        attack = 0.0f;
      }
    }
    if (released) env *= release;
    if (fade_rate > 0.0f) {
      fade -= fade_rate;
      if (fade <= 0.0f) {
        ended = true;
        break;
      }
    }
    const float g = amp * env * fade;
    const float out_l = sl * g;
    left[i] += out_l;
    right[i] += sr * g;
    pos += step;
    if (loop.on && pos >= loop.le) pos -= loop.len;
    if (glide != 1.0) {
      step *= glide;
      if ((glide > 1.0 && step >= target) || (glide < 1.0 && step <= target)) {
        step = target;
        glide = 1.0;
      }
    }
    peak = std::max(peak, std::fabs(out_l));
    if (released && env < END_LEVEL) {
      ended = true;
      break;
    }
  }
  v.pos = pos;
  v.step = step;
  v.glide = glide;
  v.env = env;
  v.attack = attack;
  v.fade = fade;
  if (ended) {
    v.active = false;
    v.level = 0.0f;
  } else {
    v.level = 0.7f * v.level + 0.3f * peak;
  }
}

}  // namespace plenvor::dsp::sampled
