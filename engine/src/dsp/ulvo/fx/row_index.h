// Reading a stepped row the way the rack's units do: truncated toward zero and held to [0, hi];
// NaN and negative values read as 0.
#pragma once

#include <cstddef>

namespace plenvor::dsp::ulvo::fx {

inline size_t row_index(float row, size_t hi) {
  if (!(row >= 1.0f)) return 0;
  return row < static_cast<float>(hi) ? static_cast<size_t>(row) : hi;
}

}  // namespace plenvor::dsp::ulvo::fx
