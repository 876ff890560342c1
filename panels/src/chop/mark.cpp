#include "chop/mark.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "keela/routines.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"

namespace plenvor::panels::chop {

void mark(ImDrawList* painter, theme::Rgba colour, ImVec2 centre) {
  constexpr int POINTS = 25, CHUNK = 7;
  std::array<ImVec2, POINTS> wave;
  for (int i = 0; i < POINTS; ++i) {
    const float t = static_cast<float>(i) / 24;
    const float k = std::min(std::floor(4 * t), 3.0f);
    wave[static_cast<size_t>(i)] =
        ImVec2(centre.x - 11 + 22 * t + 1.2f * k,
               centre.y + 5 * std::sin(-2 * std::numbers::pi_v<float> * 1.2f * t) - 0.8f * (k - 1.5f));
  }
  // Each piece is a polyline of its own: no segment joins one piece to the next.
  if (colour != theme::Rgba{0, 0, 0, 0})
    for (int from = 0; from < POINTS; from += CHUNK)
      kit::stroke(painter, wave.data() + from, std::min(CHUNK, POINTS - from), theme::to_im(colour), ImDrawFlags_None,
                  1.6f);
  const ImU32 cuts = theme::to_im(keela::at_opacity(colour, 114));
  for (const float d : {-4.9f, 1.8f, 8.5f})
    kit::line(painter, ImVec2(centre.x + d, centre.y - 8), ImVec2(centre.x + d, centre.y + 8), cuts);
}

// The vocoder's caption painter is this very one (same size and spacing).
ImRect label(ui::Context& cx, ImDrawList* painter, widgets::Anchor anchor, std::string_view text,
             theme::Rgba colour, ImVec2 position) {
  return keela::label(cx, painter, anchor, text, colour, position);
}

}  // namespace plenvor::panels::chop
