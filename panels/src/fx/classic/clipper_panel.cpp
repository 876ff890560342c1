/*
 * Draws the clipper's editor body: a transfer curve with a draggable ceiling line, the level
 * history beside it and a row of controls below. The layout is computed from the panel rectangle
 * alone and repeats the kit's strip and row arithmetic, so the two must change together. Each
 * frame reads the parameters from the host first, then paints and handles input. The peak display
 * value and the built curve outlive the frame in the view.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>

#include "dsp/classic/clip_curve.h"
#include "dsp/classic/clipper_params.h"
#include "dsp/param_ref.h"
#include "fx/classic/kit.h"
#include "fx/classic/panels.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::classic {

namespace {

// Being consteval, the lookup by name happens at compile time and costs nothing while drawing.
consteval dsp::ParamRef clipper(std::string_view name) {
  return dsp::param_ref(dsp::classic::CLIPPER_PARAMS, name);
}

using widgets::Align;

constexpr theme::Rgba ACCENT = theme::rgb(0x9A, 0x7B, 0xD8);
constexpr theme::Rgba GRID_FAINT = theme::rgb(0x1A, 0x1C, 0x20);
constexpr theme::Rgba GRID_UNIT = theme::rgb(0x25, 0x28, 0x2D);
constexpr theme::Rgba DIAGONAL = theme::rgb(0x3A, 0x3E, 0x45);
constexpr theme::Rgba WHITE = theme::rgb(0xFF, 0xFF, 0xFF);
constexpr size_t METER_REDUCTION = 0, METER_INPUT = 1;
constexpr double LATENCY_FRAMES = 48;  // the processor's constant latency
constexpr size_t CURVE_POINTS = 161;

// A point of the plot, whose axes both run from 0 to 2 (linear amplitude).
ImVec2 at(const ImRect& plot, float x, float y) {
  return ImVec2(plot.Min.x + x / 2 * plot.GetWidth(), plot.Max.y - y / 2 * plot.GetHeight());
}

// Without a precision, to_chars writes the fewest digits that read back as the same float. It adds
// no terminating null, so the string's end comes from `res.ptr`; 32 bytes hold any float.
std::string shortest(float v) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace

ClipLayout clip_layout(const ImRect& rect) {
  const dynamics::FrameRects f = dynamics::frame_rects(rect, 1);
  const HeroRects h = hero_rects(f);
  // Has to equal the strip height gr_bar picks, and the 6 below is its gap: the panel ignores the
  // area gr_bar returns and relies on this copy instead.
  const float hs = h.middle.GetHeight() > 200 ? 54.0f : 46.0f;
  const ImRect a(h.middle.Min.x, h.middle.Min.y + hs + 6, h.middle.Max.x, h.middle.Max.y);
  // The box is as wide as it is high, up to 45 % of the width. An area 400 by 150 gives 150; one
  // 300 by 200 gives 135, leaving the rest to the history.
  const float w = std::min(a.GetHeight(), 0.45f * a.GetWidth());
  ClipLayout l;
  l.box = ImRect(a.Min.x, a.Min.y, a.Min.x + w, a.Max.y);
  l.history = ImRect(a.Min.x + w + 8, a.Min.y, a.Max.x, a.Max.y);
  // The 24 points at the top leave room for the caption row, which is centred 10 below the box's
  // edge.
  l.plot = ImRect(l.box.Min.x + 8, l.box.Min.y + 24, l.box.Max.x - 8, l.box.Max.y - 8);
  const float X = f.knobs.Min.x, Wk = f.knobs.GetWidth();
  l.row_y = f.knobs.Min.y + 8 + f.knob / 2;
  // The two knobs stand at the centres of the halves of the well's left 62 %. With a well 600 wide
  // that is 93 and 279 from its left edge, and the toggle starts at 384.
  l.shape_x = X + 0.25f * 0.62f * Wk;
  l.trim_x = X + 0.75f * 0.62f * Wk;
  const float tx = X + 0.64f * Wk;
  l.toggle = ImRect(tx, l.row_y - 9, tx + (f.wide ? 120.0f : 86.0f), l.row_y + 13);
  return l;
}

std::string clip_shape_text(double shape) {
  if (shape < 0.02) return "hard";
  if (shape > 0.98) return "soft";
  // Narrowing to float drops the noise of the double product: 0.07 * 100 is 7.000000000000001 as a
  // double but prints as "7 %".
  return shortest(static_cast<float>(shape * 100)) + " %";
}

// Rises at once and falls by 12 % of the remaining gap per call, so the speed of the fall follows
// the frame rate. From 1.0 with the meter at 0.5 it goes to 0.94, then 0.887.
float clip_peak_step(float shown, float meter) {
  return meter > shown ? meter : shown + (meter - shown) * 0.12f;
}

const std::vector<ImVec2>& ClipCurve::lookup(const ImRect& plot, float ceiling, float shape) {
  // Bit patterns, unlike floats, let a NaN equal itself, so one cannot force a rebuild every
  // frame.
  const std::array<uint32_t, 6> k{std::bit_cast<uint32_t>(plot.Min.x),      std::bit_cast<uint32_t>(plot.Min.y),
                                  std::bit_cast<uint32_t>(plot.GetWidth()), std::bit_cast<uint32_t>(plot.GetHeight()),
                                  std::bit_cast<uint32_t>(ceiling),         std::bit_cast<uint32_t>(shape)};
  // The empty test covers the first call, when the zero-filled key could match inputs that are all
  // zero.
  if (k == key && !points.empty()) return points;
  points.clear();
  points.reserve(CURVE_POINTS);
  for (size_t i = 0; i < CURVE_POINTS; ++i) {
    // 161 points make 160 steps of 0.0125, so both ends are included and point 80 falls on
    // amplitude 1.
    const float x = 2.0f * static_cast<float>(i) / static_cast<float>(CURVE_POINTS - 1);
    points.push_back(at(plot, x, dsp::classic::clip_transfer(x, ceiling, shape)));
  }
  key = k;
  ++builds;
  return points;
}

void clipper_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view) {
  const dsp::FxTap* tap = view.tap.get();
  const Skeleton s = skeleton(fx, ui, snapshot, ACCENT, dynamics::frame(ui, rect, 1));
  const ClipLayout l = clip_layout(rect);
  const ImRect& knobs = s.f.knobs;
  const double ceiling_db = fx.host.model(clipper("ceiling_db"));
  const float shape = static_cast<float>(fx.host.model(clipper("shape")));
  // Decibels to linear amplitude, the unit of the plot: 0 dB gives 1, the middle of the axis, and
  // -6 dB about 0.5.
  const float c = static_cast<float>(std::pow(10.0, ceiling_db / 20));
  ImDrawList* p = ui.painter;

  // Call this once per frame. While not live it is fed 0, so the value decays instead of freezing
  // at its last peak.
  view.clip_peak = clip_peak_step(view.clip_peak, s.live ? meter_of(tap, METER_INPUT) : 0.0f);
  const float peak = view.clip_peak;

  gr_bar(ui, s.h.middle, "CLIPPED OFF", s.live,
         fx.host.model(clipper("delta")) > 0.5
             ? std::optional<SubLabel>(SubLabel{"LISTENING TO WHAT IS CLIPPED", s.accent})
             : std::nullopt,
         meter_of(tap, METER_REDUCTION), 12);

  // The transfer-curve box.
  const ImRect& box = l.box;
  const ImRect& plot = l.plot;
  kit::fill(p, box, 4, colours::STRIP);
  const ImRect inner = kit::inset(box, 1);
  p->PushClipRect(inner.Min, inner.Max, true);
  for (const auto& [v, colour] : {std::pair{0.5f, GRID_FAINT}, {1.0f, GRID_UNIT}, {1.5f, GRID_FAINT}}) {
    p->AddLine(at(plot, v, 0), at(plot, v, 2), theme::to_im(colour), 1.0f);
    p->AddLine(at(plot, 0, v), at(plot, 2, v), theme::to_im(colour), 1.0f);
  }
  // Output equal to input; the curve's distance below this line is what clipping removes.
  p->AddLine(at(plot, 0, 0), at(plot, 2, 2), theme::to_im(DIAGONAL), 1.0f);

  if (!view.clip_curve) view.clip_curve = std::make_shared<ClipCurve>();
  const std::vector<ImVec2>& curve = view.clip_curve->lookup(plot, c, shape);
  kit::fill_grad(p, curve, at_opacity(s.accent, 40), at_opacity(s.accent, 5), plot.Max.y);
  kit::stroke(p, curve.data(), static_cast<int>(curve.size()), theme::to_im(s.accent), 0, 2.0f);

  // The ceiling line, dragged over the plot's linear scale.
  const float yc = plot.Max.y - c / 2 * plot.GetHeight();
  ImRect grab(plot.Min.x, yc - 6, plot.Max.x, yc + 6);
  // Popped so that the grab band is trimmed to the clip rectangle in force outside the box; the
  // box's own clip is pushed again for the drawing that follows.
  p->PopClipRect();
  grab.ClipWithFull(ImRect(p->GetClipRectMin(), p->GetClipRectMax()));
  const ui::Response handle = ui::interact(ui, grab, ui.make_id("grab", snapshot.kind, "clip_ceil"), ui::DRAG);
  // The map gets the plot's height and its amplitude span of 2, the scale the line is drawn on.
  // `yc` and `ceiling_db` were read earlier, so a change made here shows on the next frame.
  param::drag_param(fx.host, ui, handle, clipper("ceiling_db"), param::clipper_map(plot.GetHeight(), 2));
  const bool hot = handle.hovered || handle.dragged;
  if (hot) ui.cx.set_cursor(ui::Cursor::ResizeVertical);
  p->PushClipRect(inner.Min, inner.Max, true);
  const std::array<ImVec2, 2> line{ImVec2(plot.Min.x, yc), ImVec2(plot.Max.x, yc)};
  kit::dashed(p, line, hot ? 1.5f : 1.0f, hot ? s.accent : at_opacity(s.accent, 191), 4, 3);
  widgets::num(ui.cx, p, ImVec2(plot.Max.x - 4, yc + 9), {Align::End, Align::Centre},
               "ceiling " + kit::show(kit::Fmt::Db, ceiling_db), 9, s.accent);

  // Where the input sits on the curve, and what is cut off it.
  if (s.live && peak > 0.003f) {
    // Capped at 2, the end of the axis, so a hotter input keeps its marker on the plot's right
    // edge.
    const float x = std::min(peak, 2.0f), y = dsp::classic::clip_transfer(x, c, shape);
    p->AddLine(at(plot, x, x), at(plot, x, y), theme::to_im(colours::REDUCTION), 2.0f);
    p->AddCircleFilled(at(plot, x, y), 4, theme::to_im(WHITE));
  }

  const float caption_right =
      widgets::caps(ui.cx, p, ImVec2(plot.Min.x, box.Min.y + 10), {Align::Start, Align::Centre}, "CURVE",
                    colours::CAPTION)
          .Max.x;
  const std::string drive = "drive " + kit::show(kit::Fmt::Db, fx.host.model(clipper("input_db")));
  // The drive text is left out unless it clears the caption by 14 points, since both share one
  // row.
  if (caption_right + 14 + dynamics::text_w(ui.cx, drive, theme::Family::Monospace, 9, 0).first <= plot.Max.x)
    widgets::num(ui.cx, p, ImVec2(plot.Max.x, box.Min.y + 10), {Align::End, Align::Centre}, drive, 9,
                 colours::CAPTION);
  // Popped before the borders, because the ring lies a point outside the box and would be clipped
  // away.
  p->PopClipRect();
  kit::stroke_inside(p, box, 4, 1, colours::EDGE);
  kit::stroke_inside(p, kit::inset(box, -1), 5, 1, colours::RING);

  gr_history(ui, l.history, tap, false, -36);
  hero_knobs(fx, ui, s, {clipper("input_db"), "INPUT"}, {clipper("ceiling_db"), "CEILING"}, "DRIVE IN",
             "NEVER ABOVE");

  const float y = l.row_y + 2;
  param::knob_fmt(fx.host, ui, clipper("shape"), "SHAPE", s.accent, clip_shape_text, l.shape_x, y, s.f.knob);
  param::knob(fx.host, ui, clipper("output_db"), "OUTPUT TRIM", s.accent, l.trim_x, y, s.f.knob);
  param::toggle_param(fx.host, ui, l.toggle, clipper("delta"), "Delta", s.accent);
  under(ui, l.toggle, "HEAR CLIPPING");

  // Reserves 70 points for the latency note and drops it when the well is too narrow.
  if (l.toggle.Max.x + 14 + 70 < knobs.Max.x) {
    const float u = l.toggle.Max.x + 14, mid = (knobs.Min.y + knobs.Max.y) / 2;
    const double rate = fx.project ? fx.project->sample_rate : 48000.0;
    widgets::caps(ui.cx, p, ImVec2(u, mid - 8), {Align::Start, Align::Centre}, "4X OVERSAMPLED", colours::CAPTION);
    // 48 frames are 1.0 ms at 48000 Hz and 0.5 ms at 96000. The "48 smp" is literal text and has
    // to be changed along with LATENCY_FRAMES.
    widgets::num(ui.cx, p, ImVec2(u, mid + 8), {Align::Start, Align::Centre},
                 kit::fixed(LATENCY_FRAMES / rate * 1000, 1) + " ms \xC2\xB7 48 smp", 10, colours::IDLE);
  }
}

}  // namespace plenvor::panels::fx::classic
