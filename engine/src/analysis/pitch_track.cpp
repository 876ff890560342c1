/*
 * Estimates one pitch for each 256-sample hop. pitch_track derives the lag range from the sample
 * rate and frame length, then hands each frame to frame_pitch, which builds a normalised
 * difference curve, takes the first dip below the threshold and refines it between samples. One
 * cmnd buffer is reused from frame to frame. A last pass smooths the finished track.
 */
#include "analysis/pitch_track.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/rate.h"

namespace plenvor::analysis {
namespace {

constexpr size_t HOP = 256;
constexpr size_t MAX_FRAME = 2048;
constexpr double LOWEST_HZ = 65.0;
constexpr double HIGHEST_HZ = 1100.0;
constexpr double THRESHOLD = 0.15;
constexpr double SILENCE = 1e-6;  // mean square below which a frame is unvoiced

// d(tau) = sum over j < w of (f[j] - f[j + tau])^2, with eight running sums so the loop vectorises.
double difference(const float* f, size_t w, size_t tau) {
  std::array<float, 8> acc{};
  size_t j = 0;
  for (; j + 8 <= w; j += 8) {
    for (size_t l = 0; l < 8; ++l) {
      const float diff = f[j + l] - f[j + l + tau];
      acc[l] += diff * diff;
    }
  }
  double sum = 0.0;
  for (float a : acc) sum += a;
  for (; j < w; ++j) {
    const double diff = static_cast<double>(f[j]) - f[j + tau];
    sum += diff * diff;
  }
  return sum;
}

// The frame's pitch in Hz, or 0 when unvoiced. cmnd holds tau_max + 2 values.
float frame_pitch(const float* f, size_t n, size_t tau_min, size_t tau_max, double sr,
                  std::vector<double>& cmnd) {
  double energy = 0.0;
  for (size_t j = 0; j < n; ++j) energy += static_cast<double>(f[j]) * f[j];
  if (energy / static_cast<double>(n) < SILENCE || tau_max < 1) return 0.0f;

  const size_t w = n / 2;
  cmnd[0] = 1.0;
  double running = 0.0;
  // Each difference is divided by the mean of those from lag 1 up to it, so the loop must start at
  // 1 although the search starts at tau_min.
  for (size_t tau = 1; tau <= tau_max; ++tau) {
    const double d = difference(f, w, tau);
    running += d;
    cmnd[tau] = running > 0.0 ? d * static_cast<double>(tau) / running : 1.0;
  }
  size_t tau = tau_min;
  while (tau < tau_max && !(cmnd[tau] < THRESHOLD)) ++tau;
  // No dip was found. Accepting only lags below tau_max keeps tau + 1 a computed entry.
  if (tau >= tau_max) return 0.0f;
  while (tau + 1 < tau_max && cmnd[tau + 1] < cmnd[tau]) ++tau;

  const double a = cmnd[tau - 1];
  const double b = cmnd[tau];
  const double c = cmnd[std::min(tau + 1, tau_max)];
  const double denominator = a + c - 2.0 * b;
  // Vertex of the parabola through the three points: a = 0.12, b = 0.10, c = 0.16 give 0.5 * -0.04
  // / 0.08 = -0.25, so lag 100 becomes 99.75.
  const double shift =
      std::abs(denominator) > 1e-9 ? std::clamp(0.5 * (a - c) / denominator, -1.0, 1.0) : 0.0;
  return static_cast<float>(sr / (static_cast<double>(tau) + shift));
}

float median3(float a, float b, float c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

}  // namespace

Result<PitchTrack> pitch_track(std::span<const float> x, float sample_rate) {
  const Result<double> rate = analysis_rate(sample_rate);
  if (!rate) return rate.error();
  PitchTrack track;
  track.hop = HOP;
  const double sr = *rate;
  if (x.size() < 2) return track;

  const size_t n = std::min(x.size(), MAX_FRAME);
  const size_t w = n / 2;
  const auto lowest_lag = static_cast<size_t>(std::floor(sr / LOWEST_HZ));
  // difference reads up to f[w - 1 + tau], so a lag of at most w - 1 stays inside the frame. At
  // 44100 Hz a full frame has tau_min 40 and tau_max 678.
  const size_t tau_max = std::min(lowest_lag, w - 1);
  const size_t tau_min = std::max<size_t>(2, static_cast<size_t>(std::floor(sr / HIGHEST_HZ)));
  std::vector<double> cmnd(tau_max + 2);

  track.hz.reserve((x.size() - n) / HOP + 1);
  for (size_t start = 0; start + n <= x.size(); start += HOP) {
    track.hz.push_back(tau_min < tau_max ? frame_pitch(&x[start], n, tau_min, tau_max, sr, cmnd) : 0.0f);
  }

  // Median of three over the unsmoothed track, for voiced frames with both neighbours.
  float before = track.hz.empty() ? 0.0f : track.hz[0];
  // The unsmoothed value is carried in before, since hz[j - 1] may already be overwritten. A
  // voiced frame between two unvoiced ones becomes 0.
  for (size_t j = 1; j + 1 < track.hz.size(); ++j) {
    const float here = track.hz[j];
    if (here > 0.0f) track.hz[j] = median3(before, here, track.hz[j + 1]);
    before = here;
  }
  return track;
}

}  // namespace plenvor::analysis
