// Rows of the font atlas that hold the cross-section of an anti-aliased line for each width from
// 1 to 4 points in tenths: opaque across the width less one point, fading to clear over one more
// point on each side. A line of such a width is then two triangles per segment sampling its row,
// where the same line drawn with faded edges in its vertices takes six.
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

// Which build of the atlas this is (0 for one built without the rows): meshes kept from frame to
// frame sample its texture where that build put things, so they are made again for another.
uint64_t atlas_build(const ImFontAtlas& atlas);

}  // namespace plenvor::panels::theme
