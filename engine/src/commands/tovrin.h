// The amp rig effect's commands: "tovrin_rigs" lists the starting and user rigs, "tovrin_save"
// stores the rig in use as a user rig, "tovrin_load" loads a rig by name or a capture file (or
// switches the cabinet after the capture in use), "tovrin_set" sets the knobs and "tovrin_ab"
// the target playback. A failing command leaves the snapshot as it was. Runs on the editor's
// thread or a request thread, never on the audio thread.
#pragma once

#include <string_view>
#include <utility>

#include "answer/answer.h"
#include "dsp/params.h"
#include "json/value.h"
#include "model/plugin.h"
#include "result/result.h"
#include "tovrin/rig_record.h"

namespace plenvor::commands::tovrin {

// The "tovrin_rigs" reply.
json::Value rigs(const json::Value& args);
// "tovrin_save".
answer::CommandAnswer save(const json::Value& args, const model::Plugin& snapshot);
// The rig and the parameter map "tovrin_load" asks for; `snapshot` may be null.
Result<std::pair<plenvor::tovrin::Rig, dsp::ParamMap>> resolve_load(const json::Value& args,
                                                                     const model::Plugin* snapshot);
// The parameter edits of "tovrin_set" or "tovrin_ab".
Result<dsp::ParamMap> set_params(std::string_view name, const json::Value& args, const model::Plugin& snapshot);

// Every command above for a snapshot of kind "tovrin"; NotMine for anything else.
answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot);

}  // namespace plenvor::commands::tovrin
