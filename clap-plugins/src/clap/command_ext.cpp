#include "clap/command_ext.h"

#include <cmath>
#include <string>
#include <variant>

#include "clap/instance.h"
#include "clap/state.h"
#include "commands/argument_keys.h"
#include "commands/dispatch.h"
#include "json/parse.h"
#include "json/write.h"

namespace plenvor::clap {
namespace {

// Writes `text` and answers false: the command failed and `text` says why.
bool refuse(const clap_ostream* reply, const std::string& text) {
  write_text(reply, text);
  return false;
}

// What the command changed lands as a state load would: values cleaned, the state replaced, a
// core rebuilt while active, and the host told to read the values again.
// A name the command left out of the map is at its default, as a processor reads such a map.
void apply(Instance& inst, const model::Plugin& before, const model::Plugin& after) {
  for (const auto& [name, v] : after.params) {
    const auto was = before.params.find(name);
    if (was != before.params.end() && std::fabs(was->second - v) <= 1e-12) continue;
    if (const auto pos = inst.table.index_by_name(name)) inst.shared->set_value(*pos, inst.table.clean(*pos, v));
  }
  for (const auto& [name, v] : before.params)
    if (!after.params.contains(name))
      if (const auto pos = inst.table.index_by_name(name)) inst.shared->set_value(*pos, inst.table.defs[*pos].def);
  if (after.state != before.state) {
    inst.state = after.state;
    ++inst.state_revision;
    if (inst.host_state && inst.host_state->mark_dirty) inst.host_state->mark_dirty(inst.host);
  }
  inst.refresh_core();
  if (inst.host_params && inst.host_params->rescan) inst.host_params->rescan(inst.host, CLAP_PARAM_RESCAN_VALUES);
}

bool run(Instance& inst, const char* name, const char* args_text, const clap_ostream* reply) {
  const std::string_view text = args_text && *args_text ? std::string_view(args_text) : std::string_view("{}");
  auto args = json::parse(text);
  if (!args) return refuse(reply, "the arguments are not JSON: " + args.error().message());
  const model::Plugin before = inst.snapshot();
  model::Plugin after = before;
  const auto result = commands::plugin_command(name, *args, after);
  if (const auto* message = std::get_if<std::string>(&result)) return refuse(reply, *message);
  if (std::holds_alternative<answer::NotMine>(result))
    return refuse(reply, commands::unknown_command(inst.row.id, name));
  apply(inst, before, after);
  return write_text(reply, json::write_pretty(std::get<json::Value>(result)));
}

// [main-thread]
bool command_run(const clap_plugin* plugin, const char* name, const char* args, const clap_ostream* reply) {
  if (!plugin || !name || !reply || !reply->write) return false;
  Instance& inst = Instance::of(plugin);
  bool done = false;
  return inst.guard("running a command", [&] { done = run(inst, name, args, reply); }) && done;
}

}  // namespace

const plenvor_plugin_command COMMAND_EXTENSION = {command_run};

}  // namespace plenvor::clap
