// What the EQ graph's kept layer of still band shapes is drawn from, kept from one frame to the
// next. While only live gains move (most frames, with dynamic bands playing) the static curves,
// extents and the points a fill needs are taken from here rather than worked out and hashed again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <imgui.h>

#include "dsp/eq/display.h"
#include "theme/colour.h"

namespace plenvor::panels::fx {

// What a band draws that stays put while its live gain moves.
struct StillBand {
  theme::Rgba colour;
  bool selected = false, filled = false, cut = false;
  std::vector<ImVec2> fixed, extent;  // the static curve; the dynamic extent, when it has one
  std::vector<bool> fixed_area;       // the static curve's points that a fill along it needs
};

// What a band's still shapes are made from.
struct StillSource {
  theme::Rgba colour;
  bool selected = false, filled = false, cut = false, has_extent = false;
  dsp::eq::CurveAsk fixed, extent;

  bool operator==(const StillSource& o) const {
    return colour == o.colour && selected == o.selected && filled == o.filled && cut == o.cut &&
           has_extent == o.has_extent && fixed.cfg == o.fixed.cfg && fixed.gain_db == o.fixed.gain_db &&
           (!has_extent || (extent.cfg == o.extent.cfg && extent.gain_db == o.extent.gain_db));
  }
};

struct EqStillMemo {
  std::array<double, 9> placing{};  // the graph's place, its gain axis, the sample rate and the columns
  std::vector<StillSource> sources;
  std::vector<StillBand> bands;
  uint64_t key = 0;  // the layer's key: a hash of the bands' colours, flags and points
};

}  // namespace plenvor::panels::fx
