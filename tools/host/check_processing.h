// Checks of audio processing: in place and out of place at the usual rates and random block sizes,
// and sample-accurate parameter automation with random values.
#pragma once

#include <vector>

#include "host/validate.h"

namespace plenvor::host {

std::vector<Check> processing_checks();

}  // namespace plenvor::host
