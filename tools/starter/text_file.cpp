/*
 * Writes the text unaltered in binary mode; a failed open or write shows up in the check after the
 * flush.
 */
#include "starter/text_file.h"

#include <fstream>

namespace plenvor::starter {

Status write_text_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out.flush()) return Error{"cannot write " + path.string()};
  return {};
}

}  // namespace plenvor::starter
