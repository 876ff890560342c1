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

// Where the cards draw their pictures, from the card's content rectangle: an oscillator's
// wavetable stack, the filter curve and the amp envelope. And an oscillator card's table box.
ImRect osc_picture(const ImRect& inner);
ImRect filter_curve_area(const ImRect& inner);
ImRect amp_graph_area(const ImRect& inner);
ImRect table_box_rect(const ImRect& card);

// Whether the SYNTH view has room in the body for every picture and the tables' names; where it
// has not, the compact view takes its place.
inline constexpr float MIN_PICTURE_HEIGHT = 40, MIN_TABLE_BOX_WIDTH = 60;
bool synth_fits(const ImRect& body);

}  // namespace plenvor::panels::ulvo
