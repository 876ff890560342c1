// plenvor-host gui with the compressor, limiter, amp, multiband, de-esser, transient shaper, imager
// and chorus editors under a virtual X server: screenshots showing what each panel fixes (the
// compressor's curve against numpy's), and scripted drags and clicks read back at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <string>

#include "fx/amp_panel.h"
#include "fx/dynamics/kit.h"
#include "fx/dynamics/panels.h"
#include "fx/limiter_panel.h"
#include "fx/multiband_panel.h"
#include "gui/host_shots.h"
#include "harness/png_file.h"
#include "kit/fmt.h"
#include "param/controls.h"
#include "support/golden.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace plenvor::test {
namespace {

namespace dyn = panels::fx::dynamics;
using panels::theme::Rgba;
using panels::theme::rgb;
using shots::at;
using shots::distance;
using shots::gui;
using shots::printed;
using shots::temp;

const ImRect PANEL(0, 0, 1040, 618);  // the default editor less its footer, at scale 1

int count_near(const png::Picture& p, const ImRect& r, Rgba c, int tolerance) {
  int n = 0;
  for (int y = static_cast<int>(r.Min.y); y < static_cast<int>(r.Max.y); ++y)
    for (int x = static_cast<int>(r.Min.x); x < static_cast<int>(r.Max.x); ++x) n += distance(at(p, x, y), c) <= tolerance;
  return n;
}

// The editor after 0.3 s of the host's test tone.
png::Picture screenshot(const std::string& kind, const std::string& options, const std::string& name) {
  return shots::screenshot(kind, "--seconds 0.3 " + options, name);
}

// The centre of the topmost run of pixels near a colour in a column, from `top` to `bottom`; -1 for none.
double run_centre(const png::Picture& p, int x, float top, float bottom, Rgba c, int tolerance) {
  double sum = 0, weight = 0;
  for (int y = static_cast<int>(top); y < static_cast<int>(bottom); ++y) {
    if (distance(at(p, x, y), c) < tolerance) {
      sum += y + 0.5, weight += 1;
    } else if (weight > 0) {
      break;
    }
  }
  return weight > 0 ? sum / weight : -1.0;
}

constexpr Rgba WELL = rgb(0x0D, 0x0E, 0x10);
constexpr double COMP_LO_DB = -60;  // the compressor graph's left edge

TEST(DynamicsHostGui, CompressorCurveMatchesTheNumpyModel) {
  PLENVOR_NEED_XVFB(server);
  const ImRect g = dyn::comp_layout(PANEL).graph;
  const Rgba accent = rgb(0xE3, 0xA5, 0x45);
  const struct {
    const char* options;
    const char* file;
    double ratio, knee;
  } cases[] = {
      {"", "compressor_editor.png", 3, 6},
      {"--param ratio=8 --param knee_db=0", "compressor_editor_hard.png", 8, 0},
  };
  const auto rows = golden_rows("compressor_panel_curve.csv");
  for (const auto& c : cases) {
    const png::Picture p = screenshot("compressor", c.options, c.file);
    ASSERT_EQ(p.width, 1040);
    EXPECT_GT(count_near(p, g, WELL, 0), 5000);
    size_t checked = 0;
    for (const auto& r : rows) {
      if (r[0] != -18 || r[1] != c.ratio || r[2] != c.knee || r[3] != 0 || checked == 3) continue;
      // The three first rows of each setting are -60, -18 and 0 dB in. -60 lies on the graph's
      // edge: it is read two pixels inside, where the curve still runs at a slope of 1 below the
      // knee, so the model there is its value at -60 plus the step in input.
      const int x = static_cast<int>(std::clamp(dyn::comp_point(g, static_cast<float>(r[4]), 0).x, g.Min.x + 2, g.Max.x - 2));
      const double in = COMP_LO_DB + (x + 0.5 - g.Min.x) / g.GetWidth() * 66;
      const double out = r[4] == -60 ? r[5] + (in - r[4]) : r[5];
      const double expected = g.Max.y - (out + 60) / 66 * g.GetHeight();
      EXPECT_NEAR(run_centre(p, x, g.Min.y + 1, g.Max.y - 1, accent, 60), expected, 1.0) << c.file << " in " << r[4];
      ++checked;
    }
    EXPECT_EQ(checked, 3u);
  }
}

TEST(DynamicsHostGui, EditorsShowWhatTheirPanelsFix) {
  PLENVOR_NEED_XVFB(server);
  // The limiter's ceiling line at -1 dB, 35/42 up its plot.
  {
    const png::Picture p = screenshot("limiter", "", "limiter_editor.png");
    const ImRect u = panels::fx::limiter_layout(PANEL).under;
    EXPECT_GT(count_near(p, u, WELL, 0), 2000);
    EXPECT_NEAR(run_centre(p, static_cast<int>(u.GetCenter().x), u.Min.y, u.Max.y, rgb(0xE3, 0xA5, 0x45), 50),
                u.Max.y - 35.0 / 42 * u.GetHeight(), 1.0);
  }
  // Three stage boxes at model 2, one at model 0: runs of the box fill down the stage area.
  for (const int model : {0, 2}) {
    const png::Picture p = screenshot("amp", "--param model=" + std::to_string(model), "amp_editor_" + std::to_string(model) + ".png");
    const ImRect a = panels::fx::amp_layout(PANEL).stages;
    const Rgba box = rgb(0x1A, 0x1D, 0x20);  // #131517 at 114 over the well
    int runs = 0;
    bool inside = false;
    for (int y = static_cast<int>(a.Min.y + 22); y < static_cast<int>(a.Max.y - 4); ++y) {
      const bool near = distance(at(p, static_cast<int>(a.Min.x + 10), y), box) <= 3;
      runs += near && !inside;
      inside = near;
    }
    EXPECT_EQ(runs, model + 1) << model;
  }
  // The multiband's three band colours, each in its own span of the plot.
  {
    const png::Picture p = screenshot("multiband", "", "multiband_editor.png");
    const ImRect t = panels::fx::multiband_layout(PANEL).top;
    const panels::kit::FreqAxis axis = panels::fx::multiband_axis(t);
    const float edges[] = {t.Min.x, axis.x_of(150), axis.x_of(3000), t.Max.x};
    const Rgba colours[] = {rgb(0xD4, 0x6A, 0x6A), rgb(0xE3, 0xA5, 0x45), rgb(0x4F, 0xB3, 0xC8)};
    for (int b = 0; b < 3; ++b)
      EXPECT_GT(count_near(p, ImRect(edges[b], t.Min.y, edges[b + 1], t.Max.y), colours[b], 20), 30) << b;
  }
  // The de-esser's tint right of the split line: #D98AC0 at 17 over the well.
  {
    const png::Picture p = screenshot("deesser", "", "deesser_editor.png");
    const ImRect s = dyn::deesser_layout(PANEL).spectrum;
    const float x = s.Min.x + s.GetWidth() * static_cast<float>(std::log(6000.0 / 200) / std::log(110.0));
    const Rgba tint = rgb(27, 22, 28);
    const float top = s.Min.y + 30, bottom = s.Min.y + 60;
    EXPECT_GT(count_near(p, ImRect(x + 65, top, x + 95, bottom), tint, 3), 300);
    EXPECT_EQ(count_near(p, ImRect(x - 95, top, x - 65, bottom), tint, 3), 0);
  }
  // The imager's sector edges lie on the 45-degree lines at width 1.
  {
    const png::Picture p = screenshot("imager", "", "imager_editor.png");
    const dyn::WidthPicture w = dyn::width_picture(dyn::imager_layout(PANEL));
    const Rgba accent = rgb(0x4F, 0xB3, 0xC8);
    for (const float side : {-1.0f, 1.0f}) {
      int on = 0;
      for (int k = 3; k <= 9; ++k) {
        const float d = w.radius * static_cast<float>(k) / 10 * std::numbers::sqrt2_v<float> / 2;
        int best = 255;
        for (int dy = -1; dy <= 1; ++dy)
          best = std::min(best, distance(at(p, static_cast<int>(w.centre.x + side * d), static_cast<int>(w.centre.y - d) + dy), accent));
        on += best < 60;
      }
      EXPECT_GE(on, 6) << side;
    }
  }
  // The chorus's two voices in #5B8DEF and #4FB3C8.
  {
    const png::Picture p = screenshot("chorus", "", "chorus_editor.png");
    const ImRect g = dyn::chorus_plot(PANEL);
    EXPECT_GT(count_near(p, g, rgb(0x5B, 0x8D, 0xEF), 6), 100);
    EXPECT_GT(count_near(p, g, rgb(0x4F, 0xB3, 0xC8), 6), 100);
  }
  // The transient shaper's hit picture and history.
  {
    const png::Picture p = screenshot("transient", "--param attack_db=6", "transient_editor.png");
    const dyn::TransientLayout l = dyn::transient_layout(PANEL);
    EXPECT_GT(count_near(p, l.hit, rgb(0x57, 0xB8, 0x94), 6), 100);
    EXPECT_GT(count_near(p, l.history, WELL, 0), 2000);
  }
}

std::string point(ImVec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// A press at `from`, two moves to `to` and the release, with Shift held throughout when `fine`.
std::string drag_script(ImVec2 from, ImVec2 to, bool fine = false) {
  const ImVec2 half((from.x + to.x) / 2, (from.y + to.y) / 2);
  std::string s = "move " + point(from) + "\nwait 0.3\n";
  if (fine) s += "key Shift_L down\nwait 0.1\n";
  s += "press left\nwait 0.1\nmove " + point(half) + "\nwait 0.1\nmove " + point(to) + "\nwait 0.2\nrelease left\n";
  if (fine) s += "wait 0.1\nkey Shift_L up\n";
  return s + "wait 0.3\n";
}

std::string click_script(ImVec2 at, int count = 1) {
  return "move " + point(at) + "\nwait 0.3\nclick left " + std::to_string(count) + "\nwait 0.3\n";
}

// What a drag of the named parameter of a plug-in settles on: rounded by its kind, clamped.
double quantised(const std::string& kind, const std::string& name, double raw) {
  const dsp::BuiltinInfo* row = dsp::builtin_info(kind);
  const dsp::ParamSpec* spec = nullptr;
  for (const dsp::ParamSpec& s : row->params)
    if (s.name == name) spec = &s;
  const panels::param::Binding b = panels::param::binding_of(spec);
  return std::clamp(panels::kit::quant(b.kind, raw), b.min, b.max);
}

TEST(DynamicsHostGui, ScriptedDragsAndClicksAreReadBack) {
  PLENVOR_NEED_XVFB(server);
  const dyn::CompLayout c = dyn::comp_layout(PANEL);
  const float per_x = c.graph.GetWidth() / 66, per_y = c.graph.GetHeight() / 66;
  const ImVec2 thr(dyn::comp_point(c.graph, -18, 0).x, c.graph.Min.y + 60);
  const ImVec2 knee = dyn::comp_point(c.graph, -21, -21);
  const ImVec2 ratio = dyn::comp_point(c.graph, 3, dyn::comp_transfer_db(3, -18, 3, 6, 0));
  const ImVec2 line(c.plot.GetCenter().x, dyn::comp_threshold_y(c.plot, -18));
  const ImRect u = panels::fx::limiter_layout(PANEL).under;
  const ImVec2 ceiling(u.GetCenter().x, panels::fx::limiter_ceiling_y(u, -1));
  const ImRect t = panels::fx::multiband_layout(PANEL).top;
  const panels::kit::FreqAxis axis = panels::fx::multiband_axis(t);
  const ImVec2 low_line(axis.x_of(150), t.Min.y + 60), low_thr(axis.x_of(60), panels::fx::multiband_level_y(t, -20));
  const ImRect s = dyn::deesser_layout(PANEL).spectrum;
  const ImVec2 split(s.Min.x + s.GetWidth() * static_cast<float>(std::log(30.0) / std::log(110.0)), s.GetCenter().y);
  const panels::fx::AmpLayout a = panels::fx::amp_layout(PANEL);
  const float cy = a.knobs.Min.y + 8 + a.knob / 2;
  const ImVec2 high_gain(a.knobs.Min.x + 12 + 230 * 5.0f / 6, cy + 2), cabinet(a.knobs.Min.x + 55, cy + 27);
  const ImRect row(c.knobs.Min.x, c.knobs.Min.y + 8, c.knobs.Max.x, c.knobs.Max.y);
  const ImVec2 ratio_knob = panels::param::knob_row_centres(row, 7, c.knob)[1];
  const auto rise = [&](float dy) { return 21 / std::clamp(7.0 - dy / per_y, 1.05, 21.0); };
  const struct {
    const char* kind;
    std::string options, script, param;
    double expected;
  } cases[] = {
      {"compressor", "", drag_script(thr, ImVec2(thr.x + 30, thr.y)), "threshold_db", -18 + 30 / per_x},
      {"compressor", "", drag_script(thr, ImVec2(thr.x + 30, thr.y), true), "threshold_db", -18 + 7.5 / per_x},
      {"compressor", "", drag_script(knee, ImVec2(knee.x - 12, knee.y)), "knee_db", 6 + 24 / per_x},
      {"compressor", "", drag_script(ratio, ImVec2(ratio.x, ratio.y - 20)), "ratio", rise(-20)},
      {"compressor", "", drag_script(ratio, ImVec2(ratio.x, ratio.y + 300)), "ratio", 20},
      {"compressor", "", drag_script(line, ImVec2(line.x, line.y - 25)), "threshold_db", -18 + 25 * 66 / c.plot.GetHeight()},
      {"compressor", "", drag_script(line, ImVec2(line.x, line.y - 25), true), "threshold_db",
       -18 + 6.25 * 66 / c.plot.GetHeight()},
      {"compressor", "--param ratio=8", click_script(ratio_knob, 2), "ratio", 3},
      {"limiter", "", drag_script(ceiling, ImVec2(ceiling.x, ceiling.y + 40)), "ceiling_db", -1 - 40 * 42 / u.GetHeight()},
      {"limiter", "", drag_script(ceiling, ImVec2(ceiling.x, ceiling.y - 60)), "ceiling_db", 0},
      {"multiband", "", drag_script(low_line, ImVec2(low_line.x + 40, low_line.y)), "low_freq",
       150 * std::pow(1500.0, 40 / t.GetWidth())},
      {"multiband", "", drag_script(low_thr, ImVec2(low_thr.x, low_thr.y + 30)), "low_threshold_db",
       -20 - 30 * 60 / (t.GetHeight() - 46)},
      {"deesser", "", drag_script(split, ImVec2(split.x + 50, split.y)), "freq",
       200 * std::pow(110.0, (split.x + 50 - s.Min.x) / s.GetWidth())},
      {"amp", "", click_script(high_gain), "model", 2},
      {"amp", "", click_script(cabinet), "cab", 0},
  };
  for (const auto& k : cases) {
    const std::string file = temp(std::string(k.kind) + "-" + k.param + ".txt");
    std::ofstream(file) << k.script;
    const Output o = gui(k.kind, k.options + " --input " + file + " --print-param " + k.param);
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_NEAR(printed(o, k.param), quantised(k.kind, k.param, k.expected), 1e-6) << k.kind << " " << k.param << "\n"
                                                                                 << k.script;
  }
}

}  // namespace
}  // namespace plenvor::test
