// Checks of saved state: stable bytes, round trips into fresh instances, refused invalid states.
#pragma once

#include <vector>

#include "host/validate.h"

namespace plenvor::host {

std::vector<Check> state_checks();

}  // namespace plenvor::host
