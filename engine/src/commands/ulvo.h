// The wavetable synthesizer's commands: "synth_patch" changes a snapshot by a JSON patch (a
// factory or user preset, parameters, routes, effects order) and answers the description of the
// resulting sound; "synth_preset_save" stores the snapshot as a user preset. Runs on the editor's
// thread or a request thread, never on the audio thread.
#pragma once

#include <string_view>

#include "answer/answer.h"
#include "json/value.h"
#include "model/plugin.h"

namespace plenvor::commands::ulvo {

// Applies the patch to the snapshot's parameters and state text and answers the description; on
// a failure the snapshot is left exactly as it was.
answer::CommandAnswer patch_plugin(const json::Value& args, model::Plugin& snapshot);

// Saves the snapshot as the user preset "name" (refusing a factory preset's name) and answers
// {"saved": name, "file": path}; the snapshot's state then names the saved preset.
answer::CommandAnswer preset_save(const json::Value& args, model::Plugin& snapshot);

// Both commands for a snapshot of kind "ulvo"; NotMine for anything else.
answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot);

}  // namespace plenvor::commands::ulvo
