// The synthesized drum kit's editor body: a kit selector over twelve pads that light in the
// track's colour as their drums play, and two rows of knobs for the kit's sound and the levels of
// its six drum groups. The pads only show; the panel writes parameter values alone.
#pragma once

#include <array>

#include <imgui.h>
#include <imgui_internal.h>

#include "fx/fx_panel.h"
#include "host/panel_host.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx::drums {

// The accent of a frame: grey while dimmed, else the host's track colour (or amber without one),
// lightened toward white when it is dark.
theme::Rgba drums_accent(host::PanelHost& host, bool dimmed);
// A colour lightened toward white by how far its luminance lies below 0.52.
theme::Rgba legible(theme::Rgba c);

struct DrumsLayout {
  float hb;      // height of the knob area
  ImRect well;   // the pad well W
  ImRect kit;    // the kit selector
  std::array<ImRect, 12> pads;
  float k1, k2;  // knob sizes of the two rows
  ImRect row1, row2;
};
DrumsLayout drums_layout(const ImRect& rect);

// One frame's pad light: the tap's level or the faded light, whichever is higher.
float next_glow(float glow, float level);

void drums_panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, bool dimmed, FxView& view);

}  // namespace plenvor::panels::fx::drums
