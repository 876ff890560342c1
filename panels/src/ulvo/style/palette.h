// The wavetable synthesizer panel's palette and metrics: a dark sea-blue ground, one teal accent
// and the colours of the modulation source families.
#pragma once

#include "theme/colour.h"

namespace plenvor::panels::ulvo::style {

using theme::Rgba;
using theme::rgb;

inline constexpr Rgba GROUND_TOP = rgb(0x09, 0x1A, 0x21);
inline constexpr Rgba GROUND_BOTTOM = rgb(0x06, 0x11, 0x16);
inline constexpr Rgba WELL = rgb(0x04, 0x0C, 0x10);
inline constexpr Rgba CARD = rgb(0x0A, 0x1A, 0x21);
inline constexpr Rgba LINE = rgb(0x15, 0x2C, 0x35);
inline constexpr Rgba EDGE_HOT = rgb(0x22, 0x44, 0x50);  // hovered outline; active knob track
inline constexpr Rgba TRACK = rgb(0x1B, 0x37, 0x41);     // idle knob track
inline constexpr Rgba FACE = rgb(0x10, 0x25, 0x2E);      // idle knob face and control fill
inline constexpr Rgba FACE_HOT = rgb(0x17, 0x33, 0x3E);  // active face, hovered fill
inline constexpr Rgba ACCENT = rgb(0x38, 0xE2, 0xC4);
inline constexpr Rgba PALE = rgb(0xD6, 0xE6, 0xFF);
inline constexpr Rgba BRIGHT = rgb(0xDD, 0xEE, 0xEF);
inline constexpr Rgba TEXT = rgb(0x8A, 0xAB, 0xB1);
inline constexpr Rgba DIM = rgb(0x51, 0x70, 0x77);
inline constexpr Rgba ON_TEXT = rgb(0x77, 0xE4, 0xDC);
inline constexpr Rgba SWELL_IDLE = rgb(0x3C, 0x61, 0x73);
inline constexpr Rgba SWELL_FAR = rgb(0x1C, 0x4A, 0x6E);
inline constexpr Rgba ENV = rgb(0x9E, 0xF0, 0xD2);
inline constexpr Rgba LFO = rgb(0x5C, 0xB0, 0xFF);
inline constexpr Rgba MACRO = rgb(0xE6, 0xDF, 0xC4);
inline constexpr Rgba RED = rgb(0xFF, 0x8F, 0x84);
inline constexpr Rgba DARK_DOT = rgb(0x22, 0x44, 0x50);
inline constexpr Rgba MOON_SHADE = rgb(0x0D, 0x26, 0x2B);

inline constexpr float RADIUS = 4;          // wells and controls
inline constexpr float SECTION_RADIUS = 6;  // cards
inline constexpr float CAPS_SIZE = 8.8f;
inline constexpr float CAPS_SPACING = 1.6f;
inline constexpr float BUTTON_TEXT = 11;

}  // namespace plenvor::panels::ulvo::style
