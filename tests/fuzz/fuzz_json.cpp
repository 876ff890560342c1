// Coverage-guided fuzzing of the JSON layer: every text is parsed three ways (value, document,
// document keeping nothing inside the root), which must agree; what is accepted must survive
// writing and reading back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/parse.h"
#include "json/write.h"

namespace json = plenvor::json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto plain = json::parse(text);
  auto document = json::parse_document(text);
  json::Options checking_only;
  checking_only.keep = [](std::span<const json::Step>) { return false; };
  auto checked = json::parse(text, checking_only);
  if (plain.ok() != document.ok() || plain.ok() != checked.ok()) std::abort();
  if (!plain) {
    if (plain.error().message() != document.error().message()) std::abort();
    if (plain.error().message() != checked.error().message()) std::abort();
    return 0;
  }
  if (*plain != document->root) std::abort();
  const std::string written = json::write_compact(*plain);
  auto again = json::parse(written);
  if (!again || *again != *plain || json::write_compact(*again) != written) std::abort();
  return 0;
}
