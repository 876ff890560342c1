// Rows of the font atlas that hold the cross-section of an anti-aliased line for each width from
// 1 to 4 points in tenths: opaque across the width less one point, fading to clear over one more
// point on each side. A line of such a width is then two triangles per segment sampling its row,
// where the same line drawn with faded edges in its vertices takes six.
//
// Beside them, tiles for the dash patterns the panels draw: the same cross-section across, the
// pattern along, so that a dashed polyline is two triangles per segment rather than two per dash.
//
// And quarter tiles of the discs and rings the panels draw at a few radii: a disc or a ring is then
// four quads sampling one tile (mirrored into the other quarters), where its polygon with faded
// edges takes some seventy triangles and more.
#pragma once

#include <cstdint>
#include <optional>

#include <imgui.h>

namespace plenvor::panels::theme {

// Reserves the rows in an atlas about to be built; `paint_stroke_rows` fills them once it is.
void reserve_stroke_rows(ImFontAtlas& atlas);
void paint_stroke_rows(ImFontAtlas& atlas);

// The texture coordinates at the two outer edges (width / 2 + 1 from the centre) of a line of
// this width, in the atlas's middle of its row; none where the atlas has no such row (a width
// off the tenths, outside 1..4, or an atlas without the rows).
struct StrokeRow {
  ImVec2 uv0, uv1;
};
std::optional<StrokeRow> stroke_row(const ImFontAtlas& atlas, float width);

// A dash tile: texture coordinates across at uv0.x and uv1.x, along from uv0.y at the start of a
// dash for `length` points (a whole number of patterns), `v_per_point` a point. A dash's ends fade
// over `fade` points centred on them; the tile reads on by half of that at either end.
struct DashTile {
  ImVec2 uv0, uv1;
  float v_per_point;
  float length;
  float fade;
};
// The tile for dashes of this width, dash and gap (points), none where the atlas has no such tile.
std::optional<DashTile> dash_tile(const ImFontAtlas& atlas, float width, float dash, float gap);

// A quarter tile of a disc or ring: the texture coordinates at its centre (uv0) and `extent` points
// out along both axes (uv1), past which it is clear. Filtering reads it as it was worked out at 16
// texels a point: the cover a pixel centre gets at its distance from the centre.
struct RoundTile {
  ImVec2 uv0, uv1;
  float extent;
};
// The tile of a disc as Dear ImGui's AddCircleFilled draws it of this radius (opaque to half a
// point inside it, fading to clear half a point outside), or of a ring as its AddCircle draws it of
// this radius and thickness (a stroke centred half a point inside the radius); none where the atlas
// has no such tile.
std::optional<RoundTile> disc_tile(const ImFontAtlas& atlas, float radius);
std::optional<RoundTile> ring_tile(const ImFontAtlas& atlas, float radius, float thickness);

// Which build of the atlas this is (0 for one built without the rows): meshes kept from frame to
// frame sample its texture where that build put things, so they are made again for another.
uint64_t atlas_build(const ImFontAtlas& atlas);

}  // namespace plenvor::panels::theme
