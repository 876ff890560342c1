// The summed magnitude response of a list of filter sections, in dB, at the x positions of a
// logarithmic frequency axis: the curves of the panels that draw their processor's filters. The
// sections are evaluated by the engine's section display, as the processors design them.
#pragma once

#include <span>
#include <vector>

#include "dsp/filter_display.h"
#include "kit/freq_axis.h"

namespace plenvor::panels::fx::dynamics {

using FilterSection = dsp::SectionSpec;

// One value per x position; 0 dB everywhere for an empty list. Frequencies above 0.49 of the
// sample rate are evaluated there.
std::vector<float> filters_db(std::span<const FilterSection> filters, const kit::FreqAxis& axis,
                              std::span<const float> xs, float sample_rate);

}  // namespace plenvor::panels::fx::dynamics
