// The stacked perspective picture of a wavetable: frames from the back (faded toward a far hue)
// to the front, each hiding those behind it, with the selected frame glowing; and the live scan
// line drawn over it. Tables always hold at least one frame of 256 points.
#pragma once

#include <cstdint>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/ulvo/tables.h"
#include "ulvo/style/palette.h"

namespace plenvor::panels::ulvo::style {

using Table = dsp::ulvo::tables::Display;

// Into a shape list (drawn through Layers by the views).
void swells(ImDrawList* shapes, const ImRect& rect, const Table& table, uint32_t selected, Rgba colour, bool active);
// The scan position 0..1 across the frames; nothing for a table of one frame.
void swell_live(ImDrawList* painter, const ImRect& rect, const Table& table, float position);

}  // namespace plenvor::panels::ulvo::style
