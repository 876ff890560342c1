#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fx/sidechain/key_strip.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "theme/palette.h"
#include "theme/text_format.h"
#include "ui/galley.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::sidechain {
namespace {

using test::FakeHost;

// The width of a caption as `caps` lays it out.
float caps_w(ui::Context& cx, std::string_view text) {
  theme::TextFormat format;
  format.size = 9.5f;
  format.letter_spacing = 0.9f;
  return ui::layout(cx, text, format).size.x;
}

// One key strip on a host of the given plug-in, drawn every frame.
struct Strip {
  explicit Strip(std::string kind) : host(std::move(kind)) {}
  FakeHost host;
  FxUi state;
  ImRect rect;
  bool has_source = false, full = false;
  ImRect toggle;
  void operator()(ui::Ui& ui) {
    const Fx fx{0, host, nullptr, state, 0, true};
    toggle = key_strip(fx, ui, rect, has_source, full);
  }
};

TEST(KeyStrip, SwitchIs150PointsWideOrCutByTheStripOrTheDetectorControls) {
  harness::Session s(ImVec2(800, 100));
  Strip strip("compressor");
  const auto draw = [&](ui::Ui& ui) { strip(ui); };
  s.frame(draw);  // asks for the caption font, baked before the next frame
  s.frame(draw);
  const float key = caps_w(s.cx(), "KEY");

  strip.rect = ImRect(10, 10, 700, 32);
  s.frame(draw);
  EXPECT_NEAR(strip.toggle.Min.x, 10 + 2 + key + 8, 0.01f);
  EXPECT_NEAR(strip.toggle.GetWidth(), 150, 0.01f);
  EXPECT_EQ(strip.toggle.Min.y, 10);
  EXPECT_EQ(strip.toggle.Max.y, 32);

  strip.rect = ImRect(10, 10, 120, 32);  // the short strip ends sooner
  s.frame(draw);
  EXPECT_EQ(strip.toggle.Max.x, 120);

  // The full strip on a narrow panel: the switch ends 10 points left of the "HPF" caption.
  strip.full = true;
  strip.rect = ImRect(10, 10, 400, 32);
  s.frame(draw);
  const float hpf_left = 400 - 63 - caps_w(s.cx(), "RANGE") - 127 - caps_w(s.cx(), "HPF");
  EXPECT_NEAR(strip.toggle.Max.x, hpf_left - 10, 0.05f);
}

TEST(KeyStrip, ClickingTheSwitchSendsItsOppositeAsOneGesture) {
  harness::Session s(ImVec2(600, 60));
  Strip strip("gate");
  strip.rect = ImRect(10, 10, 590, 32);
  const auto draw = [&](ui::Ui& ui) { strip(ui); };
  s.frame(draw);
  s.click(strip.toggle.GetCenter());
  s.settle(draw);
  ASSERT_EQ(strip.host.log.size(), 1u);
  EXPECT_EQ(strip.host.log[0], "send sc_external=1.000000");

  // The compressor's listen switch and range field are there only in the full strip.
  Strip comp("compressor");
  comp.full = true;
  comp.rect = ImRect(10, 10, 590, 32);
  comp.host.values["key_listen"] = 1;
  const auto draw_comp = [&](ui::Ui& ui) { comp(ui); };
  s.frame(draw_comp);
  const float r = 590 - 63 - caps_w(s.cx(), "RANGE");
  s.click(ImVec2(r - 35, 21));
  s.settle(draw_comp);
  ASSERT_EQ(comp.host.log.size(), 1u);
  EXPECT_EQ(comp.host.log[0], "send key_listen=0.000000");
}

// How many pixels of the area differ from the background, and whether the brightest one leans
// to red over green (the key accent) or not (the grey).
struct Ink {
  int pixels = 0;
  bool reddish = false;
};
Ink ink(const harness::GlTarget& gl, const ImRect& area, theme::Rgba background) {
  Ink out;
  int best = -1;
  for (int y = static_cast<int>(area.Min.y); y < static_cast<int>(area.Max.y); ++y)
    for (int x = static_cast<int>(area.Min.x); x < static_cast<int>(area.Max.x); ++x) {
      const theme::Rgba c = gl.pixel(x, y);
      if (c == background) continue;
      ++out.pixels;
      if (c.r + c.g + c.b > best) best = c.r + c.g + c.b, out.reddish = c.r > c.g;
    }
  return out;
}

TEST(KeyStrip, CaptionsFollowTheSourceAndTheSwitch) {
  harness::Session s(ImVec2(600, 40));
  auto opened = harness::GlTarget::open(600, 40);
  if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  const theme::Rgba clear = theme::rgb(0, 0, 0), window = theme::palette::WINDOW;
  for (int i = 0; i < 2; ++i)  // the caption font, baked before the second frame
    s.frame([&](ui::Ui& ui) { widgets::caps(ui.cx, ui.painter, ImVec2(0, 0), {}, "KEY", window); });
  const float key = caps_w(s.cx(), "KEY");
  const struct {
    double sc;
    bool has_source, host_caption;
  } cases[] = {{0, false, false}, {0.5, false, false}, {0.51, true, true}, {1, true, true}};
  for (const auto& c : cases) {
    Strip strip("gate");
    strip.rect = ImRect(10, 10, 590, 32);
    strip.host.values["sc_external"] = c.sc;
    strip.has_source = c.has_source;
    const auto draw = [&](ui::Ui& ui) { strip(ui); };
    s.frame(draw);
    s.move(ImVec2(5, 38));  // the pointer away from the switch
    s.frame(draw);
    gl.render(s.frame(draw), clear);
    const Ink caption = ink(gl, ImRect(12, 10, 12 + key, 32), window);
    EXPECT_GT(caption.pixels, 0);
    EXPECT_EQ(caption.reddish, c.has_source) << c.sc;
    const Ink after = ink(gl, ImRect(strip.toggle.Max.x + 2, 10, 590, 32), window);
    EXPECT_EQ(after.pixels > 0, c.host_caption) << c.sc;
  }
}

}  // namespace
}  // namespace plenvor::panels::fx::sidechain
