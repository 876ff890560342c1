// The picture of the rig's tone on a 30 Hz to 16 kHz axis: the cabinet curve, or, once the rig
// carries a capture report, the record's spectrum beside the captured tone's, with the band the
// instrument was matched in left bright. Large with grid labels and a legend, or compact without.
// It only paints. [main-thread]
#pragma once

#include <optional>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "tovrin/state.h"
#include "ui/context.h"

namespace plenvor::panels::tovrin {

// The plotting scale of one picture.
struct SpectraScale {
  bool report = false;  // record and captured tone, else the cabinet curve
  float lo_hz = 75, hi_hz = 9000;
  double top_db = 0, bottom_db = 0;
  float left = 0, right = 0, top = 0, bottom = 0;
  float x(double hz) const;
  float y(double db) const;
};
SpectraScale spectra_scale(const ImRect& rect, const Derived& derived, bool compact);

// The drawn points of a 60-point curve (30 Hz to 16 kHz: points 2 to 55).
std::vector<ImVec2> curve_points(const SpectraScale& s, const std::vector<float>& db);

void spectra(ui::Ui& ui, const ImRect& rect, const Derived& derived, bool compact);

}  // namespace plenvor::panels::tovrin
