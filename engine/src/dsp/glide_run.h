// Glides filled run by run into arrays, for processors that read them in passes: while any of
// them moves, each one's next m values; once all have settled, every place of each array once, so
// that the caller may leave the arrays as they are until a value moves again.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>

#include "dsp/smoother.h"

namespace plenvor::dsp {

// Fills the arrays (each of `capacity` places) and answers whether every glide had settled.
inline bool fill_glide_run(std::initializer_list<std::pair<Smoother*, float*>> glides, size_t m,
                           size_t capacity) {
  bool settled = true;
  for (const auto& [glide, out] : glides) settled = settled && glide->settled();
  for (const auto& [glide, out] : glides) glide->run(out, settled ? capacity : m);
  return settled;
}

}  // namespace plenvor::dsp
