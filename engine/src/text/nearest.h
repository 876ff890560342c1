// The names a misspelt one was probably meant to be: those within a few typing slips (letters
// swapped, left out, added or changed; letter case, spaces and punctuation ignored).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace plenvor::text {

// The names nearest `query`, nearest first (ties in the given order), at most `most`; only names
// within about one slip per four letters of the query (one at least, three at most). A query of
// fewer than three letters and digits, or of more than 64, gets none.
std::vector<std::string_view> nearest(std::string_view query, std::span<const std::string_view> names,
                                      size_t most);

}  // namespace plenvor::text
