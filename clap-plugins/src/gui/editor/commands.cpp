#include "gui/editor/commands.h"

namespace plenvor::clap::gui {

Commands engine_commands() {
  Commands c;
  c.run = [](std::string_view, const json::Value&, model::Plugin&) -> CommandResult { return NotMine{}; };
  c.slice_note = [](const model::Plugin&, const json::Value&) -> std::optional<AuditionNote> {
    return std::nullopt;
  };
  c.chord_audition = [](const std::shared_ptr<dsp::FxTap>&, model::Plugin&,
                        const json::Value&) -> std::optional<CommandResult> { return std::nullopt; };
  return c;
}

}  // namespace plenvor::clap::gui
