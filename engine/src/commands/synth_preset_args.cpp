/*
 * Turns a request's arguments into a user preset, either looked up in the preset store by name or
 * filled from the request's own fields.
 */
#include "commands/synth_preset_args.h"

#include <vector>

#include "answer/answer.h"
#include "text/case.h"

namespace plenvor::commands {
namespace {

// Items that are not strings are skipped, not refused: ["a", 3, "b"] gives a and b. A missing key
// or a value that is no array gives an empty list.
std::vector<std::string> string_items(const json::Value& args, std::string_view key) {
  std::vector<std::string> out;
  if (!args.is_object()) return out;
  const auto it = args.find(key);
  if (it == args.end() || !it->is_array()) return out;
  for (const json::Value& item : *it)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

}  // namespace

std::optional<fx_presets::UserPreset> named_user_preset(const json::Value& args, std::string_view kind) {
  // The key alone decides: "category" with a null value also ends the lookup here.
  if (!args.is_object() || args.contains("category")) return std::nullopt;
  const auto name = answer::os(args, "preset");
  return name ? fx_presets::find(kind, *name) : std::nullopt;
}

fx_presets::UserPreset user_preset_from(const json::Value& args, std::string name, std::string_view kind) {
  fx_presets::UserPreset preset;
  preset.name = std::move(name);
  preset.type = std::string(kind);
  preset.category = text::to_lower(answer::os(args, "category").value_or(""));
  preset.about = answer::os(args, "about").value_or("");
  preset.tags = string_items(args, "tags");
  return preset;
}

}  // namespace plenvor::commands
