// The user's home folder and the expansion of "~/" in paths the user types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plenvor::engine {

// $HOME when set and not empty, else the account's home folder from the password database; none
// when neither is known.
std::optional<std::string> home_dir();

// "~/rest" becomes the home folder joined with "rest" (bytes that are not UTF-8 replaced by
// U+FFFD); "~" alone, "~user/..." and every other text come back unchanged, as does everything
// when no home folder is known.
std::string shellexpand(std::string_view path);

}  // namespace plenvor::engine
