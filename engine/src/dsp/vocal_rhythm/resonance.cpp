#include "dsp/vocal_rhythm/resonance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/run_math.h"
#include "dsp/vocal_rhythm/resonance_params.h"

namespace plenvor::dsp::vocal_rhythm::resonance {
namespace {

constexpr float POWER_FLOOR = 1e-24f;
constexpr float THIRD_OCTAVE = 0.23104908f;  // ln 2 / 3: the focus fades over a third of an octave
constexpr float DB_PER_LOG2 = 3.0103f;       // 10 log10(2): power in dB from log2
constexpr size_t RUN = 64;

// x held to [lo, hi]; NaN reads as lo.
float held(float x, float lo, float hi) { return x >= lo ? (x <= hi ? x : hi) : lo; }
float smooth_step(float x) { return x * x * (3.0f - 2.0f * x); }
size_t nearest(double x) { return size_t(std::round(x)); }  // halves away from zero
// The larger and smaller of two values as compares, not library calls (for the per-bin loops).
float larger(float a, float b) { return a > b ? a : b; }
float smaller(float a, float b) { return a < b ? a : b; }

}  // namespace

void hann_window(std::span<float> out) {
  const double n = double(out.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / n));
}

Resonance::Resonance() : tap_(std::make_shared<FxTap>(3, 8192)) {
  set_params({});
  prepare(48000.0f, 0);
  // The first settings handed over are taken at once, as after a reset, not glided to from these.
  gain_started_ = false;
}

void Resonance::coefficients() {
  const float frames_per_second = sample_rate_ / float(std::max<size_t>(hop_, 1));
  const auto coef = [&](float seconds) { return 1.0f - std::exp(-1.0f / (seconds * frames_per_second)); };
  attack_coef_ = coef(std::fmax(attack_ms_, 0.1f) * 0.001f);
  release_coef_ = coef(std::fmax(release_ms_, 0.1f) * 0.001f);
  smoothing_coef_ = coef(0.04f);
}

void Resonance::apply_values() {
  const auto& v = values_;
  const float sharpness = held(v[RESONANCE_SHARPNESS], 0.0f, 1.0f);
  const float low = held(v[RESONANCE_LOW], 20.0f, 20000.0f), high = held(v[RESONANCE_HIGH], 20.0f, 20000.0f);
  const bool new_width = !(std::fabs(sharpness - sharpness_) <= 1e-6f);
  const bool new_range = !(std::fabs(low - low_hz_) <= 0.001f) || !(std::fabs(high - high_hz_) <= 0.001f);
  sharpness_ = sharpness;
  low_hz_ = low;
  high_hz_ = high;
  depth_db_ = held(v[RESONANCE_DEPTH], 0.0f, 30.0f);
  threshold_db_ = 1.0f + 8.0f * held(v[RESONANCE_SELECTIVITY], 0.0f, 1.0f);
  stereo_ = uint8_t(v.choice(RESONANCE_STEREO, 0, 3));
  delta_ = v.on(RESONANCE_DELTA);
  mix_ = held(v[RESONANCE_MIX], 0.0f, 1.0f);
  gain_target_ = db_to_linear(v[RESONANCE_OUTPUT]);
  if (!gain_started_) {
    gain_ = gain_target_;
    gain_started_ = true;
  }
  attack_ms_ = v[RESONANCE_ATTACK];
  release_ms_ = v[RESONANCE_RELEASE];
  coefficients();
  // Either change rebuilds what the values it moved feed; the other table only when values that
  // moved within the tolerance since it was built differ now.
  if (new_range || new_width) {
    if (new_range || low_hz_ != focus_low_ || high_hz_ != focus_high_) focus_table();
    if (new_width || sharpness_ != notch_sharpness_) notch_table();
  }
}

void Resonance::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  frame_ = sample_rate > 60000.0f ? 2048 : 1024;
  hop_ = frame_ / 4;
  bins_ = frame_ / 2 + 1;
  if (!forward_ || forward_->size() != frame_) {
    forward_ = std::make_unique<fft::ComplexTransform<float>>(
        fft::made_or_bad_alloc(fft::ComplexTransform<float>::make(frame_, fft::Direction::Forward)));
    inverse_ = std::make_unique<fft::ComplexTransform<float>>(
        fft::made_or_bad_alloc(fft::ComplexTransform<float>::make(frame_, fft::Direction::Inverse)));
  }
  window_.assign(frame_, 0.0f);
  hann_window(window_);
  for (size_t c = 0; c < 2; ++c) {
    input_[c].assign(frame_, 0.0f);
    output_[c].assign(frame_, 0.0f);
    accumulator_[c].assign(frame_, 0.0f);
    power_[c].assign(bins_, POWER_FLOOR);
    reduction_[c].assign(bins_, 0.0f);
  }
  xa_.assign(bins_, {});
  xb_.assign(bins_, {});
  const size_t padded = whole_lanes(bins_);
  for (auto* v : {&level_, &local_max_, &baseline_, &raw_, &spread_, &gains_a_, &gains_b_})
    v->assign(padded, 0.0f);
  prefix_.assign(bins_ + 1, 0.0);
  focus_.assign(bins_, 1.0f);
  notch_.assign(bins_, 1);
  radius_.assign(bins_, 4);
  for (size_t k = 0; k < bins_; ++k)
    radius_[k] = uint16_t(std::clamp<size_t>(nearest(0.41421354 * double(k)), 4, 400));
  // Display bands: 128 steps from 20 Hz to Nyquist on a log scale.
  const double nyquist = sample_rate / 2.0, ratio = nyquist / 20.0, n = double(frame_);
  for (size_t b = 0; b < BANDS; ++b) {
    const double lower = 20.0 * std::pow(ratio, std::max(double(b) - 0.5, 0.0) / 127.0);
    const double upper = 20.0 * std::pow(ratio, std::min(double(b) + 0.5, 127.0) / 127.0);
    const size_t first = std::min(nearest(lower * n / sample_rate), frame_ / 2);
    const size_t last = std::max(first, std::min(nearest(upper * n / sample_rate), frame_ / 2));
    band_bins_[b] = {uint16_t(first), uint16_t(last)};
  }
  max_half_width_base_ = std::max<size_t>(2, nearest(190.0 / (sample_rate / n)));
  tap_->set_rates(sample_rate, sample_rate / float(hop_));
  tap_->set_meter(METER_NYQUIST, sample_rate / 2.0f);
  tap_->set_meter(METER_FRAME, float(frame_));
  gain_coef_ = 1.0f - std::exp(-1.0f / std::fmax(0.02f * sample_rate, 1.0f));
  coefficients();
  tables();
  reset();
}

void Resonance::tables() {
  focus_table();
  notch_table();
}

// Each side of the range fades over a third of an octave; outside the fades the focus is 1 or 0
// without a logarithm (a bin below the top's fade is at 1 on that side, one well past it at 0).
void Resonance::focus_table() {
  focus_low_ = low_hz_, focus_high_ = high_hz_;
  const float lo = std::fmin(low_hz_, high_hz_), hi = std::fmax(low_hz_, high_hz_);
  const float past_hi = hi * 1.3f, before_lo = lo / 1.3f;  // beyond e^(ln 2 / 3) = 1.26
  for (size_t k = 0; k < bins_; ++k) {
    const float f = std::fmax(float(k) * sample_rate_ / float(frame_), 1.0f);
    const float a = f <= hi ? 1.0f : f >= past_hi ? 0.0f : held(1.0f - std::log(f / hi) / THIRD_OCTAVE, 0.0f, 1.0f);
    const float b = f >= lo ? 1.0f : f <= before_lo ? 0.0f : held(1.0f + std::log(f / lo) / THIRD_OCTAVE, 0.0f, 1.0f);
    focus_[k] = std::fmin(smooth_step(a), smooth_step(b));
  }
}

void Resonance::notch_table() {
  notch_sharpness_ = sharpness_;
  const float g = std::exp2((1.0f - sharpness_) * 0.3f + 0.02f) - 1.0f;
  for (size_t k = 0; k < bins_; ++k) {
    const size_t width = std::min<size_t>(nearest(g * float(k)), 160);
    notch_[k] = uint16_t(width == 0 ? 1 : width);
  }
}

void Resonance::reset() {
  for (size_t c = 0; c < 2; ++c) {
    std::fill(input_[c].begin(), input_[c].end(), 0.0f);
    std::fill(output_[c].begin(), output_[c].end(), 0.0f);
    std::fill(accumulator_[c].begin(), accumulator_[c].end(), 0.0f);
    std::fill(reduction_[c].begin(), reduction_[c].end(), 0.0f);
    std::fill(power_[c].begin(), power_[c].end(), POWER_FLOOR);
  }
  fill_ = frame_ - hop_;
  gain_ = gain_target_;
}

// The cut of one channel from its smoothed power spectrum, into reduction_[channel].
void Resonance::reduce(size_t channel) {
  const size_t K = bins_;
  const float* power = power_[channel].data();
  float* d = level_.data();
  float* m = local_max_.data();
  float* base = baseline_.data();
  std::copy(power, power + K, d);
  log2_run({d, K});
  for (size_t k = 0; k < K; ++k) d[k] *= DB_PER_LOG2;

  // The local maximum: at least 190 Hz either side, widening to k/24 bins up high.
  for (size_t k = 0; k < K; ++k) {
    const size_t n = std::max(max_half_width_base_, k / 24);
    const size_t lo = k > n ? k - n : 0, hi = std::min(k + n, K - 1);
    float most = d[lo];
    for (size_t j = lo + 1; j <= hi; ++j) most = d[j] > most ? d[j] : most;
    m[k] = most;
  }
  // Means over each bin's baseline radius, from prefix sums in doubles.
  const auto window_means = [&](const float* values, float* out) {
    double* p = prefix_.data();
    p[0] = 0.0;
    for (size_t k = 0; k < K; ++k) p[k + 1] = p[k] + double(values[k]);
    for (size_t k = 0; k < K; ++k) {
      const size_t r = radius_[k];
      const size_t lo = k > r ? k - r : 0, hi = std::min(k + r, K - 1);
      out[k] = float((p[hi + 1] - p[lo]) / double(hi - lo + 1));
    }
  };
  window_means(m, base);
  // The final baseline: the same means over peaks no higher than 3 dB above the first baseline.
  float* clipped = spread_.data();
  for (size_t k = 0; k < K; ++k) clipped[k] = smaller(m[k], base[k] + 3.0f);
  window_means(clipped, base);

  float* raw = raw_.data();
  bool any = false;
  for (size_t k = 0; k < K; ++k) {
    const float e = d[k] - base[k] - threshold_db_;
    raw[k] = e > 0.0f ? focus_[k] * smaller(2.0f * e, depth_db_) : 0.0f;
    any |= raw[k] > 0.0f;
  }
  // Each raised bin spreads its cut over its notch width, falling off as a parabola.
  float* spread = spread_.data();
  std::fill(spread, spread + K, 0.0f);
  if (any) {
    for (size_t k = 0; k < K; ++k) {
      if (!(raw[k] > 0.01f)) continue;
      const size_t w = notch_[k];
      const size_t lo = k > w ? k - w : 0, hi = std::min(k + w, K - 1);
      const float scale = 1.0f / float(w + 1);
      for (size_t j = lo; j <= hi; ++j) {
        const float x = float(j > k ? j - k : k - j) * scale;
        spread[j] = larger(spread[j], raw[k] * (1.0f - x * x));
      }
    }
  }
  // Ballistics per bin on the lightly smoothed cut.
  float* red = reduction_[channel].data();
  for (size_t k = 0; k < K; ++k) {
    const float t =
        k == 0 || k == K - 1 ? spread[k] : 0.25f * spread[k - 1] + 0.5f * spread[k] + 0.25f * spread[k + 1];
    const float target = larger(t, 0.9f * spread[k]);
    const float c = target > red[k] ? attack_coef_ : release_coef_;
    const float r = red[k] + c * (target - red[k]);
    red[k] = r < 1e-4f || !(r == r) ? 0.0f : r;
  }
}

void Resonance::run_frame() {
  const size_t N = frame_, K = bins_;
  const bool linked = stereo_ == LINKED;
  Complex* z = forward_->data().data();
  const float* w = window_.data();
  const float* a_in = input_[0].data();
  const float* b_in = input_[1].data();
  if (linked) {
    for (size_t n = 0; n < N; ++n) z[n] = {a_in[n] * w[n], b_in[n] * w[n]};
  } else {
    for (size_t n = 0; n < N; ++n)
      z[n] = {0.5f * (a_in[n] + b_in[n]) * w[n], 0.5f * (a_in[n] - b_in[n]) * w[n]};
  }
  forward_->run();

  // The two real channels' spectra out of the one complex one; their powers smoothed.
  float* pa_s = power_[0].data();
  float* pb_s = power_[1].data();
  const float c = smoothing_coef_;
  const auto follow_power = [c](float s, float p) {
    const float v = s + c * (p - s);
    return v > POWER_FLOOR && v <= 3.4e38f ? v : POWER_FLOOR;  // NaN and overflow start again at the floor
  };
  for (size_t k = 0; k < K; ++k) {
    const Complex zk = z[k], zm = z[(N - k) & (N - 1)];
    const Complex xa{0.5f * (zk.real() + zm.real()), 0.5f * (zk.imag() - zm.imag())};
    const Complex xb{0.5f * (zk.imag() + zm.imag()), -0.5f * (zk.real() - zm.real())};
    xa_[k] = xa;
    xb_[k] = xb;
    const float pa = std::norm(xa), pb = std::norm(xb);
    if (linked) {
      pa_s[k] = pb_s[k] = follow_power(pa_s[k], 0.5f * (pa + pb));
    } else {
      pa_s[k] = follow_power(pa_s[k], pa);
      pb_s[k] = follow_power(pb_s[k], pb);
    }
  }

  switch (stereo_) {
    case LINKED:
      reduce(0);
      std::copy(reduction_[0].begin(), reduction_[0].end(), reduction_[1].begin());
      break;
    case MID_SIDE:
      reduce(0);
      reduce(1);
      break;
    case MID_ONLY:
      reduce(0);
      std::fill(reduction_[1].begin(), reduction_[1].end(), 0.0f);
      break;
    default:
      std::fill(reduction_[0].begin(), reduction_[0].end(), 0.0f);
      reduce(1);
      break;
  }

  // Gains per bin: 10^(-r/20) blended by the mix; with delta on, what they take away.
  const size_t padded = whole_lanes(K);
  for (size_t ch = 0; ch < 2; ++ch) {
    float* g = ch == 0 ? gains_a_.data() : gains_b_.data();
    const float* r = reduction_[ch].data();
    for (size_t k = 0; k < K; ++k) g[k] = -r[k];
    for (size_t k = K; k < padded; ++k) g[k] = 0.0f;
    db_to_linear_run(g, g, padded);
    for (size_t k = 0; k < K; ++k) {
      const float gain = 1.0f - mix_ * (1.0f - g[k]);
      g[k] = delta_ ? 1.0f - gain : gain;
    }
  }

  // Recombined into one spectrum with its mirror half, then back.
  Complex* y = inverse_->data().data();
  const float* ga = gains_a_.data();
  const float* gb = gains_b_.data();
  for (size_t k = 0; k < K; ++k) {
    const Complex a = ga[k] * xa_[k], b = gb[k] * xb_[k];
    y[k] = {a.real() - b.imag(), a.imag() + b.real()};
    if (k > 0 && k < N / 2) y[N - k] = {a.real() + b.imag(), b.real() - a.imag()};
  }
  inverse_->run();

  const float s = 1.0f / (1.5f * float(N));
  float* acc_l = accumulator_[0].data();
  float* acc_r = accumulator_[1].data();
  if (linked) {
    for (size_t n = 0; n < N; ++n) {
      const float sw = s * w[n];
      acc_l[n] += sw * y[n].real();
      acc_r[n] += sw * y[n].imag();
    }
  } else {
    for (size_t n = 0; n < N; ++n) {
      const float sw = s * w[n];
      const float re = sw * y[n].real(), im = sw * y[n].imag();
      acc_l[n] += re + im;
      acc_r[n] += re - im;
    }
  }
  for (size_t ch = 0; ch < 2; ++ch) {
    float* acc = accumulator_[ch].data();
    float* in = input_[ch].data();
    std::memcpy(output_[ch].data(), acc, hop_ * sizeof(float));
    std::memmove(acc, acc + hop_, (N - hop_) * sizeof(float));
    std::fill(acc + N - hop_, acc + N, 0.0f);
    std::memmove(in, in + hop_, (N - hop_) * sizeof(float));
  }

  // The display: each band's largest cut; the meter: the largest of all. Only while read.
  if (tap_->readers() == 0) return;
  float bands[BANDS];
  float most = 0.0f;
  const float* r0 = reduction_[0].data();
  const float* r1 = reduction_[1].data();
  for (size_t b = 0; b < BANDS; ++b) {
    float band = 0.0f;
    for (size_t k = band_bins_[b][0]; k <= band_bins_[b][1]; ++k) band = larger(band, larger(r0[k], r1[k]));
    bands[b] = band;
  }
  for (size_t k = 0; k < K; ++k) most = larger(most, larger(r0[k], r1[k]));
  tap_->ring(RING_BANDS).write_block(bands);
  tap_->set_meter(METER_CUT, most);
  tap_->set_meter(METER_RUNNING, 1.0f);
}

void Resonance::process(std::span<float> left, std::span<float> right, const ProcessCtx& /*ctx*/) {
  const size_t frames = left.size();
  const size_t latency_start = frame_ - hop_;
  const bool shown = tap_->readers() > 0;  // the scope feeds run only while read
  float in_mid[RUN], out_mid[RUN], gains[RUN];
  for (size_t at = 0; at < frames;) {
    const size_t n = std::min({frames - at, frame_ - fill_, RUN});
    float* l = left.data() + at;
    float* r = right.data() + at;
    float* in_l = input_[0].data() + fill_;
    float* in_r = input_[1].data() + fill_;
    for (size_t i = 0; i < n; ++i) {
      // A sample that is not finite enters as silence: it costs its own moment, not four frames.
      in_l[i] = flush_small(l[i]);
      in_r[i] = flush_small(r[i]);
      in_mid[i] = 0.5f * (l[i] + r[i]);
    }
    float g = gain_;
    if (g == gain_target_) {
      std::fill(gains, gains + n, g);
    } else {
      for (size_t i = 0; i < n; ++i) {
        g = std::fabs(gain_target_ - g) < 1e-7f ? gain_target_ : g + gain_coef_ * (gain_target_ - g);
        gains[i] = g;
      }
      gain_ = g;
    }
    const float* out_l = output_[0].data() + (fill_ - latency_start);
    const float* out_r = output_[1].data() + (fill_ - latency_start);
    for (size_t i = 0; i < n; ++i) {
      l[i] = out_l[i] * gains[i];
      r[i] = out_r[i] * gains[i];
      out_mid[i] = 0.5f * (l[i] + r[i]);
    }
    if (shown) {
      tap_->ring(RING_INPUT).write_block({in_mid, n});
      tap_->ring(RING_OUTPUT).write_block({out_mid, n});
    }
    fill_ += n;
    at += n;
    if (fill_ == frame_) {
      run_frame();
      fill_ = latency_start;
    }
  }
}

}  // namespace plenvor::dsp::vocal_rhythm::resonance
