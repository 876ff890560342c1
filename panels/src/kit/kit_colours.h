// The fixed colours of the graphs and meters.
#pragma once

#include "theme/colour.h"

namespace plenvor::panels::kit::colours {

inline constexpr theme::Rgba WELL = theme::rgb(0x0D, 0x0E, 0x10);        // well, meter and readout fill
inline constexpr theme::Rgba INNER_FRAME = theme::rgb(0x0A, 0x0B, 0x0C);  // frames of wells and meters
inline constexpr theme::Rgba OUTER_FRAME = theme::rgb(0x26, 0x29, 0x2E);  // outer line of a well frame
inline constexpr theme::Rgba TICK = theme::rgb(0x6E, 0x75, 0x7F);        // ticks and minor labels
inline constexpr theme::Rgba DECADE_LABEL = theme::rgb(0x9A, 0xA0, 0xA9);
inline constexpr theme::Rgba GRID_MAJOR = theme::rgb(0x25, 0x28, 0x2D);  // decades and 0 dB
inline constexpr theme::Rgba GRID_MINOR = theme::rgb(0x1A, 0x1C, 0x20);

}  // namespace plenvor::panels::kit::colours
