#include "analysis/onsets.h"

#include <algorithm>
#include <cmath>

#include "analysis/rate.h"
#include "analysis/stft.h"

namespace plenvor::analysis {
namespace {

constexpr size_t FFT_SIZE = 1024;
constexpr size_t HOP = 256;
constexpr size_t MEAN_RADIUS = 12;  // frames either side in the local mean
constexpr size_t BLOCK = 32;        // refinement grid in samples

// Log spectral flux per frame (DC left out), divided by its largest value.
std::vector<double> novelty(const Stft& s) {
  std::vector<double> d(s.frames.size(), 0.0);
  for (size_t i = 1; i < s.frames.size(); ++i) {
    const auto& now = s.frames[i];
    const auto& before = s.frames[i - 1];
    double sum = 0.0;
    for (size_t k = 1; k < now.size(); ++k) {
      const double rise = std::log1p(100.0 * now[k]) - std::log1p(100.0 * before[k]);
      if (rise > 0.0) sum += rise;
    }
    d[i] = sum;
  }
  const double top = std::max(*std::max_element(d.begin(), d.end()), 1e-6);
  for (double& v : d) v /= top;
  return d;
}

// The start of the 32-sample block in [begin, end) whose difference energy rises most over the
// block before it (the first block's rise is its own energy); begin when nothing rises.
size_t refine(std::span<const float> x, size_t begin, size_t end) {
  size_t best = begin;
  double best_rise = 0.0;
  double previous = 0.0;
  for (size_t p = begin; p + BLOCK <= end; p += BLOCK) {
    double e = 0.0;
    for (size_t n = p; n < p + BLOCK; ++n) {
      const double diff = static_cast<double>(x[n]) - static_cast<double>(x[n - 1]);
      e += diff * diff;
    }
    const double rise = p == begin ? e : e - previous;
    if (rise > best_rise) {
      best_rise = rise;
      best = p;
    }
    previous = e;
  }
  return best;
}

}  // namespace

Result<std::vector<size_t>> onsets(std::span<const float> x, float sample_rate, float sensitivity) {
  const Result<double> rate = analysis_rate(sample_rate);
  if (!rate) return rate.error();
  std::vector<size_t> found;
  const Stft s = stft(x, FFT_SIZE, HOP);
  const size_t frames = s.frames.size();
  if (frames < 4) return found;
  const std::vector<double> d = novelty(s);

  const size_t gap = std::max<size_t>(1, static_cast<size_t>(std::floor(*rate * 0.06)) / HOP);
  const double delta = 0.04 / std::max(static_cast<double>(sensitivity), 0.1);

  bool any = false;
  size_t last = 0;
  for (size_t i = 1; i + 1 < frames; ++i) {
    const size_t lo = i > MEAN_RADIUS ? i - MEAN_RADIUS : 0;
    const size_t hi = std::min(i + MEAN_RADIUS, frames);
    double sum = 0.0;
    for (size_t j = lo; j < hi; ++j) sum += d[j];
    const double mean = sum / static_cast<double>(hi - lo);
    const bool peak = d[i] > delta + 1.5 * mean && d[i] >= d[i - 1] && d[i] > d[i + 1];
    if (!peak || (any && i - last < gap)) continue;
    const size_t end = std::min(x.size(), HOP * i + FFT_SIZE);
    const size_t begin = std::max<size_t>(1, end > HOP + FFT_SIZE ? end - (HOP + FFT_SIZE) : 0);
    found.push_back(refine(x, begin, end));
    any = true;
    last = i;
  }
  return found;
}

}  // namespace plenvor::analysis
