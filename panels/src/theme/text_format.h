// How a run of text is set: family, size in points, weight, colour and the few extras the
// toolkit's texts need (letter spacing, line height).
#pragma once

#include "theme/colour.h"
#include "theme/fonts.h"
#include "theme/palette.h"

namespace plenvor::panels::theme {

struct TextFormat {
  Family family = Family::Proportional;
  float size = 12;
  float weight = 0;  // 0: the face's default weight
  Rgba colour = palette::TEXT;
  float letter_spacing = 0;  // extra points between characters
  float line_height = 0;     // points per row; 0: the size
};

// The proportional family at a size and weight; everything else at its default.
inline TextFormat weighted(Rgba colour, float size, float weight) {
  return TextFormat{Family::Proportional, size, weight, colour, 0, 0};
}

}  // namespace plenvor::panels::theme
