// Two vocoder editors in one process: each draws from its own instance, tap and memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dsp/tap.h"
#include "gui/editor/plug_host.h"
#include "gui/fake_instance.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "keela/keela_panel.h"

namespace plenvor::clap::gui {
namespace {

using test::FakeInstance;

const ImRect PANEL(0, 0, 1040, 618);

// One editor's share: its instance (with a tap of its own standing in for a running vocoder),
// its GUI and its panel memory.
struct VocoderEditor {
  FakeInstance f{"vocoder"};
  EditorServices ed;
  panels::keela::KeelaMemory memory;
  std::shared_ptr<dsp::FxTap> tap = std::make_shared<dsp::FxTap>(2, 8192);
  panels::harness::Session session{PANEL.GetSize()};
  double now = 0;

  explicit VocoderEditor(double bands) {
    f.inst().shared->set_value(*f.inst().table.index_by_name("bands"), bands);
    f.inst().shared->tap.store(tap);
  }
  // One frame with every band of the newest frame at `level`.
  void frame(float level, panels::harness::GlTarget* gl = nullptr) {
    for (size_t i = 0; i < 32; ++i) tap->ring(0).write(level);
    const auto draw = [&](panels::ui::Ui& ui) {
      PlugHost host(f.inst(), ed, now += 1.0 / 60);
      panels::keela::panel(host, ui, PANEL, memory, host.tap().get());
    };
    if (gl) {
      gl->render(session.frame(draw), panels::theme::rgb(255, 0, 255));
    } else {
      session.frame(draw);
    }
  }
};

// Voice bars across the display: runs of pixels other than the box's fill in the row just above
// the centre line.
int bars(const panels::harness::GlTarget& gl) {
  const panels::keela::Graph g = panels::keela::graph_of(panels::keela::layout_of(PANEL).display);
  const int y = static_cast<int>(g.s) - 2;
  int runs = 0;
  bool in = false;
  for (int x = static_cast<int>(g.gl) - 4; x < static_cast<int>(g.gr) + 4; ++x) {
    const bool bar = gl.pixel(x, y) != panels::theme::rgb(0x0C, 0x11, 0x1D);
    runs += bar && !in;
    in = bar;
  }
  return runs;
}

TEST(VocoderEditors, TwoOpenAtOnceKeepTheirOwnBandsAndLevels) {
  VocoderEditor eight(8), many(32);
  auto opened = panels::harness::GlTarget::open(1040, 618);
  if (!opened) GTEST_SKIP() << opened.error().message;
  panels::harness::GlTarget& gl = **opened;
  // One level for both, then only the first falls silent: its bars fall, the other's stay.
  eight.frame(1), many.frame(1);
  for (int i = 0; i < 6; ++i) eight.frame(0), many.frame(1);
  EXPECT_NEAR(eight.memory.voice[0], std::pow(1 - 14.0 / 60, 6), 1e-5);
  EXPECT_EQ(many.memory.voice[0], 1);
  EXPECT_EQ(eight.memory.voice[8], 0);  // eight bands only
  EXPECT_EQ(many.memory.voice[31], 1);

  gl.attach(eight.session.cx());
  eight.frame(0, &gl);
  EXPECT_EQ(bars(gl), 8);
  opened->reset();
  auto second = panels::harness::GlTarget::open(1040, 618);
  ASSERT_TRUE(second) << second.error().message;
  (*second)->attach(many.session.cx());
  many.frame(1, second->get());
  EXPECT_EQ(bars(**second), 32);
}

}  // namespace
}  // namespace plenvor::clap::gui
