// The GUI extension ("clap.gui", window API "x11") of the plug-ins that have a panel, with the
// timer and fd support that pace its window. `Gui` is one instance's open editor: sizes are kept
// in points and shown to the host in pixels at the host's scale (else the screen's).
#pragma once

#include <memory>
#include <optional>

#include "clap/extensions.h"
#include "clap_abi/clap_abi.h"
#include "gui/editor/editor.h"
#include "gui/frame_clock.h"
#include "gui/sizes.h"
#include "gui/x11/view.h"

namespace plenvor::clap::gui {

struct Gui {
  explicit Gui(Instance& instance) : editor(std::make_unique<Editor>(instance)) {}

  double scale() const { return host_scale.value_or(screen_scale); }
  Size pixels() const { return {to_pixels(size.width, scale()), to_pixels(size.height, scale())}; }

  // Destroyed in reverse: the clock first (no frame after it), then the view, then the editor.
  std::unique_ptr<Editor> editor;
  std::unique_ptr<x11::View> view;
  std::unique_ptr<FrameClock> clock;
  Size size;  // points
  std::optional<double> host_scale;
  double screen_scale = 1;
};

// The extension tables, offered only to plug-ins whose panel exists.
extern const clap_plugin_gui GUI_EXTENSION;
extern const clap_plugin_timer_support TIMER_EXTENSION;
extern const clap_plugin_posix_fd_support FD_EXTENSION;

// What a bundle installs at load (`install_editor`).
extern const EditorHooks EDITOR_HOOKS;

}  // namespace plenvor::clap::gui
