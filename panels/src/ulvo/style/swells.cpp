/*
 * Draws a wavetable as a stack of curves, and a scan line that moves through the same stack. Both
 * drawing functions first apply the usable test, then divide the samples by one peak for the whole
 * table and take each curve's place from depth_of, so the scan line lands on a frame's own curve
 * when it reaches that frame. Depth runs from 0 at the front to 1 at the back. No state is kept:
 * each call measures the peak again.
 */
#include "ulvo/style/swells.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ulvo/style/paint.h"

namespace plenvor::panels::ulvo::style {

namespace {

constexpr size_t POINTS = 128;

struct Depth {
  float left, span, baseline, amplitude;
};

Depth depth_of(const ImRect& r, uint32_t frames, float d) {
  const float W = r.GetWidth(), H = r.GetHeight();
  // A lone frame has no depth to show, so it sits near the middle and may swing 0.36 of the
  // height, not 0.2.
  if (frames < 2) return {r.Min.x + 10, W - 20, (r.Min.y + r.Max.y) / 2 + 4, 0.36f * H};
  // The power below 1 makes the steps shrink toward the back: d = 0.5 gives p of about 0.57,
  // already past halfway.
  const float p = std::pow(d, 0.8f);
  const float front = r.Max.y - 0.28f * H, back = r.Min.y + 0.2f * H;
  return {r.Min.x + 10 + 0.14f * W * p, (W - 20) - 2 * 0.14f * W * p, front + (back - front) * p,
          0.2f * H * (1 - 0.62f * p)};
}

float peak_of(const Table& t) {
  // Starting above zero keeps the later division valid for a silent table.
  float peak = 0.000001f;
  for (float s : t.data) peak = std::max(peak, std::fabs(s));
  return peak;
}

std::array<ImVec2, POINTS> curve(const Table& t, uint32_t f, const Depth& g, float peak) {
  std::array<ImVec2, POINTS> p;
  const float* s = t.data.data() + static_cast<size_t>(f) * 256;
  for (size_t i = 0; i < POINTS; ++i)
    p[i] = ImVec2(g.left + g.span * static_cast<float>(i) / 127, g.baseline - g.amplitude * s[2 * i] / peak);
  return p;
}

bool usable(const Table& t) { return t.frames >= 1 && t.data.size() >= static_cast<size_t>(t.frames) * 256; }

}  // namespace

void swells(ImDrawList* shapes, const ImRect& rect, const Table& table, uint32_t selected, Rgba colour, bool active) {
  if (!usable(table)) return;
  const uint32_t F = table.frames;
  const float H = rect.GetHeight();
  const Rgba C = active ? colour : SWELL_IDLE;
  const float peak = peak_of(table);
  if (F >= 2) {
    const float y = rect.Min.y + 0.2f * H;
    shapes->AddRectFilledMultiColor(rect.Min, ImVec2(rect.Max.x, y), 0, 0, theme::to_im(a(PALE, (active ? 11 : 5) / 255.0f)),
                                    theme::to_im(a(PALE, (active ? 11 : 5) / 255.0f)));
    const ImVec2 horizon[] = {ImVec2(rect.Min.x + 8, y), ImVec2(rect.Max.x - 8, y)};
    polyline(shapes, horizon, a(PALE, 15 / 255.0f), 1);
  }
  const uint32_t L = F < 2 ? 1 : std::min<uint32_t>(F, 22);
  for (uint32_t j = L; j-- > 0;) {
    // Rounds to the nearest of evenly spread frames: with 64 frames and 22 layers, j = 1 gives (10
    // + 63) / 21 = 3 and j = 21 gives 63. A single layer would divide by zero, hence the test.
    const uint32_t f = L == 1 ? 0 : ((L - 1) / 2 + j * (F - 1)) / (L - 1);
    const float d = F < 2 ? 0.0f : static_cast<float>(f) / static_cast<float>(F - 1);
    const auto p = curve(table, f, depth_of(rect, F, d), peak);
    const Rgba top = a(mix(mix(C, SWELL_FAR, 0.55f + 0.4f * d), WELL, 0.55f + 0.3f * d), 234 / 255.0f);
    grad(shapes, p, top, a(WELL, 249 / 255.0f), rect.Max.y - 1);
    const float alpha = std::floor(((1 - d) * 0.5f + 0.22f) * 255) / 255.0f;
    polyline(shapes, p, a(mix(C, SWELL_FAR, std::min(1.1f * d, 0.9f)), alpha), 1);
  }
  // Drawn after the stack, so it shows even when the 22 layers skipped it or nearer ones cover its
  // place. An index past the end falls to the last frame.
  const uint32_t s = std::min(selected, F - 1);
  const float d = F < 2 ? 0.0f : static_cast<float>(s) / static_cast<float>(F - 1);
  const Depth g = depth_of(rect, F, d);
  const auto p = curve(table, s, g, peak);
  grad(shapes, p, a(C, (active ? 66 : 25) / 255.0f), Rgba{0, 0, 0, 0}, g.baseline + 1.05f * g.amplitude);
  glow(shapes, p, active ? mix(C, PALE, 0.25f) : DIM, 1.8f);
}

void swell_live(ImDrawList* painter, const ImRect& rect, const Table& table, float position) {
  if (!usable(table) || table.frames < 2) return;
  const uint32_t F = table.frames;
  const float peak = peak_of(table);
  const float q = std::clamp(position, 0.0f, 1.0f) * static_cast<float>(F - 1);
  // With 5 frames, position 0.6 gives q = 2.4: frames 2 and 3 blended by 0.4. At position 1 the
  // cap keeps f1 on the last frame, inside the data.
  const uint32_t f0 = static_cast<uint32_t>(q), f1 = std::min(f0 + 1, F - 1);
  const float fr = q - static_cast<float>(f0);
  const Depth g = depth_of(rect, F, q / static_cast<float>(F - 1));
  std::array<ImVec2, POINTS> p;
  const float* a0 = table.data.data() + static_cast<size_t>(f0) * 256;
  const float* a1 = table.data.data() + static_cast<size_t>(f1) * 256;
  for (size_t i = 0; i < POINTS; ++i) {
    const float v = a0[2 * i] + (a1[2 * i] - a0[2 * i]) * fr;
    p[i] = ImVec2(g.left + g.span * static_cast<float>(i) / 127, g.baseline - g.amplitude * v / peak);
  }
  polyline(painter, p, a(PALE, 20 / 255.0f), 5);
  polyline(painter, p, PALE, 1.4f);
}

}  // namespace plenvor::panels::ulvo::style
