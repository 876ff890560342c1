/*
 * Draws the stereo imager's panel: a vectorscope on the left, the correlation, width and bass-mono
 * displays on the right, and three knobs below. imager_layout and width_picture compute the
 * geometry without painting, and the drawing helpers take their positions from it. Both framed
 * areas follow the same order: framed draws the well and pushes a clip, the content is painted,
 * then the caller pops the clip and draws the frame. The scope's smoothed peak lives in the view,
 * so its scaling carries over from one frame to the next.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/more/imager_params.h"
#include "dsp/param_ref.h"
#include "fx/dynamics/kit.h"
#include "fx/dynamics/panels.h"
#include "kit/fmt.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "kit/shapes.h"
#include "kit/trace.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::dynamics {

namespace {

consteval dsp::ParamRef imager(std::string_view name) {
  return dsp::param_ref(dsp::more::IMAGER_PARAMS, name);
}

using theme::rgb;
using widgets::Align;

// The imager's tap: audio rings of the two output channels; correlation and side-to-mid level.
constexpr size_t RING_LEFT = 0, RING_RIGHT = 1;
constexpr size_t METER_CORRELATION = 0, METER_SIDE = 1;
constexpr size_t SCOPE = 1536;
// Half the square root of 2, the sine and cosine of 45 degrees, which turns the left and right
// axes into diagonals.
constexpr float DIAG = 0.7071068f;
constexpr float PI = std::numbers::pi_v<float>;

constexpr theme::Rgba ACCENT = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba MONO = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba NEGATIVE = rgb(0xE0, 0x55, 0x45);
constexpr theme::Rgba POSITIVE = rgb(0x4C, 0xB8, 0x7C);
constexpr theme::Rgba VALUE = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba FAINT = rgb(0x1A, 0x1C, 0x20);
constexpr theme::Rgba STRIP = rgb(0x2A, 0x2E, 0x33);
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};
constexpr widgets::Anchor CENTRE{Align::Centre, Align::Centre};

void line(ImDrawList* p, ImVec2 a, ImVec2 b, theme::Rgba c, float w = 1) { p->AddLine(a, b, theme::to_im(c), w); }

// Takes the same centre and radius as scope_dots, so the guides and the samples share one
// coordinate system.
void scope_axes(ui::Ui& ui, ImVec2 c, float r) {
  ImDrawList* p = ui.painter;
  for (const float d : {r / 2, r}) {
    const ImVec2 diamond[] = {{c.x, c.y - d}, {c.x + d, c.y}, {c.x, c.y + d}, {c.x - d, c.y}};
    kit::stroke(p, diamond, 4, theme::to_im(colours::RULE), ImDrawFlags_Closed, 1);
  }
  line(p, ImVec2(c.x, c.y - r), ImVec2(c.x, c.y + r), colours::RULE);
  // Shortens the diagonal offsets so those lines are as long as the upright one: a radius of 100
  // gives about 70.7 along x and y.
  const float d = r * DIAG;
  line(p, ImVec2(c.x - r, c.y), ImVec2(c.x + r, c.y), FAINT);
  line(p, ImVec2(c.x - d, c.y - d), ImVec2(c.x + d, c.y + d), FAINT);
  line(p, ImVec2(c.x + d, c.y - d), ImVec2(c.x - d, c.y + d), FAINT);
  widgets::caps(ui.cx, p, ImVec2(c.x - d - 4, c.y - d - 6), CENTRE, "L", colours::LEGEND);
  widgets::caps(ui.cx, p, ImVec2(c.x + d + 4, c.y - d - 6), CENTRE, "R", colours::LEGEND);
  widgets::caps(ui.cx, p, ImVec2(c.x, c.y - r - 8), CENTRE, "MID", colours::CAPTION);
}

// The newest samples as dots, older ones fainter, in one mesh; eases the smoothed peak.
void scope_dots(ImDrawList* p, ImVec2 c, float r, const dsp::FxTap& tap, float& smoothed, theme::Rgba accent) {
  // The loops below index both vectors up to SCOPE, so they rely on read_hist returning that many
  // values.
  const std::vector<float> l = kit::read_hist(tap.ring(RING_LEFT), SCOPE);
  const std::vector<float> rr = kit::read_hist(tap.ring(RING_RIGHT), SCOPE);
  float peak = 0.0001f;
  for (size_t j = 0; j < SCOPE; ++j) peak = std::max({peak, std::fabs(l[j]), std::fabs(rr[j])});
  // A louder peak is taken at once, while a quieter one closes 5 percent of the gap per drawn
  // frame: from 1.0 toward 0.2 the first step gives 0.96. This keeps the picture from pumping.
  smoothed = peak > smoothed ? peak : smoothed + 0.05f * (peak - smoothed);
  // Equal channels at the smoothed peak reach 1.414 / 1.5, about 0.94 of the radius, so the dots
  // stay inside the guides. The floor of 0.001 limits how far near silence is magnified.
  const float k = r / (1.5f * std::max(smoothed, 0.001f));
  // A rectangle takes 6 indices and 4 vertices. The reservation must match the number of PrimRect
  // calls below, which write into it without growing it.
  p->PrimReserve(static_cast<int>(SCOPE) * 6, static_cast<int>(SCOPE) * 4);
  for (size_t j = 0; j < SCOPE; ++j) {
    // A positive left sample alone goes up and left, toward the L mark. Equal channels cancel in x
    // and form an upright line; opposite ones cancel in y and lie flat.
    const float x = c.x - (l[j] - rr[j]) * DIAG * k, y = c.y - (l[j] + rr[j]) * DIAG * k;
    // Index 0 is the oldest sample, so opacity climbs from 38 to 191 out of 255 toward the newest.
    const int a = std::min(static_cast<int>((0.15f + 0.6f * static_cast<float>(j) / SCOPE) * 255), 255);
    p->PrimRect(ImVec2(x - 0.8f, y - 0.8f), ImVec2(x + 0.8f, y + 0.8f), theme::to_im(opacity(accent, a)));
  }
}

void width_sector(ImDrawList* p, const WidthPicture& w, double width, theme::Rgba accent) {
  // Angles start at straight up and grow to the right; the cosine is subtracted because screen y
  // grows downward.
  const auto at = [&](float angle) {
    return ImVec2(w.centre.x + w.radius * std::sin(angle), w.centre.y - w.radius * std::cos(angle));
  };
  const auto arc = [&](float from, float to) {
    std::vector<ImVec2> pts;
    for (int i = 0; i <= 40; ++i) pts.push_back(at(from + (to - from) * static_cast<float>(i) / 40));
    return pts;
  };
  const std::vector<ImVec2> half = arc(-PI / 2, PI / 2);
  kit::stroke(p, half.data(), static_cast<int>(half.size()), theme::to_im(colours::RULE), 0, 1);
  // The two spokes at 45 degrees mark a width of 1, for which width_angle gives a quarter of pi.
  line(p, w.centre, at(-PI / 4), colours::RULE);
  line(p, w.centre, at(PI / 4), colours::RULE);
  const float a = width_angle(width);
  // Below 0.01 radians, a width of about 0.013, the sector would be a sliver, so an upright line
  // stands for mono.
  if (a > 0.01f) {
    // Starting at the centre makes a pie slice. width_angle stops at a quarter turn to each side,
    // so the shape is at most a half disc and stays convex, as the filled polygon call requires.
    std::vector<ImVec2> sector{w.centre};
    for (const ImVec2& v : arc(-a, a)) sector.push_back(v);
    p->AddConvexPolyFilled(sector.data(), static_cast<int>(sector.size()), theme::to_im(opacity(accent, 56)));
    kit::stroke(p, sector.data(), static_cast<int>(sector.size()), theme::to_im(accent), ImDrawFlags_Closed, 1.5f);
  } else {
    line(p, w.centre, at(0), accent, 2);
  }
}

void right_area(const Fx& fx, ui::Ui& ui, const ImagerLayout& l, const dsp::FxTap* tap, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  const ImRect& t = l.top;
  const bool reading = tap && fx.live;
  float corr = reading ? tap->meter(METER_CORRELATION) : 0.0f;
  if (std::isnan(corr) || corr == 0) corr = 0;  // no negative zero
  // The idle value of -120 lies below the -50 limit used further down, so without a reading the
  // width text falls back to the parameter.
  const float side = reading ? tap->meter(METER_SIDE) : -120.0f;
  widgets::caps(ui.cx, p, ImVec2(l.right.Min.x + 8, t.Min.y + 10), LEFT_CENTRE, "CORRELATION", colours::CAPTION);
  kit::bipolar_meter(p, ImRect(l.x0, t.Min.y + 24, l.x1, t.Min.y + 38), NEGATIVE, POSITIVE, corr);
  widgets::num(ui.cx, p, ImVec2(l.x0, t.Min.y + 46), LEFT_CENTRE, "-1", 8.5f, colours::CAPTION);
  widgets::num(ui.cx, p, ImVec2((l.x0 + l.x1) / 2, t.Min.y + 46), CENTRE, "0", 8.5f, colours::CAPTION);
  widgets::num(ui.cx, p, ImVec2(l.x1, t.Min.y + 46), RIGHT_CENTRE, "+1", 8.5f, colours::CAPTION);
  widgets::num(ui.cx, p, ImVec2(l.x1, t.Min.y + 10), RIGHT_CENTRE, fx.live ? kit::fixed(corr, 2, true) : "\xE2\x80\x94",
               10, corr < 0 ? NEGATIVE : VALUE);

  const double width = fx.host.model(imager("width"));
  widgets::caps(ui.cx, p, ImVec2(l.right.Min.x + 8, t.Min.y + 64), LEFT_CENTRE, "WIDTH", colours::CAPTION);
  // With a side level above -50 dB the measurement is shown, otherwise the setting: a width of
  // 1.25 reads as 125 %.
  const std::string readout = side > -50 ? "side " + kit::fixed(side, 1, true) + " dB vs mid"
                                         : kit::fixed(width * 100, 0) + " %";
  widgets::num(ui.cx, p, ImVec2(l.x1, t.Min.y + 64), RIGHT_CENTRE, readout, 9.5f, colours::LEGEND);
  width_sector(p, width_picture(l), width, accent);

  const double mono = fx.host.model(imager("mono_below"));
  p->AddRectFilled(ImVec2(l.x0, t.Max.y - 20), ImVec2(l.x1, t.Max.y - 12), theme::to_im(STRIP), 2);
  // Under 20 Hz counts as off, the same limit as in mono_below_text, so the strip and the knob
  // agree. Returning here is fine for the clip, which the caller pops.
  if (mono < 20) {
    widgets::caps(ui.cx, p, ImVec2(l.x0, t.Max.y - 27), LEFT_CENTRE, "BASS MONO OFF", colours::CAPTION);
    return;
  }
  // Logarithmic from 20 Hz at x0 to 20 kHz at x1, a ratio of 1000: 200 Hz fills a third of the
  // strip.
  const float xf = l.x0 + (l.x1 - l.x0) * static_cast<float>(std::log(std::max(mono, 1.0) / 20) / std::log(1000.0));
  p->AddRectFilled(ImVec2(l.x0, t.Max.y - 20), ImVec2(xf, t.Max.y - 12), theme::to_im(MONO), 2);
  widgets::caps(ui.cx, p, ImVec2(xf + 6, t.Max.y - 27), LEFT_CENTRE, "MONO BELOW " + upper(kit::fmt_hz(mono)), MONO);
}

// Leaves a clip rectangle pushed; the caller must pop it before drawing the frame or anything
// outside r.
void framed(ImDrawList* p, const ImRect& r) {
  kit::well(p, r);
  p->PushClipRect(kit::inset(r, 1).Min, kit::inset(r, 1).Max, true);
}

}  // namespace

ImagerLayout imager_layout(const ImRect& rect) {
  const FrameRects f = frame_rects(rect, 1);
  const ImRect& t = f.top;
  ImagerLayout l;
  l.top = t;
  l.knobs = f.knobs;
  l.knob = f.knob;
  // Square while the height allows, but at most half the width: a top area of 600 by 250 gives a
  // scope 250 wide, one of 400 by 250 gives 200.
  l.scope = ImRect(t.Min.x, t.Min.y, t.Min.x + std::min(t.GetHeight(), 0.5f * t.GetWidth()), t.Max.y);
  l.right = ImRect(l.scope.Max.x + 8, t.Min.y, t.Max.x, t.Max.y);
  l.x0 = l.right.Min.x + 14;
  l.x1 = t.Max.x - 14;
  return l;
}

// The base sits 30 above the bottom, but no higher than 104 below the top, which leaves at least
// 24 for the radius under the width caption. The radius is also held to half the span from x0 to
// x1, and the floor of 10 takes over when that span is very narrow.
WidthPicture width_picture(const ImagerLayout& l) {
  const ImRect& t = l.top;
  const float by = std::max(t.Max.y - 30, t.Min.y + 104);
  const float radius = std::max(std::min(by - (t.Min.y + 64) - 16, (l.x1 - l.x0) / 2), 10.0f);
  return {ImVec2((l.x0 + l.x1) / 2, by), radius};
}

// Width 0 gives 0, 1 gives 45 degrees and 2 gives 90 degrees to each side; values outside 0 to 2
// are clamped.
float width_angle(double width) { return PI / 2 * static_cast<float>(std::clamp(width / 2, 0.0, 1.0)); }

std::string mono_below_text(double hz) { return hz < 20 ? "off" : kit::fmt_hz(hz); }

void imager_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view) {
  const FrameRects f = frame(ui, rect, 1);
  const ImagerLayout l = imager_layout(rect);
  const theme::Rgba accent = accent_of(snapshot, ACCENT);
  const dsp::FxTap* tap = view.tap.get();
  ImDrawList* p = ui.painter;

  framed(p, l.scope);
  const ImVec2 c = l.scope.GetCenter();
  // The 16 pixels left around the radius hold the L, R and MID marks, which lie outside the
  // guides.
  const float r = std::min(l.scope.GetWidth(), l.scope.GetHeight()) / 2 - 16;
  scope_axes(ui, c, r);
  if (fx.live && tap && tap->rings().size() > RING_RIGHT) scope_dots(p, c, r, *tap, view.scope_peak, accent);
  widgets::caps(ui.cx, p, ImVec2(l.top.Min.x + 8, l.top.Min.y + 10), LEFT_CENTRE, "VECTORSCOPE", colours::CAPTION);
  p->PopClipRect();
  kit::well_frame(p, l.scope);

  framed(p, l.right);
  right_area(fx, ui, l, tap, accent);
  p->PopClipRect();
  kit::well_frame(p, l.right);

  // Three equal cells are centred in the well. A 44-pixel knob gives cells of 104 when the well is
  // at least 312 wide, placing the knobs at mid - 104, mid and mid + 104.
  const float cell = std::min(f.knobs.GetWidth() / 3, f.knob + 60), mid = f.knobs.GetCenter().x;
  const float y = f.knobs.Min.y + 8 + f.knob / 2 + 2;
  const auto x = [&](int i) { return mid - 1.5f * cell + cell * (static_cast<float>(i) + 0.5f); };
  param::knob_fmt(fx.host, ui, imager("width"), "WIDTH", accent, {}, x(0), y, f.knob);
  param::knob_fmt(fx.host, ui, imager("mono_below"), "MONO BELOW", MONO, mono_below_text, x(1), y, f.knob);
  param::knob_fmt(fx.host, ui, imager("output_db"), "OUTPUT", accent, {}, x(2), y, f.knob);
}

}  // namespace plenvor::panels::fx::dynamics
