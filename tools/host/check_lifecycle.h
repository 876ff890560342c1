// Checks of the lifecycle around processing (reset, reactivation at another rate) and of the small
// extensions: latency, tail, render mode.
#pragma once

#include <vector>

#include "host/validate.h"

namespace plenvor::host {

std::vector<Check> lifecycle_checks();

}  // namespace plenvor::host
