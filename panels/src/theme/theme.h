// The suite's look: fonts, text sizes, spacing and the dark palette, written into Dear ImGui's
// style so its stock widgets match, plus the values the toolkit applies itself where the style
// record has no place for them (tooltip delay, animation time, shadows, text styles).
#pragma once

#include "theme/colour.h"
#include "theme/palette.h"
#include "theme/text_format.h"

namespace plenvor::panels::ui {
class Context;
}

namespace plenvor::panels::theme {

// Text styles (points).
inline constexpr float kHeading = 15, kBody = 12, kButton = 11.5f, kSmall = 10, kMonospace = 11;

inline constexpr float kTooltipDelay = 0.45f;  // seconds the pointer must rest
inline constexpr float kAnimationTime = 0.08f;
inline constexpr float kMinInteractW = 28, kMinInteractH = 20;

struct Shadow {
  float dx, dy, blur, spread;
  uint8_t alpha;  // of black
};
inline constexpr Shadow kWindowShadow{0, 6, 18, 0, 140};
inline constexpr Shadow kPopupShadow{0, 4, 12, 0, 110};

// Installs the fonts and the style on the editor's GUI. Call once, right after the context is
// made; fonts are baked before the first frame.
void apply(ui::Context& cx);

// Paints a soft shadow under a rounded rectangle (Dear ImGui 1.86 draws none).
void paint_shadow(struct ImDrawList* painter, float x0, float y0, float x1, float y1, float rounding,
                  const Shadow& s);

}  // namespace plenvor::panels::theme
