// The chord instrument's commands: "lindell_set" writes arguments into a snapshot and answers its
// description; "lindell_audition" plays slots, chords and progressions on a running processor
// through its cue link. And `describe`, the snapshot told as JSON: set, key, voicing, playing
// style, layout and every chord slot with its trigger key and notes. Runs on the editor's thread
// or a request thread, never on the audio thread.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "answer/answer.h"
#include "dsp/lindell/proc.h"
#include "json/value.h"
#include "lindell/theory.h"
#include "model/plugin.h"
#include "result/result.h"

namespace plenvor::commands::lindell {

namespace theory = plenvor::lindell::theory;

// The names of the "voicing" and "arp" parameters' choices, in index order.
inline constexpr std::string_view STYLE_NAMES[] = {"producer", "close", "open",  "spread",
                                                   "drop2",    "drop3", "shell", "quartal"};
inline constexpr std::string_view ARP_NAMES[] = {"off", "up", "down", "updown", "random", "chord", "pattern"};

// "lindell_set" for a snapshot of kind "lindell"; NotMine for anything else.
answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot);

// Applies the arguments in their fixed order; stops at the first that fails (what came before it
// stays written).
Status apply_set(const json::Value& args, dsp::ParamMap& params, plenvor::lindell::State& state);

// The key named by the string at `name`: none when absent, not a string or blank.
std::optional<Result<theory::Key>> key_arg(const json::Value& args, std::string_view name);
// The voicing parameter's index (0 producer .. 7 quartal) of a voicing name.
Result<size_t> style_arg(std::string_view text);

// Sends the cues for the arguments through the link and answers what plays, or a message.
answer::CommandAnswer audition(plenvor::lindell::proc::Link& link, const model::Plugin& snapshot,
                               const json::Value& args);

// What the snapshot plays, as one object with its keys in byte order.
json::Value describe(const model::Plugin& snapshot);
// {"midi": the notes, "names": each note spelled for the chord in the key}.
json::Value notes_json(std::span<const uint8_t> notes, const theory::ChordSym& chord, const theory::Key& key);

}  // namespace plenvor::commands::lindell
