// What a plug-in does beyond the common rules of the boundary, stated once beside its row of the
// plug-in table: a few flags and hooks, each absent for most rows. Shared code asks the row; it
// never compares ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dsp/params.h"

namespace plenvor::clap {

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
  void (*convert_earlier)(dsp::ParamMap& params) = nullptr;
};

namespace traits {
extern const Traits NONE;
extern const Traits SIDECHAIN;
extern const Traits VOCODER;
extern const Traits TUNE;
extern const Traits VOICE;
extern const Traits ULVO;
extern const Traits EQ;
extern const Traits LINDELL;
extern const Traits TONNELL;
extern const Traits SAMPLED;
}  // namespace traits

}  // namespace plenvor::clap
