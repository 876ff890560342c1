// The suite's dark palette. Panels and widgets paint with these values directly.
#pragma once

#include "theme/colour.h"

namespace plenvor::panels::theme::palette {

inline constexpr Rgba TEXT = rgb(0xD9, 0xDC, 0xE1);     // all text; inactive foreground
inline constexpr Rgba TEXT_DIM = rgb(0x9A, 0xA0, 0xA9);  // non-interactive foreground
inline constexpr Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);    // hovered, pressed, open foreground
inline constexpr Rgba WINDOW = rgb(0x20, 0x23, 0x27);   // window and pop-up fill
inline constexpr Rgba PANEL = rgb(0x19, 0x1B, 0x1E);    // panel fill
inline constexpr Rgba DEEP = rgb(0x12, 0x13, 0x15);     // text fields, deepest background
inline constexpr Rgba IDLE = rgb(0x2A, 0x2E, 0x33);     // buttons at rest
inline constexpr Rgba HOVER = rgb(0x36, 0x3B, 0x42);    // hovered and open widgets
inline constexpr Rgba PRESSED = rgb(0x44, 0x4A, 0x52);  // pressed widgets
inline constexpr Rgba OUTLINE = rgb(0x2C, 0x30, 0x35);  // separators, outlines
inline constexpr Rgba WINDOW_STROKE = rgb(0x3A, 0x3F, 0x46);
inline constexpr Rgba ACCENT = rgb(0xE3, 0xA5, 0x45);     // selection stroke, links
inline constexpr Rgba SELECTION = rgb(0x5A, 0x48, 0x28);  // selection fill
inline constexpr Rgba WARNING = rgb(0xD9, 0xB8, 0x3C);
inline constexpr Rgba ERROR = rgb(0xE0, 0x6A, 0x5E);
inline constexpr Rgba EDGE = rgb(0x0A, 0x0B, 0x0C);  // the dark edge around controls
inline constexpr Rgba HINT = rgb(0x6E, 0x75, 0x7F);  // hint text and idle icons

}  // namespace plenvor::panels::theme::palette
