// The analog-style synthesizer's parameter vocabulary: value kinds, the value names of its choice
// parameters, the name-to-position map, reading typed texts, merging, suggesting and comparing
// parameter maps. Plain functions over the constant table in kavra_params.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/kavra/kavra_params.h"
#include "dsp/params.h"
#include "result/result.h"

namespace plenvor::dsp::kavra {

enum Kind : uint8_t { CONTINUOUS = 0, STEPPED = 1, SWITCH = 2, CHOICE = 3 };

// The kind the parameter's row declares. Allocation-free.
Kind kind(size_t position);

// The position of the parameter with exactly this name, or none. The map behind it is built once,
// by the first caller from any thread.
std::optional<size_t> index(std::string_view name);

// The value names its row declares for a choice parameter, in stored order; none for any other kind.
// Allocation-free.
std::optional<std::span<const std::string_view>> enum_names(size_t position);

// The value name at the stored number rounded half away from zero and raised to at least 0 (NaN
// gives the first); none past the end or for a parameter without value names. Allocation-free.
std::optional<std::string_view> enum_text(size_t position, double x);

// The text lower-cased, keeping only ASCII letters, digits, '-' and '/'.
std::string key(std::string_view text);

// The stored number of a value name, alias or footage, or a message.
Result<double> enum_value(size_t position, std::string_view text);

// None when `name` is not a parameter; else the value the text gives, or a message.
std::optional<Result<double>> string_value(std::string_view name, std::string_view text);

// The map's value for the parameter, else its default (not clamped).
double value(const ParamMap& map, size_t position);

// Writes the patch's values into `map` in name order, clamped to their ranges and rounded unless
// continuous. Stops at the first failure; what was written before it stays.
Status merge(ParamMap& map, const ParamMap& patch);

// Parameter names to suggest for a name that is not in the table.
std::vector<std::string_view> similar(std::string_view name);

// The parameters of `map` whose values differ from their defaults by more than 1e-9.
ParamMap sparse(const ParamMap& map);

// Every parameter at its default.
ParamMap defaults();

}  // namespace plenvor::dsp::kavra
