// The compressor, limiter, amp, multiband, de-esser, transient shaper, imager and chorus panels:
// their pictures against numpy models, drags and clicks through a recording host, and their
// galleries through the headless GL target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "fx/amp_panel.h"
#include "fx/dynamics/kit.h"
#include "fx/dynamics/panels.h"
#include "fx/fx_panel.h"
#include "fx/limiter_panel.h"
#include "fx/multiband_panel.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "kit/fmt.h"
#include "panels/fake_host.h"
#include "param/controls.h"
#include "support/golden.h"

namespace plenvor::panels::fx {
namespace {

using test::FakeHost;
using theme::rgb;

// At 1040 points this is past the 780-point switch, so a test that uses it gets the wide layout.
const ImRect EDITOR_PANEL(0, 0, 1040, 618);

// One panel drawn through the dispatcher with a recording host.
struct Panel {
  FakeHost host;
  model::Plugin snapshot;
  // Kept with `state` across frames: what one frame leaves here, such as scope_peak, is where the
  // next one starts.
  FxView view;
  FxUi state;
  ImRect rect = EDITOR_PANEL;
  bool live = true;
  bool drawn = false;

  explicit Panel(const std::string& kind) : host(kind) {
    // The id has to match the "plugin" that operator() hands to the dispatcher.
    snapshot.id = "plugin";
    snapshot.kind = kind;
  }
  void operator()(ui::Ui& ui) {
    drawn = fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 0, live, nullptr, 0);
  }
};

// What a drag of the parameter ends on: the raw value rounded by its kind and clamped to its range.
double sent(FakeHost& host, const std::string& name, double raw) {
  const param::Binding b = param::binding_of(host.spec(name));
  // Clamping comes after rounding, so a value rounded past an end of the range still lands on that
  // end.
  return std::clamp(kit::quant(b.kind, raw), b.min, b.max);
}

// Drags with the panel drawn every frame; Shift held when `fine`.
void drag(harness::Session& s, Panel& panel, ImVec2 from, ImVec2 to, bool fine = false) {
  // The panel is drawn once before any input, so it is already on screen when the press arrives.
  // Settling at the end keeps drawing it, so the release is handled before a test reads the host.
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  // Shift goes down before the press and comes up only after the drag, so the quarter scale of a
  // fine drag holds for the whole travel: 30 points count as 7.5.
  if (fine) s.modifiers({.shift = true});
  s.drag(from, to, 8, draw);
  if (fine) s.modifiers({});
  s.settle(draw);
}

TEST(CompressorPanel, TransferCurveMatchesTheNumpyModel) {
  size_t rows = 0;
  for (const auto& r : plenvor::test::golden_rows("compressor_panel_curve.csv")) {
    const auto f = [](double v) { return static_cast<float>(v); };
    // Column 4 is the input level, columns 0 to 3 are the curve's settings and column 5 is the
    // expected output in dB.
    EXPECT_NEAR(dynamics::comp_transfer_db(f(r[4]), f(r[0]), f(r[1]), f(r[2]), f(r[3])), r[5], 2e-4)
        << r[0] << " " << r[1] << " " << r[2] << " in " << r[4];
    ++rows;
  }
  // Without this count an empty table would pass with nothing compared.
  EXPECT_GT(rows, 100u);
  // The drawn curve: 161 points across the graph, outputs held 20 points beyond its edges.
  const ImRect g = dynamics::comp_layout(EDITOR_PANEL).graph;
  // Ratio 1 with 24 in the last place lifts the curve past the top edge at its right end, so the
  // last point must show the held height and not the true one.
  const std::vector<ImVec2> curve = dynamics::comp_curve(g, -60, 1, 0, 24);
  ASSERT_EQ(curve.size(), 161u);
  EXPECT_FLOAT_EQ(curve.front().x, g.Min.x);
  EXPECT_FLOAT_EQ(curve.back().x, g.Max.x);
  EXPECT_FLOAT_EQ(curve.back().y, g.Min.y - 20);
}

TEST(CompressorPanel, HistoryThresholdLineSpansTheScale) {
  const ImRect plot = dynamics::comp_layout(EDITOR_PANEL).plot;
  // The scale covers 66 dB, from -60 at the bottom to +6 at the top, which puts 0 dB 6/66 of the
  // height below the top edge.
  EXPECT_FLOAT_EQ(dynamics::comp_threshold_y(plot, -60), plot.Max.y);
  EXPECT_NEAR(dynamics::comp_threshold_y(plot, 0), plot.Min.y + 6.0f / 66 * plot.GetHeight(), 1e-3);
}

TEST(CompressorPanel, DragsFollowTheGraphAndHistoryScales) {
  const dynamics::CompLayout l = dynamics::comp_layout(EDITOR_PANEL);
  const ImRect& g = l.graph;
  // Both axes of the graph cover 66 dB, so a travel in points divided by these gives dB.
  const float per_x = g.GetWidth() / 66, per_y = g.GetHeight() / 66;
  const float thr = -18, knee = 6;
  const ImVec2 thr_at(dynamics::comp_point(g, thr, 0).x, g.Min.y + 60);
  // The knee is held at its lower end, -18 - 6 / 2 = -21 dB, where output still equals input. Half
  // of the knee lies on each side of the threshold, so moving this end 12 points left widens the
  // knee by twice that distance.
  const ImVec2 knee_at = dynamics::comp_point(g, thr - knee / 2, thr - knee / 2);
  // +3 dB in is above the knee's upper end at -15 dB, so the ratio alone sets the output here: -18
  // + 21 / 3 = -11 dB.
  const ImVec2 ratio_at = dynamics::comp_point(g, 3, dynamics::comp_transfer_db(3, thr, 3, knee, 0));
  const float line_y = dynamics::comp_threshold_y(l.plot, thr);
  const ImVec2 line_at(l.plot.GetCenter().x, line_y);
  // The ratio's rise at +3 dB in: D = 21 dB over a ratio of 3, less the upward travel.
  const auto ratio_after = [&](float dy) { return 21 / std::clamp(21.0 / 3 - dy / per_y, 21.0 / 20, 21.0); };
  // The starting values are the ones the host begins with; the cases set none. Dragging the ratio
  // 400 points down would make the rise negative, so it stops at 21 / 20 = 1.05 dB, which is a
  // ratio of 20.
  const struct {
    const char* name;
    ImVec2 from;
    ImVec2 by;
    bool fine;
    const char* param;
    double raw;
  } cases[] = {
      {"thr", thr_at, {30, 0}, false, "threshold_db", thr + 30 / per_x},
      {"thr fine", thr_at, {30, 0}, true, "threshold_db", thr + 0.25 * 30 / per_x},
      {"knee", knee_at, {-12, 0}, false, "knee_db", knee + 2 * 12 / per_x},
      {"ratio up", ratio_at, {0, -20}, false, "ratio", ratio_after(-20)},
      {"ratio down", ratio_at, {0, 15}, false, "ratio", ratio_after(15)},
      {"ratio past 20", ratio_at, {0, 400}, false, "ratio", 20},
      {"history line", line_at, {0, -25}, false, "threshold_db", thr + 25 * 66 / l.plot.GetHeight()},
      {"history line fine", line_at, {0, -25}, true, "threshold_db", thr + 0.25 * 25 * 66 / l.plot.GetHeight()},
  };
  for (const auto& c : cases) {
    // A new session and host for each case keep one drag's values and log out of the next.
    harness::Session s(EDITOR_PANEL.GetSize());
    Panel panel("compressor");
    drag(s, panel, c.from, ImVec2(c.from.x + c.by.x, c.from.y + c.by.y), c.fine);
    EXPECT_NEAR(panel.host.values[c.param], sent(panel.host, c.param, c.raw), 1e-9) << c.name;
    // The two ends of the log show that the edit was opened before any value was sent and closed
    // after the last one.
    EXPECT_EQ(panel.host.log.front(), std::string("begin ") + c.param) << c.name;
    EXPECT_EQ(panel.host.log.back(), std::string("end ") + c.param) << c.name;
  }
}

TEST(LimiterPanel, LayoutReadoutsAndNote) {
  EXPECT_FLOAT_EQ(limiter_layout(ImRect(0, 0, 779, 500)).side, 104);
  EXPECT_FLOAT_EQ(limiter_layout(ImRect(0, 0, 780, 500)).side, 150);
  const ImRect u = limiter_layout(EDITOR_PANEL).under;
  // The plot is 42 dB tall and -1 lies 35 dB above its bottom, so it runs from -36 to +6 dB.
  EXPECT_NEAR(limiter_ceiling_y(u, -1), u.Max.y - 35.0f / 42 * u.GetHeight(), 1e-3);
  // A peak 0.4 dB over the ceiling turns red while one 0.2 dB over does not, so the colour changes
  // somewhere between the two.
  EXPECT_EQ(limiter_peak_colour(-0.6f, -1), rgb(0xE0, 0x55, 0x45));
  EXPECT_EQ(limiter_peak_colour(-0.8f, -1), rgb(0xD9, 0xDC, 0xE1));
  // A level this low, a panel that is not live and NaN all give the dash in place of a number,
  // with the unit kept.
  EXPECT_EQ(limiter_readout(-95, "LUFS", true), "\xE2\x80\x94  LUFS");
  EXPECT_EQ(limiter_readout(-14.04f, "LUFS", true), "-14.0 LUFS");
  EXPECT_EQ(limiter_readout(-14.04f, "LUFS", false), "\xE2\x80\x94  LUFS");
  EXPECT_EQ(limiter_readout(std::nanf(""), "dBTP", true), "\xE2\x80\x94  dBTP");
  EXPECT_EQ(limiter_lookahead(48000), "5 ms \xC2\xB7 240 smp");
  // 5 ms at 44.1 kHz is 220.5 samples, and the half is not rounded up.
  EXPECT_EQ(limiter_lookahead(44100), "5 ms \xC2\xB7 220 smp");
}

TEST(LimiterPanel, CeilingLineDragsAt42DbPerPlotHeightWithinItsRange) {
  const ImRect u = limiter_layout(EDITOR_PANEL).under;
  const ImVec2 at(u.GetCenter().x, limiter_ceiling_y(u, -1));
  // The last two travels leave the range on purpose. The plot is less than 618 points tall, so
  // 2000 points down asks for more than 135 dB below the start, and sent() gives the end where the
  // value must stop.
  for (const float dy : {30.0f, -5.0f, 2000.0f, -400.0f}) {
    harness::Session s(EDITOR_PANEL.GetSize());
    Panel panel("limiter");
    drag(s, panel, at, ImVec2(at.x, at.y + dy));
    EXPECT_NEAR(panel.host.values["ceiling_db"], sent(panel.host, "ceiling_db", -1 - dy * 42 / u.GetHeight()), 1e-9)
        << dy;
  }
}

TEST(AmpPanel, StagesSmoothingAndHead) {
  const ImRect a = amp_layout(EDITOR_PANEL).stages;
  ASSERT_EQ(amp_stage_boxes(a, 0).size(), 1u);
  EXPECT_NEAR(amp_stage_boxes(a, 0)[0].Max.y, a.Max.y - 10, 1e-3);  // one box fills the area
  ASSERT_EQ(amp_stage_boxes(a, 2).size(), 3u);
  // The value is rounded and then held to 0 to 2: 2.6 rounds to 3 and comes back as 2, and 0.5
  // goes up to 1.
  EXPECT_EQ(amp_model(2.6), 2);
  EXPECT_EQ(amp_model(0.5), 1);
  EXPECT_EQ(amp_model(-1), 0);
  // The CLIP stage always reaches 2.5; the others follow the drive.
  EXPECT_EQ(amp_stage_reach(2, 2, 0), 2.5f);
  EXPECT_FLOAT_EQ(amp_stage_reach(1, 1, 0.4f), 1.0f);
  EXPECT_FLOAT_EQ(amp_stage_reach(1, 2, 2), 3);
  // Up at once, then 8 % of what is left per frame.
  EXPECT_EQ(amp_smooth_drive(0, 2, true), 2);
  EXPECT_FLOAT_EQ(amp_smooth_drive(2, 0, true), 1.84f);
  EXPECT_FLOAT_EQ(amp_smooth_drive(1.84f, 0, true), 1.84f * 0.92f);
  // When not live the drive passed in is ignored and the value falls toward 0, so 5 gives the same
  // 1.84 as a drive of 0.
  EXPECT_FLOAT_EQ(amp_smooth_drive(2, 5, false), 1.84f);
  EXPECT_EQ(amp_gain_text(0), "x1 into V1");
  // The factor is 10^(dB / 20) rounded to a whole number: 24 dB is 15.85, shown as 16, and 48 dB
  // is 251.2, shown as 251.
  EXPECT_EQ(amp_gain_text(24), "x16 into V1");
  EXPECT_EQ(amp_gain_text(48), "x251 into V1");
}

TEST(AmpPanel, ModelAndCabinetClicksAtBothWidths) {
  const struct {
    float width;
    size_t segment;   // of the three models
    double model;
  } cases[] = {{780, 2, 2}, {779, 0, 0}};
  for (const auto& c : cases) {
    harness::Session s(ImVec2(c.width, 618));
    Panel panel("amp");
    panel.rect = ImRect(0, 0, c.width, 618);
    const AmpLayout l = amp_layout(panel.rect);
    const float cy = l.knobs.Min.y + 8 + l.knob / 2;
    // These rectangles repeat the panel's own placement by hand, so moving the controls in the
    // panel means changing the offsets here too.
    ImRect choice(l.knobs.Min.x + 12, cy - 9, l.knobs.Min.x + 242, cy + 13);
    ImRect cab(l.knobs.Min.x + 12, cy + 18, l.knobs.Min.x + 98, cy + 36);
    // The narrow layout puts both controls at the foot of the top area, counted from the tone
    // picture's left edge instead of the knob row.
    if (!l.wide) {
      choice = ImRect(l.tone.Min.x + 8, l.top.Max.y - 40, l.tone.Min.x + 178, l.top.Max.y - 22);
      cab = ImRect(l.tone.Min.x + 184, l.top.Max.y - 40, l.tone.Min.x + 224, l.top.Max.y - 22);
    }
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    // Clicks the middle of the segment: for segment 2 of the 230-point wide choice that is 2.5 / 3
    // of the width, about 192 points in.
    s.click(ImVec2(choice.Min.x + choice.GetWidth() * (static_cast<float>(c.segment) + 0.5f) / 3, choice.GetCenter().y));
    s.settle(draw);
    EXPECT_EQ(panel.host.values["model"], c.model) << c.width;
    s.click(cab.GetCenter());
    s.settle(draw);
    EXPECT_EQ(panel.host.values["cab"], 0) << c.width;
  }
}

TEST(AmpPanel, KnobDoubleClickRestoresTheDefault) {
  harness::Session s(EDITOR_PANEL.GetSize());
  Panel panel("amp");
  // Moved off the default of 24 first, so that the reset can be seen.
  panel.host.values["gain_db"] = 40;
  const AmpLayout l = amp_layout(EDITOR_PANEL);
  // The knobs start 254 points in, to the right of the model choice, which ends at 242. Gain is
  // the first of the six.
  const ImRect band(l.knobs.Min.x + 254, l.knobs.Min.y + 8, l.knobs.Max.x, l.knobs.Max.y);
  const ImVec2 gain = param::knob_row_centres(band, 6, l.knob)[0];
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  // The two clicks follow each other with no settling between them, so that they count as a double
  // click.
  s.click(gain);
  s.click(gain);
  s.settle(draw);
  EXPECT_EQ(panel.host.values["gain_db"], 24);
}

TEST(MultibandPanel, LayoutAndCrossoverPositions) {
  EXPECT_FALSE(multiband_layout(ImRect(0, 0, 779, 618)).wide);
  EXPECT_TRUE(multiband_layout(ImRect(0, 0, 780, 618)).wide);
  EXPECT_LT(multiband_layout(ImRect(0, 0, 779, 618)).top.Max.y, multiband_layout(ImRect(0, 0, 780, 618)).top.Max.y);
  // The high crossover is drawn at no less than 1.5 times the low one: 1.5 x 500 = 750 replaces
  // 700, while 1.5 x 150 = 225 leaves 3000 alone.
  EXPECT_EQ(multiband_high_drawn(500, 700), 750);
  EXPECT_EQ(multiband_high_drawn(150, 3000), 3000);
  const ImRect t = multiband_layout(EDITOR_PANEL).top;
  // The level scale leaves 16 points free below -60 dB and 30 above 0 dB, which is where the 46 in
  // the threshold drag below comes from.
  EXPECT_FLOAT_EQ(multiband_level_y(t, -60), t.Max.y - 16);
  EXPECT_FLOAT_EQ(multiband_level_y(t, 0), t.Min.y + 30);
}

TEST(MultibandPanel, CrossoverAndThresholdDrags) {
  const ImRect t = multiband_layout(EDITOR_PANEL).top;
  const kit::FreqAxis axis = multiband_axis(t);
  const double w = t.GetWidth();
  // The frequency axis is logarithmic and its full width is a factor of 1500, so a drag multiplies
  // the frequency by 1500^(travel / width) wherever it starts. The mid threshold is taken at 700
  // Hz, between the two crossovers.
  const struct {
    const char* name;
    double low, high;
    const char* param;
    ImVec2 from, by;
    double raw;
  } cases[] = {
      {"low 40 right", 150, 3000, "low_freq", {axis.x_of(150), t.Min.y + 40}, {40, 0}, 150 * std::pow(1500, 40 / w)},
      {"high 40 right", 150, 3000, "high_freq", {axis.x_of(3000), t.Min.y + 40}, {40, 0}, 3000 * std::pow(1500, 40 / w)},
      // Held up at 1.5 x the low crossover, the high line moves from where it is drawn.
      {"high from the drawn line", 500, 700, "high_freq", {axis.x_of(750), t.Min.y + 40}, {40, 0},
       750 * std::pow(1500, 40 / w)},
      {"mid threshold", 150, 3000, "mid_threshold_db", {axis.x_of(700), multiband_level_y(t, -20)}, {0, -30},
       -20 + 30 * 60 / (t.GetHeight() - 46)},
  };
  for (const auto& c : cases) {
    harness::Session s(EDITOR_PANEL.GetSize());
    Panel panel("multiband");
    panel.host.values["low_freq"] = c.low;
    panel.host.values["high_freq"] = c.high;
    drag(s, panel, c.from, ImVec2(c.from.x + c.by.x, c.from.y + c.by.y));
    EXPECT_NEAR(panel.host.values[c.param], sent(panel.host, c.param, c.raw), 1e-9) << c.name;
  }
}

TEST(DeesserPanel, BinsMeterAndSplitDrag) {
  // One width falls to the lower limit of 64 bins and the other stops at the upper limit of 560.
  EXPECT_EQ(dynamics::deesser_bins(100), 64u);
  EXPECT_EQ(dynamics::deesser_bins(1500), 560u);
  const ImRect t = dynamics::deesser_layout(EDITOR_PANEL).top;
  const float bottom = t.Max.y - 16, top = t.Min.y + 22;
  // The scale runs from -72 to 0 dB and levels outside it stay on its ends. -60 is 12 dB up, a
  // sixth of the height.
  EXPECT_FLOAT_EQ(dynamics::sibilance_y(t, -80), bottom);
  EXPECT_FLOAT_EQ(dynamics::sibilance_y(t, 3), top);
  EXPECT_NEAR(dynamics::sibilance_y(t, -60), bottom - 12.0f / 72 * (bottom - top), 1e-3);

  const ImRect sp = dynamics::deesser_layout(EDITOR_PANEL).spectrum;
  // The spectrum's axis is logarithmic from 200 Hz to 200 x 110 = 22000 Hz; 6000 Hz sits about 72
  // % of the way across. The expected value below applies the inverse to the fraction reached
  // after 50 points.
  const auto x_of = [&](double f) { return sp.Min.x + sp.GetWidth() * static_cast<float>(std::log(f / 200) / std::log(110)); };
  harness::Session s(EDITOR_PANEL.GetSize());
  Panel panel("deesser");
  const ImVec2 from(x_of(6000), sp.GetCenter().y);
  drag(s, panel, from, ImVec2(from.x + 50, from.y));
  const double t_after = (from.x + 50 - sp.Min.x) / sp.GetWidth();
  EXPECT_NEAR(panel.host.values["freq"], sent(panel.host, "freq", 200 * std::pow(110, t_after)), 1e-6);
}

TEST(TransientPanel, HitMatchesTheNumpyModel) {
  const auto rows = plenvor::test::golden_rows("transient_hit.csv");
  size_t checked = 0;
  for (const double attack : {0.0, 12.0, -6.0}) {
    const double sustain = attack == -6 ? 6 : 0;
    const dynamics::HitCurves c = dynamics::hit_curves(150, attack, sustain);  // n = 100
    ASSERT_EQ(c.u.size(), 101u);
    size_t i = 0;
    for (const auto& r : rows) {
      // The index moves on only for rows of this attack and sustain pair, so those rows must be in
      // the same order as the curve's points.
      if (r[0] != attack || r[1] != sustain) continue;
      EXPECT_NEAR(c.u[i], r[2], 1e-6);
      EXPECT_NEAR(c.plain[i], r[3], 1e-6) << attack << " " << i;
      EXPECT_NEAR(c.shaped[i], r[4], 1e-6) << attack << " " << i;
      ++i, ++checked;
    }
  }
  // Three pairs of 101 points each; a pair absent from the table would otherwise go unnoticed.
  EXPECT_EQ(checked, 303u);
  // Both at 0: the shaped hit lies on the unshaped one.
  const dynamics::HitCurves flat = dynamics::hit_curves(300, 0, 0);
  EXPECT_EQ(flat.plain, flat.shaped);
  // Sustain -12: equal up to 30 ms, the full -12 dB from 80 ms on.
  const dynamics::HitCurves cut = dynamics::hit_curves(300, 0, -12);
  for (size_t i = 1; i < cut.u.size(); ++i) {
    // Time grows with the square of the position, giving the start of the hit more room: halfway
    // across the 0.3 s picture is only 75 ms.
    const double tau = 0.3 * cut.u[i] * cut.u[i];
    if (tau <= 0.03) {
      EXPECT_EQ(cut.shaped[i], cut.plain[i]) << tau;
    }
    // Starts just past 80 ms, so a point on the corner itself is not held to the full cut.
    if (tau >= 0.0801) {
      EXPECT_NEAR(cut.shaped[i] / cut.plain[i], std::pow(10.0, -12.0 / 20), 1e-5) << tau;
    }
  }
}

TEST(TransientPanel, NarrowPicturesKeepAStepAndTheStripIsBounded) {
  // Narrower than 1.5 points: one step, both ends.
  EXPECT_EQ(dynamics::hit_curves(1, 0, 0).u.size(), 2u);
  EXPECT_EQ(dynamics::hit_curves(-20, 0, 0).u.size(), 2u);
  // A picture 100 points tall: 26 % of 79 is below the 40-point minimum; a tall one stops at 110.
  const auto strip = [](float top_height) {
    // Finds the top area's usual height, then makes the panel taller or shorter by the difference,
    // so the picture comes out at exactly the height asked for.
    const dynamics::FrameRects f = dynamics::frame_rects(ImRect(0, 0, 1040, 618), 1);
    const float extra = top_height - f.top.GetHeight();
    const dynamics::TransientLayout l = dynamics::transient_layout(ImRect(0, 0, 1040, 618 + extra));
    return l.strip_bottom - l.strip_top;
  };
  EXPECT_FLOAT_EQ(strip(100), 40);
  EXPECT_FLOAT_EQ(strip(1000), 110);
}

TEST(ImagerPanel, WidthSectorMonoTextAndScopePeak) {
  constexpr float PI = std::numbers::pi_v<float>;
  EXPECT_FLOAT_EQ(dynamics::width_angle(1), PI / 4);
  EXPECT_FLOAT_EQ(dynamics::width_angle(2), PI / 2);
  EXPECT_FLOAT_EQ(dynamics::width_angle(0), 0);
  EXPECT_EQ(dynamics::mono_below_text(19), "off");
  EXPECT_EQ(dynamics::mono_below_text(20), "20.0 Hz");
  EXPECT_EQ(dynamics::mono_below_text(250), "250 Hz");

  // The peak rises at once to a louder one and falls 5 % of the difference per frame.
  harness::Session s(EDITOR_PANEL.GetSize());
  Panel panel("imager");
  auto tap = std::make_shared<dsp::FxTap>(2, 2048);
  panel.view.tap = tap;
  // Both rings get a sample on each step, so the two channels stay aligned.
  for (int i = 0; i < 1536; ++i) tap->ring(0).write(i == 1000 ? 0.8f : 0.0f), tap->ring(1).write(0);
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  EXPECT_FLOAT_EQ(panel.view.scope_peak, 0.8f);
  // With these the rings have taken 3072 samples and keep the newest 2048, from index 1024 on, so
  // the peak at 1000 is gone.
  for (int i = 0; i < 1536; ++i) tap->ring(0).write(0.0f), tap->ring(1).write(0);
  s.frame(draw);
  // Silence counts as a peak of 0.0001 rather than 0, so one frame brings 0.8 down to about 0.76.
  EXPECT_FLOAT_EQ(panel.view.scope_peak, 0.8f + 0.05f * (0.0001f - 0.8f));
  panel.live = false;  // not live: the scope stays empty and the peak is left alone
  s.frame(draw);
  EXPECT_FLOAT_EQ(panel.view.scope_peak, 0.8f + 0.05f * (0.0001f - 0.8f));
}

TEST(ChorusPanel, AxisAndHeader) {
  const struct {
    double depth, delay, step, lo, hi;
  } axes[] = {
      {0, 12, 0.5, 11, 13},  // a flat curve spans c +- 1 ms
      {10, 1, 5, 0, 15},     // lo clamped at 0
      {3, 12, 1, 7, 17},     // defaults: W = 2 (1.05 + 3) = 8.1
  };
  for (const auto& a : axes) {
    // The ends are rounded outward to whole steps: for depth 3 and delay 12, 12 +- 4.05 is 7.95 to
    // 16.05, which becomes 7 to 17.
    const dynamics::ChorusAxis x = dynamics::chorus_axis(a.depth, a.delay);
    EXPECT_EQ(x.step, a.step) << a.depth << " " << a.delay;
    EXPECT_EQ(x.lo, a.lo) << a.depth << " " << a.delay;
    EXPECT_EQ(x.hi, a.hi) << a.depth << " " << a.delay;
  }
  // 1 / 0.8 Hz is 1.25 s. The pitch swing is 2 pi x 0.8 Hz x 3 ms = 0.0151, or 1200 log2(1.0151) =
  // 26 cents. The literal is split because a hex escape takes in all hex digits after it, so 26
  // would become part of the character.
  EXPECT_EQ(dynamics::chorus_header(0.8, 3, 0), "1.25 s per cycle   \xC2\xB1" "26 cents");
  EXPECT_EQ(dynamics::chorus_header(0.05, 3, 0.01).substr(0, 5), "20.00");
  // A feedback of 0.01 still counts as none; 0.02 is enough for the note to appear.
  EXPECT_EQ(dynamics::chorus_header(0.8, 3, 0.01).find("feedback"), std::string::npos);
  EXPECT_NE(dynamics::chorus_header(0.8, 3, 0.02).find("   feedback on"), std::string::npos);
}

}  // namespace
}  // namespace plenvor::panels::fx
