/*
 * Writes and reads files in binary mode, so no newline translation alters the bytes. The temporary
 * output stream closes within its statement, before write_bytes returns.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <sstream>

namespace plenvor::test {

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace plenvor::test
