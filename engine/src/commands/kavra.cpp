/*
 * Dispatches the commands for snapshots of kind "kavra" and carries out the two that change one. A
 * patch is worked out on copies and a preset is written to its file first, and the snapshot is
 * assigned last, so a failed step leaves it as it was. The sound lives in the parameters and the
 * name of its preset in the state text, and the description is made from both after they are
 * stored.
 */
#include "commands/kavra.h"

#include <algorithm>

#include "commands/preset_listing.h"
#include "commands/synth_preset_args.h"
#include "dsp/kavra/patch.h"
#include "dsp/kavra/vocabulary.h"
#include "fx_presets/store.h"
#include "text/ascii_case.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace plenvor::commands::kavra {
namespace {

namespace patch = dsp::kavra::patch;
namespace presets = dsp::kavra::presets;

// Help-text names that no command of their own answers.
constexpr std::string_view POINTERS[] = {"kavra_describe", "kavra_presets", "kavra_arp", "kavra_seq"};

// The last return serves whatever name the tests above let through. That holds because
// plugin_command passes only names found in POINTERS, so a name added there needs its own branch
// here.
std::string pointer_text(std::string_view name) {
  if (name == "kavra_describe") return "kavra_patch with {} answers the description of the sound";
  if (name == "kavra_presets")
    return "kavra_patch with {\"preset\": name} or {\"category\": name} loads a factory preset; kavra_presets "
           "with {\"all\": true} or {\"category\": name} lists them";
  if (name == "kavra_arp") return "kavra_patch with {\"params\": {\"arp_on\": true, ...}} sets the arpeggiator";
  return "kavra_patch with {\"pattern\": \"0 3 7 r 12!\"} writes the sequencer's pattern";
}

}  // namespace

answer::CommandAnswer patch_plugin(const json::Value& args, model::Plugin& snapshot) {
  // State text that does not parse counts as an empty state instead of failing the command.
  patch::State state = patch::State::parse(snapshot.state).value_or(patch::State{});
  dsp::ParamMap params = snapshot.params;
  json::Value request = args;
  // A user preset is stored sparsely, so it is merged over the defaults; merged over the current
  // sound, it would keep leftovers of that sound. "preset" leaves the request because it is dealt
  // with here, and the other arguments still apply on top.
  if (const auto user = named_user_preset(args, "kavra")) {
    request.erase("preset");
    params = dsp::kavra::defaults();
    if (auto status = dsp::kavra::merge(params, user->params); !status) return answer::message(status.error().message);
    state.preset = user->name;
  }
  auto picked = patch::apply(params, request);
  if (!picked) return answer::message(picked.error().message);
  // A preset picked by apply gives its name to the sound. Failing that, "init" clears the name,
  // and with neither the name set so far stays.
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
  // The trimmed name is compared without regard to ASCII case, so " init " would clash with a
  // factory preset called "Init".
  if (std::any_of(factory.begin(), factory.end(),
                  [&](const presets::Preset& p) { return text::same_ascii_case(p.name, trimmed); }))
    return answer::message("'" + *name + "' is a factory preset; save yours under another name");
  fx_presets::UserPreset preset = user_preset_from(args, trimmed, "kavra");
  preset.params = dsp::kavra::sparse(snapshot.params);
  auto file = fx_presets::save(preset);
  if (!file) return answer::message(file.error().message);
  // The snapshot takes the new name after the file is written, so a failed save keeps the old one.
  snapshot.state = patch::State::encode(patch::State{trimmed});
  return json::Value{{"saved", trimmed}, {"type", "kavra"}, {"file", text::lossy_utf8(file->string())}};
}

answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot) {
  if (snapshot.kind != "kavra") return answer::NotMine{};
  if (name == "kavra_patch") return patch_plugin(args, snapshot);
  if (name == "kavra_preset_save") return preset_save(args, snapshot);
  // Without "all" or a category the request falls through to POINTERS and gets the line of help
  // instead of a list.
  if (name == "kavra_presets" && (answer::ob(args, "all") == true || answer::os(args, "category"))) {
    std::vector<PresetName> names;
    for (const presets::Preset& p : presets::all()) names.push_back({p.category, p.name});
    return preset_listing(names, answer::os(args, "category"));
  }
  if (std::find(std::begin(POINTERS), std::end(POINTERS), name) != std::end(POINTERS))
    return answer::message(pointer_text(name));
  return answer::NotMine{};
}

}  // namespace plenvor::commands::kavra
