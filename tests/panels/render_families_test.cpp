// One picture per family of the toolkit's second part, rendered headless and written to the
// build's artifacts folder, with a few pixels read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "host/link.h"
#include "icons/icons.h"
#include "kit/analyzer.h"
#include "kit/grids.h"
#include "kit/kit_colours.h"
#include "kit/meters.h"
#include "kit/shapes.h"
#include "kit/trace.h"
#include "panels/fake_host.h"
#include "param/controls.h"
#include "theme/palette.h"

namespace plenvor::panels {
namespace {

using theme::rgb;
using namespace theme::palette;

// A target of the session's size with `draw` rendered on it over `clear`, after a frame that bakes
// its fonts; the session must outlive the target.
template <class Draw>
Result<std::unique_ptr<harness::GlTarget>> drawn(harness::Session& s, ImVec2 size, Draw draw, theme::Rgba clear) {
  auto opened = harness::GlTarget::open(static_cast<int>(size.x), static_cast<int>(size.y));
  if (!opened) return opened;
  (*opened)->attach(s.cx());
  s.frame(draw);
  (*opened)->render(s.frame(draw), clear);
  return opened;
}

// Renders `draw` and writes artifacts/<name>.png.
template <class Draw>
void render(const char* name, ImVec2 size, Draw draw, const std::function<void(harness::GlTarget&)>& check) {
  harness::Session s(size);
  auto opened = drawn(s, size, draw, rgb(255, 0, 0));
  if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
  harness::GlTarget& gl = **opened;
  const std::filesystem::path dir = PLENVOR_ARTIFACTS;
  std::filesystem::create_directories(dir);
  const std::string file = (dir / (std::string(name) + ".png")).string();
  const auto saved = gl.save_png(file);
  EXPECT_TRUE(saved.ok()) << (saved ? "" : saved.error().message);
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  check(gl);
}

TEST(RenderFamilies, DrawingKit) {
  kit::Analyzer analyzer;
  dsp::TapRing ring(8192);
  for (int i = 0; i < 8192; ++i)
    ring.write(0.5f * std::sin(0.09f * static_cast<float>(i)) +
               0.05f * std::sin(1.3f * static_cast<float>(i)));
  const kit::FreqAxis axis{20, 20, 460, 180, 20, 20000};
  analyzer.update(ring, axis, 220, 48000, 1.0f / 30, 4.5f);
  std::vector<float> wave(200);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = std::sin(static_cast<float>(i) * 0.1f) * 0.8f;
  const auto draw = [&](ui::Ui& ui) {
    kit::well(ui.painter, ImRect(20, 20, 460, 180));
    kit::grid(axis, ui);
    kit::db_grid(ui, ImRect(20, 20, 460, 180), -90, 6, 12);
    const auto pts = analyzer.points(ImRect(20, 20, 460, 180), -90, 6);
    kit::fill_grad(ui.painter, pts, theme::alpha(ACCENT, 0.4f), theme::alpha(ACCENT, 0.0f), 180);
    ui.painter->AddPolyline(pts.data(), static_cast<int>(pts.size()), theme::to_im(ACCENT), 0, 1.5f);
    kit::well_frame(ui.painter, ImRect(20, 20, 460, 180));
    const auto trace =
        kit::trace_points(ImRect(20, 200, 300, 260), wave, [](float s) { return kit::wave_map(s, 1); });
    kit::dashed(ui.painter, trace, 1.2f, TEXT_DIM, 6, 4);
    kit::readout(ui, ImRect(320, 200, 460, 260), "LOUDNESS", "-14.2 LU", TEXT);
    kit::bipolar_meter(ui.painter, ImRect(20, 280, 220, 292), ERROR, rgb(0x4F, 0xA3, 0xFF), -0.4f);
    kit::gr_meter(ui.painter, ImRect(240, 270, 252, 330), ACCENT, 7, 24);
    kit::ic_x(ui.painter, ImRect(270, 280, 290, 300), TEXT);
    widgets::num(ui.cx, ui.painter, ImVec2(310, 290), {widgets::Align::Start, widgets::Align::Centre},
                 kit::note_of(446), 11, TEXT);
  };
  render("drawing_kit", ImVec2(480, 340), draw, [](harness::GlTarget& gl) {
    EXPECT_EQ(gl.pixel(470, 10), WINDOW);
    EXPECT_EQ(gl.pixel(100, 286), ERROR);               // the negative bar, left of the centre at 120
    EXPECT_EQ(gl.pixel(60, 286), kit::colours::WELL);   // beyond its end at 80.4
    EXPECT_EQ(gl.pixel(245, 275), ACCENT);              // reduction hanging from the top
    EXPECT_EQ(gl.pixel(330, 250), kit::colours::WELL);  // the readout's fill below its text
  });
}

TEST(RenderFamilies, IconsAndBrandMark) {
  const auto draw = [&](ui::Ui& ui) {
    for (int code = 0; code < icons::COUNT; ++code) {
      const float x = 10 + 30 * static_cast<float>(code % 14), y = 10 + 30 * static_cast<float>(code / 14);
      icons::draw(ui.painter, ImRect(x, y, x + 24, y + 24), static_cast<uint8_t>(code), TEXT);
    }
    icons::draw(ui.painter, ImRect(300, 140, 400, 240), icons::SAMPLED_MARK, TEXT);
  };
  render("icons", ImVec2(440, 260), draw, [](harness::GlTarget& gl) {
    EXPECT_EQ(gl.pixel(22, 22), TEXT);        // the middle of "record" (code 2), a filled dot
    const theme::Rgba v = gl.pixel(350, 208);  // near the tip of the brand mark's V, near white
    EXPECT_GT(v.r, 230);
    EXPECT_GT(v.g, 230);
    EXPECT_EQ(gl.pixel(300, 141), WINDOW);  // the mark's transparent corner
  });
}

TEST(RenderFamilies, ParameterControlsAndLink) {
  test::FakeHost host("gate");
  host.values["threshold_db"] = -20;
  const std::vector<std::pair<std::string_view, std::string_view>> knobs{
      {"threshold_db", "THRESH"}, {"attack_ms", "ATTACK"}, {"release_ms", "RELEASE"}};
  const std::vector<std::string_view> modes{"Gate", "Duck"};
  const auto draw = [&](ui::Ui& ui) {
    param::knob_row(host, ui, ImRect(0, 10, 360, 90), knobs, ACCENT, 44);
    ImRect field(20, 120, 120, 142);
    param::field_param(host, ui, field, "hold_ms", "HOLD", kit::Fmt::Ms);
    param::choice_param(host, ui, ImRect(140, 132, 260, 152), "hold_ms", modes, ACCENT);
    param::toggle_param(host, ui, ImRect(280, 132, 340, 152), "sc_external", "SC", ACCENT);
    host::link(ui, {widgets::Align::Start, widgets::Align::Start}, "plenvor.example",
               "https://plenvor.example", "site", ImVec2(20, 170), TEXT_DIM, ACCENT);
  };
  render("parameter_controls", ImVec2(360, 200), draw, [](harness::GlTarget& gl) {
    EXPECT_EQ(gl.pixel(355, 195), WINDOW);
    EXPECT_EQ(gl.pixel(24, 138), kit::colours::WELL);  // the field's fill
  });
}

}  // namespace
}  // namespace plenvor::panels

namespace plenvor::panels {
namespace {

// Polylines of fractional widths drawn from the atlas's line rows against the same polylines
// drawn with faded edges in their vertices: a third of the triangles, the same pixels within a
// few steps of rounding.
TEST(RenderFamilies, StrokesFromLineRowsMatchFadedEdges) {
  constexpr int W = 360, H = 200;
  std::vector<ImVec2> wave, box;
  for (int i = 0; i <= 120; ++i)
    wave.emplace_back(20.0f + 2.7f * static_cast<float>(i), 70 + 45 * std::sin(static_cast<float>(i) * 0.11f));
  box = {{40, 140}, {300, 150}, {250, 185}, {60, 178}};
  // The sessions outlive the targets drawn from them.
  harness::Session with_rows(ImVec2(W, H)), with_fades(ImVec2(W, H));
  const auto picture = [&](bool rows) {
    const auto draw = [&](ui::Ui& ui) {
      ImDrawList* p = ui.painter;
      float y = 0;
      for (const float width : {1.2f, 1.6f, 2.5f, 3.7f}) {
        std::vector<ImVec2> moved(wave);
        for (ImVec2& q : moved) q.y += y;
        const int before = p->VtxBuffer.Size;
        if (rows) {
          kit::stroke(p, moved.data(), static_cast<int>(moved.size()), IM_COL32(90, 200, 240, 230), 0, width);
          EXPECT_EQ(p->VtxBuffer.Size - before, 2 * static_cast<int>(moved.size())) << width;
        } else {
          p->AddPolyline(moved.data(), static_cast<int>(moved.size()), IM_COL32(90, 200, 240, 230), 0, width);
        }
        y += 9;
      }
      const ImU32 c = IM_COL32(240, 180, 60, 255);
      if (rows) {
        kit::stroke(p, box.data(), 4, c, ImDrawFlags_Closed, 1.8f);
      } else {
        p->AddPolyline(box.data(), 4, c, ImDrawFlags_Closed, 1.8f);
      }
    };
    auto gl = drawn(rows ? with_rows : with_fades, ImVec2(W, H), draw, rgb(20, 22, 26));
    return gl ? std::move(*gl) : nullptr;
  };
  const auto rows = picture(true), faded = picture(false);
  if (!rows || !faded) GTEST_SKIP() << "no headless OpenGL here";
  int worst = 0;
  long lit = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const theme::Rgba a = rows->pixel(x, y), b = faded->pixel(x, y);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      lit += b.g > 60;
    }
  EXPECT_GT(lit, 2000);  // the lines are there at all
  EXPECT_LE(worst, 3);
}

// Dashed polylines drawn as one strip over the atlas's dash tiles, against the same dashes drawn
// one line each: a wave, a long diagonal that runs past a tile's end several times, a horizontal
// row and two vertical lines drawn down and up. On the curves the dash ends differ by the tile's
// filtering and by where a bend's quad places them (a fraction of a pixel), so the pictures are
// compared softened over 3 x 3 pixels and by their ink in all; along the straight lines on whole
// pixels, where the dash ends fall on pixel centres, they must give the same pixels.
TEST(RenderFamilies, DashesFromTilesMatchDashesDrawnOneByOne) {
  constexpr int W = 360, H = 200;
  std::vector<ImVec2> wave;
  for (int i = 0; i <= 120; ++i)
    wave.emplace_back(20.0f + 2.7f * static_cast<float>(i), 60 + 40 * std::sin(static_cast<float>(i) * 0.11f));
  const std::vector<ImVec2> diagonal{{10, 120}, {340, 190}}, row{{12, 160}, {340, 160}}, down{{351, 5}, {351, 195}},
      up{{356, 195}, {356, 5}};
  struct Line {
    const std::vector<ImVec2>* points;
    float width, dash, gap;
  };
  const Line lines[] = {{&wave, 1.0f, 3, 3}, {&diagonal, 1.0f, 4, 4}, {&row, 1.5f, 4, 3}, {&down, 1.0f, 4, 3},
                        {&up, 1.0f, 4, 3}};
  const theme::Rgba rgba{90, 200, 240, 230};
  const ImU32 colour = theme::to_im(rgba);
  // The dashes one line each: the pattern measured along the polyline, running on across corners.
  const auto one_by_one = [&](ImDrawList* p, const Line& l) {
    bool on = true;
    float left = l.dash;
    for (size_t i = 1; i < l.points->size(); ++i) {
      const ImVec2 a = (*l.points)[i - 1], b = (*l.points)[i];
      const float len = std::hypot(b.x - a.x, b.y - a.y);
      for (float at = 0; at < len;) {
        const float step = std::min(left, len - at);
        const auto lerp = [&](float t) { return ImVec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t); };
        if (on) p->AddLine(lerp(at / len), lerp((at + step) / len), colour, l.width);
        at += step, left -= step;
        if (left <= 0) on = !on, left = on ? l.dash : l.gap;
      }
    }
  };
  harness::Session with_tiles(ImVec2(W, H)), with_lines(ImVec2(W, H));
  const auto picture = [&](bool tiles) {
    const auto draw = [&](ui::Ui& ui) {
      for (const Line& l : lines) {
        const int before = ui.painter->VtxBuffer.Size;
        if (tiles) {
          kit::dashed(ui.painter, *l.points, l.width, rgba, l.dash, l.gap);
          // A strip: two vertices a point, and two more where it starts again (a tile's end passed, a
          // turn from rightwards to downwards).
          EXPECT_LT(ui.painter->VtxBuffer.Size - before, 2 * static_cast<int>(l.points->size()) + 24) << l.width;
        } else {
          one_by_one(ui.painter, l);
        }
      }
    };
    auto gl = drawn(tiles ? with_tiles : with_lines, ImVec2(W, H), draw, rgb(20, 22, 26));
    return gl ? std::move(*gl) : nullptr;
  };
  const auto tiles = picture(true), reference = picture(false);
  if (!tiles || !reference) GTEST_SKIP() << "no headless OpenGL here";
  const auto soft = [&](const harness::GlTarget& gl, int x, int y) {
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) sum += gl.pixel(std::clamp(x + dx, 0, W - 1), std::clamp(y + dy, 0, H - 1)).g;
    return sum / 9;
  };
  int worst = 0;
  long ink_tiles = 0, ink_reference = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      worst = std::max(worst, std::abs(soft(*tiles, x, y) - soft(*reference, x, y)));
      ink_tiles += tiles->pixel(x, y).g - 22, ink_reference += reference->pixel(x, y).g - 22;
    }
  // The straight lines: the row up to where the diagonal crosses it, and the two columns.
  int straight = 0;
  for (int x = 10; x < 190; ++x) straight = std::max(straight, std::abs(tiles->pixel(x, 160).g - reference->pixel(x, 160).g));
  for (const int x : {350, 351, 352, 355, 356, 357})
    for (int y = 0; y < H; ++y) straight = std::max(straight, std::abs(tiles->pixel(x, y).g - reference->pixel(x, y).g));
  EXPECT_GT(ink_reference, 100000);  // the dashes are there at all
  EXPECT_NEAR(static_cast<double>(ink_tiles) / static_cast<double>(ink_reference), 1.0, 0.03);
  EXPECT_LE(worst, 48);  // 40 measured: a dash end a pixel along on the wave's steep turns
  EXPECT_LE(straight, 3);
}

// Discs and rings drawn from the atlas's quarter tiles against the same shapes as polygons of many
// sides with faded edges (round within a hundredth of a pixel): eight triangles a shape rather than
// seventy and more, the same pixels within a few steps of rounding, wherever the centre falls
// between pixels. A radius or thickness without a tile falls back to the polygon.
TEST(RenderFamilies, DiscsAndRingsFromTilesMatchFinePolygons) {
  constexpr int W = 360, H = 150;
  struct Shape {
    float radius, thickness;  // thickness 0: a disc
  };
  const Shape shapes[] = {{2.5f, 0}, {3, 0}, {8, 0}, {9, 0}, {13, 0}, {14, 0}, {7.5f, 1}, {8.5f, 1}, {7.5f, 1.5f},
                          {8.5f, 1.5f}, {10, 1.5f}};
  const ImU32 colour = IM_COL32(90, 200, 240, 230);
  const auto centre = [](size_t i, int row) {
    // Across the shapes and rows the centres fall on whole, half and odd fractions of pixels.
    return ImVec2(20.0f + 32.0f * static_cast<float>(i) + 0.37f * static_cast<float>(row),
                  20.0f + 40.0f * static_cast<float>(row) + 0.23f * static_cast<float>(i));
  };
  harness::Session with_tiles(ImVec2(W, H)), with_polygons(ImVec2(W, H));
  const auto picture = [&](bool tiles) {
    const auto draw = [&](ui::Ui& ui) {
      ImDrawList* p = ui.painter;
      for (int row = 0; row < 3; ++row)
        for (size_t i = 0; i < std::size(shapes); ++i) {
          const Shape& s = shapes[i];
          const ImVec2 c = centre(i, row);
          const int before = p->VtxBuffer.Size;
          if (tiles && s.thickness > 0) kit::ring(p, c, s.radius, colour, 24, s.thickness);
          if (tiles && s.thickness == 0) kit::disc(p, c, s.radius, colour, 24);
          if (!tiles && s.thickness > 0) p->AddCircle(c, s.radius, colour, 400, s.thickness);
          if (!tiles && s.thickness == 0) p->AddCircleFilled(c, s.radius, colour, 400);
          if (tiles) {
            EXPECT_EQ(p->VtxBuffer.Size - before, 9) << s.radius << " " << s.thickness;
          }
        }
      // No tile for these: the polygons of 24 sides, as Dear ImGui draws them.
      const int before = p->VtxBuffer.Size;
      kit::disc(p, ImVec2(40, 135), 5.5f, colour, 24);
      kit::ring(p, ImVec2(80, 135), 8, colour, 24, 2.5f);
      if (tiles) {
        EXPECT_GT(p->VtxBuffer.Size - before, 2 * 24);
      }
    };
    auto gl = drawn(tiles ? with_tiles : with_polygons, ImVec2(W, H), draw, rgb(20, 22, 26));
    return gl ? std::move(*gl) : nullptr;
  };
  const auto tiles = picture(true), polygons = picture(false);
  if (!tiles || !polygons) GTEST_SKIP() << "no headless OpenGL here";
  int worst = 0;
  long ink_tiles = 0, ink_polygons = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const theme::Rgba a = tiles->pixel(x, y), b = polygons->pixel(x, y);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      ink_tiles += a.g - 22, ink_polygons += b.g - 22;
    }
  EXPECT_GT(ink_polygons, 100000);  // the shapes are there at all
  EXPECT_NEAR(static_cast<double>(ink_tiles) / static_cast<double>(ink_polygons), 1.0, 0.002);
  // 4 measured, at three pixels where a fade's corner falls between texels; polygons of the 24 sides
  // the panels ask for differ from the fine ones by 23.
  EXPECT_LE(worst, 5);
}

}  // namespace
}  // namespace plenvor::panels
