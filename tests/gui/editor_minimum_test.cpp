// Every editor at its minimum size, at scales 1 and 2. Drawn in a GUI session (and the wavetable
// synth in each of its views): every control that takes the pointer has a size, lies in the panel
// above the status line and overlaps no other. Through plenvor-host gui --scale: the window is the minimum's
// size in pixels and shows the panel.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "gui/editor_panel.h"
#include "gui/host_shots.h"
#include "gui/sizes.h"
#include "harness/gui_session.h"
#include "panels/tonnell_kits.h"
#include "support/xvfb.h"
#include "ulvo/state.h"

namespace plenvor::clap::gui {
namespace {

using test::EditorPanel;

std::string text(const ImRect& r) {
  return "(" + std::to_string(r.Min.x) + ", " + std::to_string(r.Min.y) + ")-(" + std::to_string(r.Max.x) +
         ", " + std::to_string(r.Max.y) + ")";
}

bool contains(const ImRect& outer, const ImRect& r) {
  return r.Min.x >= outer.Min.x - 0.5f && r.Min.y >= outer.Min.y - 0.5f && r.Max.x <= outer.Max.x + 0.5f &&
         r.Max.y <= outer.Max.y + 0.5f;
}

bool overlap(const ImRect& a, const ImRect& b) {
  return a.Min.x < b.Max.x - 0.5f && b.Min.x < a.Max.x - 0.5f && a.Min.y < b.Max.y - 0.5f &&
         b.Min.y < a.Max.y - 0.5f;
}

// Of two controls under the pointer Dear ImGui gives it to the one recorded first, so a small
// control recorded before a larger one under it (a row's star, a black key over the white ones)
// sits on it and keeps its own area; any other overlap hides part of the later control.
bool sits_on(const ImRect& first, const ImRect& later) {
  return first.GetWidth() <= later.GetWidth() && first.GetHeight() <= later.GetHeight() &&
         first.GetArea() < later.GetArea();
}

// The layout faults of the controls the last frame drew in a panel of `panel` points (the window
// above its status line).
void expect_sound_layout(const std::vector<ImRect>& controls, const ImRect& panel) {
  EXPECT_FALSE(controls.empty()) << "no control was drawn";
  for (const ImRect& c : controls) {
    EXPECT_TRUE(c.GetWidth() > 0 && c.GetHeight() > 0) << "a control of no size at " << text(c);
    EXPECT_TRUE(contains(panel, c))
        << "a control outside the panel (over the status line or past the window) at " << text(c);
  }
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(overlap(controls[i], controls[j]) && !sits_on(controls[i], controls[j]))
          << "controls " << i << " and " << j << " overlap: " << text(controls[i]) << " and "
          << text(controls[j]);
}

// The triangles of a frame, as far as their clips show them, that reach below `bottom`: on the
// status line under the panel. The session's window paints its background over the whole
// display first; that is not the panel's.
void expect_nothing_drawn_below(const ImDrawData& data, float bottom) {
  const ImRect display(data.DisplayPos, ImVec2(data.DisplayPos.x + data.DisplaySize.x,
                                               data.DisplayPos.y + data.DisplaySize.y));
  int below = 0;
  ImRect first;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) continue;
      const ImRect clip(cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w);
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        ImRect shape(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (unsigned k = 0; k < 3; ++k)
          shape.Add(list.VtxBuffer[static_cast<int>(cmd.VtxOffset +
                                                    list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])]
                        .pos);
        if (shape.Contains(display)) continue;
        shape.ClipWithFull(clip);
        if (shape.Max.y > bottom + 0.5f && shape.Min.y < shape.Max.y && shape.Min.x < shape.Max.x &&
            below++ == 0)
          first = shape;
      }
    }
  }
  EXPECT_EQ(below, 0) << "triangles drawn over the status line, the first at " << text(first);
}

class EditorMinimum : public ::testing::TestWithParam<std::string> {};

TEST_P(EditorMinimum, ControlsLieInThePanelApartAndHaveASize) {
  const std::string id = GetParam();
  panels::test::TonnellKits kits;  // the drum-kit sampler shows its pads once it has a kit
  kits.kit("minimum", 4);
  const Size min = sizes(id).minimum;
  const ImVec2 points(static_cast<float>(min.width), static_cast<float>(min.height));
  std::vector<uint8_t> views{panels::ulvo::SYNTH};
  if (id == "ulvo") views = {panels::ulvo::SYNTH, panels::ulvo::MOD, panels::ulvo::FX, panels::ulvo::PRESETS};
  for (const float scale : {1.0f, 2.0f})
    for (const uint8_t view : views) {
      SCOPED_TRACE("scale " + std::to_string(scale) + ", view " + std::to_string(view));
      panels::harness::Session s(points, scale);
      EditorPanel p(id, points);
      p.setup = [view](EditorPanel& e) {
        if (e.view.ulvo) e.view.ulvo->state.view = view;
      };
      for (int i = 0; i < 3; ++i) s.frame(std::ref(p));
      expect_nothing_drawn_below(*s.frame(std::ref(p)), p.content.Max.y);
      expect_sound_layout(s.cx().controls, p.content);
    }
}

TEST_P(EditorMinimum, HostWindowHasTheMinimumInPixelsAtScalesOneAndTwo) {
  PLENVOR_NEED_XVFB(server);
  const std::string id = GetParam();
  const Size min = sizes(id).minimum;
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const std::string name = "minimum_" + id + "_x" + std::to_string(static_cast<int>(scale)) + ".png";
    const png::Picture p =
        plenvor::test::shots::screenshot(id,
                                         "--seconds 0.2 --size " + std::to_string(min.width) + "x" +
                                             std::to_string(min.height) + " --scale " + std::to_string(scale),
                                         name);
    EXPECT_EQ(static_cast<uint32_t>(p.width), to_pixels(min.width, scale));
    EXPECT_EQ(static_cast<uint32_t>(p.height), to_pixels(min.height, scale));
    EXPECT_GT(plenvor::test::shots::colours(p, 64), 16u) << "the window shows no panel";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, EditorMinimum, ::testing::ValuesIn(test::editor_rows()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace plenvor::clap::gui
