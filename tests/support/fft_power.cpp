/*
 * Turns samples into a one-sided power spectrum and measures peaks and band powers on it.
 * spectrum() windows the input, runs the in-place FFT and keeps the squared magnitudes; the
 * measurements map frequencies to bins with bin_at() and sharpen peaks with refine(). Powers are
 * not normalised for window or length, so compare them only within one spectrum or between spectra
 * made alike.
 */
#include "support/fft_power.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace plenvor::test {
namespace {

void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Bit-reversal reordering: j steps through the reversed counterparts of i, and i < j swaps each
  // pair once. For n = 8, i = 1 meets j = 4 and swaps, while i = 4 meets j = 1 and is left alone.
  // This holds only for a power of two.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    for (size_t i = 0; i < n; i += len)
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
  }
}

// The bin's frequency moved toward the larger neighbour by a parabola through three log powers.
double refine(const Spectrum& s, size_t k) {
  // The end bins lack a neighbour on one side, so they are answered unrefined.
  if (k == 0 || k + 1 >= s.power.size()) return static_cast<double>(k) * s.bin_hz();
  // The tiny addend keeps the logarithm finite for a bin of zero power.
  const double a = std::log(s.power[k - 1] + 1e-300), b = std::log(s.power[k] + 1e-300),
               c = std::log(s.power[k + 1] + 1e-300);
  const double denom = a - 2.0 * b + c;
  // Log powers 0, 2, 1 give denom -3 and offset 0.5 * -1 / -3, about 0.17 bins toward the larger
  // right neighbour. Three equal powers have no vertex and keep the bin's centre.
  const double offset = denom == 0.0 ? 0.0 : 0.5 * (a - c) / denom;
  return (static_cast<double>(k) + offset) * s.bin_hz();
}

// Rounds to the nearest bin and clamps to the spectrum: 1000 Hz at 46.875 Hz per bin is 21.33, so
// bin 21.
size_t bin_at(const Spectrum& s, double hz) {
  const double k = std::round(hz / s.bin_hz());
  return static_cast<size_t>(std::clamp(k, 0.0, static_cast<double>(s.power.size() - 1)));
}

}  // namespace

Spectrum spectrum(std::span<const float> x, size_t size, double sample_rate) {
  std::vector<std::complex<double>> a(size);
  constexpr double A0 = 0.35875, A1 = 0.48829, A2 = 0.14128, A3 = 0.01168;  // Blackman-Harris
  for (size_t i = 0; i < size && i < x.size(); ++i) {
    const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size - 1);
    const double w = A0 - A1 * std::cos(t) + A2 * std::cos(2 * t) - A3 * std::cos(3 * t);
    a[i] = w * x[i];
  }
  fft(a);
  Spectrum s;
  s.size = size;
  s.sample_rate = sample_rate;
  s.power.resize(size / 2 + 1);
  for (size_t k = 0; k < s.power.size(); ++k) s.power[k] = std::norm(a[k]);
  return s;
}

double Spectrum::peak_hz(double lo_hz, double hi_hz) const {
  const size_t lo = bin_at(*this, lo_hz), hi = bin_at(*this, hi_hz);
  size_t best = lo;
  for (size_t k = lo; k <= hi; ++k)
    if (power[k] > power[best]) best = k;
  return refine(*this, best);
}

double Spectrum::band_power(double lo_hz, double hi_hz) const {
  double sum = 0.0;
  for (size_t k = bin_at(*this, lo_hz); k <= bin_at(*this, hi_hz); ++k) sum += power[k];
  return sum;
}

// f0 must be positive, or the harmonic search would not advance. With 46.875 Hz bins and
// half_width 8 the reach is 375 Hz, so for f0 = 1000 a bin near 1300 Hz is harmonic and one near
// 1500 Hz is alias.
double alias_ratio_db(const Spectrum& s, double f0, size_t half_width, double top_hz) {
  const double width = static_cast<double>(half_width) * s.bin_hz();
  double harmonic = 0.0, alias = 0.0;
  for (size_t k = 0; k < s.power.size(); ++k) {
    const double f = static_cast<double>(k) * s.bin_hz();
    if (top_hz > 0.0 && f > top_hz) break;
    bool near = f <= width;
    for (double h = f0; h < s.sample_rate / 2 && !near; h += f0) near = std::fabs(f - h) <= width;
    (near ? harmonic : alias) += s.power[k];
  }
  return 10.0 * std::log10(alias / harmonic);
}

std::vector<double> peaks_hz(const Spectrum& s, double lo_hz, double hi_hz, double floor_db) {
  // Keeps both neighbours of every scanned bin inside the array.
  const size_t lo = std::max<size_t>(bin_at(s, lo_hz), 1),
               hi = std::min(bin_at(s, hi_hz), s.power.size() - 2);
  std::vector<size_t> found;
  double strongest = 0.0;
  for (size_t k = lo; k <= hi; ++k)
    if (s.power[k] > s.power[k - 1] && s.power[k] >= s.power[k + 1]) {
      found.push_back(k);
      strongest = std::max(strongest, s.power[k]);
    }
  // The threshold needs the strongest peak, known only after the scan; a floor_db of 20 keeps
  // peaks of at least 0.01 of its power.
  const double floor = strongest * std::pow(10.0, -floor_db / 10.0);
  std::erase_if(found, [&](size_t k) { return s.power[k] < floor; });
  std::sort(found.begin(), found.end(), [&](size_t a, size_t b) { return s.power[a] > s.power[b]; });
  std::vector<double> out;
  for (size_t k : found) out.push_back(refine(s, k));
  return out;
}

}  // namespace plenvor::test
