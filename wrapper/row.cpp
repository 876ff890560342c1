/*
 * Turns the build's row macro into a linkable string constant.
 */
#include "wrapper/row.h"

#ifndef PLENVOR_BUNDLE_ROW
#error "PLENVOR_BUNDLE_ROW must name the bundle's plug-in row"
#endif

namespace plenvor::wrapper {

// External only through row.h's extern; const alone would be file-local.
const char* const BUNDLE_ROW = PLENVOR_BUNDLE_ROW;

}  // namespace plenvor::wrapper
