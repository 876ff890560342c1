// Checks of what a host reads before it runs anything: descriptors, ports, parameter information
// and extension ids.
#pragma once

#include <vector>

#include "host/validate.h"

namespace plenvor::host {

std::vector<Check> descriptor_checks();

}  // namespace plenvor::host
