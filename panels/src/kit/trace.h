// Data for graphs: polylines from sample arrays, the newest values of a history ring, and the
// note name of a frequency.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"

namespace plenvor::panels::kit {

// One point per sample (at least two places across the width): sample i at
// x = left + width * i / (n - 1), y = bottom - height * map(sample) limited to 0..1.
std::vector<ImVec2> trace_points(const ImRect& rect, std::span<const float> samples,
                                 const std::function<float(float)>& map);
// The same into `pts`, whose room is kept.
void trace_points(std::vector<ImVec2>& pts, const ImRect& rect, std::span<const float> samples,
                  const std::function<float(float)>& map);

// Height fraction of a bipolar waveform: sample / scale limited to -1..1, centred.
float wave_map(float sample, float scale);
// Height fraction of a level in decibels between floor_db and top_db (a NaN counts as silence).
float db_map(float sample, float floor_db, float top_db);

// The ring's newest n values, oldest first, after zeros for what the ring cannot hold.
std::vector<float> read_hist(const dsp::TapRing& ring, size_t n);

// "A4" for 440 Hz, "A4 +23c" for 446 Hz; empty for 0 Hz or less.
std::string note_of(double hz);

}  // namespace plenvor::panels::kit
