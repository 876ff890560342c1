// Plenvor plug-in ABI: render mode extension ("clap.render"): the host says
// whether it renders in real time or offline (bounce / export).
#pragma once

#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_RENDER[] = "clap.render";

typedef int32_t clap_plugin_render_mode;
// Deadlines apply; the default.
inline constexpr clap_plugin_render_mode CLAP_RENDER_REALTIME = 0;
// No deadline; the plug-in may use its highest quality.
inline constexpr clap_plugin_render_mode CLAP_RENDER_OFFLINE = 1;

struct clap_plugin_render {
  // True if the plug-in cannot render faster or slower than real time
  // (e.g. it talks to external hardware).
  // [main-thread]
  bool (*has_hard_realtime_requirement)(const clap_plugin* plugin);

  // Switches the render mode; false if refused.
  // [main-thread]
  bool (*set)(const clap_plugin* plugin, clap_plugin_render_mode mode);
};

}  // extern "C"

static_assert(sizeof(clap_plugin_render_mode) == 4);
static_assert(CLAP_RENDER_REALTIME == 0 && CLAP_RENDER_OFFLINE == 1);
static_assert(sizeof(clap_plugin_render) == 16);
static_assert(offsetof(clap_plugin_render, has_hard_realtime_requirement) == 0);
static_assert(offsetof(clap_plugin_render, set) == 8);
