// Checks of the parameters' value texts: value to text and back, refused garbage, the capacity
// of the host's buffer.
#pragma once

#include <vector>

#include "host/validate.h"

namespace plenvor::host {

std::vector<Check> text_checks();

}  // namespace plenvor::host
