/*
 * Groups preset names by category into one JSON object in a single pass, gathering the category
 * names on the way so that a request without a hit can be answered with the choices.
 */
#include "commands/preset_listing.h"

#include <algorithm>

#include "text/ascii_case.h"

namespace plenvor::commands {

answer::CommandAnswer preset_listing(const std::vector<PresetName>& names, const std::optional<std::string>& category) {
  json::Value by = json::Value::object();
  std::vector<std::string_view> seen;
  std::string categories;
  size_t count = 0;
  for (const PresetName& p : names) {
    // Done before the filter below, so that the message also names the categories the filter
    // drops.
    if (std::find(seen.begin(), seen.end(), p.category) == seen.end()) {
      seen.push_back(p.category);
      categories += (categories.empty() ? "" : ", ") + std::string(p.category);
    }
    if (category && !text::same_ascii_case(p.category, *category)) continue;
    json::Value& list = by[std::string(p.category)];
    if (list.is_null()) list = json::Value::array();
    list.push_back(std::string(p.name));
    ++count;
  }
  // Also reached when the list is empty and no category was given; the quoted name is then blank.
  if (count == 0) return answer::message("no presets in category '" + category.value_or("") + "'; the categories: " + categories);
  return json::Value{{"presets", std::move(by)}, {"count", count}};
}

}  // namespace plenvor::commands
