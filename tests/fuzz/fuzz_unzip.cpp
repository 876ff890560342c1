// Coverage-guided fuzzing of the packs' ZIP reader: whatever the bytes, the directory walk and the
// inflation of every entry stay inside the input, an entry never yields more bytes than its
// directory record declares, and the path made of each name stays relative and free of "..".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dsp/tonnell/unzip/unzip.h"

namespace unzip = plenvor::dsp::tonnell::unzip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view archive(reinterpret_cast<const char*>(data), size);
  // Small limits keep each run quick whatever the input declares.
  const unzip::Limits limits{.entries = 256, .total = uint64_t{1} << 24, .ratio = 200, .ratio_slack = 1 << 16};
  auto items = unzip::directory(archive, limits);
  if (!items) return 0;
  for (const unzip::Item& item : *items) {
    uint64_t got = 0;
    const plenvor::Status s = unzip::inflate(archive, item, [&](std::string_view piece) -> plenvor::Status {
      got += piece.size();
      if (got > item.size) std::abort();
      return {};
    });
    if (s && got != item.size) std::abort();
    if (auto path = unzip::safe_path(item.name)) {
      if (path->empty() || path->front() == '/' || *path == ".." || path->starts_with("../") ||
          path->find("/../") != std::string::npos || path->ends_with("/.."))
        std::abort();
    }
  }
  return 0;
}
