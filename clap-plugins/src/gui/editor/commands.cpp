/*
 * Binds the editor's three command hooks to the engine: the dispatcher is passed on as it is,
 * while the two auditions are wrapped to fit the editor's own result types.
 */
#include "gui/editor/commands.h"

#include "commands/chop.h"
#include "commands/dispatch.h"
#include "commands/lindell.h"

namespace plenvor::clap::gui {

Commands engine_commands() {
  Commands c;
  c.run = plenvor::commands::plugin_command;
  c.slice_note = [](const model::Plugin& snapshot, const json::Value& args) -> std::optional<AuditionNote> {
    const auto note = plenvor::commands::chop::audition_note(snapshot, args);
    if (!note) return std::nullopt;
    return AuditionNote{note->first, note->second};
  };
  c.chord_audition = [](const std::shared_ptr<dsp::FxTap>& tap, model::Plugin& snapshot,
                        const json::Value& args) -> std::optional<CommandResult> {
    // Looked up on each call, so a link that appears later is found by the next audition.
    const auto link = plenvor::lindell::proc::link_for(tap);
    if (!link) return std::nullopt;
    return plenvor::commands::lindell::audition(*link, snapshot, args);
  };
  return c;
}

}  // namespace plenvor::clap::gui
