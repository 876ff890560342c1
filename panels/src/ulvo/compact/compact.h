// The compact view's geometry: the strip's knob size and count, and the cards of the view.
#pragma once

#include <array>
#include <cstddef>

#include <imgui.h>
#include <imgui_internal.h>

namespace plenvor::panels::ulvo {

struct StripLayout {
  float d = 24;      // knob diameter
  size_t room = 0;   // knobs that fit
  size_t shown = 4;  // knobs drawn: the first of the eight
};
StripLayout strip_layout(float width, float height);

struct CompactLayout {
  size_t cards = 3;  // oscillator cards: only the lead one below 700 points
  float d = 30, macro_d = 32;
  std::array<ImRect, 3> osc;
  ImRect filter, macros, amp;  // amp is empty below 700 points
};
CompactLayout compact_layout(const ImRect& body);

}  // namespace plenvor::panels::ulvo
