// The single entry of the engine's non-real-time commands: a command name and its JSON argument
// run against a snapshot of one plug-in. Holds no state; runs on whichever thread calls it, on
// the snapshot copy it is given.
#pragma once

#include <string_view>

#include "answer/answer.h"
#include "model/plugin.h"

namespace plenvor::commands {

// Offers the command to the chain of handlers in a fixed order and answers the first value or
// message; NotMine when no handler knows the name (or the snapshot's kind it needs). Handlers may
// change the snapshot's parameters and state text; the caller decides what to do with them.
answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot);

}  // namespace plenvor::commands
