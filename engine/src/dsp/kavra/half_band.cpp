/*
 * Computes the filter's taps and halves the rate of sample runs. HalfBand::run() cuts a run into
 * passes of at most 128 pairs; pass() splits the pairs into two arrays, sums the taps from them
 * and moves the newest samples to the front as history. That history joins the passes, so where a
 * run is cut does not change the output.
 */
#include "dsp/kavra/half_band.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/avx2_clones.h"
#include "dsp/wide.h"

namespace plenvor::dsp::kavra::fx {
namespace {

constexpr double PI = 3.141592653589793;
constexpr double KAISER_BETA = 8.6;
constexpr double HALF_LENGTH = 32.0;

}  // namespace

double bessel_i0(double x) {
  const double y = x * x / 4.0;
  double sum = 1.0, term = 1.0;
  for (int k = 1; k <= 50; ++k) {
    term *= y / (static_cast<double>(k) * k);
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

std::array<float, 16> half_band_coefs() {
  double h[16];
  double s = 0.0;
  for (int i = 0; i < 16; ++i) {
    const double n = 2 * i + 1;
    const double r = n / HALF_LENGTH;
    const double w = bessel_i0(KAISER_BETA * std::sqrt(std::max(1.0 - r * r, 0.0))) / bessel_i0(KAISER_BETA);
    // n is odd, so sin(a) goes 1, -1, 1 and so on; at even offsets it would be 0, which is why
    // only odd taps are kept.
    const double a = n * PI / 2.0;
    h[i] = 0.5 * std::sin(a) / a * w;
    s += h[i];
  }
  std::array<float, 16> c{};
  for (int i = 0; i < 16; ++i) c[i] = static_cast<float>(h[i] / (2.0 * s + 0.5));
  return c;
}

void HalfBand::run(const float* in, float* out, size_t pairs) {
  while (pairs > 0) {
    const size_t m = std::min(pairs, MAX_PAIRS);
    pass(in, out, m);
    in += 2 * m;
    out += m;
    pairs -= m;
  }
}

// Output p (pair p, older sample a_p, newer b_p) is 0.5 b_(p-16) + Σ c_i (a_(p-16-i) + a_(p-15+i)):
// along p every term is a contiguous run, so eight outputs take one vector per term.
PLENVOR_AVX2_CLONES void HalfBand::pass(const float* in, float* out, size_t pairs) {
  float* older = older_.data();
  float* newer = newer_.data();
  for (size_t p = 0; p < pairs; ++p) {
    older[OLDER_PAST + p] = in[2 * p];
    newer[NEWER_PAST + p] = in[2 * p + 1];
  }
  for (size_t p = 0; p < pairs; p += 8) {
    Wide y = 0.5f * load_wide(newer + p);
    for (size_t i = 0; i < 16; ++i)
      y += coefs_[i] * (load_wide(older + 15 + p - i) + load_wide(older + 16 + p + i));
    // A last, partial group is computed whole, but only its valid outputs are copied, so out is
    // not written past pairs.
    if (p + 8 <= pairs) {
      store_wide(out + p, y);
    } else {
      float last[8];
      store_wide(last, y);
      std::memcpy(out + p, last, (pairs - p) * sizeof(float));
    }
  }
  // The two ranges overlap when a pass is shorter than the history, as with the single pair of
  // process(), so memcpy would not do.
  std::memmove(older, older + pairs, OLDER_PAST * sizeof(float));
  std::memmove(newer, newer + pairs, NEWER_PAST * sizeof(float));
}

}  // namespace plenvor::dsp::kavra::fx
