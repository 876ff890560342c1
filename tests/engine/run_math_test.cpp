// The run-wise functions against the standard library's, over lengths that use the eight-wide form,
// the four-wide form and the zero-padded tail.
#include "dsp/run_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Case {
  const char* name;
  void (*run)(std::span<float>);
  double (*reference)(double);
  float low, high;  // the range of arguments
};

TEST(RunMath, AgreesWithTheStandardFunctions) {
  const Case cases[] = {
      {"tanh", plenvor::dsp::tanh_run, [](double x) { return std::tanh(x); }, -12.0f, 12.0f},
      {"log2", plenvor::dsp::log2_run, [](double x) { return std::log2(x); }, 1e-9f, 4.0f},
      {"exp10", plenvor::dsp::exp10_run, [](double x) { return std::pow(10.0, x); }, -9.0f, 2.0f},
  };
  for (const Case& c : cases)
    for (size_t n : {1, 3, 4, 7, 8, 13, 64, 131}) {
      std::vector<float> x(n);
      for (size_t i = 0; i < n; ++i)
        x[i] =
            c.low + (c.high - c.low) * static_cast<float>(i) / static_cast<float>(std::max<size_t>(n - 1, 1));
      const std::vector<float> arguments = x;
      c.run(x);
      for (size_t i = 0; i < n; ++i) {
        const double want = c.reference(arguments[i]);
        // A few units in the last place, and for log2 near 1 (where it crosses 0) an absolute bound.
        EXPECT_NEAR(x[i], want, 4e-7 * std::fabs(want) + 1e-7)
            << c.name << " of " << arguments[i] << ", n " << n;
      }
    }
}

}  // namespace
