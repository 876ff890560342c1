// The names nearest to a misspelt one, for messages that suggest what was meant.
#pragma once

#include <string>
#include <vector>

namespace plenvor::host {

// Edit distance (insertions, deletions and substitutions, case ignored) between two names.
size_t edit_distance(const std::string& a, const std::string& b);

// Up to `count` of `names`, nearest to `wanted` first (ties in the order given).
std::vector<std::string> closest(const std::string& wanted, const std::vector<std::string>& names,
                                 size_t count = 3);

// The names joined as "a, b or c".
std::string or_list(const std::vector<std::string>& names);

}  // namespace plenvor::host
