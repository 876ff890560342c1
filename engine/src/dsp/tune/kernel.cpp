#include "dsp/tune/kernel.h"

#include <algorithm>
#include <cmath>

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

}  // namespace plenvor::dsp::tune
