/*
 * Draws the synth's editor body for one frame: three wells side by side over a row of knobs. The
 * panel function works out the layout, then paints a well per column, clips to it, runs that
 * column's drawing function and paints the frame last. Parameter values are read from the host
 * while drawing, and edits go back through it from the wave selector, the filter handle and the
 * knobs. The tap may be null; it only adds the live parts, which are the output trace, the voice
 * count and the envelope level. The filter's curve, handle and drags share one scale, so a change
 * to that scale moves them together.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dsp/param_ref.h"
#include "dsp/synth/synth_params.h"
#include "fx/dynamics/filters_db.h"
#include "fx/dynamics/kit.h"
#include "fx/dynamics/panels.h"
#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/freq_axis.h"
#include "kit/grids.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::dynamics {

namespace {

// Runs at compile time, so looking a parameter up by name costs nothing while drawing.
consteval dsp::ParamRef synth(std::string_view name) {
  return dsp::param_ref(dsp::synth::SYNTH_PARAMS, name);
}

using theme::rgb;
using widgets::Align;

// The synth's tap: sounding voices, the highest envelope level; ring 0 its left output.
constexpr size_t METER_VOICES = 0, METER_LEVEL = 1;
// The latest start of a trace is 1023 and it reads 960 values, up to index 1982, so SCOPE_SEARCH +
// SCOPE_POINTS must not exceed SCOPE_VALUES.
constexpr size_t SCOPE_VALUES = 2048, SCOPE_SEARCH = 1024, SCOPE_POINTS = 960;
// The ends of the filter column's axis; the grid, the curve, the handle and the drag all take them
// from here.
constexpr double LO_HZ = 30, HI_HZ = 20000;
constexpr double TAU = 2 * std::numbers::pi;

constexpr theme::Rgba ACCENT = rgb(0xD4, 0x6A, 0x6A);
constexpr theme::Rgba CURVE = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba ZERO_LINE = rgb(0x3A, 0x3E, 0x45);
constexpr theme::Rgba READOUT = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba TRACK = rgb(0x2A, 0x2E, 0x33);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};
constexpr widgets::Anchor CENTRE{Align::Centre, Align::Centre};

// The wave has no knob: the selector under the scope sets it. Cutoff and resonance can also be
// dragged on the filter picture.
constexpr std::array<std::pair<dsp::ParamRef, std::string_view>, 7> KNOBS{{
    {synth("attack_ms"), "ATTACK"},
    {synth("decay_ms"), "DECAY"},
    {synth("sustain"), "SUSTAIN"},
    {synth("release_ms"), "RELEASE"},
    {synth("cutoff"), "CUTOFF"},
    {synth("resonance"), "RESONANCE"},
    {synth("gain_db"), "LEVEL"},
}};
// The index is the value of the wave parameter and the case number in `synth_wave`, so both lists
// must keep this order.
constexpr std::string_view LONG_WAVES[] = {"Saw", "Square", "Sine", "Triangle"};
constexpr std::string_view SHORT_WAVES[] = {"Saw", "Sq", "Sin", "Tri"};

void poly(ImDrawList* p, const std::vector<ImVec2>& pts, theme::Rgba c, float w) {
  kit::stroke(p, pts.data(), static_cast<int>(pts.size()), theme::to_im(c), 0, w);
}

// The 26 points above hold the caption row. The 34 below hold the wave selector, which starts 28
// above the column's bottom and so leaves a gap of 6.
ImRect scope_box(const ImRect& col) { return ImRect(col.Min.x + 10, col.Min.y + 26, col.Max.x - 10, col.Max.y - 34); }

}  // namespace

// Scales by the loudest of all the values read, not just of those drawn, so a peak outside the
// drawn stretch leaves the trace smaller than full height.
std::vector<ImVec2> synth_scope(const dsp::FxTap& tap, const ImRect& s) {
  std::array<float, SCOPE_VALUES> v{};
  tap.ring(0).latest(v);
  float peak = 0;
  for (const float x : v) peak = std::max(peak, std::fabs(x));
  // Leaving here also keeps the division by the peak below away from zero.
  if (!(peak > 0.0001f)) return {};
  size_t start = 0;
  // Starting at a rising crossing keeps a steady tone from jumping sideways between frames. The
  // last test reads v[1024], still inside the array.
  for (size_t i = 0; i < SCOPE_SEARCH; ++i)
    if (v[i] <= 0 && v[i + 1] > 0) {
      start = i;
      break;
    }
  const float cy = s.GetCenter().y;
  std::vector<ImVec2> out;
  out.reserve(SCOPE_POINTS);
  // Screen y grows downwards, hence the subtraction. A value at the peak lies 0.42 of the height
  // from the centre, which leaves 8% free at either edge.
  for (size_t j = 0; j < SCOPE_POINTS; ++j)
    out.emplace_back(s.Min.x + static_cast<float>(j) / (SCOPE_POINTS - 1) * s.GetWidth(),
                     cy - 0.42f * s.GetHeight() * v[start + j] / peak);
  return out;
}

namespace {

// Shows the live trace over a faint ideal wave while a voice sounds, and otherwise the ideal wave
// alone, stronger and filled to the centre line.
void oscillator(const Fx& fx, ui::Ui& ui, const ImRect& col, float cw, const dsp::FxTap* tap, theme::Rgba a) {
  ImDrawList* p = ui.painter;
  const double wave = fx.host.model(synth("wave"));
  const ImRect s = scope_box(col);
  const float cy = s.GetCenter().y;
  p->AddLine(ImVec2(col.Min.x, cy), ImVec2(col.Max.x, cy), theme::to_im(colours::RULE), 1);
  // The parameter is a double, so it is rounded to a case number: 1.6 selects 2, the sine. The
  // clamp keeps the result within the four waves.
  const std::vector<ImVec2> ideal =
      synth_wave(s, static_cast<int>(std::clamp(kit::round_half_away(wave), 0.0, 3.0)));
  const float voices = tap ? tap->meter(METER_VOICES) : 0.0f;
  // The trace can be empty even while a voice sounds, when the output is still silent. The picture
  // and the caption therefore both test the trace, not the voice count.
  const std::vector<ImVec2> trace = fx.live && tap && voices > 0.5f ? synth_scope(*tap, s) : std::vector<ImVec2>();
  if (!trace.empty()) {
    poly(p, ideal, opacity(a, 76), 1);
    poly(p, trace, theme::toward(a, WHITE, 0.2f), 1.5f);
  } else {
    // The fill runs between two lines with the same x positions, so the centre line repeats those
    // of the wave.
    std::vector<ImVec2> centre;
    for (const ImVec2& q : ideal) centre.emplace_back(q.x, cy);
    kit::fill_between(p, ideal, centre, opacity(a, 35));
    poly(p, ideal, a, 2);
  }
  const ImRect cap = widgets::caps(ui.cx, p, ImVec2(col.Min.x + 8, col.Min.y + 10), LEFT_CENTRE,
                                   trace.empty() ? "OSCILLATOR" : "OSC \xC2\xB7 LIVE", colours::CAPTION);
  const std::string readout = kit::fixed(voices, 0) + " / 16 voices";
  // The voice count is left out when it would come closer than 14 points to the caption.
  if (cap.Max.x + 14 + text_w(ui.cx, readout, theme::Family::Monospace, 9, 0).first <= col.Max.x - 8)
    widgets::num(ui.cx, p, ImVec2(col.Max.x - 8, col.Min.y + 10), RIGHT_CENTRE, readout, 9,
                 voices > 0.5f ? READOUT : colours::CAPTION);
  const ImRect seg(col.Min.x + 8, col.Max.y - 28, col.Max.x - 8, col.Max.y - 8);
  // Negative values are raised to zero first, because converting a negative double to an unsigned
  // type is undefined.
  const auto selected = static_cast<size_t>(std::max(kit::round_half_away(wave), 0.0));
  if (const auto pick = kit::segmented(ui, seg, ui.make_id("seg", "plugin", "wave"),
                                       cw > 230 ? std::span(LONG_WAVES) : std::span(SHORT_WAVES), selected, a))
    fx.host.send(synth("wave"), static_cast<double>(*pick), std::nullopt);
}

// Draws the curve from `synth_envelope` and places the stage letters and dividers over it on a
// time axis of its own.
void envelope(const Fx& fx, ui::Ui& ui, const ImRect& col, const dsp::FxTap* tap, theme::Rgba a) {
  ImDrawList* p = ui.painter;
  const double at = fx.host.model(synth("attack_ms")), d = fx.host.model(synth("decay_ms"));
  const double s = fx.host.model(synth("sustain")), r = fx.host.model(synth("release_ms"));
  const ImRect e(col.Min.x + 12, col.Min.y + 28, col.Max.x - 12, col.Max.y - 20);
  // This must stay the same formula as in `synth_envelope`, or the letters and dividers drift away
  // from the corners of the curve.
  const double h = std::max(at + d + r, 200.0) / 4, total = at + d + h + r;
  const auto x = [&](double t) { return e.Min.x + e.GetWidth() * static_cast<float>(t / total); };
  const std::vector<ImVec2> pts = synth_envelope(e, at, d, s, r);
  kit::fill_grad(p, pts, opacity(a, 56), opacity(a, 7), e.Max.y);
  poly(p, pts, a, 2);
  // A letter sits at the middle of its stage in time; the dividers below mark where attack, decay
  // and the hold end.
  const std::pair<std::string_view, double> letters[] = {
      {"A", at / 2}, {"D", at + d / 2}, {"S", at + d + h / 2}, {"R", at + d + h + r / 2}};
  for (const auto& [letter, t] : letters)
    widgets::caps(ui.cx, p, ImVec2(x(t), col.Max.y - 9), CENTRE, letter, colours::LEGEND);
  for (const double t : {at, at + d, at + d + h})
    p->AddLine(ImVec2(x(t), e.Min.y), ImVec2(x(t), e.Max.y), theme::to_im(colours::RULE), 1);
  // The level bar stands in the 12-point margin right of the plot, from 9 to 5 points inside the
  // column, so it does not cover the curve. It fills from the bottom.
  if (fx.live) {
    const float level = tap ? std::clamp(tap->meter(METER_LEVEL), 0.0f, 1.0f) : 0.0f;
    p->AddRectFilled(ImVec2(col.Max.x - 9, e.Min.y), ImVec2(col.Max.x - 5, e.Max.y), theme::to_im(TRACK), 1);
    p->AddRectFilled(ImVec2(col.Max.x - 9, e.Max.y - level * e.GetHeight()), ImVec2(col.Max.x - 5, e.Max.y),
                     theme::to_im(a), 1);
  }
  widgets::caps(ui.cx, p, ImVec2(col.Min.x + 8, col.Min.y + 10), LEFT_CENTRE, "ENVELOPE", colours::CAPTION);
}

// Takes the whole panel's rect as well as the column, because the scale is worked out from the
// panel's layout.
void filter(const Fx& fx, ui::Ui& ui, const ImRect& rect, const ImRect& col, const model::Plugin& snapshot) {
  ImDrawList* p = ui.painter;
  const SynthFilterScale sc = synth_filter_scale(rect);
  const kit::FreqAxis axis{col.Min.x, col.Min.y, col.Max.x, col.Max.y, LO_HZ, HI_HZ};
  kit::grid(axis, ui);
  const double cutoff = fx.host.model(synth("cutoff")), res = fx.host.model(synth("resonance"));
  // One curve point for about every two points of width; at least one step keeps the division by n
  // valid.
  const int n = std::max(static_cast<int>(std::floor(col.GetWidth() / 2)), 1);
  std::vector<float> xs;
  for (int i = 0; i <= n; ++i) xs.push_back(col.Min.x + col.GetWidth() * static_cast<float>(i) / static_cast<float>(n));
  // The response depends on the sample rate, so 48 kHz stands in while there is no project.
  const double rate = fx.project ? fx.project->sample_rate : 48000.0;
  p->AddLine(ImVec2(col.Min.x, sc.zero_y()), ImVec2(col.Max.x, sc.zero_y()), theme::to_im(ZERO_LINE), 1);
  const std::vector<ImVec2> curve = synth_filter_curve(sc, cutoff, res, rate, xs);
  kit::fill_grad(p, curve, opacity(CURVE, 45), opacity(CURVE, 5), col.Max.y);
  poly(p, curve, CURVE, 2);

  const ImVec2 h = sc.handle(cutoff, res);
  // A square of 18 points around the handle's centre takes the press.
  const ImRect grab(h.x - 9, h.y - 9, h.x + 9, h.y + 9);
  // One press drags both values, each in a gesture of its own.
  const ui::Response cut = ui::interact(ui, grab, ui.make_id("grab", snapshot.id, "cut"), ui::DRAG);
  // The copy carries the same press and movement under a second id, so that resonance follows the
  // mouse along with cutoff.
  ui::Response reso = cut;
  reso.id = ui.make_id("grab", snapshot.id, "res");
  // The mapping works from the value and position at the press, so rounding does not add up over a
  // long drag.
  param::drag_param(fx.host, ui, cut, synth("cutoff"), param::while_dragged(cut, [&] {
                      return widgets::Mapping([sc](double v0, ImVec2 press, ImVec2 now, bool) {
                        return synth_cutoff_drag(sc, v0, now.x - press.x);
                      });
                    }));
  param::drag_param(fx.host, ui, reso, synth("resonance"), param::while_dragged(reso, [&] {
                      return widgets::Mapping([](double v0, ImVec2 press, ImVec2 now, bool) {
                        return synth_resonance_drag(v0, now.y - press.y);
                      });
                    }));
  // Testing one response is enough, since the other is a copy of its state.
  const bool active = cut.hovered || cut.dragged;
  if (active) ui.cx.set_cursor(cut.dragged ? ui::Cursor::Grabbing : ui::Cursor::Grab);
  handle_dot(ui, CURVE, active, h);
  widgets::caps(ui.cx, p, ImVec2(col.Min.x + 8, col.Min.y + 10), LEFT_CENTRE, "FILTER", colours::CAPTION);
}

}  // namespace

// The three columns share the width left by two gaps of 8: a picture 616 wide gives columns of 200
// starting at 0, 208 and 416.
SynthLayout synth_layout(const ImRect& rect) {
  const FrameRects f = frame_rects(rect, 1);
  SynthLayout l{f.top, f.knobs, f.knob, (f.top.GetWidth() - 16) / 3, {}};
  for (int c = 0; c < 3; ++c) {
    const float x0 = f.top.Min.x + static_cast<float>(c) * (l.cw + 8);
    l.columns[c] = ImRect(x0, f.top.Min.y, x0 + l.cw, f.top.Max.y);
  }
  return l;
}

std::vector<ImVec2> synth_wave(const ImRect& s, int wave) {
  // At least one step, so a column narrower than 1.5 points still draws.
  const int n = std::max(static_cast<int>(std::floor(s.GetWidth() / 1.5f)), 1);
  const float cy = s.GetCenter().y;
  std::vector<ImVec2> out;
  out.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    // The phase runs through two cycles across the box and wraps to 0 at the right edge, so the
    // saw's last point falls back to -1.
    const double t = static_cast<double>(i) / n, ph = 2 * t - std::floor(2 * t);
    double v = 0;
    switch (wave) {
      case 0: v = 2 * ph - 1; break;
      case 1: v = ph < 0.5 ? 1 : -1; break;
      case 2: v = std::sin(TAU * ph); break;
      // The triangle starts at 1, reaches -1 at half a cycle and returns. Any number other than 0,
      // 1 or 2 lands here too.
      default: v = 4 * std::fabs(ph - 0.5) - 1; break;
    }
    out.emplace_back(s.Min.x + static_cast<float>(t) * s.GetWidth(), cy - 0.42f * s.GetHeight() * static_cast<float>(v));
  }
  return out;
}

std::vector<ImVec2> synth_envelope(const ImRect& e, double a, double d, double s, double r) {
  // Sustain has no length of its own, so it gets a quarter of the other three together, and at
  // least 50 ms. With 10, 200 and 300 ms it gets 127.5 of 637.5. The minimum also keeps the total
  // above zero when all three times are 0.
  const double h = std::max(a + d + r, 200.0) / 4, total = a + d + h + r;
  const auto at = [&](double t, double v) {
    return ImVec2(e.Min.x + e.GetWidth() * static_cast<float>(t / total), e.Max.y - static_cast<float>(v) * e.GetHeight());
  };
  std::vector<ImVec2> out{at(0, 0), at(a, 1)};
  // exp(-4) is about 0.018, so the decay ends slightly above sustain and the hold closes the rest:
  // with sustain 0.5 it ends near 0.509.
  for (int k = 1; k <= 24; ++k) {
    const double u = k / 24.0;
    out.push_back(at(a + u * d, s + (1 - s) * std::exp(-4 * u)));
  }
  out.push_back(at(a + d + h, s));
  // exp(-6.9) is about 0.001, so the release ends at a thousandth of the sustain level, as good as
  // on the base line.
  for (int k = 1; k <= 24; ++k) {
    const double u = k / 24.0;
    out.push_back(at(a + d + h + u * r, s * std::exp(-6.9 * u)));
  }
  return out;
}

// 24 dB takes 0.3 of the picture height. At a height of 200 the zero line is 80 down and +24 dB is
// 20 down. The clamp lets low levels run past the bottom, where the column's clip cuts them off.
float SynthFilterScale::y_of(double db) const {
  return zero_y() - static_cast<float>(std::clamp(db, -60.0, 30.0) / 24) * 0.3f * top_h;
}

// The x is logarithmic, so 30 Hz is the left edge, 20 kHz the right and about 775 Hz the middle.
// Resonance is placed as a gain in dB: 1 lies on the zero line and 2 about 6 dB above it. It must
// be above zero, as its logarithm is taken unguarded.
ImVec2 SynthFilterScale::handle(double cutoff, double resonance) const {
  const float x = column.Min.x +
                  column.GetWidth() * static_cast<float>(std::log(std::max(cutoff, 1.0) / LO_HZ) / std::log(HI_HZ / LO_HZ));
  return ImVec2(x, zero_y() - static_cast<float>(20 * std::log10(resonance) / 24) * 0.3f * top_h);
}

// The inverse of the x in `handle`. Nothing is clamped, so an x outside the column gives a
// frequency outside the axis.
double SynthFilterScale::freq_at(float x) const {
  return LO_HZ * std::pow(HI_HZ / LO_HZ, static_cast<double>((x - column.Min.x) / column.GetWidth()));
}

SynthFilterScale synth_filter_scale(const ImRect& rect) {
  const SynthLayout l = synth_layout(rect);
  return SynthFilterScale{l.columns[2], l.top.GetHeight()};
}

std::vector<ImVec2> synth_filter_curve(const SynthFilterScale& s, double cutoff, double q, double sample_rate,
                                       std::span<const float> xs) {
  // Must span the same column and frequencies as `handle`, or the handle would slide off the
  // curve's cutoff.
  const kit::FreqAxis axis{s.column.Min.x, s.column.Min.y, s.column.Max.x, s.column.Max.y, LO_HZ, HI_HZ};
  const FilterSection section{dsp::FilterKind::LowPass, static_cast<float>(cutoff), static_cast<float>(q), 0};
  const std::vector<float> db = filters_db(std::span(&section, 1), axis, xs, static_cast<float>(sample_rate));
  std::vector<ImVec2> out;
  for (size_t i = 0; i < std::min(xs.size(), db.size()); ++i) out.emplace_back(xs[i], s.y_of(db[i]));
  return out;
}

// Moves the start value's handle position by dx and reads the frequency there, so equal distances
// give equal ratios: a third of the column multiplies the cutoff by about 8.7. The resonance of 1
// is a filler, since only x is used.
double synth_cutoff_drag(const SynthFilterScale& s, double start, double dx) {
  return s.freq_at(s.handle(start, 1).x + static_cast<float>(dx));
}

// Upward movement has a negative dy and raises the value by a ratio: about 58 points up doubles
// it. A positive start stays positive, as `handle` needs.
double synth_resonance_drag(double start, double dy) { return start * std::exp(-0.012 * dy); }

void synth_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap) {
  // This call also paints the knob well; `synth_layout` below repeats the same geometry without
  // painting.
  const FrameRects f = frame(ui, rect, 1);
  const SynthLayout l = synth_layout(rect);
  const theme::Rgba accent = accent_of(snapshot, ACCENT);
  ImDrawList* p = ui.painter;
  for (int c = 0; c < 3; ++c) {
    const ImRect& col = l.columns[c];
    kit::well(p, col);
    const ImRect clip = kit::inset(col, 1);
    // Needs the matching pop before the frame is drawn, as the clip leaves out the outer point
    // where the border lies.
    p->PushClipRect(clip.Min, clip.Max, true);
    if (c == 0) oscillator(fx, ui, col, l.cw, tap, accent);
    if (c == 1) envelope(fx, ui, col, tap, accent);
    if (c == 2) filter(fx, ui, rect, col, snapshot);
    p->PopClipRect();
    kit::well_frame(p, col);
  }
  const ImRect row(f.knobs.Min.x, f.knobs.Min.y + 8, f.knobs.Max.x, f.knobs.Max.y);
  param::knob_row(fx.host, ui, row, KNOBS, accent, f.knob);
}

}  // namespace plenvor::panels::fx::dynamics
