// Where the editor hands engine commands over: the dispatcher of plug-in commands and the two
// auditions that need the engine (the slicer's note for a slice, the chord instrument's cue).
// The editor is given one of these: commands go to the engine's dispatcher, the chord audition to
// the running chord processor's cue link, the slicer's audition to the engine's note for a slice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "answer/answer.h"
#include "json/value.h"
#include "model/plugin.h"

namespace plenvor::dsp {
struct FxTap;
}

namespace plenvor::clap::gui {

// The dispatcher's answer: not one of its commands, a value (success; the snapshot may have
// changed), or a message for the user (failure).
using plenvor::answer::NotMine;
using CommandResult = plenvor::answer::CommandAnswer;

// A note to audition and how long it sounds, in seconds.
struct AuditionNote {
  uint8_t note = 60;
  double seconds = 0.6;
};

struct Commands {
  // Runs a command on a snapshot. Called on the main thread or on a request's worker thread; it
  // touches only the snapshot it is given.
  std::function<CommandResult(std::string_view name, const json::Value& args, model::Plugin& snapshot)> run;
  // The slicer's note for an audition request, or none.
  std::function<std::optional<AuditionNote>(const model::Plugin& snapshot, const json::Value& args)>
      slice_note;
  // The chord instrument's audition through the running processor's cue link; none when the
  // processor offers no link (not running yet).
  std::function<std::optional<CommandResult>(const std::shared_ptr<dsp::FxTap>& tap, model::Plugin& snapshot,
                                             const json::Value& args)>
      chord_audition;
};

// The commands the editor uses: the engine's, as far as they exist.
Commands engine_commands();

}  // namespace plenvor::clap::gui
