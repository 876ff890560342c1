// Small drawing helpers the full layout, the pattern, envelope and browser cards share: anchors,
// the draw-list colour, and the accents of those cards.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "kavra/kit.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kavra {

inline constexpr widgets::Anchor AT_LEFT{widgets::Align::Start, widgets::Align::Centre};
inline constexpr widgets::Anchor AT_CENTRE{widgets::Align::Centre, widgets::Align::Centre};
inline constexpr widgets::Anchor AT_RIGHT{widgets::Align::End, widgets::Align::Centre};

inline constexpr Rgba COPPER = theme::rgb(0xC9, 0x8A, 0x5C);
inline constexpr Rgba PINK = theme::rgb(0xE0, 0x6F, 0x8F);
inline constexpr Rgba GREEN = theme::rgb(0x58, 0xB9, 0x8A);
inline constexpr Rgba HANDLE = theme::rgb(0xD8, 0xCB, 0xBD);
inline constexpr Rgba STEP_OFF = theme::rgb(0x33, 0x2A, 0x24);

inline ImU32 im(Rgba c) { return theme::to_im(c); }
// The colour at opacity a / 255.
inline ImU32 im(Rgba c, int a) { return theme::to_im(kavra::alpha(c, static_cast<float>(a) / 255.0f)); }

// A parameter's value rounded to a whole index, halves away from zero, limited to lo..hi.
int whole(double v, int lo, int hi);

}  // namespace plenvor::panels::kavra
