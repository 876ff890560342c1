// Putting starter content in the user's folders without touching what is there: a folder is built
// under a hidden name beside its place and renamed into it only when complete; a folder or file of
// the same name that is already there (the user's own, or an earlier install) is kept as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "result/result.h"

namespace plenvor::starter {

enum class Outcome { written, kept };

// Builds the folder `target` with `build`, which writes into the folder it is given.
Result<Outcome> place_folder(const std::filesystem::path& target,
                             const std::function<Status(const std::filesystem::path& dir)>& build);

// Bytes of the regular files in a folder and below, or of one file.
uint64_t bytes_in(const std::filesystem::path& path);

}  // namespace plenvor::starter
