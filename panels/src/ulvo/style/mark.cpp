/*
 * Paints the mark either as a picture or as shapes. The picture is stretched over the rectangle
 * when its texture is there, and the drawn form takes over when it is not. The drawn form measures
 * nearly everything from one radius taken from the shorter side, so it stays round and centred in
 * an oblong rectangle.
 */
#include "ulvo/style/mark.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ulvo/style/paint.h"
#include "marks/png_mark.h"

namespace plenvor::panels::ulvo::style {

void mark(ui::Context& cx, ImDrawList* painter, const ImRect& rect, float phase) {
  if (const auto texture = marks::texture_once(cx, "ulvo-mark", png_bytes()))
    painter->AddImage(*texture, rect.Min, rect.Max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
  else
    vector_mark(painter, rect, phase);
}

void vector_mark(ImDrawList* painter, const ImRect& rect, float phase) {
  const ImVec2 c = rect.GetCenter();
  // The half point off the radius keeps the 1-point rim, which straddles its circle, inside the
  // rectangle.
  const float R = std::min(rect.GetWidth(), rect.GetHeight()) / 2 - 0.5f;
  painter->AddCircleFilled(c, R, theme::to_im(a(ACCENT, 12 / 255.0f)));
  painter->AddCircle(c, R, theme::to_im(a(ACCENT, 102 / 255.0f)), 0, 1);
  const ImVec2 moon(c.x + 0.3f * R, c.y - 0.34f * R);
  painter->AddCircleFilled(moon, 0.17f * R, theme::to_im(a(PALE, 229 / 255.0f)));
  // The dark disc covers the upper left of the pale one and leaves a crescent at its right, about
  // 0.09 R wide at the middle.
  painter->AddCircleFilled(ImVec2(moon.x - 0.07f * R, moon.y - 0.03f * R), 0.15f * R, theme::to_im(MOON_SHADE));
  painter->PushClipRect(ImVec2(c.x - 0.85f * R, c.y - 0.85f * R), ImVec2(c.x + 0.85f * R, c.y + 0.85f * R), true);
  constexpr float ROWS[] = {0.02f, 0.24f, 0.46f};
  const Rgba colours[] = {ACCENT, a(ACCENT, 183 / 255.0f), a(ACCENT, 112 / 255.0f)};
  for (int k = 0; k < 3; ++k) {
    const float yk = c.y + R * ROWS[k];
    // Half the chord of the disc at this row, less 2 points, so a wave ends just short of the rim.
    // For the third row the half chord is about 0.89 R.
    const float h = std::sqrt(std::max(R * R - (yk - c.y) * (yk - c.y), 0.0f)) - 2;
    ImVec2 p[23];
    for (int i = 0; i < 23; ++i) {
      const float t = static_cast<float>(i) / 22;
      // The points span 1.3 wavelengths. A growing phase moves the crests left, and adding 2 to it
      // gives the same picture, so a phase that wraps at a multiple of 2 does not jump.
      p[i] = ImVec2(c.x - h + 2 * h * t,
                    yk + 0.07f * R * std::sin(-std::numbers::pi_v<float> * (phase + 2.6f * t + 0.7f * static_cast<float>(k))));
    }
    polyline(painter, p, colours[k], k == 0 ? 1.4f : 1.0f);
  }
  painter->PopClipRect();
}

}  // namespace plenvor::panels::ulvo::style
