// Multi-sampled instruments on disk: the "instrument.json" manifest of an instrument folder, its
// tidying and its list of problems, the instruments root, and the player's saved state record.
//
// The manifest is only read: nothing here writes into an instrument folder. Sample files and
// artwork are confined to their folder (`inside_folder`). Everything here runs off the audio thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/error.h"
#include "result/result.h"

namespace plenvor::dsp::sampled {

// What one manifest may hold; each refusal names its limit. The counts bound the memory a manifest
// can make the reader and the loader take.
inline constexpr uint64_t MAX_MANIFEST_BYTES = uint64_t{16} << 20;
inline constexpr size_t MAX_ARTICULATIONS = 256;
inline constexpr size_t MAX_ZONES = 8192;        // over the whole instrument
inline constexpr size_t MAX_LAYERS = 4096;       // over the whole instrument
inline constexpr size_t MAX_ROUND_ROBINS = 16384;  // samples, over the whole instrument
inline constexpr size_t MAX_FILE_ENTRIES = 32768;  // file names, over the whole instrument
inline constexpr size_t MAX_JSON_DEPTH = 32;

using Range = std::pair<uint8_t, uint8_t>;

struct Position {
  uint8_t string = 0;
  uint8_t fret = 0;
};

struct StringDef {
  std::string name;
  uint8_t open = 0;
};

struct Fretted {
  std::vector<StringDef> strings;
  uint8_t frets = 24;
};

struct Sample {
  std::map<std::string, std::string> files;  // output name to file name
  float gain_db = 0.0f;
  float tune_cents = 0.0f;
  std::optional<std::pair<uint64_t, uint64_t>> loop_frames;
  std::optional<float> peak_db;
  std::optional<uint8_t> heard_vel;
  std::optional<uint8_t> root;
  std::optional<uint64_t> offset;
  std::optional<uint64_t> end;
};

struct Layer {
  Range vel{1, 127};
  std::vector<Sample> rr;
};

struct Zone {
  uint8_t root = 60;
  std::optional<Range> keys;
  std::optional<Position> position;
  std::optional<std::string> pedal;
  std::optional<uint8_t> from;
  std::vector<Layer> layers;
};

struct Articulation {
  std::string id;
  std::string name;
  std::string kind;
  std::string mode = "switch";
  std::optional<uint8_t> keyswitch;
  std::optional<std::string> for_id;  // the manifest's `for`
  std::optional<std::string> on;
  std::optional<std::string> via;
  std::vector<Zone> zones;
};

struct Art {
  std::string hero;
  std::string thumb;
  std::string backdrop;
  std::string accent;
  std::vector<std::string> palette;
  std::string credit;
  std::string about;

  // `folder` joined with `file`, or none for an empty name and for a name that does not stay inside
  // the folder (absolute, or with a ".." component).
  static std::optional<std::filesystem::path> path(const std::filesystem::path& folder, const std::string& file);
};

struct Manifest {
  uint32_t format = 1;
  std::string id;
  std::string name;
  std::string profile = "generic";
  std::string family;
  std::vector<std::string> tags;
  std::string about;
  std::string license;
  std::string credit;
  std::string source;
  std::vector<std::string> outputs{"main"};
  Range range{0, 127};
  float level_db = 0.0f;
  std::optional<Fretted> fretted;
  std::vector<Articulation> articulations;
  std::map<std::string, double> play;
  std::map<std::string, std::string> made;
  std::optional<Art> art;

  // "instrument.json" of `folder`, tidied: "cannot read <path>: <reason>" or "<path> is not a valid
  // instrument: <reason at line L column C>".
  static Result<Manifest> read(const std::filesystem::path& folder);
  // Empty layers and zones dropped, layers by their lowest velocity, zones by root then string.
  static void normalise(Manifest& manifest);
  // What is wrong with a manifest, in plain language; files are checked only with a folder.
  static std::vector<std::string> problems(const Manifest& manifest,
                                           const std::optional<std::filesystem::path>& folder = std::nullopt);
};

// The manifest of a text (no defaults from a folder, not tidied).
json::Result<Manifest> parse_manifest(std::string_view text);

// A sample file named by a manifest, inside its folder: a relative name without ".." whose real
// location (links followed) stays inside the folder's and is a regular file. Anything else is
// refused with a message (the name is not part of it).
Result<std::filesystem::path> inside_folder(const std::filesystem::path& folder, const std::string& file);

// The folder instruments are installed under (PLENVOR_INSTRUMENTS_DIR when not empty, else
// ~/Music/Plenvor/Instruments, else <tmp>/Plenvor/Instruments). Never created here.
std::filesystem::path instruments_root();

// The last component of a folder as text (U+FFFD for bytes that are not UTF-8); empty for a path
// without one ("/", "..", "").
std::string folder_name(const std::filesystem::path& folder);

// The player's saved state: which instrument folder, its id, and the articulation wanted.
struct State {
  std::optional<std::string> instrument;
  std::optional<std::string> id;
  std::optional<std::string> articulation;

  // Never fails: absent or invalid text gives the empty record.
  static State parse(std::optional<std::string_view> text);
  // None when all three are absent; else a compact JSON object of the present keys.
  static std::optional<std::string> encode(const State& state);
  bool operator==(const State&) const = default;
};

}  // namespace plenvor::dsp::sampled
