/*
 * Answers the wavetable synthesizer's commands on a snapshot made of a parameter map and a state
 * text that also records the preset name. Patching works on copies of both, layering a user preset
 * first and the patch's own changes over it, and writes them back together at the end. Saving
 * stores the sound first and renames the snapshot's preset only once the file is written.
 */
#include "commands/ulvo.h"

#include <algorithm>

#include "commands/preset_listing.h"
#include "commands/synth_preset_args.h"
#include "dsp/ulvo/describe.h"
#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/vocabulary.h"
#include "fx_presets/store.h"
#include "text/ascii_case.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace plenvor::commands::ulvo {
namespace {

namespace patch = dsp::ulvo::patch;
namespace presets = dsp::ulvo::presets;

}  // namespace

answer::CommandAnswer patch_plugin(const json::Value& args, model::Plugin& snapshot) {
  // Anything but an object changes nothing, not even the form of the state text.
  if (!args.is_object()) return patch::describe(snapshot.params, patch::State::parse(snapshot.state).preset);
  const auto user = named_user_preset(args, "ulvo");
  patch::State state = patch::State::parse(snapshot.state);
  dsp::ParamMap params = snapshot.params;
  // A user preset replaces the whole sound, so the old parameters are cleared before its own are
  // merged; apply then puts the patch's other changes on top.
  if (user) {
    params.clear();
    if (auto status = dsp::ulvo::merge(params, user->params); !status) return answer::message(status.error().message);
    state = patch::State::parse(user->state);
    state.preset = user->name;
  }
  auto picked = patch::apply(params, args, user.has_value());
  if (!picked) return answer::message(picked.error().message);
  // A factory preset picked by apply gives its name to the state, and init clears the name.
  // Otherwise the name stays, so an edited sound still reports the preset it came from.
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
  // The trimmed name is compared without regard to ASCII case, so " INIT " would clash with a
  // factory preset called "Init".
  if (std::any_of(factory.begin(), factory.end(),
                  [&](const presets::Preset& p) { return text::same_ascii_case(p.name, trimmed); }))
    return answer::message("'" + *name + "' is a factory preset; save yours under another name");
  patch::State state = patch::State::parse(snapshot.state);
  // The stored state carries no preset name; patch_plugin fills it in from the preset's own name
  // on loading.
  state.preset.reset();
  fx_presets::UserPreset preset = user_preset_from(args, trimmed, snapshot.kind);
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
  // Listing reads nothing from the snapshot beyond its kind.
  if (name == "synth_presets") {
    std::vector<PresetName> names;
    for (const presets::Preset& p : presets::all()) names.push_back({p.category, p.name});
    return preset_listing(names, answer::os(args, "category"));
  }
  return answer::NotMine{};
}

}  // namespace plenvor::commands::ulvo
