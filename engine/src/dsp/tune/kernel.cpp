#include "dsp/tune/kernel.h"

#include <algorithm>
#include <cmath>

#include "dsp/avx2_clones.h"
#include "dsp/wide.h"

namespace plenvor::dsp::tune {

SincKernel::SincKernel() {
  for (size_t q = 0; q < PHASES; ++q) {
    float* row = taps.data() + q * TAPS;
    double sum = 0.0;
    for (size_t k = 0; k < TAPS; ++k) {
      const double x = double(k) - 3.0 - double(q) / 256.0;
      const double sinc = std::fabs(x) < 1e-6 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
      const double u = std::clamp(x / 4.0, -1.0, 1.0);
      const double window = 0.42 + 0.5 * std::cos(M_PI * u) + 0.08 * std::cos(2.0 * M_PI * u);
      row[k] = float(sinc * window);
      sum += row[k];
    }
    for (size_t k = 0; k < TAPS; ++k) row[k] = float(row[k] / sum);
  }
}

namespace {

// The body of SincKernel::read_run, on its own so that it can be built twice: the same sums in the
// same order as read(), eight frames side by side, the last few one at a time.
PLENVOR_AVX2_CLONES void phase_run(const float* h, const float* x, size_t n, float* out) {
  const float* b = x - 3;
  size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const Wide y0 = h[0] * load_wide(b + j) + h[4] * load_wide(b + j + 4);
    const Wide y1 = h[1] * load_wide(b + j + 1) + h[5] * load_wide(b + j + 5);
    const Wide y2 = h[2] * load_wide(b + j + 2) + h[6] * load_wide(b + j + 6);
    const Wide y3 = h[3] * load_wide(b + j + 3) + h[7] * load_wide(b + j + 7);
    store_wide(out + j, (y0 + y1) + (y2 + y3));
  }
  for (; j < n; ++j) {
    const float* a = b + j;
    out[j] = ((h[0] * a[0] + h[4] * a[4]) + (h[1] * a[1] + h[5] * a[5])) +
             ((h[2] * a[2] + h[6] * a[6]) + (h[3] * a[3] + h[7] * a[7]));
  }
}

}  // namespace

void SincKernel::read_run(const float* x, size_t q, size_t n, float* out) const {
  phase_run(phase(q), x, n, out);
}

}  // namespace plenvor::dsp::tune
