// What the two synthesizers' patch and preset-save commands read alike from their arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fx_presets/store.h"
#include "json/value.h"

namespace plenvor::commands {

// The user preset of `kind` a request names: only by "preset" and only without any "category" key.
std::optional<fx_presets::UserPreset> named_user_preset(const json::Value& args, std::string_view kind);

// A user preset of `kind` named `name`, with the request's "category" (lower case), "about" and the
// strings of its "tags" array; params and state are the caller's.
fx_presets::UserPreset user_preset_from(const json::Value& args, std::string name, std::string_view kind);

}  // namespace plenvor::commands
