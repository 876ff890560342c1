#include "theme/stroke_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

namespace plenvor::panels::theme {
namespace {

constexpr int STEPS = 10;                   // texels per point across a row, and widths per point
constexpr int MIN_TENTHS = 10, MAX_TENTHS = 40;
constexpr int ROWS = MAX_TENTHS - MIN_TENTHS + 1;
constexpr int ROW_TEXELS = MAX_TENTHS + 2 * STEPS + 1;  // the widest line's span, ends included

// The dash patterns with tiles: width in tenths, dash and gap in points. Along a tile a point is
// ALONG texels, and the tile holds about TILE_POINTS points of whole patterns with one texel more
// of the pattern at either end, so that filtering at its ends reads the pattern on.
struct DashKind {
  int tenths, dash, gap;
};
constexpr DashKind DASH_KINDS[] = {{10, 3, 3}, {10, 4, 3}, {15, 4, 3}, {10, 4, 4}};
constexpr size_t DASHES = std::size(DASH_KINDS);
constexpr int ALONG = 4;
constexpr int TILE_POINTS = 128;

int tile_points(const DashKind& k) {
  const int period = k.dash + k.gap;
  return std::max(TILE_POINTS / period, 1) * period;
}
int across_texels(int tenths) { return tenths + 2 * STEPS + 1; }

// The discs (thickness 0) and rings with tiles, by the radius and thickness the panels give Dear
// ImGui's AddCircleFilled and AddCircle. A tile holds one quarter at ROUND_TEXELS texels a point,
// from half a texel before the centre (so that filtering at the centre reads the same cover on
// either side) to a texel past its extent.
struct RoundKind {
  float radius, thickness;
};
constexpr RoundKind ROUND_KINDS[] = {{2.5f, 0}, {3, 0},    {8, 0},       {9, 0},        {13, 0},    {14, 0},
                                     {7.5f, 1}, {8.5f, 1}, {7.5f, 1.5f}, {8.5f, 1.5f}, {10, 1.5f}};
constexpr size_t ROUNDS = std::size(ROUND_KINDS);
constexpr int ROUND_TEXELS = 16;

// The centre radius of a ring's stroke, half a point inside the radius given.
float ring_centre(const RoundKind& k) { return k.radius - 0.5f; }
// How far out from the centre the cover reaches, and half a point more.
float round_extent(const RoundKind& k) {
  return k.thickness > 0 ? ring_centre(k) + (k.thickness + 1) / 2 + 0.5f : k.radius + 1;
}
int round_texels(const RoundKind& k) {
  return static_cast<int>(std::ceil(round_extent(k) * ROUND_TEXELS)) + 2;
}
// The cover at d points from the centre: a disc's edge fades over the point across its radius, a
// ring's stroke is opaque across its thickness less a point and fades over one more on each side.
float round_cover(const RoundKind& k, float d) {
  const float cover = k.thickness > 0 ? (k.thickness + 1) / 2 - std::fabs(d - ring_centre(k)) : k.radius + 0.5f - d;
  return std::clamp(cover, 0.0f, 1.0f);
}

// Which custom rectangle of which atlas holds the rows; atlases live on the GUI thread.
struct Reserved {
  const ImFontAtlas* atlas;
  int rect;
  std::array<int, DASHES> dashes;
  std::array<int, ROUNDS> rounds;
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
  std::array<int, DASHES> dashes{};
  for (size_t k = 0; k < DASHES; ++k)
    dashes[k] = atlas.AddCustomRectRegular(across_texels(DASH_KINDS[k].tenths), ALONG * tile_points(DASH_KINDS[k]) + 2);
  std::array<int, ROUNDS> rounds{};
  for (size_t k = 0; k < ROUNDS; ++k) {
    const int n = round_texels(ROUND_KINDS[k]);
    rounds[k] = atlas.AddCustomRectRegular(n, n);
  }
  Reserved* known = find(atlas);
  if (!known) {
    // Each editor opened brings an atlas; the oldest are forgotten (a forgotten atlas that is still
    // in use draws its lines the ordinary way).
    if (reserved.size() >= MAX_ATLASES) reserved.erase(reserved.begin());
    reserved.push_back({&atlas, rect, dashes, rounds, ++builds});
  } else {
    known->rect = rect, known->dashes = dashes, known->rounds = rounds, known->build = ++builds;
  }
}

namespace {

void put(ImFontAtlas& atlas, int x, int y, float a) {
  const auto alpha = static_cast<unsigned char>(std::lround(a * 255));
  const size_t at = static_cast<size_t>(y) * atlas.TexWidth + x;
  if (atlas.TexPixelsAlpha8) atlas.TexPixelsAlpha8[at] = alpha;
  if (atlas.TexPixelsRGBA32) atlas.TexPixelsRGBA32[at] = IM_COL32(255, 255, 255, alpha);
}

// Texel i across lies i / STEPS points from the outer edge, so the corners fall on texel centres
// and filtering between them gives the straight fades exactly. Along, texel j's centre lies
// (j - 0.5) / ALONG points from the start of a dash, and reads the pattern there.
void paint_dash_tile(ImFontAtlas& atlas, const ImFontAtlasCustomRect& box, const DashKind& k) {
  const float width = static_cast<float>(k.tenths) / STEPS;
  const float period = static_cast<float>(k.dash + k.gap);
  for (int j = 0; j < box.Height; ++j) {
    const float s = std::fmod((static_cast<float>(j) - 0.5f) / ALONG + period, period);
    const float on = s < static_cast<float>(k.dash) ? 1.0f : 0.0f;
    for (int i = 0; i < box.Width; ++i) put(atlas, box.X + i, box.Y + j, on * cover(static_cast<float>(i) / STEPS, width));
  }
}

// Texel (i, j) of a quarter tile lies (i - 0.5, j - 0.5) / ROUND_TEXELS points from the centre.
void paint_round_tile(ImFontAtlas& atlas, const ImFontAtlasCustomRect& box, const RoundKind& k) {
  for (int j = 0; j < box.Height; ++j)
    for (int i = 0; i < box.Width; ++i) {
      const float x = (static_cast<float>(i) - 0.5f) / ROUND_TEXELS, y = (static_cast<float>(j) - 0.5f) / ROUND_TEXELS;
      put(atlas, box.X + i, box.Y + j, round_cover(k, std::hypot(x, y)));
    }
}

}  // namespace

void paint_stroke_rows(ImFontAtlas& atlas) {
  const Reserved* r = find(atlas);
  if (!r || r->rect < 0 || !atlas.IsBuilt()) return;
  const ImFontAtlasCustomRect& box = atlas.CustomRects[r->rect];
  for (int row = 0; row < ROWS; ++row) {
    const float width = static_cast<float>(MIN_TENTHS + row) / STEPS;
    const int texels = across_texels(MIN_TENTHS + row);
    for (int i = 0; i < ROW_TEXELS; ++i)
      put(atlas, box.X + i, box.Y + row, i < texels ? cover(static_cast<float>(i) / STEPS, width) : 0.0f);
  }
  for (size_t k = 0; k < DASHES; ++k)
    if (r->dashes[k] >= 0) paint_dash_tile(atlas, atlas.CustomRects[r->dashes[k]], DASH_KINDS[k]);
  for (size_t k = 0; k < ROUNDS; ++k)
    if (r->rounds[k] >= 0) paint_round_tile(atlas, atlas.CustomRects[r->rounds[k]], ROUND_KINDS[k]);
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

std::optional<DashTile> dash_tile(const ImFontAtlas& atlas, float width, float dash, float gap) {
  const Reserved* r = find(atlas);
  if (!r || !atlas.IsBuilt()) return std::nullopt;
  for (size_t k = 0; k < DASHES; ++k) {
    const DashKind& kind = DASH_KINDS[k];
    const bool same = std::fabs(width * STEPS - static_cast<float>(kind.tenths)) < 1e-3f &&
                      dash == static_cast<float>(kind.dash) && gap == static_cast<float>(kind.gap);
    if (!same || r->dashes[k] < 0) continue;
    const ImFontAtlasCustomRect& box = atlas.CustomRects[r->dashes[k]];
    const float first = static_cast<float>(box.X) + 0.5f;
    const float last = first + static_cast<float>(kind.tenths + 2 * STEPS);
    // The start of a dash lies a texel in, between the first pattern texels' centres.
    const float v0 = static_cast<float>(box.Y) + 1.0f;
    return DashTile{ImVec2(first * atlas.TexUvScale.x, v0 * atlas.TexUvScale.y),
                    ImVec2(last * atlas.TexUvScale.x, v0 * atlas.TexUvScale.y), ALONG * atlas.TexUvScale.y,
                    static_cast<float>(tile_points(kind)), 1.0f / ALONG};
  }
  return std::nullopt;
}

namespace {

std::optional<RoundTile> round_tile(const ImFontAtlas& atlas, float radius, float thickness) {
  const Reserved* r = find(atlas);
  if (!r || !atlas.IsBuilt()) return std::nullopt;
  for (size_t k = 0; k < ROUNDS; ++k) {
    const RoundKind& kind = ROUND_KINDS[k];
    const bool same = std::fabs(radius - kind.radius) < 1e-3f && std::fabs(thickness - kind.thickness) < 1e-3f;
    if (!same || r->rounds[k] < 0) continue;
    const ImFontAtlasCustomRect& box = atlas.CustomRects[r->rounds[k]];
    // The centre lies a texel in, between the first two texels' centres.
    const float extent = round_extent(kind);
    const float x0 = static_cast<float>(box.X) + 1, y0 = static_cast<float>(box.Y) + 1;
    const float far = extent * ROUND_TEXELS;
    return RoundTile{ImVec2(x0 * atlas.TexUvScale.x, y0 * atlas.TexUvScale.y),
                     ImVec2((x0 + far) * atlas.TexUvScale.x, (y0 + far) * atlas.TexUvScale.y), extent};
  }
  return std::nullopt;
}

}  // namespace

std::optional<RoundTile> disc_tile(const ImFontAtlas& atlas, float radius) { return round_tile(atlas, radius, 0); }

std::optional<RoundTile> ring_tile(const ImFontAtlas& atlas, float radius, float thickness) {
  if (!(thickness > 0)) return std::nullopt;
  return round_tile(atlas, radius, thickness);
}

uint64_t atlas_build(const ImFontAtlas& atlas) {
  const Reserved* r = find(atlas);
  return r ? r->build : 0;
}

}  // namespace plenvor::panels::theme
