#include "dsp/ulvo/fx/shimmer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/approx.h"
#include "dsp/avx2_clones.h"
#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/ulvo/fx/row_index.h"
#include "dsp/wide.h"
#include "dsp/wide_pairs.h"

namespace plenvor::dsp::ulvo::fx {

namespace {
constexpr float BASE[Shimmer::LINES] = {1553, 1867, 2203, 2591, 3019, 3413, 3877, 4363};
constexpr float DIFFUSER_BASE[4] = {211, 317, 419, 547};
constexpr float RATIO[4] = {2.0f, 1.5f, 4.0f, 0.5f};  // octave, fifth, two octaves, octave down
constexpr float MOD_HZ = 0.6f;
// cos and sin of i x 45 degrees: the eight lines' modulation phases are an eighth of a turn apart.
alignas(32) constexpr float COS8[8] = {1, 0.70710678f, 0, -0.70710678f, -1, -0.70710678f, 0, 0.70710678f};
alignas(32) constexpr float SIN8[8] = {0, 0.70710678f, 1, 0.70710678f, 0, -0.70710678f, -1, -0.70710678f};
// Frames worked out together: the lines are read for the whole run before any of it is written.
constexpr size_t RUN = 64;

#define ALWAYS_INLINE [[gnu::always_inline]] inline

// A soft limit of the network's input, t (t^2 + 27) / (9 t^2 + 27) for |t| <= 3.
ALWAYS_INLINE Lanes soft(Lanes t) {
  t = t > 3.0f ? splat(3.0f) : (t < -3.0f ? splat(-3.0f) : t);
  const Lanes t2 = t * t;
  return t * (t2 + 27.0f) / (9.0f * t2 + 27.0f);
}

// The 8 x 8 Hadamard matrix in Sylvester order, scaled by 1/sqrt(8), as three butterfly stages
// (a + b on the first of each pair, a - b on the second).
ALWAYS_INLINE Wide hadamard(Wide v) {
  const Wide one = {1, -1, 1, -1, 1, -1, 1, -1}, two = {1, 1, -1, -1, 1, 1, -1, -1},
             four = {1, 1, 1, 1, -1, -1, -1, -1};
  v = __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6) + __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7) * one;
  v = __builtin_shufflevector(v, v, 0, 1, 0, 1, 4, 5, 4, 5) + __builtin_shufflevector(v, v, 2, 3, 2, 3, 6, 7, 6, 7) * two;
  v = __builtin_shufflevector(v, v, 0, 1, 2, 3, 0, 1, 2, 3) + __builtin_shufflevector(v, v, 4, 5, 6, 7, 4, 5, 6, 7) * four;
  return v * 0.35355339f;
}

// The eight lines of one allocation, line j from j x (length + 1) on (length a power of two, the
// sample past its end a copy of its first, so that a read's two samples always lie side by side),
// and the write position of a run's first frame.
struct Lines {
  float* data;
  int length, at;
};

// Each line read `delay` samples behind frame k's write position, interpolated between the two
// samples around it (a + (1 - fraction) x (b - a), a the earlier).
ALWAYS_INLINE Wide read_lines(const Lines& l, size_t k, Wide delay) {
  const WideInt whole = __builtin_convertvector(delay, WideInt);
  const Wide f = 1.0f - (delay - __builtin_convertvector(whole, Wide));
  const WideInt offsets = WideInt{0, 1, 2, 3, 4, 5, 6, 7} * (l.length + 1);
  const WideInt earlier = ((l.at + static_cast<int>(k) - 1 - whole) & (l.length - 1)) + offsets;
  alignas(32) int places[8];
  std::memcpy(places, &earlier, sizeof places);
  Wide a, b;
  read_pairs(l.data, places, a, b);
  return a + f * (b - a);
}

// The network's read side of a run: per frame the eight modulated reads, the damping (the
// recursion, eight lines side by side) into outs[k], and the two sides' sums.
struct ReadSide {
  const float* delay;  // eight lines
  float depth;
  bool modulated;
  const float *ms, *mc, *keep;  // per frame: the modulation's sine and cosine, the damping's keep
};

PLENVOR_AVX2_CLONES void read_network(const Lines& l, const ReadSide& r, float* damp, size_t frames,
                                      float (*outs)[Shimmer::LINES], float* raw_l, float* raw_r) {
  const Wide delay = load_wide(r.delay), cos8 = load_wide(COS8), sin8 = load_wide(SIN8);
  Wide state = load_wide(damp);
  for (size_t k = 0; k < frames; ++k) {
    Wide d = r.modulated ? delay + r.depth * (r.ms[k] * cos8 + r.mc[k] * sin8) : delay;
    d = d < 2.0f ? wide(2.0f) : d;
    const Wide v = read_lines(l, k, d);
    state = v * (1.0f - r.keep[k]) + state * r.keep[k];  // the recursion: one product and a sum
    store_wide(outs[k], state);
    raw_l[k] = ((state[0] + state[2]) + state[4]) + state[6];
    raw_r[k] = ((state[1] + state[3]) + state[5]) + state[7];
  }
  store_wide(damp, state);
}

// The network's write side: each frame's diffused input plus the mixed outputs at their gains
// (lossless as the freeze reaches 1), written into the lines.
PLENVOR_AVX2_CLONES void write_network(const Lines& l, const float* gains, const float (*outs)[Shimmer::LINES],
                                       const float* x, const float* freeze, size_t frames) {
  const Wide gain = load_wide(gains), loss = 1.0f - gain;
  const int mask = l.length - 1;
  for (size_t k = 0; k < frames; ++k) {
    const Wide h = hadamard(load_wide(outs[k]));
    const Wide w = flush_small(x[k] + h * (gain + loss * freeze[k]) + 1e-20f);
    const int place = (l.at + static_cast<int>(k)) & mask;
    float* at = l.data + place;
    for (int j = 0; j < 8; ++j) at[j * (l.length + 1)] = w[j];
    if (place == 0)
      for (int j = 0; j < 8; ++j) at[j * (l.length + 1) + l.length] = w[j];  // the copy past the end
  }
}

size_t scaled(float base, float k) { return static_cast<size_t>(std::floor(base * k)); }

// A step of less than a turn either way (in turns) in 2^-32 turns, as the phases count them.
uint32_t turns(float step) {
  return static_cast<uint32_t>(static_cast<int64_t>(std::llround(static_cast<double>(step) * 0x1p32)));
}
}  // namespace

// One run's frame-by-frame values.
struct Shimmer::Run {
  size_t frames = 0;
  alignas(32) float freeze[RUN], keep[RUN], ms[RUN], mc[RUN], shift[RUN], other[RUN];
  alignas(32) float w1[RUN], w2[RUN], x[RUN], raw_l[RUN], raw_r[RUN];
  alignas(32) float outs[RUN][LINES];
};

void Shimmer::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  const float k = sample_rate / 48000.0f;
  line_length_ = 1;
  while (line_length_ < static_cast<size_t>(std::floor(4400.0f * k * 1.1f)) + 8) line_length_ <<= 1;
  lines_.assign(LINES * (line_length_ + 1), 0.0f);
  for (size_t i = 0; i < diffusers_.size(); ++i) diffusers_[i].size_for(scaled(DIFFUSER_BASE[i], k));
  predelay_.size_for(static_cast<size_t>(std::floor(0.26f * sample_rate)) + 8);
  pitch_.size_for(static_cast<size_t>(std::floor(0.25f * sample_rate)) + 8);
  high_pass_[0] = high_pass_[1] = Biquad{};
  low_cut_ = 0.0f;
  set_ = false;
  reset();
}

void Shimmer::reset() {
  std::fill(lines_.begin(), lines_.end(), 0.0f);
  for (Diffuser& d : diffusers_) d.clear();
  predelay_.clear();
  pitch_.clear();
  damp_.fill(0.0f);
  high_pass_[0].reset();
  high_pass_[1].reset();
  shifted_ = 0.0f;
  freeze_ = 0.0f;
  // A reset instance sounds as a fresh one: the phases start again too.
  shift_phase_ = mod_phase_ = 0;
  level_ = 0.0f;
}

void Shimmer::update_setting(std::span<const float> p) {
  if (set_ && std::equal(rows_.begin(), rows_.end(), p.begin())) return;
  std::copy_n(p.begin(), ROWS, rows_.begin());
  set_ = true;
  const float sr = sample_rate_, k = sr / 48000.0f;
  Setting& s = setting_;
  const float t60 = std::max(p[0], 0.1f) * sr;
  float mean = 0.0f;
  for (size_t i = 0; i < LINES; ++i) {
    s.delay[i] = BASE[i] * (0.65f * p[1] + 0.35f) * k;
    s.gain[i] = std::pow(10.0f, -3.0f * s.delay[i] / t60);
    mean += s.gain[i] / LINES;
  }
  s.damping = 0.7f * std::clamp(p[2], 0.0f, 1.0f);
  s.window = 0.09f * sr;
  s.shift_step = turns((1.0f - RATIO[row_index(p[4], 3)]) / s.window);
  s.feed = 1.2f * p[3] * (1.0f - mean);
  s.predelay = std::clamp(p[7] * sr / 1000.0f, 1.0f, static_cast<float>(predelay_.length()) - 2.0f);
  s.freeze_step = (p[6] > 0.5f ? 1.0f : -1.0f) / (0.05f * sr);
  s.depth = 14.0f * k * p[5];
  s.modulated = p[5] > 0.0f;
  s.mod_step = turns(MOD_HZ / sr);
  s.mix = p[9];
  // The wobble stays within the depth (its sine and cosine are a unit pair), with room to spare.
  const float shortest =
      *std::min_element(s.delay.begin(), s.delay.end()) - (s.modulated ? 1.01f * std::fabs(s.depth) : 0.0f);
  s.run = shortest >= 2.0f ? std::min(RUN, static_cast<size_t>(shortest)) : 1;
}

void Shimmer::run(std::span<const float> params, std::span<float> left, std::span<float> right,
                  const UnitCtx& /*ctx*/) {
  if (!predelay_.ready() || params.size() < ROWS) return;
  if (params[8] != low_cut_) {
    low_cut_ = params[8];
    for (Biquad& b : high_pass_) b.set(FilterKind::HighPass, sample_rate_, low_cut_, 0.707f, 0.0f);
  }
  for (Biquad& b : high_pass_) b.recover();
  update_setting(params);
  run_frames(left.data(), right.data(), std::min(left.size(), right.size()));
}

void Shimmer::run_frames(float* left, float* right, size_t n) {
  Run r;
  for (size_t at = 0; at < n; at += r.frames) {
    r.frames = std::min(n - at, setting_.run);
    const Lines lines{lines_.data(), static_cast<int>(line_length_), static_cast<int>(write_ & (line_length_ - 1))};
    read_taps(r, left + at, right + at, r.frames);
    finish(r, left + at, right + at, r.frames);
    diffuse(r, r.frames);
    write_network(lines, setting_.gain.data(), r.outs, r.x, r.freeze, r.frames);
    write_ += r.frames;
    pitch_write_ += r.frames;
  }
}

// A run's freeze ramp (and the damping it leaves) and its phases: the pitch shifter's two taps and
// the modulation's sine and cosine.
void Shimmer::phases(Run& r, size_t n) {
  const Setting& s = setting_;
  if ((freeze_ == 0.0f && s.freeze_step < 0.0f) || (freeze_ == 1.0f && s.freeze_step > 0.0f)) {
    std::fill_n(r.freeze, n, freeze_);  // held at an end
    std::fill_n(r.keep, n, s.damping * (1.0f - freeze_));
  } else {
    for (size_t k = 0; k < n; ++k) {
      const float f = r.freeze[k] = freeze_ = std::clamp(freeze_ + s.freeze_step, 0.0f, 1.0f);
      r.keep[k] = s.damping * (1.0f - f);
    }
  }
  // The turn wraps with the integer; the top 24 bits give the phase as a float in [0, 1).
  uint32_t shift = shift_phase_, mod = mod_phase_;
  for (size_t k = 0; k < n; ++k) {
    shift += s.shift_step;
    mod += s.mod_step;
    r.shift[k] = static_cast<float>(shift >> 8) * 0x1p-24f;
    r.other[k] = static_cast<float>((shift + 0x80000000u) >> 8) * 0x1p-24f;
    r.ms[k] = static_cast<float>(mod >> 8) * 0x1p-24f;
  }
  shift_phase_ = shift, mod_phase_ = mod;
  const size_t groups = whole_lanes(n);
  for (size_t k = n; k < groups; ++k) r.shift[k] = r.other[k] = r.ms[k] = 0.0f;
  for (size_t k = 0; k < groups; k += 4) {
    const Lanes phase = load_lanes(r.ms + k);
    store_lanes(r.ms + k, sin_turns(phase));
    store_lanes(r.mc + k, sin_turns(phase + 0.25f));
  }
}

// A run's reads: the lines (and the damping), then the pitch shifter on what they gave, and the
// pre-delay.
void Shimmer::read_taps(Run& r, const float* left, const float* right, size_t n) {
  const Setting& s = setting_;
  phases(r, n);
  const Lines lines{lines_.data(), static_cast<int>(line_length_), static_cast<int>(write_ & (line_length_ - 1))};
  read_network(lines, {s.delay.data(), s.depth, s.modulated, r.ms, r.mc, r.keep}, damp_.data(), n, r.outs,
               r.raw_l, r.raw_r);
  // Every read below lies at least two frames back: the run's own writes go in first.
  for (size_t k = 0; k < n; ++k) {
    pitch_.write(pitch_write_ + k, 0.25f * (r.raw_l[k] + r.raw_r[k]));
    predelay_.write(write_ + k, 0.5f * (left[k] + right[k]));
  }
  // Pitch shifter: two taps half a window apart sweep the pitch line, each faded in and out
  // (sin^2(pi x) = (1 - cos(2 pi x)) / 2).
  const size_t groups = whole_lanes(n);
  for (size_t k = 0; k < groups; k += 4) {
    store_lanes(r.w1 + k, 0.5f - 0.5f * sin_turns(load_lanes(r.shift + k) + 0.25f));
    store_lanes(r.w2 + k, 0.5f - 0.5f * sin_turns(load_lanes(r.other + k) + 0.25f));
  }
  for (size_t k = 0; k < n; ++k) {
    const size_t w = pitch_write_ + k;
    r.w1[k] = r.w1[k] * pitch_.read(w, r.shift[k] * s.window + 2.0f) +
              r.w2[k] * pitch_.read(w, r.other[k] * s.window + 2.0f);
    r.w2[k] = predelay_.read(write_ + k, s.predelay);
  }
}

// The run's recursions side by side, so that their latencies overlap: the shifted tail's smoothing
// (into the network's input), the low cut on each side and the level follower; then the mix.
void Shimmer::finish(Run& r, float* left, float* right, size_t n) {
  const Setting& s = setting_;
  const float mix = s.mix;
  Biquad hl = high_pass_[0], hr = high_pass_[1];
  float level = level_, shifted = shifted_;
  for (size_t k = 0; k < n; ++k) {
    shifted += (r.w1[k] - shifted) * 0.35f;
    const float open = 1.0f - r.freeze[k];
    r.x[k] = open * r.w2[k] + s.feed * shifted * open;
    const float wet_l = 0.5f * hl.tick(r.raw_l[k]), wet_r = 0.5f * hr.tick(r.raw_r[k]);
    level += (std::max(std::fabs(wet_l), std::fabs(wet_r)) - level) * 0.001f;
    left[k] = mix * wet_l + (1.0f - mix) * left[k];
    right[k] = mix * wet_r + (1.0f - mix) * right[k];
  }
  high_pass_[0] = hl, high_pass_[1] = hr;
  level_ = level, shifted_ = shifted;
}

// The network's input through the soft limit and the four diffusers.
void Shimmer::diffuse(Run& r, size_t n) {
  const size_t groups = whole_lanes(n);
  for (size_t k = n; k < groups; ++k) r.x[k] = 0.0f;
  for (size_t k = 0; k < groups; k += 4) store_lanes(r.x + k, flush_small(2.0f * soft(0.5f * load_lanes(r.x + k))));
  for (Diffuser& d : diffusers_) d.run(r.x, n, 0.6f);
}

void Shimmer::meters(std::span<float, 8> out) const {
  out[0] = level_;
  out[1] = freeze_;
}

}  // namespace plenvor::dsp::ulvo::fx
