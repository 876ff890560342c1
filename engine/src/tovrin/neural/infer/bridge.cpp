/*
 * Converts a sample stream between two rates by reading a ring of past inputs through a table of
 * windowed-sinc filters. Each Stage counts what was pushed and produced, and derives the read
 * position from the produced count, so no rounding error builds up. A caller must see ready()
 * before next(), or taps not yet pushed would be read. Bridge joins two stages and picks their
 * delays so that together they give one whole-sample latency.
 */
#include "tovrin/neural/infer/bridge.h"

#include <algorithm>
#include <bit>
#include <numbers>

namespace plenvor::tovrin::neural::infer {

namespace {

// The modified Bessel function of order 0, summed until a term is at most 1e-12 of the sum.
double bessel_i0(double x) {
  double sum = 1.0, term = 1.0;
  const double half = x / 2.0;
  for (int k = 1; k < 500; ++k) {
    term *= half / k;
    const double t2 = term * term;
    sum += t2;
    if (t2 <= 1e-12 * sum) break;
  }
  return sum;
}

// Going down in rate widens the filter: 96000 to 48000 has ratio 2 and half width 32. Ratios up to
// 1, and NaN, give 16.
uint64_t half_width(double ratio) {
  if (std::isnan(ratio)) ratio = 1.0;
  return static_cast<uint64_t>(std::ceil(16.0 * std::max(ratio, 1.0)));
}

}  // namespace

Kernel::Kernel(double ratio) : half(half_width(ratio)) {
  // Stretching the sinc by g lowers its cutoff to the slower rate when going down.
  const double g = std::isnan(ratio) ? 1.0 : std::max(ratio, 1.0);
  const size_t taps = 2 * half;
  const double h = static_cast<double>(half);
  const double norm = bessel_i0(9.0);
  table.resize(ROWS * taps);
  std::vector<double> row(taps);
  for (size_t i = 0; i < ROWS; ++i) {
    const double phi = static_cast<double>(i) / 256.0;
    double sum = 0.0;
    for (size_t c = 0; c < taps; ++c) {
      const double o = static_cast<double>(c) - h + 1.0 - phi;
      const double t = o / h;
      const double w = std::fabs(t) < 1.0 ? bessel_i0(9.0 * std::sqrt(1.0 - t * t)) / norm : 0.0;
      const double u = o / g;
      const double pu = std::numbers::pi * u;
      // Near zero the sinc's limit of 1 is used, avoiding 0 / 0.
      row[c] = std::fabs(u) < 1e-9 ? w / g : w * std::sin(pu) / pu / g;
      sum += row[c];
    }
    // Each row is scaled to sum to 1, so a constant input keeps its level at every fractional
    // position.
    for (size_t c = 0; c < taps; ++c) table[i * taps + c] = static_cast<float>(row[c] / sum);
  }
}

// The initialisers build on each other in the order the members are declared: half 16 gives 72,
// rounded up to a buffer of 128 and a mask of 127.
Stage::Stage(double input_rate, double output_rate, double delay)
    : kernel(input_rate / output_rate),
      buffer(std::bit_ceil(4 * kernel.half + 8), 0.0f),
      mask(buffer.size() - 1),
      step(input_rate / output_rate),
      offset(delay) {}

bool Stage::ready() const {
  const double p = static_cast<double>(produced) * step - offset;
  const auto j = static_cast<int64_t>(std::floor(p));
  // The newest tap next() reads is j + half, so that input must already be written.
  return j + static_cast<int64_t>(kernel.half) < static_cast<int64_t>(written);
}

float Stage::next() {
  const double p = static_cast<double>(produced) * step - offset;
  const double jf = std::floor(p);
  const double f = p - jf;
  const auto j = static_cast<int64_t>(jf);
  // With p just below zero, f can round to 1.0; the cap then gives row 255 with t = 1, keeping i +
  // 1 inside the table.
  const auto i = std::min<size_t>(static_cast<size_t>(256.0 * f), 255);
  const float t = static_cast<float>(256.0 * f - static_cast<double>(i));
  const float* a = kernel.row(i);
  const float* b = kernel.row(i + 1);
  const auto h = static_cast<int64_t>(kernel.half);
  const int64_t first = j - h + 1;
  float y = 0.0f;
  for (int64_t n = 0; n < 2 * h; ++n) {
    const int64_t at = first + n;
    // Positions before the first push count as silence.
    if (at < 0) continue;
    y += (a[n] + t * (b[n] - a[n])) * buffer[static_cast<uint64_t>(at) & mask];
  }
  ++produced;
  return y;
}

void Stage::clear() {
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  written = produced = 0;
}

namespace {

// For a 96000 host and a 48000 network: (16 + 1) * 2 + 32 = 66 host samples. The input stage takes
// 32 of them and the output stage the other 34, which are 17 network samples.
uint64_t latency_of(double f, double n) {
  const auto h_in = static_cast<double>(half_width(f / n));
  const auto h_out = static_cast<double>(half_width(n / f));
  return static_cast<uint64_t>(std::ceil((h_out + 1.0) * f / n + h_in));
}

}  // namespace

Bridge::Bridge(double f, double n)
    : in_(f, n, static_cast<double>(half_width(f / n))),
      out_(n, f, (static_cast<double>(latency_of(f, n)) - static_cast<double>(half_width(f / n))) * n / f),
      latency_(latency_of(f, n)) {}

void Bridge::clear() {
  in_.clear();
  out_.clear();
}

void Bridge::copy_state(const Bridge& other) {
  // A stage whose buffer size differs keeps its own state. The counters go with the buffer, since
  // they say where its samples lie.
  for (auto [to, from] : {std::pair{&in_, &other.in_}, std::pair{&out_, &other.out_}}) {
    if (to->buffer.size() != from->buffer.size()) continue;
    std::copy(from->buffer.begin(), from->buffer.end(), to->buffer.begin());
    to->written = from->written;
    to->produced = from->produced;
  }
}

}  // namespace plenvor::tovrin::neural::infer
