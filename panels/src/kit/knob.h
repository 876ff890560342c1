// The suite's rotary knob, painted from a position 0..1 over a 270-degree sweep.
#pragma once

#include <cstdint>
#include <vector>

#include <imgui.h>

#include "theme/colour.h"

namespace plenvor::panels::kit {

// n + 1 points of a circular arc from `from` to `to` (radians, +x toward +y), both ends included.
std::vector<ImVec2> arc_pts(ImVec2 centre, float radius, float from, float to, unsigned n);
// The same into `pts`, whose room is kept.
void arc_pts(std::vector<ImVec2>& pts, ImVec2 centre, float radius, float from, float to, unsigned n);

// The angle at which a position (limited to 0..1) stands: lower left at 0, up at 0.5.
float knob_angle(float position);

// Paints one knob. `origin` is where the value arc starts; `hot` while hovered or dragged.
void knob_draw(ImDrawList* painter, theme::Rgba accent, bool hot, ImVec2 centre, float size, float position,
               float origin);

// The knob's dimensions for a size: track width, track radius and body radius.
struct KnobGeometry {
  float track_w, track_r, body_r, pointer_w;
};
KnobGeometry knob_geometry(float size);

}  // namespace plenvor::panels::kit
