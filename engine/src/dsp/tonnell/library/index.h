// The packs index: the kit packs the packs service offers (its "index.json"), read online, kept
// in memory for the base address it came from and cached on disk in the kits root as
// ".packs-index.json" for offline use.
//
// Any thread but the audio thread; an online read blocks on the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.h"
#include "result/result.h"

namespace plenvor::dsp::tonnell::library {

// An index.json larger than this, or listing more packs, is refused: an index lists packs, it does
// not hold them (a pack's entry takes a few hundred bytes). The count is checked while the text is
// parsed, and so is the number of values it may hold besides.
inline constexpr uint64_t INDEX_LIMIT = uint64_t{4} << 20;
inline constexpr size_t MAX_PACKS = 4096;
inline constexpr size_t MAX_INDEX_VALUES = size_t{1} << 18;

struct PackInfo {
  std::string id;
  std::string name;
  std::string category;
  std::vector<std::string> tags;
  std::string about;
  std::string license;
  std::string credit;
  uint64_t bytes = 0;   // archive size; 0: not published
  std::string sha256;   // archive digest in hexadecimal; empty: not published
  bool operator==(const PackInfo&) const = default;
};

// A JSON array of packs (each an object or an array of the nine values), with the reader's message.
json::Result<std::vector<PackInfo>> parse_packs(std::string_view text);
// The cache file's text: [base, [packs...]] without white space, every key of every pack written.
std::string write_index_file(const std::string& base, const std::vector<PackInfo>& packs);

// Online: index.json under `base` (the fetch's message, or "the pack index is not valid: ...");
// the list then becomes the memo and the cache file. Offline: the memo or the cache file when
// they were made for `base`, else an empty list; never fails. Online with no base set:
// NO_PACKS_ADDRESS.
// The packs of the cache file whatever base address it was made for; none without one. What the
// library lists while no packs address is set.
std::vector<PackInfo> cached_index(const std::filesystem::path& root);

Result<std::vector<PackInfo>> pack_index(const std::filesystem::path& root, const std::string& base, bool online);

}  // namespace plenvor::dsp::tonnell::library
