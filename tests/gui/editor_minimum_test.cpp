// Every editor at its smallest size, at scales 1 and 2 (a HiDPI laptop's screen): plenvor-host
// opens it there, the window being the minimum times the scale, and screenshots show it drawn; and
// in this process every control bound to a parameter that a frame at that size drew lies inside
// the window with a size of its own, none pushed out or squeezed to nothing by the layout.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clap/desc.h"
#include "gui/editor/editor.h"
#include "gui/editor_window.h"
#include "gui/fake_instance.h"
#include "gui/gui.h"
#include "gui/host_shots.h"
#include "gui/sizes.h"
#include "panels/tonnell_kits.h"
#include "support/xvfb.h"

#include <X11/Xlib.h>

namespace plenvor::clap::gui::test {
namespace {

struct Case {
  std::string id;
  double scale;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Def& row : defs())
    if (has_editor(row.id))
      for (const double s : {1.0, 2.0}) out.push_back({std::string(row.id), s});
  return out;
}

class EditorMinimum : public ::testing::TestWithParam<Case> {};

TEST_P(EditorMinimum, OpensThereThroughTheHostAndDraws) {
  PLENVOR_NEED_XVFB(server);
  const auto& [id, scale] = GetParam();
  panels::test::TonnellKits kits;  // the drum-kit sampler shows its smallest layout with a kit
  kits.kit("oak", 12);
  const Size min = sizes(id).minimum;
  const std::string name = "minimum-" + id + "@" + std::to_string(static_cast<int>(scale)) + "x.png";
  // 1 x 1 points is held to the minimum.
  const png::Picture shot = plenvor::test::shots::screenshot(
      id, "--size 1x1 --scale " + std::to_string(scale) + " --seconds 1.5", name);
  EXPECT_EQ(shot.width, static_cast<int>(min.width * scale));
  EXPECT_EQ(shot.height, static_cast<int>(min.height * scale));
  EXPECT_GE(plenvor::test::shots::colours(shot, 8), 8u) << "the editor drew its panel";
  // Fits a 2560 x 1440 screen with room for the host's own window frame.
  EXPECT_LE(min.width * 2, 2560u);
  EXPECT_LE(min.height * 2, 1440u - 80u);
}

TEST_P(EditorMinimum, EveryParameterControlLiesInsideTheWindow) {
  if (!plenvor::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed";
  plenvor::test::Xvfb server;
  ASSERT_TRUE(server.running()) << server.failure();
  const auto& [id, scale] = GetParam();
  panels::test::TonnellKits kits;
  kits.kit("oak", 12);
  const Size min = sizes(id).minimum;
  const auto px = [&](uint32_t points) { return static_cast<unsigned>(points * scale); };
  FakeInstance f(id);
  const clap_plugin* p = f.plugin();
  Display* display = nullptr;
  ::Window parent = 0;
  const clap_plugin_gui* gui = nullptr;
  open_editor_window(p, px(min.width), px(min.height), display, parent, gui, scale, true);
  if (!HasFatalFailure()) {
    // Frames until the editor has drawn controls (a kit or a preset may still be loading), then a few more.
    const x11::View& view = *f.inst().gui->view;
    Editor& editor = *f.inst().gui->editor;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    uint64_t settled = 0;
    while (std::chrono::steady_clock::now() < until && settled < 30) {
      const uint64_t before = view.frames_drawn();
      p->on_main_thread(p);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (view.frames_drawn() > before && !editor.cx().param_controls().empty()) ++settled;
    }
    const std::vector<ImRect> controls = editor.cx().param_controls();
    EXPECT_FALSE(controls.empty()) << id << " drew no control bound to a parameter";
    const ImRect window(0, 0, static_cast<float>(min.width), static_cast<float>(min.height));
    for (const ImRect& c : controls) {
      EXPECT_TRUE(window.Contains(c)) << id << " at " << scale << ": control (" << c.Min.x << ", " << c.Min.y << ")-("
                                      << c.Max.x << ", " << c.Max.y << ") outside " << min.width << " x " << min.height;
      EXPECT_GT(c.GetWidth(), 1.0f) << id;
      EXPECT_GT(c.GetHeight(), 1.0f) << id;
    }
  }
  if (gui) gui->destroy(p);
  if (display) XCloseDisplay(display);
}

INSTANTIATE_TEST_SUITE_P(Rows, EditorMinimum, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n = info.param.id + "_x" + std::to_string(static_cast<int>(info.param.scale));
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
}  // namespace plenvor::clap::gui::test
