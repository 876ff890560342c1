// Parameter maps: the settings a processor takes, and the operations on whole maps.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "result/result.h"

namespace plenvor::dsp {

// Parameter map: name -> value, ordered byte-wise by name; lookups by string_view never allocate.
using ParamMap = std::map<std::string, double, std::less<>>;

// Every parameter of the id's registry row at its default. Empty for "ulvo" (its maps keep only
// values that differ from the defaults) and for an id the registry does not know.
ParamMap default_params(std::string_view id);

// Merges `incoming` into `map` for the processor `id`: every value is clamped to its parameter's
// range and snapped like a stepped control. Fails with a message for an unknown id or name;
// entries merged before a failing one stay merged.
Status merge_params(std::string_view id, ParamMap& map, const ParamMap& incoming);

// Makes `target` hold exactly the entries of `source`. When both hold the same names the values
// are overwritten in place and nothing is allocated or freed (safe on the audio thread).
void assign_params(ParamMap& target, const ParamMap& source);

// The value of `name` narrowed to float, or `fallback` when the map does not hold it.
float get(const ParamMap& map, std::string_view name, float fallback);

using ParamEntry = std::pair<std::string_view, double>;

// A map that a processor refills for a processor it embeds. Refilling with the names it already
// holds allocates nothing, so after the first fill it may be refilled on the audio thread.
struct ParamBuf {
  ParamMap map;

  // Afterwards `map` holds exactly these entries; of two equal names the later value counts.
  void fill(std::span<const ParamEntry> entries);
  void fill(std::initializer_list<ParamEntry> entries) { fill(std::span(entries.begin(), entries.size())); }
};

}  // namespace plenvor::dsp
