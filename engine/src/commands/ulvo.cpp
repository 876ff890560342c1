#include "commands/ulvo.h"

#include <algorithm>

#include "dsp/ulvo/describe.h"
#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/vocabulary.h"
#include "fx_presets/store.h"
#include "text/ascii_case.h"
#include "text/case.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace plenvor::commands::ulvo {
namespace {

namespace patch = dsp::ulvo::patch;
namespace presets = dsp::ulvo::presets;

// The user preset a patch names: only by "preset" and only without any "category" key.
std::optional<fx_presets::UserPreset> user_preset(const json::Value& args) {
  if (!args.is_object() || args.contains("category")) return std::nullopt;
  const auto name = answer::os(args, "preset");
  return name ? fx_presets::find("ulvo", *name) : std::nullopt;
}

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

answer::CommandAnswer patch_plugin(const json::Value& args, model::Plugin& snapshot) {
  // Anything but an object changes nothing, not even the form of the state text.
  if (!args.is_object()) return patch::describe(snapshot.params, patch::State::parse(snapshot.state).preset);
  const auto user = user_preset(args);
  patch::State state = patch::State::parse(snapshot.state);
  dsp::ParamMap params = snapshot.params;
  if (user) {
    params.clear();
    if (auto status = dsp::ulvo::merge(params, user->params); !status) return answer::message(status.error().message);
    state = patch::State::parse(user->state);
    state.preset = user->name;
  }
  auto picked = patch::apply(params, args, user.has_value());
  if (!picked) return answer::message(picked.error().message);
  if (*picked)
    state.preset = (*picked)->name;
  else if (answer::ob(args, "init") == true)
    state.preset.reset();
  // Nothing is written until every step has succeeded.
  snapshot.params = std::move(params);
  snapshot.state = patch::State::encode(state);
  return patch::describe(snapshot.params, state.preset);
}

answer::CommandAnswer preset_save(const json::Value& args, model::Plugin& snapshot) {
  auto name = answer::s(args, "name");
  if (!name) return answer::message(name.error().message);
  const std::string trimmed(text::trim(*name));
  const auto factory = presets::all();
  if (std::any_of(factory.begin(), factory.end(),
                  [&](const presets::Preset& p) { return text::same_ascii_case(p.name, trimmed); }))
    return answer::message("'" + *name + "' is a factory preset; save yours under another name");
  patch::State state = patch::State::parse(snapshot.state);
  state.preset.reset();
  fx_presets::UserPreset preset;
  preset.name = trimmed;
  preset.type = snapshot.kind;
  preset.category = text::to_lower(answer::os(args, "category").value_or(""));
  preset.about = answer::os(args, "about").value_or("");
  preset.tags = string_items(args, "tags");
  preset.params = snapshot.params;
  preset.state = patch::State::encode(state);
  auto file = fx_presets::save(preset);
  if (!file) return answer::message(file.error().message);
  state.preset = trimmed;
  snapshot.state = patch::State::encode(state);
  return json::Value{{"saved", trimmed}, {"file", text::lossy_utf8(file->string())}};
}

answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot) {
  if (snapshot.kind != "ulvo") return answer::NotMine{};
  if (name == "synth_patch") return patch_plugin(args, snapshot);
  if (name == "synth_preset_save") return preset_save(args, snapshot);
  return answer::NotMine{};
}

}  // namespace plenvor::commands::ulvo
