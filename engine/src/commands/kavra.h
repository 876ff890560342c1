// The analog-style synthesizer's commands: "kavra_patch" changes a snapshot by a patch request (a
// factory or user preset, parameters, modulation rows, a pattern) and answers the description of
// the resulting sound; "kavra_preset_save" stores the snapshot as a user preset. The names the
// instrument's help text mentions besides ("kavra_describe", "kavra_presets", "kavra_arp",
// "kavra_seq") each answer one line pointing to "kavra_patch". Runs on the editor's thread or a
// request thread, never on the audio thread.
#pragma once

#include <string_view>

#include "answer/answer.h"
#include "json/value.h"
#include "model/plugin.h"

namespace plenvor::commands::kavra {

// Applies the request to a copy of the snapshot's parameters and commits parameters and state
// text only when every step succeeded; answers the description.
answer::CommandAnswer patch_plugin(const json::Value& args, model::Plugin& snapshot);

// Saves the snapshot's non-default parameters as the user preset "name" (refusing a factory
// preset's name) and answers {"saved": name, "type": "kavra", "file": path}.
answer::CommandAnswer preset_save(const json::Value& args, model::Plugin& snapshot);

// The commands for a snapshot of kind "kavra"; NotMine for anything else.
answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot);

}  // namespace plenvor::commands::kavra
