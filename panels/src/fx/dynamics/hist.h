// Level and gain-reduction histories read from a processor's tap: the newest values of a history
// ring across a rectangle, oldest at the left, on a dB scale. Built on the stack each frame.
#pragma once

#include <cstddef>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx::dynamics {

struct Hist {
  const dsp::FxTap& source;
  ImRect rect;
  size_t n;
  float lo_db, hi_db;  // at the bottom and top edges

  // A ring of linear amplitudes as a trace with a fill that fades toward the bottom edge; no fill
  // at a fill opacity of 0, no line when the line opacity comes to 0.
  void level(ui::Ui& ui, size_t ring, theme::Rgba colour, float fill, float line) const;
  // A ring of reductions in dB hanging from the top edge on the level scale.
  void gr(ui::Ui& ui, size_t ring, theme::Rgba colour) const;
  // The present value of a ring: the largest of its newest four values, at least 0.
  float now(size_t ring) const;
  // Lines every 12 dB with their labels.
  void grid(ui::Ui& ui) const;

  // The points of a ring's level trace and of its reduction trace.
  std::vector<ImVec2> level_points(size_t ring) const;
  std::vector<ImVec2> gr_points(size_t ring) const;
};

}  // namespace plenvor::panels::fx::dynamics
