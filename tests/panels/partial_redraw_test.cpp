// Frames drawn only where they changed, with large solid fills unblended, against the same frames
// drawn whole by Dear ImGui's renderer alone: the pixels must be the same, frame after frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "fx/fx_panel.h"
#include "harness/damage.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "theme/colour.h"

namespace plenvor::panels::harness {
namespace {

const ImVec2 SIZE(1040, 618);

// One editor: its GUI, its target and a processor of its own fed the same tone as the other's.
struct Editor {
  test::FakeHost host;
  model::Plugin snapshot;
  fx::FxView view;
  fx::FxUi ui;
  dsp::ProcessorBox processor;
  std::shared_ptr<model::Project> project = std::make_shared<model::Project>("test", 48000);
  Session session{SIZE};
  std::unique_ptr<GlTarget> gl;

  explicit Editor(const char* kind) : host(kind) {
    snapshot.id = "plugin";
    snapshot.kind = kind;
    snapshot.params = dsp::ParamMap(host.values.begin(), host.values.end());
    processor = dsp::create(kind);
    processor->prepare(48000, 256);
    processor->set_params(snapshot.params);
    view.tap = processor->tap();
    if (auto opened = GlTarget::open(static_cast<int>(SIZE.x), static_cast<int>(SIZE.y))) {
      gl = std::move(*opened);
      gl->attach(session.cx());
    }
  }

  // Three blocks of the tone from sample `at` on; answers where they end.
  uint64_t run(uint64_t at) {
    std::vector<float> l(256), r(256);
    for (int b = 0; b < 3; ++b) {
      for (int i = 0; i < 256; ++i, ++at) {
        const double t = static_cast<double>(at) / 48000;
        l[i] = r[i] = static_cast<float>(0.4 * (0.5 + 0.5 * std::sin(7 * t)) * std::sin(2 * M_PI * 220 * t));
      }
      processor->process(l, r, {});
    }
    return at;
  }

  void frame(double now) {
    ImDrawData* data = session.frame([&](ui::Ui& area) {
      fx::fx_panel(host, area.cx, ImRect(ImVec2(0, 0), SIZE), "plugin", snapshot, view, ui, 0, true, project, now);
    });
    gl->render(data, theme::rgb(0x19, 0x1B, 0x1E));
  }
};

// The first pixel where two renderings differ, or -1.
long first_difference(const GlTarget& a, const GlTarget& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!(a.pixel(x, y) == b.pixel(x, y))) return static_cast<long>(y) * a.width() + x;
  return -1;
}

TEST(PartialRedraw, LivePanelsMatchFramesDrawnWhole) {
  for (const char* kind : {"gate", "eq", "tune", "resonance", "saturator", "delay"}) {
    SCOPED_TRACE(kind);
    Editor fast(kind), plain(kind);
    if (!fast.gl || !plain.gl) GTEST_SKIP() << "no headless OpenGL here";
    plain.gl->renderer()->draw_plainly();
    uint64_t at = 0;
    long painted = 0, whole = 0;
    for (int f = 0; f < 40; ++f) {
      fast.run(at);
      at = plain.run(at);
      // The pointer wanders over the panel, so hovers come and go.
      const ImVec2 p(40.0f + 23.0f * f, 60.0f + 13.0f * f);
      fast.session.move(p), plain.session.move(p);
      fast.frame(f / 60.0), plain.frame(f / 60.0);
      ASSERT_EQ(first_difference(*fast.gl, *plain.gl), -1) << "frame " << f;
      if (f > 2) painted += fast.gl->renderer()->painted(), whole += static_cast<long>(SIZE.x * SIZE.y);
    }
    // Some of each panel stays put from frame to frame and is not drawn again.
    EXPECT_LT(painted, whole);
  }
}

// Fills that may hide what was drawn before them where a small square moves: a frame drawn only
// where it changed starts such a rectangle at the fill only when the fill covers it whole with
// opaque colour, so the pixels stay those of the frame drawn whole.
TEST(PartialRedraw, FillsOverAChangedRectangleHideOnlyWhatTheyCover) {
  struct Case {
    const char* what;
    ImU32 fill;
    float rounding;
    bool concave;  // a fan whose corners enclose the rectangle while an unfilled notch runs into it
  };
  const Case cases[] = {
      {"opaque", IM_COL32(13, 14, 16, 255), 0, false},
      {"opaque and rounded", IM_COL32(13, 14, 16, 255), 6, false},
      {"translucent", IM_COL32(90, 140, 220, 200), 0, false},
      {"concave", IM_COL32(13, 14, 16, 255), 0, true},
  };
  constexpr int W = 320, H = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session fast_gui(ImVec2(W, H)), plain_gui(ImVec2(W, H));
    auto fast = GlTarget::open(W, H), plain = GlTarget::open(W, H);
    if (!fast || !plain) GTEST_SKIP() << "no headless OpenGL here";
    (*fast)->attach(fast_gui.cx());
    (*plain)->attach(plain_gui.cx());
    (*plain)->renderer()->draw_plainly();
    for (int f = 0; f < 6; ++f) {
      const Draw draw = [&](ui::Ui& ui) {
        ImDrawList* p = ui.painter;
        p->AddRectFilled(ImVec2(0, 0), ImVec2(W, H), IM_COL32(60, 30, 30, 255));
        // Changing behind the fill, so a fill wrongly taken as covering shows stale pixels.
        p->AddText(ImVec2(150, 98), IM_COL32(255, 40 * f, 255, 255), "behind");
        if (c.concave) {
          // Fanned out from the notch's tip, which leaves the notch unfilled.
          const ImVec2 u[] = {{160, 110}, {170, 40}, {240, 40}, {240, 180}, {80, 180}, {80, 40}, {150, 40}};
          p->AddConvexPolyFilled(u, 7, c.fill);
        } else {
          p->AddRectFilled(ImVec2(80, 40), ImVec2(240, 180), c.fill, c.rounding);
        }
        const float x = 140.0f + 3.0f * static_cast<float>(f);
        p->AddRectFilled(ImVec2(x, 100), ImVec2(x + 6, 106), IM_COL32(220, 200, 40, 255));
      };
      (*fast)->render(fast_gui.frame(draw), theme::rgb(0x19, 0x1B, 0x1E));
      (*plain)->render(plain_gui.frame(draw), theme::rgb(0x19, 0x1B, 0x1E));
      ASSERT_EQ(first_difference(**fast, **plain), -1) << "frame " << f;
    }
  }
}

// The largest difference of one channel between two renderings.
int largest_difference(const GlTarget& a, const GlTarget& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const theme::Rgba p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
  return most;
}

// A layer's shapes are asked for when the layer is new or its key changed; a layer asked for twice
// in a frame is drawn directly the second time, and one not asked for in a frame is let go.
TEST(PartialRedraw, LayersAreDrawnAgainOnlyWhenTheirKeyChanges) {
  Session gui(ImVec2(200, 100));
  const ImRect clip(10, 10, 190, 90);
  ImDrawList* answer = nullptr;
  const auto ask = [&](uint64_t key) {
    return [&, key](ui::Ui& ui) { answer = ui.cx.layer(ui.make_id("kept"), key, ui.painter, clip); };
  };
  // No renderer keeps layers: the shapes go straight to the painter.
  ImDrawList* painter = nullptr;
  gui.frame([&](ui::Ui& ui) { painter = ui.painter, ask(1)(ui); });
  EXPECT_EQ(answer, painter);
  gui.cx().keep_layers();
  gui.frame(ask(1));
  ASSERT_NE(answer, nullptr);
  EXPECT_NE(answer, painter);
  gui.frame(ask(1));
  EXPECT_EQ(answer, nullptr);
  gui.frame(ask(2));
  EXPECT_NE(answer, nullptr);
  ImDrawList* second = nullptr;
  gui.frame([&](ui::Ui& ui) {
    ask(2)(ui);
    second = ui.cx.layer(ui.make_id("kept"), 2, ui.painter, clip);
    painter = ui.painter;
  });
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(second, painter);
  EXPECT_EQ(gui.cx().layers().size(), 1u);
  gui.frame(nullptr);
  EXPECT_TRUE(gui.cx().layers().empty());
}

// Overlapping translucent fills (premultiplied, as the panels give them) kept in a layer show as if
// drawn in place, within rounding; the layer's shapes are built again only when their key changes
// (here when the fills move), and each frame drawn only where it changed equals the frame drawn whole.
TEST(PartialRedraw, LayersShowTheirShapesAsIfDrawnInPlace) {
  constexpr int W = 320, H = 200;
  Session layered_gui(ImVec2(W, H)), plain_gui(ImVec2(W, H)), direct_gui(ImVec2(W, H));
  auto layered = GlTarget::open(W, H), plain = GlTarget::open(W, H), direct = GlTarget::open(W, H);
  if (!layered || !plain || !direct) GTEST_SKIP() << "no headless OpenGL here";
  (*layered)->attach(layered_gui.cx());
  (*plain)->attach(plain_gui.cx());
  (*direct)->attach(direct_gui.cx());
  (*plain)->renderer()->draw_plainly();
  const ImU32 fills[] = {IM_COL32(20, 10, 6, 33), IM_COL32(4, 14, 20, 33), IM_COL32(46, 40, 12, 86),
                         IM_COL32(8, 8, 3, 17), IM_COL32(230, 120, 40, 255)};
  int built = 0;
  theme::Rgba edge{};  // where the first fill's left edge was before the move
  for (int f = 0; f < 8; ++f) {
    const float shift = f < 4 ? 0.0f : 7.5f;  // the fills move once, at frame 4
    const auto shapes = [&](ImDrawList* p) {
      for (int k = 0; k < 5; ++k) {
        const float x = 30.0f + 45.0f * static_cast<float>(k) + shift;
        p->AddRectFilled(ImVec2(x, 30.0f + 6 * k), ImVec2(x + 120.5f, 170.0f - 9 * k), fills[k], k == 4 ? 0 : 8);
      }
    };
    const auto scene = [&](ui::Ui& ui, bool layer) {
      ImDrawList* p = ui.painter;
      p->AddRectFilled(ImVec2(0, 0), ImVec2(W, H), IM_COL32(60, 30, 30, 255));
      p->AddRectFilledMultiColor(ImVec2(20, 20), ImVec2(300, 180), IM_COL32(200, 40, 40, 255),
                                 IM_COL32(40, 200, 40, 255), IM_COL32(40, 40, 200, 255), IM_COL32(240, 240, 240, 255));
      // Moving under the layer, so that the frames are drawn again there.
      p->AddText(ImVec2(40.0f + 20 * f, 95), IM_COL32(255, 255, 255, 255), "under");
      p->PushClipRect(ImVec2(10.5f, 10), ImVec2(310, 190), true);
      if (!layer) {
        shapes(p);
      } else if (ImDrawList* into = ui.cx.layer(ui.make_id("fills"), f < 4 ? 1 : 2, p, ImRect(10.5f, 10, 310, 190))) {
        built += into != p;
        shapes(into);
      }
      p->PopClipRect();
      p->AddRectFilled(ImVec2(100, 60), ImVec2(140, 90), IM_COL32(0, 60, 60, 120));
    };
    (*layered)->render(layered_gui.frame([&](ui::Ui& ui) { scene(ui, true); }), theme::rgb(0x19, 0x1B, 0x1E));
    (*plain)->render(plain_gui.frame([&](ui::Ui& ui) { scene(ui, true); }), theme::rgb(0x19, 0x1B, 0x1E));
    (*direct)->render(direct_gui.frame([&](ui::Ui& ui) { scene(ui, false); }), theme::rgb(0x19, 0x1B, 0x1E));
    ASSERT_EQ(first_difference(**layered, **plain), -1) << "frame " << f;
    EXPECT_LE(largest_difference(**layered, **direct), 2) << "frame " << f;
    // The pixels the moved fills left change with them.
    if (f == 3) edge = (*layered)->pixel(34, 150);
    if (f == 4) {
      EXPECT_FALSE((*layered)->pixel(34, 150) == edge);
    }
  }
  // Built for the first frame and for the move, in each of the two layered editors.
  EXPECT_EQ(built, 4);
}

// The EQ keeps its bands' static fills in a layer: changing a band's gain or the selection draws
// it again (the frames drawn whole draw their layers whole each time, so a layer left as it was
// would differ from them), and a frame where nothing changed draws nothing.
TEST(PartialRedraw, EqBandChangesRedrawItsKeptFills) {
  Editor fast("eq"), plain("eq");
  if (!fast.gl || !plain.gl) GTEST_SKIP() << "no headless OpenGL here";
  plain.gl->renderer()->draw_plainly();
  const auto set = [&](const std::string& name, double v) {
    for (Editor* e : {&fast, &plain}) e->host.values[name] = e->snapshot.params[name] = v;
  };
  for (int b = 1; b <= 4; ++b) {
    const std::string n = "b" + std::to_string(b) + "_";
    set(n + "on", 1), set(n + "type", b % 3), set(n + "freq", 60 * std::pow(3.0, b)), set(n + "gain", 6 - b);
  }
  const auto frame = [&](int f) {
    fast.frame(f / 60.0), plain.frame(f / 60.0);
    return first_difference(*fast.gl, *plain.gl);
  };
  for (int f = 0; f < 3; ++f) ASSERT_EQ(frame(f), -1) << "frame " << f;
  EXPECT_EQ(fast.gl->renderer()->painted(), 0);  // nothing moves, nothing is drawn again
  set("b2_gain", -9);
  ASSERT_EQ(frame(3), -1);
  EXPECT_GT(fast.gl->renderer()->painted(), 0);
  fast.ui.selected = plain.ui.selected = 0;
  ASSERT_EQ(frame(4), -1);

  // What the editors kept from their earlier frames is all made again: an editor opened on the
  // changed bands draws the same picture.
  Editor fresh("eq");
  fresh.host.values = fast.host.values;
  fresh.snapshot.params = fast.snapshot.params;
  fresh.ui.selected = 0;
  for (int f = 0; f <= 4; ++f) fresh.frame(f / 60.0);
  EXPECT_EQ(first_difference(*fresh.gl, *plain.gl), -1);
}

}  // namespace
}  // namespace plenvor::panels::harness
