// Plenvor plug-in ABI: editor window extension ("clap.gui"): the host asks
// the plug-in to create its editor, either embedded in a host window or as a
// floating window, and the two negotiate size and visibility.
#pragma once

#include "clap_abi/host.h"
#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_GUI[] = "clap.gui";

// Windowing system names, used as `api` everywhere in this extension.
inline constexpr char CLAP_WINDOW_API_WIN32[] = "win32";
inline constexpr char CLAP_WINDOW_API_COCOA[] = "cocoa";
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";
inline constexpr char CLAP_WINDOW_API_WAYLAND[] = "wayland";

typedef void* clap_hwnd;
typedef void* clap_nsview;
typedef unsigned long clap_xwnd;

// A native window handle; the union member to read is picked by `api`.
struct clap_window {
  const char* api;
  union {
    clap_nsview cocoa;
    clap_xwnd x11;
    clap_hwnd win32;
    void* ptr;  // for any other api
  };
};

struct clap_gui_resize_hints {
  bool can_resize_horizontally;
  bool can_resize_vertically;

  // When set, the size must keep the ratio width:height given below.
  bool preserve_aspect_ratio;
  uint32_t aspect_ratio_width;
  uint32_t aspect_ratio_height;
};

// Every call in this table is made by the host on the main thread.
struct clap_plugin_gui {
  // True if the editor can run on `api`, embedded or floating.
  // [main-thread]
  bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);

  // The api and mode the plug-in would rather use; false if no preference.
  // [main-thread]
  bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);

  // Creates the editor resources (not shown yet).
  // [main-thread]
  bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);

  // Frees everything create() made.
  // [main-thread]
  void (*destroy)(const clap_plugin* plugin);

  // Sets the content scale factor; false if the plug-in handles DPI itself.
  // [main-thread]
  bool (*set_scale)(const clap_plugin* plugin, double scale);

  // Current editor size in pixels (embedded) or as the api defines.
  // [main-thread]
  bool (*get_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);

  // True if the editor can be resized by the host (embedded only).
  // [main-thread]
  bool (*can_resize)(const clap_plugin* plugin);

  // Fills resize constraints (embedded only).
  // [main-thread]
  bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);

  // Rounds a proposed size to the nearest size the editor accepts.
  // [main-thread]
  bool (*adjust_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);

  // Applies a new size (embedded only).
  // [main-thread]
  bool (*set_size)(const clap_plugin* plugin, uint32_t width, uint32_t height);

  // Embeds the editor inside `window` (embedded only).
  // [main-thread]
  bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);

  // Keeps a floating editor above `window` (floating only).
  // [main-thread]
  bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);

  // Proposes a title for a floating editor window.
  // [main-thread]
  void (*suggest_title)(const clap_plugin* plugin, const char* title);

  // [main-thread]
  bool (*show)(const clap_plugin* plugin);

  // [main-thread]
  bool (*hide)(const clap_plugin* plugin);
};

struct clap_host_gui {
  // The editor's resize hints changed; the host should query them again.
  // [thread-safe, embedded only]
  void (*resize_hints_changed)(const clap_host* host);

  // Asks the host to resize the embedding window; true if it will happen.
  // [thread-safe, embedded only]
  bool (*request_resize)(const clap_host* host, uint32_t width, uint32_t height);

  // Asks the host to show the editor.
  // [thread-safe]
  bool (*request_show)(const clap_host* host);

  // Asks the host to hide the editor.
  // [thread-safe]
  bool (*request_hide)(const clap_host* host);

  // The floating window was closed by the user or lost (was_destroyed: the
  // editor resources are gone and the host must call destroy()).
  // [thread-safe]
  void (*closed)(const clap_host* host, bool was_destroyed);
};

}  // extern "C"

static_assert(sizeof(clap_xwnd) == 8);
static_assert(sizeof(clap_window) == 16);
static_assert(offsetof(clap_window, api) == 0);
static_assert(offsetof(clap_window, cocoa) == 8);
static_assert(offsetof(clap_window, x11) == 8);
static_assert(offsetof(clap_window, win32) == 8);
static_assert(offsetof(clap_window, ptr) == 8);

static_assert(sizeof(clap_gui_resize_hints) == 12);
static_assert(offsetof(clap_gui_resize_hints, can_resize_horizontally) == 0);
static_assert(offsetof(clap_gui_resize_hints, can_resize_vertically) == 1);
static_assert(offsetof(clap_gui_resize_hints, preserve_aspect_ratio) == 2);
static_assert(offsetof(clap_gui_resize_hints, aspect_ratio_width) == 4);
static_assert(offsetof(clap_gui_resize_hints, aspect_ratio_height) == 8);

static_assert(sizeof(clap_plugin_gui) == 120);
static_assert(offsetof(clap_plugin_gui, is_api_supported) == 0);
static_assert(offsetof(clap_plugin_gui, get_preferred_api) == 8);
static_assert(offsetof(clap_plugin_gui, create) == 16);
static_assert(offsetof(clap_plugin_gui, destroy) == 24);
static_assert(offsetof(clap_plugin_gui, set_scale) == 32);
static_assert(offsetof(clap_plugin_gui, get_size) == 40);
static_assert(offsetof(clap_plugin_gui, can_resize) == 48);
static_assert(offsetof(clap_plugin_gui, get_resize_hints) == 56);
static_assert(offsetof(clap_plugin_gui, adjust_size) == 64);
static_assert(offsetof(clap_plugin_gui, set_size) == 72);
static_assert(offsetof(clap_plugin_gui, set_parent) == 80);
static_assert(offsetof(clap_plugin_gui, set_transient) == 88);
static_assert(offsetof(clap_plugin_gui, suggest_title) == 96);
static_assert(offsetof(clap_plugin_gui, show) == 104);
static_assert(offsetof(clap_plugin_gui, hide) == 112);

static_assert(sizeof(clap_host_gui) == 40);
static_assert(offsetof(clap_host_gui, resize_hints_changed) == 0);
static_assert(offsetof(clap_host_gui, request_resize) == 8);
static_assert(offsetof(clap_host_gui, request_show) == 16);
static_assert(offsetof(clap_host_gui, request_hide) == 24);
static_assert(offsetof(clap_host_gui, closed) == 32);
