#include "dsp/loudness.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/avx2_clones.h"
#include "dsp/biquad.h"
#include "dsp/level.h"


namespace plenvor::dsp {
namespace {

constexpr LaneMask SHELVES = {-1, -1, 0, 0};
constexpr LaneMask HIGH_PASSES = {0, 0, -1, -1};

// One tick in which only the chosen lanes' sections advance; the others keep their state.
Lanes tick_only(BiquadLanes& sections, Lanes x, LaneMask chosen) {
  const Lanes s1 = sections.s1, s2 = sections.s2;
  const Lanes y = k_weighting_tick(sections, x);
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

// Copies the 12 samples of a history in three vectors (a string copy would take longer to start).
void copy_history(const float* from, float* to) {
  static_assert(Loudness::TAPS == 12);
  const Lanes a = load_lanes(from), b = load_lanes(from + 4), c = load_lanes(from + 8);
  store_lanes(to, a);
  store_lanes(to + 4, b);
  store_lanes(to + 8, c);
}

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
  for (size_t pair = 0; pair < 2; ++pair)
    for (size_t j = 0; j < TAPS / 2; ++j) {
      const double newer = taps[pair][j] / sums[pair], older = taps[pair][TAPS - 1 - j] / sums[pair];
      std::fill_n(folded_[2 * pair][j], FOLDED_WIDTH, static_cast<float>(0.5 * (newer + older)));
      std::fill_n(folded_[2 * pair + 1][j], FOLDED_WIDTH, static_cast<float>(0.5 * (newer - older)));
    }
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
  measure_alongside(left, right, [](size_t) {});
}

Lanes Loudness::tick_shelves(BiquadLanes& sections, Lanes x) { return tick_only(sections, x, SHELVES); }

Lanes Loudness::tick_high_passes(BiquadLanes& sections, Lanes x) {
  return tick_only(sections, x, HIGH_PASSES);
}

// A run whose filters or energy stop being finite is counted as silence and the filters start
// afresh.
void Loudness::settle(const BiquadLanes& sections, double energy, size_t m) {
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
// when no sample the chunk's windows hold reaches 0.6 of them at its start, none is interpolated.
// Otherwise the peaks of all the chunk's frames are computed side by side. A frame whose peak is
// not above the hold changes nothing whether it passes the test or not (the hold never exceeds
// the maximum: both take the same peaks and only the hold falls), so only the frames above it are
// tested, in order, left before right.
void Loudness::track_peaks(std::span<const float> left, std::span<const float> right) {
  const std::span<const float> channels[2] = {left, right};
  for (size_t at = 0; at < left.size(); at += PEAK_CHUNK) {
    const size_t m = std::min(PEAK_CHUNK, left.size() - at);
    // Per channel: the 12 samples before the chunk, then the chunk, then zeros. The window of
    // chunk frame t is ext[t + 1] ... ext[t + 12], the newest last.
    alignas(32) float ext[2][EXTENDED];
    float chunk_quick = 0.0f;
    for (int c = 0; c < 2; ++c) {
      copy_history(hist_[c], ext[c]);
      std::copy_n(channels[c].data() + at, m, ext[c] + TAPS);
      // The vectors read up to seven places past the chunk.
      store_lanes(ext[c] + TAPS + m, Lanes{});
      store_lanes(ext[c] + TAPS + m + 4, Lanes{});
      copy_history(ext[c] + m, hist_[c]);
      chunk_quick = larger(chunk_quick, largest_magnitude(ext[c] + 1, m + TAPS - 1));
    }
    if (!(chunk_quick >= 0.6f * std::min(tp_hold_, tp_max_))) continue;
    alignas(32) float peaks[2][PEAK_CHUNK];
    const float best =
        std::max(interpolate(folded_, ext[0], m, peaks[0]), interpolate(folded_, ext[1], m, peaks[1]));
    if (best > tp_hold_) raise_hold(ext, peaks, m);
  }
}

// The test frame by frame for the frames whose peak is above the hold, four frames at a time
// skipped while none is.
void Loudness::raise_hold(const float (*ext)[EXTENDED], const float (*peaks)[PEAK_CHUNK], size_t m) {
  float hold = tp_hold_, highest = tp_max_;
  for (size_t t = 0; t < m; t += 4) {
    const LaneMask above = (load_lanes(peaks[0] + t) > hold) | (load_lanes(peaks[1] + t) > hold);
    if (!any_lane(above)) continue;
    for (size_t u = t; u < std::min(t + 4, m); ++u)
      for (int c = 0; c < 2; ++c) {
        // A peak that is not finite is left out, so one bad sample cannot stop the hold falling.
        const float peak = peaks[c][u];
        if (!(peak > hold && peak <= 3.4028235e38f)) continue;
        float quick = 0.0f;
        for (size_t j = 1; j <= TAPS; ++j) quick = larger(quick, std::fabs(ext[c][u + j]));
        if (quick >= 0.6f * hold || quick >= 0.6f * highest) {
          hold = peak;
          highest = std::max(highest, peak);
        }
      }
  }
  tp_hold_ = hold;
  tp_max_ = highest;
}

namespace {

// Eight frames side by side: two 128-bit halves on baseline x86-64, one 256-bit register where
// AVX2 is there (chosen at load time). The operations and their order are the same either way, so
// both give the same bits.
using Frames8 = float __attribute__((vector_size(32)));
using Bits8 = int __attribute__((vector_size(32)));
constexpr int LANE_INDEX[8] = {0, 1, 2, 3, 4, 5, 6, 7};

}  // namespace

// peaks[t] = the largest magnitude of the four interpolation phases over the 12 samples
// ext[t + 1] ... ext[t + 12] (the newest taking tap 0), for t below m and up to the next whole
// vector; answers the largest finite peak below m. Of two mirrored phases with half sum s and
// half difference d, the larger magnitude is |s| + |d|.
PLENVOR_AVX2_CLONES float Loudness::interpolate(const FoldedTaps& folded, const float* ext, size_t m,
                                                float* peaks) {
  constexpr size_t WIDTH = 8, HALF = TAPS / 2;
  const Bits8 no_sign = Bits8{} + 0x7fffffff;
  Bits8 lane;
  std::memcpy(&lane, LANE_INDEX, sizeof lane);
  Frames8 best = {};
  for (size_t t = 0; t < m; t += WIDTH) {
    // The loops are unrolled so that their arrays live in registers.
    Frames8 sums[HALF], differences[HALF];
#pragma GCC unroll 6
    for (size_t j = 0; j < HALF; ++j) {
      Frames8 newer, older;  // samples j and 11 - j back from the newest
      std::memcpy(&newer, ext + t + TAPS - j, sizeof newer);
      std::memcpy(&older, ext + t + 1 + j, sizeof older);
      sums[j] = newer + older;
      differences[j] = newer - older;
    }
    Frames8 peak = {};
#pragma GCC unroll 2
    for (size_t pair = 0; pair < 2; ++pair) {
      Frames8 s = {}, d = {};
#pragma GCC unroll 6
      for (size_t j = 0; j < HALF; ++j) {
        Frames8 half_sum, half_difference;
        std::memcpy(&half_sum, folded[2 * pair][j], sizeof half_sum);
        std::memcpy(&half_difference, folded[2 * pair + 1][j], sizeof half_difference);
        s = j == 0 ? half_sum * sums[j] : s + half_sum * sums[j];
        d = j == 0 ? half_difference * differences[j] : d + half_difference * differences[j];
      }
      const Frames8 pair_peak = reinterpret_cast<Frames8>(reinterpret_cast<Bits8>(s) & no_sign) +
                                reinterpret_cast<Frames8>(reinterpret_cast<Bits8>(d) & no_sign);
      peak = pair_peak > peak ? pair_peak : peak;
    }
    std::memcpy(peaks + t, &peak, sizeof(Frames8));
    const Bits8 counted = (lane + static_cast<int>(t) < static_cast<int>(m)) & (peak <= 3.4028235e38f);
    best = counted & (peak > best) ? peak : best;
  }
  float best_of[WIDTH];
  std::memcpy(best_of, &best, sizeof best_of);
  float most = 0.0f;
  for (float b : best_of) most = std::max(most, b);
  return most;
}

// The largest magnitude of n samples, NaN ignored; the samples are read in whole lanes, the
// places after n being zeros.
float Loudness::largest_magnitude(const float* x, size_t n) {
  Lanes most = {};
  for (size_t i = 0; i < n; i += 4) most = larger_lanes(most, abs_lanes(load_lanes(x + i)));
  return std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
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
