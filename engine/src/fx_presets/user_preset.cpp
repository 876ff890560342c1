/*
 * Converts presets between their JSON text and the struct, checking types on the way in and number
 * values on the way out. Decoding goes through the keys in whatever order the parser yields them
 * and tests for the required ones only afterwards. Both directions stop at the first problem, so a
 * caller gets either a complete result or an error, not a partly filled one. The source path is
 * left for the caller to fill in.
 */
#include "fx_presets/user_preset.h"

#include <cmath>

#include "json/parse.h"
#include "json/write.h"

namespace plenvor::fx_presets {
namespace {

Error wrong(std::string_view key, std::string_view expected) {
  return Error{"\"" + std::string(key) + "\" must be " + std::string(expected)};
}

}  // namespace

Result<UserPreset> decode_preset(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return parsed.error().plain();
  const json::Value& root = *parsed;
  if (!root.is_object()) return Error{"a preset must be a JSON object"};
  UserPreset p;
  bool has_name = false, has_type = false, has_params = false;
  for (const auto& [key, v] : root.items()) {
    if (key == "name" || key == "type" || key == "category" || key == "about") {
      if (!v.is_string()) return wrong(key, "a string");
      // The four text keys share one type check; the reference then picks the field that receives
      // the value.
      std::string& field = key == "name"       ? p.name
                           : key == "type"     ? p.type
                           : key == "category" ? p.category
                                               : p.about;
      field = v.get<std::string>();
      // The flags record presence, not content: an empty name still counts as given, and refusing
      // it is up to the caller.
      has_name |= key == "name";
      has_type |= key == "type";
    } else if (key == "tags") {
      if (!v.is_array()) return wrong(key, "an array of strings");
      for (const auto& tag : v) {
        if (!tag.is_string()) return wrong(key, "an array of strings");
        p.tags.push_back(tag.get<std::string>());
      }
    } else if (key == "params") {
      if (!v.is_object()) return wrong(key, "an object of numbers");
      for (const auto& [name, value] : v.items()) {
        // A single value that is not a number refuses the whole preset instead of dropping that
        // parameter.
        if (!value.is_number()) return wrong(key, "an object of numbers");
        p.params.insert_or_assign(name, value.get<double>());
      }
      has_params = true;
    } else if (key == "state") {
      // Null leaves the state unset, the same as a missing key, which matches how encoding writes
      // an unset state.
      if (v.is_string())
        p.state = v.get<std::string>();
      else if (!v.is_null())
        return wrong(key, "a string or null");
    }
  }
  if (!has_name) return Error{"missing \"name\""};
  if (!has_type) return Error{"missing \"type\""};
  if (!has_params) return Error{"missing \"params\""};
  return p;
}

Result<std::string> encode_preset(const UserPreset& preset) {
  json::Value params = json::Value::object();
  for (const auto& [name, value] : preset.params) {
    // JSON has no notation for infinity or NaN, so such a value has to be stopped before it
    // reaches the writer.
    if (!std::isfinite(value)) return Error{"parameter '" + name + "' is not a finite number"};
    params[name] = value;
  }
  json::Value tags = json::Value::array();
  for (const std::string& tag : preset.tags) tags.push_back(tag);
  json::Value v = json::Value::object();
  v["name"] = preset.name;
  v["type"] = preset.type;
  v["category"] = preset.category;
  v["about"] = preset.about;
  v["tags"] = std::move(tags);
  v["params"] = std::move(params);
  // An empty state string is written as a string, not as null, so it stays distinct from no state
  // at all.
  v["state"] = preset.state ? json::Value(*preset.state) : json::Value(nullptr);
  return json::write_pretty(v);
}

}  // namespace plenvor::fx_presets
