#include "theme/stroke_rows.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plenvor::panels::theme {
namespace {

constexpr int STEPS = 10;                   // texels per point across a row, and widths per point
constexpr int MIN_TENTHS = 10, MAX_TENTHS = 40;
constexpr int ROWS = MAX_TENTHS - MIN_TENTHS + 1;
constexpr int ROW_TEXELS = MAX_TENTHS + 2 * STEPS + 1;  // the widest line's span, ends included

// Which custom rectangle of which atlas holds the rows; atlases live on the GUI thread.
struct Reserved {
  const ImFontAtlas* atlas;
  int rect;
  uint64_t build;
};
constexpr size_t MAX_ATLASES = 16;
thread_local std::vector<Reserved> reserved;
thread_local uint64_t builds = 0;

Reserved* find(const ImFontAtlas& atlas) {
  for (Reserved& r : reserved)
    if (r.atlas == &atlas) return &r;
  return nullptr;
}

// The cover at x points from a line's outer edge, for a line `width` points wide (span width + 2):
// clear within half a point of either edge, opaque from a point and a half in, straight between.
float cover(float x, float width) { return std::clamp(std::min(x, width + 2 - x) - 0.5f, 0.0f, 1.0f); }

}  // namespace

void reserve_stroke_rows(ImFontAtlas& atlas) {
  const int rect = atlas.AddCustomRectRegular(ROW_TEXELS, ROWS);
  Reserved* known = find(atlas);
  if (!known) {
    // Each editor opened brings an atlas; the oldest are forgotten (a forgotten atlas that is still
    // in use draws its lines the ordinary way).
    if (reserved.size() >= MAX_ATLASES) reserved.erase(reserved.begin());
    reserved.push_back({&atlas, rect, ++builds});
  } else {
    known->rect = rect, known->build = ++builds;
  }
}

void paint_stroke_rows(ImFontAtlas& atlas) {
  const Reserved* r = find(atlas);
  if (!r || r->rect < 0 || !atlas.IsBuilt()) return;
  const ImFontAtlasCustomRect& box = atlas.CustomRects[r->rect];
  for (int row = 0; row < ROWS; ++row) {
    const float width = static_cast<float>(MIN_TENTHS + row) / STEPS;
    const int texels = MIN_TENTHS + row + 2 * STEPS + 1;
    for (int i = 0; i < ROW_TEXELS; ++i) {
      // Texel i's centre lies i / STEPS points from the outer edge, so the row's corners fall on
      // texel centres and filtering between them gives the straight fades exactly.
      const float a = i < texels ? cover(static_cast<float>(i) / STEPS, width) : 0.0f;
      const auto alpha = static_cast<unsigned char>(std::lround(a * 255));
      const size_t at = static_cast<size_t>(box.Y + row) * atlas.TexWidth + box.X + i;
      if (atlas.TexPixelsAlpha8) atlas.TexPixelsAlpha8[at] = alpha;
      if (atlas.TexPixelsRGBA32) atlas.TexPixelsRGBA32[at] = IM_COL32(255, 255, 255, alpha);
    }
  }
}

std::optional<StrokeRow> stroke_row(const ImFontAtlas& atlas, float width) {
  const float tenths = width * STEPS;
  const long row = std::lround(tenths) - MIN_TENTHS;
  if (row < 0 || row >= ROWS || std::fabs(tenths - std::round(tenths)) > 1e-3f) return std::nullopt;
  const Reserved* r = find(atlas);
  if (!r || r->rect < 0 || !atlas.IsBuilt()) return std::nullopt;
  const ImFontAtlasCustomRect& box = atlas.CustomRects[r->rect];
  const float v = (static_cast<float>(box.Y) + static_cast<float>(row) + 0.5f) * atlas.TexUvScale.y;
  const float first = static_cast<float>(box.X) + 0.5f;
  const float last = first + static_cast<float>(MIN_TENTHS + row + 2 * STEPS);
  return StrokeRow{ImVec2(first * atlas.TexUvScale.x, v), ImVec2(last * atlas.TexUvScale.x, v)};
}

uint64_t atlas_build(const ImFontAtlas& atlas) {
  const Reserved* r = find(atlas);
  return r ? r->build : 0;
}

}  // namespace plenvor::panels::theme
