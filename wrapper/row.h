// The plug-in row a bundle serves: the one thing that differs between bundles, defined in row.cpp,
// which is compiled once per bundle with PLENVOR_BUNDLE_ROW set to the row id.
#pragma once

namespace plenvor::wrapper {

extern const char* const BUNDLE_ROW;

}  // namespace plenvor::wrapper
