/*
 * Checks the icon pictures by the vertices they add to a draw list, without rendering any pixels,
 * and then the decoding and drawing of the brand mark. Most cases draw one code into a fresh
 * session and compare the captured vertices, or the bounds of those in one exact colour, with
 * sizes worked out from the rectangle. The brand mark cases install their own texture maker, so
 * that they can see when a texture is asked for and how it is drawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "harness/gui_session.h"
#include "icons/icons.h"
#include "panels/vec_eq.h"
#include "vorl_mark/vorl_mark.h"

namespace plenvor::panels::icons {
namespace {

// Texture coordinates are left out. Positions compare exactly, so two pictures are equal only if
// they add the same vertices in the same order.
struct Vtx {
  ImVec2 pos;
  ImU32 col;
  bool operator==(const Vtx& o) const { return pos.x == o.pos.x && pos.y == o.pos.y && col == o.col; }
};

// The vertices one picture adds to an empty panel.
std::vector<Vtx> picture(uint8_t code, const ImRect& rect, theme::Rgba colour = theme::rgb(200, 210, 220)) {
  // Each call has its own session, and only vertices added after the starting index are kept, so
  // whatever the frame itself has drawn before does not count.
  harness::Session s;
  std::vector<Vtx> out;
  s.frame([&](ui::Ui& ui) {
    const int from = ui.painter->VtxBuffer.Size;
    draw(ui.painter, rect, code, colour);
    for (int i = from; i < ui.painter->VtxBuffer.Size; ++i)
      out.push_back({ui.painter->VtxBuffer[i].pos, ui.painter->VtxBuffer[i].col});
  });
  return out;
}

// Only exact colour matches count, which leaves out the transparent fringe of anti-aliased shapes.
// Without a match the box stays inverted, with Min above Max.
ImRect box_of(const std::vector<Vtx>& vs, theme::Rgba colour) {
  ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (const Vtx& v : vs)
    if (v.col == theme::to_im(colour)) box.Add(v.pos);
  return box;
}

// The expected scale is the shorter side over 20, held within 0.75 to 1.5: 10 points give 0.5,
// raised to 0.75, and 60 give 3, lowered to 1.5. The stroke is 1.5 times the scale within 1.2 to
// 2.2, so scale 1.5 gives 2.25, cut to 2.2. The mark's side is the shorter side plus 2.
TEST(Icons, ScaleStrokeAndMarkSquareFollowTheRectangle) {
  const struct {
    ImRect rect;
    float scale, stroke, mark;
  } cases[] = {
      {ImRect(0, 0, 20, 20), 1, 1.5f, 22},    {ImRect(0, 0, 10, 10), 0.75f, 1.2f, 12},
      {ImRect(0, 0, 40, 20), 1, 1.5f, 22},    {ImRect(0, 0, 60, 60), 1.5f, 2.2f, 62},
      {ImRect(0, 0, 16, 16), 0.8f, 1.2f, 18}, {ImRect(0, 0, 26, 30), 1.3f, 1.95f, 28},
  };
  for (const auto& c : cases) {
    const float s = scale_for(c.rect);
    EXPECT_FLOAT_EQ(s, c.scale);
    EXPECT_FLOAT_EQ((G{nullptr, {}, s, {}}.stroke()), c.stroke);
    const ImRect m = mark_square(c.rect);
    EXPECT_FLOAT_EQ(m.GetWidth(), c.mark);
    EXPECT_FLOAT_EQ(m.GetHeight(), c.mark);
    EXPECT_EQ(m.GetCenter(), c.rect.GetCenter());
  }
}

TEST(Icons, PicturesLandScaledAroundTheCentre) {
  const theme::Rgba c = theme::rgb(200, 210, 220);
  // Stop: a filled square of 9 units without an outline.
  const ImRect stop = box_of(picture(1, ImRect(100, 100, 140, 140), c), c);
  // A 40-point rectangle reaches the top scale of 1.5, so the square spans 120 ± 6.75, from 113.25
  // to 126.75.
  EXPECT_NEAR(stop.Min.x, 120 - 4.5f * 1.5f, 0.51);  // anti-aliasing keeps its fringe in another colour
  EXPECT_NEAR(stop.Max.y, 120 + 4.5f * 1.5f, 0.51);
  // Level bars: six strokes from x = -6 to 6 units; the stroke width shows at the two outer ones.
  for (const auto& [rect, scale, stroke] :
       {std::tuple{ImRect(0, 0, 20, 20), 1.0f, 1.5f}, std::tuple{ImRect(0, 0, 60, 60), 1.5f, 2.2f}}) {
    // The expected widths are 12 + 0.5 = 12.5 at scale 1 and 18 + 1.2 = 19.2 at scale 1.5.
    const ImRect bars = box_of(picture(14, rect, c), c);
    const float centre = rect.GetCenter().x;
    EXPECT_NEAR(bars.GetCenter().x, centre, 0.01);
    // The opaque part of an anti-aliased stroke is the width less one point of fringe.
    EXPECT_NEAR(bars.GetWidth(), 12 * scale + (stroke - 1), 0.01) << scale;
    EXPECT_NEAR(bars.GetHeight(), 13 * scale, 0.6) << scale;
  }
}

TEST(Icons, AliasCodesDrawTheSameAndEveryCodeDrawsSomething) {
  const ImRect r(10, 10, 34, 34);
  for (const auto& [a, b] : {std::pair{15, 48}, std::pair{21, 36}, std::pair{40, 49}})
    EXPECT_EQ(picture(static_cast<uint8_t>(a), r), picture(static_cast<uint8_t>(b), r)) << a;
  for (int code = 0; code < COUNT; ++code) {
    // SAMPLED_MARK needs a texture to add any vertices, and picture() provides none.
    if (code == SYNTH_MARK || code == SAMPLED_MARK) continue;
    EXPECT_FALSE(picture(static_cast<uint8_t>(code), r).empty()) << code;
  }
  EXPECT_TRUE(picture(56, r).empty());
  EXPECT_TRUE(picture(NO_ICON, r).empty());
  // Two different codes must differ, or the alias checks above would prove nothing.
  EXPECT_NE(picture(15, r), picture(16, r));
}

TEST(Icons, StepGridCornersRoundPerScale) {
  // The unlit colour is 35 % of the lit one in each channel: 200, 100, 40 become 70, 35, 14.
  const theme::Rgba c = theme::rgb(200, 100, 40), unlit = theme::rgb(70, 35, 14);
  const auto count = [](const std::vector<Vtx>& vs, theme::Rgba col) {
    return std::count_if(vs.begin(), vs.end(), [&](const Vtx& v) { return v.col == theme::to_im(col); });
  };
  // Scale 0.75: 0.375 rounds to square corners, drawn exactly on the cell edges (no fringe).
  const auto small = picture(21, ImRect(0, 0, 10, 10), c);
  // A square-cornered cell takes four vertices, so six cells give exactly 24; a rounded corner
  // needs more, which is what the larger size is tested for.
  EXPECT_EQ(count(small, c), 6 * 4);
  EXPECT_FLOAT_EQ(box_of(small, c).Min.x, 5 - 6.2f * 0.75f);
  EXPECT_FLOAT_EQ(box_of(small, c).Max.y, 5 + 4.8f * 0.75f);
  EXPECT_EQ(count(small, unlit), 6 * 4);  // six unlit cells too small to show their radius
  // Scale 1.5: lit corners round(0.75) = 1 point and unlit ones 1 point: both rounded.
  const auto big = picture(21, ImRect(0, 0, 60, 60), c);
  EXPECT_GT(count(big, c), 6 * 4);
  EXPECT_GT(count(big, unlit), 6 * 4);
  EXPECT_NEAR(box_of(big, c).Min.x, 30 - 6.2f * 1.5f, 0.51);
}

TEST(Icons, ArcSegments) {
  // The expected count is four segments per radian, rounded up, with at least three, plus one
  // closing point. A sweep of 0.1 gives 3 segments and 4 points.
  EXPECT_EQ(G::arc_points(0, 0, 5, 0, 0.1f).size(), 4u);
  const auto full = G::arc_points(1, 2, 5, 0, 2 * 3.14159265f);
  EXPECT_EQ(full.size(), 27u);  // ceil(4 x 2 pi) = 26 segments
  EXPECT_NEAR(full.front().x, 6, 1e-5);
  EXPECT_NEAR(full.back().y, 2, 1e-4);
  const auto back = G::arc_points(0, 0, 3, 1, -1);  // either direction
  // A sweep of 2 radians gives 8 segments, so index 4 is the midpoint at angle 0, where x equals
  // the radius.
  EXPECT_EQ(back.size(), 9u);
  EXPECT_NEAR(back[4].x, 3, 1e-6);
}

TEST(BrandMark, TheCompiledPictureDecodesAndBadBytesDoNot) {
  const auto img = vorl_mark::decode_png(vorl_mark::png_bytes());
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, 512);
  EXPECT_EQ(img->height, 512);
  EXPECT_EQ(img->rgba.size(), 512u * 512 * 4);
  // Pixels are four bytes each, row by row, with alpha last, so index 3 is the alpha of the first
  // pixel.
  EXPECT_EQ(img->rgba[3], 0);                            // transparent corner
  EXPECT_EQ(img->rgba[(256 * 512 + 256) * 4 + 3], 255);  // opaque centre
  // Truncated, meaningless and empty input must each yield no picture.
  const auto bytes = vorl_mark::png_bytes();
  EXPECT_FALSE(vorl_mark::decode_png(bytes.first(bytes.size() / 2)).has_value());
  const std::vector<uint8_t> junk(100, 0x42);
  EXPECT_FALSE(vorl_mark::decode_png(junk).has_value());
  EXPECT_FALSE(vorl_mark::decode_png({}).has_value());
}

TEST(BrandMark, WithoutATextureNothingIsDrawnAndNothingRetried) {
  harness::Session s;
  int made = 0;
  s.cx().set_texture_maker(
      [&](std::string_view name, int w, int h, const uint8_t*) -> std::optional<ImTextureID> {
        ++made;
        EXPECT_EQ(name, "vorl-mark");
        EXPECT_EQ(w, 512);
        EXPECT_EQ(h, 512);
        return std::nullopt;
      });
  // Starts at -1 so that a callback that never ran cannot pass for one that added nothing.
  int added = -1;
  const auto mark = [&](ui::Ui& ui) {
    const int before = ui.painter->VtxBuffer.Size;
    draw(ui.painter, ImRect(0, 0, 40, 40), SAMPLED_MARK, theme::rgb(255, 255, 255));
    added = ui.painter->VtxBuffer.Size - before;
  };
  s.frame(mark);
  s.frame(mark);
  // The maker refused in the first frame, and the second must not ask again.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(added, 0);
  // A texture: one untinted image over the mark square.
  harness::Session t;
  // A second session is used because the first does not repeat its failed attempt. The id 7 only
  // has to be recognisable among the draw commands.
  t.cx().set_texture_maker([](std::string_view, int, int, const uint8_t*) -> std::optional<ImTextureID> {
    return reinterpret_cast<ImTextureID>(uintptr_t{7});
  });
  ImDrawData* d = t.frame([&](ui::Ui& ui) { draw(ui.painter, ImRect(0, 0, 40, 20), SAMPLED_MARK, {}); });
  bool found = false;
  for (int l = 0; l < d->CmdListsCount; ++l)
    for (const ImDrawCmd& cmd : d->CmdLists[l]->CmdBuffer)
      if (cmd.TextureId == reinterpret_cast<ImTextureID>(uintptr_t{7})) {
        found = true;
        // Indices count from the command's own vertex offset, so both offsets must be applied
        // before looking up a vertex.
        const ImDrawVert* v = d->CmdLists[l]->VtxBuffer.Data + cmd.VtxOffset;
        const ImDrawIdx* idx = d->CmdLists[l]->IdxBuffer.Data + cmd.IdxOffset;
        ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
          box.Add(v[idx[i]].pos);
          EXPECT_EQ(v[idx[i]].col, IM_COL32_WHITE);
        }
        EXPECT_EQ(box.Min, ImVec2(9, -1));  // 22-point square centred on (20, 10)
        EXPECT_EQ(box.Max, ImVec2(31, 21));
      }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace plenvor::panels::icons
