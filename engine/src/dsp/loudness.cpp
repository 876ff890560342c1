#include "dsp/loudness.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

Lanes abs_lanes(Lanes v) { return v < 0.0f ? -v : v; }

// Lane by lane, b where it is larger than a; a NaN in b is ignored.
Lanes larger_lanes(Lanes a, Lanes b) { return b > a ? b : a; }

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

// True peak, in chunks of frames. A frame is interpolated only when the largest of a channel's 12
// newest samples reaches 0.6 of the held or the highest true peak; both only grow within a chunk, so
// when no frame of the chunk reaches 0.6 of them at its start, none is interpolated. Otherwise the
// four phases of every frame are computed side by side, four frames at a time, and a short
// sequential pass applies the test frame by frame in order, left before right.
void Loudness::track_peaks(std::span<const float> left, std::span<const float> right) {
  const std::span<const float> channels[2] = {left, right};
  for (size_t at = 0; at < left.size(); at += PEAK_CHUNK) {
    const size_t m = std::min(PEAK_CHUNK, left.size() - at);
    // Per channel: the 12 samples before the chunk, then the chunk, padded to whole lanes. The
    // window of chunk frame t is ext[t + 1] ... ext[t + 12], the newest last.
    alignas(16) float ext[2][TAPS + PEAK_CHUNK + 8] = {};
    alignas(16) float quick[2][PEAK_CHUNK + 8];
    float chunk_quick = 0.0f;
    for (int c = 0; c < 2; ++c) {
      std::copy_n(hist_[c], TAPS, ext[c]);
      std::copy_n(channels[c].data() + at, m, ext[c] + TAPS);
      std::copy_n(ext[c] + m, TAPS, hist_[c]);
      chunk_quick = larger(chunk_quick, window_peaks(ext[c], quick[c], m));
    }
    if (!(chunk_quick >= 0.6f * std::min(tp_hold_, tp_max_))) continue;
    alignas(16) float peaks[2][PEAK_CHUNK + 8];
    for (int c = 0; c < 2; ++c) interpolate(ext[c], peaks[c], m);
    float hold = tp_hold_, highest = tp_max_;
    if (!take_peaks(quick, peaks, m, hold, highest)) {
      for (size_t t = 0; t < m; ++t)
        for (int c = 0; c < 2; ++c) {
          const float q = quick[c][t], peak = peaks[c][t];
          // A peak that is not finite is left out, so one bad sample cannot stop the hold falling.
          if ((q >= 0.6f * hold || q >= 0.6f * highest) && peak <= 3.4028235e38f) {
            hold = std::max(hold, peak);
            highest = std::max(highest, peak);
          }
        }
    }
    tp_hold_ = hold;
    tp_max_ = highest;
  }
}

// The frame-by-frame test without its serial chain. Taking every frame that passes against the
// hold at the chunk's start gives the same hold and maximum as testing frame by frame, unless some
// such frame's peak exceeds its window's largest sample by more than 1/0.6 (possible only for rare
// sample patterns): only then can a frame that the growing hold would skip have raised it. Answers
// false, changing nothing, in that case. The hold never exceeds the maximum (both take the same
// peaks and only the hold falls), so the test against the smaller of them is the test against
// the hold.
bool Loudness::take_peaks(const float (*quick)[PEAK_CHUNK + 8], const float (*peaks)[PEAK_CHUNK + 8],
                          size_t m, float& hold, float& highest) {
  const float threshold = 0.6f * std::min(hold, highest);
  const size_t n = whole_lanes(m);
  LaneMask unusual = {};
  Lanes best = {};
  for (int c = 0; c < 2; ++c)
    for (size_t t = 0; t < n; t += 4) {
      const Lanes q = load_lanes(quick[c] + t), peak = load_lanes(peaks[c] + t);
      const LaneMask in_chunk = (LaneMask{0, 1, 2, 3} + static_cast<int>(t)) < static_cast<int>(m);
      const LaneMask counted = in_chunk & (q >= threshold) & (peak <= 3.4028235e38f);
      unusual |= counted & (0.6f * peak > q);
      best = counted ? larger_lanes(best, peak) : best;
    }
  if (unusual[0] | unusual[1] | unusual[2] | unusual[3]) return false;
  const float most = std::max(std::max(best[0], best[1]), std::max(best[2], best[3]));
  hold = std::max(hold, most);
  highest = std::max(highest, most);
  return true;
}

// quick[t] = the largest magnitude among ext[t + 1] ... ext[t + 12] (NaN samples ignored), for t
// below m and the lanes after it; answers the largest for t below m.
float Loudness::window_peaks(const float* ext, float* quick, size_t m) {
  constexpr size_t SPAN = PEAK_CHUNK + 16;
  alignas(16) float mags[SPAN], pairs[SPAN], fours[SPAN];
  const size_t n = whole_lanes(m);
  for (size_t i = 0; i < n + 16; i += 4)
    store_lanes(mags + i, larger_lanes(Lanes{}, abs_lanes(load_lanes(ext + 1 + i))));
  for (size_t i = 0; i < n + 12; i += 4)
    store_lanes(pairs + i, larger_lanes(load_lanes(mags + i), load_lanes(mags + i + 1)));
  for (size_t i = 0; i < n + 8; i += 4)
    store_lanes(fours + i, larger_lanes(load_lanes(pairs + i), load_lanes(pairs + i + 2)));
  // The lanes past m hold windows of the chunk's last samples and zeros: never more than at m - 1.
  Lanes most = {};
  for (size_t t = 0; t < n; t += 4) {
    const Lanes eight = larger_lanes(load_lanes(fours + t), load_lanes(fours + t + 4));
    const Lanes twelve = larger_lanes(eight, load_lanes(fours + t + 8));
    store_lanes(quick + t, twelve);
    most = larger_lanes(most, twelve);
  }
  const float most_of_pairs[2] = {std::max(most[0], most[1]), std::max(most[2], most[3])};
  return std::max(most_of_pairs[0], most_of_pairs[1]);
}

namespace {

// Eight frames side by side: two 128-bit halves on baseline x86-64, one 256-bit register where
// AVX2 is there (chosen at load time). The operations and their order are the same either way, so
// both give the same bits.
using Frames8 = float __attribute__((vector_size(32)));

__attribute__((target_clones("avx2", "default"))) void interpolate_frames(
    const float (*taps)[Loudness::PHASES], const float* ext, float* peaks, size_t m) {
  constexpr size_t TAPS = Loudness::TAPS;
  for (size_t t = 0; t < m; t += 8) {
    Frames8 x[TAPS];
    for (size_t j = 0; j < TAPS; ++j) std::memcpy(&x[j], ext + t + TAPS - j, sizeof(Frames8));
    Frames8 best = {};
    for (size_t p = 0; p < Loudness::PHASES; ++p) {
      Frames8 acc = taps[0][p] * x[0];
      for (size_t j = 1; j < TAPS; ++j) acc = acc + taps[j][p] * x[j];
      const Frames8 magnitude = acc < 0.0f ? -acc : acc;
      best = magnitude > best ? magnitude : best;
    }
    std::memcpy(peaks + t, &best, sizeof(Frames8));
  }
}

}  // namespace

// peaks[t] = the largest magnitude of the four phases between the 12 samples ending at
// ext[t + 12], the newest taking tap 0, for t below m rounded up to 8.
void Loudness::interpolate(const float* ext, float* peaks, size_t m) {
  interpolate_frames(interp_, ext, peaks, m);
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
