// The suite's own plug-in extension "com.plenvor.editor-controls/3": where the open editor drew
// its controls, so that a host driving the editor from outside (plenvor-host gui) can reach a
// control of any panel without knowing its layout, how many frames it has drawn, and whether work
// it started is still running, so that such a host waits for what it needs rather than for a time
// that a busy machine stretches.
#pragma once

#include <cstdint>

#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char PLENVOR_EXT_EDITOR_CONTROLS[] = "com.plenvor.editor-controls/3";

struct plenvor_plugin_editor_controls {
  // Writes the rectangle, in pixels from the editor's top-left corner, of the first control
  // bound to a parameter that the editor's last frame drew, and returns true; false while the
  // editor is closed or its last frame drew no such control.
  // [main-thread]
  bool (*first_param_control)(const clap_plugin* plugin, int32_t* x, int32_t* y, uint32_t* width,
                              uint32_t* height);
  // Writes how many frames the open editor has drawn since it was opened (each a whole pass over
  // its panel, reading the plug-in's state as it was then) and returns true; false while closed.
  // [main-thread]
  bool (*frames_drawn)(const clap_plugin* plugin, uint64_t* frames);
  // Writes whether the open editor waits on work it started (a file dialog, a request to the
  // plug-in running or queued, files being opened or dropped) and returns true; false while closed.
  // [main-thread]
  bool (*working)(const clap_plugin* plugin, bool* working);
};

}  // extern "C"

static_assert(sizeof(plenvor_plugin_editor_controls) == 24);
