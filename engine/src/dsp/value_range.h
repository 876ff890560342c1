// The range of one number that enters from outside: a parameter value from the host, the editor or
// a saved state, and every number a saved state, a kit's or an instrument's manifest or a rig
// gives. Every such number is cleaned the same way before anything plays with it.
//
// Any thread (no allocation).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace plenvor::dsp {

struct ValueRange {
  double min = 0.0;
  double max = 0.0;
  double def = 0.0;    // what a non-finite value becomes
  bool whole = false;  // rounded to a whole number (halves away from zero)
};

// A non-finite value gives the default; a subnormal one (or -0) gives 0; then the value is clamped
// to the range and, for a whole-numbered one, rounded.
double in_range(double v, const ValueRange& range);

// The position of the step nearest to x in log distance; ties go to the earlier step. A value at
// or below zero, or NaN, counts as the smallest positive value.
size_t nearest_step(std::span<const float> steps, float x);

// v moved to its nearest step, rounded to 4 decimals as the steps are written.
double to_step(std::span<const float> steps, double v);

// Whether a field's unit word marks whole numbers ("bool", "enum", "group").
bool whole_unit(std::string_view unit);

}  // namespace plenvor::dsp
