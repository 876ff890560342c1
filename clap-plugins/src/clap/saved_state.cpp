#include "clap/saved_state.h"

#include <algorithm>
#include <span>

#include "json/parse.h"
#include "json/read.h"
#include "json/write.h"

namespace plenvor::clap {
namespace {

using json::Node;

constexpr std::string_view RECORD_KEYS[] = {"format", "version", "plugin", "engine", "params", "state"};

bool is_number_start(char c) { return c == '-' || (c >= '0' && c <= '9'); }

// What of a saved text is kept while it is parsed: the record's own keys at the top and the
// wanted entries of "params" inside it. Entries not wanted are kept when they are no number, so
// that their type is refused as any other's. Nothing deeper is kept: a value of the wrong type is
// refused without having been built.
json::Keep record_filter(const std::function<bool(std::string_view)>& wanted) {
  return [&wanted](std::span<const json::Step> path) {
    if (path[0].item) return false;
    if (path.size() == 1)
      return std::find(std::begin(RECORD_KEYS), std::end(RECORD_KEYS), path[0].key) != std::end(RECORD_KEYS);
    if (path.size() != 2 || path[0].key != "params" || path[1].item) return false;
    return !wanted || !is_number_start(path[1].first) || wanted(path[1].key);
  };
}

// The record as read, before its format and version are judged.
json::Result<Saved> read_saved(const Node& root) {
  if (!root.value().is_object()) return json::type_error(root, "struct Saved");
  Saved s;
  auto format = json::field(root, "format");
  if (!format) return format.error();
  auto format_text = json::string_of(*format);
  if (!format_text) return format_text.error();
  s.format = *format_text;

  auto version = json::field(root, "version");
  if (!version) return version.error();
  auto version_number = json::integer_of<uint32_t>(*version);
  if (!version_number) return version_number.error();
  s.version = *version_number;

  auto plugin = json::field(root, "plugin");
  if (!plugin) return plugin.error();
  auto plugin_text = json::string_of(*plugin);
  if (!plugin_text) return plugin_text.error();
  s.plugin = *plugin_text;

  if (auto engine = root.find("engine")) {
    auto engine_text = json::string_of(*engine);
    if (!engine_text) return engine_text.error();
    s.engine = *engine_text;
  }

  auto params = json::field(root, "params");
  if (!params) return params.error();
  if (!params->value().is_object()) return json::type_error(*params, "a map");
  for (size_t i = 0; i < params->size(); ++i) {
    auto value = json::number_of(params->item(i));
    if (!value) return value.error();
    s.params.insert_or_assign(params->key(i), *value);
  }

  if (auto state = root.find("state"); state && !state->value().is_null()) {
    auto state_text = json::string_of(*state);
    if (!state_text) return state_text.error();
    s.state.emplace();  // the caller moves the text in: it may be most of the record
  }
  return s;
}

}  // namespace

Saved Saved::make(std::string_view clap_id, dsp::ParamMap params, std::optional<std::string> state) {
  return Saved{std::string(SAVED_FORMAT),   SAVED_VERSION,     std::string(clap_id),
               std::string(ENGINE_VERSION), std::move(params), std::move(state)};
}

std::string Saved::encode() const {
  json::HeldValue held;
  json::Value& doc = held.value;
  doc = json::Value::object();
  doc["format"] = format;
  doc["version"] = version;
  doc["plugin"] = plugin;
  doc["engine"] = engine;
  json::Value& values = doc["params"] = json::Value::object();
  for (const auto& [name, value] : params) values[name] = value;  // the map's byte order
  doc["state"] = state ? json::Value(*state) : json::Value(nullptr);
  return json::write_compact(doc);
}

Result<Saved> Saved::decode(std::string_view bytes, const std::function<bool(std::string_view)>& wanted) {
  json::Options options;
  options.keep = record_filter(wanted);
  auto doc = json::parse_document(bytes, options);
  if (!doc) return Error{"not an Plenvor plugin state: " + doc.error().message()};
  auto saved = read_saved(doc->node());
  if (!saved) return Error{"not an Plenvor plugin state: " + saved.error().message()};
  if (saved->format != SAVED_FORMAT) return Error{"unknown state format '" + saved->format + "'"};
  if (saved->version > SAVED_VERSION)
    return Error{"state version " + std::to_string(saved->version) + " is newer than this plugin (1)"};
  if (saved->state) *saved->state = std::move(doc->root["state"].get_ref<std::string&>());
  return std::move(*saved);
}

}  // namespace plenvor::clap
