// The generic knob rack of the seven rack effects with its pictures, the basic synth panel and the
// drum kit panel: labels and rows from the registry, clicks and drags through a recording host,
// pictures against numpy and scipy models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dsp/registry.h"
#include "dsp/tap.h"
#include "fx/drums/drums_panel.h"
#include "fx/dynamics/kit.h"
#include "fx/dynamics/panels.h"
#include "fx/fx_panel.h"
#include "fx/rack/rack.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "support/golden.h"

namespace plenvor::panels::fx {
namespace {

using test::FakeHost;
using theme::rgb;
using Log = std::vector<std::string>;

const ImRect EDITOR_PANEL(0, 0, 1040, 618);

struct Panel {
  FakeHost host;
  model::Plugin snapshot;
  FxView view;
  FxUi state;
  ImRect rect = EDITOR_PANEL;
  bool live = true;

  explicit Panel(const std::string& kind) : host(kind) {
    snapshot.id = "plugin";
    snapshot.kind = kind;
  }
  void operator()(ui::Ui& ui) { fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 0, live, nullptr, 0); }
  Log sends() const {
    Log out;
    for (const std::string& e : host.log)
      if (e.starts_with("send")) out.push_back(e);
    return out;
  }
};

std::vector<std::string> rack_labels(const dsp::BuiltinInfo& info, std::string_view unit_kind) {
  std::vector<std::string> out;
  for (const dsp::ParamSpec& s : info.params) {
    const bool choice = s.unit == "enum", toggle = s.unit == "bool";
    if (unit_kind == "knob" && !choice && !toggle) out.push_back(rack::knob_label(s.name));
    if (unit_kind == "enum" && choice) {
      const auto labels = rack::option_labels(s.help);
      const size_t k = static_cast<size_t>(std::trunc(s.max - s.min)) + 1;
      EXPECT_GE(labels.size(), k) << s.name;
      std::string row = std::string(s.name) + ":";
      for (size_t i = 0; i < std::min(k, labels.size()); ++i) row += (i ? ", " : " ") + labels[i];
      out.push_back(row);
    }
  }
  return out;
}

TEST(RackPanel, LabelsAndChoiceRowsComeFromTheRegistry) {
  const struct {
    const char* id;
    const char* title;
    std::vector<std::string> knobs, choices;
  } cases[] = {
      {"ott", "Multiband Squash", {"AMOUNT", "ATTACK", "RELEASE", "MAKEUP", "MIX"}, {}},
      {"distortion",
       "Distortion",
       {"DRIVE", "TONE", "MIX", "PRE", "DYNAMICS"},
       {"type: soft, tube, hard clip, fuzz, fold, bitcrush, diode, sine fold, downsample, asymmetric"}},
      {"shimmer",
       "Shimmer Reverb",
       {"DECAY", "SIZE", "DAMPING", "SHIMMER", "MOD", "PREDELAY", "LOW CUT", "MIX"},
       {"pitch: octave up, fifth up, two octaves up, octave down"}},
      {"shifter", "Frequency Shifter", {"SHIFT", "FEEDBACK", "SPREAD", "MIX"}, {"mode: frequency shift, ring modulator"}},
      {"autowah",
       "Auto-Wah",
       {"LOW", "RANGE", "SENSITIVITY", "RES", "SPEED", "MIX"},
       {"direction: up, down", "type: band-pass, low-pass"}},
      {"gater",
       "Gater",
       {"DEPTH", "SMOOTH", "MIX"},
       {"rate: 4 bars, 2 bars, 1 bar, 1/2, 1/2t, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16d, 1/16, 1/16t, 1/32",
        "pattern: eighths, sixteenths, offbeat, gallop, tresillo, syncopated, broken, rolling"}},
      {"pump",
       "Pump",
       {"DEPTH", "SMOOTH", "MIX"},
       {"rate: 4 bars, 2 bars, 1 bar, 1/2, 1/2t, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16d, 1/16, 1/16t, 1/32",
        "shape: sidechain, hard duck, swell, reverse, offbeat, chop, tremolo", "trigger: tempo, sidechain"}},
  };
  for (const auto& c : cases) {
    const dsp::BuiltinInfo* info = dsp::builtin_info(c.id);
    ASSERT_NE(info, nullptr) << c.id;
    EXPECT_EQ(info->name, c.title);
    EXPECT_EQ(rack_labels(*info, "knob"), c.knobs) << c.id;
    EXPECT_EQ(rack_labels(*info, "enum"), c.choices) << c.id;
  }
  // Suffixes go in their order, every repetition at the end; other underscores become spaces.
  const std::pair<const char*, const char*> names[] = {
      {"decay_s", "DECAY"}, {"shift_hz", "SHIFT"}, {"predelay_ms", "PREDELAY"}, {"low_cut", "LOW CUT"},
      {"gain_db_db", "GAIN"}, {"time_ms_s", "TIME MS"}, {"hz_s_hz", "HZ"}, {"mass", "MASS"}};
  for (const auto& [name, label] : names) EXPECT_EQ(rack::knob_label(name), label) << name;
  const std::pair<const char*, std::vector<std::string>> helps[] = {
      {"0 soft (tape)", {"soft"}},
      {"x: 1 = 4 bars", {"4 bars"}},
      {"+2 up, - down, + left, 3x right", {"up", "- down", "+ left", "3x right"}},
      {"a: b: = = twice", {"twice"}},
  };
  for (const auto& [help, labels] : helps) EXPECT_EQ(rack::option_labels(help), labels) << help;
}

TEST(RackPanel, KnobSizeAndPitchFollowTheWidth) {
  const dsp::BuiltinInfo& shimmer = *dsp::builtin_info("shimmer");
  const dsp::BuiltinInfo& gater = *dsp::builtin_info("gater");
  // The card takes 10 and the inner area 8 more on each side: 36 points of the panel's width.
  EXPECT_EQ(rack::rack_layout(shimmer, ImRect(0, 0, 736, 618)).knob, 32);
  EXPECT_EQ(rack::rack_layout(shimmer, ImRect(0, 0, 737, 618)).knob, 46);
  const rack::RackLayout many = rack::rack_layout(shimmer, ImRect(0, 0, 736, 618));
  EXPECT_FLOAT_EQ(many.pitch, 700.0f / 8);
  EXPECT_FLOAT_EQ(many.knobs[0].x, many.inner.Min.x + 700.0f / 16);
  const rack::RackLayout few = rack::rack_layout(gater, EDITOR_PANEL);
  EXPECT_FLOAT_EQ(few.pitch, 46 + 70);
  EXPECT_FLOAT_EQ(few.knobs[2].x, few.inner.Min.x + 2.5f * 116);
  EXPECT_FLOAT_EQ(few.knobs[0].y, few.inner.Min.y + 42 + 23);
}

TEST(RackPanel, ShortPanelsDropRowsFromTheBottomWithoutOverlap) {
  const dsp::BuiltinInfo& pump = *dsp::builtin_info("pump");  // three choice rows
  const dsp::BuiltinInfo& shimmer = *dsp::builtin_info("shimmer");  // one choice row and a toggle
  size_t seen_choices = 99;
  bool had_picture = false;
  for (float h = 150; h <= 618; h += 1) {
    for (const dsp::BuiltinInfo* info : {&pump, &shimmer}) {
      const rack::RackLayout l = rack::rack_layout(*info, ImRect(0, 0, 1040, h));
      float bottom = l.inner.Min.y + 42 + l.knob;
      for (const float y : l.choice_ys) {
        EXPECT_GE(y, bottom) << h;
        EXPECT_LE(y + 22, l.inner.Max.y) << h;
        bottom = y + 22;
      }
      const size_t all = info == &pump ? 3 : 1;
      if (l.toggle_y) {
        EXPECT_EQ(l.choice_ys.size(), all) << h;
        EXPECT_LE(*l.toggle_y + 22, l.inner.Max.y) << h;
        bottom = *l.toggle_y + 22;
      }
      if (l.picture) {
        EXPECT_TRUE(l.toggle_y.has_value()) << h;
        EXPECT_GE(l.picture->Min.y, bottom + 12) << h;
        EXPECT_GT(l.picture->GetHeight(), 70) << h;
      }
      if (info == &pump) {
        EXPECT_GE(l.choice_ys.size(), std::min<size_t>(seen_choices, l.choice_ys.size()));
        seen_choices = l.choice_ys.size();
        had_picture |= l.picture.has_value();
      }
    }
  }
  EXPECT_EQ(seen_choices, 3u);
  EXPECT_TRUE(had_picture);
  // 1040 x 618 shows every row and the picture.
  const rack::RackLayout full = rack::rack_layout(pump, EDITOR_PANEL);
  EXPECT_EQ(full.choice_ys.size(), 3u);
  EXPECT_TRUE(full.toggle_y && full.picture);
  EXPECT_FALSE(rack::rack_layout(pump, ImRect(0, 0, 1040, 240)).picture);
}

// The centre of segment i of a choice row with k options.
ImVec2 segment_at(const rack::RackLayout& l, size_t row, size_t i, size_t k) {
  const float w = std::min(static_cast<float>(k) * 86, l.inner.GetWidth() - 80);
  return ImVec2(l.inner.Min.x + 78 + w * (static_cast<float>(i) + 0.5f) / static_cast<float>(k),
                l.choice_ys[row] + 11);
}

TEST(RackPanel, SegmentClicksSendTheChoiceFromItsMinimum) {
  const struct {
    const char* kind;
    size_t row, k, index;
    std::map<std::string, double> before;
    Log sends;
  } cases[] = {
      {"gater", 0, 15, 0, {{"rate", 13}}, {"send rate=1.000000"}},
      {"gater", 0, 15, 14, {{"rate", 13}}, {"send rate=15.000000"}},
      {"gater", 0, 15, 0, {{"rate", 0}}, {}},  // below the minimum: the first is lit already
      {"gater", 0, 15, 1, {{"rate", -4}}, {"send rate=2.000000"}},
      {"pump", 2, 2, 1, {}, {"send trigger=1.000000"}},
      {"distortion", 0, 10, 9, {}, {"send type=9.000000"}},
      {"shimmer", 0, 4, 3, {{"pitch", 2.5}}, {}},  // 2.5 rounds half away to 3: the fourth is lit
      {"shimmer", 0, 4, 2, {{"pitch", 2.5}}, {"send pitch=2.000000"}},
  };
  for (const auto& c : cases) {
    const rack::RackLayout l = rack::rack_layout(*dsp::builtin_info(c.kind), EDITOR_PANEL);
    harness::Session s(EDITOR_PANEL.GetSize());
    Panel panel(c.kind);
    for (const auto& [name, v] : c.before) panel.host.values[name] = v;
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    s.click(segment_at(l, c.row, c.index, c.k));
    s.settle(draw);
    EXPECT_EQ(panel.sends(), c.sends) << c.kind << " " << c.index;
    for (const std::string& e : panel.host.log) EXPECT_EQ(e.find(" tag"), std::string::npos) << e;
  }
}

TEST(RackPanel, ToggleAndDrawingForEveryRackId) {
  const rack::RackLayout l = rack::rack_layout(*dsp::builtin_info("shimmer"), EDITOR_PANEL);
  ASSERT_TRUE(l.toggle_y);
  harness::Session s(EDITOR_PANEL.GetSize());
  Panel panel("shimmer");
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  s.click(ImVec2(l.inner.Min.x + 78 + 45, *l.toggle_y + 11));
  s.settle(draw);
  EXPECT_EQ(panel.sends(), Log{"send freeze=1.000000"});
  // Each picture draws something into its well; an unknown kind draws nothing.
  for (const char* kind : {"ott", "pump", "gater", "shimmer", "autowah", "shifter", "distortion", "synth", "drums"}) {
    harness::Session t(EDITOR_PANEL.GetSize());
    Panel p(kind);
    const ImDrawData* data = t.frame([&](ui::Ui& ui) { p(ui); });
    EXPECT_GT(data->TotalVtxCount, 2000) << kind;
  }
}

// Q of the picture of a rack effect in the default editor.
rack::View picture_of(const char* kind) {
  const rack::RackLayout l = rack::rack_layout(*dsp::builtin_info(kind), EDITOR_PANEL);
  EXPECT_TRUE(l.picture.has_value()) << kind;
  return rack::View{*l.picture, rack::plot_of(*l.picture), rack::ACCENT};
}

TEST(RackPictures, DistortionCurveFollowsTheNumpyModel) {
  const rack::View v = picture_of("distortion");
  const float m = std::min(v.q.GetWidth(), v.q.GetHeight());
  const ImVec2 c = v.q.GetCenter();
  size_t checked = 0;
  std::map<int, int> per_type;
  for (const auto& row : plenvor::test::golden_rows("rack_dist_curve.csv")) {
    ASSERT_EQ(row.size(), 5u);
    const auto type = static_cast<uint64_t>(row[0]);
    const std::vector<ImVec2> k = rack::dist_curve(v.q, type, row[1], row[2]);
    ASSERT_EQ(k.size(), 201u);
    const auto i = static_cast<size_t>(std::lround((row[3] + 1) * 100));
    EXPECT_NEAR(k[i].x, c.x + row[3] * 0.8 * m, 1e-3);
    EXPECT_NEAR(k[i].y, c.y - row[4] * 0.5 * m, 1.0) << "type " << type << " drive " << row[1] << " x " << row[3];
    ++per_type[static_cast<int>(type)];
    ++checked;
  }
  EXPECT_EQ(per_type.size(), 10u);
  EXPECT_EQ(checked, 150u);
  // Mix 0 lies on the reference line; the downsample curve is the identity at any drive.
  for (const uint64_t type : {0u, 8u}) {
    const std::vector<ImVec2> k = rack::dist_curve(v.q, type, 36, type == 0 ? 0 : 1);
    for (size_t i = 0; i < k.size(); ++i) EXPECT_NEAR(k[i].y, c.y - (i / 100.0 - 1) * 0.5 * m, 1e-3) << type;
  }
}

TEST(RackPictures, AutowahRestCurvesFollowTheResponseFormula) {
  const rack::View v = picture_of("autowah");
  std::map<std::pair<double, double>, std::vector<double>> curves;
  std::map<std::pair<double, double>, bool> lowpass;
  for (const auto& row : plenvor::test::golden_rows("rack_wah_response.csv")) {
    curves[{row[1], row[2]}].push_back(row[4]);
    lowpass[{row[1], row[2]}] = row[0] > 0.5;
  }
  ASSERT_EQ(curves.size(), 5u);
  for (const auto& [key, db] : curves) {
    ASSERT_EQ(db.size(), 141u);
    const std::vector<ImVec2> pts = rack::wah_curve(v.p, v.q, lowpass[key], key.first, key.second);
    for (size_t i = 0; i < db.size(); ++i) {
      const double y = v.q.Max.y - std::clamp((db[i] + 36) / 60, 0.0, 1.0) * v.q.GetHeight();
      EXPECT_NEAR(pts[i].y, y, 1.0) << key.first << " Hz, point " << i;
    }
  }
  // Range 0 puts both rest curves, and the travel band's edges, in one place.
  EXPECT_EQ(rack::wah_x(v.p, 350 * std::exp2(0.0)), rack::wah_x(v.p, 350));
}

// Runs of the bar curve at full level: the open steps drawn.
int open_runs(const std::vector<ImVec2>& pts, const ImRect& q) {
  int runs = 0;
  bool open = false;
  for (const ImVec2& p : pts) {
    const bool top = std::fabs(p.y - q.Min.y) < 1e-3f;
    runs += top && !open;
    open = top;
  }
  return runs;
}

TEST(RackPictures, GaterAndPumpBarsShowTheirCycles) {
  const rack::View v = picture_of("gater");
  // The "sixteenths" pattern opens every step: one step per bar at rate 3, all 16 at rate 13.
  const struct {
    double rate;
    int runs;
  } rates[] = {{3, 1}, {13, 16}, {0, 1}, {1, 1}, {15, 32}, {99, 32}, {7, 4}};
  for (const auto& r : rates) EXPECT_EQ(open_runs(rack::bar_curve(v.q, false, 1, r.rate, 1), v.q), r.runs) << r.rate;
  // The offbeat pattern at 1/16 opens steps 3-4, 7-8, ...: eight steps, each closing for its last
  // fifth; past the table it is "rolling".
  EXPECT_EQ(open_runs(rack::bar_curve(v.q, false, 2, 13, 1), v.q), 8);
  EXPECT_EQ(open_runs(rack::bar_curve(v.q, false, 40, 13, 1), v.q), open_runs(rack::bar_curve(v.q, false, 7, 13, 1), v.q));
  // A closed step falls by the depth.
  const std::vector<ImVec2> half = rack::bar_curve(v.q, false, 2, 13, 0.5);
  EXPECT_FLOAT_EQ(half.front().y, v.q.Max.y - 0.5f * v.q.GetHeight());
  // The pump at depth 0 is flat at the top whatever the shape; at depth 1 the chop shape halves.
  for (size_t shape = 0; shape < 8; ++shape)
    for (const ImVec2& p : rack::bar_curve(v.q, true, shape, 7, 0)) EXPECT_FLOAT_EQ(p.y, v.q.Min.y) << shape;
  EXPECT_EQ(open_runs(rack::bar_curve(v.q, true, 5, 7, 1), v.q), 4);
}

TEST(RackPictures, ShimmerSpanAndShifterPartials) {
  EXPECT_EQ(rack::shimmer_span(2), 4);
  EXPECT_EQ(rack::shimmer_span(0.3), 4);
  EXPECT_DOUBLE_EQ(rack::shimmer_span(10), 13);
  // Ring mode splits partial 2 (400 Hz) into 700 and 100 Hz; a frequency shift of -300 Hz hides
  // the first partial and never shows more than one output.
  EXPECT_EQ(rack::shifter_outputs(2, 300, true), (std::vector<double>{700, 100}));
  EXPECT_EQ(rack::shifter_outputs(2, -300, true), (std::vector<double>{100, 700}));
  EXPECT_TRUE(rack::shifter_outputs(1, -300, false).empty());
  EXPECT_EQ(rack::shifter_outputs(1, -300, true), (std::vector<double>{500}));
  EXPECT_TRUE(rack::shifter_outputs(10, 400, false).empty());  // 2400 Hz is past the axis
  EXPECT_TRUE(rack::shifter_outputs(3, 600, true).size() == 1);  // 0 Hz is not drawn
}

TEST(SynthPanel, LowPassCurveFollowsScipy) {
  const dynamics::SynthFilterScale sc = dynamics::synth_filter_scale(EDITOR_PANEL);
  const kit::FreqAxis axis{sc.column.Min.x, 0, sc.column.Max.x, 1, 30, 20000};
  std::map<std::pair<double, double>, std::vector<std::pair<double, double>>> curves;
  for (const auto& row : plenvor::test::golden_rows("synth_panel_lowpass.csv")) curves[{row[0], row[1]}].push_back({row[2], row[3]});
  ASSERT_EQ(curves.size(), 4u);
  for (const auto& [key, pts] : curves) {
    std::vector<float> xs;
    for (const auto& [f, db] : pts) xs.push_back(axis.x_of(f));
    const std::vector<ImVec2> drawn = dynamics::synth_filter_curve(sc, key.first, key.second, 48000, xs);
    ASSERT_EQ(drawn.size(), pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
      EXPECT_NEAR(drawn[i].y, sc.y_of(pts[i].second), 1.0) << key.first << " Hz Q " << key.second << " at " << pts[i].first;
  }
  // The handle: resonance 1 on the 0 dB line, 8 about 18 dB above it.
  EXPECT_FLOAT_EQ(sc.handle(1000, 1).y, sc.zero_y());
  EXPECT_NEAR(sc.handle(1000, 8).y, sc.y_of(18.06), 0.02);
  EXPECT_NEAR(sc.handle(30, 1).x, sc.column.Min.x, 1e-3);
  EXPECT_NEAR(sc.handle(20000, 1).x, sc.column.Max.x, 1e-3);
}

TEST(SynthPanel, DiagonalHandleDragMovesCutoffAndResonanceInOneGestureEach) {
  const dynamics::SynthFilterScale sc = dynamics::synth_filter_scale(EDITOR_PANEL);
  harness::Session s(EDITOR_PANEL.GetSize());
  Panel panel("synth");
  panel.host.values["cutoff"] = 1000;
  panel.host.values["resonance"] = 1;
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  const ImVec2 from = sc.handle(1000, 1);
  s.drag(from, ImVec2(from.x + 40, from.y - 30), 10, draw);
  for (int i = 0; i < 5; ++i) s.frame(draw);
  const Log& log = panel.host.log;
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "begin cutoff"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "begin resonance"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "end cutoff"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "end resonance"), 1);
  std::map<std::string, std::set<std::string>> tags;
  for (size_t i = 0; i < panel.host.sends.size(); ++i) tags[panel.host.sends[i][0].first].insert(panel.host.tags[i]);
  ASSERT_EQ(tags["cutoff"].size(), 1u);
  ASSERT_EQ(tags["resonance"].size(), 1u);
  EXPECT_NE(*tags["cutoff"].begin(), *tags["resonance"].begin());
  EXPECT_TRUE(tags["cutoff"].begin()->starts_with("ui-"));
  // Cutoff: 40 points along the 30 Hz..20 kHz axis from 1 kHz; resonance: e^(0.012 x 30) up.
  const double cutoff = 30 * std::pow(20000.0 / 30, (from.x + 40 - sc.column.Min.x) / sc.column.GetWidth());
  EXPECT_NEAR(panel.host.values["cutoff"], cutoff, cutoff * 0.002);
  EXPECT_NEAR(panel.host.values["resonance"], std::exp(0.012 * 30), 0.006);
  EXPECT_DOUBLE_EQ(dynamics::synth_resonance_drag(2, 100), 2 * std::exp(-1.2));
}

TEST(SynthPanel, WaveAndEnvelopePictures) {
  // A column too narrow for one step of 1.5 points still draws two finite points.
  for (const float w : {0.0f, 1.0f, 1.4f}) {
    const std::vector<ImVec2> wave = dynamics::synth_wave(ImRect(10, 0, 10 + w, 20), 0);
    ASSERT_EQ(wave.size(), 2u) << w;
    for (const ImVec2& p : wave) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << w;
  }
  // Two cycles across the box: the sine crosses the centre going up at 0, the middle and the end.
  const ImRect box(0, 0, 300, 100);
  const std::vector<ImVec2> sine = dynamics::synth_wave(box, 2);
  EXPECT_EQ(sine.size(), 201u);
  EXPECT_NEAR(sine[25].y, 50 - 42, 1e-3);
  EXPECT_NEAR(sine[100].y, 50, 1e-3);
  EXPECT_NEAR(dynamics::synth_wave(box, 3)[0].y, 50 - 42, 1e-3);  // triangle starts at +1
  // 0.5 / 1 / 1 ms: the sustain stretch is 50 ms, most of the plot.
  const ImRect e(0, 0, 525, 100);
  const std::vector<ImVec2> env = dynamics::synth_envelope(e, 0.5, 1, 0.6, 1);
  ASSERT_EQ(env.size(), 51u);
  EXPECT_NEAR(env[1].x, 5, 1e-3);                  // the attack ends at 0.5 of 52.5 ms
  EXPECT_NEAR(env[25].x, 15, 1e-3);                // the decay ends at 1.5 ms
  EXPECT_NEAR(env[26].x, 515, 1e-3);               // the sustain at 51.5 ms
  EXPECT_NEAR(env[26].y, 40, 1e-3);
  EXPECT_NEAR(env.back().y, 100 - 60 * std::exp(-6.9), 1e-3);
}

TEST(SynthPanel, ScopeTriggersOnTheFirstRisingZeroCrossing) {
  const ImRect box(0, 0, 959, 100);
  const auto scope = [&](const std::function<float(int)>& value) {
    dsp::FxTap tap(1, 4096);
    for (int i = 0; i < 2048; ++i) tap.ring(0).write(value(i));
    return dynamics::synth_scope(tap, box);
  };
  // Silence, or a level at or below 0.0001, leaves the ideal wave in place.
  EXPECT_TRUE(scope([](int) { return 0.0f; }).empty());
  EXPECT_TRUE(scope([](int i) { return i % 2 ? 0.0001f : -0.0001f; }).empty());
  // No rising crossing: the trace starts at the first value, scaled to the peak.
  const std::vector<ImVec2> flat = scope([](int) { return 0.25f; });
  ASSERT_EQ(flat.size(), 960u);
  EXPECT_FLOAT_EQ(flat.front().y, 50 - 42);
  EXPECT_FLOAT_EQ(flat.back().x, 959);
  // A sine whose first rising crossing lies between values 100 and 101: point j shows value 100 + j.
  const auto sine = [](int i) { return 0.3f * static_cast<float>(std::sin(2 * M_PI * (i - 100.5) / 200)); };
  const std::vector<ImVec2> trace = scope(sine);
  ASSERT_EQ(trace.size(), 960u);
  for (const int j : {0, 1, 50, 150, 959}) EXPECT_NEAR(trace[j].y, 50 - 42 * sine(100 + j) / 0.3f, 0.01) << j;
}

TEST(SynthPanel, WaveSegmentAndLabelsByColumnWidth) {
  const struct {
    float width;
    size_t index;
    Log sends;
  } cases[] = {{1040, 2, {"send wave=2.000000"}}, {700, 3, {"send wave=3.000000"}}, {1040, 0, {}}};
  for (const auto& c : cases) {
    const ImRect rect(0, 0, c.width, 618);
    const dynamics::SynthLayout l = dynamics::synth_layout(rect);
    const ImRect& col = l.columns[0];
    harness::Session s(rect.GetSize());
    Panel panel("synth");
    panel.rect = rect;
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    const float w = col.GetWidth() - 16;
    s.click(ImVec2(col.Min.x + 8 + w * (static_cast<float>(c.index) + 0.5f) / 4, col.Max.y - 18));
    s.settle(draw);
    EXPECT_EQ(panel.sends(), c.sends) << c.width;
  }
  EXPECT_GT(dynamics::synth_layout(EDITOR_PANEL).cw, 230);
  EXPECT_LE(dynamics::synth_layout(ImRect(0, 0, 700, 618)).cw, 230);
}

TEST(DrumsPanel, AccentFromTheTrackColour) {
  const struct {
    std::optional<json::Value> answer;
    theme::Rgba accent;
  } cases[] = {
      {std::nullopt, rgb(0xE3, 0xA5, 0x45)},
      {json::Value(12), rgb(0xE3, 0xA5, 0x45)},
      {json::Value("#000000"), rgb(0x85, 0x85, 0x85)},
      {json::Value("#FFFFFF"), rgb(0xFF, 0xFF, 0xFF)},
      // Dark blue: L = (0.2126 32 + 0.7152 32 + 0.0722 64) / 255 = 0.1346, t = 0.4454.
      {json::Value("#202040"), rgb(0x83, 0x83, 0x95)},
      {json::Value("#E3A545"), rgb(0xE3, 0xA5, 0x45)},
  };
  for (const auto& c : cases) {
    FakeHost host("drums");
    host.hook_answer = c.answer;
    EXPECT_EQ(drums::drums_accent(host, false), c.accent) << (c.answer ? c.answer->dump() : "none");
    EXPECT_EQ(host.hooks, std::vector<std::string>{"track_color"});
  }
  FakeHost dim("drums");
  dim.hook_answer = json::Value("#000000");
  EXPECT_EQ(drums::drums_accent(dim, true), rgb(0x6E, 0x75, 0x7F));
  EXPECT_TRUE(dim.hooks.empty());
}

TEST(DrumsPanel, LayoutPadsAndKnobRows) {
  const std::pair<float, float> heights[] = {{300, 156}, {400, 200}, {250, 150}, {618, 200}};
  for (const auto& [h, hb] : heights) EXPECT_FLOAT_EQ(drums::drums_layout(ImRect(0, 0, 1040, h)).hb, hb) << h;
  const drums::DrumsLayout l = drums::drums_layout(EDITOR_PANEL);
  // Pads 0 to 5 in the lower row, 6 to 11 above them, left to right.
  EXPECT_GT(l.pads[0].Min.y, l.pads[6].Max.y);
  EXPECT_FLOAT_EQ(l.pads[0].Min.x, l.pads[6].Min.x);
  EXPECT_LT(l.pads[4].Max.x, l.pads[5].Min.x);
  EXPECT_FLOAT_EQ(l.pads[0].Min.x, l.well.Min.x + 8 + 2.5f);
  EXPECT_FLOAT_EQ(l.pads[11].Max.y, l.well.Max.y - 8 - (l.well.GetHeight() - 44) / 2 - 2.5f);
  // A = 618 - 4 - (412 + 12) - 80 = 110: K1 = 44 (capped), K2 = 34 (capped).
  EXPECT_FLOAT_EQ(l.k1, 44);
  EXPECT_FLOAT_EQ(l.k2, 34);
  EXPECT_FLOAT_EQ(l.row2.Min.y, l.well.Max.y + 12 + 44 + 44);
  const drums::DrumsLayout small = drums::drums_layout(ImRect(0, 0, 600, 250));
  EXPECT_LT(small.pads[0].GetHeight(), 30);
}

TEST(DrumsPanel, PadsGlowFromTheTapAndFade) {
  harness::Session s(EDITOR_PANEL.GetSize());
  Panel panel("drums");
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  panel.view.tap = std::make_shared<dsp::FxTap>(1, 1024);
  panel.view.tap->set_meter(0, 0.5f);
  panel.view.tap->set_meter(11, 1.0f);
  s.frame(draw);
  EXPECT_FLOAT_EQ(panel.view.glow[0], 0.5f);
  EXPECT_FLOAT_EQ(panel.view.glow[11], 1.0f);
  EXPECT_EQ(panel.view.glow[5], 0.0f);
  panel.view.tap->set_meter(0, 0.1f);
  s.frame(draw);
  EXPECT_FLOAT_EQ(panel.view.glow[0], 0.43f);  // the faded light is above the new level
  panel.view.tap.reset();  // without a tap the lights keep fading toward 0
  s.frame(draw);
  EXPECT_NEAR(panel.view.glow[0], 0.43f * 0.86f, 1e-6);
  EXPECT_NEAR(panel.view.glow[11], 0.86f, 1e-6);  // lit until the tap went
  for (int i = 0; i < 200; ++i) s.frame(draw);
  EXPECT_LT(panel.view.glow[11], 1e-12f);

  // A kit segment click sends the kit as one untagged change.
  const drums::DrumsLayout l = drums::drums_layout(EDITOR_PANEL);
  s.click(ImVec2(l.kit.Min.x + l.kit.GetWidth() * 2.5f / 4, l.kit.GetCenter().y));
  s.settle(draw);
  EXPECT_EQ(panel.sends(), Log{"send kit=2.000000"});
}

}  // namespace
}  // namespace plenvor::panels::fx
