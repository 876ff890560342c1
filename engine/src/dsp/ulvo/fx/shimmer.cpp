#include "dsp/ulvo/fx/shimmer.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/flush.h"
#include "dsp/ulvo/fx/row_index.h"

namespace plenvor::dsp::ulvo::fx {

namespace {
constexpr float BASE[Shimmer::LINES] = {1553, 1867, 2203, 2591, 3019, 3413, 3877, 4363};
constexpr float DIFFUSER_BASE[4] = {211, 317, 419, 547};
constexpr float RATIO[4] = {2.0f, 1.5f, 4.0f, 0.5f};  // octave, fifth, two octaves, octave down
constexpr float MOD_HZ = 0.6f;
// cos and sin of i x 45 degrees: the eight lines' modulation phases are an eighth of a turn apart.
constexpr float COS8[8] = {1, 0.70710678f, 0, -0.70710678f, -1, -0.70710678f, 0, 0.70710678f};
constexpr float SIN8[8] = {0, 0.70710678f, 1, 0.70710678f, 0, -0.70710678f, -1, -0.70710678f};

// A soft limit of the network's input, t (t^2 + 27) / (9 t^2 + 27) for |t| <= 3.
float soft(float t) {
  t = std::clamp(t, -3.0f, 3.0f);
  const float t2 = t * t;
  return t * (t2 + 27.0f) / (9.0f * t2 + 27.0f);
}

// The 8 x 8 Hadamard matrix in Sylvester order, scaled by 1/sqrt(8), as three butterfly stages.
void hadamard(std::array<float, 8>& v) {
  for (size_t span = 1; span < 8; span *= 2)
    for (size_t i = 0; i < 8; i += 2 * span)
      for (size_t j = i; j < i + span; ++j) {
        const float a = v[j], b = v[j + span];
        v[j] = a + b;
        v[j + span] = a - b;
      }
  for (float& x : v) x *= 0.35355339f;
}

size_t scaled(float base, float k) { return static_cast<size_t>(std::floor(base * k)); }
}  // namespace

// What the rows give for one call.
struct Shimmer::Setting {
  std::array<float, LINES> delay{}, gain{};
  float damping, shift_step, window, feed, predelay, freeze_step, depth, mod_step, mix;
  bool modulated;
};

void Shimmer::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  const float k = sample_rate / 48000.0f;
  for (RingLine& line : lines_) line.size_for(static_cast<size_t>(std::floor(4400.0f * k * 1.1f)) + 8);
  for (size_t i = 0; i < diffusers_.size(); ++i) diffusers_[i].size_for(scaled(DIFFUSER_BASE[i], k));
  predelay_.size_for(static_cast<size_t>(std::floor(0.26f * sample_rate)) + 8);
  pitch_.size_for(static_cast<size_t>(std::floor(0.25f * sample_rate)) + 8);
  high_pass_[0] = high_pass_[1] = Biquad{};
  low_cut_ = 0.0f;
  reset();
}

void Shimmer::reset() {
  for (RingLine& line : lines_) line.clear();
  for (Diffuser& d : diffusers_) d.clear();
  predelay_.clear();
  pitch_.clear();
  damp_.fill(0.0f);
  high_pass_[0].reset();
  high_pass_[1].reset();
  shifted_ = 0.0f;
  freeze_ = 0.0f;
  // A reset instance sounds as a fresh one: the phases start again too.
  shift_phase_ = mod_phase_ = level_ = 0.0f;
}

Shimmer::Setting Shimmer::setting(std::span<const float> p) const {
  const float sr = sample_rate_, k = sr / 48000.0f;
  Setting s{};
  const float t60 = std::max(p[0], 0.1f) * sr;
  float mean = 0.0f;
  for (size_t i = 0; i < LINES; ++i) {
    s.delay[i] = BASE[i] * (0.65f * p[1] + 0.35f) * k;
    s.gain[i] = std::pow(10.0f, -3.0f * s.delay[i] / t60);
    mean += s.gain[i] / LINES;
  }
  s.damping = 0.7f * std::clamp(p[2], 0.0f, 1.0f);
  s.window = 0.09f * sr;
  s.shift_step = (1.0f - RATIO[row_index(p[4], 3)]) / s.window;
  s.feed = 1.2f * p[3] * (1.0f - mean);
  s.predelay = std::clamp(p[7] * sr / 1000.0f, 1.0f, static_cast<float>(predelay_.length()) - 2.0f);
  s.freeze_step = (p[6] > 0.5f ? 1.0f : -1.0f) / (0.05f * sr);
  s.depth = 14.0f * k * p[5];
  s.modulated = p[5] > 0.0f;
  s.mod_step = MOD_HZ / sr;
  s.mix = p[9];
  return s;
}

void Shimmer::run(std::span<const float> params, std::span<float> left, std::span<float> right,
                  const UnitCtx& /*ctx*/) {
  if (!predelay_.ready() || params.size() < 10) return;
  if (params[8] != low_cut_) {
    low_cut_ = params[8];
    for (Biquad& b : high_pass_) b.set(FilterKind::HighPass, sample_rate_, low_cut_, 0.707f, 0.0f);
  }
  for (Biquad& b : high_pass_) b.recover();
  run_frames(setting(params), left.data(), right.data(), std::min(left.size(), right.size()));
}

void Shimmer::run_frames(const Setting& s, float* left, float* right, size_t n) {
  std::array<float, LINES> o{}, h{};
  for (size_t k = 0; k < n; ++k) {
    const float f = freeze_ = std::clamp(freeze_ + s.freeze_step, 0.0f, 1.0f);
    predelay_.write(write_, 0.5f * (left[k] + right[k]));
    const float pre = predelay_.read(write_, s.predelay);
    // Pitch shifter: two taps half a window apart sweep the pitch line, each faded in and out.
    shift_phase_ += s.shift_step;  // less than a turn either way: one correction wraps it
    shift_phase_ += shift_phase_ < 0.0f ? 1.0f : 0.0f;
    shift_phase_ -= shift_phase_ >= 1.0f ? 1.0f : 0.0f;
    const float other = shift_phase_ + (shift_phase_ < 0.5f ? 0.5f : -0.5f);
    // sin^2(pi x) = (1 - cos(2 pi x)) / 2
    const float w1 = 0.5f - 0.5f * sin_turns(shift_phase_ + 0.25f), w2 = 0.5f - 0.5f * sin_turns(other + 0.25f);
    const float shifted = w1 * pitch_.read(pitch_write_, shift_phase_ * s.window + 2.0f) +
                          w2 * pitch_.read(pitch_write_, other * s.window + 2.0f);
    shifted_ += (shifted - shifted_) * 0.35f;
    float x = flush_small(2.0f * soft(0.5f * ((1.0f - f) * pre + s.feed * shifted_ * (1.0f - f))));
    for (Diffuser& d : diffusers_) x = d.tick(x, 0.6f);
    for (Diffuser& d : diffusers_) d.advance();
    mod_phase_ += s.mod_step;
    mod_phase_ -= mod_phase_ >= 1.0f ? 1.0f : 0.0f;
    const float ms = sin_turns(mod_phase_), mc = sin_turns(mod_phase_ + 0.25f);
    const float keep = s.damping * (1.0f - f);
    for (size_t i = 0; i < LINES; ++i) {
      const float wobble = s.modulated ? s.depth * (ms * COS8[i] + mc * SIN8[i]) : 0.0f;
      const float v = lines_[i].read(write_, std::max(s.delay[i] + wobble, 2.0f));
      damp_[i] = v + (damp_[i] - v) * keep;
      o[i] = h[i] = damp_[i];
    }
    hadamard(h);
    for (size_t i = 0; i < LINES; ++i)
      lines_[i].write(write_, flush_small(x + h[i] * (s.gain[i] + (1.0f - s.gain[i]) * f) + 1e-20f));
    const float raw_l = o[0] + o[2] + o[4] + o[6], raw_r = o[1] + o[3] + o[5] + o[7];
    pitch_.write(pitch_write_++, 0.25f * (raw_l + raw_r));
    ++write_;
    const float wet_l = 0.5f * high_pass_[0].tick(raw_l), wet_r = 0.5f * high_pass_[1].tick(raw_r);
    level_ += (std::max(std::fabs(wet_l), std::fabs(wet_r)) - level_) * 0.001f;
    left[k] = s.mix * wet_l + (1.0f - s.mix) * left[k];
    right[k] = s.mix * wet_r + (1.0f - s.mix) * right[k];
  }
}

void Shimmer::meters(std::span<float, 8> out) const {
  out[0] = level_;
  out[1] = freeze_;
}

}  // namespace plenvor::dsp::ulvo::fx
