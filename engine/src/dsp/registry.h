// The built-in registry: the constant catalogue of every processor the engine can build.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace plenvor::dsp {

// How a host steps a parameter's value.
enum class ParamKind : uint8_t { Continuous = 0, Whole = 1, Switch = 2, Choice = 3 };

// When a change reaches the sound: at once on the audio thread, or only after work on the main
// thread rebuilds what the value feeds.
enum class ParamRate : uint8_t { Audio = 0, Control = 1 };

// The kind a unit stands for where a row declares none: "bool" a switch, "enum" a choice, the
// counting units whole numbers, any other unit continuous.
constexpr ParamKind kind_of_unit(std::string_view unit) {
  if (unit == "bool") return ParamKind::Switch;
  if (unit == "enum") return ParamKind::Choice;
  for (std::string_view whole : {"band", "slot", "oct", "steps", "notes", "voices"})
    if (unit == whole) return ParamKind::Whole;
  return ParamKind::Continuous;
}

// One parameter's description: a static, read-only row. A row names what it is (name to default)
// and, only where it differs from the defaults here, its value names, kind, steps and rate.
struct ParamSpec {
  std::string_view name;  // lower case with underscores, unit as suffix
  std::string_view unit;  // unit word shown to the user ("dB", "ms", "bool", "enum", ...)
  std::string_view help;  // one line
  double min = 0.0;
  double max = 0.0;
  double def = 0.0;  // default value
  // A choice's value names, one per whole value from the minimum; none shows the number.
  std::span<const std::string_view> value_names = {};
  ParamKind kind = kind_of_unit(unit);
  // The only values the parameter takes, when they are a few uneven ones: every value is moved to
  // the nearest of them.
  std::span<const float> steps = {};
  ParamRate rate = ParamRate::Audio;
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
