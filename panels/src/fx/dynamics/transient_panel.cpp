/*
 * Draws the transient shaper's editor body for one frame: a modelled hit beside the recent
 * history, over two knobs. The hit is computed from the attack and sustain values alone, so it
 * follows the knobs without any sound. The history reads the tap's rings and splits into a gain
 * strip above and levels below; without a tap its captions and gain scale remain. Both pictures
 * paint a well, clip to it, draw their contents and caption row, then lift the clip before
 * painting the frame.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/more/transient_params.h"
#include "dsp/param_ref.h"
#include "fx/dynamics/hist.h"
#include "fx/dynamics/kit.h"
#include "fx/dynamics/panels.h"
#include "kit/fmt.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "kit/trace.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::dynamics {

namespace {

consteval dsp::ParamRef transient(std::string_view name) {
  return dsp::param_ref(dsp::more::TRANSIENT_PARAMS, name);
}

using theme::rgb;
using widgets::Align;

// The transient shaper's tap.
constexpr size_t RING_INPUT = 0, RING_OUTPUT = 1, RING_GAIN = 2;
constexpr size_t METER_GAIN = 0;
// How many values the history spans. Positions divide by one less, so that value 239 falls on the
// right edge.
constexpr size_t HISTORY = 240;

constexpr theme::Rgba ACCENT = rgb(0x57, 0xB8, 0x94);
constexpr theme::Rgba INPUT = rgb(0x6F, 0x78, 0x86);
constexpr theme::Rgba GAIN = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba CENTRE_LINE = rgb(0x3A, 0x3E, 0x45);
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};

void rule(ImDrawList* p, const ImRect& r, float y, theme::Rgba c) {
  kit::line(p, ImVec2(r.Min.x, y), ImVec2(r.Max.x, y), theme::to_im(c));
}

void hit_picture(ui::Ui& ui, const TransientLayout& l, double attack_db, double sustain_db, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  const ImRect& box = l.hit;
  const ImRect& t = l.top;
  kit::well(p, box);
  p->PushClipRect(kit::inset(box, 1).Min, kit::inset(box, 1).Max, true);
  const HitCurves hit = hit_curves(l.plot_width, attack_db, sustain_db);
  const float top = t.Min.y + 28, bottom = t.Max.y - 18;
  // Turns curve values of 0 to 1 into screen points: 0 lies on `bottom`, 18 points above the
  // picture's edge to leave room for the captions, and 1 on `top`.
  const auto points = [&](const std::vector<float>& values) {
    std::vector<ImVec2> out;
    for (size_t i = 0; i < values.size(); ++i)
      out.emplace_back(l.plot_left + hit.u[i] * l.plot_width, bottom - values[i] * (bottom - top));
    return out;
  };
  rule(p, box, t.Min.y + 20.5f, colours::RULE);
  // The model's time is 0.3 * u * u seconds, so 0.03 s gives u = sqrt(0.1), about 0.32 of the
  // width. Change it together with the times in `hit_curves`.
  const float xd = l.plot_left + l.plot_width * std::sqrt(0.1f);  // where the hit is 30 ms old
  p->AddRectFilled(ImVec2(box.Min.x, t.Min.y + 21), ImVec2(xd, t.Max.y), theme::to_im(opacity(accent, 10)));
  p->AddLine(ImVec2(xd, t.Min.y + 20), ImVec2(xd, t.Max.y), theme::to_im(colours::RULE), 1);
  widgets::caps(ui.cx, p, ImVec2(xd - 6, t.Max.y - 9), RIGHT_CENTRE, "ATTACK", colours::CAPTION);
  widgets::caps(ui.cx, p, ImVec2(xd + 6, t.Max.y - 9), LEFT_CENTRE, "SUSTAIN", colours::CAPTION);
  const std::vector<ImVec2> plain = points(hit.plain), shaped = points(hit.shaped);
  kit::fill_grad(p, plain, opacity(INPUT, 56), opacity(INPUT, 12), bottom);
  kit::stroke(p, plain.data(), static_cast<int>(plain.size()), theme::to_im(opacity(INPUT, 204)), 0, 1);
  kit::fill_grad(p, shaped, opacity(accent, 51), opacity(accent, 7), bottom);
  kit::stroke(p, shaped.data(), static_cast<int>(shaped.size()), theme::to_im(accent), 0, 2);
  const Item legend[] = {{"IN", INPUT}, {"OUT", accent}};
  head_key(ui, box, "ONE HIT", "HIT", legend);
  p->PopClipRect();
  kit::well_frame(p, box);
}

// Draws the scale first and the curve only when the tap has a gain ring, so the strip is never
// blank.
void gain_strip(ui::Ui& ui, const TransientLayout& l, const dsp::FxTap* tap) {
  ImDrawList* p = ui.painter;
  const ImRect& h = l.history;
  // k is points per dB, chosen so that 12 dB stops 4 points short of the strip's edge: a strip 80
  // high gives (40 - 4) / 12 = 3.
  const float y0 = l.strip_top, y1 = l.strip_bottom, m = (y0 + y1) / 2, k = ((y1 - y0) / 2 - 4) / 12;
  rule(p, h, y1 + 0.5f, colours::RULE);
  rule(p, h, m, CENTRE_LINE);
  widgets::num(ui.cx, p, ImVec2(h.Max.x - 5, m - 12 * k + 6), RIGHT_CENTRE, "+12", 8, colours::CAPTION);
  widgets::num(ui.cx, p, ImVec2(h.Max.x - 5, m + 12 * k - 6), RIGHT_CENTRE, "-12", 8, colours::CAPTION);
  if (!tap || tap->rings().size() <= RING_GAIN) return;
  const std::vector<float> gains = kit::read_hist(tap->ring(RING_GAIN), HISTORY);
  std::vector<ImVec2> curve, centre;
  for (size_t i = 0; i < gains.size(); ++i) {
    const float x = h.Min.x + h.GetWidth() * static_cast<float>(i) / (HISTORY - 1);
    // NaN is tested first because a clamp would pass it on. Such a value is drawn as 0 dB, on the
    // centre line.
    const float v = std::isnan(gains[i]) ? 0.0f : std::clamp(gains[i], -12.0f, 12.0f);
    curve.emplace_back(x, m - v * k);
    centre.emplace_back(x, m);
  }
  kit::fill_between(p, curve, centre, opacity(GAIN, 76));
  kit::stroke(p, curve.data(), static_cast<int>(curve.size()), theme::to_im(GAIN), 0, 1.3f);
}

void history(ui::Ui& ui, const TransientLayout& l, const dsp::FxTap* tap, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  const ImRect& h = l.history;
  kit::well(p, h);
  p->PushClipRect(kit::inset(h, 1).Min, kit::inset(h, 1).Max, true);
  rule(p, h, l.top.Min.y + 20.5f, colours::RULE);
  if (tap) {
    // The levels take the space below the gain strip, down to the picture's bottom.
    const Hist hist{*tap, ImRect(h.Min.x, l.strip_bottom, h.Max.x, l.top.Max.y), HISTORY, -60, 6};
    hist.grid(ui);
    // Input goes first so that the output is painted over it.
    hist.level(ui, RING_INPUT, INPUT, 0.28f, 0.7f);
    hist.level(ui, RING_OUTPUT, accent, 0, 1.0f);
  }
  gain_strip(ui, l, tap);
  const float gain = tap ? tap->meter(METER_GAIN) : 0.0f;
  widgets::num(ui.cx, p, ImVec2(h.Min.x + 8, l.strip_top + 10), LEFT_CENTRE, "GAIN " + kit::show(kit::Fmt::Db, gain),
               9.5f, GAIN);
  const Item legend[] = {{"IN", INPUT}, {"OUT", accent}, {"GAIN", GAIN}};
  head_key(ui, h, "LEVEL \xC2\xB7 GAIN APPLIED", "LEVEL", legend);
  p->PopClipRect();
  kit::well_frame(p, h);
}

}  // namespace

TransientLayout transient_layout(const ImRect& rect) {
  const FrameRects f = frame_rects(rect, 1);
  const ImRect& t = f.top;
  TransientLayout l;
  l.top = t;
  l.knobs = f.knobs;
  l.knob = f.knob;
  // The hit takes 42% of the width but at least 150 points: 210 of 500, and 150 of 300 where 42%
  // would be 126. The history gets the rest after a gap of 8.
  l.hit = ImRect(t.Min.x, t.Min.y, t.Min.x + std::max(0.42f * t.GetWidth(), 150.0f), t.Max.y);
  l.history = ImRect(l.hit.Max.x + 8, t.Min.y, t.Max.x, t.Max.y);
  l.plot_left = t.Min.x + 12;
  l.plot_width = l.hit.Max.x - 12 - l.plot_left;
  l.strip_top = t.Min.y + 21;
  // About a quarter of the height below the title, held between 40 and 110 points: 200 points give
  // a strip of 52.
  l.strip_bottom = l.strip_top + std::clamp(0.26f * (t.Max.y - l.strip_top), 40.0f, 110.0f);
  return l;
}

HitCurves hit_curves(float width, double attack_db, double sustain_db) {
  // At least one step, so that a picture narrower than 1.5 points still has two ends.
  const int n = std::max(static_cast<int>(std::floor(std::max(width, 0.0f) / 1.5f)), 1);
  // Both curves are divided by the same scale, which grows with a positive attack. Raising attack
  // therefore shrinks the plain curve instead of pushing the shaped peak out of the picture: at +6
  // dB the plain curve is drawn at about half height. A negative attack leaves the scale alone.
  const double scale = 0.8 * 1.12 * std::pow(10.0, std::max(attack_db, 0.0) / 20);
  HitCurves c;
  for (int i = 0; i <= n; ++i) {
    // Squaring u gives the start of the hit more room: the left half of the width covers only the
    // first 75 of 300 ms.
    const double u = static_cast<double>(i) / n, tau = 0.3 * u * u;
    // The hit rises with a time constant of 4 ms and falls as a mix of a fast part of 18 ms and a
    // slow tail of 160 ms.
    const double e = (1 - std::exp(-tau / 0.004)) * (0.62 * std::exp(-tau / 0.018) + 0.38 * std::exp(-tau / 0.16));
    // The attack share fades from 1 to 0 over the first 30 ms, then the sustain share grows from 0
    // to 1 by 80 ms. At 15 ms half the attack gain applies, at 55 ms half the sustain gain, and at
    // 30 ms neither, so the curves meet there.
    const double a = std::clamp(1 - tau / 0.03, 0.0, 1.0), s = std::clamp((tau - 0.03) / 0.05, 0.0, 1.0);
    const double g = std::pow(10.0, (a * attack_db + s * sustain_db) / 20);
    c.u.push_back(static_cast<float>(u));
    c.plain.push_back(static_cast<float>(std::clamp(e / scale, 0.0, 1.0)));
    c.shaped.push_back(static_cast<float>(std::clamp(e * g / scale, 0.0, 1.0)));
  }
  return c;
}

void transient_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                     const dsp::FxTap* tap) {
  const FrameRects f = frame(ui, rect, 1);
  const TransientLayout l = transient_layout(rect);
  const theme::Rgba accent = accent_of(snapshot, ACCENT);
  hit_picture(ui, l, fx.host.model(transient("attack_db")), fx.host.model(transient("sustain_db")), accent);
  history(ui, l, tap, accent);
  // The knob centres lie c apart around the middle: knob size plus 90 where there is room, so 134
  // for a knob of 44, else half the well's width.
  const float c = std::min(f.knobs.GetWidth() / 2, f.knob + 90), mid = f.knobs.GetCenter().x;
  const float y = f.knobs.Min.y + 8 + f.knob / 2 + 2;
  param::knob_fmt(fx.host, ui, transient("attack_db"), "ATTACK", accent, {}, mid - c / 2, y, f.knob);
  param::knob_fmt(fx.host, ui, transient("sustain_db"), "SUSTAIN", accent, {}, mid + c / 2, y, f.knob);
}

}  // namespace plenvor::panels::fx::dynamics
