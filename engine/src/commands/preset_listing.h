// The factory presets of a synthesizer listed by category, for the commands that list them
// (synth_presets, kavra_presets).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "answer/answer.h"

namespace plenvor::commands {

struct PresetName {
  std::string_view category;
  std::string_view name;
};

// {"presets": {category: [names in list order]}, "count": n}; with `category`, only that one (any
// letter case), or a message naming the categories when it has no preset.
answer::CommandAnswer preset_listing(const std::vector<PresetName>& names, const std::optional<std::string>& category);

}  // namespace plenvor::commands
