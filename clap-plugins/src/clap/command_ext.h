// The suite's command extension ("com.plenvor.command/1", plenvor_ext/command.h): the engine's
// commands run on the instance's own parameters and state, as its editor runs them on a snapshot.
#pragma once

#include "plenvor_ext/command.h"

namespace plenvor::clap {

extern const plenvor_plugin_command COMMAND_EXTENSION;

}  // namespace plenvor::clap
