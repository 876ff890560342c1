// A drum-kit sampler instance in this process with its editor open in a window of the virtual X
// server, for the editor tests: frames served on demand, pointer input and the state read back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsp/tonnell/library/fetch.h"
#include "dsp/tonnell/library/index.h"
#include "dsp/tonnell/state/state.h"
#include "gui/fake_instance.h"
#include "gui/gui.h"
#include "support/xvfb.h"
#include "support/zip_writer.h"

// Before Xlib.h, whose macro Status would rename the types and results these headers name.
#include "dsp/tonnell/kit/cache.h"
#include "harness/png_file.h"
#include "tonnell/panel.h"

#include "gui/editor_window.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plenvor::clap::gui::test {

using namespace std::chrono_literals;

// A tonnell instance in this process with its editor open in a window of the virtual X server.
class TonnellEditor : public testing::Test {
 protected:
  void SetUp() override {
    if (!plenvor::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed";
    server_ = std::make_unique<plenvor::test::Xvfb>();
    ASSERT_TRUE(server_->running()) << server_->failure();
  }
  void open() {
    f_ = std::make_unique<FakeInstance>("tonnell");
    open_editor_window(p(), 1280, 800, display_, parent_, gui_);
    if (HasFatalFailure()) return;
    frames(1);
  }
  void TearDown() override {
    if (gui_) gui_->destroy(p());
    if (display_) XCloseDisplay(display_);
  }
  const clap_plugin* p() { return f_->plugin(); }
  Editor& editor() { return *f_->inst().gui->editor; }
  uint64_t drawn() { return f_->inst().gui->view->frames_drawn(); }
  // N frames drawn, each asked for: an editor at rest draws none of its own.
  void frames(uint64_t n) {
    const uint64_t target = drawn() + n;
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (drawn() < target && std::chrono::steady_clock::now() < until) {
      editor().wake();
      p()->on_main_thread(p());
      std::this_thread::sleep_for(2ms);
    }
    ASSERT_GE(drawn(), target);
  }
  // Serves the editor until `done` holds, at most `limit`.
  template <class Done>
  bool serve_until(Done done, std::chrono::seconds limit = 120s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until) {
      editor().wake();
      p()->on_main_thread(p());
      std::this_thread::sleep_for(5ms);
    }
    return done();
  }
  // Serves the editor until nothing it asked for is outstanding and its last frame asked for no
  // other (a list following an installation asks for frames until it ends), then draws once more.
  bool settle() {
    if (!serve_until([&] { return !editor().working() && !editor().cx().repaint_requested(); })) return false;
    frames(2);
    return true;
  }
  void move(ImVec2 at) {
    editor().cx().input.push(panels::ui::PointerMoved{at.x, at.y});
    frames(2);
  }
  void click(ImVec2 at, int times = 1) {
    move(at);
    for (int i = 0; i < times; ++i) {
      editor().cx().input.push(panels::ui::ButtonEvent{panels::ui::Button::Primary, true});
      editor().cx().input.push(panels::ui::ButtonEvent{panels::ui::Button::Primary, false});
    }
    frames(3 * times);
  }
  dsp::tonnell::state::State state() { return dsp::tonnell::state::State::parse(f_->inst().state); }

  std::unique_ptr<plenvor::test::Xvfb> server_;
  std::unique_ptr<FakeInstance> f_;
  Display* display_ = nullptr;
  Window parent_ = 0;
  const clap_plugin_gui* gui_ = nullptr;
};

// A packs service on the loopback server: index.json and the packs' archives.
struct Service {
  std::filesystem::path dir;
  std::vector<dsp::tonnell::library::PackInfo> packs;
  void add(const std::string& id, const std::string& name, const std::string& zip) {
    namespace lib = dsp::tonnell::library;
    std::ofstream(dir / (id + ".zip"), std::ios::binary) << zip;
    lib::PackInfo p;
    p.id = id;
    p.name = name;
    p.category = "acoustic";
    p.bytes = zip.size();
    p.sha256 = lib::sha256_hex(zip);
    packs.push_back(p);
    const std::string index = lib::write_index_file("", packs);
    std::ofstream(dir / "index.json", std::ios::binary) << index.substr(4, index.size() - 5);
  }
};

// A pack holding the one-pad kit "Pine" (one mic, a short sample).
inline std::string pack_zip() {
  const std::string kit = R"({"name": "Pine Kit", "pads": [{"note": 36, "name": "Kick", "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "a.wav"}}]}]}]})";
  return plenvor::test::make_zip({{"Pine/kit.json", kit}, {"Pine/a.wav", std::string(2000, 'x')}});
}

}  // namespace plenvor::clap::gui::test
