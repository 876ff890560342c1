// JSON writing: compact and pretty texts with exact, shortest numbers. Writing never fails.
#pragma once

#include <string>

#include "json/value.h"

namespace plenvor::json {

// No white space at all.
std::string write_compact(const Value& value);

// Two spaces of indentation per level, one member or item per line, ": " after each key, [] and {}
// for empty containers, no line break after the last bracket.
std::string write_pretty(const Value& value);

// One number: integers in decimal; floats in the shortest decimal that reads back as the same
// double, whole values keeping ".0" (120.0), with an exponent only for magnitudes from 1e16 up or
// below 1e-5 (1e16, 1.5e-7); infinities and NaN as null, which is all JSON can say of them.
std::string number_text(double x);

// The double whose shortest text is the shortest text of a 32-bit float, so that values kept at
// 32 bits are written as such (0.1f as 0.1, not 0.10000000149011612).
double from_float32(float x);

}  // namespace plenvor::json
