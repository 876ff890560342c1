// Coverage-guided fuzzing of the user wavetable reader and the strict Base64 decoder: whatever the
// text, a table read from it yields at most 32 spectra of 1024 finite bins, and Base64 that is
// accepted decodes to exactly three bytes per four characters less its padding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base64/base64.h"
#include "dsp/ulvo/recipes.h"

namespace recipes = plenvor::dsp::ulvo::recipes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto bytes = plenvor::base64::decode(text)) {
    const size_t padding = text.empty() ? 0 : (text.back() == '=') + (text.size() > 1 && text[text.size() - 2] == '=');
    if (bytes->size() != text.size() / 4 * 3 - padding) std::abort();
  }
  auto table = recipes::read_user_table(text);
  if (!table) return 0;
  const auto spectra = table->spectra();
  if (spectra.empty() || spectra.size() > recipes::MAX_USER_FRAMES) std::abort();
  for (const auto& s : spectra) {
    if (s.size() != 1024) std::abort();
    for (const auto& b : s)
      if (!std::isfinite(b.real()) || !std::isfinite(b.imag()) || std::abs(b) > 1.0001f) std::abort();
  }
  return 0;
}
