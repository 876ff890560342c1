// The grid of live modulation source chips: where a drag of a source onto a knob begins.
#pragma once

#include <cstddef>

namespace plenvor::panels::ulvo {

// n chips across a width W: columns that fit, rows, the columns used and the chip width.
struct ChipGrid {
  size_t cols = 1, rows = 1, used = 1;
  float width = 0;
};
ChipGrid chip_grid(float W, size_t n);

}  // namespace plenvor::panels::ulvo
