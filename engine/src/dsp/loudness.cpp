#include "dsp/loudness.h"

#include <algorithm>
#include <cmath>

#include "dsp/biquad.h"
#include "dsp/level.h"

namespace plenvor::dsp {
namespace {

constexpr LaneMask SHELVES = {-1, -1, 0, 0};
constexpr LaneMask HIGH_PASSES = {0, 0, -1, -1};

// One tick in which only the chosen lanes' sections advance; the others keep their state.
Lanes tick_only(BiquadLanes& sections, Lanes x, LaneMask chosen) {
  const Lanes s1 = sections.s1, s2 = sections.s2;
  const Lanes y = sections.tick(x);
  sections.s1 = chosen ? sections.s1 : s1;
  sections.s2 = chosen ? sections.s2 : s2;
  return y;
}

bool state_is_finite(const BiquadLanes& sections) {
  const Lanes s = sections.s1 + sections.s2;
  return std::isfinite(s[0] + s[1] + s[2] + s[3]);
}

// The larger of two values; a NaN operand is ignored in favour of the other.
float larger(float a, float b) { return b > a || a != a ? b : a; }

// The largest magnitude of four values.
float lanes_peak(Lanes v) {
  const Lanes a = v < 0.0f ? -v : v;
  return larger(larger(a[0], a[1]), larger(a[2], a[3]));
}

float run_peak(std::span<const float> x) {
  float peak = 0.0f;
  for (float v : x) peak = larger(peak, std::fabs(v));
  return peak;
}

}  // namespace

// The two stages of BS.1770's K-weighting at any rate: the analog prototypes behind the standard's
// 48 kHz coefficients, through the bilinear transform with the corner pre-warped. Designed in
// doubles, run in floats.
Biquad k_weighting_shelf(float sample_rate) {
  constexpr double F0 = 1681.974450955533, GAIN_DB = 3.999843853973347, Q = 0.7071752369554196;
  const double k = std::tan(M_PI * F0 / sample_rate);
  const double vh = std::pow(10.0, GAIN_DB / 20.0);
  const double vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1.0 + k / Q + k * k;
  Biquad b;
  b.b0 = static_cast<float>((vh + vb * k / Q + k * k) / a0);
  b.b1 = static_cast<float>(2.0 * (k * k - vh) / a0);
  b.b2 = static_cast<float>((vh - vb * k / Q + k * k) / a0);
  b.a1 = static_cast<float>(2.0 * (k * k - 1.0) / a0);
  b.a2 = static_cast<float>((1.0 - k / Q + k * k) / a0);
  return b;
}

Biquad k_weighting_high_pass(float sample_rate) {
  constexpr double F0 = 38.13547087602444, Q = 0.5003270373238773;
  const double k = std::tan(M_PI * F0 / sample_rate);
  const double a0 = 1.0 + k / Q + k * k;
  Biquad b;
  b.b0 = 1.0f;
  b.b1 = -2.0f;
  b.b2 = 1.0f;
  b.a1 = static_cast<float>(2.0 * (k * k - 1.0) / a0);
  b.a2 = static_cast<float>((1.0 - k / Q + k * k) / a0);
  return b;
}

Loudness::Loudness() {
  // A Hann-windowed sinc of 48 taps at a quarter of the rate, split into four phases that are each
  // scaled to unit gain at DC.
  double taps[PHASES][TAPS];
  double sums[PHASES] = {};
  for (size_t m = 0; m < PHASES * TAPS; ++m) {
    const double x = (static_cast<double>(m) - 23.5) / 4.0;
    const double sinc = std::fabs(x) < 1e-6 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
    const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * (static_cast<double>(m) + 0.5) / 48.0);
    taps[m % PHASES][m / PHASES] = window * sinc;
    sums[m % PHASES] += window * sinc;
  }
  for (size_t j = 0; j < TAPS; ++j)
    for (size_t p = 0; p < PHASES; ++p) interp_[j][p] = static_cast<float>(taps[p][j] / sums[p]);
}

void Loudness::prepare(float sample_rate) {
  sample_rate_ = sample_rate;
  const Biquad shelf = k_weighting_shelf(sample_rate), high_pass = k_weighting_high_pass(sample_rate);
  weighting_.set_lane(0, shelf);
  weighting_.set_lane(1, shelf);
  weighting_.set_lane(2, high_pass);
  weighting_.set_lane(3, high_pass);
  const float len = sample_rate * 0.1f;
  block_len_ = len >= 1.0f ? static_cast<uint32_t>(len) : 1u;
  reset();
}

void Loudness::reset() {
  weighting_.reset();
  for (auto& h : hist_) std::fill(std::begin(h), std::end(h), 0.0f);
  pos_ = 0;
  energy_ = 0.0;
  count_ = 0;
  blocks_.fill(0.0);
  block_index_ = 0;
  block_fill_ = 0;
  momentary_ = short_term_ = SILENT_LUFS;
  tp_hold_ = tp_max_ = 0.0f;
}

float Loudness::loudness_of(double mean_square) {
  if (!(mean_square > 1e-12)) return SILENT_LUFS;
  return static_cast<float>(10.0 * std::log10(mean_square) - 0.691);
}

void Loudness::measure(std::span<const float> left, std::span<const float> right) {
  const size_t n = std::min(left.size(), right.size());
  for (size_t at = 0; at < n;) {
    const size_t m = std::min<size_t>(n - at, block_len_ - count_);
    weigh(left.subspan(at, m), right.subspan(at, m));
    at += m;
    if (count_ >= block_len_) close_block();
  }
  track_peaks(left.first(n), right.first(n));
}

// K-weights a run of frames within one block and adds their energy. The two cascaded sections of
// both channels run side by side in the lanes, the high-passes one frame behind the shelves, so
// each frame costs one four-lane step; the run's first and last steps fill and drain that lag.
// A run whose filters or energy stop being finite is counted as silence and the filters start
// afresh.
void Loudness::weigh(std::span<const float> left, std::span<const float> right) {
  const size_t m = left.size();
  if (m == 0) return;
  BiquadLanes sections = weighting_;
  double energy = energy_;
  Lanes y = tick_only(sections, Lanes{left[0], right[0], 0.0f, 0.0f}, SHELVES);
  for (size_t t = 1; t < m; ++t) {
    y = sections.tick(Lanes{left[t], right[t], y[0], y[1]});
    energy += static_cast<double>(y[2] * y[2] + y[3] * y[3]);
  }
  y = tick_only(sections, Lanes{0.0f, 0.0f, y[0], y[1]}, HIGH_PASSES);
  energy += static_cast<double>(y[2] * y[2] + y[3] * y[3]);
  if (std::isfinite(energy) && state_is_finite(sections)) {
    weighting_ = sections;
    energy_ = energy;
  } else {
    weighting_.reset();
  }
  count_ += static_cast<uint32_t>(m);
}

void Loudness::close_block() {
  blocks_[block_index_] = energy_ / count_;
  block_index_ = (block_index_ + 1) % BLOCKS;
  block_fill_ = std::min<uint32_t>(block_fill_ + 1, BLOCKS);
  energy_ = 0.0;
  count_ = 0;
  double sum = 0.0, momentary_sum = 0.0;
  for (uint32_t k = 0; k < block_fill_; ++k) {
    sum += blocks_[(block_index_ + BLOCKS - 1 - k) % BLOCKS];
    if (k + 1 == std::min<uint32_t>(block_fill_, MOMENTARY)) momentary_sum = sum;
  }
  momentary_ = loudness_of(momentary_sum / std::min<uint32_t>(block_fill_, MOMENTARY));
  short_term_ = loudness_of(sum / block_fill_);
}

// True peak. A frame is interpolated only when the largest of a channel's 12 newest samples
// reaches 0.6 of the held or the highest true peak. Both only grow within a run, so when nothing
// in the history or the run reaches 0.6 of them at its start, no frame of the run is interpolated
// and the run only fills the history.
void Loudness::track_peaks(std::span<const float> left, std::span<const float> right) {
  const size_t n = left.size();
  const std::span<const float> channels[2] = {left, right};
  float quick = 0.0f;
  for (int c = 0; c < 2; ++c)
    quick = larger(quick, larger(run_peak({hist_[c] + pos_ + 1, TAPS}), run_peak(channels[c])));
  if (!(quick >= 0.6f * std::min(tp_hold_, tp_max_))) {
    for (size_t t = n - std::min(n, TAPS); t < n; ++t) {
      const size_t at = (pos_ + 1 + t) % TAPS;
      for (int c = 0; c < 2; ++c) hist_[c][at] = hist_[c][at + TAPS] = channels[c][t];
    }
    pos_ = static_cast<uint32_t>((pos_ + n) % TAPS);
    return;
  }
  for (size_t t = 0; t < n; ++t) {
    pos_ = pos_ + 1 == TAPS ? 0 : pos_ + 1;
    for (int c = 0; c < 2; ++c) {
      float* h = hist_[c];
      h[pos_] = h[pos_ + TAPS] = channels[c][t];
      const float* oldest = h + pos_ + 1;
      const Lanes a = load_lanes(oldest), b = load_lanes(oldest + 4), d = load_lanes(oldest + 8);
      const float newest_peak = larger(larger(lanes_peak(a), lanes_peak(b)), lanes_peak(d));
      if (newest_peak >= 0.6f * tp_hold_ || newest_peak >= 0.6f * tp_max_) interpolate_peak(h + pos_ + TAPS);
    }
  }
}

// The four phases between the newest samples (`newest` and the 11 before it), the newest taking
// tap 0; the largest magnitude raises the held and the highest peak. A peak that is not finite is
// left out, so one bad sample cannot stop the hold from falling.
void Loudness::interpolate_peak(const float* newest) {
  Lanes acc = interp_[0] * splat(newest[0]);
  for (size_t j = 1; j < TAPS; ++j) acc = acc + interp_[j] * splat(newest[-static_cast<ptrdiff_t>(j)]);
  const float peak = lanes_peak(acc);
  if (!std::isfinite(peak)) return;
  tp_hold_ = larger(tp_hold_, peak);
  tp_max_ = larger(tp_max_, peak);
}

Loudness::Readings Loudness::publish(size_t frames) {
  Readings r;
  r.hold_db = linear_to_db(tp_hold_);
  tp_hold_ *= static_cast<float>(std::pow(10.0, -static_cast<double>(frames) / sample_rate_));
  r.momentary = momentary_;
  r.short_term = short_term_;
  r.max_db = linear_to_db(tp_max_);
  return r;
}

}  // namespace plenvor::dsp
