// The FET, opto, bus compressor and clipper panels: their kit, clicks and drags through a
// recording host, and their pictures through the headless GL target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fx/classic/kit.h"
#include "fx/classic/panels.h"
#include "fx/fx_panel.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "panels/gl_pixels.h"
#include "panels/vec_eq.h"

namespace plenvor::panels::fx {
namespace {

using test::count_near;
using test::gl_target;

using test::FakeHost;
using theme::rgb;
using Log = std::vector<std::string>;

const ImRect EDITOR_PANEL(0, 0, 1040, 618);

// One classic panel drawn through the dispatcher with a recording host.
struct Panel {
  FakeHost host;
  model::Plugin snapshot;
  FxView view;
  FxUi state;
  ImRect rect = EDITOR_PANEL;
  bool live = true;
  bool drawn = false;

  explicit Panel(const std::string& kind) : host(kind) {
    snapshot.id = "plugin";
    snapshot.kind = kind;
  }
  void operator()(ui::Ui& ui) {
    drawn = fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 0, live, nullptr, 0);
  }
  Log sends() const {
    Log out;
    for (const std::string& e : host.log)
      if (e.starts_with("send")) out.push_back(e);
    return out;
  }
};

// The centre of segment i of n in a choice of the control row at x, `width` wide.
ImVec2 segment(const ImRect& rect, float x, float width, size_t i, size_t n) {
  const dynamics::FrameRects f = dynamics::frame_rects(rect, 1);
  const float y = f.knobs.Min.y + 8 + f.knob / 2 + 2;
  return ImVec2(x + width * (static_cast<float>(i) + 0.5f) / static_cast<float>(n), y);
}

// A tap with n history rings at steady levels and the given meters.
std::shared_ptr<dsp::FxTap> tap_of(size_t rings, std::vector<float> levels, std::vector<float> meters) {
  auto tap = std::make_shared<dsp::FxTap>(rings, 1024);
  for (int i = 0; i < 300; ++i)
    for (size_t r = 0; r < rings; ++r) tap->ring(r).write(r < levels.size() ? levels[r] : 0.0f);
  for (size_t m = 0; m < meters.size(); ++m) tap->set_meter(m, meters[m]);
  return tap;
}

TEST(ClassicKit, HeroWellsFollowThePictureHeight) {
  const struct {
    float width, top_height;
    float dial, side;
  } cases[] = {
      {1040, 300, 90, 150},
      {1040, 200, 64, 130},
      {1040, 500, 96, 156},
      {779, 300, 50, 98},
      {779, 60, 34, 98},
  };
  for (const auto& c : cases) {
    dynamics::FrameRects f;
    f.wide = c.width >= dynamics::WIDE_FROM;
    f.top = ImRect(10, 10, 10 + c.width, 10 + c.top_height);
    const classic::HeroRects h = classic::hero_rects(f);
    EXPECT_FLOAT_EQ(h.dial, c.dial) << c.width << " " << c.top_height;
    EXPECT_FLOAT_EQ(h.left.GetWidth(), c.side);
    EXPECT_FLOAT_EQ(h.right.GetWidth(), c.side);
    EXPECT_FLOAT_EQ(h.middle.Min.x, h.left.Max.x + 8);
    EXPECT_FLOAT_EQ(h.middle.Max.x, h.right.Min.x - 8);
  }
  // The clipper's delta toggle: 120 wide from 780 points, 86 below.
  EXPECT_FLOAT_EQ(classic::clip_layout(ImRect(0, 0, 780, 618)).toggle.GetWidth(), 120);
  EXPECT_FLOAT_EQ(classic::clip_layout(ImRect(0, 0, 779, 618)).toggle.GetWidth(), 86);
}

TEST(ClassicKit, ReadoutTicksAndNearestChoice) {
  const theme::Rgba grey = rgb(0x9A, 0xA0, 0xA9), red = rgb(0xE0, 0x6A, 0x4A);
  const struct {
    float g;
    const char* text;
    theme::Rgba colour;
  } readouts[] = {{0.04f, "0.0 dB", grey}, {0.05f, "-0.1 dB", grey}, {6, "-6.0 dB", red}, {4.26f, "-4.3 dB", red}};
  for (const auto& r : readouts) {
    EXPECT_EQ(classic::gr_readout(r.g).first, r.text) << r.g;
    EXPECT_EQ(classic::gr_readout(r.g).second, r.colour) << r.g;
  }
  EXPECT_EQ(classic::shown_reduction(true, std::nanf("")), 0);
  EXPECT_EQ(classic::shown_reduction(false, 6), 0);

  EXPECT_EQ(classic::gr_ticks(24), (std::vector<float>{6, 12, 18}));
  EXPECT_EQ(classic::gr_ticks(18), (std::vector<float>{3, 6, 9, 12, 15}));
  EXPECT_EQ(classic::gr_ticks(12), (std::vector<float>{3, 6, 9}));

  const double fet[] = {4, 8, 12, 20};
  const struct {
    double v;
    size_t index;
  } picks[] = {{6, 1}, {16, 3}, {0, 0}, {-3, 0}, {1000, 3}, {std::nan(""), 0}};
  for (const auto& p : picks) EXPECT_EQ(classic::nearest_choice(fet, p.v), p.index) << p.v;
  const double attacks[] = {0.1, 0.3, 1, 3, 10, 30}, releases[] = {0.1, 0.3, 0.6, 1.2};
  EXPECT_EQ(classic::nearest_choice(attacks, 2), 3u);    // |ln(2/3)| < |ln 2|
  EXPECT_EQ(classic::nearest_choice(releases, 0.45), 2u);  // ".6"
  EXPECT_EQ(classic::nearest_choice(std::vector<double>{2, 8}, 4), 0u);  // a tie keeps the earlier
}

TEST(ClassicPanels, TextsOfMetersAndKnobs) {
  EXPECT_EQ(classic::fet_colour(0.5f), rgb(0xE2, 0x88, 0x48));
  EXPECT_EQ(classic::fet_colour(0), rgb(0xE3, 0xA5, 0x45));
  EXPECT_EQ(classic::fet_colour(1.2f), rgb(0xE0, 0x6A, 0x4A));
  const struct {
    bool live;
    float v;
    const char* word;
  } words[] = {{true, 0.5f, "gritty"}, {true, 0.15f, "warm"},   {true, 0.1f, "clean"},
               {true, 1.2f, "crushed"}, {true, 0.75f, "crushed"}, {false, 0.5f, "rises with GR"}};
  for (const auto& w : words) EXPECT_EQ(classic::fet_colour_word(w.live, w.v), w.word) << w.v;
  EXPECT_EQ(classic::fet_attack_text(200), "200 \xC2\xB5s");
  EXPECT_EQ(classic::fet_attack_text(37.5), "37.5 \xC2\xB5s");

  EXPECT_EQ(classic::opto_holding(true, 0.3f, 3.2f, 2.46f), "");
  EXPECT_EQ(classic::opto_holding(true, 0.31f, 3.2f, 2.46f), "HOLDING 2.5 dB \xC2\xB7 LETS GO OVER 3.2 s");
  EXPECT_EQ(classic::opto_holding(false, 6, 3.2f, 2.46f), "");
  EXPECT_EQ(classic::opto_release_word(true, 0.005f), "release 1.0 s");
  EXPECT_EQ(classic::opto_release_word(true, 1.3f), "release 5.0 s");
  EXPECT_EQ(classic::opto_release_word(true, 0.5f), "release 3.0 s");
  EXPECT_EQ(classic::opto_release_word(false, 0.5f), "release 1-5 s");

  EXPECT_EQ(classic::clip_shape_text(0.01), "hard");
  EXPECT_EQ(classic::clip_shape_text(0.99), "soft");
  EXPECT_EQ(classic::clip_shape_text(0.5), "50 %");
  EXPECT_EQ(classic::clip_shape_text(0.29), "29 %");
}

TEST(ClassicPanels, ClipperPeakDisplayRisesAtOnceAndDecays12PercentAFrame) {
  float p = classic::clip_peak_step(0, 0.5f);
  EXPECT_FLOAT_EQ(p, 0.5f);
  p = classic::clip_peak_step(p, 0);
  EXPECT_FLOAT_EQ(p, 0.44f);
  p = classic::clip_peak_step(p, 0);
  EXPECT_NEAR(p, 0.3872f, 1e-6);
  EXPECT_FLOAT_EQ(classic::clip_peak_step(p, 0.9f), 0.9f);

  // Through the panel: the stored value follows the tap's input meter while live.
  harness::Session s(EDITOR_PANEL.GetSize());
  Panel panel("clipper");
  panel.view.tap = tap_of(3, {}, {0, 0.5f});
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  EXPECT_FLOAT_EQ(panel.view.clip_peak, 0.5f);
  panel.view.tap->set_meter(1, 0);
  s.frame(draw);
  EXPECT_FLOAT_EQ(panel.view.clip_peak, 0.44f);
  panel.live = false;  // not live: falls toward 0 as well
  s.frame(draw);
  EXPECT_NEAR(panel.view.clip_peak, 0.3872f, 1e-6);
}

// Clicks on the stepped controls: (panel, choice x, width, segments, index, the values beforehand,
// the one send expected or none for a lit segment).
TEST(ClassicPanels, SegmentClicksSendTheAllowedValuesAsOneObject) {
  const dynamics::FrameRects f = dynamics::frame_rects(EDITOR_PANEL, 1);
  const classic::BusLayout bus = classic::bus_layout(EDITOR_PANEL);
  const float fet_x = f.knobs.Min.x + 10;
  const struct {
    const char* kind;
    float x, width;
    size_t n, index;
    std::vector<std::pair<std::string, double>> before;
    Log sends;
  } cases[] = {
      {"fet", fet_x, 230, 5, 1, {{"all", 1}, {"ratio", 8}}, {"send all=0.000000 ratio=8.000000"}},
      {"fet", fet_x, 230, 5, 3, {{"ratio", 16}}, {}},  // 16 lights "20" already
      {"fet", fet_x, 230, 5, 4, {{"all", 0}}, {"send all=1.000000"}},
      {"fet", fet_x, 230, 5, 2, {{"ratio", 4}}, {"send all=0.000000 ratio=12.000000"}},
      {"opto", fet_x, 190, 2, 1, {{"limit", 0.5}}, {"send limit=1.000000"}},
      {"opto", fet_x, 190, 2, 1, {{"limit", 0.51}}, {}},
      {"buscomp", bus.attack.Min.x, bus.attack.GetWidth(), 6, 3, {{"attack_ms", 10}}, {"send attack_ms=3.000000"}},
      {"buscomp", bus.attack.Min.x, bus.attack.GetWidth(), 6, 3, {{"attack_ms", 2}}, {}},
      {"buscomp", bus.ratio.Min.x, bus.ratio.GetWidth(), 3, 2, {}, {"send ratio=10.000000"}},
      {"buscomp",
       bus.release.Min.x,
       bus.release.GetWidth(),
       5,
       1,
       {{"auto_release", 1}},
       {"send auto_release=0.000000 release_s=0.300000"}},
      {"buscomp", bus.release.Min.x, bus.release.GetWidth(), 5, 4, {{"auto_release", 0}}, {"send auto_release=1.000000"}},
      {"buscomp", bus.release.Min.x, bus.release.GetWidth(), 5, 4, {{"auto_release", 1}, {"release_s", 0.1}}, {}},
  };
  for (const auto& c : cases) {
    harness::Session s(EDITOR_PANEL.GetSize());
    Panel panel(c.kind);
    for (const auto& [name, v] : c.before) panel.host.values[name] = v;
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    s.click(segment(EDITOR_PANEL, c.x, c.width, c.index, c.n));
    s.settle(draw);
    EXPECT_EQ(panel.sends(), c.sends) << c.kind << " " << c.index;
    for (const std::string& e : panel.host.log) EXPECT_EQ(e.find(" tag"), std::string::npos) << e;
  }
}

TEST(ClassicPanels, BusThresholdLineMapsAndDrags) {
  const classic::BusLayout l = classic::bus_layout(EDITOR_PANEL);
  const ImRect& plot = l.plot;
  // -48 dB (below the parameter's range) lies on the bottom edge, +6 on the top; the live range
  // -40..0 lies inside.
  EXPECT_FLOAT_EQ(classic::bus_threshold_y(plot, -48), plot.Max.y);
  EXPECT_FLOAT_EQ(classic::bus_threshold_y(plot, 6), plot.Min.y);
  EXPECT_NEAR(classic::bus_threshold_y(plot, 0), plot.Min.y + plot.GetHeight() * 6 / 54, 1e-3);
  EXPECT_NEAR(classic::bus_threshold_y(plot, -40), plot.Max.y - plot.GetHeight() * 8 / 54, 1e-3);

  const float h = plot.GetHeight();
  const struct {
    double start;
    float dy;
    bool fine;
    double expected;
  } cases[] = {
      {-10, h / 6, false, -19},      // a sixth of the plot is 9 dB
      {-10, h / 6, true, -12.25},    // a quarter of that with Shift (shown to 0.1 dB)
      {0, h, false, -40},            // the full height is 54 dB, clamped to the range
      {0, h, true, -13.5},           // 13.5 dB with Shift
      {-40, -h / 3, false, -22},     // up raises it
      {-2, -h / 3, false, 0},        // never above 0
  };
  for (const auto& c : cases) {
    harness::Session s(EDITOR_PANEL.GetSize());
    Panel panel("buscomp");
    panel.host.values["threshold_db"] = c.start;
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    if (c.fine) s.modifiers({.shift = true});
    const ImVec2 from(plot.GetCenter().x, classic::bus_threshold_y(plot, c.start));
    s.drag(from, ImVec2(from.x, from.y + c.dy), 10, draw);
    for (int i = 0; i < 5; ++i) s.frame(draw);
    const Log& log = panel.host.log;
    ASSERT_GE(log.size(), 3u) << c.start << " " << c.dy;
    EXPECT_EQ(log.front(), "begin threshold_db");
    EXPECT_EQ(log.back(), "end threshold_db");
    EXPECT_NEAR(panel.host.values["threshold_db"], c.expected, c.fine ? 0.051 : 0.011) << c.start << " " << c.dy;
  }
}

TEST(ClassicPanels, ClipperCeilingLineDraggedToTheBottomGivesMinus24) {
  const classic::ClipLayout l = classic::clip_layout(EDITOR_PANEL);
  harness::Session s(EDITOR_PANEL.GetSize());
  Panel panel("clipper");
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  const float c = static_cast<float>(std::pow(10.0, -1.0 / 20));  // the default ceiling of -1 dB
  const ImVec2 from(l.plot.GetCenter().x, l.plot.Max.y - c / 2 * l.plot.GetHeight());
  s.drag(from, ImVec2(from.x, l.plot.Max.y + 40), 10, draw);
  for (int i = 0; i < 5; ++i) s.frame(draw);
  EXPECT_EQ(panel.host.log.front(), "begin ceiling_db");
  EXPECT_EQ(panel.host.log.back(), "end ceiling_db");
  EXPECT_DOUBLE_EQ(panel.host.values["ceiling_db"], -24);
}

TEST(ClassicPanels, KnobDoubleClickRestoresTheDefault) {
  // The clipper's ceiling knob in the right well, and its shape knob in the row.
  const dynamics::FrameRects f = dynamics::frame_rects(EDITOR_PANEL, 1);
  const classic::HeroRects h = classic::hero_rects(f);
  const classic::ClipLayout l = classic::clip_layout(EDITOR_PANEL);
  const struct {
    const char* name;
    double away, def;
    ImVec2 at;
  } cases[] = {
      {"ceiling_db", -12, -1, ImVec2(h.right.GetCenter().x, h.right.GetCenter().y - 14)},
      {"shape", 0.9, 0.3, ImVec2(l.shape_x, l.row_y + 2)},
  };
  for (const auto& c : cases) {
    harness::Session s(EDITOR_PANEL.GetSize());
    Panel panel("clipper");
    panel.host.values[c.name] = c.away;
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    s.click(c.at);
    s.click(c.at);
    s.settle(draw);
    EXPECT_EQ(panel.sends().size(), 1u) << c.name;
    EXPECT_DOUBLE_EQ(panel.host.values[c.name], c.def) << c.name;
  }
}

TEST(ClassicPanels, ClipperCurveIsBuiltOncePerEditorAndKey) {
  harness::Session s(EDITOR_PANEL.GetSize());
  // Two editors of two instances drawn in one context, each with its own view.
  Panel a("clipper"), b("clipper");
  a.host.values["ceiling_db"] = -3;
  b.host.values["ceiling_db"] = -12;
  b.snapshot.id = "other";
  for (int i = 0; i < 100; ++i) {
    s.frame([&](ui::Ui& ui) { a(ui); });
    s.frame([&](ui::Ui& ui) { b(ui); });
  }
  ASSERT_TRUE(a.view.clip_curve && b.view.clip_curve);
  EXPECT_EQ(a.view.clip_curve->builds, 1u);
  EXPECT_EQ(b.view.clip_curve->builds, 1u);
  // Each holds its own ceiling: the last point sits at the ceiling's height.
  const ImRect plot = classic::clip_layout(EDITOR_PANEL).plot;
  const auto top_of = [&](double db) { return plot.Max.y - static_cast<float>(std::pow(10.0, db / 20)) / 2 * plot.GetHeight(); };
  EXPECT_NEAR(a.view.clip_curve->points.back().y, top_of(-3), 1e-3);
  EXPECT_NEAR(b.view.clip_curve->points.back().y, top_of(-12), 1e-3);
  ASSERT_EQ(a.view.clip_curve->points.size(), 161u);

  // The output trim leaves the curve alone; moving the panel by a point or the shape rebuilds it.
  const auto one = [&] { s.frame([&](ui::Ui& ui) { a(ui); }); };
  a.host.values["output_db"] = -6;
  one();
  EXPECT_EQ(a.view.clip_curve->builds, 1u);
  a.rect = ImRect(1, 0, 1040, 618);
  one();
  EXPECT_EQ(a.view.clip_curve->builds, 2u);
  a.host.values["shape"] = 0.8;
  one();
  one();
  EXPECT_EQ(a.view.clip_curve->builds, 3u);
}

// Pictures: each panel at 779 and 780 points without a tap, with a live tap and dimmed, into the
// artifacts folder; the accent on the lit segment and the bar's track colour checked in each.
TEST(ClassicPanels, GalleriesShowAccentsTracksAndMeters) {
  harness::Session s(ImVec2(1040, 618));
  std::string why;
  const auto target = gl_target(s, why);
  if (!target) GTEST_SKIP() << "no headless OpenGL here: " << why;
  harness::GlTarget& gl = *target;
  const std::filesystem::path dir = PLENVOR_ARTIFACTS;
  std::filesystem::create_directories(dir);

  const theme::Rgba track = rgb(0x12, 0x13, 0x15), red = rgb(0xE0, 0x6A, 0x4A), grey = rgb(0x6E, 0x75, 0x7F);
  const struct {
    const char* kind;
    theme::Rgba accent;
    size_t rings;
    std::vector<float> meters;
  } panels[] = {
      {"fet", rgb(0xE3, 0xA5, 0x45), 3, {6, 0.5f}},
      {"opto", rgb(0x57, 0xB8, 0x94), 3, {6, 0.5f, 3, 2.5f}},
      {"buscomp", rgb(0x5B, 0x8D, 0xEF), 4, {6}},
      {"clipper", rgb(0x9A, 0x7B, 0xD8), 3, {6, 0.9f}},
  };
  enum class Mode { NoTap, Live, Dim };
  for (const auto& pc : panels) {
    for (const float width : {779.0f, 780.0f}) {
      for (const Mode mode : {Mode::NoTap, Mode::Live, Mode::Dim}) {
        const ImRect rect(0, 0, width, 618);
        Panel panel(pc.kind);
        panel.rect = rect;
        panel.snapshot.dim = mode == Mode::Dim;
        if (mode != Mode::NoTap) panel.view.tap = tap_of(pc.rings, {0.3f, 0.1f, 6, 0.2f}, pc.meters);
        const auto draw = [&](ui::Ui& ui) { panel(ui); };
        s.move(ImVec2(1039, 1));
        s.frame(draw);
        gl.render(s.frame(draw), rgb(0, 0, 0));
        ASSERT_TRUE(panel.drawn);
        const char* names[] = {"none", "live", "dim"};
        const std::string file = std::string(pc.kind) + "_panel_" + std::to_string(static_cast<int>(width)) + "_" +
                                 names[static_cast<int>(mode)] + ".png";
        EXPECT_TRUE(gl.save_png((dir / file).string()).ok());
        SCOPED_TRACE(file);

        // The bar of the strip: filled red to 6 dB of its full scale while live, else the track.
        const dynamics::FrameRects f = dynamics::frame_rects(rect, 1);
        const classic::HeroRects h = classic::hero_rects(f);
        const float hs = h.middle.GetHeight() > 200 ? 54.0f : 46.0f;
        const int bar_y = static_cast<int>(h.middle.Min.y + hs - 14);
        EXPECT_EQ(gl.pixel(static_cast<int>(h.middle.Max.x - 12), bar_y), track);
        EXPECT_EQ(gl.pixel(static_cast<int>(h.middle.Min.x + 12), bar_y), mode == Mode::Live ? red : track);

        // The lit segment's fill: 30 % of the accent over #2A2E33.
        const theme::Rgba accent = mode == Mode::Dim ? grey : pc.accent;
        const theme::Rgba lit = theme::toward(rgb(42, 46, 51), accent, 0.3f);
        const float row = f.knobs.Min.y + 8 + f.knob / 2 + 2;
        float lit_x = f.knobs.Min.x + 10 + 4;  // the first segment: FET ratio 4, opto Compress
        if (std::string(pc.kind) == "buscomp") {
          const classic::BusLayout b = classic::bus_layout(rect);
          lit_x = b.ratio.Min.x + b.ratio.GetWidth() / 2 - 6;  // ratio 4, the middle segment
        } else if (std::string(pc.kind) == "clipper") {
          lit_x = -1;  // no segmented choice; the delta toggle is off
        }
        if (lit_x > 0) {
          EXPECT_EQ(gl.pixel(static_cast<int>(lit_x), static_cast<int>(row - 7)), lit);
        }
      }
    }
  }
}

TEST(ClassicKit, CrowdedSubLabelIsLeftOutAndTheKeyLegendNeedsNoKeyRing) {
  harness::Session s(ImVec2(480, 320));
  std::string why;
  const auto target = gl_target(s, why);
  if (!target) GTEST_SKIP() << "no headless OpenGL here: " << why;
  harness::GlTarget& gl = *target;
  const theme::Rgba accent = rgb(0xE3, 0xA5, 0x45), key = rgb(0xA9, 0x8B, 0xE6);

  // The sub-label starts 16 points after the title; it is drawn only while it ends more than 12
  // points before the readout. The readout and title stay either way.
  for (const float width : {200.0f, 460.0f}) {
    const ImRect strip(10, 10, 10 + width, 150);
    const auto draw = [&](ui::Ui& ui) {
      classic::gr_bar(ui, strip, "GAIN REDUCTION", true, classic::SubLabel{"ALL RATIOS IN", accent}, 6, 24);
    };
    s.frame(draw);
    gl.render(s.frame(draw), rgb(0, 0, 0));
    const float title = dynamics::text_w(s.cx(), "GAIN REDUCTION", theme::Family::Proportional, 9.5f, 0.9f).first;
    const float sub = dynamics::text_w(s.cx(), "ALL RATIOS IN", theme::Family::Proportional, 9.5f, 0.9f).first;
    const float readout = dynamics::text_w(s.cx(), "-6.0 dB", theme::Family::Monospace, 15, 0).first;
    const bool fits = strip.Min.x + 8 + title + 16 + sub < strip.Max.x - 8 - readout - 12;
    EXPECT_EQ(fits, width > 300) << "the two widths fall on either side of the rule";
    const ImRect label_area(strip.Min.x + 8 + title + 12, strip.Min.y + 4, strip.Max.x - 8 - readout - 4,
                            strip.Min.y + 18);
    EXPECT_EQ(count_near(gl, label_area, accent, 40) > 0, fits) << width;
    // The readout in red either way.
    EXPECT_GT(count_near(gl, ImRect(strip.Max.x - 8 - readout, strip.Min.y + 4, strip.Max.x - 8, strip.Min.y + 20),
                         rgb(0xE0, 0x6A, 0x4A), 30),
              0);
  }

  // Keyed: the legend names KEY whatever the tap; the trace needs a fourth ring.
  const ImRect history(10, 10, 470, 310);
  const ImRect plot(history.Min.x + 2, history.Min.y + 22, history.Max.x - 2, history.Max.y - 2);
  const ImRect legend(history.Min.x, history.Min.y + 8, history.Max.x, history.Min.y + 12);
  for (const size_t rings : {3u, 4u}) {
    const auto tap = tap_of(rings, {0.01f, 0.01f, 0, 0.3f}, {});
    const auto draw = [&](ui::Ui& ui) { classic::gr_history(ui, history, tap.get(), true, -48); };
    s.frame(draw);
    gl.render(s.frame(draw), rgb(0, 0, 0));
    EXPECT_GT(count_near(gl, legend, key, 0), 0) << rings;
    // Violet where the thin anti-aliased trace crosses a pixel: red and blue above green.
    int violet = 0;
    for (int y = static_cast<int>(plot.Min.y); y < static_cast<int>(plot.Max.y); ++y)
      for (int x = static_cast<int>(plot.Min.x); x < static_cast<int>(plot.Max.x); x += 4) {
        const theme::Rgba p = gl.pixel(x, y);
        violet += p.b > p.g + 20 && p.r > p.g + 5;
      }
    EXPECT_EQ(violet > 0, rings == 4) << rings;
  }
}

TEST(ClassicPanels, FetColourMeterFillsAtHalf) {
  harness::Session s(EDITOR_PANEL.GetSize());
  std::string why;
  const auto target = gl_target(s, why);
  if (!target) GTEST_SKIP() << "no headless OpenGL here: " << why;
  harness::GlTarget& gl = *target;
  const dynamics::FrameRects f = dynamics::frame_rects(EDITOR_PANEL, 1);
  const float x0 = f.knobs.Max.x - 120 - 4, x1 = f.knobs.Max.x - 10, m = f.knobs.GetCenter().y;
  for (const bool live : {true, false}) {
    Panel panel("fet");
    panel.live = live;
    panel.view.tap = tap_of(3, {}, {0, 0.5f});
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    gl.render(s.frame(draw), rgb(0, 0, 0));
    const theme::Rgba quarter = gl.pixel(static_cast<int>(x0 + (x1 - x0) / 4), static_cast<int>(m));
    const theme::Rgba three_quarters = gl.pixel(static_cast<int>(x0 + (x1 - x0) * 3 / 4), static_cast<int>(m));
    EXPECT_EQ(quarter, live ? rgb(0xE2, 0x88, 0x48) : rgb(0x12, 0x13, 0x15)) << live;
    EXPECT_EQ(three_quarters, rgb(0x12, 0x13, 0x15)) << live;
  }
}

}  // namespace
}  // namespace plenvor::panels::fx
