// The SYNTH view's grid: the rows and cards of a body rectangle.
#pragma once

#include <array>

#include <imgui.h>
#include <imgui_internal.h>

namespace plenvor::panels::ulvo {

struct SynthGrid {
  float bottom = 0;  // the bottom row's height
  float r1 = 0;      // the top row's bottom
  std::array<ImRect, 3> osc;
  ImRect sub, noise, filter, amp, fx, macros, mod;
};
SynthGrid synth_grid(const ImRect& body);

}  // namespace plenvor::panels::ulvo
