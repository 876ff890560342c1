/*
 * Runs the editor inside an X11 child window drawn through EGL. open() builds the native pieces in
 * dependency order and ends by giving the editor a callback that makes the context current. Each
 * tick() drains X events, which handle() turns into input for the editor, then draws a frame if
 * one is due and passes the editor's keyboard and cursor wishes back to X. A file drop spans
 * several events: client messages record the drag in Platform and ask for its paths, and
 * on_selection() receives them. The editor must outlive the view, which holds it by reference.
 */
#include "gui/x11/view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <tuple>

#include "gui/x11/connection.h"
#include "gui/x11/keys.h"
#include "gui/x11/uri_list.h"

// Xlib's macros (Status, None, Bool) come last, after every header of ours.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

namespace plenvor::clap::gui::x11 {
namespace {

using panels::ui::Button;
using panels::ui::ButtonEvent;
using panels::ui::Cursor;
using panels::ui::KeyEvent;
using panels::ui::ModifiersEvent;
using panels::ui::PointerLeft;
using panels::ui::PointerMoved;
using panels::ui::TextEvent;
using panels::ui::WheelEvent;

// Written to the window's XdndAware property; version 5 is what gives XdndFinished the accepted
// flag and action that send_dnd_finished() fills in.
constexpr long XDND_VERSION = 5;

// CPU seconds the calling thread has used: what a frame costs the editor's thread, however busy
// the machine is.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Grab, Grabbing and ResizeAll share one X shape, so the cursor cache is keyed by shape; a cursor
// not listed here gets the plain arrow.
unsigned cursor_shape(Cursor c) {
  switch (c) {
    case Cursor::Text: return XC_xterm;
    case Cursor::PointingHand: return XC_hand2;
    case Cursor::Grab:
    case Cursor::Grabbing:
    case Cursor::ResizeAll: return XC_fleur;
    case Cursor::ResizeHorizontal: return XC_sb_h_double_arrow;
    case Cursor::ResizeVertical: return XC_sb_v_double_arrow;
    case Cursor::ResizeNwse: return XC_bottom_right_corner;
    case Cursor::ResizeNesw: return XC_bottom_left_corner;
    case Cursor::Crosshair: return XC_crosshair;
    case Cursor::NotAllowed: return XC_X_cursor;
    default: return XC_left_ptr;
  }
}

}  // namespace

// The handles start out null so that the destructor can release a half-built view when open()
// returns early.
struct View::Platform {
  // The bundle's connection's; the rest is the view's own, freed in reverse order of making.
  Display* display = nullptr;
  EGLDisplay egl = EGL_NO_DISPLAY;
  // The host's window: used to give the keyboard back, and not destroyed here.
  Window parent = 0;
  Colormap colormap = 0;
  Window window = 0;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  bool kept = false;  // the window's buffer keeps its pixels across swaps
  XIC ic = nullptr;
  std::vector<std::pair<unsigned, ::Cursor>> cursors;
  // Drag and drop
  Atom aware, enter, position, status, leave, drop, finished, selection, copy, uri_list, type_list, property;
  // The source window of the drag in progress, 0 when there is none; positions and drops from any
  // other window are not taken.
  Window dnd_source = 0;
  bool dnd_offers_files = false;
  // Keeps hovering to one request for the paths per drag.
  bool dnd_requested = false;
  // Tells on_selection() whether a reply belongs to a drop or only to hovering.
  bool dnd_dropping = false;

  // The current context belongs to the thread, and other code on it may have changed it, so this
  // runs before each frame.
  void make_current() const { eglMakeCurrent(egl, surface, surface, context); }

  ~Platform() {
    if (!display) return;
    for (const auto& [shape, c] : cursors) XFreeCursor(display, c);
    if (ic) XDestroyIC(ic);
    // EGL puts off destroying a surface or context that is still current, so both are released
    // first.
    eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(egl, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(egl, context);
    if (window) {
      // The registered callback holds a raw View pointer, so it goes before the window and the
      // view do.
      remove_window(window);
      XDestroyWindow(display, window);
    }
    if (colormap) XFreeColormap(display, colormap);
    // Xlib buffers requests; without the flush the window could stay on screen until something
    // else is sent.
    XFlush(display);
  }
};

double screen_scale() {
  const auto connection = connect();
  if (!connection) return 1.0;
  Display* d = (*connection)->display;
  double dpi = 0;
  XrmInitialize();
  // Xlib read this string when the display was opened, so a later change of Xft.dpi is not seen on
  // the same connection.
  if (const char* resources = XResourceManagerString(d)) {
    XrmDatabase db = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
      dpi = std::atof(value.addr);
    // The value points into the database, which must therefore live until atof has read it.
    if (db) XrmDestroyDatabase(db);
  }
  // Written as a negation so that a NaN from atof also falls through to the screen's size.
  if (!(dpi > 0)) {
    const int screen = DefaultScreen(d);
    const int mm = DisplayWidthMM(d, screen);
    // 3840 pixels across 600 mm give 162.56 dpi.
    if (mm > 0) dpi = DisplayWidth(d, screen) * 25.4 / mm;
  }
  if (!(dpi > 0) || !std::isfinite(dpi)) return 1.0;
  // 162.56 dpi is 6.77 quarters of 96, which rounds to 7 and gives 1.75; 72 dpi gives 0.75 and is
  // raised to 1.
  return std::max(1.0, std::round(dpi / 96.0 * 4) / 4);
}

View::View(Editor& editor, Size pixels, double scale)
    : editor_(editor), p_(std::make_unique<Platform>()), pixels_(pixels), scale_(scale) {}

// An early return destroys the view, so ~View() calls the editor's detach() even when attach() was
// never reached.
Result<std::unique_ptr<View>> View::open(unsigned long parent, Editor& editor, Size pixels, double scale) {
  std::unique_ptr<View> v(new View(editor, pixels, scale));
  Platform& p = *v->p_;
  const auto connection = connect();
  if (!connection) return connection.error();
  p.display = (*connection)->display;
  p.egl = (*connection)->egl;
  p.parent = parent;
  // This waits for the server's answer, so a bad parent is reported here; XCreateWindow would only
  // raise an error later.
  XWindowAttributes parent_attrs{};
  if (!XGetWindowAttributes(p.display, parent, &parent_attrs))
    return Error{"the parent window does not exist"};

  // A buffer kept across swaps lets a frame send only what changed to it; without one every
  // shown frame is copied whole.
  const auto config_with = [&](EGLint surface_type, EGLConfig& config) {
    const EGLint attrs[] = {EGL_SURFACE_TYPE, surface_type, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                            EGL_GREEN_SIZE,   8,            EGL_BLUE_SIZE,       8,              EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count is checked too.
    return eglChooseConfig(p.egl, attrs, &config, 1, &count) && count > 0;
  };
  EGLConfig config = nullptr;
  const bool keeps = config_with(EGL_WINDOW_BIT | EGL_SWAP_BEHAVIOR_PRESERVED_BIT, config);
  if (!keeps && !config_with(EGL_WINDOW_BIT, config)) return Error{egl_failure("eglChooseConfig")};
  // The window must be made with the visual of the EGL configuration, or EGL cannot create a
  // surface on it.
  EGLint visual_id = 0;
  eglGetConfigAttrib(p.egl, config, EGL_NATIVE_VISUAL_ID, &visual_id);
  XVisualInfo wanted{};
  wanted.visualid = static_cast<VisualID>(visual_id);
  int found = 0;
  XVisualInfo* info = XGetVisualInfo(p.display, VisualIDMask, &wanted, &found);
  if (!info || found == 0) {
    if (info) XFree(info);
    return Error{"no X visual for the OpenGL configuration"};
  }
  // The chosen visual may differ from the parent's, whose colormap would then not fit.
  p.colormap = XCreateColormap(p.display, parent, info->visual, AllocNone);
  XSetWindowAttributes attrs{};
  attrs.colormap = p.colormap;
  attrs.background_pixel = 0;
  // Needed when the depth differs from the parent's: the default border is copied from the parent
  // and X would refuse the window.
  attrs.border_pixel = 0;
  // The drop messages need no bit here, since ClientMessage and SelectionNotify cannot be masked.
  attrs.event_mask = ExposureMask | StructureNotifyMask | PointerMotionMask | ButtonPressMask |
                     ButtonReleaseMask | KeyPressMask | KeyReleaseMask | LeaveWindowMask | EnterWindowMask |
                     FocusChangeMask;
  // X refuses a window of zero width or height, hence the minimum of 1.
  p.window = XCreateWindow(p.display, parent, 0, 0, std::max(1u, pixels.width), std::max(1u, pixels.height),
                           0, info->depth, InputOutput, info->visual,
                           CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attrs);
  XFree(info);
  if (!p.window) return Error{"could not make the view"};
  // The raw pointer stays good when the unique_ptr is moved, because the View itself stays where
  // it is on the heap.
  View* view = v.get();
  add_window(p.window, [view](void* event) { view->handle(event); });

  const EGLint context_attrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  3,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                  EGL_NONE};
  p.context = eglCreateContext(p.egl, config, EGL_NO_CONTEXT, context_attrs);
  if (p.context == EGL_NO_CONTEXT) return Error{egl_failure("eglCreateContext")};
  p.surface = eglCreateWindowSurface(p.egl, config, static_cast<EGLNativeWindowType>(p.window), nullptr);
  if (p.surface == EGL_NO_SURFACE) return Error{egl_failure("eglCreateWindowSurface")};
  // The configuration only permits preserved swaps; they take effect once the surface is told to
  // use them, and that can fail.
  p.kept = keeps && eglSurfaceAttrib(p.egl, p.surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED);
  if (!eglMakeCurrent(p.egl, p.surface, p.surface, p.context)) return Error{egl_failure("eglMakeCurrent")};
  eglSwapInterval(p.egl, 0);  // frames are paced by the host's timer, never by the display

  // With these styles the view draws no composition or status text itself. Without an input method
  // ic stays null and handle() looks keys up directly.
  if (XIM im = (*connection)->im)
    p.ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, p.window,
                     XNFocusWindow, p.window, nullptr);

  // The order must match the unpacking below: index 7, XdndSelection, lands in p.selection.
  const char* names[] = {"XdndAware",      "XdndEnter",     "XdndPosition", "XdndStatus",
                         "XdndLeave",      "XdndDrop",      "XdndFinished", "XdndSelection",
                         "XdndActionCopy", "text/uri-list", "XdndTypeList", "PLENVOR_DROP"};
  Atom atoms[12];
  // False creates names the server does not know yet, so the atoms can be compared and sent
  // without further checks.
  XInternAtoms(p.display, const_cast<char**>(names), 12, False, atoms);
  std::tie(p.aware, p.enter, p.position, p.status, p.leave, p.drop, p.finished, p.selection, p.copy,
           p.uri_list, p.type_list, p.property) =
      std::tuple(atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7], atoms[8],
                 atoms[9], atoms[10], atoms[11]);
  // Xlib takes format 32 data as an array of long, even where a long has 64 bits.
  const long version = XDND_VERSION;
  XChangeProperty(p.display, p.window, p.aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);

  XMapWindow(p.display, p.window);
  XFlush(p.display);
  // The callback points at the Platform, which outlives the detach() in ~View().
  const Platform* platform = &p;
  editor.attach([platform] { platform->make_current(); });
  return v;
}

View::~View() {
  // p_ is destroyed only after this body, so the editor lets go of its renderer while the context
  // still exists.
  editor_.detach();
  if (focused_) {
    // Clearing the wish steers update_focus() into its release branch, which hands the keyboard to
    // the host before the window goes.
    editor_.wants_keyboard = false;
    update_focus();
  }
}

int View::fd() const { return ConnectionNumber(p_->display); }
unsigned long View::window() const { return p_->window; }

void View::show() {
  shown_ = true;
  // The server need not keep the pixels of an unmapped window, so the whole picture is due again.
  editor_.redraw_all();
  XMapWindow(p_->display, p_->window);
  XFlush(p_->display);
}

void View::hide() {
  shown_ = false;
  XUnmapWindow(p_->display, p_->window);
  XFlush(p_->display);
}

void View::resize(Size pixels, double scale) {
  // Stored at once, so the next tick draws at the new size without waiting for the server's
  // ConfigureNotify.
  pixels_ = pixels;
  scale_ = scale;
  editor_.wake();
  XResizeWindow(p_->display, p_->window, std::max(1u, pixels.width), std::max(1u, pixels.height));
  XFlush(p_->display);
}

// IsViewable also requires every ancestor to be mapped, so this is false while the host hides its
// own window.
bool View::viewable() const {
  XWindowAttributes attrs{};
  return XGetWindowAttributes(p_->display, p_->window, &attrs) && attrs.map_state == IsViewable;
}

void View::drain() { drain_events(); }

bool View::tick() {
  // Events come first because they wake the editor, so input can show in the frame of the same
  // tick. They are taken while hidden too.
  drain();
  if (!shown_ || pixels_.width < 1 || pixels_.height < 1) return false;
  // Nothing new to show: no GUI, no copy, no swap, not even a question to the X server.
  if (!editor_.due() || !viewable()) return false;
  // The editor lays out in points: 1500 pixels at scale 1.5 are 1000 points.
  const float w = static_cast<float>(pixels_.width / scale_), h = static_cast<float>(pixels_.height / scale_);
  const double started = thread_cpu_seconds();
  p_->make_current();
  if (!p_->kept) editor_.show_whole();
  const bool changed = editor_.frame(w, h, static_cast<float>(scale_));
  ++frames_;
  // Both read what the editor left after frame(), so they must follow it.
  update_focus();
  update_cursor();
  if (changed) {
    eglSwapBuffers(p_->egl, p_->surface);
    ++shown_frames_;
  }
  // The time covers drawing, focus, cursor and swap, but not the draining of events.
  editor_.frame_took(thread_cpu_seconds() - started);
  return true;
}

void View::update_focus() {
  Platform& p = *p_;
  if (editor_.wants_keyboard && !focused_) {
    // X refuses the focus to a window that is not viewable; tick() has checked that before
    // drawing.
    XSetInputFocus(p.display, p.window, RevertToParent, CurrentTime);
    if (p.ic) XSetICFocus(p.ic);
    focused_ = true;
  } else if (!editor_.wants_keyboard && focused_) {
    if (p.ic) XUnsetICFocus(p.ic);
    // The keyboard goes back to the host's window, when that can take it.
    XWindowAttributes attrs{};
    if (XGetWindowAttributes(p.display, p.parent, &attrs) && attrs.map_state == IsViewable)
      XSetInputFocus(p.display, p.parent, RevertToParent, CurrentTime);
    focused_ = false;
  }
  XFlush(p.display);
}

void View::update_cursor() {
  const int kind = static_cast<int>(editor_.cursor);
  // last_cursor_ starts at -1, which matches no cursor, so the first call gets past this test.
  if (kind == last_cursor_) return;
  last_cursor_ = kind;
  Platform& p = *p_;
  const unsigned shape = cursor_shape(editor_.cursor);
  // cursor_shape() yields ten shapes at most, so a linear search is enough.
  auto it = std::find_if(p.cursors.begin(), p.cursors.end(), [&](const auto& c) { return c.first == shape; });
  if (it == p.cursors.end())
    it = p.cursors.insert(p.cursors.end(), {shape, XCreateFontCursor(p.display, shape)});
  XDefineCursor(p.display, p.window, it->second);
  XFlush(p.display);
}

void View::handle(void* raw) {
  XEvent& e = *static_cast<XEvent*>(raw);
  // The server lost those pixels: they are drawn again, and nothing else changed.
  if (e.type == Expose) return editor_.redraw_all();
  // Whatever else happened to the window may change what it shows.
  editor_.wake();
  auto& input = editor_.cx().input;
  const auto at = [&](int x, int y) {
    return PointerMoved{static_cast<float>(x / scale_), static_cast<float>(y / scale_)};
  };
  // Sent before the event it came with, and only on a change. X reports the state from just before
  // an event, so pressing Shift itself shows up with the next one.
  const auto modifiers = [&](unsigned state) {
    const panels::ui::Modifiers m = modifiers_of(state);
    if (m == mods_) return;
    mods_ = m;
    input.push(ModifiersEvent{m});
  };
  switch (e.type) {
    case MotionNotify:
      modifiers(e.xmotion.state);
      input.push(at(e.xmotion.x, e.xmotion.y));
      break;
    case ButtonPress:
    case ButtonRelease: {
      const bool down = e.type == ButtonPress;
      modifiers(e.xbutton.state);
      // The position goes ahead of the button, so a click lands in the right place even without a
      // motion event before it.
      input.push(at(e.xbutton.x, e.xbutton.y));
      switch (e.xbutton.button) {
        case Button1: input.push(ButtonEvent{Button::Primary, down}); break;
        case Button2: input.push(ButtonEvent{Button::Middle, down}); break;
        case Button3: input.push(ButtonEvent{Button::Secondary, down}); break;
        // Wheel notches arrive as presses of buttons 4 to 7, one line each.
        case Button4:
          // A notch is a press and a release; counting both would scroll twice.
          if (down) input.push(WheelEvent{0, 1});
          break;
        case Button5:
          if (down) input.push(WheelEvent{0, -1});
          break;
        // Buttons 6 and 7 are the horizontal wheel, and X.h has no names for them.
        case 6:
          if (down) input.push(WheelEvent{1, 0});
          break;
        case 7:
          if (down) input.push(WheelEvent{-1, 0});
          break;
        default: break;
      }
      break;
    }
    case LeaveNotify:
      // Other modes come from a grab starting or ending, when the pointer may still be inside.
      if (e.xcrossing.mode == NotifyNormal) input.push(PointerLeft{});
      break;
    case KeyPress:
    case KeyRelease: {
      modifiers(e.xkey.state);
      // Index 0 is the unshifted symbol, so Shift+A is the same key as A; typed text is looked up
      // separately below.
      KeySym sym = XLookupKeysym(&e.xkey, 0);
      if (!editor_.wants_keyboard) {
        // Keys belong to the host unless the GUI asks for them; an editor that removes things
        // with Delete or Backspace still gets those two.
        const bool removal = sym == XK_Delete || sym == XK_KP_Delete || sym == XK_BackSpace;
        // The result is dereferenced directly, so key_of() has to know all three removal keys.
        if (editor_.takes_delete && removal) input.push(KeyEvent{*key_of(sym), e.type == KeyPress});
        break;
      }
      if (auto key = key_of(sym)) input.push(KeyEvent{*key, e.type == KeyPress});
      // Text comes from presses only, and combinations with Control or Mod4 are shortcuts rather
      // than typing.
      if (e.type != KeyPress || (e.xkey.state & (ControlMask | Mod4Mask))) break;
      char buf[64];
      int n = 0;
      if (p_->ic) {
        int status = 0;
        n = Xutf8LookupString(p_->ic, &e.xkey, buf, sizeof buf, &sym, &status);
        // On XBufferOverflow n is the length needed, which is more than buf holds; zeroing it
        // keeps the string_view below inside the buffer.
        if (status != XLookupChars && status != XLookupBoth) n = 0;
      } else {
        n = XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
        // Without an input method the lookup gives Latin-1; only its ASCII part is taken as is.
        n = static_cast<int>(std::find_if(buf, buf + n, [](char c) { return c & 0x80; }) - buf);
      }
      if (const std::string text = typed_text(std::string_view(buf, static_cast<size_t>(std::max(n, 0))));
          !text.empty())
        input.push(TextEvent{text});
      break;
    }
    // The focus is already elsewhere, so update_focus() must not push it to the host afterwards.
    case FocusOut: focused_ = false; break;
    case ConfigureNotify:
      // The size the server really gave replaces the one asked for.
      if (e.xconfigure.window == p_->window && e.xconfigure.width > 0 && e.xconfigure.height > 0)
        pixels_ = {static_cast<uint32_t>(e.xconfigure.width), static_cast<uint32_t>(e.xconfigure.height)};
      break;
    case ClientMessage: on_client_message(raw); break;
    case SelectionNotify: on_selection(raw); break;
    default: break;
  }
}

void View::send_dnd(unsigned long source, unsigned long type, long l1, long l2, long l4) {
  Platform& p = *p_;
  XEvent reply{};
  reply.xclient.type = ClientMessage;
  reply.xclient.display = p.display;
  // This names the receiver; our own window travels in l[0].
  reply.xclient.window = source;
  reply.xclient.message_type = type;
  reply.xclient.format = 32;
  reply.xclient.data.l[0] = static_cast<long>(p.window);
  reply.xclient.data.l[1] = l1;
  reply.xclient.data.l[2] = l2;
  reply.xclient.data.l[4] = l4;
  // With NoEventMask the message goes to the client that created the source window, whatever
  // events it selected.
  XSendEvent(p.display, source, False, NoEventMask, &reply);
  XFlush(p.display);
}

void View::send_dnd_status(unsigned long source, bool accept) {
  // The zeros in l[2] and l[3] are an empty rectangle, which asks the source to keep sending
  // positions as the pointer moves.
  send_dnd(source, p_->status, accept ? 1 : 0, 0, accept ? static_cast<long>(p_->copy) : 0);
}

void View::send_dnd_finished(unsigned long source, bool accepted) {
  // The action sits in l[2] here, but in l[4] of a status message.
  send_dnd(source, p_->finished, accepted ? 1 : 0, accepted ? static_cast<long>(p_->copy) : 0, 0);
}

void View::on_client_message(void* raw) {
  const XClientMessageEvent& m = static_cast<XEvent*>(raw)->xclient;
  Platform& p = *p_;
  const auto source = static_cast<Window>(m.data.l[0]);
  if (m.message_type == p.enter) {
    p.dnd_source = source;
    p.dnd_requested = p.dnd_dropping = false;
    p.dnd_offers_files = false;
    if (m.data.l[1] & 1) {  // more than three types: read the source's list
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(p.display, source, p.type_list, 0, 1024, False, XA_ATOM, &type, &format, &count,
                             &after, &data) == Success &&
          data) {
        const Atom* types = reinterpret_cast<const Atom*>(data);
        // A property of another type comes back with a count of 0 and so offers no files.
        p.dnd_offers_files = std::find(types, types + count, p.uri_list) != types + count;
        XFree(data);
      }
    } else {
      // Unused slots hold 0, which is never an interned atom.
      for (int i = 2; i < 5; ++i) p.dnd_offers_files |= static_cast<Atom>(m.data.l[i]) == p.uri_list;
    }
  } else if (m.message_type == p.position) {
    if (source != p.dnd_source) return;
    // x is in the upper 16 bits and y in the lower: 0x012C00C8 is 300, 200 on the root window.
    const int root_x = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF),
              root_y = static_cast<int>(m.data.l[2] & 0xFFFF);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(p.display, DefaultRootWindow(p.display), p.window, root_x, root_y, &x, &y, &child);
    // The source usually grabs the pointer during a drag, so these messages stand in for motion
    // events.
    editor_.cx().input.push(PointerMoved{static_cast<float>(x / scale_), static_cast<float>(y / scale_)});
    if (p.dnd_offers_files && !p.dnd_requested) {
      // The paths are asked for while hovering, so the panels can show what would be dropped.
      p.dnd_requested = true;
      XConvertSelection(p.display, p.selection, p.uri_list, p.property, p.window,
                        static_cast<Time>(m.data.l[3]));
    }
    send_dnd_status(source, p.dnd_offers_files);
  } else if (m.message_type == p.leave) {
    editor_.hovered.clear();
    p.dnd_source = 0;
  } else if (m.message_type == p.drop) {
    if (source != p.dnd_source || !p.dnd_offers_files) {
      // A refused drop is answered too, because the source waits for this message.
      send_dnd_finished(source, false);
      return;
    }
    // The paths are requested again with the drop's own time; the flag sends the reply down the
    // drop branch of on_selection().
    p.dnd_dropping = true;
    XConvertSelection(p.display, p.selection, p.uri_list, p.property, p.window,
                      static_cast<Time>(m.data.l[2]));
  }
}

void View::on_selection(void* raw) {
  const XSelectionEvent& s = static_cast<XEvent*>(raw)->xselection;
  Platform& p = *p_;
  if (s.selection != p.selection) return;
  std::vector<std::string> paths;
  // None means the source could not deliver; the paths stay empty and a drop is then reported as
  // not accepted.
  if (s.property != None) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 4 MiB are read. True deletes the property once it
    // has been read to its end.
    if (XGetWindowProperty(p.display, p.window, p.property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
      // The count is in bytes only for format 8; any other format leaves the paths empty.
      if (format == 8) paths = file_paths(std::string_view(reinterpret_cast<const char*>(data), count));
      XFree(data);
    }
  }
  if (!p.dnd_dropping) {
    editor_.hovered = std::move(paths);
    return;
  }
  editor_.hovered.clear();
  // Taken before the move below, which may empty the vector.
  const bool accepted = !paths.empty();
  editor_.drop_files(std::move(paths));
  send_dnd_finished(p.dnd_source, accepted);
  p.dnd_source = 0;
  p.dnd_dropping = false;
}

}  // namespace plenvor::clap::gui::x11
