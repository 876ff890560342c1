/*
 * Keeps one X and EGL connection for all editors and routes its events. `connect` makes it on
 * first use and returns the same one afterwards; windows then register a handler, and
 * `drain_events` finds the handler by window id. `disconnect` frees everything, after which
 * `connect` would start afresh. There is no lock, so all of it belongs to the main thread.
 */
#include "gui/x11/connection.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Xlib's macros (Status, None, Bool) come last, after every header of ours.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

namespace plenvor::clap::gui::x11 {
namespace {

struct Open {
  Connection connection;
  std::vector<std::pair<Window, std::function<void(void*)>>> windows;
};

// Only ever touched on the main thread; freed by `disconnect`.
Open* open_connection = nullptr;

}  // namespace

std::string egl_failure(const char* what) {
  // `eglGetError` also resets the error, so call this right after the failing call and only once.
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04X)", what, eglGetError());
  return buf;
}

Result<const Connection*> connect() {
  if (open_connection) return &open_connection->connection;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return Error{"could not open the X display"};
  const auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay egl = get_platform_display ? get_platform_display(EGL_PLATFORM_X11_KHR, display, nullptr)
                                        : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
  // Closes the display on each failure path; `open_connection` is still null then, so a later
  // `connect` tries again from the start.
  const auto fail = [&](std::string why) -> Result<const Connection*> {
    XCloseDisplay(display);
    return Error{std::move(why)};
  };
  if (egl == EGL_NO_DISPLAY) return fail("no EGL display on X11");
  if (!eglInitialize(egl, nullptr, nullptr)) return fail(egl_failure("eglInitialize"));
  if (!eglBindAPI(EGL_OPENGL_API)) {
    // The message is built before `eglTerminate`, which would replace the error code.
    std::string why = egl_failure("eglBindAPI");
    eglTerminate(egl);
    return fail(std::move(why));
  }
  // Typed text through the input method when one is there; plain key lookup otherwise.
  XSetLocaleModifiers("");
  // May be null, which is kept as "no input method" and checked in `disconnect`.
  XIM im = XOpenIM(display, nullptr, nullptr, nullptr);
  open_connection = new Open{{display, egl, im}, {}};
  return &open_connection->connection;
}

void add_window(unsigned long window, std::function<void(void*)> handler) {
  if (open_connection) open_connection->windows.emplace_back(window, std::move(handler));
}

void remove_window(unsigned long window) {
  if (open_connection)
    std::erase_if(open_connection->windows, [&](const auto& w) { return w.first == window; });
}

void drain_events() {
  if (!open_connection) return;
  Display* display = open_connection->connection.display;
  // Asked again after each event, so those that arrive while a handler runs are taken too.
  while (XPending(display)) {
    XEvent e;
    XNextEvent(display, &e);
    if (XFilterEvent(&e, None)) continue;  // the input method's own
    const auto& windows = open_connection->windows;
    const auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.first == e.xany.window; });
    // A copy: the handler may close its own view.
    if (it != windows.end()) std::function<void(void*)>(it->second)(&e);
  }
}

void disconnect() {
  if (!open_connection) return;
  const Connection& c = open_connection->connection;
  // The context is released first, because EGL keeps a current context alive past `eglTerminate`.
  // The input method and EGL both use the display, so it closes after them.
  eglMakeCurrent(c.egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglTerminate(c.egl);
  eglReleaseThread();
  if (c.im) XCloseIM(c.im);
  XCloseDisplay(c.display);
  // `c` refers into this object, so it is deleted only after the last use.
  delete open_connection;
  open_connection = nullptr;
}

}  // namespace plenvor::clap::gui::x11
