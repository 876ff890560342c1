// The suite's look: fonts, text sizes, spacing and the dark palette, written into Dear ImGui's
// style so its stock widgets match, plus the values the toolkit applies itself where the style
// record has no place for them (tooltip delay, animation time, shadows, text styles).
#pragma once

#include "theme/colour.h"
#include "theme/palette.h"
#include "theme/text_format.h"

struct ImGuiContext;

namespace plenvor::panels::theme {

class Fonts;

// Text styles (points).
inline constexpr float HEADING = 15, BODY = 12, BUTTON = 11.5f, SMALL = 10, MONOSPACE = 11;

inline constexpr float TOOLTIP_DELAY = 0.45f;  // seconds the pointer must rest
inline constexpr float ANIMATION_TIME = 0.08f;
inline constexpr float MIN_INTERACT_W = 28, MIN_INTERACT_H = 20;

struct Shadow {
  float dx, dy, blur, spread;
  uint8_t alpha;  // of black
};
inline constexpr Shadow WINDOW_SHADOW{0, 6, 18, 0, 140};
inline constexpr Shadow POPUP_SHADOW{0, 4, 12, 0, 110};

// Installs the fonts and the style on the editor's GUI (its Dear ImGui context and the fonts it
// draws with). Call once, right after the context is made; fonts are baked before the first frame.
void apply(Fonts& fonts, ImGuiContext* gui);

// Paints a soft shadow under a rounded rectangle (Dear ImGui 1.86 draws none).
void paint_shadow(struct ImDrawList* painter, float x0, float y0, float x1, float y1, float rounding,
                  const Shadow& s);

}  // namespace plenvor::panels::theme
