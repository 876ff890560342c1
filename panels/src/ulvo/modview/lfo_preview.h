// The LFO card's preview: an LFO's settings as the panel reads them and two cycles of its shape.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"

namespace plenvor::panels::ulvo {

struct LfoValues {
  uint32_t shape = 0;        // the shape value rounded, held to 0..7
  size_t shape_index = 0;    // the selected segment: rounded half away from zero, at least 0
  uint32_t steps = 8;        // rounded toward zero, held to 2..16
  float smooth = 0;
  std::array<float, 16> step_values{};
};
// The settings of the LFO whose rows start at `base`.
LfoValues lfo_values(host::PanelHost& host, size_t base);

// 241 points across the plot, two cycles, values held to -1..1 around the plot's centre line.
std::vector<ImVec2> lfo_preview(const ImRect& plot, const LfoValues& values);

// The fixed pseudo-random pattern of the random shapes: 8 values a cycle in -1..1.
float pattern(uint64_t k);

}  // namespace plenvor::panels::ulvo
