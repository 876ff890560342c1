// A plug-in's editor opened in a window of its own on the virtual X server, for the tests that
// drive an editor inside the test process.
#pragma once

#include <gtest/gtest.h>

#include "gui/gui.h"

// Xlib's macros after everything else.
#include <X11/Xlib.h>

namespace plenvor::clap::gui::test {

// Opens a width x height top-level window and shows the plug-in's editor in it at scale 1. The
// display, window and GUI extension are handed back as soon as each exists, so a test's TearDown
// can close what was opened even when a later step fails.
inline void open_editor_window(const clap_plugin* p, unsigned width, unsigned height, Display*& display,
                               Window& parent, const clap_plugin_gui*& gui) {
  display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);
  install_editor(&EDITOR_HOOKS);
  gui = static_cast<const clap_plugin_gui*>(p->get_extension(p, CLAP_EXT_GUI));
  ASSERT_TRUE(gui && gui->create(p, CLAP_WINDOW_API_X11, false));
  ASSERT_TRUE(gui->set_scale(p, 1));
  clap_window w{};
  w.api = CLAP_WINDOW_API_X11;
  w.x11 = parent;
  ASSERT_TRUE(gui->set_parent(p, &w));
  ASSERT_TRUE(gui->show(p));
}

}  // namespace plenvor::clap::gui::test
