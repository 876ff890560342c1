// Lines placed on pixel centres land on one row or column of their exact colour: the EQ's gain
// grid, the delay's header rule and level lines and the rack's card border, probed in headless
// renders of the panels at scale 1.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "fx/eq/eq_panel.h"
#include "fx/fx_panel.h"
#include "fx/space/delay_panel.h"
#include "fx/space/echo_picture.h"
#include "fx/space/time_kit.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "kit/pixel_grid.h"
#include "panels/fake_host.h"
#include "panels/gl_pixels.h"

namespace plenvor::panels::fx {
namespace {

using theme::rgb;

const ImRect PANEL(0, 0, 1040, 618);

struct Panel {
  test::FakeHost host;
  model::Plugin snapshot;
  FxView view;
  FxUi state;
  std::shared_ptr<model::Project> project = std::make_shared<model::Project>("p", 48000);

  explicit Panel(const std::string& kind) : host(kind) {
    snapshot.id = "plugin";
    snapshot.kind = kind;
    for (const auto& [name, v] : host.values) snapshot.params[name] = v;
  }
  void operator()(ui::Ui& ui) { fx_panel(host, ui.cx, PANEL, "plugin", snapshot, view, state, 0, true, project, 0); }
};

// The panel rendered without a tap, nothing hovered; none where there is no headless OpenGL.
std::unique_ptr<harness::GlTarget> rendered(harness::Session& s, Panel& panel, const std::string& name,
                                            std::string& why) {
  auto gl = test::gl_target(s, why);
  if (!gl) return nullptr;
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.move(ImVec2(PANEL.Max.x - 2, PANEL.Max.y - 2));
  s.settle(draw);
  gl->render(s.frame(draw), rgb(255, 0, 255));
  std::filesystem::create_directories(PLENVOR_ARTIFACTS);
  std::string file = PLENVOR_ARTIFACTS;
  file.append("/pixel_grid_").append(name).append(".png");
  EXPECT_TRUE(gl->save_png(file).ok());
  return gl;
}

// A line through the pixel centres at `centre` (a row when across, else a column), probed at the
// positions given along it: that row is exactly the colour, and the rows beside it look as the
// rows beyond them do (the line bled into neither).
void expect_one_row(const harness::GlTarget& gl, float centre, bool across, std::initializer_list<float> along,
                    theme::Rgba colour) {
  const int row = static_cast<int>(std::floor(centre));
  ASSERT_EQ(static_cast<float>(row) + 0.5f, centre) << "not a pixel centre";
  const auto at = [&](float a, int r) {
    return across ? gl.pixel(static_cast<int>(a), r) : gl.pixel(r, static_cast<int>(a));
  };
  for (const float a : along) {
    SCOPED_TRACE(std::string(across ? "row " : "column ") + std::to_string(row) + " at " + std::to_string(a));
    EXPECT_EQ(at(a, row), colour);
    EXPECT_EQ(at(a, row - 1), at(a, row - 2));
    EXPECT_EQ(at(a, row + 1), at(a, row + 2));
  }
}

TEST(PixelGrid, TheGuiGetsTheCoordinateHalfAPointBeforeThePixelCentre) {
  EXPECT_EQ(kit::to_gui(20.5f), 20.0f);
  EXPECT_EQ(kit::to_gui(ImVec2(3.5f, -0.5f)).x, 3.0f);
  EXPECT_EQ(kit::to_gui(ImVec2(3.5f, -0.5f)).y, -1.0f);
}

TEST(PixelGrid, TheEqsGainGridLinesAreSingleRows) {
  harness::Session s(PANEL.GetSize());
  Panel panel("eq");
  std::string why;
  const auto gl = rendered(s, panel, "eq", why);
  if (!gl) GTEST_SKIP() << "no headless OpenGL here: " << why;
  const EqAxes a = eq_axes(eq_layout(PANEL).graph, panel.state.range);
  ASSERT_EQ(panel.state.range, 12);  // lines every 3 dB
  // Away from the frequency grid's columns and the gain labels at the right.
  const float xs[] = {a.graph.Min.x + 45, a.graph.GetCenter().x + 7, a.graph.Max.x - 80};
  for (const float v : {3.0f, -3.0f, 9.0f}) {
    SCOPED_TRACE(v);
    const float y = std::round(a.y0 - v / a.range * a.half) + 0.5f;
    expect_one_row(*gl, y, true, {xs[0], xs[1], xs[2]}, rgb(0x1A, 0x1C, 0x20));
  }
}

TEST(PixelGrid, TheDelaysRuleAndLevelLinesAreSingleRows) {
  harness::Session s(PANEL.GetSize());
  Panel panel("delay");
  std::string why;
  const auto gl = rendered(s, panel, "delay", why);
  if (!gl) GTEST_SKIP() << "no headless OpenGL here: " << why;
  const ImRect pic = space::layout_of(PANEL).picture;
  expect_one_row(*gl, pic.Min.y + 20.5f, true, {pic.Min.x + 4, pic.Max.x - 4}, rgb(0x25, 0x28, 0x2D));
  const space::EchoGeometry g = space::echo_geometry(pic);
  const float h = g.half, x = g.frame.Max.x - 3;
  for (const float y : {g.mid - 2 * h / 3, g.mid + h / 3})
    expect_one_row(*gl, std::round(y) + 0.5f, true, {x}, rgb(0x1A, 0x1C, 0x20));
}

TEST(PixelGrid, TheRackCardsBorderIsASingleRowAndColumn) {
  harness::Session s(PANEL.GetSize());
  Panel panel("ott");
  std::string why;
  const auto gl = rendered(s, panel, "ott", why);
  if (!gl) GTEST_SKIP() << "no headless OpenGL here: " << why;
  // The card fills the panel less 10 points; its 1-point border lies inside that edge.
  const theme::Rgba edge = rgb(0x0A, 0x0B, 0x0C);
  expect_one_row(*gl, 10.5f, true, {300, 700}, edge);
  expect_one_row(*gl, PANEL.Max.y - 10.5f, true, {300, 700}, edge);
  expect_one_row(*gl, 10.5f, false, {300, 500}, edge);
  expect_one_row(*gl, PANEL.Max.x - 10.5f, false, {300, 500}, edge);
}

}  // namespace
}  // namespace plenvor::panels::fx
