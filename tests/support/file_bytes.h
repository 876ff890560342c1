// Whole files as bytes, for tests that make fixtures and check what was written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plenvor::test {

// Writes the bytes to `path`, making its folders first.
void write_bytes(const std::filesystem::path& path, std::string_view bytes);

// The file's bytes; empty when it cannot be read.
std::string read_bytes(const std::filesystem::path& path);

}  // namespace plenvor::test
