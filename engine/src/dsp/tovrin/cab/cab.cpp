/*
 * Models a speaker cabinet as a magnitude curve in dB, six points per octave from 25 Hz, and turns
 * such a curve into a filter for audio. A built-in curve comes from summing the responses of a
 * fixed filter list. Any curve can then be read between its points, made into a minimum-phase
 * impulse response of a chosen length, and applied to a signal by FFT convolution. Curves need at
 * least two points, since reading interpolates between neighbours. Nothing is shared between
 * calls: the functions that need transforms make their own, and returned vectors are newly
 * allocated.
 */
#include "dsp/tovrin/cab/cab.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "fft/fft.h"

namespace plenvor::tovrin::cab {
namespace {

using dsp::FilterKind;

// Columns are kind, frequency in Hz, Q and gain in dB; `design` ignores the gain of the high-pass
// and low-pass rows. The two low-passes in series add their slopes for a steeper top end.
constexpr Prototype GUITAR[] = {
    {FilterKind::HighPass, 85.0f, 0.9f, 0.0f},  {FilterKind::Peak, 115.0f, 1.2f, 3.0f},
    {FilterKind::Peak, 420.0f, 1.0f, -3.5f},    {FilterKind::Peak, 2700.0f, 1.3f, 4.0f},
    {FilterKind::LowPass, 5200.0f, 0.8f, 0.0f}, {FilterKind::LowPass, 6000.0f, 0.6f, 0.0f},
};
constexpr Prototype BASS[] = {
    {FilterKind::HighPass, 38.0f, 0.8f, 0.0f},  {FilterKind::Peak, 75.0f, 1.0f, 2.5f},
    {FilterKind::Peak, 350.0f, 0.8f, -3.0f},    {FilterKind::Peak, 1800.0f, 1.0f, 2.0f},
    {FilterKind::LowPass, 3800.0f, 0.7f, 0.0f}, {FilterKind::LowPass, 5000.0f, 0.7f, 0.0f},
};

// Fixed whatever rate the audio runs at, so the built-in curves do not change with it.
// `filters_db` writes the same rate as a literal, and the two must stay equal.
constexpr double DESIGN_RATE = 96000.0;

// A section's coefficients over a0, by the cookbook formulas with the section's limits (10 Hz to
// 0.49 x the rate, Q at least 0.05), in 64-bit: with 32-bit coefficients the steep high-passes of
// the prototypes miss their low end by up to 0.06 dB.
struct Coefficients {
  double b0, b1, b2, a1, a2;
};

Coefficients design(const Prototype& p) {
  const double f = std::clamp(static_cast<double>(p.freq_hz), 10.0, 0.49 * DESIGN_RATE);
  const double w0 = 2.0 * std::numbers::pi * f / DESIGN_RATE, cs = std::cos(w0);
  // Written as a "greater than" test so that a NaN Q also falls to 0.05.
  const double alpha = std::sin(w0) / (2.0 * (p.q > 0.05f ? static_cast<double>(p.q) : 0.05));
  // Dividing by 40 makes `a` the square root of the linear gain, because a peak multiplies by it
  // above and divides by it below. At 3 dB, a is about 1.1885 and the gain at the centre is a
  // squared, about 1.4125.
  const double a = std::pow(10.0, static_cast<double>(p.gain_db) / 40.0), r = 2.0 * std::sqrt(a) * alpha;
  double b[3], d[3];
  switch (p.kind) {
    case FilterKind::LowPass:
    case FilterKind::HighPass: {
      // One formula serves both kinds: with sign 1 the outer terms are (1 - cos) / 2, with sign -1
      // they are (1 + cos) / 2 and the middle term turns negative.
      const double sign = p.kind == FilterKind::LowPass ? 1.0 : -1.0;
      b[0] = b[2] = (1.0 - sign * cs) / 2.0;
      b[1] = sign * (1.0 - sign * cs);
      d[0] = 1.0 + alpha, d[1] = -2.0 * cs, d[2] = 1.0 - alpha;
      break;
    }
    case FilterKind::Peak:
      b[0] = 1.0 + alpha * a, b[1] = -2.0 * cs, b[2] = 1.0 - alpha * a;
      d[0] = 1.0 + alpha / a, d[1] = -2.0 * cs, d[2] = 1.0 - alpha / a;
      break;
    case FilterKind::LowShelf:
    case FilterKind::HighShelf: {
      const double s = p.kind == FilterKind::LowShelf ? 1.0 : -1.0;  // the high shelf mirrors cos
      b[0] = a * ((a + 1.0) - s * (a - 1.0) * cs + r);
      b[1] = s * 2.0 * a * ((a - 1.0) - s * (a + 1.0) * cs);
      b[2] = a * ((a + 1.0) - s * (a - 1.0) * cs - r);
      d[0] = (a + 1.0) + s * (a - 1.0) * cs + r;
      d[1] = -s * 2.0 * ((a - 1.0) + s * (a + 1.0) * cs);
      d[2] = (a + 1.0) + s * (a - 1.0) * cs - r;
      break;
    }
    default:
      // Every remaining kind is designed as a band-pass with unity gain at its centre.
      b[0] = alpha, b[1] = 0.0, b[2] = -alpha;
      d[0] = 1.0 + alpha, d[1] = -2.0 * cs, d[2] = 1.0 - alpha;
      break;
  }
  return {b[0] / d[0], b[1] / d[0], b[2] / d[0], d[1] / d[0], d[2] / d[0]};
}

// The curve read at a frequency already held to its lower bound.
float read(std::span<const float> curve, double freq) {
  const size_t n = curve.size();
  // The inverse of `point_hz`: 100 Hz lies two octaves above 25 Hz, hence at position 12. The
  // clamp holds the end values flat beyond the curve.
  const double p = std::clamp(6.0 * std::log2(freq / 25.0), 0.0, static_cast<double>(n - 1));
  // Stops one short of the last point so that j + 1 exists; at the very end t becomes 1 and the
  // last value is read exactly.
  const size_t j = std::min(static_cast<size_t>(p), n - 2);
  const double t = p - static_cast<double>(j);
  return static_cast<float>(curve[j] * (1.0 - t) + curve[j + 1] * t);
}

size_t next_power_of_two(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// The log-magnitude spectrum of the curve over N bins, mirrored about N/2.
void log_spectrum(std::span<std::complex<double>> bins, std::span<const float> curve, float rate) {
  const size_t n = bins.size();
  for (size_t k = 0; k < n; ++k) {
    // Bin 8191 of 8192 repeats bin 1. This even symmetry is what makes the inverse transform real.
    const size_t mirror = k <= n / 2 ? k : n - k;
    const float freq = static_cast<float>(mirror) * rate / static_cast<float>(n);
    // Bin 0 is 0 Hz, where the logarithm in `read` would be infinite, so it is read at 10 Hz.
    const double db = std::clamp(static_cast<double>(read(curve, std::max(freq, 10.0f))), -80.0, 30.0);
    // Converts dB to the natural logarithm of amplitude, which `min_phase` later undoes with exp:
    // -20 dB becomes about -2.3026.
    bins[k] = {db * std::numbers::ln10 / 20.0, 0.0};
  }
}

}  // namespace

double point_hz(size_t i) { return 25.0 * std::exp2(static_cast<double>(i) / 6.0); }

float filters_db(std::span<const Prototype> filters, float freq) {
  const double w = 2.0 * std::numbers::pi * freq / 96000.0;
  const double s1 = std::sin(w), c1 = std::cos(w), s2 = std::sin(2.0 * w), c2 = std::cos(2.0 * w);
  // Negative zero is the exact identity of addition, so the first term keeps even its sign.
  float sum = -0.0f;
  for (const Prototype& p : filters) {
    const Coefficients b = design(p);
    const double nr = b.b0 + b.b1 * c1 + b.b2 * c2, ni = b.b1 * s1 + b.b2 * s2;
    const double dr = 1.0 + b.a1 * c1 + b.a2 * c2, di = b.a1 * s1 + b.a2 * s2;
    // The floors keep a complete null, such as a high-pass at 0 Hz, at -300 dB instead of minus
    // infinity.
    const double h2 = (nr * nr + ni * ni) / std::max(dr * dr + di * di, 1e-30);
    sum += static_cast<float>(10.0 * std::log10(std::max(h2, 1e-30)));
  }
  return sum;
}

std::vector<float> prior(Instrument instrument) {
  const std::span<const Prototype> list = instrument == Instrument::bass ? std::span(BASS) : std::span(GUITAR);
  std::vector<float> curve(CURVE_POINTS);
  for (size_t i = 0; i < CURVE_POINTS; ++i) {
    const float db = filters_db(list, static_cast<float>(point_hz(i)));
    curve[i] = db != db ? db : std::clamp(db, -60.0f, 12.0f);
  }
  return curve;
}

float at(std::span<const float> curve, float freq) {
  return read(curve, freq >= 1.0f ? freq : 1.0f);  // a NaN frequency counts as 1 Hz
}

std::vector<float> min_phase(std::span<const float> curve, size_t taps, float rate) {
  // The transform is at least eight times the filter length, which keeps the wrap-around of the
  // cepstrum small. Up to 1024 taps it has 8192 bins; 2048 taps need 16384.
  const size_t n = std::max(next_power_of_two(8 * taps), size_t{8192});
  auto inverse = fft::made_or_bad_alloc(fft::ComplexTransform<double>::make(n, fft::Direction::Inverse));
  auto forward = fft::made_or_bad_alloc(fft::ComplexTransform<double>::make(n, fft::Direction::Forward));
  const auto inv = inverse.data();
  const auto fwd = forward.data();
  log_spectrum(inv, curve, rate);
  inverse.run();  // the real cepstrum, unscaled
  // Folded to a causal cepstrum, scaled by 1/N on the way.
  const double scale = 1.0 / static_cast<double>(n);
  for (size_t k = 0; k < n; ++k) {
    // Bins 0 and N/2 are their own mirrors and count once; the others below N/2 are doubled to
    // take in the upper half, which is zeroed. The magnitude is kept and the phase becomes the
    // minimum one.
    const double factor = k == 0 || k == n / 2 ? scale : k < n / 2 ? 2.0 * scale : 0.0;
    fwd[k] = {inv[k].real() * factor, 0.0};
  }
  forward.run();
  // Overwrites the cepstrum in `inv`, so the fold above must have finished reading it.
  for (size_t k = 0; k < n; ++k) inv[k] = std::exp(fwd[k]);
  inverse.run();
  std::vector<float> out(taps);
  const size_t fade = taps / 4;
  for (size_t i = 0; i < taps; ++i) {
    double v = inv[i].real() * scale;
    // A half cosine fades the last quarter so that the cut makes no step. With 1024 taps it starts
    // at 768 with factor 1 and reaches 0.5 at 896. Below 4 taps the fade is empty and skipped,
    // which avoids dividing by zero.
    if (fade > 0 && i >= taps - fade)
      v *= 0.5 * (1.0 + std::cos(std::numbers::pi * static_cast<double>(i - (taps - fade)) / static_cast<double>(fade)));
    out[i] = static_cast<float>(v);
  }
  return out;
}

std::vector<float> convolve(std::span<const float> x, std::span<const float> h) {
  // An empty response returns the input unchanged, not silence.
  if (x.empty() || h.empty()) return {x.begin(), x.end()};
  // Overlap-add needs each block's full result to fit the transform. For 1024 taps, block is 4096
  // and n is 8192, while a result has at most 4096 + 1024 - 1 = 5119 samples, so nothing wraps
  // round.
  const size_t block = std::max(next_power_of_two(2 * h.size()), size_t{4096});
  const size_t n = 2 * block;
  auto forward = fft::made_or_bad_alloc(fft::ComplexTransform<float>::make(n, fft::Direction::Forward));
  auto inverse = fft::made_or_bad_alloc(fft::ComplexTransform<float>::make(n, fft::Direction::Inverse));
  const auto fwd = forward.data();
  const auto inv = inverse.data();
  std::copy(h.begin(), h.end(), fwd.begin());
  forward.run();
  // Copied out because the loop reuses the forward buffer for each input block.
  const std::vector<std::complex<float>> response(fwd.begin(), fwd.end());
  // The n extra samples let the last block write its whole result without a bounds test.
  std::vector<float> out(x.size() + n, 0.0f);
  const float scale = 1.0f / static_cast<float>(n);
  for (size_t s = 0; s < x.size(); s += block) {
    const size_t m = std::min(block, x.size() - s);
    // Clears the previous block's spectrum, left by the in-place transform, and supplies the zero
    // padding.
    std::fill(fwd.begin(), fwd.end(), std::complex<float>{});
    std::copy_n(x.begin() + static_cast<std::ptrdiff_t>(s), m, fwd.begin());
    forward.run();
    for (size_t k = 0; k < n; ++k) inv[k] = fwd[k] * response[k];
    inverse.run();
    for (size_t k = 0; k < n; ++k) out[s + k] += inv[k].real() * scale;
  }
  // Drops the tail after the input's end, so output and input have equal length.
  out.resize(x.size());
  return out;
}

size_t fir_taps(Instrument instrument, float rate) {
  // The factors are durations in seconds: at 48 kHz they give 1024 taps for guitar and 2048 for
  // bass, at 44.1 kHz 941 and 1882.
  const float factor = instrument == Instrument::bass ? 0.042666666f : 0.021333333f;
  return std::max(static_cast<size_t>(std::lround(rate * factor)), size_t{64});
}

}  // namespace plenvor::tovrin::cab
