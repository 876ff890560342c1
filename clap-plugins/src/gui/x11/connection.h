// The bundle's one connection to the X server, with its EGL display and input method, made when
// the first editor opens and kept until the bundle is unloaded (`disconnect` at deinit). Opening a
// display, initialising EGL and opening an input method for each editor left behind, each time,
// what the X, EGL and driver libraries keep of a display for the process's life. The connection
// takes the events of every open editor's window and hands each to its own view. [main-thread]
#pragma once

#include <functional>
#include <string>

#include "result/result.h"

struct _XDisplay;
struct _XIM;

namespace plenvor::clap::gui::x11 {

struct Connection {
  _XDisplay* display = nullptr;
  void* egl = nullptr;  // the EGL display, initialised, with the OpenGL API bound
  _XIM* im = nullptr;   // the input method, when there is one
};

// The connection, made at the first call; or why there is none.
Result<const Connection*> connect();
// The events of `window` go to `handler` (an XEvent) from now on, until `remove_window`.
void add_window(unsigned long window, std::function<void(void* event)> handler);
void remove_window(unsigned long window);
// Takes every event waiting on the connection: the input method's own go to it, the rest to the
// handlers of their windows (those of no open editor are dropped).
void drain_events();
// "what failed (EGL error 0x3001)", for the last EGL call on this thread.
std::string egl_failure(const char* what);
// Closes the connection, when it was made; every view must have closed before.
void disconnect();

}  // namespace plenvor::clap::gui::x11
