// A small text file written whole.
#pragma once

#include <filesystem>
#include <string_view>

#include "result/result.h"

namespace plenvor::starter {

Status write_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace plenvor::starter
