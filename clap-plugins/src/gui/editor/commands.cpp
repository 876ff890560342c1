#include "gui/editor/commands.h"

#include "commands/dispatch.h"

namespace plenvor::clap::gui {

Commands engine_commands() {
  Commands c;
  c.run = plenvor::commands::plugin_command;
  c.slice_note = [](const model::Plugin&, const json::Value&) -> std::optional<AuditionNote> {
    return std::nullopt;
  };
  c.chord_audition = [](const std::shared_ptr<dsp::FxTap>&, model::Plugin&,
                        const json::Value&) -> std::optional<CommandResult> { return std::nullopt; };
  return c;
}

}  // namespace plenvor::clap::gui
