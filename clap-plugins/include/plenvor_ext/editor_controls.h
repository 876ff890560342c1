// The suite's own plug-in extension "com.plenvor.editor-controls/1": where the open editor drew
// its controls, so that a host driving the editor from outside (plenvor-host gui) can reach a
// control of any panel without knowing its layout.
#pragma once

#include <cstdint>

#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char PLENVOR_EXT_EDITOR_CONTROLS[] = "com.plenvor.editor-controls/1";

struct plenvor_plugin_editor_controls {
  // Writes the rectangle, in pixels from the editor's top-left corner, of the first control
  // bound to a parameter that the editor's last frame drew, and returns true; false while the
  // editor is closed or its last frame drew no such control.
  // [main-thread]
  bool (*first_param_control)(const clap_plugin* plugin, int32_t* x, int32_t* y, uint32_t* width,
                              uint32_t* height);
};

}  // extern "C"

static_assert(sizeof(plenvor_plugin_editor_controls) == 8);
