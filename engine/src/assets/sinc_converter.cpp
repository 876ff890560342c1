#include "assets/sinc_converter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace plenvor::assets {
namespace {

constexpr double HALF = SincConverter::TAPS / 2;

double blackman_harris(double x) {
  const double t = 2.0 * std::numbers::pi * x;
  return 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
}

// The kernel at offset tau input frames from its centre, cut off at `fc` of the input's Nyquist.
double kernel_at(double tau, double fc) {
  const double x = fc * tau;
  const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  const double w = blackman_harris((tau + HALF) / SincConverter::TAPS);
  return fc * sinc * w * w;
}

// Row j holds the taps for an output that falls j / PHASES of a frame past a whole input frame;
// every row is scaled to unit gain at DC.
std::vector<float> make_table(double fc) {
  constexpr size_t TAPS = SincConverter::TAPS;
  std::vector<float> table((SincConverter::PHASES + 1) * TAPS);
  for (size_t j = 0; j <= SincConverter::PHASES; ++j) {
    std::array<double, TAPS> row{};
    double sum = 0.0;
    for (size_t n = 0; n < TAPS; ++n) {
      const double tau = static_cast<double>(j) / SincConverter::PHASES + HALF - 1.0 - static_cast<double>(n);
      row[n] = kernel_at(tau, fc);
      sum += row[n];
    }
    for (size_t n = 0; n < TAPS; ++n) table[j * TAPS + n] = static_cast<float>(row[n] / sum);
  }
  return table;
}

// Dot product with eight running sums, so the compiler can keep them in vector registers.
float dot(const float* a, const float* b) {
  std::array<float, 8> acc{};
  for (size_t n = 0; n < SincConverter::TAPS; n += 8) {
    for (size_t l = 0; l < 8; ++l) acc[l] += a[n + l] * b[n + l];
  }
  return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
}

}  // namespace

std::optional<SincConverter> SincConverter::make(double ratio, size_t channels, size_t max_chunk) {
  if (!(ratio >= MIN_RATIO && ratio <= MAX_RATIO) || channels == 0 || max_chunk == 0) return std::nullopt;
  return SincConverter(ratio, channels, max_chunk);
}

SincConverter::SincConverter(double ratio, size_t channels, size_t max_chunk)
    : ratio_(ratio),
      step_(1.0 / ratio),
      table_(make_table(CUTOFF * std::min(1.0, ratio))),
      buf_(channels, std::vector<float>(TAPS + max_chunk, 0.0f)),
      kernel_(TAPS) {}

size_t SincConverter::output_delay() const { return static_cast<size_t>(HALF * ratio_); }

void SincConverter::process(std::span<const std::span<const float>> in,
                            std::vector<std::vector<float>>& out) {
  const size_t frames = in.empty() ? 0 : std::min(in[0].size(), buf_[0].size() - TAPS);
  for (size_t c = 0; c < buf_.size(); ++c) {
    const std::span<const float> src = c < in.size() ? in[c] : std::span<const float>();
    const size_t n = std::min(frames, src.size());
    std::copy_n(src.begin(), n, buf_[c].begin() + TAPS);
    std::fill(buf_[c].begin() + static_cast<std::ptrdiff_t>(TAPS + n),
              buf_[c].begin() + static_cast<std::ptrdiff_t>(TAPS + frames), 0.0f);
  }
  // Output m reads the input at buffer time m * step + HALF (TAPS frames of history come first).
  for (;;) {
    const double at = static_cast<double>(produced_) * step_ + HALF - static_cast<double>(consumed_);
    const double whole = std::floor(at);
    if (whole + HALF >= static_cast<double>(TAPS + frames)) break;
    const size_t first = static_cast<size_t>(whole) + 1 - static_cast<size_t>(HALF);
    const double phase = (at - whole) * PHASES;
    const size_t row = std::min(static_cast<size_t>(phase), PHASES - 1);
    const float blend = static_cast<float>(phase - static_cast<double>(row));
    const float* a = &table_[row * TAPS];
    const float* b = a + TAPS;
    for (size_t n = 0; n < TAPS; ++n) kernel_[n] = a[n] + blend * (b[n] - a[n]);
    for (size_t c = 0; c < buf_.size(); ++c) out[c].push_back(dot(&buf_[c][first], kernel_.data()));
    ++produced_;
  }
  for (auto& b : buf_) std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(frames), TAPS, b.begin());
  consumed_ += frames;
}

}  // namespace plenvor::assets
