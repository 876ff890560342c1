// The user's home folder, the expansion of "~/" in paths the user types, and the environment
// variables that move the user's folders.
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

// The value of an environment variable that names a folder (PLENVOR_SETTINGS_DIR and its kin),
// exactly as set; none when it is unset or empty, so that an empty value never means the
// working folder.
std::optional<std::string> folder_variable(const char* name);

}  // namespace plenvor::engine
