// The analog synth's editor: the full layout's geometry, the envelope graph and its handle drags.
#include <gtest/gtest.h>

#include <cmath>

#include "harness/gui_session.h"
#include "kavra/envelope_shape.h"
#include "kavra/full_layout.h"
#include "kavra/kit.h"
#include "kavra/sections.h"
#include "kit/fmt.h"
#include "panels/fake_host.h"

namespace plenvor::panels::kavra {
namespace {

using test::FakeHost;

TEST(KavraFull, ColumnsAtTheSmallestBodyAndTheWidenedPattern) {
  const ImRect body(10, 62, 1250, 738);  // 1240 x 676
  const FullLayout g = full_layout(body, false);
  const float widths[] = {g.control.GetWidth(), g.oscillators.GetWidth(), g.mixer.GetWidth(), g.filter.GetWidth(),
                          g.output.GetWidth()};
  const float expected[] = {128, 310, 150, 470, 150};
  for (size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(widths[i], expected[i]) << i;
  EXPECT_NEAR(g.control.GetHeight(), 378.56f, 1e-3);
  EXPECT_FLOAT_EQ(g.output.Max.x, body.Max.x);
  ASSERT_TRUE(g.modulation);
  EXPECT_FLOAT_EQ(g.modulation->Min.x, g.envelopes.Max.x + 8);
  EXPECT_FLOAT_EQ(g.pattern.Min.x, g.modulation->Max.x + 8);
  EXPECT_FLOAT_EQ(g.pattern.Max.x, body.Max.x);

  const FullLayout wide = full_layout(body, true);
  EXPECT_FALSE(wide.modulation);
  EXPECT_FLOAT_EQ(wide.control.GetHeight(), 300);  // max(0.44 H, 300)
  EXPECT_FLOAT_EQ(wide.envelopes.GetWidth(), 372);  // 0.3 W
  EXPECT_FLOAT_EQ(wide.pattern.Min.x, wide.envelopes.Max.x + 8);
  EXPECT_FLOAT_EQ(wide.pattern.Min.y, body.Min.y + 308);
}

TEST(KavraEnvelope, TimeScaleAndCurveCorners) {
  const EnvBox box{10, 400, 200, 100};
  // All times at their least: the sustain segment takes 0.35 / (0.35 + 2 cbrt(1e-4)) of the width.
  const EnvScale least = env_scale(0, 1, 1);
  const auto h = env_handles(box, least, 0.5);
  EXPECT_NEAR((h[1].x - h[0].x + box.f * SUSTAIN_WIDTH / least.total) / box.f, 1 - least.r / least.total, 1e-5);
  EXPECT_NEAR(SUSTAIN_WIDTH / least.total, 0.35 / (0.35 + 2 * 0.0464159), 1e-5);
  // A 10 s attack alone puts the peak at about 69 % of the width.
  const EnvScale slow = env_scale(10000, 1, 1);
  EXPECT_NEAR((env_handles(box, slow, 0.5)[0].x - box.m) / box.f, 1 / (1 + 0.35 + 2 * 0.0464159), 1e-4);
  // Sustain 0: the decay corner on the baseline and the release flat on it.
  const auto flat = env_curve(box, slow, 0);
  EXPECT_FLOAT_EQ(env_handles(box, slow, 0)[1].y, box.w);
  for (size_t i = 37; i < 58; ++i) EXPECT_FLOAT_EQ(flat[i].y, box.w) << i;
  // Sustain 1: the decay flat at the top.
  const auto full = env_curve(box, slow, 1);
  for (size_t i = 17; i < 37; ++i) EXPECT_FLOAT_EQ(full[i].y, box.w - box.h) << i;
  EXPECT_FLOAT_EQ(full.front().x, box.m);
  EXPECT_FLOAT_EQ(full.back().x, box.m + box.f);
}

// The envelope card drawn at (0, 0, 480, 320): its filter row's graph.
struct EnvCard {
  FakeHost host{"kavra"};
  model::Plugin snapshot;
  void operator()(ui::Ui& ui) { sf_envelopes(host, ui, ImRect(0, 0, 480, 320), snapshot, nullptr); }
  // Card content (10, 28, 470, 312); row 0 from 28 to 166.
  static constexpr EnvBox BOX{18, 374, 158, 114};
};

TEST(KavraEnvelope, HandleDragsFollowTheCubeRootScale) {
  struct Case {
    const char* handle;
    float dx;
    bool shift;
  } cases[] = {{"attack", 187, false}, {"attack", 330, false}, {"attack", 330, true}, {"release", -150, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.handle) + " " + std::to_string(c.dx) + (c.shift ? " shift" : ""));
    EnvCard card;
    for (const char* p : {"fenv_attack_ms", "fenv_decay_ms", "fenv_release_ms"}) card.host.values[p] = p[5] == 'a' ? 0 : 1;
    if (std::string(c.handle) == "release") card.host.values["fenv_release_ms"] = 1000;
    const std::string name = std::string("fenv_") + c.handle + "_ms";
    const double start = card.host.values[name];
    const EnvScale s = env_scale(card.host.values["fenv_attack_ms"], 1, card.host.values["fenv_release_ms"]);
    const ImVec2 at = env_handles(EnvCard::BOX, s, card.host.values["fenv_sustain"])[c.handle[0] == 'a' ? 0 : 2];
    harness::Session session;
    session.frame(std::ref(card));
    if (c.shift) session.modifiers(ui::Modifiers{.shift = true});
    session.drag(at, ImVec2(at.x + c.dx, at.y), 1, std::ref(card));  // one step: the scale of the press
    const double t = std::clamp(std::cbrt(start / 10000) + c.dx * s.total / EnvBox(EnvCard::BOX).f * (c.shift ? 0.25 : 1), 0.0, 1.0);
    const double expected = kit::quant(kit::Fmt::Ms, std::max(10000 * t * t * t, name == "fenv_attack_ms" ? 0.0 : 1.0));
    EXPECT_NEAR(card.host.values[name], expected, 1e-6);
    EXPECT_NE(card.host.values[name], start);
  }
}

TEST(KavraEnvelope, DecayCornerSetsSustainUpAndDownAndDoubleClickResetsTime) {
  EnvCard card;
  card.host.values["fenv_sustain"] = 0.2;
  const EnvScale s = env_scale(card.host.values["fenv_attack_ms"], card.host.values["fenv_decay_ms"],
                               card.host.values["fenv_release_ms"]);
  const ImVec2 corner = env_handles(EnvCard::BOX, s, 0.2)[1];
  harness::Session session;
  session.frame(std::ref(card));
  session.drag(corner, ImVec2(corner.x, corner.y - 57), 5, std::ref(card));  // half the height up
  EXPECT_NEAR(card.host.values["fenv_sustain"], 0.7, 1e-9);
  // A double click on the release end sends the default even when the value is already there.
  const ImVec2 end = env_handles(EnvCard::BOX, s, 0.7)[2];
  card.host.log.clear();
  session.move(end);
  session.frame(std::ref(card));
  for (int i = 0; i < 2; ++i) {
    session.press(), session.frame(std::ref(card));
    session.release(), session.frame(std::ref(card));
  }
  const std::string def = "send fenv_release_ms=" + std::to_string(kp("fenv_release_ms").spec().def);
  EXPECT_NE(std::find(card.host.log.begin(), card.host.log.end(), def), card.host.log.end());
}

}  // namespace
}  // namespace plenvor::panels::kavra
