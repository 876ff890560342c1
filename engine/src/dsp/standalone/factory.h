// The rack units offered as effects of their own, by registry id: the last factory asked, after
// every other module has declined an id.
#pragma once

#include <string_view>

#include "dsp/processor.h"

namespace plenvor::dsp::standalone {

// The stand-alone effect for `id` (exact, case-sensitive) in its default state, or null.
ProcessorBox create(std::string_view id);

}  // namespace plenvor::dsp::standalone
