// The suite's own plug-in extension "com.plenvor.command/1": runs one of the engine's commands
// (the ones an editor sends: load a recording and cut it, load a capture or a rig, a preset by
// name ...) on the plug-in's parameters and state, as its editor would. A host without an editor
// (plenvor-host command) makes a state with it that renders later.
#pragma once

#include "clap_abi/plugin.h"
#include "clap_abi/stream.h"

extern "C" {

inline constexpr char PLENVOR_EXT_COMMAND[] = "com.plenvor.command/1";

struct plenvor_plugin_command {
  // Runs command `name` with the JSON text `args`. On success writes the command's JSON answer
  // to `reply`, applies what it changed (parameters and state) to the plug-in and returns true;
  // otherwise writes the message that says why, changes nothing and returns false.
  // [main-thread]
  bool (*run)(const clap_plugin* plugin, const char* name, const char* args, const clap_ostream* reply);
};

}  // extern "C"

static_assert(sizeof(plenvor_plugin_command) == 8);
