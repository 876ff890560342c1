// What a processor does beyond the common rules of the engine and the plug-in boundary, stated once
// beside its registry row: a few flags and hooks, each absent for most rows. Shared code asks the
// row; it never compares ids.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dsp/params.h"
#include "dsp/processor.h"
#include "result/result.h"

namespace plenvor::dsp {

struct Traits {
  bool sidechain = false;    // an audio effect that takes a second stereo input
  bool carrier = false;      // that input is a carrier, always used: no switch turns it on
  bool takes_notes = false;  // an audio effect that also takes notes
  // Reads the project's key and scale from its map; a plug-in in a host knows neither, which it
  // takes as "no key" and the chromatic scale.
  bool project_key = false;
  bool keeps_tables = false;  // the tables its parameters select are built off the audio thread
  // The state text a new instance starts from (instruments that name their sounds).
  std::optional<std::string> (*default_state)() = nullptr;
  // A counter whose change means the library its sounds come from changed.
  uint64_t (*library_generation)() = nullptr;
  // Names of an earlier parameter layout a saved state may hold, and the conversion of a map in
  // that layout, run before the state loads.
  bool (*earlier_name)(std::string_view name) = nullptr;
  void (*convert_earlier)(ParamMap& params) = nullptr;
  // A map that is not simply the list: its own merge of an incoming map, and whether it holds only
  // the values that differ from the defaults (its default map is then empty).
  Status (*merge)(ParamMap& map, const ParamMap& incoming) = nullptr;
  bool sparse = false;
  // Heavy state built off the audio thread from the map and the state text.
  std::unique_ptr<Prebuilt> (*prebuild)(const ParamMap& params, std::optional<std::string_view> state) = nullptr;
};

namespace traits {
extern const Traits NONE;
extern const Traits SIDECHAIN;
extern const Traits VOCODER;
extern const Traits TUNE;
extern const Traits VOICE;
extern const Traits ULVO;
extern const Traits KAVRA;
extern const Traits EQ;
extern const Traits LINDELL;
extern const Traits TONNELL;
extern const Traits SAMPLED;
}  // namespace traits

}  // namespace plenvor::dsp
