// Voice rendering: each voice reads its round robins' samples for every mic from the compact
// store, then runs through its filters and envelope into the pad bus of its note.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/lanes.h"
#include "dsp/tonnell/sampler/sampler.h"

namespace plenvor::dsp::tonnell::sampler {

namespace {

constexpr float PI_F = 3.14159265358979f;

struct Svf {
  float a1, a2, a3, k;
  Svf(float g, float damping) : k(damping) {
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  // Returns (band, low) and advances the state pair.
  void run(float x, float& s1, float& s2, float& band, float& low) const {
    const float e = x - s2;
    band = a1 * s1 + a2 * e;
    low = s2 + a2 * s1 + a3 * e;
    s1 = 2.0f * band - s1 + 1e-20f;
    s2 = 2.0f * low - s2 + 1e-20f;
  }
};

}  // namespace

void Tonnell::render(float* left, float* right, size_t offset, size_t n) {
  size_t notes = 0;
  for (const Voice& v : voices_)
    if (v.active && !sounding_[v.note]) {
      sounding_[v.note] = true;
      order_[notes++] = v.note;
    }
  for (size_t i = 0; i < notes; ++i) {
    const uint8_t note = order_[i];
    sounding_[note] = false;
    std::fill_n(scratch_[0].data(), n, 0.0f);
    std::fill_n(scratch_[1].data(), n, 0.0f);
    float loudest = 0.0f;
    for (Voice& v : voices_)
      if (v.active && v.note == note) loudest = std::max(loudest, render_voice(v, pads_[note], n));
    run_chain(note, n);
    float* out[2] = {left + offset, right + offset};
    for (size_t c = 0; c < 2; ++c)
      for (size_t j = 0; j < n; ++j) out[c][j] += scratch_[c][j];
    const PadRt& p = pads_[note];
    if (!raw_mode_ && values_[P_ROOM] > 0.0005f && p.room > 0.0f)
      for (size_t c = 0; c < 2; ++c)
        for (size_t j = 0; j < n; ++j) room_send_[c][offset + j] += p.room * scratch_[c][j];
    pad_level_[note] = std::max(pad_level_[note], loudest * std::min(p.gain, 1.5f));
  }
  if (old_) {
    bool any = false;
    for (const Voice& v : voices_) any = any || (v.active && v.retired);
    if (!any) release_old();
  }
}

namespace {

// Adds one mic's sample, read at the voice's positions, into the voice's raw signal: frame f of
// the store is interpolated as Pcm::read does (Catmull-Rom), both channels of a stereo sample from
// one index and fraction, and the block scales looked up directly away from the sample's ends.
void add_mic(const Pcm& pcm, const double* where, size_t m, bool reverse, double seconds, float wl, float wr,
             float* out_l, float* out_r) {
  const double rate = pcm.rate;
  const bool stereo = pcm.chans >= 2;
  const auto frames = static_cast<int64_t>(pcm.frames);
  const int16_t* d0 = pcm.data.data();
  const int16_t* d1 = stereo ? d0 + pcm.frames : d0;
  const float* s0 = pcm.scales.data();
  const float* s1 = stereo ? s0 + pcm.blocks : s0;
  for (size_t j = 0; j < m; ++j) {
    const double f = reverse ? (seconds - where[j]) * rate - 1.0 : where[j] * rate;
    // Away from the ends f is at least 1, where truncation is the floor (no library call).
    if (!(f >= 1.0 && f < static_cast<double>(frames - 2))) {
      const float a = pcm.read(0, f);
      out_l[j] += wl * a;
      out_r[j] += wr * (stereo ? pcm.read(1, f) : a);
      continue;
    }
    const auto i = static_cast<int64_t>(f);
    const auto t = static_cast<float>(f - static_cast<double>(i));
    const auto b0 = static_cast<size_t>(i - 1) / Pcm::BLOCK, b3 = static_cast<size_t>(i + 2) / Pcm::BLOCK;
    auto tap = [&](const int16_t* d, const float* sc, float& p0, float& p1, float& p2, float& p3) {
      if (b0 == b3) {
        const float k = sc[b0];
        p0 = d[i - 1] * k, p1 = d[i] * k, p2 = d[i + 1] * k, p3 = d[i + 2] * k;
      } else {
        p0 = d[i - 1] * sc[static_cast<size_t>(i - 1) / Pcm::BLOCK];
        p1 = d[i] * sc[static_cast<size_t>(i) / Pcm::BLOCK];
        p2 = d[i + 1] * sc[static_cast<size_t>(i + 1) / Pcm::BLOCK];
        p3 = d[i + 2] * sc[b3];
      }
    };
    auto curve = [t](float p0, float p1, float p2, float p3) {
      return p1 + t * (0.5f * (p2 - p0) +
                       t * (p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3 + t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));
    };
    float p0, p1, p2, p3;
    tap(d0, s0, p0, p1, p2, p3);
    const float a = curve(p0, p1, p2, p3);
    float b = a;
    if (stereo) {
      tap(d1, s1, p0, p1, p2, p3);
      b = curve(p0, p1, p2, p3);
    }
    out_l[j] += wl * a;
    out_r[j] += wr * b;
  }
}

// Four stored values as floats.
Lanes stored_lanes(const int16_t* p) {
  using Shorts = int16_t __attribute__((vector_size(8)));
  Shorts v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_convertvector(v, Lanes);
}

// The frame a voice reads first when it plays its sample forward at the sample's own rate (one
// stored frame per output frame) from a whole frame, or -1. The voice's position in seconds gathers
// rounding as it advances; within a thousandth of a frame of a whole one it is taken as that frame.
int64_t whole_start(const Pcm& pcm, double pos, double step, bool reverse) {
  const double rate = pcm.rate;
  if (reverse || std::fabs(step * rate - 1.0) > 1e-9) return -1;
  const double f = pos * rate;
  if (!(f >= 0.0 && f < 9.0e15)) return -1;
  const double nearest = std::nearbyint(f);
  return std::fabs(f - nearest) <= 1e-3 ? static_cast<int64_t>(nearest) : -1;
}

// Adds one mic's frames [first, first + m) into the voice's raw signal: at whole frames the
// interpolation is the stored value itself, so this reads each frame once, in runs that share one
// block scale. Frames past the end read 0, as Pcm::read does.
void add_mic_frames(const Pcm& pcm, int64_t first, size_t m, float wl, float wr, float* out_l, float* out_r) {
  const bool stereo = pcm.chans >= 2;
  const int16_t* d0 = pcm.data.data();
  const int16_t* d1 = stereo ? d0 + pcm.frames : d0;
  const float* s0 = pcm.scales.data();
  const float* s1 = stereo ? s0 + pcm.blocks : s0;
  const auto frames = static_cast<int64_t>(pcm.frames);
  const size_t end = first >= frames ? 0 : static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(m), frames - first));
  for (size_t j = 0; j < end;) {
    const auto i = static_cast<size_t>(first) + j;
    const size_t b = i / Pcm::BLOCK;
    const size_t stop = std::min(end, j + (Pcm::BLOCK - i % Pcm::BLOCK));
    const float kl = s0[b], kr = s1[b];
    const int16_t* l = d0 + i - j;
    const int16_t* r = d1 + i - j;
    // Four frames at a time, then the rest one by one (the same arithmetic either way).
    for (; j + 4 <= stop; j += 4) {
      const Lanes a = stored_lanes(l + j) * splat(kl);
      const Lanes b = stereo ? stored_lanes(r + j) * splat(kr) : a;
      store_lanes(out_l + j, load_lanes(out_l + j) + splat(wl) * a);
      store_lanes(out_r + j, load_lanes(out_r + j) + splat(wr) * b);
    }
    for (; j < stop; ++j) {
      const float a = static_cast<float>(l[j]) * kl;
      out_l[j] += wl * a;
      out_r[j] += wr * (stereo ? static_cast<float>(r[j]) * kr : a);
    }
  }
}

}  // namespace

void Tonnell::gather_raw(const Voice& v, const kit::Kit& k, const PadRt& p, size_t m) {
  float* out_l = raw_[0].data();
  float* out_r = raw_[1].data();
  std::fill_n(out_l, m, 0.0f);
  std::fill_n(out_r, m, 0.0f);
  const kit::Pad& pad = k.pads[v.pad];
  for (size_t l = 0; l < v.layer_count; ++l) {
    const size_t layer = l == 0 ? v.layer_a : v.layer_b;
    const size_t rr_index = l == 0 ? v.rr_a : v.rr_b;
    if (layer >= pad.layers.size() || rr_index >= pad.layers[layer].rrs.size()) continue;
    const kit::Rr& rr = pad.layers[layer].rrs[rr_index];
    const float g = (l == 0 ? v.xfade_a : v.xfade_b) * rr.gain;
    const size_t mics = std::min(rr.pcms.size(), MAX_MIC_GAINS);
    for (size_t mi = 0; mi < mics; ++mi) {
      const Pcm* pcm = rr.pcms[mi].get();
      const auto [gl, gr] = mic_gains_[mi];
      if (!pcm || pcm->chans == 0 || (gl == 0.0f && gr == 0.0f)) continue;
      const int64_t first = m > 0 ? whole_start(*pcm, where_[0], v.step, p.reverse) : -1;
      if (first >= 0)
        add_mic_frames(*pcm, first, m, gl * g, gr * g, out_l, out_r);
      else
        add_mic(*pcm, where_.data(), m, p.reverse, rr.seconds, gl * g, gr * g, out_l, out_r);
    }
  }
}

float Tonnell::render_voice(Voice& v, const PadRt& p, size_t n) {
  const kit::Slot::Holder* holder = v.retired ? old_ : current_;
  const kit::Kit* k = holder ? holder->kit.get() : nullptr;
  if (!k || v.pad >= k->pads.size()) {
    v.active = false;
    return 0.0f;
  }
  size_t i = std::min<size_t>(v.delay, n);
  v.delay -= static_cast<uint32_t>(i);
  const size_t m = n - i;
  size_t avail = 0;
  for (double pos = v.pos; avail < m && pos < v.length; pos += v.step) where_[avail++] = pos;
  gather_raw(v, *k, p, avail);

  const float gain = p.mute || (any_solo_ && !p.solo) ? 0.0f : p.gain;
  const float target_l = p.pan_l * gain, target_r = p.pan_r * gain;
  const float lp_t = std::tan(PI_F * std::min(p.lowpass_hz, 0.45f * rate_) / rate_);
  const float hp_t = std::tan(PI_F * std::min(p.highpass_hz, 0.45f * rate_) / rate_);
  const bool lp_on = p.lowpass_hz < 19990.0f || v.lp_g < 0.999f * std::tan(PI_F * std::min(0.45f * rate_, 19990.0f) / rate_);
  const bool hp_on = p.highpass_hz > 20.5f || v.hp_g > std::tan(PI_F * 20.5f / rate_);
  const auto attack = static_cast<uint32_t>(rate_ * std::max(p.attack_s, p.start_s > 0.0 ? 0.001f : 0.0f));
  const auto hold = static_cast<uint32_t>(rate_ * p.hold_s);
  const bool decay_off = std::isinf(p.decay_s);
  const float decay = decay_off ? 1.0f : std::exp(-6.9078f / (rate_ * std::max(p.decay_s, 0.005f)));
  const float release = std::exp(-6.9078f / (rate_ * std::max(p.release_s, 0.005f)));
  const float a = 1.0f - std::exp(-1.0f / (0.004f * rate_));
  float* bus_l = scratch_[0].data() + i;
  float* bus_r = scratch_[1].data() + i;
  float loudest = 0.0f;
  auto& s = v.filter_state;
  for (size_t j = 0; j < avail; ++j) {
    float l = raw_[0][j], r = raw_[1][j];
    if (lp_on || hp_on) {
      v.lp_g += (lp_t - v.lp_g) * 0.002f;
      v.hp_g += (hp_t - v.hp_g) * 0.002f;
      float band, low;
      if (hp_on) {
        const Svf f(v.hp_g, p.damping);
        f.run(l, s[2], s[3], band, low);
        l = l - f.k * band - low;
        f.run(r, s[6], s[7], band, low);
        r = r - f.k * band - low;
      }
      if (lp_on) {
        const Svf f(v.lp_g, p.damping);
        f.run(l, s[0], s[1], band, l);
        f.run(r, s[4], s[5], band, r);
      }
    }
    bool entered_decay = false;
    switch (v.stage) {
      case 0:
        if (attack == 0 || v.counter >= attack) {
          v.env = 1.0f;
          v.counter = 0;
          v.stage = 1;
        } else {
          v.env = static_cast<float>(v.counter) / static_cast<float>(attack);
          ++v.counter;
        }
        break;
      case 1:
        v.env = 1.0f;
        if (v.counter < hold || decay_off) {
          ++v.counter;
        } else {
          v.stage = 2;
          v.counter = 0;
          entered_decay = true;
        }
        break;
      case 2: v.env *= decay; break;
      default: v.env *= release; break;
    }
    if (v.fade_rate > 0.0f) {
      v.fade -= v.fade_rate;
      if (v.fade <= 0.0f) {
        v.active = false;
        return loudest;
      }
    }
    v.gain_l += (target_l - v.gain_l) * a;
    v.gain_r += (target_r - v.gain_r) * a;
    const float amp = v.env * v.fade * v.vel_gain;
    loudest = std::max(loudest, amp);
    bus_l[j] += l * amp * v.gain_l;
    bus_r[j] += r * amp * v.gain_r;
    v.pos += v.step;
    if ((v.stage >= 2 || entered_decay) && v.env < 0.0001f) {
      v.active = false;
      return loudest;
    }
  }
  if (avail < m) v.active = false;  // the samples ended
  return loudest;
}

}  // namespace plenvor::dsp::tonnell::sampler
