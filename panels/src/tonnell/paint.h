// The drum-kit panel's painters: titled cards, spaced captions, the mark, sample waveforms, and
// the small callbacks of the pad editor (envelope and flat gain curves, a row of text buttons laid
// right to left). GUI thread only; they keep nothing between frames.
#pragma once

#include <cmath>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::tonnell {

// Alignment in `label`: low byte horizontal, high byte vertical; 0 start, 1 centre, 2 end.
inline constexpr unsigned LEFT_TOP = 0x000, LEFT_MIDDLE = 0x100, CENTRE_MIDDLE = 0x101, RIGHT_MIDDLE = 0x102;

// The card: #101215 with a 1-point #1E2126 edge (radius 3) and its title; answers the content area.
ImRect card(ui::Context& cx, ImDrawList* painter, const ImRect& rect, std::string_view title);
// A small caption: 8.8 points with 1.5 points between letters.
ImRect label(ui::Context& cx, ImDrawList* painter, unsigned align, std::string_view text, theme::Rgba colour,
             ImVec2 pos);
// The vector mark: a thin circle with a lightning bolt and three sparks, sized by the smaller side.
void mark(ImDrawList* painter, const ImRect& rect, theme::Rgba colour);
// The panel's brand mark art: the compiled-in picture in amber from a width of 48 points, else
// the vector mark.
void mark_art(ui::Ui& ui, const ImRect& rect, theme::Rgba colour);

using Curve = std::function<float(float t)>;
// A waveform from (min, max) pairs across the rectangle, at most 1600 columns; each column scaled
// by `gain` and the curve at its position, limited to the band. Fewer than 2 pairs: nothing.
void wave(ImDrawList* painter, const ImRect& rect, std::span<const std::pair<float, float>> peaks, bool reverse,
          const Curve& curve, theme::Rgba colour, float gain);
// The columns `wave` draws for a width.
int wave_columns(float width);

// A pad's amplitude envelope across the drawn sample: start s (fraction), m / q turning a position
// difference into milliseconds, attack a, hold h, decay d (infinite: no decay).
struct EnvCurve {
  float s, m, q, a, h, d;
  float operator()(float t) const;
};
inline float flat_curve(float) { return 1.0f; }

// A row of text buttons laid from the right edge `x` leftwards at row top `y`.
struct ButtonRow {
  float x, y;
  // Places a button for `label`, moves the cursor 6 points past it; true when clicked.
  bool button(ui::Ui& ui, std::string_view label, std::string_view key);
};

}  // namespace plenvor::panels::tonnell
