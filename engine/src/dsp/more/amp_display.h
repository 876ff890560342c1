// What editors draw of the amp: its preamp curve, and its tone stack and speaker cabinet as
// display sections for the engine's section display.
#pragma once

#include <vector>

#include "dsp/filter_display.h"

namespace plenvor::dsp::more {

// The preamp curve: tanh(x + bias) - tanh(bias), zero at zero and asymmetric by the bias.
float amp_tube(float x, float bias);

// The sections the amp runs for these tone settings: the tone stack, then the cabinet when
// `cab` is on (four or ten sections, in signal order). Allocates (editor side).
std::vector<SectionSpec> amp_sections(bool cab, float bass, float mid, float treble, float presence);

}  // namespace plenvor::dsp::more
