#include "commands/kavra.h"

#include <algorithm>

#include "dsp/kavra/patch.h"
#include "dsp/kavra/vocabulary.h"
#include "fx_presets/store.h"
#include "text/ascii_case.h"
#include "text/case.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace plenvor::commands::kavra {
namespace {

namespace patch = dsp::kavra::patch;
namespace presets = dsp::kavra::presets;

// Help-text names that no command of their own answers.
constexpr std::string_view POINTERS[] = {"kavra_describe", "kavra_presets", "kavra_arp", "kavra_seq"};

// The user preset a request names: only by "preset" and only without any "category" key.
std::optional<fx_presets::UserPreset> user_preset(const json::Value& args) {
  if (!args.is_object() || args.contains("category")) return std::nullopt;
  const auto name = answer::os(args, "preset");
  return name ? fx_presets::find("kavra", *name) : std::nullopt;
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

std::string pointer_text(std::string_view name) {
  if (name == "kavra_describe") return "kavra_patch with {} answers the description of the sound";
  if (name == "kavra_presets") return "kavra_patch with {\"preset\": name} or {\"category\": name} loads a factory preset";
  if (name == "kavra_arp") return "kavra_patch with {\"params\": {\"arp_on\": true, ...}} sets the arpeggiator";
  return "kavra_patch with {\"pattern\": \"0 3 7 r 12!\"} writes the sequencer's pattern";
}

}  // namespace

answer::CommandAnswer patch_plugin(const json::Value& args, model::Plugin& snapshot) {
  patch::State state = patch::State::parse(snapshot.state).value_or(patch::State{});
  dsp::ParamMap params = snapshot.params;
  json::Value request = args;
  if (const auto user = user_preset(args)) {
    request.erase("preset");
    params = dsp::kavra::defaults();
    if (auto status = dsp::kavra::merge(params, user->params); !status) return answer::message(status.error().message);
    state.preset = user->name;
  }
  auto picked = patch::apply(params, request);
  if (!picked) return answer::message(picked.error().message);
  if (*picked)
    state.preset = std::string((*picked)->name);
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
  fx_presets::UserPreset preset;
  preset.name = trimmed;
  preset.type = "kavra";
  preset.category = text::to_lower(answer::os(args, "category").value_or(""));
  preset.about = answer::os(args, "about").value_or("");
  preset.tags = string_items(args, "tags");
  preset.params = dsp::kavra::sparse(snapshot.params);
  auto file = fx_presets::save(preset);
  if (!file) return answer::message(file.error().message);
  snapshot.state = patch::State::encode(patch::State{trimmed});
  return json::Value{{"saved", trimmed}, {"type", "kavra"}, {"file", text::lossy_utf8(file->string())}};
}

answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot) {
  if (snapshot.kind != "kavra") return answer::NotMine{};
  if (name == "kavra_patch") return patch_plugin(args, snapshot);
  if (name == "kavra_preset_save") return preset_save(args, snapshot);
  if (std::find(std::begin(POINTERS), std::end(POINTERS), name) != std::end(POINTERS))
    return answer::message(pointer_text(name));
  return answer::NotMine{};
}

}  // namespace plenvor::commands::kavra
