// Two bundles in one host process each keep their own GUI: two copies of the gate's bundle,
// loaded from different files as a host loads two plug-ins, open their editors side by side.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "clap_abi/clap_abi.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/xvfb.h"

// Xlib's macros after everything else.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plenvor::test {
namespace {

// A host without timer support: the editors pace themselves and ask for callbacks.
struct CallbackHost {
  // The record's host_data points back at this object, so a CallbackHost has to stay where it was
  // built: a copy's callbacks would still set the first one's flag.
  CallbackHost() {
    record.clap_version = CLAP_VERSION;
    record.host_data = this;
    record.name = "two-bundles";
    record.vendor = "test";
    record.url = "";
    record.version = "1";
    record.get_extension = [](const clap_host*, const char*) -> const void* { return nullptr; };
    record.request_restart = [](const clap_host*) {};
    record.request_process = [](const clap_host*) {};
    record.request_callback = [](const clap_host* h) {
      // CLAP lets a plug-in ask for a callback from any thread, hence an atomic flag here and the
      // on_main_thread call left to the test's own loop.
      static_cast<CallbackHost*>(h->host_data)->asked = true;
    };
  }
  clap_host record{};
  std::atomic<bool> asked{false};
};

// Plain pointers with no destructor: the test itself destroys the GUI, then the plug-in, then
// calls deinit, in that order.
struct Loaded {
  void* handle = nullptr;
  const clap_plugin_entry* entry = nullptr;
  const clap_plugin* plugin = nullptr;
  const clap_plugin_gui* gui = nullptr;
};

// Follows CLAP's order: the entry's init before its factory, and the plug-in's init before its
// extensions are asked for. The host is kept by address in the plug-in, so it must outlive it.
Loaded load(const std::string& path, const CallbackHost& host) {
  Loaded l;
  // RTLD_LOCAL keeps one bundle's symbols from being used to resolve the other's; with global
  // symbols the second copy could bind to the first one's GUI state.
  l.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(l.handle, nullptr) << dlerror();
  // Leaves gui null, which the test's first assertion catches.
  if (!l.handle) return l;
  l.entry = static_cast<const clap_plugin_entry*>(dlsym(l.handle, "clap_entry"));
  EXPECT_TRUE(l.entry && l.entry->init(path.c_str()));
  auto* factory = static_cast<const clap_plugin_factory*>(l.entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
  l.plugin = factory->create_plugin(factory, &host.record, d->id);
  EXPECT_TRUE(l.plugin && l.plugin->init(l.plugin));
  l.gui = static_cast<const clap_plugin_gui*>(l.plugin->get_extension(l.plugin, CLAP_EXT_GUI));
  return l;
}

// Reading the parent window also takes in the visible child windows inside it, so an embedded
// editor's drawing shows up here. An image that can't be had gives 0, which differs from the
// background the test waits for.
unsigned long pixel(Display* d, Window w, int x, int y) {
  XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return p;
}

TEST(TwoBundles, EditorsOfTwoBundlesDrawSideBySide) {
  PLENVOR_NEED_XVFB(server);
  const std::string dir = plenvor::test::scratch_folder() + "plenvor-two";
  std::filesystem::create_directories(dir);
  const std::string a = dir + "/first.clap", b = dir + "/second.clap";
  // dlopen gives the same handle back for a file that is already loaded, so two separate copies
  // are needed to get two sets of globals.
  std::filesystem::copy_file(bundle_path("gate"), a, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(bundle_path("gate"), b, std::filesystem::copy_options::overwrite_existing);

  CallbackHost host;
  Loaded first = load(a, host), second = load(b, host);
  ASSERT_TRUE(first.gui && second.gui);
  ASSERT_NE(first.handle, second.handle);
  ASSERT_NE(first.gui, second.gui) << "each bundle has its own editor code";
  for (void* h : {first.handle, second.handle}) {
    EXPECT_EQ(dlsym(h, "GImGui"), nullptr) << "the GUI's globals stay inside the bundle";
    EXPECT_EQ(dlsym(h, "_ZN5ImGui17GetCurrentContextEv"), nullptr);
  }

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  std::vector<Window> parents;
  for (Loaded* l : {&first, &second}) {
    // The second window starts at 1100, past the first one's 1040 points of width, so neither
    // covers the other and both keep readable pixels.
    const int x = parents.empty() ? 0 : 1100;
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), x, 0, 1040, 640, 0, 0, 0);
    XMapWindow(d, parent);
    // The editor talks to the X server over its own connection, so the parent must exist there
    // before its id is handed over.
    XSync(d, False);
    parents.push_back(parent);
    ASSERT_TRUE(l->gui->create(l->plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(l->gui->set_scale(l->plugin, 1));
    clap_window w{};
    w.api = CLAP_WINDOW_API_X11;
    w.x11 = parent;
    ASSERT_TRUE(l->gui->set_parent(l->plugin, &w));
    ASSERT_TRUE(l->gui->show(l->plugin));
  }
  const unsigned long background = 0x191B1E;
  const auto serve_until_drawn = [&](const std::vector<Loaded*>& editors,
                                     const std::vector<Window>& windows) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      // The flag is cleared before the calls, so a request made during on_main_thread is kept for
      // the next turn. Both plug-ins share this host, so the flag doesn't tell who asked and each
      // listed editor is served.
      if (host.asked.exchange(false))
        for (Loaded* l : editors) l->plugin->on_main_thread(l->plugin);
      bool all = true;
      for (Window w : windows) all = all && pixel(d, w, 8, 632) == background;
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  EXPECT_TRUE(serve_until_drawn({&first, &second}, parents)) << "both editors draw their panels";

  // Closing one leaves the other drawing: shown again, its window starts black until a frame comes.
  first.gui->destroy(first.plugin);
  second.gui->hide(second.plugin);
  second.gui->show(second.plugin);
  // The editor's own connection sent its unmap and map before the X server may have handled them:
  // wait for the window to lose its pixels, serving no frame meanwhile.
  const auto lost_until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (pixel(d, parents[1], 8, 632) == background && std::chrono::steady_clock::now() < lost_until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Without this check the next wait could pass on pixels left from before the hide.
  EXPECT_NE(pixel(d, parents[1], 8, 632), background);
  EXPECT_TRUE(serve_until_drawn({&second}, {parents[1]})) << std::hex << pixel(d, parents[1], 8, 632);
  second.gui->destroy(second.plugin);

  // The parent windows go last, after the editors inside them are gone.
  for (Loaded* l : {&first, &second}) {
    l->plugin->destroy(l->plugin);
    l->entry->deinit();
  }
  for (Window w : parents) XDestroyWindow(d, w);
  XCloseDisplay(d);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace plenvor::test
