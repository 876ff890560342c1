#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/tap.h"
#include "fx/color/bassenh_panel.h"
#include "fx/color/kit.h"
#include "fx/color/retro_panel.h"
#include "fx/color/saturator_panel.h"
#include "fx/color/tubeeq_panel.h"
#include "fx/fx_panel.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "panels/vec_eq.h"

namespace plenvor::panels::fx {
namespace {

using test::FakeHost;
using theme::rgb;
namespace color = fx::color;

// One colour panel drawn through the dispatcher with a recording host.
struct Panel {
  FakeHost host;
  model::Plugin snapshot;
  FxView view;
  FxUi state;
  ImRect rect{0, 0, 1040, 618};
  bool live = false;

  explicit Panel(std::string kind) : host(kind) {
    snapshot.id = "plugin";
    snapshot.kind = kind;
    for (const auto& [name, v] : host.values) snapshot.params[name] = v;
  }
  void operator()(ui::Ui& ui) { fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 0, live, nullptr, 0); }
};

TEST(ColourKit, HashesAndTexts) {
  EXPECT_EQ(color::hkey({}), 0xD1FBA762150C532CULL);
  const float one[] = {1.0f}, one_zero[] = {1.0f, 0.0f};
  EXPECT_NE(color::hkey(one), color::hkey(one_zero));
  EXPECT_NE(color::slot("plugin", 10), color::slot("plugin", 11));
  EXPECT_NE(color::slot("plugin", 10), color::slot("plugin2", 10));
  EXPECT_EQ(color::pct(0.999), "100 %");
  EXPECT_EQ(color::pct(0), "0 %");
  EXPECT_EQ(color::pct(0.153), "15 %");
  EXPECT_EQ(color::choice_index(1.5), 2u);
  EXPECT_EQ(color::choice_index(-0.4), 0u);
  EXPECT_EQ(color::choice_index(std::numeric_limits<double>::quiet_NaN()), 0u);
}

TEST(ColourKit, CacheRebuildsOnANewSignatureAndEmptiesPastItsLimit) {
  color::cache_clear();
  int built = 0;
  const auto build = [&] {
    ++built;
    return color::Points{ImVec2(static_cast<float>(built), 0)};
  };
  EXPECT_EQ(color::cached(1, 7, 100, build)[0].x, 1);
  EXPECT_EQ(color::cached(1, 7, 100, build)[0].x, 1);  // a hit
  EXPECT_EQ(color::cached(1, 7, 101, build)[0].x, 2);  // a new signature replaces the entry
  EXPECT_EQ(color::cached(1, 7, 101, build)[0].x, 2);
  EXPECT_EQ(color::cached(2, 7, 101, build)[0].x, 3);  // another editor keeps its own entry
  EXPECT_EQ(built, 3);
  EXPECT_EQ(color::cache_size(), 2u);

  for (uint64_t k = 0; color::cache_size() < 512; ++k) color::cached(3, k, 0, build);
  color::cached(4, 0, 0, build);  // a miss with 512 held adds the entry
  EXPECT_EQ(color::cache_size(), 513u);
  color::cached(1, 7, 999, build);  // the next miss, on a known key, empties the map first
  EXPECT_EQ(color::cache_size(), 1u);
  const int before = built;
  color::cached(1, 7, 999, build);
  EXPECT_EQ(built, before);
}

TEST(ColourKit, NoisePictureIsDrawnFromItsSeed) {
  const ImRect p(10, 20, 110, 80);  // 100 points wide, middle line at 50
  const auto hiss = retro_noise_points(p, 1, 1.0f);
  ASSERT_EQ(hiss.size(), 100u);
  // The generator's first draw from 0x12345678 is 0.0593369007...; the hiss is 0.45 of it at the
  // full amplitude of 0.45 x 60 points.
  EXPECT_NEAR(hiss[0].y, 50 - 0.45 * 0.0593369007 * 0.45 * 60, 1e-4);
  EXPECT_EQ(hiss[0].x, 10);
  EXPECT_EQ(retro_noise_points(p, 0, 0.5f), retro_noise_points(p, 0, 0.5f));
  // At no amount the picture keeps a quarter of its scale.
  const auto quiet = retro_noise_points(p, 1, 0.0f);
  EXPECT_NEAR(50 - quiet[0].y, 0.25 * (50 - hiss[0].y), 1e-4);
  EXPECT_EQ(retro_noise_type(2.6), 3u);
  EXPECT_EQ(retro_noise_type(7), 3u);
  EXPECT_EQ(retro_tone_text(-0.5), "dark 50");
  EXPECT_EQ(retro_tone_text(0.01), "flat");
  EXPECT_EQ(retro_tone_text(0.3), "thin 30");
}

TEST(ColourKit, DigitalPictureHoldsItsSamples) {
  const ImRect p(0, 0, 192, 40);
  const auto count_steps = [](const std::vector<ImVec2>& pts) {
    int steps = 0;
    for (size_t j = 1; j < pts.size(); ++j) steps += pts[j].y != pts[j - 1].y;
    return steps;
  };
  // 48 kHz holds one sample: 96 steps across; 12 kHz four samples: 24.
  EXPECT_GE(count_steps(retro_digital_points(p, 1, 16, 48000)), 90);
  EXPECT_LE(count_steps(retro_digital_points(p, 1, 16, 12000)), 24);
}

TEST(ColourKit, SaturatorZonesAndModes) {
  EXPECT_STREQ(sat_zone(-12), "WARM");
  EXPECT_STREQ(sat_zone(12), "CRUSHED");
  EXPECT_STREQ(sat_zone(-24), "\xE2\x80\x94");
  EXPECT_STREQ(sat_zone(-30), "\xE2\x80\x94");
  EXPECT_STREQ(sat_zone(-20), "CLEAN");
  EXPECT_STREQ(sat_zone(5), "DRIVEN");
  FakeHost host("saturator");
  model::Plugin snapshot;
  for (const auto& [m, expected] : {std::pair{8.4, 8}, {-1.0, 0}, {2.0, 2}, {4.5, 5}}) {
    host.values["mode"] = m;
    EXPECT_EQ(sat_curve(host, snapshot).mode, expected) << m;
  }
  // Without an auto_gain entry in the snapshot auto gain counts as off.
  host.values["auto_gain"] = 1;
  EXPECT_FALSE(sat_curve(host, snapshot).auto_gain);
  snapshot.params["auto_gain"] = 1;
  EXPECT_TRUE(sat_curve(host, snapshot).auto_gain);
  // The picker row narrows below 790 points and stops 560 from the left above.
  EXPECT_EQ(sat_layout(ImRect(0, 0, 779, 500)).x_e, 779 - 8 - 230);
  EXPECT_EQ(sat_layout(ImRect(0, 0, 1040, 618)).x_e, 12 + 560);
}

// Identical frames build each picture once; two saturator editors with different modes keep
// their own curves instead of rebuilding each other's.
TEST(ColourPanels, PicturesBuildOncePerEditor) {
  harness::Session s(ImVec2(1040, 618));
  Panel a("saturator"), b("saturator");
  a.host.values["mode"] = 2;
  b.host.values["mode"] = 6;
  s.frame([&](ui::Ui& ui) { a(ui); });
  color::cache_clear();
  const uint64_t before = color::cache_builds();
  for (int i = 0; i < 100; ++i) {
    s.frame([&](ui::Ui& ui) { a(ui); });
    s.frame([&](ui::Ui& ui) { b(ui); });
  }
  EXPECT_EQ(color::cache_builds() - before, 10u);  // five pictures each

  // A parameter change rebuilds what depends on it, once.
  a.host.values["drive_db"] = 20;
  const uint64_t changed = color::cache_builds();
  for (int i = 0; i < 10; ++i) s.frame([&](ui::Ui& ui) { a(ui); });
  EXPECT_EQ(color::cache_builds() - changed, 5u);

  for (const char* kind : {"retro", "tubeeq", "bassenh"}) {
    Panel p(kind);
    s.frame([&](ui::Ui& ui) { p(ui); });
    const uint64_t first = color::cache_builds();
    for (int i = 0; i < 20; ++i) s.frame([&](ui::Ui& ui) { p(ui); });
    EXPECT_EQ(color::cache_builds(), first) << kind;
  }
}

// The smoothed meters start from their first reading, rise at once and fall by a fixed share of the
// distance per frame.
TEST(ColourPanels, MetersRiseAtOnceAndFallSlowly) {
  harness::Session s(ImVec2(1040, 618));
  Panel idle("saturator");
  s.frame([&](ui::Ui& ui) { idle(ui); });
  EXPECT_EQ(idle.view.slots[1], -72);  // not live: the drive level reads -72 dB at once
  Panel bass("bassenh");
  s.frame([&](ui::Ui& ui) { bass(ui); });
  EXPECT_EQ(bass.view.slots[2], -90);

  Panel sat("saturator");
  sat.live = true;
  auto tap = std::make_shared<dsp::FxTap>(1, 16);
  sat.view.tap = tap;
  tap->set_meter(0, 0.5f);
  tap->set_meter(2, 1.0f);  // 0 dB into the curve
  s.frame([&](ui::Ui& ui) { sat(ui); });
  EXPECT_FLOAT_EQ(sat.view.slots[0], 0.5f);
  EXPECT_NEAR(sat.view.slots[1], 0, 1e-5);
  tap->set_meter(0, 0.1f);
  tap->set_meter(2, 0.001f);  // -60 dB
  s.frame([&](ui::Ui& ui) { sat(ui); });
  EXPECT_FLOAT_EQ(sat.view.slots[0], 0.5f + 0.08f * (0.1f - 0.5f));
  EXPECT_NEAR(sat.view.slots[1], 0.06 * -60, 1e-4);
  tap->set_meter(2, 10.0f);  // +20 dB rises at once
  s.frame([&](ui::Ui& ui) { sat(ui); });
  EXPECT_NEAR(sat.view.slots[1], 20, 1e-4);
}

// A tap shaped like each processor's, with some signal in it.
std::shared_ptr<dsp::FxTap> live_tap(const std::string& kind) {
  auto tap = std::make_shared<dsp::FxTap>(kind == "retro" ? 3 : 3, 4096);
  tap->set_rates(48000, 120);
  for (int i = 0; i < 4096; ++i) {
    const float x = 0.4f * std::sin(2 * 3.14159265f * 110 * static_cast<float>(i) / 48000);
    for (size_t r = 0; r < 3; ++r) tap->ring(r).write(kind == "retro" ? 12 * std::sin(i * 0.05f) : x);
  }
  const float meters[] = {0.5f, 0.4f, 1.2f, -2.5f};
  for (size_t m = 0; m < 4; ++m) tap->set_meter(m, meters[m]);
  if (kind == "retro") tap->set_meter(1, 0.6f);
  return tap;
}

// Whether a pixel within `tolerance` of the colour lies in the rectangle.
bool shows(const harness::GlTarget& gl, const ImRect& r, theme::Rgba c, int tolerance) {
  for (int y = static_cast<int>(r.Min.y); y < static_cast<int>(r.Max.y); ++y)
    for (int x = static_cast<int>(r.Min.x); x < static_cast<int>(r.Max.x); ++x) {
      const theme::Rgba p = gl.pixel(x, y);
      if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance)
        return true;
    }
  return false;
}

// Every colour panel at the widths on both sides of the wide layout, without a tap, with a live
// one and dimmed, into the artifacts folder; the colours each picture is known by are checked.
TEST(ColourPanels, Gallery) {
  for (const float width : {779.0f, 780.0f}) {
    harness::Session s(ImVec2(width, 618));
    auto opened = harness::GlTarget::open(static_cast<int>(width), 618);
    if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
    harness::GlTarget& gl = **opened;
    gl.attach(s.cx());
    for (const std::string kind : {"saturator", "retro", "tubeeq", "bassenh"}) {
      for (const std::string look : {"untapped", "live", "dim"}) {
        SCOPED_TRACE(kind + " " + look + " " + std::to_string(width));
        Panel p(kind);
        p.rect = ImRect(0, 0, width, 618);
        p.live = look == "live";
        p.snapshot.dim = look == "dim";
        if (look == "live") p.view.tap = live_tap(kind);
        const auto draw = [&](ui::Ui& ui) { p(ui); };
        s.move(ImVec2(width - 2, 616));
        s.frame(draw);
        s.frame(draw);
        gl.render(s.frame(draw), rgb(0x19, 0x1B, 0x1E));
        const std::filesystem::path dir = PLENVOR_ARTIFACTS;
        std::filesystem::create_directories(dir);
        const std::string name = kind + "_panel_" + look + "_" + std::to_string(static_cast<int>(width)) + ".png";
        EXPECT_TRUE(gl.save_png((dir / name).string()).ok());
        const bool dim = look == "dim";
        if (kind == "saturator") {
          const SatLayout l = sat_layout(p.rect);
          EXPECT_EQ(shows(gl, l.box, rgb(0xD4, 0x6A, 0x6A), 4), !dim);  // the curve
          EXPECT_TRUE(shows(gl, l.box, rgb(0x0D, 0x0E, 0x10), 0));
        } else if (kind == "retro") {
          const RetroLayout l = retro_layout(p.rect);
          EXPECT_EQ(gl.pixel(static_cast<int>(l.columns[2].Min.x + 3), static_cast<int>(l.pictures[2].Min.y - 3)),
                    rgb(0x0D, 0x0E, 0x10));
          EXPECT_EQ(shows(gl, l.columns[5], rgb(0xE3, 0xA5, 0x45), 4), true);  // the knob keeps its colour
        } else if (kind == "tubeeq") {
          const TubeEqLayout l = tubeeq_layout(p.rect);
          EXPECT_EQ(shows(gl, l.graph, rgb(0xE3, 0xA5, 0x45), 4), !dim);
          EXPECT_EQ(shows(gl, l.graph, rgb(0x4F, 0xB3, 0xC8), 4), !dim);
        } else {
          // The added-harmonics meter fills amber only while the plug-in runs.
          const BassEnhLayout l = bassenh_layout(p.rect);
          EXPECT_EQ(shows(gl, l.meter, rgb(0xE3, 0xA5, 0x45), 2), look == "live");
        }
      }
    }
  }
}

// At master amount 0 every module is inactive: grey titles, no accent bars.
TEST(ColourPanels, RetroAtNoMagnitudeIsGrey) {
  harness::Session s(ImVec2(1040, 618));
  auto opened = harness::GlTarget::open(1040, 618);
  if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  for (const double magnitude : {1.0, 0.0}) {
    Panel p("retro");
    p.host.values["magnitude"] = magnitude;
    const auto draw = [&](ui::Ui& ui) { p(ui); };
    s.frame(draw);
    gl.render(s.frame(draw), rgb(0x19, 0x1B, 0x1E));
    const RetroLayout l = retro_layout(p.rect);
    // NOISE is on by default: its bar is lit and its title pink at full magnitude.
    const ImRect title(l.columns[0].Min.x + 4, l.top.Min.y + 4, l.columns[0].Min.x + 60, l.top.Min.y + 22);
    const ImVec2 bar(l.columns[0].GetCenter().x, l.top.Min.y + 2);
    if (magnitude > 0) {
      EXPECT_NE(gl.pixel(static_cast<int>(bar.x), static_cast<int>(bar.y)), rgb(0x0D, 0x0E, 0x10));
      EXPECT_TRUE(shows(gl, title, rgb(0xD9, 0x8A, 0xC0), 30));
    } else {
      EXPECT_EQ(gl.pixel(static_cast<int>(bar.x), static_cast<int>(bar.y)), rgb(0x0D, 0x0E, 0x10));
      EXPECT_FALSE(shows(gl, title, rgb(0xD9, 0x8A, 0xC0), 30));
      EXPECT_TRUE(shows(gl, title, rgb(0x9A, 0xA0, 0xA9), 30));
    }
    EXPECT_TRUE(gl.save_png((std::filesystem::path(PLENVOR_ARTIFACTS) /
                             ("retro_panel_magnitude_" + std::to_string(static_cast<int>(magnitude)) + ".png"))
                                .string())
                    .ok());
  }
}

}  // namespace
}  // namespace plenvor::panels::fx
