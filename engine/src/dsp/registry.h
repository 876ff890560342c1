// The built-in registry: the constant catalogue of every processor the engine can build.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace plenvor::dsp {

// One parameter's description: a static, read-only row.
struct ParamSpec {
  std::string_view name;  // lower case with underscores, unit as suffix
  std::string_view unit;  // unit word shown to the user ("dB", "ms", "bool", "enum", ...)
  std::string_view help;  // one line; for "enum" parameters it also lists the value names
  double min = 0.0;
  double max = 0.0;
  double def = 0.0;  // default value
};

// One registry row.
struct BuiltinInfo {
  std::string_view id;
  std::string_view name;              // display name
  std::string_view help;              // its first sentence is the plug-in's description
  std::span<const ParamSpec> params;  // engine-index order
  bool instrument = false;
};

// Looks a row up by id: exact and case-sensitive, except that the former name "sunfell"
// (any letter case) finds "kavra". Never allocates; callable from any thread.
const BuiltinInfo* builtin_info(std::string_view id);

// All 46 rows, table rows first, then the rows kept beside their modules.
std::span<const BuiltinInfo* const> builtin_rows();

}  // namespace plenvor::dsp
