// Checks of processing in blocks of one fixed size, as hosts with a fixed buffer play, with notes
// for a plug-in that takes them.
#pragma once

#include <vector>

#include "host/validate.h"

namespace plenvor::host {

std::vector<Check> block_checks();

}  // namespace plenvor::host
