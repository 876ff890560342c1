// The five vocal and rhythm panels rendered headless at the narrow and the wide form, without a
// tap, with a running processor and dimmed; the pictures go to the artifacts folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "dsp/tap.h"
#include "fx/fx_panel.h"
#include "fx/tune/tune_panel.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"

namespace plenvor::panels::fx {
namespace {

using theme::rgb;

// Pixels are compared exactly, so both colours have to equal what the panels paint.
constexpr theme::Rgba ACCENT = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba GREY = rgb(0x6E, 0x75, 0x7F);

// One open editor with its own host, view, display state, processor and clock. draw works without
// run; the view then has no tap, which gives the picture without signal. Once run has been called,
// the processor feeds the tap and the panel reads from it.
struct Instance {
  test::FakeHost host;
  model::Plugin snapshot;
  FxView view;
  FxUi state;
  dsp::ProcessorBox processor;
  dsp::TapReader reader;
  std::shared_ptr<model::Project> project = std::make_shared<model::Project>("test", 48000);
  // Seconds and samples of audio made so far. Both carry over between runs, so the tone and the
  // transport go on without a jump.
  double t = 0;
  uint64_t position = 0;

  explicit Instance(const char* kind) : host(kind) {
    snapshot.id = std::string("plugin-") + kind;
    snapshot.kind = kind;
  }
  void sync() { snapshot.params = dsp::ParamMap(host.values.begin(), host.values.end()); }
  void run(double seconds) {
    // Made on the first run and kept, so later runs continue with the same processor and tap.
    if (!processor) {
      processor = dsp::create(snapshot.kind);
      processor->prepare(48000, 256);
      view.tap = processor->tap();
      reader = dsp::TapReader(view.tap);  // shown, as an open editor holds it
    }
    sync();
    // Set again on each run, so values changed in the host since the last one reach the processor.
    processor->set_params(snapshot.params);
    std::vector<float> l(256), r(256);
    dsp::ProcessCtx ctx{};
    ctx.playing = true;
    // Whole blocks of 256 only: 0.1 s is 18.75 blocks and gives 18, and 1 / 60 s is 3.125 and
    // gives 3.
    for (int b = 0; b < static_cast<int>(seconds * 48000 / 256); ++b) {
      for (int i = 0; i < 256; ++i, t += 1.0 / 48000) {
        // A voice-like tone gliding around A3 with a slow swell, with a ringing partial.
        const double f = 220 * std::pow(2.0, 0.5 * std::sin(2 * M_PI * 0.7 * t) / 12);
        // The swell moves between 0.2 and 1, so the peak stays at or under 0.3 * 1 * 1.3 = 0.39,
        // well inside full scale.
        l[i] = r[i] = static_cast<float>(0.3 * (0.6 + 0.4 * std::sin(3 * t)) *
                                         (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(2 * M_PI * 3 * f * t)));
      }
      // The position is that of the block's first sample, so it is set before the count moves on.
      ctx.position = position;
      position += 256;
      processor->process(l, r, ctx);
    }
  }
  void draw(ui::Ui& ui, const ImRect& rect, bool live) {
    sync();
    // The audio clock also serves as the panel's time. An instance that has not run is drawn at
    // time 0.
    fx_panel(host, ui.cx, rect, snapshot.id, snapshot, view, state, t, live, project, t);
  }
};

// One exact match is enough. Edge pixels blended with their background do not count.
bool has_colour(const harness::GlTarget& gl, int w, int h, theme::Rgba c) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (gl.pixel(x, y) == c) return true;
  return false;
}

TEST(VocalRender, EachPanelAtBothFormsLiveIdleAndDimmed) {
  const char* kinds[] = {"voice", "rider", "resonance", "halftime", "tune"};
  // The widest narrow form and the narrowest wide one.
  for (const float width : {779.0f, 780.0f}) {
    const int w = static_cast<int>(width), h = 560;
    harness::Session s(ImVec2(width, h));
    auto opened = harness::GlTarget::open(w, h);
    // Skipping leaves the whole test, so a machine without OpenGL reports no failure.
    if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
    harness::GlTarget& gl = **opened;
    gl.attach(s.cx());
    for (const char* kind : kinds) {
      for (const char* look : {"notap", "live", "dim"}) {
        SCOPED_TRACE(std::string(kind) + " " + look + " " + std::to_string(w));
        Instance in(kind);
        const bool live = std::string(look) != "notap";
        in.snapshot.dim = std::string(look) == "dim";
        // Some signal is there before the first frame. The look without a tap makes no processor
        // at all.
        if (live) in.run(0.1);
        const auto draw = [&](ui::Ui& ui) { in.draw(ui, ImRect(0, 0, width, static_cast<float>(h)), live); };
        // Parks the pointer in the top right corner, so that highlights under it stay out of the
        // pictures.
        s.move(ImVec2(width - 2, 2));
        // Twenty frames, each with its share of audio, let moving displays develop before the
        // picture is taken.
        for (int i = 0; i < 20; ++i) {
          if (live) in.run(1.0 / 60);
          s.frame(draw);
        }
        gl.render(s.frame(draw), rgb(255, 0, 255));
        const std::filesystem::path dir = PLENVOR_ARTIFACTS;
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(gl.save_png((dir / (std::string(kind) + "_panel_" + std::to_string(w) + "_" + look + ".png")).string())
                        .ok());
        // Painted everywhere (no clear colour shows) and drawn in its accent, or grey when dimmed.
        EXPECT_FALSE(has_colour(gl, w, h, rgb(255, 0, 255)));
        EXPECT_EQ(has_colour(gl, w, h, ACCENT), !in.snapshot.dim);
        if (in.snapshot.dim) {
          EXPECT_TRUE(has_colour(gl, w, h, GREY));
        }
      }
    }
  }
}

// Two vocal tune editors in one process keep their own display and show their own keys.
TEST(VocalRender, TwoTuneEditorsShowTheirOwnKeys) {
  const ImRect rect(0, 0, 1040, 618);
  harness::Session s(rect.GetSize());
  auto opened = harness::GlTarget::open(1040, 618);
  if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  Instance c("tune"), fs("tune");
  // Both stop following the project, so each shows its own key parameter: C for the first, F# (6)
  // for the second.
  for (Instance* in : {&c, &fs}) in->host.values["follow_project"] = 0;
  fs.host.values["key"] = 6;
  const tune::TuneLayout l = tune::tune_layout(rect);
  // Reads one pixel near the key's top left corner, 5 points in and 8 down, to get its fill.
  const auto key_fill = [&](int i) {
    return gl.pixel(static_cast<int>(l.keys.Min.x + static_cast<float>(i) * l.key_w + 5),
                    static_cast<int>(l.keys.Min.y + 8));
  };
  const theme::Rgba tonic_white = rgb(0x78, 0x60, 0x3B), tonic_black = rgb(0x6E, 0x56, 0x30);
  const theme::Rgba on_white = rgb(0x5A, 0x4D, 0x38), off = rgb(0x0D, 0x0E, 0x10);
  c.run(0.5);
  fs.run(0.5);
  // The editors take turns in one session. The second round would show anything the other editor
  // had left behind in shared state.
  for (int round = 0; round < 2; ++round) {
    const auto draw_c = [&](ui::Ui& ui) { c.draw(ui, rect, true); };
    const auto draw_fs = [&](ui::Ui& ui) { fs.draw(ui, rect, true); };
    // One frame is drawn after each change of editor, and the next is the one read.
    s.frame(draw_c);
    gl.render(s.frame(draw_c), rgb(255, 0, 255));
    // In C major the C is the tonic, while C# and F# are off.
    EXPECT_EQ(key_fill(0), tonic_white);
    EXPECT_EQ(key_fill(1), off);
    EXPECT_EQ(key_fill(6), off);
    if (round == 1) {
      EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/tune_panel_key_c.png").ok());
    }
    s.frame(draw_fs);
    gl.render(s.frame(draw_fs), rgb(255, 0, 255));
    EXPECT_EQ(key_fill(6), tonic_black);  // F# major: F#, G#, A#, B, C#, D#, F
    EXPECT_EQ(key_fill(0), off);
    // B belongs to F# major without being its tonic, so it has the plain fill of a white key that
    // is on.
    EXPECT_EQ(key_fill(11), on_white);
    if (round == 1) {
      EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/tune_panel_key_fs.png").ok());
    }
  }
  // Each keeps its own view of the pitch picture.
  EXPECT_GT(c.view.slots[1], 0);
  EXPECT_GT(fs.view.slots[1], 0);
}

}  // namespace
}  // namespace plenvor::panels::fx
