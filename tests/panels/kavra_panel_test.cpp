// The analog synthesizer's panel: the kit's scales, texts and colours, the knob's drag and reset,
// the header's preset stepping (its arrows kept apart from other step controls), meter and layouts,
// the filter graph against an independent model of the ladder, the logo's sizes, and pictures with
// notes playing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "dsp/kavra/presets.h"
#include "dsp/kavra/synth.h"
#include "dsp/tap.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "kavra/filter.h"
#include "kavra/keyboard.h"
#include "kavra/kit.h"
#include "kavra/mark.h"
#include "kavra/root.h"
#include "kavra/sections.h"
#include "kit/buttons.h"
#include "marks/png_mark.h"
#include "panels/fake_host.h"
#include "support/golden.h"

namespace plenvor::panels::kavra {
namespace {

using test::FakeHost;
namespace slots = dsp::kavra::synth;

// Checks the panel in three ways: plain functions against worked numbers, controls drawn in a
// harness session and driven by simulated mouse input, and pictures rendered through OpenGL and
// read back by pixel. The structs Knob, Panel and Filter hold a FakeHost, a snapshot and the
// drawing call, and go to the session by std::ref, so what one frame changes is there for the
// next. Tests with input run a frame first, then click or drag, and settle before they read the
// host's values or commands. The picture tests skip when no OpenGL target can be opened.
dsp::ParamSpec row(std::string_view unit, double min, double max) { return {"x", unit, "", min, max, 0}; }

// The id "plugin" is the track the panel's commands are expected to name. A state of nullopt is
// one that preset_name() reads as "Init".
model::Plugin snapshot_with(std::optional<std::string> state) {
  model::Plugin p;
  p.id = "plugin";
  p.kind = "kavra";
  p.state = std::move(state);
  return p;
}

TEST(KavraKit, ScalesByUnit) {
  const dsp::ParamSpec hz = row("Hz", 20, 20000), ms = row("ms", 0, 10000), amount = row("", -1, 1);
  EXPECT_DOUBLE_EQ(norm(hz, 20), 0);
  EXPECT_DOUBLE_EQ(norm(hz, 20000), 1);
  // "Hz" is logarithmic: the middle is sqrt(20 * 20000) = 632.46, and 632.5 lies within the
  // tolerance.
  EXPECT_NEAR(norm(hz, 632.5), 0.5, 1e-4);
  EXPECT_DOUBLE_EQ(norm(hz, 5), 0);  // clamped first
  // "ms" goes by the cube, 10000 * 0.5^3 = 1250, which gives short times more of the travel.
  // norm() undoes it with a cube root.
  EXPECT_DOUBLE_EQ(denorm(ms, 0.5), 1250);
  EXPECT_NEAR(norm(ms, 1250), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(denorm(amount, 0.75), 0.5);
  EXPECT_DOUBLE_EQ(denorm(hz, 2), 20000);  // positions clamped to 0..1
  // "Hz" over a range from 0 falls back to the linear rule both ways.
  EXPECT_DOUBLE_EQ(norm(row("Hz", 0, 100), 25), 0.25);
}

TEST(KavraKit, ValueTextsByUnitAndNoSignedZero) {
  // Percent texts carry a plus where the range starts below 0 and none for 0..1. The sign is
  // settled after rounding: -0.004 is -0.4%, which rounds to 0 and shows as "0%"; -0.04 dB and
  // -0.3 st go the same way.
  const struct {
    dsp::ParamSpec spec;
    double v;
    const char* text;
  } cases[] = {
      {row("Hz", 20, 20000), 999.4, "999 Hz"},
      {row("Hz", 20, 20000), 1000, "1.00 kHz"},
      {row("ms", 0, 10000), 5, "5.0 ms"},
      {row("ms", 0, 10000), 12.4, "12 ms"},
      {row("ms", 0, 10000), 1500, "1.50 s"},
      {row("", 0, 1), 0.25, "25%"},
      {row("", -1, 1), -0.25, "-25%"},
      {row("", -1, 1), 0.25, "+25%"},
      {row("", -1, 1), 0.004, "0%"},
      {row("", -1, 1), -0.004, "0%"},
      {row("", -1, 1), 0.0, "0%"},
      {row("dB", -36, 12), -0.04, "0.0 dB"},
      {row("dB", -36, 12), -6, "-6.0 dB"},
      {row("st", -12, 12), 7, "+7 st"},
      {row("st", -12, 12), -0.3, "0 st"},
      {row("cents", -100, 100), 0.4, "0 ct"},
      {row("cents", -100, 100), -5, "-5 ct"},
      {row("steps", 1, 16), 3, "3.00"},
      {row("steps", 1, 16), -0.001, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_val(c.spec, c.v), c.text) << c.spec.unit << " " << c.v;
  // Named values round to the nearest index: 1.2 is 1, "duo". A negative value stays at the first
  // name, while one past the end gives an empty text.
  EXPECT_EQ(fmt_val(kp("voicing").spec(), 1.2), "duo");
  EXPECT_EQ(fmt_val(kp("osc1_octave").spec(), 2), "8");
  EXPECT_EQ(fmt_val(kp("voicing").spec(), 2), "");       // past the names
  EXPECT_EQ(fmt_val(kp("voicing").spec(), -3), "mono");  // not below the first
}

TEST(KavraKit, ColoursChoosersAndWaves) {
  // Colours are premultiplied: the channels shrink with alpha, so a full red becomes 63 = 0x3F,
  // equal to the alpha. Alpha 0 therefore clears the channels too, and 2 counts as 1.
  EXPECT_EQ(kavra::alpha(FLAME, 63 / 255.0f), (Rgba{0x3F, 0x17, 0x0D, 63}));
  EXPECT_EQ(kavra::alpha(FLAME, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(kavra::alpha(FLAME, 2), FLAME);
  EXPECT_EQ(mixc(theme::rgb(0, 100, 250), theme::rgb(255, 0, 255), 0.5f), theme::rgb(128, 50, 253));
  EXPECT_EQ(mixc(theme::rgb(0, 0, 0), theme::rgb(255, 255, 255), 2), theme::rgb(255, 255, 255));
  // Rounds to the nearest cell and then holds at 0, since the index is unsigned: -0.6 would round
  // to -1.
  for (const auto& [v, cell] : {std::pair{2.7, 3u}, {2.5, 3u}, {2.49, 2u}, {-0.6, 0u}, {-3.0, 0u}})
    EXPECT_EQ(seg_index(v), cell) << v;
  for (float p : {0.0f, 0.3f, 0.9f}) EXPECT_EQ(wave_sample({}, p), 0);
  const WaveMix square{0, 0, 1, 0.5f};
  EXPECT_EQ(wave_sample(square, 0.2f), 1);
  EXPECT_EQ(wave_sample(square, 0.7f), -1);
  // The variable wave ends on a pulse 0.06 wide; the pulse waves keep within 0.03..0.97.
  EXPECT_NEAR(wave_mix(6, 1).width, 0.06f, 1e-6);
  EXPECT_NEAR(wave_mix(5, 0).width, 0.03f, 1e-6);
  EXPECT_NEAR(wave_mix(3, 1).width, 0.88f, 1e-6);
  EXPECT_NEAR(wave_mix(6, 0.5).square, 0.5f, 1e-6);
  // Two steps give three points, both ends included. The middle one is at a quarter turn: y = 10 +
  // 5 * sin(pi / 2) = 15.
  const auto arc = arc_pts(ImVec2(10, 10), 5, 0, 3.14159265f, 2);
  ASSERT_EQ(arc.size(), 3u);
  EXPECT_NEAR(arc[1].y, 15, 1e-4);  // screen y grows downward
}

// A knob alone, at (100, 250) in a 480 x 320 session.
struct Knob {
  FakeHost host{"kavra"};
  model::Plugin snapshot = snapshot_with(std::nullopt);
  void operator()(ui::Ui& ui) {
    skn(host, ui, snapshot, kp("cutoff"), "CUTOFF", FLAME, ImVec2(100, 250), 54);
  }
};

// Drags the knob up by 250 - 80 = 170 points, first plain and then with shift. Starting from the
// minimum, the plain drag covers the whole range.
TEST(KavraKit, KnobTravelIs170PointsAnd900WithShift) {
  const dsp::ParamSpec& cutoff = kp("cutoff").spec();
  {
    harness::Session s;
    Knob k;
    k.host.values["cutoff"] = 20;
    s.frame(std::ref(k));
    s.drag(ImVec2(100, 250), ImVec2(100, 80), 12, std::ref(k));
    s.settle(std::ref(k));
    EXPECT_DOUBLE_EQ(k.host.values["cutoff"], 20000);
    EXPECT_EQ(k.host.log.front(), "begin cutoff");
    EXPECT_EQ(k.host.log.back(), "end cutoff");
  }
  harness::Session s;
  Knob k;
  k.host.values["cutoff"] = 20;
  s.modifiers({.shift = true});
  s.frame(std::ref(k));
  s.drag(ImVec2(100, 250), ImVec2(100, 80), 12, std::ref(k));
  s.settle(std::ref(k));
  // Compared as a position because cutoff is logarithmic: 170 / 900 = 0.189 of the travel is about
  // 74 Hz, not 0.189 of 20000.
  EXPECT_NEAR(norm(cutoff, k.host.values["cutoff"]), 170.0 / 900, 2e-3);
}

TEST(KavraKit, DoubleClickResetsOnlyAwayFromTheDefault) {
  // 1200 is the default of cutoff, so the first round must send nothing and the second one reset.
  for (const double stored : {1200.0, 440.0}) {
    harness::Session s;
    Knob k;
    k.host.values["cutoff"] = stored;
    k.snapshot.params["cutoff"] = stored;
    s.frame(std::ref(k));
    s.click(ImVec2(100, 250));
    s.click(ImVec2(100, 250));
    s.settle(std::ref(k));
    if (stored == 1200) {
      EXPECT_TRUE(k.host.sends.empty());
    } else {
      ASSERT_EQ(k.host.sends.size(), 1u);
      EXPECT_EQ(k.host.sends[0][0].second, 1200);
    }
  }
}

TEST(KavraKit, SegmentedChooserSendsAnotherCellAndLampFlips) {
  harness::Session s;
  FakeHost host("kavra");
  const model::Plugin snapshot = snapshot_with(std::nullopt);
  constexpr std::string_view FEET[] = {"32'", "16'", "8'", "4'", "2'"};
  const auto draw = [&](ui::Ui& ui) {
    sseg(host, ui, ImRect(0, 0, 250, 20), snapshot, kp("osc1_octave"), FEET, ORANGE);
    slamp(host, ui, ImRect(0, 40, 80, 60), snapshot, kp("osc2_sync"), "SYNC", AMBER);
  };
  s.frame(draw);
  s.click(ImVec2(125, 10));  // the selected cell (8'): nothing
  s.settle(draw);
  EXPECT_TRUE(host.sends.empty());
  s.click(ImVec2(225, 10));
  s.click(ImVec2(20, 50));
  s.settle(draw);
  EXPECT_EQ(host.values["osc1_octave"], 4);
  EXPECT_EQ(host.values["osc2_sync"], 1);
}

TEST(KavraRoot, PresetNamesAndStepTargets) {
  const auto list = dsp::kavra::presets::all();
  ASSERT_GT(list.size(), 2u);
  EXPECT_EQ(preset_name("{\"preset\":\"" + std::string(list[3].name) + "\"}"), list[3].name);
  // No state, unparsable JSON and a preset that is null all end in the same name, so the header
  // has one to show in each case.
  for (const std::optional<std::string>& broken :
       {std::optional<std::string>(), std::optional<std::string>("{"),
        std::optional<std::string>("{\"preset\":null}")})
    EXPECT_EQ(preset_name(broken), "Init");
  const size_t n = list.size();
  // Steps wrap at both ends. A preset that is not in the list has no neighbours, so either arrow
  // goes to the first.
  EXPECT_EQ(step_target(n, 0, -1), n - 1);
  EXPECT_EQ(step_target(n, n - 1, 1), 0u);
  EXPECT_EQ(step_target(n, 4, 1), 5u);
  EXPECT_EQ(step_target(n, std::nullopt, -1), 0u);
  EXPECT_EQ(step_target(n, std::nullopt, 1), 0u);
}

TEST(KavraRoot, MeterScaleAndColours) {
  EXPECT_EQ(meter_fraction(1), 1);
  EXPECT_EQ(meter_colour(1), RED);
  // Half amplitude is about -6 dB; on a 48 dB scale that is 42 / 48 = 0.875 of the way.
  EXPECT_EQ(meter_colour(0.5f), mixc(FLAME, AMBER, 0.875f));
  EXPECT_EQ(meter_fraction(0.003f), 0);  // below -48 dB
  EXPECT_EQ(meter_fraction(0), 0);
}

// Holds what the panel needs between frames. The tap is null unless a test makes one, and
// kavra_panel() gets it as a plain pointer, so this struct must keep it alive while drawing.
struct Panel {
  FakeHost host{"kavra"};
  model::Plugin snapshot = snapshot_with(std::nullopt);
  KavraUi state;
  float level = 0;
  std::shared_ptr<dsp::FxTap> tap;
  ImRect rect{0, 0, 1280, 778};
  bool other_step = false;  // a step control of another section with the id ("sf_step", 0)
  // Gathered over frames with |=, since the frame that reports the click may not be the last one
  // settle() draws.
  bool other_clicked = false;
  void operator()(ui::Ui& ui) {
    kavra_panel(host, ui, rect, "plugin", snapshot, level, state, tap.get());
    if (other_step)
      other_clicked |=
          ui::interact(ui, ImRect(600, 700, 640, 740), ui.make_id("sf_step", 0), ui::CLICK).clicked;
  }
};

// The centre of arrow i, measured from the title as the panel sets it.
ImVec2 arrow_centre(harness::Session& s, int i) {
  float t = 0;
  // Text width depends on the session's font, so a frame with the title alone measures it. Text
  // and numbers must match the panel's own title, or clicks land beside the arrows.
  s.frame([&](ui::Ui& ui) {
    t = kit::text_w(ui.cx, ui.painter, {0, 1}, "K A V R A", BRIGHT, 52, 27, 13, 600).Max.x;
  });
  // Arrows start 18 points after the title and repeat every 26; 12 reaches the middle. Arrow 0 is
  // at t + 30 and arrow 1 at t + 56.
  return ImVec2(t + 18 + 26.0f * static_cast<float>(i) + 12, 27);
}

TEST(KavraRoot, ArrowsLoadTheNeighboursAndKeepApartFromOtherSteps) {
  harness::Session s(ImVec2(1280, 778));
  Panel p;
  p.other_step = true;
  p.rect = ImRect(0, 0, 1280, 690);  // the other section's step lies below the panel's sections
  const auto list = dsp::kavra::presets::all();
  p.snapshot = snapshot_with("{\"preset\":\"" + std::string(list[0].name) + "\"}");
  const ImVec2 prev = arrow_centre(s, 0), next = arrow_centre(s, 1);
  s.frame(std::ref(p));
  s.click(prev);
  s.settle(std::ref(p));
  ASSERT_EQ(p.host.commands.size(), 1u);
  EXPECT_EQ(p.host.commands[0].name, "kavra_patch");
  EXPECT_EQ(p.host.commands[0].args,
            (json::Value{{"track", "plugin"}, {"preset", std::string(list.back().name)}, {"from", "panel"}}));
  EXPECT_FALSE(p.other_clicked);
  p.snapshot = snapshot_with("{\"preset\":\"My own\"}");
  s.click(next);
  s.settle(std::ref(p));
  ASSERT_EQ(p.host.commands.size(), 2u);
  EXPECT_EQ(p.host.commands[1].args["preset"], std::string(list[0].name));
  // The other section's step takes its own click and loads nothing.
  s.click(ImVec2(620, 720));
  s.settle(std::ref(p));
  EXPECT_TRUE(p.other_clicked);
  EXPECT_EQ(p.host.commands.size(), 2u);
}

TEST(KavraRoot, PresetBoxTogglesTheBrowser) {
  harness::Session s(ImVec2(1280, 778));
  Panel p;
  const ImVec2 arrow = arrow_centre(s, 2), box(arrow.x + 30, arrow.y);
  s.frame(std::ref(p));
  s.click(box);
  s.settle(std::ref(p));
  EXPECT_TRUE(p.state.browser_open);
  s.click(box);
  s.settle(std::ref(p));
  EXPECT_FALSE(p.state.browser_open);
}

TEST(KavraRoot, ReducedLayoutWrapsTheThirdOscillatorsWave) {
  harness::Session s(ImVec2(800, 420));
  Panel p;
  p.rect = ImRect(0, 0, 800, 420);  // body 780 x 358: filter left, strip and mode box right
  // 5 is the last wave here, so one click wraps to 0. Cells are 335.2 / 3 = 111.7 points wide, the
  // third starts at x 678.3, and the click at 740 is inside it.
  p.host.values["osc3_wave"] = 5;
  s.frame(std::ref(p));
  // The strip spans x from 10 + 0.56 * 780 + 8 = 454.8 to 790; the third cell is its right third.
  s.click(ImVec2(740, 100));
  s.settle(std::ref(p));
  EXPECT_EQ(p.host.values["osc3_wave"], 0);
}

TEST(KavraFilter, CurveFollowsAnIndependentLadderModelWithinAPoint) {
  // The file holds one block of CURVE_POINTS rows per setting, in the order of settings[]; moving
  // an entry there would compare a curve with another's rows.
  const auto rows = plenvor::test::golden_rows("kavra_filter_curve.csv");
  ASSERT_EQ(rows.size(), 3 * CURVE_POINTS);
  const struct {
    float cutoff, resonance;
    int slope;
    float comp;
  } settings[] = {{1000, 0.15f, 3, 0}, {300, 0.9f, 1, 1}, {5000, 0.5f, 3, 0}};
  // Columns 2 and 3 of the file are x and y in points for this rectangle, so it cannot change
  // without new rows.
  const GraphAxes axes{ImRect(10, 40, 610, 340)};
  for (size_t s = 0; s < 3; ++s) {
    const auto& c = settings[s];
    const auto points = filter_curve(c.slope, c.cutoff, c.resonance, c.comp);
    ASSERT_EQ(points.size(), CURVE_POINTS);
    for (size_t i = 0; i < CURVE_POINTS; ++i) {
      const auto& ref = rows[s * CURVE_POINTS + i];
      EXPECT_NEAR(axes.x(points[i].hz), ref[2], 0.01) << s << " " << i;
      EXPECT_NEAR(axes.y(points[i].db), ref[3], 1.0) << s << " " << i;
    }
  }
}

// Slopes are indices: 0 is 6 dB and 3 is 24 dB, and 7 is held at the last. The bytes C2 B7 are the
// middle dot in UTF-8.
TEST(KavraFilter, ResonanceReadoutMarksSelfOscillation) {
  EXPECT_EQ(resonance_readout(0.89, 3), "res 89%  \xC2\xB7  24 dB  \xC2\xB7  self-oscillating");
  EXPECT_EQ(resonance_readout(0.88, 0), "res 88%  \xC2\xB7  6 dB");
  EXPECT_EQ(resonance_readout(0.5, 7), "res 50%  \xC2\xB7  24 dB");
}

// The filter card alone, full or compact, in a 640 x 420 session.
struct Filter {
  FakeHost host{"kavra"};
  model::Plugin snapshot = snapshot_with(std::nullopt);
  KavraUi state;
  std::shared_ptr<dsp::FxTap> tap;
  ImRect rect{0, 0, 640, 420};
  bool full = true, live = false;
  void operator()(ui::Ui& ui) { sf_filter(host, ui, rect, snapshot, state, tap.get(), live, full); }
};

TEST(KavraFilter, GraphDragsCutoffAcrossAndResonanceUpAndTheCutoffKnobTravels) {
  harness::Session s(ImVec2(640, 420));
  Filter f;
  f.host.values["cutoff"] = 20;
  f.host.values["resonance"] = 0;
  // Graph: (10, 28) to (630, 300); half the width right and a quarter of the height up.
  s.frame(std::ref(f));
  // Moves 310 of 620 points right and 68 of 272 up. The values change by the distance dragged: the
  // end point itself, at 400 / 620 = 0.65 of the width, would give another cutoff.
  s.drag(ImVec2(100, 250), ImVec2(410, 182), 12, std::ref(f));
  s.settle(std::ref(f));
  EXPECT_NEAR(norm(kp("cutoff").spec(), f.host.values["cutoff"]), 0.5, 3e-3);
  EXPECT_NEAR(f.host.values["resonance"], 0.25, 0.01);
  // The CUTOFF knob: column 0.68 * 620 / 5 wide, at (10 + 42.16, 300 + 40).
  f.host.values["cutoff"] = 20;
  s.drag(ImVec2(52, 340), ImVec2(52, 170), 12, std::ref(f));
  s.settle(std::ref(f));
  EXPECT_DOUBLE_EQ(f.host.values["cutoff"], 20000);
}

TEST(KavraFilter, CompactSlopeChipStepsAndWrapsFromAboveTheLast) {
  harness::Session s(ImVec2(640, 420));
  Filter f;
  f.full = false;
  f.rect = ImRect(0, 0, 500, 300);  // chip 500-20 wide / 5 - 4 = 92: a chip, not a chooser
  f.host.values["slope"] = 3;
  s.frame(std::ref(f));
  // Fifth chip: at a pitch of 96 it spans x 394 to 486, and the click is at (444, 252). Slope 3 is
  // the last choice and steps on to 0.
  s.click(ImVec2(10 + 4 * 96 + 50, 300 - 8 - 70 + 30));
  s.settle(std::ref(f));
  EXPECT_EQ(f.host.values["slope"], 0);
}

TEST(KavraFilter, ShownCutoffGlidesAndTheGlowDecays) {
  harness::Session s(ImVec2(640, 420));
  Filter f;
  f.host.values["cutoff"] = 1000;
  s.frame(std::ref(f));
  EXPECT_FLOAT_EQ(f.state.shown_cutoff, 1000);  // the first frame takes the target at once
  f.host.values["cutoff"] = 4000;
  f.state.env_glow = 1;
  // One frame covers 45% of the way on a logarithmic scale: 1000 * 4^0.45 is about 1866 Hz, where
  // a linear glide would give 2350. The glow loses 15% in the same frame.
  s.frame(std::ref(f));
  EXPECT_NEAR(f.state.shown_cutoff, 1000 * std::pow(4.0f, 0.45f), 0.5);
  EXPECT_FLOAT_EQ(f.state.env_glow, 0.85f);
  for (int i = 0; i < 30; ++i) s.frame(std::ref(f));
  EXPECT_NEAR(f.state.shown_cutoff, 4000, 1);
}

TEST(KavraMark, SizesAndOutlines) {
  const kavra_mark::MarkSizes small = kavra_mark::mark_sizes(ImRect(0, 0, 40, 40));
  EXPECT_EQ(small.n, 24);
  EXPECT_FLOAT_EQ(small.wa, 0.8f);
  EXPECT_FLOAT_EQ(small.wb, 1);
  const kavra_mark::MarkSizes wide = kavra_mark::mark_sizes(ImRect(0, 0, 400, 200));
  EXPECT_EQ(wide.s, 200);
  EXPECT_EQ(wide.n, 96);
  EXPECT_FLOAT_EQ(wide.wb, 2.2f);
  const kavra_mark::FlamePaths f = kavra_mark::flame_paths();
  ASSERT_EQ(f.outer.size(), 61u);
  ASSERT_EQ(f.drop.size(), 41u);
  EXPECT_NEAR(f.outer.back().x, f.outer.front().x, 1e-6);  // both end where they start
  EXPECT_NEAR(f.drop.back().y, f.drop.front().y, 1e-6);
  // 61 points are six segments of 10 steps and the starting point, so index 40 closes the fourth.
  EXPECT_NEAR(f.outer[40].y, -1.0f, 1e-6);  // the fourth segment ends at the tip
}

TEST(KavraMark, PictureDecodesAndAFailedTextureFallsBackToTheVectorForm) {
  const auto img = marks::decode_png(kavra_mark::png_bytes());
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 512);
  EXPECT_EQ(img->height, 512);
  // Pixels are four bytes each, row by row, so byte 3 is the first pixel's alpha.
  EXPECT_EQ(img->rgba[3], 0);  // a transparent ground
  // The flame's tip, (0.06, -1) in its unit space, lies on an opaque line of #FF9C6E.
  const size_t tip = (static_cast<size_t>(190) * 512 + 266) * 4;
  EXPECT_EQ(theme::rgb(img->rgba[tip], img->rgba[tip + 1], img->rgba[tip + 2]), theme::rgb(0xFF, 0x9C, 0x6E));
  EXPECT_EQ(img->rgba[tip + 3], 255);
  // Counts what paint() adds by the growth of the vertex buffer, which tells the two forms apart:
  // a textured rectangle has 4 vertices, the outlines over 100.
  const auto vertices = [](harness::Session& s) {
    int drawn = 0;
    s.frame([&](ui::Ui& ui) {
      const int before = ui.painter->VtxBuffer.Size;
      kavra_mark::paint(ui.painter, ImRect(10, 10, 90, 90));
      drawn = ui.painter->VtxBuffer.Size - before;
    });
    return drawn;
  };
  // With a renderer: one textured rectangle, the texture made once.
  {
    harness::Session s(ImVec2(100, 100));
    // The renderer must be attached before the first paint, because a texture that fails once
    // stays failed for that session's context.
    auto opened = harness::GlTarget::open(100, 100);
    if (!opened) GTEST_SKIP() << opened.error().message;
    (**opened).attach(s.cx());
    EXPECT_EQ(vertices(s), 4);
    EXPECT_EQ(vertices(s), 4);
    EXPECT_TRUE(marks::texture_once(s.cx(), "kavra-mark", kavra_mark::png_bytes()));
  }
  // Without one no texture can be made: the failure is kept and the vector form shows.
  harness::Session s(ImVec2(100, 100));
  EXPECT_GT(vertices(s), 100);
  EXPECT_EQ(marks::texture_once(s.cx(), "kavra-mark", kavra_mark::png_bytes()), std::nullopt);
}

TEST(KavraKeyboard, KeysOfTheRange) {
  int whites = 0, blacks = 0;
  // 61 keys make five octaves of 7 white and 5 black keys plus the top C: 36 and 25.
  for (int k = 36; k <= 96; ++k) (is_black_key(k) ? blacks : whites)++;
  EXPECT_EQ(whites, 36);
  EXPECT_EQ(blacks, 25);
  // -11 % 12 is -11 in C++, so the remainder has to be brought into 0..11 before the key's colour
  // is decided.
  EXPECT_TRUE(is_black_key(-11));  // pitch class 1 for negative keys too
  EXPECT_FALSE(is_black_key(-12));
}

// Pictures with notes playing: the header meter, the filter curve glowing, the voice lamps.
TEST(KavraPanel, PictureWithNotesPlaying) {
  harness::Session s(ImVec2(1280, 778));
  auto opened = harness::GlTarget::open(1280, 778);
  if (!opened) GTEST_SKIP() << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  Panel p;
  p.tap = std::make_shared<dsp::FxTap>(0, 0);
  // The panel's level stays 0 in this test, so a red meter must come from this peak.
  p.tap->set_meter(slots::SLOT_PEAK, 1.0f);
  p.tap->set_meter(slots::SLOT_VOICES, 2);
  p.tap->set_meter(slots::SLOT_HELD, 1);
  p.tap->set_meter(slots::SLOT_FILTER_ENV, 0.8f);
  p.tap->set_meter(slots::SLOT_CUTOFF, 1200);
  p.tap->set_meter(slots::SLOT_RESONANCE, 0.15f);
  gl.render(s.frame(std::ref(p)), theme::rgb(255, 0, 255));
  std::filesystem::create_directories(PLENVOR_ARTIFACTS);
  EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/kavra_panel_1280.png").ok());
  EXPECT_EQ(gl.pixel(2, 2), BG);
  // The meter full at 0 dB: red over its whole length (xr = 1270, yc = 27).
  EXPECT_EQ(gl.pixel(1270 - 65, 27), RED);
  // Red both here and 60 points further in shows that the colour follows the level and does not
  // run along the bar as a gradient.
  EXPECT_EQ(gl.pixel(1270 - 5, 27), RED);
}

TEST(KavraFilter, PictureOfTheCurveAtTheModelsPoints) {
  harness::Session s(ImVec2(640, 420));
  auto opened = harness::GlTarget::open(640, 420);
  if (!opened) GTEST_SKIP() << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  Filter f;
  f.host.values["cutoff"] = 1000;
  f.host.values["resonance"] = 0.15;
  f.host.values["slope"] = 3;
  f.host.values["bass_comp"] = 0;
  f.host.values["drive"] = 0;
  gl.render(s.frame(std::ref(f)), theme::rgb(255, 0, 255));
  EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/kavra_filter.png").ok());
  // The graph is (10, 28)-(630, 300); not live, so the glow is 0 and the line mixc(ORANGE, AMBER, 0.25).
  const GraphAxes axes{ImRect(10, 28, 630, 300)};
  const Rgba line = mixc(ORANGE, AMBER, 0.25f);
  // Antialiasing blends the line with what lies behind it, hence a leeway of 12 in each channel;
  // the loop below also accepts the pixel rows just above and below the computed y.
  const auto near = [](Rgba a, Rgba b) {
    return std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12;
  };
  for (const float hz : {50.0f, 200.0f, 3000.0f}) {
    const float x = axes.x(hz), y = axes.y(ladder_db(3, hz, 1000, 0.15f, 0));
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
      found = near(gl.pixel(static_cast<int>(x), static_cast<int>(std::floor(y)) + dy), line);
    EXPECT_TRUE(found) << hz << " Hz at (" << x << ", " << y << ")";
  }
}

}  // namespace
}  // namespace plenvor::panels::kavra
