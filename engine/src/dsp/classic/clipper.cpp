#include "dsp/classic/clipper.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dsp/avx2_clones.h"
#include "dsp/classic/clipper_params.h"
#include "dsp/envelope.h"
#include "dsp/level.h"
#include "dsp/tanh_lanes.h"
#include "dsp/wide.h"

namespace plenvor::dsp::classic {

namespace {

// Frames processed between two hand-overs to the traces.
constexpr size_t RUN = 64;
constexpr size_t LOOK_AHEAD = 16;

// The zeroth-order modified Bessel function of the first kind, by its power series.
double bessel_i0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k <= 39; ++k) {
    term *= (x / 2.0) / k;
    sum += term * term;
  }
  return sum;
}

float horizontal_sum(Lanes v) { return (v[0] + v[1]) + (v[2] + v[3]); }

// The smallest and the sum of the 17 values from w[0] to w[16] (the limiter's look-ahead window).
float window_min(const float* w) {
  const Lanes a = load_lanes(w), b = load_lanes(w + 4), c = load_lanes(w + 8), d = load_lanes(w + 12);
  const Lanes ab = a < b ? a : b, cd = c < d ? c : d;
  const Lanes m = ab < cd ? ab : cd;
  return std::min({m[0], m[1], m[2], m[3], w[16]});
}
float window_sum(const float* w) {
  return horizontal_sum((load_lanes(w) + load_lanes(w + 4)) + (load_lanes(w + 8) + load_lanes(w + 12))) +
         w[16];
}

// The clip curve on four oversampled values: linear up to the knee start, a tanh knee of width
// `width` up to the ceiling, then the ceiling; the sign is kept.
Lanes clip(Lanes u, float ceiling, float start, float width) {
  const Lanes magnitude = u < 0.0f ? -u : u;
  Lanes y = magnitude;
  if (width >= 0.000001f) {
    const auto above = magnitude > start;
    // The knee's tanh only where a value reaches it.
    if (any_lane(above))
      y = above ? start + width * tanh_lanes((magnitude - start) / width) : magnitude;
  }
  y = y < ceiling ? y : splat(ceiling);
  return u < 0.0f ? -y : y;
}

}  // namespace

std::array<double, 129> clipper_prototype() {
  std::array<double, 129> h{};
  const double beta = 7.9, norm = bessel_i0(beta);
  double sum = 0.0;
  for (int i = 0; i <= 128; ++i) {
    const double c = i - 64;
    const double sinc = std::fabs(c) < 1e-9 ? 0.25 : std::sin(c * M_PI / 4.0) / (c * M_PI);
    const double t = 2.0 * i / 128.0 - 1.0;
    h[i] = sinc * bessel_i0(beta * std::sqrt(std::max(1.0 - t * t, 0.0))) / norm;
    sum += h[i];
  }
  for (double& v : h) v /= sum;
  return h;
}

Clipper::Clipper() {
  const auto h = clipper_prototype();
  for (size_t q = 0; q < PHASE_TAPS; ++q) {
    const size_t age = PHASE_TAPS - 1 - q;
    for (size_t r = 0; r < 4; ++r) {
      const size_t tap = 4 * age + r;
      phases_[q][r] = phases_[q][4 + r] = age <= 32 && tap <= 128 ? static_cast<float>(4.0 * h[tap]) : 0.0f;
    }
  }
  for (size_t q = 0; q < DECIM_TAPS; ++q)
    decimator_[2 * q] = decimator_[2 * q + 1] = q < 3 ? 0.0f : static_cast<float>(h[q - 3]);
  reset();
  set_params({});
}

void Clipper::prepare(float sample_rate, uint32_t) {
  for (Smoother* s : {&input_, &output_, &ceiling_, &shape_, &delta_}) s->set_time(0.02f, sample_rate);
  limit_release_ = time_coef(0.005f, sample_rate);
  meter_release_ = time_coef(0.06f, sample_rate);
  traces_.prepare(sample_rate);
  reset();
  initialised_ = false;
}

void Clipper::apply_values() {
  const auto& v = values_;
  input_.target = db_to_linear(v[CLIPPER_INPUT]);
  output_.target = db_to_linear(v[CLIPPER_OUTPUT]);
  ceiling_.target = db_to_linear(std::min(v[CLIPPER_CEILING], 0.0f));
  shape_.target = std::clamp(v[CLIPPER_SHAPE], 0.0f, 1.0f);
  delta_.target = v.on(CLIPPER_DELTA) ? 1.0f : 0.0f;
  if (!initialised_) {
    for (Smoother* s : {&input_, &output_, &ceiling_, &shape_, &delta_}) s->jump();
    initialised_ = true;
  }
}

// Both channels side by side in eight places: the interpolator's four phases of each, and the
// decimator's oversampled values in left and right pairs. Each place sums its products in the
// same order as one channel's four-place sums would.
PLENVOR_AVX2_CLONES void Clipper::oversample(float dl, float dr, float ceiling, float knee_start,
                                             float knee_width, float& out_l, float& out_r) {
  ch_[0].dry[dry_at_] = dl;
  ch_[1].dry[dry_at_] = dr;
  const Wide frame = {dl, dl, dl, dl, dr, dr, dr, dr};
  store_wide(history_ + 8 * input_at_, frame);
  store_wide(history_ + 8 * (input_at_ + INPUT_LEN), frame);

  // The four phases at once, on the newest 36 input samples (the oldest three meet zero taps), in
  // two independent sums.
  const float* in = history_ + 8 * (input_at_ + INPUT_LEN + 1 - PHASE_TAPS);
  Wide u0 = {}, u1 = {};
  for (size_t q = 0; q < PHASE_TAPS; q += 2) {
    u0 += load_wide(phases_[q]) * load_wide(in + 8 * q);
    u1 += load_wide(phases_[q + 1]) * load_wide(in + 8 * (q + 1));
  }
  const Wide u = u0 + u1;
  const Lanes cl = clip(__builtin_shufflevector(u, u, 0, 1, 2, 3), ceiling, knee_start, knee_width);
  const Lanes cr = clip(__builtin_shufflevector(u, u, 4, 5, 6, 7), ceiling, knee_start, knee_width);
  const Wide pairs = __builtin_shufflevector(cl, cr, 0, 4, 1, 5, 2, 6, 3, 7);
  store_wide(over_ + 2 * over_at_, pairs);
  store_wide(over_ + 2 * (over_at_ + OVER_LEN), pairs);

  // The one decimated output of these four: the newest term is the phase-0 value just written.
  const float* x = over_ + 2 * (over_at_ + OVER_LEN + 1 - DECIM_TAPS);
  Wide a0 = {}, a1 = {}, a2 = {};
  for (size_t q = 0; q < 2 * DECIM_TAPS; q += 24) {
    a0 += load_wide(decimator_ + q) * load_wide(x + q);
    a1 += load_wide(decimator_ + q + 8) * load_wide(x + q + 8);
    a2 += load_wide(decimator_ + q + 16) * load_wide(x + q + 16);
  }
  const Wide a = a0 + a1 + a2;
  const float dec_l = (a[0] + a[2]) + (a[4] + a[6]), dec_r = (a[1] + a[3]) + (a[5] + a[7]);
  out_l = std::fabs(dec_l) < 1e-20f ? 0.0f : dec_l;
  out_r = std::fabs(dec_r) < 1e-20f ? 0.0f : dec_r;
}

void Clipper::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  const size_t n = left.size();
  float largest_input = 0.0f, largest_reduction = 0.0f;
  for (size_t at = 0; at < n; at += RUN) {
    const size_t m = std::min(RUN, n - at), lanes = whole_lanes(m);
    float* io_l = left.data() + at;
    float* io_r = right.data() + at;
    float input_peaks[RUN], output_peaks[RUN], in_envs[RUN] = {}, out_envs[RUN] = {}, reductions[RUN];

    for (size_t k = 0; k < m; ++k) {
      const float in_gain = input_.step(), out_gain = output_.step(), ceiling = ceiling_.step();
      const float shape = std::clamp(shape_.step(), 0.0f, 1.0f), delta = delta_.step();
      const float start = ceiling * (1.0f - shape), width = ceiling * shape;

      float dl = io_l[k] * in_gain, dr = io_r[k] * in_gain;
      input_peaks[k] = peak_of(dl, dr);
      // A non-finite sample enters the filters as silence, so it costs only its own moment.
      if (!(std::fabs(dl) <= FLT_MAX)) dl = 0.0f;
      if (!(std::fabs(dr) <= FLT_MAX)) dr = 0.0f;
      input_at_ = (input_at_ + 1) % INPUT_LEN;
      dry_at_ = (dry_at_ + 1) % DRY_LEN;
      float dec_l, dec_r;
      oversample(dl, dr, ceiling, start, width, dec_l, dec_r);
      over_at_ = (over_at_ + 4) % OVER_LEN;

      // Safety limiter: the smallest gain needed over the look-ahead, attacked at once and
      // released over 5 ms, then averaged over the look-ahead so it never steps.
      look_at_ = (look_at_ + 1) % LOOK_LEN;
      const float p = std::max(std::fabs(dec_l), std::fabs(dec_r));
      needed_[look_at_] = needed_[look_at_ + LOOK_LEN] = p > ceiling ? ceiling / p : 1.0f;
      const float g_min = window_min(needed_ + look_at_ + LOOK_LEN - LOOK_AHEAD);
      limit_gain_ = g_min < limit_gain_ ? g_min : g_min + limit_release_ * (limit_gain_ - g_min);
      smoothed_[look_at_] = smoothed_[look_at_ + LOOK_LEN] = limit_gain_;
      const float g = window_sum(smoothed_ + look_at_ + LOOK_LEN - LOOK_AHEAD) / float(LOOK_AHEAD + 1);
      const size_t delayed = (look_at_ + LOOK_AHEAD) % LOOK_LEN;
      ch_[0].look[look_at_] = dec_l;
      ch_[1].look[look_at_] = dec_r;
      // The clamp takes the lower of the glided and the target ceiling: a lowered ceiling holds
      // at once, a raised one glides up.
      const float safe = ceiling < ceiling_.target ? ceiling : ceiling_.target;
      const float lim_l = std::clamp(g * ch_[0].look[delayed], -safe, safe);
      const float lim_r = std::clamp(g * ch_[1].look[delayed], -safe, safe);

      const size_t dry_from = (dry_at_ + DRY_LEN - LATENCY) % DRY_LEN;
      const float dry_l = ch_[0].dry[dry_from], dry_r = ch_[1].dry[dry_from];

      const float in_peak = peak_of(dry_l, dry_r), out_peak = peak_of(lim_l, lim_r);
      in_env_ = in_peak > in_env_ ? in_peak : in_env_ * meter_release_;
      out_env_ = out_peak > out_env_ ? out_peak : out_env_ * meter_release_;
      if (in_env_ < 1e-9f) in_env_ = out_env_ = 0.0f;
      in_envs[k] = in_env_;
      out_envs[k] = out_env_;

      io_l[k] = out_gain * (lim_l + delta * (dry_l - 2.0f * lim_l));
      io_r[k] = out_gain * (lim_r + delta * (dry_r - 2.0f * lim_r));
      output_peaks[k] = peak_of(io_l[k], io_r[k]);
    }

    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes in = load_lanes(in_envs + k), out = load_lanes(out_envs + k);
      const Lanes gr = linear_to_db(in) - linear_to_db(out);
      const Lanes positive = gr > 0.0f ? gr : Lanes{};
      store_lanes(reductions + k, in > 0.00001f ? positive : Lanes{});
    }
    largest_input = std::max(largest_input, *std::max_element(input_peaks, input_peaks + m));
    largest_reduction = std::max(largest_reduction, *std::max_element(reductions, reductions + m));

    traces_.push_block(TRACE_INPUT, {input_peaks, m});
    traces_.push_block(TRACE_OUTPUT, {output_peaks, m});
    traces_.push_block(TRACE_REDUCTION, {reductions, m});
  }
  traces_.set_meter(METER_REDUCTION, largest_reduction);
  traces_.set_meter(METER_INPUT, std::max(largest_input, in_env_));
  traces_.set_meter(METER_CEILING, ceiling_.value);
}

void Clipper::reset() {
  for (Channel& ch : ch_) ch = Channel{};
  std::fill(std::begin(history_), std::end(history_), 0.0f);
  std::fill(std::begin(over_), std::end(over_), 0.0f);
  input_at_ = over_at_ = dry_at_ = look_at_ = 0;
  std::fill(std::begin(needed_), std::end(needed_), 1.0f);  // both copies
  std::fill(std::begin(smoothed_), std::end(smoothed_), 1.0f);
  limit_gain_ = 1.0f;
  in_env_ = out_env_ = 0.0f;
}

}  // namespace plenvor::dsp::classic
