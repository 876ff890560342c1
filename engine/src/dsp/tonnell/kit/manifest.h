// Drum kits on disk: a kit is a folder holding "kit.json" and its sample files. This module reads
// the manifest into plain records, puts it into canonical form, writes it back, keeps a
// process-wide memo of parsed manifests, and reads and writes the user's sample assignments.
//
// Runs on the main thread, command workers and kit loader threads; never on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/error.h"
#include "json/value.h"
#include "result/result.h"

namespace plenvor::json {
class Node;
}

namespace plenvor::dsp::tonnell::kit {

// Limits of what a manifest may ask for. Each bounds memory a hostile kit could otherwise claim:
// the manifest text itself, the pads it lists, and the round robins (each carries an overview of up
// to 8 KiB once loaded) and sample file entries.
inline constexpr uint64_t MAX_MANIFEST_BYTES = uint64_t{4} << 20;
inline constexpr size_t MAX_PADS = 4096;  // as listed; at most 128 remain once normalised
inline constexpr size_t MAX_ROUND_ROBINS = 16384;
inline constexpr size_t MAX_FILE_ENTRIES = 65536;
inline constexpr size_t MAX_MICS = 8;
// Values of every kind one manifest may hold: many times what the limits above let a kit list, and
// a bound on what its parse keeps of anything else (unknown keys, mixes, settings).
inline constexpr size_t MAX_MANIFEST_VALUES = size_t{1} << 19;
inline constexpr size_t MEMO_LIMIT = 65;  // the memo empties when it holds this many

using Values = std::map<std::string, double>;  // field name to value
using VelRange = std::pair<uint8_t, uint8_t>;  // lowest, highest

struct RrDef {
  std::map<std::string, std::string> files;  // mic name to file: inside the kit, or absolute
  float gain_db = 0.0f;
  bool operator==(const RrDef&) const = default;
};

struct LayerDef {
  VelRange vel{1, 127};
  std::vector<RrDef> rr;
  bool operator==(const LayerDef&) const = default;
};

struct PadDef {
  uint8_t note = 0;
  std::string name;
  std::string group;
  std::optional<int64_t> choke;
  std::vector<LayerDef> layers;
  Values settings;
  bool operator==(const PadDef&) const = default;
};

struct MixDef {
  std::string name;
  std::string about;
  std::map<std::string, Values> pads;  // selector ("all", "group:x", a pad name or note)
  std::map<std::string, Values> mics;
  Values bus;
  bool operator==(const MixDef&) const = default;
};

// The mic list of a manifest that names none.
std::vector<std::string> main_mic();

struct Manifest {
  uint32_t format = 1;
  std::string id;
  std::string name;
  std::string category;
  std::vector<std::string> tags;
  std::string about;
  std::string license;
  std::string credit;
  std::string source;
  std::vector<std::string> mics = main_mic();
  float level_db = 0.0f;
  std::vector<PadDef> pads;
  std::map<std::string, Values> mix;  // mic name to its level_db, pan and mute
  std::vector<MixDef> mixes;
  bool operator==(const Manifest&) const = default;

  // The completed, canonical manifest of a kit folder, or "cannot read <path>: ..." /
  // "<path> is not a valid kit: ... at line L column C".
  static Result<Manifest> read(const std::filesystem::path& dir);

  // Canonical form: pads above note 127 dropped, pads sorted by note keeping the first of each
  // note, velocity bounds put in 1..127 and ascending, layers without round robins dropped,
  // layers sorted by lowest velocity, unnamed pads named "Pad <note>".
  void normalise();

  // The first pad playing `note`, or null.
  const PadDef* pad(uint8_t note) const;
};

// A sample file the user put on a pad.
struct Assign {
  uint8_t note = 0;
  std::string file;
  std::string mode = "replace";  // "replace", "layer", "rr" or "add_layer"; others act as "replace"
  std::optional<size_t> layer;
  std::optional<VelRange> vel;
  std::optional<std::string> mic;
  std::optional<std::string> name;
  bool operator==(const Assign&) const = default;
};

// The default mode of an assignment.
inline const char* replace() { return "replace"; }

// The manifest from the text of a "kit.json" (no completion, no normalisation); the message has
// the reader's line and column.
json::Result<Manifest> parse_manifest(std::string_view text);
// "kit.json" text: two-space indentation, keys in declaration order, level_db, mix, mixes and
// empty pad settings left out.
std::string write_manifest(const Manifest& manifest);

// Assignments as the state stores them: a JSON array of compact records, every key written.
json::Result<std::vector<Assign>> read_assigns(const json::Node& node);
json::Value assigns_json(const std::vector<Assign>& assigns);
std::string write_assigns(const std::vector<Assign>& assigns);

// Manifest::read through the process-wide memo, re-read whenever the modification time of
// "kit.json" differs from the one memoised (or cannot be read). Shared and never changed.
Result<std::shared_ptr<const Manifest>> manifest(const std::filesystem::path& dir);

// The folder's last name component as text (invalid UTF-8 replaced), empty for a root or a path
// ending in "..".
std::string folder_name(const std::filesystem::path& dir);

}  // namespace plenvor::dsp::tonnell::kit
