// The filter card's graph: its axes and the ladder's response it draws.
#pragma once

#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "kavra/state.h"

namespace plenvor::panels::kavra {

inline constexpr size_t CURVE_POINTS = 161;
inline constexpr float CURVE_RATE = 192000;  // the drawing's sample rate, whatever the host's

// The graph's axes: 20 Hz to 20 kHz across, +24 to -48 dB down, inside small margins.
struct GraphAxes {
  ImRect g;
  float x(float hz) const;
  float y(float db) const;
};

// The ladder's gain in dB at a frequency for a slope (0..3, above as 3), cutoff, resonance and
// bass compensation, floored at -120 dB.
float ladder_db(int slope, float hz, float cutoff, float resonance, float bass_comp);

// The response at 161 frequencies spaced evenly in log frequency from 20 Hz to 20 kHz.
std::vector<CurvePoint> filter_curve(int slope, float cutoff, float resonance, float bass_comp);

// The text under the cutoff: resonance, slope and, from 0.89, the self-oscillation note.
std::string resonance_readout(double resonance, int slope);
inline constexpr double SELF_OSCILLATING = 0.89;

}  // namespace plenvor::panels::kavra
