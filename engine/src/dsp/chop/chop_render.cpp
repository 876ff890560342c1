// One slicer voice over a stretch of frames: envelope, de-click fades, loop and stutter, the read
// from the recording, and its place in the mix.
#include <algorithm>
#include <cmath>

#include "dsp/chop/chop.h"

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

}  // namespace

void Chop::render_voice(Voice& v, size_t from, size_t to) {
  const double sr = sample_rate_;
  const auto attack_step = static_cast<float>(1.0 / std::max(sr * v_[CHOP_ATTACK] / 1000.0, 1.0));
  const auto release = static_cast<float>(std::exp(-6.9 / std::max(sr * v_[CHOP_RELEASE] / 1000.0, 1.0)));
  const double glide_ms = v_[CHOP_GLIDE];
  const bool glide = glide_ms > 0.5;
  const double glide_factor = glide ? std::exp(-1.0 / (glide_ms / 1000.0 * sr * 0.25)) : 0.0;
  const auto fade_step = static_cast<float>(1.0 / (0.004 * sr));
  const double in_len = 0.0015 * sr, out_len = 0.004 * sr;
  const double inv_in = 1.0 / in_len, inv_out = 1.0 / out_len;
  const bool loop = choice(CHOP_PLAY, 2) == 2;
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
      for (const size_t end = i + steady; i < end; ++i) {
        float l = 0.0f, r = 0.0f;
        read_frame(pcm, v.pos, stereo, l, r);
        out_l[i] += g * l * v.pan_l;
        out_r[i] += g * r * v.pan_r;
        level = std::max(level, g * std::max(std::fabs(l), std::fabs(r)));
        v.pos += step;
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
