/*
 * Draws the delay time of the chorus's two voices over two modulation cycles, with a dot on each
 * curve at the current phase. The host's depth and delay choose a millisecond axis, and one scale
 * built from it places the ticks, curves and dots, so they stay aligned. The tap supplies only the
 * phase; the curves come from the parameters alone. The knob row below edits those parameters.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dsp/more/chorus_params.h"
#include "dsp/param_ref.h"
#include "fx/dynamics/kit.h"
#include "fx/dynamics/panels.h"
#include "kit/fmt.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::dynamics {

namespace {

consteval dsp::ParamRef chorus(std::string_view name) {
  return dsp::param_ref(dsp::more::CHORUS_PARAMS, name);
}

using theme::rgb;
using widgets::Align;

// The chorus's tap: the left voice's modulation phase in cycles.
constexpr size_t METER_PHASE = 0;
constexpr double TAU = 2 * std::numbers::pi;

constexpr theme::Rgba ACCENT = rgb(0x5B, 0x8D, 0xEF);
constexpr theme::Rgba RIGHT = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba GRID = rgb(0x1A, 0x1C, 0x20);
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};

constexpr std::array<std::pair<dsp::ParamRef, std::string_view>, 5> KNOBS{{
    {chorus("rate_hz"), "RATE"},
    {chorus("depth_ms"), "DEPTH"},
    {chorus("delay_ms"), "DELAY"},
    {chorus("feedback"), "FEEDBACK"},
    {chorus("mix"), "MIX"},
}};

// Maps milliseconds to a height in the plot. Values beyond the axis are held at its edge, so a
// curve cannot leave the plot.
struct Scale {
  ImRect g;
  ChorusAxis axis;
  float y(double v) const {
    const double f = std::clamp((v - axis.lo) / (axis.hi - axis.lo), 0.0, 1.0);
    return g.Max.y - static_cast<float>(f) * g.GetHeight();
  }
};

void ticks(ui::Ui& ui, const ImRect& t, const Scale& s) {
  for (double v = s.axis.lo; v <= s.axis.hi + 0.01; v += s.axis.step) {
    // A whole number plus a half centres the one-point line on a pixel row, which keeps it sharp.
    const float y = std::round(s.y(v)) + 0.5f;
    kit::line(ui.painter, ImVec2(t.Min.x, y), ImVec2(t.Max.x, y), theme::to_im(GRID));
    widgets::num(ui.cx, ui.painter, ImVec2(t.Min.x + 6, y - 6.5f), LEFT_CENTRE,
                 kit::fixed(v, s.axis.step < 1 ? 1 : 0) + " ms", 8.5f, colours::CAPTION);
  }
}

// Samples both voices about every two points of width. The right voice runs a quarter cycle ahead
// of the left, and u from 0 to 1 covers two cycles.
void curves(ui::Ui& ui, const Scale& s, double delay, double depth, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  const ImRect& g = s.g;
  const float yc = s.y(delay);
  const ImVec2 centre_line[] = {{g.Min.x, yc}, {g.Max.x, yc}};
  kit::dashed(p, centre_line, 1, colours::CAPTION, 4, 3);
  const int n = std::max(static_cast<int>(g.GetWidth() * 0.5f), 1);
  std::vector<ImVec2> voices[2], centre;
  for (int i = 0; i <= n; ++i) {
    const double u = static_cast<double>(i) / n;
    const float x = g.Min.x + static_cast<float>(u) * g.GetWidth();
    centre.emplace_back(x, yc);
    // A delay is drawn no shorter than 0.5 ms: with a delay of 2 and a depth of 5 the trough would
    // be -3 ms and is shown at 0.5.
    for (int v = 0; v < 2; ++v)
      voices[v].emplace_back(x, s.y(std::max(delay + depth * std::sin(TAU * (2 * u + 0.25 * v)), 0.5)));
  }
  // Both fills go down before the lines, and the left voice is stroked last so that it stays on
  // top where they cross.
  kit::fill_between(p, voices[0], centre, opacity(accent, 30));
  kit::fill_between(p, voices[1], centre, opacity(RIGHT, 20));
  kit::stroke(p, voices[1].data(), static_cast<int>(voices[1].size()), theme::to_im(RIGHT), 0, 1.5f);
  kit::stroke(p, voices[0].data(), static_cast<int>(voices[0].size()), theme::to_im(accent), 0, 2);
}

// Must use the same formula and 0.5 ms floor as the curves, or the dots would drift off them.
void dots(ui::Ui& ui, const Scale& s, double phase, double delay, double depth, theme::Rgba accent) {
  // Wraps the phase into one cycle, also when it is negative: -0.25 becomes 0.75.
  double f = phase - std::trunc(phase);
  if (f < 0) f += 1;
  // One cycle is half the plot, so the dots sweep the left half. A phase of 2.25 wraps to 0.25 and
  // lands at 0.125 of the width, where the curve is also at a quarter cycle.
  const float x = s.g.Min.x + 0.5f * static_cast<float>(f) * s.g.GetWidth();
  const theme::Rgba colours_of[] = {accent, RIGHT};
  for (int v = 0; v < 2; ++v) {
    const ImVec2 at(x, s.y(std::max(delay + depth * std::sin(TAU * (phase + 0.25 * v)), 0.5)));
    ui.painter->AddCircleFilled(at, 4.5f, theme::to_im(colours::DOT_CENTRE));
    ui.painter->AddCircle(at, 4.5f, theme::to_im(colours_of[v]), 0, 2);
  }
}

}  // namespace

// The axis spans the sweep plus a margin of at least 1 ms per side, and the step is chosen to keep
// that span within about nine steps. Depth 5 and delay 15 give a margin of 1.75 and a span of
// 13.5, so the step is 2.
ChorusAxis chorus_axis(double depth, double delay) {
  const double m = std::max(0.35 * depth, 1.0), w = 2 * (m + depth);
  double step = 10;
  if (2 * w <= 9)
    step = 0.5;
  else if (w <= 9)
    step = 1;
  else if (w / 2 <= 9)
    step = 2;
  else if (w / 5 <= 9)
    step = 5;
  // The ends are rounded outward to whole steps, with the low end not below 0: in that example
  // 8.25 becomes 8 and 21.75 becomes 22.
  return {step, std::floor(std::max(delay - depth - m, 0.0) / step) * step,
          std::ceil((delay + depth + m) / step) * step};
}

// The pitch swing follows from the steepest change of the delay, 2 pi * rate * depth in seconds.
// At 1 Hz and 2 ms that is 0.0126, or about 21.6 cents.
std::string chorus_header(double rate_hz, double depth_ms, double feedback) {
  // The factor 0.001 turns the depth from milliseconds into seconds, so the product is a plain
  // ratio.
  const double cents = 1200 * std::log2(1 + TAU * rate_hz * depth_ms * 0.001);
  std::string out = kit::fixed(1 / std::max(rate_hz, 0.01), 2) + " s per cycle   \xC2\xB1" + kit::fixed(cents, 0) +
                    " cents";
  if (feedback > 0.01) out += "   feedback on";
  return out;
}

ImRect chorus_plot(const ImRect& rect) {
  const ImRect& t = frame_rects(rect, 1).top;
  return ImRect(t.Min.x + 52, t.Min.y + 34, t.Max.x - 12, t.Max.y - 14);
}

void chorus_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                  const dsp::FxTap* tap) {
  const FrameRects f = frame(ui, rect, 1);
  const ImRect& t = f.top;
  const theme::Rgba accent = accent_of(snapshot, ACCENT);
  const double rate = fx.host.model(chorus("rate_hz")), depth = fx.host.model(chorus("depth_ms"));
  const double delay = fx.host.model(chorus("delay_ms")), feedback = fx.host.model(chorus("feedback"));
  ImDrawList* p = ui.painter;

  kit::well(p, t);
  p->PushClipRect(kit::inset(t, 1).Min, kit::inset(t, 1).Max, true);
  kit::line(p, ImVec2(t.Min.x, t.Min.y + 20.5f), ImVec2(t.Max.x, t.Min.y + 20.5f), theme::to_im(colours::RULE));
  const Scale s{chorus_plot(rect), chorus_axis(depth, delay)};
  ticks(ui, t, s);
  curves(ui, s, delay, depth, accent);
  const float phase = fx.live && tap ? tap->meter(METER_PHASE) : 0.0f;
  // An infinite or undefined phase would give the dots no valid position, so it counts as 0.
  dots(ui, s, std::isfinite(phase) ? phase : 0.0, delay, depth, accent);
  const Item items[] = {{"LEFT", accent}, {"RIGHT", RIGHT}};
  head(ui, t, "DELAY TIME", items, chorus_header(rate, depth, feedback), colours::LEGEND);
  p->PopClipRect();
  kit::well_frame(p, t);

  const ImRect row(f.knobs.Min.x, f.knobs.Min.y + 8, f.knobs.Max.x, f.knobs.Max.y);
  param::knob_row(fx.host, ui, row, KNOBS, accent, f.knob);
}

}  // namespace plenvor::panels::fx::dynamics
