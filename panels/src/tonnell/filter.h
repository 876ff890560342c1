// The kit browser's narrowing of a kit list to a category tab and search words, and how it reads
// the loosely typed entries of the engine's kit list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace plenvor::panels::tonnell {

// The category tabs by index: "all", "acoustic", "electronic", "percussion", "lofi", "hybrid", "user".
inline constexpr std::string_view TAB_KEYS[] = {"all", "acoustic", "electronic", "percussion", "lofi", "hybrid", "user"};
inline constexpr size_t TAB_COUNT = std::size(TAB_KEYS);

// A JSON text's text; nothing for any other value.
std::optional<std::string_view> text_of(const json::Value& v);
// The entry's text under `key`, empty when it is missing or not a text.
std::string_view entry_text(const json::Value& entry, std::string_view key);
// The entry's tag texts (other elements skipped).
std::vector<std::string_view> entry_tags(const json::Value& entry);

// The lower-cased search text split at white space.
std::vector<std::string> query_words(std::string_view search);

// Whether one entry passes tab `tab` (0..6) and every word.
bool passes(const json::Value& entry, size_t tab, const std::vector<std::string>& words);
// Shortens the list in place to the entries that pass, keeping their order.
void filter_entries(std::vector<json::Value>& entries, size_t tab, const std::vector<std::string>& words);

}  // namespace plenvor::panels::tonnell
