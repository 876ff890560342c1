// An envelope's curve with its stage handles, and the geometry behind it.
#pragma once

#include <array>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ulvo/views.h"

namespace plenvor::panels::ulvo {

// The eight values of an envelope in table order: attack, hold, decay, sustain, release and the
// attack, decay and release curves.
using EnvValues = std::array<float, 8>;

// The curve over the plot P: break points and the 77-point polyline.
struct EnvShape {
  float xa = 0, xh = 0, xd = 0, xs = 0, xr = 0;
  float sustain_y = 0;
  std::vector<ImVec2> points;
};
EnvShape env_shape(const ImRect& plot, size_t env, const EnvValues& values);

// The curve of envelope `env` (0..3) in `rect`, with its handles; `full` adds the hold handle.
void ulvo_env_graph(const ViewArgs& v, const ImRect& rect, size_t env, bool full);

}  // namespace plenvor::panels::ulvo
