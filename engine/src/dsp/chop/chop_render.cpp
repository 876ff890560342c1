// One slicer voice over a stretch of frames: envelope, de-click fades, loop and stutter, the read
// from the recording, and its place in the mix.
#include <algorithm>
#include <cmath>

#include "dsp/chop/chop.h"
#include "dsp/lanes.h"
#include "dsp/tonnell/pcm_run.h"

namespace plenvor::dsp::chop {
namespace {

// Catmull-Rom through four stored values, as Pcm::read interpolates.
inline float catmull_rom(float p0, float p1, float p2, float p3, float t) {
  return p1 + t * (0.5f * (p2 - p0) + t * (p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3 + t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));
}

// Both channels at `pos`, exactly as Pcm::read gives them; where the four frames around `pos` lie
// inside one 256-frame block (almost always) the block's scale is fetched once per channel.
inline void read_frame(const tonnell::Pcm& pcm, double pos, bool stereo, float& l, float& r) {
  const double whole = std::floor(pos);
  if (whole >= 1.0 && whole + 2.0 < static_cast<double>(pcm.frames)) {
    const auto i = static_cast<size_t>(whole);
    const size_t block = (i - 1) / tonnell::Pcm::BLOCK;
    if (block == (i + 2) / tonnell::Pcm::BLOCK) {
      const auto t = static_cast<float>(pos - whole);
      const int16_t* d = pcm.data.data() + i - 1;
      const float s = pcm.scales[block];
      l = catmull_rom(d[0] * s, d[1] * s, d[2] * s, d[3] * s, t);
      if (!stereo) {
        r = l;
        return;
      }
      const int16_t* e = d + pcm.frames;
      const float u = pcm.scales[pcm.blocks + block];
      r = catmull_rom(e[0] * u, e[1] * u, e[2] * u, e[3] * u, t);
      return;
    }
  }
  l = pcm.read(0, pos);
  r = stereo ? pcm.read(1, pos) : l;
}

// Frames from here on that a voice can play with nothing but the read: fully in, not fading, no
// stutter, no glide, and at least 2 frames clear of both edge fades (monotone in the position, so
// checked at the first frame; the margin covers the rounding of the running position). 0 when
// any of it does not hold.
inline size_t steady_frames(const Voice& v, double elapsed, double remaining, double in_len, double out_len) {
  if (v.state != PLAYING || v.env != 1.0f || !(v.fade >= 1.0f) || v.rate != v.target) return 0;
  if ((v.period > 0.0 && v.held) || !(elapsed >= in_len + 2.0) || !(remaining > out_len + 2.0)) return 0;
  return static_cast<size_t>(remaining - out_len - 2.0);
}

// Adds a steady run to the mix (g * x * pan, as every frame is mixed); returns its loudest
// g * |x| over both channels. Four frames at a time (the same products; a maximum does not depend
// on the order it is taken in).
inline float mix_run(const float* l, const float* r, size_t m, float g, float pan_l, float pan_r, float* out_l,
                     float* out_r) {
  Lanes top = splat(0.0f);
  size_t k = 0;
  for (; k + 4 <= m; k += 4) {
    const Lanes a = load_lanes(l + k), b = load_lanes(r + k);
    store_lanes(out_l + k, load_lanes(out_l + k) + g * a * pan_l);
    store_lanes(out_r + k, load_lanes(out_r + k) + g * b * pan_r);
    const Lanes x = abs_lanes(a), y = abs_lanes(b);
    const Lanes louder = g * (x < y ? y : x);
    top = louder > top ? louder : top;
  }
  float level = std::max({top[0], top[1], top[2], top[3]});
  for (; k < m; ++k) {
    out_l[k] += g * l[k] * pan_l;
    out_r[k] += g * r[k] * pan_r;
    level = std::max(level, g * std::max(std::fabs(l[k]), std::fabs(r[k])));
  }
  return level;
}

}  // namespace

Shape Chop::shape() const {
  const double sr = sample_rate_;
  Shape s;
  s.attack_step = static_cast<float>(1.0 / std::max(sr * v_[CHOP_ATTACK] / 1000.0, 1.0));
  s.release = static_cast<float>(std::exp(-6.9 / std::max(sr * v_[CHOP_RELEASE] / 1000.0, 1.0)));
  const double glide_ms = v_[CHOP_GLIDE];
  s.glide = glide_ms > 0.5;
  s.glide_factor = s.glide ? std::exp(-1.0 / (glide_ms / 1000.0 * sr * 0.25)) : 0.0;
  s.fade_step = static_cast<float>(1.0 / (0.004 * sr));
  s.in_len = 0.0015 * sr;
  s.out_len = 0.004 * sr;
  s.inv_in = 1.0 / s.in_len;
  s.inv_out = 1.0 / s.out_len;
  s.loop = choice(CHOP_PLAY, 2) == 2;
  return s;
}

void Chop::render_voice(Voice& v, const Shape& s, size_t from, size_t to) {
  const float attack_step = s.attack_step, release = s.release, fade_step = s.fade_step;
  const bool glide = s.glide, loop = s.loop;
  const double glide_factor = s.glide_factor, in_len = s.in_len, out_len = s.out_len, inv_in = s.inv_in,
               inv_out = s.inv_out;
  const Entry& e = table_[std::min<size_t>(v.slice, count_ - 1)];
  const bool back = backwards(e);
  const double restart = back ? e.end - 1.0 : e.start;
  const tonnell::Pcm& pcm = source_->source->pcm;
  const bool stereo = pcm.chans > 1;
  const float slice_gain = e.gain;
  float* out_l = work_l_.data();
  float* out_r = work_r_.data();
  float level = 0.0f;
  double inv_rate = 1.0 / v.rate;
  for (size_t i = from; i < to; ++i) {
    if (v.state == PLAYING) {
      v.env = std::min(v.env + attack_step, 1.0f);
    } else {
      v.env *= release;
      if (v.env < 0.0001f) {
        v.state = FREE;
        break;
      }
    }
    if (v.fade < 1.0f) {
      v.fade -= fade_step;
      if (v.fade <= 0.0f) {
        v.state = FREE;
        break;
      }
    }
    const double remaining = (back ? v.pos - e.start : e.end - v.pos) * inv_rate;
    if (!(remaining > 0.0)) {
      if (loop && v.held) {
        v.pos = restart;
        continue;
      }
      v.state = FREE;
      break;
    }
    const double elapsed = (back ? (e.end - 1.0) - v.pos : v.pos - e.start) * inv_rate;
    if (const size_t steady = std::min(steady_frames(v, elapsed, remaining, in_len, out_len), to - i)) {
      // The same sums as below with the envelope, the fades and the edge all at 1.
      const float g = slice_gain * v.gain;
      const double step = back ? -v.rate : v.rate;
      for (const size_t end = i + steady; i < end;) {
        const size_t m = std::min(tonnell::RUN, end - i);
        double at[tonnell::RUN];
        float l[tonnell::RUN], r[tonnell::RUN];
        v.pos = tonnell::advance(v.pos, step, m, at);
        tonnell::read_at(pcm, at, m, l, r);
        level = std::max(level, mix_run(l, r, m, g, v.pan_l, v.pan_r, out_l + i, out_r + i));
        i += m;
      }
      --i;  // the loop's own step moves on to the first frame after the run
      continue;
    }
    auto edge = static_cast<float>(std::clamp(std::min(elapsed * inv_in, remaining * inv_out), 0.0, 1.0));
    if (v.period > 0.0 && v.held) {
      v.stutter -= 1.0;
      if (v.stutter < out_len) edge *= static_cast<float>(std::max(v.stutter * inv_out, 0.0));
      if (v.stutter <= 0.0) {
        v.stutter += v.period;
        v.pos = restart;
      }
    }
    float l = 0.0f, r = 0.0f;
    read_frame(pcm, v.pos, stereo, l, r);
    const float g = std::min(v.fade, 1.0f) * slice_gain * v.env * edge * v.gain;
    out_l[i] += g * l * v.pan_l;
    out_r[i] += g * r * v.pan_r;
    level = std::max(level, g * std::max(std::fabs(l), std::fabs(r)));
    v.pos += back ? -v.rate : v.rate;
    if (glide && v.rate != v.target) {
      v.rate = v.target + glide_factor * (v.rate - v.target);
      inv_rate = 1.0 / v.rate;
    } else if (v.rate != v.target) {
      v.rate = v.target;
      inv_rate = 1.0 / v.rate;
    }
  }
  if (v.slice < activity_.size()) activity_[v.slice] = std::max(activity_[v.slice], level);
}

}  // namespace plenvor::dsp::chop
