// The slicer panel's colours.
#pragma once

#include "theme/colour.h"

namespace plenvor::panels::chop::palette {

using theme::rgb;

// Gives the waveform box and the pads one compile-time set of colours; translucent shades are made
// from these where they are drawn, and INK repeats BACKGROUND for dark text on lit pads.
inline constexpr theme::Rgba BACKGROUND = rgb(0x0B, 0x0D, 0x10), ACCENT = rgb(0xFF, 0x7A, 0x3D),
                             DIM = rgb(0x5A, 0x62, 0x6E), MID = rgb(0x93, 0x9B, 0xA7), BRIGHT = rgb(0xEC, 0xEF, 0xF2),
                             BOX = rgb(0x12, 0x15, 0x1A), HOVER_FILL = rgb(0x20, 0x25, 0x2D),
                             OUTLINE = rgb(0x33, 0x3A, 0x45), FRAME = rgb(0x20, 0x25, 0x2D),
                             LIGHT = rgb(0xF8, 0xA3, 0x7C), WAVE = rgb(0x7F, 0x8B, 0x99), INK = BACKGROUND;

}  // namespace plenvor::panels::chop::palette
