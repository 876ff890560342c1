// Frames drawn only where they changed, with large solid fills unblended, against the same frames
// drawn whole by Dear ImGui's renderer alone: the pixels must be the same, frame after frame.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
}  // namespace plenvor::panels::harness
