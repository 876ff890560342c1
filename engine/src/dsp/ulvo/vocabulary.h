// The wavetable synthesizer's parameter vocabulary: value kinds, the value names of its choice
// rows, the modulation destinations and routes, control positions and their curves, the
// name-to-row map, reading typed texts and merging parameter maps. Plain functions over the
// constant table in ulvo_params.h.
//
// A row of 495 or more handed to any function taking a row is a caller fault and stops the
// program; every outside value (a host index, a stored destination, patch text) is bounded before
// it becomes a row. The once-built lists (names, destinations, curves) are made by the first
// caller; `warm` makes them all, so that the audio thread only reads them.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/params.h"
#include "dsp/ulvo/ulvo_params.h"
#include "result/result.h"

namespace plenvor::dsp::ulvo {

enum Kind : uint8_t { CONTINUOUS = 0, STEPPED = 1, SWITCH = 2, CHOICE = 3 };

// Builds every once-only list of this module (names, destinations, curves, the name map).
void warm();

// The kind the row declares.
Kind kind(size_t row);

// The rows the list declares control-rate (the table rows and the rack's compressor and reverb
// rows): they take effect only through a whole parameter update. False for a row of 495 or more.
bool control_rate(size_t row);

// The value names of a choice row from value 0 (its row declares them from its minimum); none for
// any other kind.
std::optional<std::span<const std::string_view>> enum_names(size_t row);

// The name of value x (rounded half away from zero, at least 0); none past the end or for a row
// without names.
std::optional<std::string_view> enum_text(size_t row, double x);

// The 142 modulation destinations: a slot's stored destination d (1 to 142) selects dests()[d-1].
std::span<const uint16_t, DEST_COUNT> dests();
// The row a stored destination selects, or none (0, out of range, not a number).
std::optional<size_t> dest_param(double x);
// The stored destination that selects a row, or none when the row is no destination.
std::optional<size_t> dest_id(size_t row);

// One active route of a parameter set; `slot` counts from 0.
struct Route {
  uint32_t slot = 0;
  uint32_t source = 0;
  uint32_t dest = 0;
  double amount = 0.0;
  uint32_t via = 0;
  bool operator==(const Route&) const = default;
};
std::vector<Route> mod_rows(const ParamMap& params);

// The map's value for the row, else its default (not cleaned).
double value(const ParamMap& params, size_t row);

// The control position 0 to 1 of value x: logarithmic for "Hz" and "s" rows with a minimum above
// 0, the cube root of the linear position for "ms" rows, linear otherwise.
float to_norm(size_t row, float x);

namespace voice {

enum Curve : uint8_t { LINEAR = 0, LOGARITHMIC = 1, CUBIC = 2 };

// The taper of a row: how a control position becomes a value.
struct Meta {
  float min = 0.0f;
  float max = 1.0f;
  uint8_t curve = LINEAR;
};

// The 495 records in row order.
std::span<const Meta, PARAM_COUNT> meta();

// The value at position t (held to 0 to 1 first): the inverse of to_norm.
inline float from_norm(const Meta& m, float t) {
  t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
  switch (m.curve) {
    case LOGARITHMIC: return m.min * std::pow(m.max / m.min, t);
    case CUBIC: return m.min + (m.max - m.min) * t * t * t;
    default: return m.min + (m.max - m.min) * t;
  }
}

}  // namespace voice

// The text lower-cased (full Unicode case mapping), keeping only ASCII letters and digits.
std::string key(std::string_view text);

// The row of the parameter with exactly this name, or none. The map behind it is built once.
std::optional<size_t> index(std::string_view name);

// The value of a choice word for a choice row (aliases, exact keys, then a single partial match),
// or a message listing what would have been accepted.
Result<double> enum_value(size_t row, std::string_view text);

// None when `name` is no parameter; else the value the text gives for it, or a message.
std::optional<Result<double>> string_value(std::string_view name, std::string_view text);

// Writes the patch into `params` in name order: each value must be finite, is held to its row's
// range, rounded unless continuous, held to the row's value names, and removed when it equals the
// default. Stops at the first failure; what was written before it stays.
Status merge(ParamMap& params, const ParamMap& patch);

// The parameter names to suggest for a name that is no parameter (partial key matches, else the
// names sharing its first part).
std::vector<std::string_view> similar(std::string_view name);

}  // namespace plenvor::dsp::ulvo
