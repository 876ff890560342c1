// The installed kits: folders holding "kit.json" directly under the kits root, and under its
// "user" folder; what is reported about each, and how a kit is found from a user's words.
// Folders whose name begins with "." (work folders) are never kits.
//
// Any thread but the audio thread; every call reads the disk afresh.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plenvor::dsp::tonnell::library {

struct KitInfo {
  std::string id;
  std::string name;
  std::string category;  // lower case; "user" or "electronic" when the manifest has none
  std::vector<std::string> tags;
  std::string about;
  std::string license;
  std::string credit;
  std::string source;
  std::vector<std::string> mics;
  std::filesystem::path dir;
  size_t pads = 0;
  uint64_t bytes = 0;  // of the kit's "samples" folder
  bool user = false;   // listed from, or lying inside, the "user" folder
  bool operator==(const KitInfo&) const = default;
};

// The kits of the root, then those of its "user" folder, each group sorted by lower-cased name.
std::vector<KitInfo> installed(const std::filesystem::path& root);

// The kit a user's words name: a kit folder's path ("~/" expanded), else the first kit whose id
// or name matches exactly, then whose name or id contains the words.
std::optional<KitInfo> find_installed(const std::filesystem::path& root, std::string_view query);

// One kit folder; none when its manifest cannot be read.
std::optional<KitInfo> info(const std::filesystem::path& dir, bool user);

// "dune-hall" gives "Dune Hall": pieces between "-" and "_" with their first character upper-cased.
std::string name_from_id(std::string_view id);

// "Big Room Kit!" gives "big-room-kit": lower case, ASCII letters and digits, runs of anything else
// as one "-", none at either end.
std::string slugify(std::string_view text);

// Bytes of every file below `dir`. Links count as themselves and are never followed, so a link
// that loops back up the tree costs nothing.
uint64_t dir_bytes(const std::filesystem::path& dir);

}  // namespace plenvor::dsp::tonnell::library
