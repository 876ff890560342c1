// plenvor-host gui: the plug-in's editor in a top-level X11 window of the host's own, with audio
// running through the plug-in meanwhile, scripted input replayed through the X server's test
// extension, a screenshot of the window and parameters' values read back at the end.
#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <numbers>
#include <thread>

#include "harness/png_file.h"
#include "host/block_io.h"
#include "host/commands.h"
#include "host/event_loop.h"
#include "host/input_file.h"
#include "host/input_script.h"
#include "host/note_loop.h"
#include "host/param_args.h"
#include "host/plugin_session.h"
#include "host/smf_out.h"
#include "host/state_streams.h"
#include "host/wav.h"
#include "plenvor_ext/editor_controls.h"

// Xlib's macros come last; its Status gives way to ours.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status

namespace plenvor::host {
namespace {

constexpr const char* USAGE =
    "gui BUNDLE [--seconds S] [--screenshot FILE.png] [--input SCRIPT] [--print-param NAME]... [--param "
    "name=value] "
    "[--reopen N] [--timer-support yes|no] [--notes FILE.mid|FILE.txt] [--notes-out FILE.mid] [--cpu] [--size WxH] "
    "[--scale S] "
    "[--state-out FILE] [--record FILE.wav]";
constexpr double RATE = 48000;
constexpr uint32_t BLOCK = 256;
constexpr double STEP_SECONDS = 0.05;  // the editor runs this long after each scripted step
constexpr double RECORD_SECONDS = 600;  // the most --record keeps
// How long the host waits for what it waits for (the editor's window shown, frames drawn, audio
// processed) before the run fails: generous, as a loaded machine or a sanitizer's build may be
// many times slower, yet an editor that never draws what is asked of it fails the run in the end.
constexpr int SETTLE_SECONDS = 120;

// Entries of a /proc folder: the process's threads or open descriptors.
size_t count_entries(const char* folder) {
  size_t n = 0;
  if (DIR* d = opendir(folder)) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// Bytes of the heap in use.
size_t heap_in_use() { return mallinfo2().uordblks; }

// Bytes of the process's memory resident in RAM.
size_t resident_bytes() {
  unsigned long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  const bool read = std::fscanf(f, "%lu %lu", &pages, &resident) == 2;
  std::fclose(f);
  return read ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// CPU seconds the calling thread has used.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The test signal: a 110 Hz tone at -12 dBFS for half of every second, silence for the other half,
// so that level-driven panels have something to show.
void fill_signal(float* const* channels, uint32_t frames, uint64_t start) {
  for (uint32_t i = 0; i < frames; ++i) {
    const uint64_t n = start + i;
    const bool on = (n % static_cast<uint64_t>(RATE)) < RATE / 2;
    const float v = on ? 0.25f * static_cast<float>(std::sin(2 * std::numbers::pi * 110.0 * n / RATE)) : 0.0f;
    channels[0][i] = channels[1][i] = v;
  }
}

// Audio through the plug-in on a thread of its own, paced at real time. With `record`, the notes
// and MIDI events the plug-in sends are kept, at their frames from the start.
class AudioThread {
 public:
  // With `record_notes`, the notes and MIDI events the plug-in sends are kept; with `record`, its
  // output is kept there (at most RECORD_SECONDS of it). With `hold_notes`, the notes start at
  // `start_notes`, not with the audio.
  AudioThread(Host& host, const clap_plugin* plugin, const NoteLoop& notes, bool record_notes, bool hold_notes,
              Audio* record = nullptr)
      : host_(host), plugin_(plugin), notes_(notes), record_(record), notes_from_(hold_notes ? NEVER : 0) {
    sink_.record = record_notes;
    if (record_notes) sink_.sent.reserve(1 << 16);
    if (record_) {
      record_->rate = static_cast<uint32_t>(RATE);
      record_->channels.assign(2, {});
      for (auto& c : record_->channels) c.reserve(static_cast<size_t>(RATE * RECORD_SECONDS));
    }
    thread_ = std::thread([this] { run(); });
  }
  ~AudioThread() { stop(); }
  // Ends the audio; what was sent is then `sent()`, and what it recorded may be read.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool failed() const { return failed_; }
  // What the plug-in sent back, counted; read once the audio has stopped.
  const OutputSink& sink() const { return sink_; }
  // The largest output sample so far.
  float output_peak() const { return output_peak_.load(std::memory_order_relaxed); }
  // Frames processed so far.
  uint64_t frames_processed() const { return processed_.load(std::memory_order_acquire); }
  // The notes start from their beginning at the next block.
  void start_notes() { notes_from_.store(frames_processed(), std::memory_order_release); }
  const std::vector<SentEvent>& sent() const { return sink_.sent; }

 private:
  void run() {
    host_.audio_thread = std::this_thread::get_id();
    BlockIo io(BLOCK, 2, 0, 2);
    InputEvents events;
    OutputSink& sink = sink_;
    if (!plugin_->start_processing(plugin_)) {
      failed_ = true;
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t at = 0; !stop_; at += BLOCK) {
      fill_signal(io.inputs(), BLOCK, at);
      events.clear();
      if (const uint64_t from = notes_from_.load(std::memory_order_acquire); at >= from)
        notes_.add_block(at - from, BLOCK, events);
      sink.block_start = at;
      if (plugin_->process(plugin_, io.process(BLOCK, static_cast<int64_t>(at), events.queue(),
                                               sink.queue())) == CLAP_PROCESS_ERROR)
        failed_ = true;
      float peak = output_peak_.load(std::memory_order_relaxed);
      for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < BLOCK; ++i) peak = std::max(peak, std::fabs(io.output(c)[i]));
      output_peak_.store(peak, std::memory_order_relaxed);
      processed_.store(at + BLOCK, std::memory_order_release);
      if (record_ && record_->frames() + BLOCK <= RATE * RECORD_SECONDS)
        for (uint32_t c = 0; c < 2; ++c)
          record_->channels[c].insert(record_->channels[c].end(), io.output(std::min(c, io.output_channels() - 1)),
                                      io.output(std::min(c, io.output_channels() - 1)) + BLOCK);
      std::this_thread::sleep_until(start + std::chrono::duration<double>((at + BLOCK) / RATE));
    }
    plugin_->stop_processing(plugin_);
    host_.audio_thread = std::thread::id();
  }

  Host& host_;
  const clap_plugin* plugin_;
  const NoteLoop& notes_;
  OutputSink sink_;
  Audio* record_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::atomic<float> output_peak_{0.0f};
  std::atomic<uint64_t> processed_{0};
  static constexpr uint64_t NEVER = UINT64_MAX;
  std::atomic<uint64_t> notes_from_;  // the frame the notes start at
  std::thread thread_;
};

struct Window {
  Display* display = nullptr;
  ::Window id = 0;
  Atom close_atom = 0;
  bool closed = false;
  std::string offered;  // the uri-list of a file being dragged in (`drop`), handed out on request

  ~Window() {
    if (!display) return;
    if (id) XDestroyWindow(display, id);
    XCloseDisplay(display);
  }
  // Makes and shows the host's own window, black until the editor draws.
  void map_top_level() {
    const int screen = DefaultScreen(display);
    id = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 640, 480, 0,
                             BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, id, "plenvor-host");
    close_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, id, &close_atom, 1);
    XSelectInput(display, id, StructureNotifyMask);
    XMapWindow(display, id);
    XSync(display, False);
  }
  // Takes the window's events; false once the user closed it.
  bool pump() {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == close_atom) closed = true;
      if (e.type == SelectionRequest) hand_out(e.xselectionrequest);
    }
    return !closed;
  }
  // Whether a window inside ours (the editor's) is mapped and viewable.
  bool child_viewable() const {
    ::Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display, id, &root, &parent, &kids, &n)) return false;
    bool viewable = false;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes attrs{};
      viewable |= XGetWindowAttributes(display, kids[i], &attrs) && attrs.map_state == IsViewable;
    }
    if (kids) XFree(kids);
    return viewable;
  }
  // Answers the editor's request for the dragged file's uri-list.
  void hand_out(const XSelectionRequestEvent& r) {
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.requestor = r.requestor;
    notify.xselection.selection = r.selection;
    notify.xselection.target = r.target;
    notify.xselection.property = None;
    notify.xselection.time = r.time;
    if (!offered.empty() && r.target == XInternAtom(display, "text/uri-list", False)) {
      XChangeProperty(display, r.requestor, r.property, r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
      notify.xselection.property = r.property;
    }
    XSendEvent(display, r.requestor, False, NoEventMask, &notify);
    XFlush(display);
  }
  // The editor's window inside ours; 0 when there is none.
  ::Window child() const {
    ::Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display, id, &root, &parent, &kids, &n)) return 0;
    const ::Window first = n > 0 ? kids[0] : 0;
    if (kids) XFree(kids);
    return first;
  }
  // An XDND message from our window to the editor's.
  void dnd(const char* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = child();
    e.xclient.message_type = XInternAtom(display, type, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(id);
    e.xclient.data.l[1] = l1, e.xclient.data.l[2] = l2, e.xclient.data.l[3] = l3, e.xclient.data.l[4] = l4;
    XSendEvent(display, e.xclient.window, False, NoEventMask, &e);
    XFlush(display);
  }
  // Asks the editor to draw its window afresh, as the X server does when a window's pixels were
  // lost: an Expose event for the whole of it.
  void ask_redraw() {
    XEvent e{};
    e.xexpose.type = Expose;
    e.xexpose.window = child();
    if (!e.xexpose.window) return;
    XWindowAttributes attrs{};
    if (XGetWindowAttributes(display, e.xexpose.window, &attrs))
      e.xexpose.width = attrs.width, e.xexpose.height = attrs.height;
    XSendEvent(display, e.xexpose.window, False, ExposureMask, &e);
    XSync(display, False);
  }
  size_t children() const {
    ::Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display, id, &root, &parent, &kids, &n)) return 0;
    if (kids) XFree(kids);
    return n;
  }
};

class Editor {
 public:
  // `size`: points asked of a resizable editor (it may adjust them), else its own size.
  Editor(const Session& session, Window& window, double scale, std::optional<std::pair<uint32_t, uint32_t>> size)
      : session_(session),
        window_(window),
        scale_(scale),
        size_(size),
        gui_(static_cast<const clap_plugin_gui*>(session.extension(CLAP_EXT_GUI))) {}
  const clap_plugin_gui* gui() const { return gui_; }

  Status open() {
    const clap_plugin* p = session_.plugin();
    if (!gui_->create(p, CLAP_WINDOW_API_X11, false)) return Error{"the editor could not be created"};
    gui_->set_scale(p, scale_);
    uint32_t w = 0, h = 0;
    if (size_ && gui_->can_resize(p)) {
      w = static_cast<uint32_t>(std::lround(size_->first * scale_));  // the window counts in pixels
      h = static_cast<uint32_t>(std::lround(size_->second * scale_));
      if (!gui_->adjust_size(p, &w, &h) || !gui_->set_size(p, w, h)) return Error{"the editor refused its size"};
    }
    if (!gui_->get_size(p, &w, &h) || w == 0 || h == 0) return Error{"the editor has no size"};
    XResizeWindow(window_.display, window_.id, w, h);
    XSync(window_.display, False);
    clap_window parent{};
    parent.api = CLAP_WINDOW_API_X11;
    parent.x11 = window_.id;
    if (!gui_->set_parent(p, &parent)) return Error{"the editor could not be placed in the window"};
    gui_->show(p);
    open_ = true;
    return {};
  }
  void close() {
    if (!open_) return;
    gui_->hide(session_.plugin());
    gui_->destroy(session_.plugin());
    open_ = false;
  }
  ~Editor() { close(); }

 private:
  const Session& session_;
  Window& window_;
  double scale_;
  std::optional<std::pair<uint32_t, uint32_t>> size_;
  const clap_plugin_gui* gui_;
  bool open_ = false;
};

// The root position of the editor's point (x, y).
void root_position(Window& w, double scale, double x, double y, int& rx, int& ry) {
  ::Window child = 0;
  XTranslateCoordinates(w.display, w.id, DefaultRootWindow(w.display),
                        static_cast<int>(std::lround(x * scale)), static_cast<int>(std::lround(y * scale)),
                        &rx, &ry, &child);
}

// "file://" and the path with every byte but letters, digits, "/", "-", "_", "." and "~" as %XX.
std::string file_uri(const std::string& path) {
  std::string out = "file://";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

void fake_key(Display* d, KeySym sym, bool down, bool up) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  if (!code) return;
  // Characters on the shifted level of their key are typed with Shift held.
  const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym;
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  if (shifted && down) XTestFakeKeyEvent(d, shift, True, CurrentTime);
  if (down) XTestFakeKeyEvent(d, code, True, CurrentTime);
  if (up) XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shifted && up) XTestFakeKeyEvent(d, shift, False, CurrentTime);
}

Status play(Window& w, double scale, const InputStep& s) {
  Display* d = w.display;
  switch (s.kind) {
    case InputStep::MOVE: {
      int rx = 0, ry = 0;
      root_position(w, scale, s.x, s.y, rx, ry);
      XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
      break;
    }
    case InputStep::PRESS:
    case InputStep::RELEASE:
      XTestFakeButtonEvent(d, static_cast<unsigned>(s.button), s.kind == InputStep::PRESS, CurrentTime);
      break;
    case InputStep::CLICK:
      for (int i = 0; i < s.count; ++i) {
        XTestFakeButtonEvent(d, static_cast<unsigned>(s.button), True, CurrentTime);
        XTestFakeButtonEvent(d, static_cast<unsigned>(s.button), False, CurrentTime);
      }
      break;
    case InputStep::WHEEL: {
      const auto notches = [&](double n, unsigned plus, unsigned minus) {
        for (long i = 0; i < std::lround(std::fabs(n)); ++i) {
          XTestFakeButtonEvent(d, n > 0 ? plus : minus, True, CurrentTime);
          XTestFakeButtonEvent(d, n > 0 ? plus : minus, False, CurrentTime);
        }
      };
      notches(s.y, 4, 5);
      notches(s.x, 7, 6);
      break;
    }
    case InputStep::KEY: {
      const KeySym sym = XStringToKeysym(s.text.c_str());
      if (sym == NoSymbol) return Error{"unknown key '" + s.text + "'"};
      fake_key(d, sym, s.down, s.up);
      break;
    }
    case InputStep::TEXT:
      for (char c : s.text) fake_key(d, static_cast<KeySym>(static_cast<unsigned char>(c)), true, true);
      break;
    case InputStep::WAIT:
    case InputStep::SETTLE:
    case InputStep::PLAY_NOTES:
    case InputStep::DRAG_PARAM: break;  // served by the host's loop (`param_drag`: as the steps it stands for)
    case InputStep::DROP: {
      // A file manager's drag: we own the selection, enter the editor's window and hover at the
      // pointer; the drop itself follows once the editor has asked what hovers (`finish_drop`).
      w.offered = file_uri(s.text) + "\r\n";
      XSetSelectionOwner(d, XInternAtom(d, "XdndSelection", False), w.id, CurrentTime);
      ::Window root = 0, child = 0;
      int rx = 0, ry = 0, x = 0, y = 0;
      unsigned mask = 0;
      XQueryPointer(d, w.id, &root, &child, &rx, &ry, &x, &y, &mask);
      w.dnd("XdndEnter", 5L << 24, static_cast<long>(XInternAtom(d, "text/uri-list", False)), 0, 0);
      w.dnd("XdndPosition", 0, (static_cast<long>(rx) << 16) | ry, CurrentTime,
            static_cast<long>(XInternAtom(d, "XdndActionCopy", False)));
      break;
    }
  }
  // A round trip: once it returns, the server has taken the step and sent the editor its events.
  XSync(d, False);
  return {};
}

// The drop that ends a `drop` step.
void finish_drop(Window& w) { w.dnd("XdndDrop", 0, CurrentTime, 0, 0); }

// The window's pixels that are on the screen: X keeps no pixels for the part of a window beyond
// the screen's edge (reading them fails), so a window larger than the screen is taken clipped to
// it, and the host says so.
Status screenshot(Window& w, const std::string& path) {
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(w.display, w.id, &attrs)) return Error{"the window is gone"};
  int at_x = 0, at_y = 0;
  ::Window child = 0;
  XTranslateCoordinates(w.display, w.id, attrs.root, 0, 0, &at_x, &at_y, &child);
  const int screen_w = WidthOfScreen(attrs.screen), screen_h = HeightOfScreen(attrs.screen);
  const int x0 = std::max(0, -at_x), y0 = std::max(0, -at_y);
  const int x1 = std::min(attrs.width, screen_w - at_x), y1 = std::min(attrs.height, screen_h - at_y);
  if (x1 <= x0 || y1 <= y0) return Error{"the window is off the screen: no pixels to take"};
  if (x1 - x0 < attrs.width || y1 - y0 < attrs.height)
    std::fprintf(stderr,
                 "plenvor-host: the window (%dx%d) does not fit on the screen (%dx%d): the screenshot holds the "
                 "%dx%d on the screen\n",
                 attrs.width, attrs.height, screen_w, screen_h, x1 - x0, y1 - y0);
  attrs.width = x1 - x0;
  attrs.height = y1 - y0;
  XImage* image = XGetImage(w.display, w.id, x0, y0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image) return Error{"the window's pixels could not be read"};
  std::vector<uint8_t> rgba(static_cast<size_t>(attrs.width) * attrs.height * 4);
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    if (!mask) return uint8_t{0};
    const int shift = __builtin_ctzl(mask);
    const unsigned long max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
  };
  for (int y = 0; y < attrs.height; ++y)
    for (int x = 0; x < attrs.width; ++x) {
      const unsigned long px = XGetPixel(image, x, y);
      uint8_t* out = rgba.data() + (static_cast<size_t>(y) * attrs.width + x) * 4;
      out[0] = channel(px, image->red_mask);
      out[1] = channel(px, image->green_mask);
      out[2] = channel(px, image->blue_mask);
      out[3] = 255;
    }
  XDestroyImage(image);
  return png::write_rgba(path, attrs.width, attrs.height, rgba);
}

Result<std::vector<InputStep>> read_script(const std::string& path) {
  auto text = read_regular(path, MAX_TEXT_FILE_BYTES);
  if (!text) return Error{"--input: " + text.error().message};
  auto steps = parse_input_script(*text);
  if (!steps) return Error{path + ": " + steps.error().message};
  return steps;
}

// --size WxH in points, each side 1 to 10000; none without the option.
Result<std::optional<std::pair<uint32_t, uint32_t>>> read_size(const Args& args) {
  if (!args.has("size")) return std::optional<std::pair<uint32_t, uint32_t>>();
  const std::string text = args.get("size");
  unsigned w = 0, h = 0;
  char x = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%u%c%u%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 1 || h < 1 || w > 10000 ||
      h > 10000)
    return Error{"--size takes WIDTHxHEIGHT in points, such as 760x480, not '" + text + "'"};
  return std::optional<std::pair<uint32_t, uint32_t>>(std::pair<uint32_t, uint32_t>(w, h));
}

// --NAME X, a number from `lo` to `hi` (`range` says which to the user); `fallback` without the option.
Result<double> read_number(const Args& args, const std::string& name, double lo, double hi, double fallback,
                           const std::string& range) {
  if (!args.has(name)) return fallback;
  const std::string text = args.get(name);
  size_t used = 0;
  double v = lo - 1;
  try {
    v = std::stod(text, &used);
  } catch (...) {
    used = 0;
  }
  if (used != text.size() || !(v >= lo && v <= hi)) return Error{"--" + name + " takes " + range + ", not '" + text + "'"};
  return v;
}

// The value of a parameter by name, read through the params extension.
Result<double> param_value(const Session& session, const std::string& name) {
  auto id = find_param(session, name);
  if (!id) return id.error();
  auto* params = static_cast<const clap_plugin_params*>(session.extension(CLAP_EXT_PARAMS));
  double v = 0;
  if (!params->get_value || !params->get_value(session.plugin(), *id, &v))
    return Error{"no value for " + name};
  return v;
}

// A rectangle of the editor's, in pixels.
struct Control {
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
};

// The first control bound to a parameter that the editor's last frame drew, as its editor-controls
// extension says; none when it has no such extension or drew no such control.
const plenvor_plugin_editor_controls* editor_controls(const Session& session) {
  return static_cast<const plenvor_plugin_editor_controls*>(session.extension(PLENVOR_EXT_EDITOR_CONTROLS));
}

std::optional<Control> first_param_control(const Session& session) {
  const auto* controls = editor_controls(session);
  Control c;
  if (!controls || !controls->first_param_control(session.plugin(), &c.x, &c.y, &c.width, &c.height))
    return {};
  return c;
}

// The frames the editor has drawn, as it says; an editor that does not say is counted by the timer
// and main-thread callbacks it was given, each a chance to draw.
uint64_t frames_drawn(const Session& session, const EventLoop& loop) {
  const auto* controls = editor_controls(session);
  uint64_t n = 0;
  if (controls && controls->frames_drawn(session.plugin(), &n)) return n;
  return loop.callbacks_served();
}

// Whether work the editor started still runs; an editor that does not say is taken as done.
bool editor_working(const Session& session) {
  const auto* controls = editor_controls(session);
  bool working = false;
  return controls && controls->working(session.plugin(), &working) && working;
}

// The steps a `drag-param` step stands for: the pointer to the middle of the control, pressed,
// moved to the step's offset in four moves and released.
std::vector<InputStep> param_drag(const Control& control, double scale, const InputStep& drag) {
  const double cx = (control.x + control.width / 2.0) / scale,
               cy = (control.y + control.height / 2.0) / scale;
  std::vector<InputStep> steps(7);
  steps[0].kind = InputStep::MOVE, steps[0].x = cx, steps[0].y = cy;
  steps[1].kind = InputStep::PRESS;
  for (int i = 1; i <= 4; ++i) {
    InputStep& move = steps[static_cast<size_t>(i + 1)];
    move.kind = InputStep::MOVE;
    move.x = cx + drag.x * i / 4;
    move.y = cy + drag.y * i / 4;
  }
  steps[6].kind = InputStep::RELEASE;
  return steps;
}

// Writes what the run was asked to keep once the audio has stopped: the notes the plug-in sent and
// its recorded output.
Status keep_results(const Args& args, const AudioThread& audio, const Audio& recorded) {
  if (args.has("notes-out"))
    if (auto written = write_smf(args.get("notes-out"), audio.sent(), static_cast<uint32_t>(RATE)); !written)
      return written.error();
  if (args.has("record")) return write_wav(args.get("record"), recorded);
  return {};
}

// What the run prints at its end: the parameters asked for and what the plug-in told the host.
Status print_results(const Args& args, const Session& session, const Host& host,
                     const OutputSink::ParamEvents& edits, float output_peak) {
  for (const std::string& name : args.all("print-param")) {
    auto v = param_value(session, name);
    if (!v) return v.error();
    std::printf("%s=%.17g\n", name.c_str(), *v);
  }
  // How often the plug-in told the host that its saved state changed (a DAW's "modified" mark).
  std::printf("mark_dirty=%u\n", host.dirty_marks.load());
  // The edits the plug-in reported as a DAW records them: gestures begun and ended, values sent.
  std::printf("param_gestures=%u/%u param_values=%u\n", edits.gesture_begins, edits.gesture_ends,
              edits.values);
  // The loudest output sample while the editor was open, of the plug-in's first two channels.
  std::printf("output_peak=%.6g\n", static_cast<double>(output_peak));
  std::fflush(stdout);
  return {};
}

// What a run's options ask for, read and checked before anything opens.
struct GuiOptions {
  double seconds = 0;
  std::vector<InputStep> steps;
  long reopen = 0;
  std::optional<std::pair<uint32_t, uint32_t>> size;
  NoteLoop notes;
  std::string timers;
  double scale = 1;
};

Result<GuiOptions> read_options(const Args& args) {
  GuiOptions o;
  auto seconds = read_number(args, "seconds", 0, 86400, 0, "0 to 86400");
  if (!seconds) return seconds.error();
  o.seconds = *seconds;
  if (args.has("input")) {
    auto read = read_script(args.get("input"));
    if (!read) return read.error();
    o.steps = std::move(*read);
  }
  auto reopen = read_count(args, "reopen", 0, 1000, 0);
  if (!reopen) return reopen.error();
  o.reopen = *reopen;
  auto size = read_size(args);
  if (!size) return size.error();
  o.size = *size;
  auto scale = read_number(args, "scale", 1, 4, 1, "1 to 4 pixels per point");
  if (!scale) return scale.error();
  o.scale = *scale;
  if (args.has("notes")) {
    std::vector<NoteEvent> read;
    if (auto status = read_notes(args.get("notes"), read); !status) return status.error();
    if (read.empty()) return Error{"'" + args.get("notes") + "' holds no notes"};
    o.notes = NoteLoop(std::move(read), RATE);
  }
  if (args.has("screenshot"))
    if (auto named = written_format("screenshot", args.get("screenshot"), "png", "PNG images"); !named)
      return named.error();
  if (args.has("record"))
    if (auto named = written_format("record", args.get("record"), "wav", "WAV files"); !named) return named.error();
  o.timers = args.get("timer-support", "yes");
  if (o.timers != "yes" && o.timers != "no") return Error{"--timer-support takes yes or no"};
  return o;
}

// The X display, and its test extension where a script is to be replayed.
Status open_display(Window& window, bool scripted) {
  window.display = XOpenDisplay(nullptr);
  if (!window.display) return Error{"cannot open the X display (is DISPLAY set?)"};
  int event = 0, error = 0, major = 0, minor = 0;
  if (scripted && !XTestQueryExtension(window.display, &event, &error, &major, &minor))
    return Error{"the X server has no XTEST extension, so --input cannot be replayed"};
  return {};
}

// The plug-in as the run asks for it: its parameters set (and those to print read), an editor that
// runs in an X11 window, a note input where notes are to be played, and active.
Status ready_for_editor(const Args& args, Session& session, bool with_notes) {
  if (auto status = flush_params(args, session); !status) return status;
  for (const std::string& name : args.all("print-param"))
    if (auto v = param_value(session, name); !v) return v.error();
  const auto* gui = static_cast<const clap_plugin_gui*>(session.extension(CLAP_EXT_GUI));
  if (!gui) return Error{"the plug-in has no editor"};
  if (!gui->is_api_supported(session.plugin(), CLAP_WINDOW_API_X11, false))
    return Error{"the plug-in's editor does not run in an X11 window"};
  const auto* note_ports = static_cast<const clap_plugin_note_ports*>(session.extension(CLAP_EXT_NOTE_PORTS));
  if (with_notes && !(note_ports && note_ports->count(session.plugin(), true) > 0))
    return Error{"the plug-in takes no notes, so --notes cannot be played to it"};
  return session.activate(RATE, 1, BLOCK);
}

// What the run leaves once the editor is closed: the state a host would save with its project,
// and what was asked to be printed.
Status report_run(const Args& args, Session& session, Host& host, const OutputSink::ParamEvents& edits,
                  float output_peak) {
  if (args.has("state-out"))
    if (auto written = save_state_file(session, args.get("state-out")); !written) return written.error();
  return print_results(args, session, host, edits, output_peak);
}

// What one reopening of the editor left: its windows, the process's threads, descriptors and memory.
void print_reopen(long i, size_t windows) {
  std::printf("reopen %ld: windows=%zu threads=%zu fds=%zu heap=%zu rss=%zu\n", i, windows,
              count_entries("/proc/self/task"), count_entries("/proc/self/fd"), heap_in_use(), resident_bytes());
}

// The editor thread's share of a core since `cpu_before` (its CPU time) and `wall_before`.
void print_cpu_share(double cpu_before, EventLoop::Clock::time_point wall_before) {
  const double wall = std::chrono::duration<double>(EventLoop::Clock::now() - wall_before).count();
  std::printf("editor cpu: %.2f %% of a core over %.1f s\n",
              wall > 0 ? 100 * (thread_cpu_seconds() - cpu_before) / wall : 0.0, wall);
}

}  // namespace

int cmd_gui(const Args& args) {
  if (args.positional.size() != 1) return usage(USAGE);
  auto options = read_options(args);
  if (!options) return fail(options.error());
  const auto& [seconds, steps, reopen, size, notes, timers, scale] = *options;

  Window window;
  if (auto opened = open_display(window, !steps.empty()); !opened) return fail(opened.error());

  Bundle bundle;
  if (auto status = bundle.open(args.positional[0]); !status) return fail(status.error());
  EventLoop loop;
  Host host;
  host.loop = &loop;
  host.offer_timers = timers == "yes";
  Session session(host);
  if (auto status = session.create(bundle); !status) return fail(status.error());
  if (auto ready = ready_for_editor(args, session, !notes.empty()); !ready) return fail(ready.error());

  window.map_top_level();

  Editor editor(session, window, scale, size);
  const int own_fd = ConnectionNumber(window.display);
  const auto after = [](double s) {
    return EventLoop::Clock::now() +
           std::chrono::duration_cast<EventLoop::Clock::duration>(std::chrono::duration<double>(s));
  };
  const auto run_for = [&](double s) {
    return loop.run_until(session.plugin(), host, after(s), own_fd, [&] { return window.pump(); });
  };
  // Serves the editor until `done` holds (or the window is closed); on a loaded machine that can take
  // a while, so wall-clock waits alone are not enough.
  const auto run_until = [&](const std::function<bool()>& done, const std::string& what) -> Status {
    const auto limit = after(SETTLE_SECONDS);
    while (!window.closed && !done()) {
      if (EventLoop::Clock::now() >= limit)
        return Error{what + " within " + std::to_string(SETTLE_SECONDS) + " s"};
      run_for(0.005);
    }
    return {};
  };
  // Frames drawn afresh, each asked for: the first takes every event sent to the editor before (a
  // frame begins with the editor's waiting X events) and draws the plug-in's state as it is now;
  // each next one begins after a round trip of the editor's to the X server, by which the pixels
  // of the one before are in the window.
  const auto fresh_frames = [&](int n, const std::string& what) -> Status {
    for (int i = 0; i < n && !window.closed; ++i) {
      window.ask_redraw();
      const uint64_t since = frames_drawn(session, loop);
      if (auto drawn = run_until([&] { return frames_drawn(session, loop) > since; }, what); !drawn) return drawn;
    }
    return {};
  };
  const auto open_editor = [&]() -> Status {
    if (auto status = editor.open(); !status) return status;
    if (auto shown = run_until([&] { return window.child_viewable(); }, "the editor's window was not shown");
        !shown)
      return shown;
    return fresh_frames(1, "the editor drew no frame");
  };
  if (auto status = open_editor(); !status) return fail(status.error());

  bool failed_audio = false;
  float output_peak = 0;
  OutputSink::ParamEvents edits;
  {
    Audio recorded;
    const bool hold_notes =
        std::ranges::any_of(steps, [](const InputStep& s) { return s.kind == InputStep::PLAY_NOTES; });
    AudioThread audio(host, session.plugin(), notes, args.has("notes-out"), hold_notes,
                      args.has("record") ? &recorded : nullptr);
    // Serves the editor for `s` seconds, and on until the plug-in has processed `s` seconds of
    // audio meanwhile: what the editor shows of the sound has then had its time, however slowly
    // the audio runs.
    const auto run_audio_for = [&](double s) -> Status {
      const uint64_t target = audio.frames_processed() + static_cast<uint64_t>(std::llround(s * RATE));
      if (!run_for(s)) return {};
      return run_until([&] { return audio.frames_processed() >= target; },
                       "the plug-in did not process " + std::to_string(s) + " s of audio");
    };
    // A few frames with the audio running before any input.
    if (auto ran = run_audio_for(0.2); !ran) return fail(ran.error());
    if (auto drawn = fresh_frames(2, "the editor drew no frames with the audio running"); !drawn)
      return fail(drawn.error());
    // Plays one step and serves the editor until it has taken it (or the window is closed).
    const auto take = [&](const InputStep& s) -> Status {
      if (auto status = play(window, scale, s); !status) return status;
      if (s.kind == InputStep::PLAY_NOTES) audio.start_notes();
      const auto settled = [&] { return !editor_working(session); };
      if (s.kind == InputStep::SETTLE)
        if (auto done = run_until(settled, "the editor's work did not end"); !done) return done;
      if (auto ran = run_audio_for(s.kind == InputStep::WAIT ? s.seconds : STEP_SECONDS); !ran) return ran;
      if (s.kind == InputStep::DROP && !window.closed) {
        finish_drop(window);
        if (!run_for(STEP_SECONDS)) return {};
      }
      // The next step's events must not reach the editor in the same frame as this one's.
      return fresh_frames(2, "the editor took no frames after a scripted step");
    };
    for (const InputStep& s : steps) {
      std::vector<InputStep> parts{s};
      if (s.kind == InputStep::DRAG_PARAM) {
        // What the editor shows may still be loading (a kit, a preset): it gets time to draw a control.
        std::optional<Control> control;
        const auto drawn = [&] { return (control = first_param_control(session)).has_value(); };
        if (auto shown = run_until(drawn, "the editor showed no control bound to a parameter"); !shown)
          return fail(shown.error());
        parts = control ? param_drag(*control, scale, s) : std::vector<InputStep>{};  // none: closed
      }
      for (size_t i = 0; !window.closed && i < parts.size(); ++i)
        if (auto taken = take(parts[i]); !taken) return fail(taken.error());
      if (window.closed) break;
    }
    // Without --seconds and without a script, the editor stays until its window is closed.
    const double rest = args.has("seconds") ? seconds : steps.empty() && !reopen ? 86400.0 : 0.0;
    // The editor runs on this thread (with Mesa's software renderer too when LP_NUM_THREADS=0).
    const double cpu_before = thread_cpu_seconds();
    const auto wall_before = EventLoop::Clock::now();
    if (!window.closed && rest > 0)
      if (auto ran = run_audio_for(rest); !ran) return fail(ran.error());
    if (args.has("cpu")) print_cpu_share(cpu_before, wall_before);
    for (long i = 1; i <= reopen && !window.closed; ++i) {
      editor.close();
      if (auto status = open_editor(); !status) return fail(status.error());
      if (auto drawn = fresh_frames(1, "the reopened editor drew no frame"); !drawn) return fail(drawn.error());
      print_reopen(i, window.children());
    }
    if (args.has("screenshot") && !window.closed) {
      // The picture of the plug-in's state at the end of the run, whole in the window.
      if (auto drawn = fresh_frames(2, "the editor drew no frame for the screenshot"); !drawn) return fail(drawn.error());
      if (auto status = screenshot(window, args.get("screenshot")); !status) return fail(status.error());
    }
    editor.close();
    audio.stop();
    failed_audio = audio.failed();
    output_peak = audio.output_peak();
    edits = audio.sink().params;
    if (auto kept = keep_results(args, audio, recorded); !kept) return fail(kept.error());
  }
  session.deactivate();
  if (failed_audio) return fail("the plug-in reported a processing error");
  if (auto kept = report_run(args, session, host, edits, output_peak); !kept) return fail(kept.error());
  // Under LeakSanitizer (which a test preloads) leaks are looked for now, while the bundle and the
  // drivers it loaded are still there to name where they were made; a leak ends the run in failure.
  using LeakCheck = void (*)();
  if (const auto check = reinterpret_cast<LeakCheck>(dlsym(RTLD_DEFAULT, "__lsan_do_leak_check"))) check();
  return 0;
}

}  // namespace plenvor::host
