// Paths of kit folders and their sample files: the components a path is compared and hashed by,
// its display text, and confinement of a manifest's file names to their kit folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "hash/siphash.h"
#include "result/result.h"

namespace plenvor::dsp::tonnell::kit {

// The path's components as written, without separators and without a "." that follows a
// separator: "/kits//oak/./" gives "/", "kits", "oak"... with the root kept as its first component.
std::vector<std::string> components(const std::filesystem::path& path);

// The text two paths are compared by in process-wide maps: equal for paths with equal components.
std::string path_key(const std::filesystem::path& path);

// Feeds a path: the bytes of each component (the root's separator not included), then one word
// that adds each component's length and rotates right by 2 bits.
void hash_path(hash::SipHasher13& h, const std::filesystem::path& path);

// A path as text for messages (bytes that are not UTF-8 shown as U+FFFD).
std::string display(const std::filesystem::path& path);

// Why a name that leads out of its kit folder is refused.
inline constexpr const char* OUTSIDE_KIT_FOLDER = "not a file inside the kit folder";

// The file a manifest names, resolved inside the kit folder: a relative name without ".."
// components whose real location (links followed) stays inside the folder's real location. Any
// other name, and a file that does not exist, is refused with a message naming it.
Result<std::filesystem::path> confined_file(const std::filesystem::path& dir, const std::string& file);

}  // namespace plenvor::dsp::tonnell::kit
