// The drum-kit sampler's brand mark as a picture compiled into the program (drawn by
// tools/art/tonnell_mark.py): a drum head with a lightning bolt and three sparks in amber.
#pragma once

#include <cstdint>
#include <span>

namespace plenvor::panels::tonnell {

// The PNG file's bytes.
std::span<const uint8_t> png_bytes();

}  // namespace plenvor::panels::tonnell
