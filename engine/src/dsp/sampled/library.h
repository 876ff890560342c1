// The installed multi-sampled instruments: every call looks at the disk afresh (no cache). The
// scan, lookups by name or id, the folder a saved player state means, and a new player's state.
// Plain functions without shared state; never on the audio thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/sampled/manifest.h"

namespace plenvor::dsp::sampled {

struct Info {
  std::string id;
  std::string name;
  std::string family;
  std::string profile;
  std::string about;
  std::vector<std::string> tags;
  std::string license;
  std::string credit;
  std::vector<std::string> outputs;
  std::vector<std::string> articulations;  // the selectable ones
  std::vector<std::string> strings;
  std::filesystem::path dir;
  std::optional<std::filesystem::path> thumb;
  uint64_t samples = 0;
  uint64_t bytes = 0;
  uint64_t problems = 0;
  Range range{0, 127};
};

// A text lower-cased, keeping only letters and digits: "Grand Piano" and "GRAND_PIANO" give
// "grandpiano".
std::string search_form(std::string_view text);

namespace library {

// Every instrument under `root` (directly, or one grouping folder deeper), by lower-cased name.
std::vector<Info> installed(const std::filesystem::path& root);
// The description of an instrument whose manifest was read from `folder`.
Info info(const std::filesystem::path& folder, const Manifest& manifest);
// The instrument a folder, name or id means; none when nothing or more than one partly matches.
std::optional<Info> find(const std::filesystem::path& root, std::string_view query);

}  // namespace library

// The folder of the instrument a player state names, found again by id or folder name when moved.
std::optional<std::filesystem::path> resolve_dir(const State& state);

// The state text of a new player: the first installed instrument, or none.
std::optional<std::string> default_state();

}  // namespace plenvor::dsp::sampled
