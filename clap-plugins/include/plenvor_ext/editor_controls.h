// The suite's own plug-in extension "com.plenvor.editor-controls/2": where the open editor drew
// its controls, so that a host driving the editor from outside (plenvor-host gui) can reach a
// control of any panel without knowing its layout, and how many frames it has drawn, so that such
// a host waits for the frames it needs rather than for a time that a busy machine stretches.
#pragma once

#include <cstdint>

#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char PLENVOR_EXT_EDITOR_CONTROLS[] = "com.plenvor.editor-controls/2";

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
};

}  // extern "C"

static_assert(sizeof(plenvor_plugin_editor_controls) == 16);
