// One user preset of any plug-in kind, and its file: a UTF-8 JSON object with the keys name, type,
// category, about, tags, params and state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/params.h"
#include "result/result.h"

namespace plenvor::fx_presets {

struct UserPreset {
  std::string name;  // stored as given; callers trim first where they want
  std::string type;  // the plug-in kind id, e.g. "ulvo"
  std::string category;
  std::string about;
  std::vector<std::string> tags;
  dsp::ParamMap params;
  std::optional<std::string> state;  // the plug-in's own state text, for kinds that keep one
  // The file the preset was read from (empty for one made in memory); not part of the file.
  std::filesystem::path source;
};

// Presets larger than this are not read.
inline constexpr size_t MAX_PRESET_BYTES = 16 * 1024 * 1024;

// The preset of a file's text: "name", "type" and "params" required; "category", "about", "tags"
// and "state" default when absent; other keys ignored; a key given twice or of the wrong type
// refuses the text.
Result<UserPreset> decode_preset(std::string_view text);

// All seven keys in order, two-space indentation, params in byte order of their names, an absent
// state as null, no line break at the end. Values that are not finite cannot be written: the first
// one's message.
Result<std::string> encode_preset(const UserPreset& preset);

}  // namespace plenvor::fx_presets
