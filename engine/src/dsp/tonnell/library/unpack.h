// Unpacking a pack's archive into a work folder under the kits root and moving the finished kit
// into place. Every name is checked before the first byte is written; entries stream from the
// archive to their files one piece at a time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/tonnell/unzip/unzip.h"
#include "result/result.h"

namespace plenvor::dsp::tonnell::library {

// One entry to write: the archive's item and its path below the work folder.
struct Planned {
  const unzip::Item* item = nullptr;
  std::string path;
};

// The folder of the archive the kit lies in: "" when "kit.json" is at the top, "Name/" when the
// first "Name/kit.json" is; none when there is neither.
std::optional<std::string> kit_prefix(const std::vector<unzip::Item>& items);

// The entries under `prefix` with their safe paths, leaving out "__MACOSX" and "._" files; an
// unsafe name, or an entry marked as a link, refuses the pack with "unsafe path in pack: {name}".
Result<std::vector<Planned>> plan(const std::vector<unzip::Item>& items, const std::string& prefix);

// Writes the planned entries below `work` (which exists).
Status unpack(std::string_view archive, const std::vector<Planned>& planned, const std::filesystem::path& work);

// Puts `work` in the place of `kit`: an earlier kit is renamed aside first, removed once the new
// one is in place, and renamed back when the move fails ("cannot move the kit into place: ...").
Status move_into_place(const std::filesystem::path& work, const std::filesystem::path& kit,
                       const std::filesystem::path& aside);

}  // namespace plenvor::dsp::tonnell::library
