// The editor's frame in a real window: gestures left open end once no button is held, the
// status line shows in its colour for six seconds, and closing ends what is still going on.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui/fake_instance.h"
#include "gui/editor_window.h"
#include "gui/gui.h"
#include "support/xvfb.h"

// Xlib's macros after everything else.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plenvor::clap::gui::test {
namespace {

// Runs the editor of a "gate" instance in a real window on a private X server that each test
// starts for itself. No event loop runs here: `frames` calls the plug-in's main-thread callback
// until the view's frame counter has moved on, so the editor advances only when a test serves it.
// Tests then read the outcome from the events and flush count gathered in `f_`, from the editor's
// services, or from pixels of the parent window. The server is declared first so that it is
// destroyed last, after the instance.
class EditorFrame : public testing::Test {
 protected:
  void SetUp() override {
    if (!plenvor::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed";
    server_ = std::make_unique<plenvor::test::Xvfb>();
    ASSERT_TRUE(server_->running()) << server_->failure();
    open_editor_window(p(), 1040, 640, display_, parent_, gui_);
    // A fatal assertion inside the helper only returns from the helper, so without this check
    // `frames` would go on to dereference a view that may not exist.
    if (HasFatalFailure()) return;
    // The first frame is drawn and its events and flushes thrown away, so that a test counts only
    // what it caused itself.
    frames(1);
    f_.events();
    f_.calls.flush = 0;
  }
  // Runs even when `SetUp` skipped or failed part way, hence the null checks. The GUI goes before
  // the display connection its parent window belongs to.
  void TearDown() override {
    if (gui_) gui_->destroy(p());
    if (display_) XCloseDisplay(display_);
  }

  const clap_plugin* p() { return f_.plugin(); }
  Editor& editor() { return *f_.inst().gui->editor; }
  uint32_t index(std::string_view name) { return *f_.inst().table.index_by_name(name); }

  // Serves main-thread callbacks until `n` more frames were drawn.
  void frames(uint64_t n) {
    const x11::View& view = *f_.inst().gui->view;
    const uint64_t target = view.frames_drawn() + n;
    // The deadline turns an editor that stops drawing into a failed assertion instead of a hung
    // test. That assertion leaves only this function; the calling test carries on.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (view.frames_drawn() < target && std::chrono::steady_clock::now() < until) {
      p()->on_main_thread(p());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(view.frames_drawn(), target);
  }

  // Pixels of the footer's left part that are in the status line's error colour (#E06A5E), allowing
  // for the text's antialiasing.
  int error_coloured_pixels() {
    XImage* image = XGetImage(display_, parent_, 0, 620, 300, 20, AllPlanes, ZPixmap);
    // -1 fails both kinds of check made on this count, equal to 0 and greater than 20, so an
    // unreadable image can't pass for an empty footer.
    if (!image) return -1;
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 300; ++x) {
        const unsigned long px = XGetPixel(image, x, y);
        const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF;
        // Full #E06A5E passes with red 224 > 160 and red less green 224 - 106 = 118 > 64. Grey or
        // white text has red equal to green and never counts, while edge pixels blended too far
        // into the background drop out.
        n += r > 0xA0 && r - g > 0x40;
      }
    XDestroyImage(image);
    return n;
  }

  std::unique_ptr<plenvor::test::Xvfb> server_;
  Display* display_ = nullptr;
  Window parent_ = 0;
  FakeInstance f_{"gate"};
  const clap_plugin_gui* gui_ = nullptr;
};

TEST_F(EditorFrame, GesturesLeftOpenEndLastFirstOnceNoButtonIsHeld) {
  {
    // The host object leaves scope with both gestures begun and not ended. They stay listed in the
    // editor's services, which is where the next frame finds them.
    PlugHost host(f_.inst(), editor().services, editor().now());
    host.begin("threshold_db");
    host.begin("range_db");
  }
  frames(1);
  const std::string t = std::to_string(index("threshold_db")), r = std::to_string(index("range_db"));
  EXPECT_EQ(describe(f_.events()), (std::vector<std::string>{"B" + t, "B" + r, "E" + r, "E" + t}));
  EXPECT_GE(f_.calls.flush, 1) << "the host is asked to flush what the frame sent";
  EXPECT_TRUE(editor().services.open.empty());
}

TEST_F(EditorFrame, ErrorStatusShowsInItsColourForSixSeconds) {
  // A baseline: nothing else in the footer may match the colour, or the later counts would prove
  // nothing.
  EXPECT_EQ(error_coloured_pixels(), 0);
  editor().services.status = StatusLine{"The file could not be read", true, editor().now()};
  frames(2);
  EXPECT_GT(error_coloured_pixels(), 20);
  // Set five seconds ago: still shown, then gone a second later by itself, without input.
  editor().services.status = StatusLine{"The file could not be read", true, editor().now() - 5.0};
  frames(2);
  EXPECT_GT(error_coloured_pixels(), 20);
  // 5.0 s of backdating and 1.1 s of sleep make at least 6.1 s, just past the limit. The check
  // before it relies on its two frames taking less than the second that remains.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  frames(2);
  EXPECT_EQ(error_coloured_pixels(), 0);
}

TEST_F(EditorFrame, ClosingEndsGesturesAndSoundingNotes) {
  {
    PlugHost host(f_.inst(), editor().services, editor().now());
    host.begin("attack_ms");
  }
  // Due 100 seconds ahead, so the note can't end by its own time during the test; only closing can
  // send its note-off.
  editor().services.note_offs.push_back(NoteOff{60, editor().now() + 100});
  // Drops the gesture's begin, leaving just what closing sends. No frame is served in between,
  // since a frame would itself end the gesture.
  f_.events();
  gui_->destroy(p());
  // Keeps `TearDown` from destroying the GUI a second time.
  gui_ = nullptr;
  const std::string a = std::to_string(index("attack_ms"));
  EXPECT_EQ(describe(f_.events()), (std::vector<std::string>{"E" + a, "N-60"}));
  EXPECT_GE(f_.calls.flush, 1);
}

TEST_F(EditorFrame, KeysReachTheGuiOnlyWhileItWantsTheKeyboard) {
  x11::View& view = *f_.inst().gui->view;
  panels::ui::InputQueue& input = editor().cx().input;
  // Sends a key press straight to the view's window, with the modifier state written into the
  // event rather than any modifier key pressed. `drain` then takes it in without drawing a frame,
  // so the queue still holds the input when it is counted.
  const auto press = [&](KeySym sym, unsigned state) {
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.display = display_;
    e.xkey.window = view.window();
    e.xkey.root = DefaultRootWindow(display_);
    e.xkey.keycode = XKeysymToKeycode(display_, sym);
    e.xkey.state = state;
    e.xkey.same_screen = True;
    XSendEvent(display_, view.window(), True, KeyPressMask, &e);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    view.drain();
  };
  editor().wants_keyboard = false;
  press(XK_a, 0);
  EXPECT_EQ(input.pending(), 0u) << "without a text field the keys stay the host's";
  editor().wants_keyboard = true;
  press(XK_a, 0);
  EXPECT_EQ(input.pending(), 2u) << "the key A and the text \"a\"";
  // A fresh queue makes each count stand for one press.
  input = panels::ui::InputQueue{};
  press(XK_a, ControlMask);
  EXPECT_EQ(input.pending(), 2u) << "Control held: the modifiers and the key A, no text";
  input = panels::ui::InputQueue{};
  // Control was already reported with the press before and hasn't changed, so this time no
  // modifier entry joins the key.
  press(XK_Left, ControlMask);
  EXPECT_EQ(input.pending(), 1u) << "an arrow gives its key only";
  input = panels::ui::InputQueue{};
  press(XK_F5, ControlMask);
  EXPECT_EQ(input.pending(), 0u) << "keys the GUI does not name give nothing";
}

// This test's display plays a file manager dragging a file onto the editor.
TEST_F(EditorFrame, DroppedFileUrisReachThePanelsAsPaths) {
  Display* d = display_;
  const auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
  const Atom selection = atom("XdndSelection"), uri_list = atom("text/uri-list"),
             copy = atom("XdndActionCopy");
  // A window that is never mapped: it serves as the drag's sender, owns the selection and receives
  // the editor's replies.
  const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, selection, source, CurrentTime);
  const Window target = f_.inst().gui->view->window();
  const auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
  };
  std::vector<std::pair<std::string, long>> replies;  // message type, l[1]
  // Only the first entry names a local file, so one path is expected, with %20 decoded to a space.
  const std::string offered = "file:///tmp/kick%20drum.wav\r\nhttp://example.com/x.wav\r\n";
  // Serves the editor's frames and answers its requests for the dragged data until `done`.
  const auto pump = [&](auto done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) {
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage) {
          char* name = XGetAtomName(d, e.xclient.message_type);
          replies.emplace_back(name, e.xclient.data.l[1]);
          XFree(name);
        } else if (e.type == SelectionRequest) {
          const XSelectionRequestEvent& r = e.xselectionrequest;
          // The data must be in the requestor's property before the notify goes out, because the
          // notify tells it to read there.
          XChangeProperty(d, r.requestor, r.property, uri_list, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(offered.data()),
                          static_cast<int>(offered.size()));
          XEvent notify{};
          notify.xselection.type = SelectionNotify;
          notify.xselection.requestor = r.requestor;
          notify.xselection.selection = r.selection;
          notify.xselection.target = r.target;
          notify.xselection.property = r.property;
          notify.xselection.time = r.time;
          XSendEvent(d, r.requestor, False, NoEventMask, &notify);
          XFlush(d);
        }
      }
      p()->on_main_thread(p());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  // The top byte of the first value is the protocol version, 5. Its lowest bit is clear, which
  // means the offered types are in the message itself, here just the URI list.
  send("XdndEnter", 5L << 24, static_cast<long>(uri_list), 0, 0);
  // The pointer's root position is packed as x in the high 16 bits and y in the low ones, here
  // (100, 100).
  send("XdndPosition", 0, (100L << 16) | 100, CurrentTime, static_cast<long>(copy));
  pump([&] { return !editor().hovered.empty(); });
  EXPECT_EQ(editor().hovered, std::vector<std::string>{"/tmp/kick drum.wav"}) << "the panel sees what hovers";
  ASSERT_FALSE(replies.empty());
  EXPECT_EQ(replies.front(), (std::pair<std::string, long>{"XdndStatus", 1})) << "the drag is accepted";

  send("XdndDrop", 0, CurrentTime, 0, 0);
  // The size test comes first because `back` on an empty list is undefined; two replies are the
  // status and the finish.
  pump([&] { return replies.size() >= 2 && replies.back().first == "XdndFinished"; });
  ASSERT_FALSE(replies.empty());
  EXPECT_EQ(replies.back(), (std::pair<std::string, long>{"XdndFinished", 1}));
  ASSERT_TRUE(editor().services.drop);
  EXPECT_EQ(editor().services.drop->paths, std::vector<std::string>{"/tmp/kick drum.wav"});
  EXPECT_TRUE(editor().hovered.empty());
  XDestroyWindow(d, source);
}

}  // namespace
}  // namespace plenvor::clap::gui::test
