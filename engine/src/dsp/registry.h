// The built-in registry: the constant catalogue of every processor the engine can build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "dsp/processor.h"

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

// How hosts see a processor offered as a plug-in; a row without a code offers none.
struct PluginFacts {
  std::string_view code;  // four-letter Audio Unit subtype
  std::span<const std::string_view> features;
  std::string_view category;  // VST3 category, sub-categories joined by '|'
  bool notes_only = false;    // an effect on notes, with no audio (not an instrument)
};

struct Traits;  // dsp/row_traits.h

// One registry row: everything the engine and the plug-in boundary know of a processor, stated once.
// The processor factory, the plug-in table and the list of bundles are all read from these rows.
struct BuiltinInfo {
  std::string_view id;
  std::string_view name;              // display name
  std::string_view help;              // its first sentence is the plug-in's description
  std::span<const ParamSpec> params;  // engine-index order
  bool instrument = false;            // plays notes into audio
  ProcessorBox (*make)() = nullptr;   // the processor in its default state
  std::string_view module = {};       // the family it is tested with: its folder under dsp/
  PluginFacts plugin = {};
  const Traits* traits = nullptr;  // what it does beyond the common rules; none for most rows
};

// The rows that offer a plug-in (a build check holds the table to this number).
inline constexpr size_t PLUGIN_ROWS = 45;

// Looks a row up by id: exact and case-sensitive, except that the former name "sunfell"
// (any letter case) finds "kavra". Never allocates; callable from any thread.
const BuiltinInfo* builtin_info(std::string_view id);

// The row of exactly this id (no former names), or null.
const BuiltinInfo* exact_row(std::string_view id);

// All 46 rows, the plug-ins in the plug-in table's order.
std::span<const BuiltinInfo* const> builtin_rows();

}  // namespace plenvor::dsp
