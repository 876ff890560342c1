// The synthesizer panel's style kit: colour and angle helpers, arcs, content keys, the layer
// cache's reuse and bounds, and the controls' geometry and results in a headless GUI.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "harness/gui_session.h"
#include "panels/vec_eq.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/layers.h"
#include "ulvo/style/mark.h"
#include "ulvo/style/paint.h"
#include "ulvo/style/swells.h"
#include "marks/png_mark.h"

namespace plenvor::panels::ulvo::style {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

TEST(UlvoStyle, ColoursAnglesAndArcs) {
  EXPECT_EQ(a(ACCENT, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(a(ACCENT, 1), ACCENT);
  EXPECT_EQ(a(ACCENT, 2), ACCENT);
  EXPECT_EQ(a(rgb(255, 255, 255), 128 / 255.0f), (Rgba{128, 128, 128, 128}));
  EXPECT_EQ(mix(rgb(0, 0, 0), rgb(255, 100, 10), 0.5f), rgb(128, 50, 5));
  const struct {
    uint32_t source;
    Rgba colour;
  } families[] = {{0, TEXT}, {1, ENV}, {4, ENV}, {5, LFO}, {8, LFO}, {9, TEXT}, {15, MACRO}, {18, MACRO}, {22, TEXT}};
  for (const auto& f : families) EXPECT_EQ(src_col(f.source), f.colour) << f.source;
  EXPECT_FLOAT_EQ(ang(-1), 3 * PI / 4);
  EXPECT_FLOAT_EQ(ang(2), 9 * PI / 4);
  EXPECT_FLOAT_EQ(ang(0.5f), 3 * PI / 2);
  EXPECT_EQ(arc(ImVec2(0, 0), 10, 1, 1).size(), 3u);  // two segments at least
  const auto track = arc(ImVec2(5, 5), 10, 3 * PI / 4, 9 * PI / 4);
  EXPECT_EQ(track.size(), 69u);  // 68 segments
  EXPECT_NEAR(track.back().x, 5 + 10 * std::cos(9 * PI / 4), 1e-4);
}

TEST(UlvoStyle, KeysFeedTheirFieldsInOrder) {
  EXPECT_EQ(slot("swells", 3), Key("swells").u(3).done());
  EXPECT_NE(slot("swells", 3), slot("swells", 4));
  EXPECT_NE(Key("a").s("bc").done(), Key("ab").s("c").done());  // texts are terminated
  EXPECT_EQ(Key("r").rect(ImRect(1.4f, 2.6f, 10.2f, 20.5f)).done(), Key("r").rect(ImRect(1, 3, 10, 21)).done());
  EXPECT_NE(Key("c").col(ACCENT).done(), Key("c").col(PALE).done());
}

TEST(UlvoStyle, LayersServeUnchangedKeysAndRebuildOnScaleOrKey) {
  harness::Session s(ImVec2(200, 200));
  Layers layers;
  int draws = 0;
  const auto draw = [&](ImDrawList& l) {
    ++draws;
    l.AddRectFilled(ImVec2(0, 0), ImVec2(10, 10), IM_COL32_WHITE);
  };
  Shape first, second;
  s.frame([&](ui::Ui&) { first = layers.get(slot("t", 0), 7, draw); });
  s.frame([&](ui::Ui&) { second = layers.get(slot("t", 0), 7, draw); });
  EXPECT_EQ(layers.built, 1u);
  EXPECT_EQ(layers.reused, 1u);
  EXPECT_EQ(first.get(), second.get());  // the mesh is shared, not copied
  ASSERT_TRUE(first);
  EXPECT_EQ(first->indices.size(), 6u);
  s.frame([&](ui::Ui&) { layers.get(slot("t", 0), 8, draw); });  // a changed key
  s.set_scale(2);
  s.frame([&](ui::Ui&) { layers.get(slot("t", 0), 8, draw); });  // the display scale changed
  s.frame([&](ui::Ui&) { layers.get(slot("t", 0), 8, draw); });
  EXPECT_EQ(draws, 3);
  EXPECT_EQ(layers.built, 3u);
  EXPECT_EQ(layers.reused, 2u);
}

TEST(UlvoStyle, LayersDrawAgainOnceTheFontAtlasIsRebuilt) {
  // A text size first asked for rebuilds the atlas before the next frame, moving the white texel
  // and the line rows that kept meshes sample: the picture is made again and samples the new ones.
  harness::Session s(ImVec2(200, 200));
  Layers layers;
  const auto draw = [](ImDrawList& l) { l.AddRectFilled(ImVec2(0, 0), ImVec2(10, 10), IM_COL32_WHITE); };
  s.frame([&](ui::Ui&) { layers.get(slot("t", 0), 7, draw); });
  Shape after;
  s.frame([&](ui::Ui& ui) {
    layers.get(slot("t", 0), 7, draw);
    ui.cx.fonts.get(theme::Family::Proportional, 37.25f);  // not baked yet
  });
  EXPECT_EQ(layers.built, 1u);
  s.frame([&](ui::Ui&) { after = layers.get(slot("t", 0), 7, draw); });
  EXPECT_EQ(layers.built, 2u);
  ASSERT_TRUE(after);
  for (const ImDrawVert& v : after->vertices) {
    EXPECT_FLOAT_EQ(v.uv.x, ImGui::GetIO().Fonts->TexUvWhitePixel.x);
    EXPECT_FLOAT_EQ(v.uv.y, ImGui::GetIO().Fonts->TexUvWhitePixel.y);
  }
}

TEST(UlvoStyle, LayerMapIsEmptiedPastItsBound) {
  harness::Session s(ImVec2(100, 100));
  Layers layers;
  const auto draw = [](ImDrawList& l) { l.AddRectFilled(ImVec2(0, 0), ImVec2(4, 4), IM_COL32_WHITE); };
  s.frame([&](ui::Ui&) {
    for (uint64_t i = 0; i < Layers::MAX_SLOTS; ++i) layers.get(slot("n", i), 1, draw);
    EXPECT_EQ(layers.size(), 161u);
    layers.get(slot("n", 0), 1, draw);  // stored: served, no eviction
    EXPECT_EQ(layers.size(), 161u);
    layers.get(slot("n", 161), 1, draw);  // a 162nd slot empties the map first
    EXPECT_EQ(layers.size(), 1u);
  });
}

// Vertices added to the painter by one drawing step.
template <class F>
int vertices_of(F&& paint) {
  harness::Session s(ImVec2(300, 300));
  int n = 0;
  s.frame([&](ui::Ui& ui) {
    const int before = ui.painter->VtxBuffer.Size;
    paint(ui);
    n = ui.painter->VtxBuffer.Size - before;
  });
  return n;
}

TEST(UlvoStyle, KnobDrawsTheValueArcOnlyPastItsOriginAndTheUnderlayFrom44Points) {
  const auto knob_at = [](float size, float pos, float origin) {
    return vertices_of([&](ui::Ui& ui) { knob(ui.painter, false, ACCENT, ImVec2(100, 100), size, pos, origin); });
  };
  const int still = knob_at(44, 0.5f, 0.5f), moved = knob_at(44, 0.9f, 0.5f);
  EXPECT_GT(still, 0);  // track, face, rim and pointer
  EXPECT_GT(moved, still);
  // 44 points and up: the soft underlay doubles the value arc's stroke.
  const int big_arc = knob_at(44, 0.9f, 0.5f) - knob_at(44, 0.5f, 0.5f);
  const int small_arc = knob_at(43.9f, 0.9f, 0.5f) - knob_at(43.9f, 0.5f, 0.5f);
  EXPECT_GT(big_arc, small_arc);
}

TEST(UlvoStyle, SpacedPlacesTextByItsAlignment) {
  harness::Session s(ImVec2(300, 100));
  s.frame([&](ui::Ui& ui) {
    const ImVec2 pos(150, 50);
    const ImRect tl = spaced(ui.cx, ui.painter, 0x0000, "CUTOFF", BRIGHT, pos, 11, 1.6f);
    const ImRect br = spaced(ui.cx, ui.painter, 0x0202, "CUTOFF", BRIGHT, pos, 11, 1.6f);
    const ImRect mid = spaced(ui.cx, ui.painter, CENTRED, "CUTOFF", BRIGHT, pos, 11, 1.6f);
    const ImRect plain = spaced(ui.cx, ui.painter, 0, "CUTOFF", BRIGHT, pos, 11, 0);
    EXPECT_EQ(tl.Min, pos);
    EXPECT_EQ(br.Max, pos);
    EXPECT_NEAR(mid.GetCenter().x, pos.x, 1e-3);
    EXPECT_NEAR(mid.GetCenter().y, pos.y, 1e-3);
    EXPECT_GT(tl.GetWidth(), plain.GetWidth() + 5);  // six letters, 1.6 points apart
    // A section without a title puts its subtitle where the title would start.
    const ImRect inner = section(ui.cx, ui.painter, ImRect(10, 10, 200, 90), "", "SUB", ACCENT);
    EXPECT_EQ(inner.Min, ImVec2(20, 38));
    EXPECT_EQ(inner.Max, ImVec2(190, 82));
  });
}

TEST(UlvoStyle, SwellsStackUpTo22LayersAndTheScanLineNeedsTwoFrames) {
  Table one;
  one.frames = 1;
  one.data.assign(256, 0.5f);
  Table many;
  many.frames = 100;
  many.data.resize(100 * 256);
  for (size_t i = 0; i < many.data.size(); ++i) many.data[i] = std::sin(static_cast<float>(i) * 0.1f);
  const ImRect r(0, 0, 280, 160);
  const int single = vertices_of([&](ui::Ui& ui) { swells(ui.painter, r, one, 0, ACCENT, true); });
  const int stacked = vertices_of([&](ui::Ui& ui) { swells(ui.painter, r, many, 0, ACCENT, true); });
  EXPECT_GT(single, 0);
  // 21 more layers, each a gradient and a curve of 128 points, a sheen and a horizon.
  EXPECT_GT(stacked, single + 21 * 2 * 128);
  EXPECT_EQ(vertices_of([&](ui::Ui& ui) { swell_live(ui.painter, r, one, 0.5f); }), 0);
  EXPECT_GT(vertices_of([&](ui::Ui& ui) { swell_live(ui.painter, r, many, 1.0f); }), 0);
}

TEST(UlvoStyle, LogoPictureDecodesAndAFailedTextureFallsBackToTheDrawnMark) {
  const auto img = marks::decode_png(png_bytes());
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 512);
  EXPECT_EQ(img->height, 512);
  // Without a renderer no texture can be made: the failure is kept, and the drawn mark shows.
  harness::Session s(ImVec2(100, 100));
  int drawn = 0;
  for (int i = 0; i < 2; ++i)
    s.frame([&](ui::Ui& ui) {
      const int before = ui.painter->VtxBuffer.Size;
      mark(ui.cx, ui.painter, ImRect(10, 10, 40, 40), 0);
      drawn = ui.painter->VtxBuffer.Size - before;
    });
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(marks::texture_once(s.cx(), "ulvo-mark", png_bytes()), std::nullopt);
}

// Controls: three cells, clicks on the selected item and on another, hover.
TEST(UlvoControls, SegmentsAndTabsAnswerOnlyANewPick) {
  harness::Session s(ImVec2(300, 100));
  const std::string_view items[] = {"Poly", "Mono", "Legato"};
  std::optional<size_t> seg_pick, tab_pick;
  const auto draw = [&](ui::Ui& ui) {
    if (auto p = seg(ui, ImRect(0, 0, 90, 14), ui.make_id("s"), items, 1, ACCENT)) seg_pick = p;
    if (auto p = tabs(ui, ImRect(0, 40, 300, 64), ui.make_id("t"), items, 0, {})) tab_pick = p;
  };
  s.frame(draw);
  s.click(ImVec2(45, 7));  // the selected middle cell (30..60, inset 2)
  s.settle(draw);
  EXPECT_FALSE(seg_pick);
  s.click(ImVec2(75, 7));
  s.settle(draw);
  EXPECT_EQ(seg_pick, 2u);
  s.click(ImVec2(50, 52));  // the selected first tab
  s.settle(draw);
  EXPECT_FALSE(tab_pick);
  s.click(ImVec2(150, 52));
  s.settle(draw);
  EXPECT_EQ(tab_pick, 1u);
}

TEST(UlvoControls, ButtonLatchAndLampReportClicks) {
  harness::Session s(ImVec2(300, 100));
  int clicks = 0;
  const auto draw = [&](ui::Ui& ui) {
    clicks += btn(ui, ImRect(0, 0, 24, 24), ui.make_id("b"), "\u203A", false).clicked;
    clicks += 10 * latch(ui, ImRect(40, 0, 150, 22), ui.make_id("l"), "AUDITION", true, PALE).clicked;
    clicks += 100 * lamp(ui, ImRect(200, 0, 214, 14), ui.make_id("p"), false, ACCENT).clicked;
  };
  s.frame(draw);
  for (ImVec2 p : {ImVec2(12, 12), ImVec2(90, 11), ImVec2(207, 7)}) {
    s.click(p);
    s.settle(draw);
  }
  EXPECT_EQ(clicks, 111);
}

}  // namespace
}  // namespace plenvor::panels::ulvo::style
