/*
 * Filters through band_pass and expects it to report two sections; a mismatch is recorded but the
 * result is still returned.
 */
#include "support/decay.h"

#include <gtest/gtest.h>

namespace plenvor::test {

std::vector<double> octave_band(const std::vector<float>& x, double centre) {
  size_t sections = 0;
  std::vector<double> y = band_pass(x, centre, sections);
  EXPECT_EQ(sections, 2u) << centre;
  return y;
}

}  // namespace plenvor::test
