// The suite's version, written once in the top-level CMakeLists.txt.
#pragma once

namespace plenvor {

inline constexpr const char* VERSION = PLENVOR_VERSION;

}  // namespace plenvor
