// Picking a name beside files that must be kept: "<stem><ext>", else "<stem><sep>2<ext>",
// "<stem><sep>3<ext>", ... User presets ("Bass_Lead 2.json") and user kits ("rock-kit-2") use it so
// that a save never takes the place of something that is not its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plenvor::files {

// The first candidate name `usable` accepts, trying at most `limit` of them; none when every one
// is taken.
std::optional<std::string> first_free_name(std::string_view stem, std::string_view sep, std::string_view ext,
                                           int limit, const std::function<bool(const std::string&)>& usable);

}  // namespace plenvor::files
