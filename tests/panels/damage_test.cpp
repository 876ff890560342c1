// Which parts of a frame are drawn again: only tiles whose triangles changed, whole frames when the
// size or the draw data's shape says so, and draw lists cut to those tiles keep every triangle
// that reaches them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "harness/damage.h"
#include "harness/draw_cut.h"
#include "harness/gui_session.h"

namespace plenvor::panels::harness {
namespace {

constexpr int W = 320, H = 200;

// A still background and one small square whose place and colour the case chooses.
struct Scene {
  ImVec2 at{40, 40};
  ImU32 colour = IM_COL32(200, 40, 40, 255);

  Draw draw() const {
    return [this](ui::Ui& ui) {
      ui.painter->AddRectFilled(ImVec2(0, 0), ImVec2(W, H), IM_COL32(20, 20, 24, 255));
      ui.painter->AddRectFilled(at, ImVec2(at.x + 10, at.y + 10), colour);
    };
  }
};

bool covers(std::span<const PixelRect> rects, int x, int y) {
  for (const PixelRect& r : rects)
    if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return true;
  return false;
}

long area(std::span<const PixelRect> rects) {
  long a = 0;
  for (const PixelRect& r : rects) a += static_cast<long>(r.x1 - r.x0) * (r.y1 - r.y0);
  return a;
}

TEST(Damage, RedrawsOnlyTilesWhoseTrianglesChanged) {
  Session s(ImVec2(W, H));
  Scene scene;
  Damage d;
  auto rects = d.update(*s.frame(scene.draw()), W, H);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (PixelRect{0, 0, W, H})) << "the first frame is drawn whole";
  EXPECT_TRUE(d.update(*s.frame(scene.draw()), W, H).empty()) << "the same frame again draws nothing";

  struct Case {
    const char* what;
    ImVec2 at;
    ImU32 colour;
  };
  const Case cases[] = {
      {"moved", ImVec2(200, 120), scene.colour},
      {"recoloured", ImVec2(200, 120), IM_COL32(40, 200, 40, 255)},
      {"moved by a fraction of a pixel", ImVec2(200.25f, 120), IM_COL32(40, 200, 40, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ImVec2 before = scene.at;
    scene.at = c.at, scene.colour = c.colour;
    rects = d.update(*s.frame(scene.draw()), W, H);
    // Both the square's old and new pixels are drawn again, and little else.
    EXPECT_TRUE(covers(rects, static_cast<int>(before.x) + 5, static_cast<int>(before.y) + 5));
    EXPECT_TRUE(covers(rects, static_cast<int>(c.at.x) + 5, static_cast<int>(c.at.y) + 5));
    EXPECT_FALSE(covers(rects, W - 5, 5));
    EXPECT_LE(area(rects), 4L * 4 * Damage::TILE * Damage::TILE);
  }

  // A new size or an explicit request draws everything.
  rects = d.update(*s.frame(scene.draw()), W - 16, H);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (PixelRect{0, 0, W - 16, H}));
  d.invalidate();
  rects = d.update(*s.frame(scene.draw()), W - 16, H);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(area(rects), static_cast<long>(W - 16) * H);
}

TEST(Damage, ManyChangesJoinIntoFewDisjointRectanglesNotTheirBoundingBox) {
  // Small squares, none touching another's tile, all recoloured: more separate changes than
  // rectangles allowed. Two diagonal lines; two curves of 64 squares across a wide frame, like a
  // moving trace; and 100 squares strewn about, where some joined boxes must take in others.
  struct Scene {
    const char* what;
    int w, h;
    std::vector<ImVec2> at;
    double most;  // largest share of the frame the rectangles may cover
  };
  std::vector<Scene> scenes(3);
  scenes[0] = {"diagonals", W, H, {}, 1.0 / 3};
  for (int i = 0; i < 10; ++i) scenes[0].at.emplace_back(32.0f * i + 5, 16.0f * i + 5);
  for (int i = 0; i < 9; ++i) scenes[0].at.emplace_back(32.0f * i + 21, 16.0f * i + 53);
  scenes[1] = {"curves", 1024, 256, {}, 1.0 / 3};
  for (int i = 0; i < 32; ++i) {
    const float y = 96 + std::round(80 * std::sin(i / 5.0f) / 16) * 16;
    scenes[1].at.emplace_back(32.0f * i + 5, y + 5);
    scenes[1].at.emplace_back(32.0f * i + 21, y + 37);
  }
  scenes[2] = {"strewn", 640, 400, {}, 0.8};
  uint32_t v = 7;
  for (int i = 0; i < 100; ++i) {
    v = v * 1664525u + 1013904223u;
    scenes[2].at.emplace_back(32.0f * static_cast<float>((v >> 8) % 20) + 5,
                              32.0f * static_cast<float>((v >> 16) % 12) + 5);
  }
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.what);
    Session s(ImVec2(static_cast<float>(scene.w), static_cast<float>(scene.h)));
    ImU32 colour = IM_COL32(200, 40, 40, 255);
    const Draw draw = [&](ui::Ui& ui) {
      ui.painter->AddRectFilled(ImVec2(0, 0), ImVec2(static_cast<float>(scene.w), static_cast<float>(scene.h)),
                                IM_COL32(20, 20, 24, 255));
      for (const ImVec2& p : scene.at) ui.painter->AddRectFilled(p, ImVec2(p.x + 6, p.y + 6), colour);
    };
    Damage d(0);  // only the joins the limit forces
    d.update(*s.frame(draw), scene.w, scene.h);
    colour = IM_COL32(40, 200, 40, 255);
    const std::span<const PixelRect> rects = d.update(*s.frame(draw), scene.w, scene.h);
    ASSERT_LE(rects.size(), Damage::MAX_RECTS);
    for (const ImVec2& p : scene.at) {
      EXPECT_TRUE(covers(rects, static_cast<int>(p.x) + 3, static_cast<int>(p.y) + 3)) << p.x << "," << p.y;
    }
    for (size_t a = 0; a < rects.size(); ++a)
      for (size_t b = a + 1; b < rects.size(); ++b) EXPECT_FALSE(overlap(rects[a], rects[b])) << a << " " << b;
    // The squares' bounding box is nearly the whole frame; the rectangles stay near the squares.
    EXPECT_LE(area(rects), static_cast<long>(scene.most * scene.w * scene.h));
  }
}

TEST(Damage, NearbyChangesJoinWhereTheJoinDrawsFewTilesMore) {
  // Two squares recoloured: joined when their box adds at most the tiles a rectangle is worth.
  struct Case {
    const char* what;
    ImVec2 a, b;
    int join_tiles;
    size_t rects;
  };
  const Case cases[] = {
      {"near", ImVec2(40, 40), ImVec2(100, 40), Damage::JOIN_TILES, 1},
      {"near, joining only what the limit forces", ImVec2(40, 40), ImVec2(100, 40), 0, 2},
      {"far apart", ImVec2(8, 8), ImVec2(296, 176), Damage::JOIN_TILES, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(ImVec2(W, H));
    ImU32 colour = IM_COL32(200, 40, 40, 255);
    const Draw draw = [&](ui::Ui& ui) {
      ui.painter->AddRectFilled(ImVec2(0, 0), ImVec2(W, H), IM_COL32(20, 20, 24, 255));
      for (const ImVec2& p : {c.a, c.b}) ui.painter->AddRectFilled(p, ImVec2(p.x + 10, p.y + 10), colour);
    };
    Damage d(c.join_tiles);
    d.update(*s.frame(draw), W, H);
    colour = IM_COL32(40, 200, 40, 255);
    const std::span<const PixelRect> rects = d.update(*s.frame(draw), W, H);
    EXPECT_EQ(rects.size(), c.rects);
    for (const ImVec2& p : {c.a, c.b}) EXPECT_TRUE(covers(rects, static_cast<int>(p.x) + 5, static_cast<int>(p.y) + 5));
    if (rects.size() == 2) {
      EXPECT_FALSE(overlap(rects[0], rects[1]));
    }
  }
}

TEST(Damage, CutListsKeepEveryTriangleReachingTheRectanglesAndGiveTheListsBack) {
  Session s(ImVec2(W, H));
  Scene scene;
  Damage d;
  d.update(*s.frame(scene.draw()), W, H);
  scene.at = ImVec2(200, 120);
  ImDrawData& data = *s.frame(scene.draw());
  const std::span<const PixelRect> changed = d.update(data, W, H);
  const std::vector<PixelRect> rects(changed.begin(), changed.end());
  ASSERT_FALSE(rects.empty());
  const ImDrawList& list = *data.CmdLists[0];
  const int cmds = list.CmdBuffer.Size, indices = list.IdxBuffer.Size;

  DrawCut cut;
  ASSERT_TRUE(cut.cut(data, rects, d.bounds(), H));
  // The background's two triangles reach every rectangle; the square's two reach the one it is in.
  EXPECT_GE(list.IdxBuffer.Size, 6 * static_cast<int>(rects.size()) + 6);
  for (const ImDrawCmd& c : list.CmdBuffer) {
    const PixelRect clip = scissor_of(c.ClipRect, data, H);
    bool inside = false;
    for (const PixelRect& r : rects) inside = inside || intersect(clip, r) == clip;
    EXPECT_TRUE(inside) << clip.x0 << "," << clip.y0 << " " << clip.x1 << "," << clip.y1;
  }
  cut.restore(data);
  EXPECT_EQ(list.CmdBuffer.Size, cmds);
  EXPECT_EQ(list.IdxBuffer.Size, indices);
}

TEST(Damage, CutRectanglesStartAtTheLastOpaqueFillCoveringThemWhole) {
  constexpr ImU32 BACKGROUND = IM_COL32(20, 20, 24, 255);
  struct Case {
    const char* what;
    ImU32 well;
    std::optional<WhitePixel> white;
    bool background;  // whether the cut lists still draw the background
    bool covered;     // whether the rectangles need no clearing
  };
  Session s(ImVec2(W, H));
  s.frame([](ui::Ui&) {});
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const WhitePixel white{atlas.TexID, atlas.TexUvWhitePixel};
  // A translucent well hides nothing, but the opaque background below it covers everything.
  const Case cases[] = {
      {"opaque", IM_COL32(13, 14, 16, 255), white, false, true},
      {"translucent", IM_COL32(13, 14, 16, 254), white, true, true},
      {"white pixel unknown", IM_COL32(13, 14, 16, 255), std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The background, then a rounded well with a square moving inside it.
    float x = 120;
    const Draw draw = [&](ui::Ui& ui) {
      ui.painter->AddRectFilled(ImVec2(0, 0), ImVec2(W, H), BACKGROUND);
      ui.painter->AddRectFilled(ImVec2(60, 40), ImVec2(260, 160), c.well, 4);
      ui.painter->AddRectFilled(ImVec2(x, 90), ImVec2(x + 10, 100), IM_COL32(200, 40, 40, 255));
    };
    Damage d;
    d.update(*s.frame(draw), W, H);
    x = 170;
    ImDrawData& data = *s.frame(draw);
    const std::span<const PixelRect> changed = d.update(data, W, H);
    const std::vector<PixelRect> rects(changed.begin(), changed.end());
    ASSERT_FALSE(rects.empty());
    DrawCut cut;
    ASSERT_TRUE(cut.cut(data, rects, d.bounds(), H, c.white));
    bool background = false;
    for (int n = 0; n < data.CmdListsCount; ++n) {
      const ImDrawList& list = *data.CmdLists[n];
      for (const ImDrawCmd& cmd : list.CmdBuffer)
        for (unsigned e = 0; e < cmd.ElemCount; ++e) {
          const ImDrawIdx i = list.IdxBuffer[static_cast<int>(cmd.IdxOffset + e)];
          background = background || list.VtxBuffer[static_cast<int>(cmd.VtxOffset + i)].col == BACKGROUND;
        }
    }
    EXPECT_EQ(background, c.background);
    for (size_t k = 0; k < rects.size(); ++k) EXPECT_EQ(cut.covered(k), c.covered) << k;
    cut.restore(data);
  }
}

TEST(Damage, ScissorsMatchTheRenderersTruncation) {
  ImDrawData data;
  data.DisplayPos = ImVec2(0, 0);
  data.FramebufferScale = ImVec2(1, 1);
  struct Case {
    ImVec4 clip;
    PixelRect want;
  };
  const Case cases[] = {
      {ImVec4(0, 0, 100, 50), {0, 0, 100, 50}},
      // The renderer truncates the left edge and the width (not the right edge), and the bottom edge
      // counted from below and the height.
      {ImVec4(10.6f, 5.5f, 20.3f, 9.25f), {10, 7, 19, 10}},
      {ImVec4(5, 5, 5, 9), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(scissor_of(c.clip, data, 100), c.want);
}

}  // namespace
}  // namespace plenvor::panels::harness
