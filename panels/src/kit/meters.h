// Inset wells and frames, a caption-and-value box, a centre-zero meter and a gain-reduction
// meter that hangs from the top.
#pragma once

#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::kit {

void well(ImDrawList* painter, const ImRect& rect);
void well_frame(ImDrawList* painter, const ImRect& rect);

// Caption at the top left, the value below in the monospace family sized to fit the box.
void readout(ui::Ui& ui, const ImRect& rect, std::string_view caption, std::string_view value,
             theme::Rgba value_colour);
// The value text's size: 0.42 of the height, narrowed for long texts (at least four characters
// counted), 9.5 to 19 points.
float readout_size(const ImRect& rect, std::string_view value);

// v in -1..1 drawn from the centre, in the negative colour below 0.
void bipolar_meter(ImDrawList* painter, const ImRect& rect, theme::Rgba negative, theme::Rgba positive,
                   float v);

// The y of each tick of a gain-reduction meter.
std::vector<float> gr_ticks(const ImRect& rect, float range);
// Reduction in dB over a range in dB, with ticks every 3 dB (every 6 above 18 dB of range).
void gr_meter(ImDrawList* painter, const ImRect& rect, theme::Rgba colour, float reduction, float range);

}  // namespace plenvor::panels::kit
