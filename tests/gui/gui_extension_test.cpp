// The GUI extension as a host calls it: negotiation, refusals, sizes in pixels at the host's
// scale, and a window under a virtual X server that draws only while shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "gui/fake_instance.h"
#include "gui/gui.h"
#include "support/xvfb.h"

// Xlib's macros after everything else.
#include <X11/Xlib.h>

namespace plenvor::clap::gui::test {
namespace {

// The plug-in's extension, as a bundle with the editor installed offers it.
const void* extension(FakeInstance& f, const char* id) {
  install_editor(&EDITOR_HOOKS);
  return f.plugin()->get_extension(f.plugin(), id);
}

const clap_plugin_gui& gui_of(FakeInstance& f) {
  auto* gui = static_cast<const clap_plugin_gui*>(extension(f, CLAP_EXT_GUI));
  EXPECT_NE(gui, nullptr);
  return gui ? *gui : GUI_EXTENSION;
}

TEST(GuiExtension, OfferedExactlyToPluginsWithAPanel) {
  FakeInstance gate("gate");
  EXPECT_EQ(extension(gate, CLAP_EXT_GUI), &GUI_EXTENSION);
  EXPECT_EQ(extension(gate, CLAP_EXT_TIMER_SUPPORT), &TIMER_EXTENSION);
  EXPECT_EQ(extension(gate, CLAP_EXT_POSIX_FD_SUPPORT), &FD_EXTENSION);
  FakeInstance compressor("compressor");
  const bool panel = panels::fx::has_panel("compressor");
  EXPECT_EQ(extension(compressor, CLAP_EXT_GUI), panel ? &GUI_EXTENSION : nullptr);
  EXPECT_EQ(extension(compressor, CLAP_EXT_TIMER_SUPPORT), panel ? &TIMER_EXTENSION : nullptr);
  // The vocoder has an editor of its own, though no effect panel.
  FakeInstance vocoder("vocoder");
  EXPECT_FALSE(panels::fx::has_panel("vocoder"));
  EXPECT_EQ(extension(vocoder, CLAP_EXT_GUI), &GUI_EXTENSION);
  EXPECT_EQ(extension(vocoder, CLAP_EXT_POSIX_FD_SUPPORT), &FD_EXTENSION);
  const clap_plugin_gui& g = gui_of(vocoder);
  ASSERT_TRUE(g.create(vocoder.plugin(), CLAP_WINDOW_API_X11, false));
  ASSERT_TRUE(g.set_scale(vocoder.plugin(), 1));
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(g.get_size(vocoder.plugin(), &w, &h));
  EXPECT_EQ(w, 1040u);
  EXPECT_EQ(h, 640u);
  w = 100, h = 100;
  ASSERT_TRUE(g.adjust_size(vocoder.plugin(), &w, &h));
  EXPECT_EQ(w, 720u);
  EXPECT_EQ(h, 480u);
  g.destroy(vocoder.plugin());
}

TEST(GuiExtension, TheChordInstrumentHasAnEditorOfItsOwn) {
  FakeInstance chords("lindell");
  EXPECT_TRUE(panels::fx::has_panel("lindell"));  // drawn through its panel row, at a size of its own
  EXPECT_EQ(extension(chords, CLAP_EXT_GUI), &GUI_EXTENSION);
  const clap_plugin_gui& g = gui_of(chords);
  ASSERT_TRUE(g.create(chords.plugin(), CLAP_WINDOW_API_X11, false));
  ASSERT_TRUE(g.set_scale(chords.plugin(), 1));
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(g.get_size(chords.plugin(), &w, &h));
  EXPECT_EQ(w, 1280u);
  EXPECT_EQ(h, 800u);
  w = 100, h = 100;
  ASSERT_TRUE(g.adjust_size(chords.plugin(), &w, &h));
  EXPECT_EQ(w, 760u);
  EXPECT_EQ(h, 420u);
  g.destroy(chords.plugin());
}

TEST(GuiExtension, NegotiatesX11EmbeddedWindowsOnly) {
  FakeInstance f("gate");
  const clap_plugin_gui& g = gui_of(f);
  const clap_plugin* p = f.plugin();
  EXPECT_TRUE(g.is_api_supported(p, CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(g.is_api_supported(p, CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(g.is_api_supported(p, CLAP_WINDOW_API_COCOA, false));
  EXPECT_FALSE(g.is_api_supported(p, nullptr, false));
  const char* api = nullptr;
  bool floating = true;
  EXPECT_FALSE(g.get_preferred_api(p, &api, nullptr));
  ASSERT_TRUE(g.get_preferred_api(p, &api, &floating));
  EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
  EXPECT_FALSE(floating);
  // Refusals build nothing.
  EXPECT_FALSE(g.create(p, CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(g.create(p, CLAP_WINDOW_API_WAYLAND, false));
  EXPECT_FALSE(f.inst().gui);
  uint32_t w = 0, h = 0;
  EXPECT_FALSE(g.get_size(p, &w, &h));
  EXPECT_FALSE(g.set_size(p, 800, 600));
  EXPECT_FALSE(g.show(p));
}

TEST(GuiExtension, SizesAreShownInPixelsAtTheHostScale) {
  FakeInstance f("gate");
  const clap_plugin_gui& g = gui_of(f);
  const clap_plugin* p = f.plugin();
  ASSERT_TRUE(g.create(p, CLAP_WINDOW_API_X11, false));
  Gui* first = f.inst().gui.get();
  EXPECT_TRUE(g.create(p, CLAP_WINDOW_API_X11, false));  // a second create keeps the first editor
  EXPECT_EQ(f.inst().gui.get(), first);
  EXPECT_FALSE(g.set_scale(p, 0));
  EXPECT_FALSE(g.set_scale(p, std::nan("")));
  ASSERT_TRUE(g.set_scale(p, 2));
  uint32_t w = 0, h = 0;
  EXPECT_FALSE(g.get_size(p, &w, nullptr));
  ASSERT_TRUE(g.get_size(p, &w, &h));
  EXPECT_EQ(w, 2080u);
  EXPECT_EQ(h, 1280u);
  EXPECT_TRUE(g.can_resize(p));
  clap_gui_resize_hints hints{};
  ASSERT_TRUE(g.get_resize_hints(p, &hints));
  EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically && !hints.preserve_aspect_ratio);
  // 3000 x 100 points asked for: 2400 x 480 kept.
  EXPECT_TRUE(g.set_size(p, 6000, 200));
  ASSERT_TRUE(g.get_size(p, &w, &h));
  EXPECT_EQ(w, 4800u);
  EXPECT_EQ(h, 960u);
  uint32_t aw = 1000, ah = 1000;
  ASSERT_TRUE(g.adjust_size(p, &aw, &ah));
  EXPECT_EQ(aw, 1440u);  // 500 points raised to 720
  EXPECT_EQ(ah, 1000u);
  EXPECT_FALSE(g.adjust_size(p, &aw, nullptr));
  EXPECT_FALSE(g.set_parent(p, nullptr));
  clap_window other{};
  other.api = CLAP_WINDOW_API_COCOA;
  other.ptr = &other;
  EXPECT_FALSE(g.set_parent(p, &other));
  EXPECT_FALSE(g.set_transient(p, &other));
  g.destroy(p);
  EXPECT_FALSE(f.inst().gui);
  g.destroy(p);  // nothing left: nothing happens
}

TEST(GuiExtension, ANewEditorOpensAtTheLastSizeOfItsPlugin) {
  FakeInstance f("gate");
  const clap_plugin_gui& g = gui_of(f);
  const clap_plugin* p = f.plugin();
  ASSERT_TRUE(g.create(p, CLAP_WINDOW_API_X11, false));
  ASSERT_TRUE(g.set_scale(p, 1));
  ASSERT_TRUE(g.set_size(p, 900, 600));
  uint32_t w = 0, h = 0;
  g.destroy(p);
  FakeInstance other("gate");
  ASSERT_TRUE(g.create(other.plugin(), CLAP_WINDOW_API_X11, false));
  ASSERT_TRUE(g.set_scale(other.plugin(), 1));
  ASSERT_TRUE(g.get_size(other.plugin(), &w, &h));
  EXPECT_EQ(w, 900u);
  EXPECT_EQ(h, 600u);
  g.destroy(other.plugin());
}

// Runs main-thread callbacks for `seconds`, or until `done`, as a host without timer support
// does when asked.
template <class Done = bool (*)()>
void serve(
    const clap_plugin* p, double seconds, Done done = [] { return false; }) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until && !done()) {
    p->on_main_thread(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
}

// Moves the pointer over the first child of `parent` (the editor's window), as the X server tells a
// window the pointer moved in it: input that keeps the editor's frames due, however slowly a busy
// machine draws them.
void nudge(Display* d, Window parent) {
  Window root = 0, up = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, parent, &root, &up, &kids, &n) || n == 0) {
    if (kids) XFree(kids);
    return;
  }
  XEvent e{};
  e.xmotion.type = MotionNotify;
  e.xmotion.window = kids[0];
  e.xmotion.x = e.xmotion.y = 10;
  XFree(kids);
  XSendEvent(d, e.xmotion.window, False, PointerMotionMask, &e);
  XFlush(d);
}

TEST(GuiExtension, WindowDrawsWhileShownAndCloses) {
  PLENVOR_NEED_XVFB(server);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1040, 640, 0, 0, 0);
  XMapWindow(d, parent);
  XSync(d, False);

  FakeInstance f("gate");
  const clap_plugin_gui& g = gui_of(f);
  const clap_plugin* p = f.plugin();
  ASSERT_TRUE(g.create(p, CLAP_WINDOW_API_X11, false));
  ASSERT_TRUE(g.set_scale(p, 1));
  EXPECT_FALSE(g.show(p));  // no window yet
  clap_window window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = 0;
  EXPECT_FALSE(g.set_parent(p, &window));
  window.x11 = parent;
  ASSERT_TRUE(g.set_parent(p, &window));
  ASSERT_TRUE(g.show(p));
  const Gui& gui = *f.inst().gui;
  // The first frame builds fonts and shaders; the ones after follow at about 60 Hz.
  serve(p, 20, [&] { return gui.view->frames_drawn() >= 1; });
  const auto start = std::chrono::steady_clock::now();
  serve(p, 20, [&] {
    nudge(d, parent);
    return gui.view->frames_drawn() >= 11;
  });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_GE(gui.view->frames_drawn(), 11u) << "frames come from the fallback timer";
  EXPECT_GT(seconds, 10 * 0.015) << "frames are paced, not drawn as fast as possible";

  ASSERT_TRUE(g.hide(p));
  serve(p, 0.1);
  const uint64_t hidden = gui.view->frames_drawn();
  serve(p, 0.2);
  EXPECT_EQ(gui.view->frames_drawn(), hidden) << "a hidden window draws nothing";

  ASSERT_TRUE(g.show(p));
  serve(p, 5, [&] { return gui.view->frames_drawn() > hidden; });
  EXPECT_GT(gui.view->frames_drawn(), hidden);

  // A second set_parent replaces the window; destroy removes it.
  ASSERT_TRUE(g.set_parent(p, &window));
  g.destroy(p);
  XSync(d, False);
  Window root = 0, up = 0, *kids = nullptr;
  unsigned n = 99;
  ASSERT_TRUE(XQueryTree(d, parent, &root, &up, &kids, &n));
  if (kids) XFree(kids);
  EXPECT_EQ(n, 0u) << "the editor's window is gone";
  XDestroyWindow(d, parent);
  XCloseDisplay(d);
}

}  // namespace
}  // namespace plenvor::clap::gui::test
