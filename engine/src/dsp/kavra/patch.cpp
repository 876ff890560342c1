// The saved state and patch requests.
#include "dsp/kavra/patch.h"

#include <algorithm>
#include <cmath>

#include "dsp/kavra/vocabulary.h"
#include "json/parse.h"
#include "json/write.h"
#include "text/case.h"

namespace plenvor::dsp::kavra::patch {
namespace {

// Footages, sub octave and slope take their written value, never a position.
constexpr std::string_view WRITTEN_VALUES[] = {"osc1_octave", "osc2_octave", "osc3_octave", "sub_octave", "slope"};

// The pointer leads into the object itself, so it holds only while the object lives unchanged.
// Null means the key is absent; a key holding JSON null still gives a pointer.
const json::Value* member(const json::Value& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string categories_text() {
  std::string out;
  for (std::string_view c : CATEGORIES) out += (out.empty() ? "" : ", ") + std::string(c);
  return out;
}

// The first preset of the category whose name holds the request or whose tag the request holds.
Result<const presets::Preset*> in_category(std::string_view category, const std::string& request) {
  // Only the request and the preset names are lowered, so tags have to be written in lower case to
  // match. An empty request is found in every name and picks the category's first preset.
  const std::string wanted = text::to_lower(request);
  for (const presets::Preset& p : presets::all()) {
    if (p.category != category) continue;
    if (text::to_lower(p.name).find(wanted) != std::string::npos) return &p;
    for (std::string_view tag : p.tags)
      if (wanted.find(tag) != std::string::npos) return &p;
  }
  return Error{"no " + std::string(category) + " preset like '" + request + "'"};
}

// Steps 2 to 5 of a request: the starting map.
Result<const presets::Preset*> start(ParamMap& map, const json::Value& request) {
  // The three ways to start are tried in order: a preset string (searched within the category if
  // one is given), a category alone, which takes its first preset, then init. With none of them
  // the map keeps what it held, and the request edits the current sound.
  std::optional<std::string> category;
  if (const json::Value* c = member(request, "category"); c && c->is_string()) {
    category = text::to_lower(c->get_ref<const std::string&>());
    if (std::find(std::begin(CATEGORIES), std::end(CATEGORIES), *category) == std::end(CATEGORIES))
      return Error{"no category '" + *category + "'. Categories: " + categories_text()};
  }
  const json::Value* name = member(request, "preset");
  const presets::Preset* picked = nullptr;
  if (name && name->is_string()) {
    auto found = category ? in_category(*category, name->get_ref<const std::string&>())
                          : presets::find(name->get_ref<const std::string&>());
    if (!found) return found.error();
    picked = *found;
  } else if (category) {
    const auto list = presets::all();
    const auto it = std::find_if(list.begin(), list.end(), [&](const presets::Preset& p) { return p.category == *category; });
    if (it == list.end()) return Error{"empty category"};
    picked = &*it;
  } else if (const json::Value* init = member(request, "init"); init && init->is_boolean() && init->get<bool>()) {
    map = defaults();
  }
  // Replaces the whole map, so nothing of the earlier sound survives a preset.
  if (picked) map = picked->params;
  return picked;
}

// Every value is converted before the single merge, so a value that cannot be converted leaves the
// map untouched. Sorting makes the reported error the first bad name in byte order, whatever order
// the request used.
Status set_params(ParamMap& map, const json::Value& params) {
  std::vector<std::string> names;
  for (const auto& [name, v] : params.items()) names.push_back(name);
  std::sort(names.begin(), names.end());
  ParamMap converted;
  for (const std::string& name : names) {
    auto v = json_value(name, params.at(name));
    if (!v) return v.error();
    converted.insert_or_assign(name, *v);
  }
  return merge(map, converted);
}

}  // namespace

std::optional<State> State::parse(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const auto doc = json::parse(*text);
  if (!doc) return std::nullopt;
  const json::Value* name = nullptr;
  if (doc->is_object()) {
    name = member(*doc, "preset");
  } else if (doc->is_array()) {
    if (doc->size() > 1) return std::nullopt;
    if (doc->size() == 1) name = &(*doc)[0];
  } else {
    return std::nullopt;
  }
  // An empty array, a missing key and a null all mean a valid state that names no preset, which
  // callers can tell from the nullopt given for unreadable text.
  if (!name || name->is_null()) return State{};
  if (!name->is_string()) return std::nullopt;
  return State{name->get<std::string>()};
}

std::optional<std::string> State::encode(const State& state) {
  if (!state.preset) return std::nullopt;
  return json::write_compact(json::Value{{"preset", *state.preset}});
}

Result<double> json_value(std::string_view name, const json::Value& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_number()) {
    const double x = value.get<double>();
    // Numbers for other parameters pass through unchanged; neither the name nor the range is
    // checked here.
    if (std::find(std::begin(WRITTEN_VALUES), std::end(WRITTEN_VALUES), name) == std::end(WRITTEN_VALUES)) return x;
    const auto names = *enum_names(*index(name));
    // The fraction is dropped before comparing, so 16.9 looks for the name "16", and the result is
    // that name's position in the list, not 16. The 9.2e18 bound keeps the cast inside int64_t,
    // where a larger or non-finite value would be undefined.
    const std::string written =
        std::isfinite(x) && std::fabs(x) < 9.2e18 ? std::to_string(static_cast<int64_t>(std::trunc(x))) : "";
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == written) return static_cast<double>(i);
    std::string list;
    for (std::string_view n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    return Error{std::string(name) + " is one of: " + list};
  }
  if (value.is_string()) {
    auto v = string_value(name, value.get_ref<const std::string&>());
    // Two layers: an empty optional means the parameter is unknown, while the result inside it
    // holds either the number or the error about the word.
    if (!v) return Error{"Kavra has no parameter '" + std::string(name) + "'"};
    return *v;
  }
  return Error{"'" + std::string(name) + "' needs a number or a name"};
}

Result<const presets::Preset*> apply(ParamMap& map, const json::Value& request) {
  const presets::Preset* picked = nullptr;
  if (request.is_object()) {
    auto started = start(map, request);
    if (!started) return started.error();
    picked = *started;
  }
  // Fills only the names still missing, so values from the preset or the caller stay. It runs for
  // a request that is not an object too, and before set_mod, which reads all the rows.
  for (const ParamSpec& spec : KAVRA_PARAMS) map.try_emplace(std::string(spec.name), spec.def);
  if (!request.is_object()) return picked;
  if (const json::Value* params = member(request, "params"); params && params->is_object())
    if (Status s = set_params(map, *params); !s) return s.error();
  // Rows are applied in array order and each sees the ones before it, so a row cleared by amount 0
  // can be taken by a later entry.
  if (const json::Value* mods = member(request, "mods"); mods && mods->is_array())
    for (const json::Value& row : *mods)
      if (Status s = set_mod(map, row); !s) return s.error();
  // Comes last, so a pattern overrides step values and seq_length given under params.
  if (const json::Value* pattern = member(request, "pattern"); pattern && pattern->is_string()) {
    auto steps = parse_pattern(pattern->get_ref<const std::string&>());
    if (!steps) return steps.error();
    set_pattern(map, *steps);
  }
  return picked;
}

}  // namespace plenvor::dsp::kavra::patch
