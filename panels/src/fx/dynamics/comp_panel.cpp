/*
 * Draws the compressor's transfer graph, its level and reduction history, the key strip, the
 * reduction column and the knobs. Threshold, ratio, knee and make-up are read once per frame and
 * handed to the drawing steps, so graph and history agree within a frame. Drags on the handles
 * write to the host, not to that copy. Both views use the range COMP_LO to COMP_HI, and the tap,
 * when present, adds the recorded levels and the live operating point.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "dsp/builtin/compressor_curve.h"
#include "dsp/builtin/compressor_params.h"
#include "dsp/param_ref.h"
#include "fx/dynamics/hist.h"
#include "fx/dynamics/kit.h"
#include "fx/dynamics/panels.h"
#include "fx/sidechain/key_strip.h"
#include "kit/fmt.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::dynamics {

namespace {

consteval dsp::ParamRef comp(std::string_view name) {
  return dsp::param_ref(dsp::builtin::COMPRESSOR_PARAMS, name);
}

using theme::rgb;
using widgets::Align;

// The compressor's tap.
constexpr size_t RING_INPUT = 0, RING_OUTPUT = 1, RING_GR = 2, RING_KEY = 3;
// Index of the tap's meter that holds the present gain reduction, next to the ring of its past
// values.
constexpr size_t METER_GR = 0;
constexpr size_t HISTORY = 240;
// Levels covered by each axis of the graph, in dB; input and output share one range, so unity gain
// is the diagonal from corner to corner.
constexpr float SPAN = COMP_HI - COMP_LO;

constexpr theme::Rgba ACCENT = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba INPUT = rgb(0x6F, 0x78, 0x86);
constexpr theme::Rgba OUTPUT = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba KEY = rgb(0xA9, 0x8B, 0xE6);
constexpr theme::Rgba GRID = rgb(0x1A, 0x1C, 0x20);
constexpr theme::Rgba UNITY = rgb(0x3A, 0x3E, 0x45);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};

constexpr std::array<std::pair<dsp::ParamRef, std::string_view>, 7> KNOBS{{
    {comp("threshold_db"), "THRESHOLD"},
    {comp("ratio"), "RATIO"},
    {comp("attack_ms"), "ATTACK"},
    {comp("release_ms"), "RELEASE"},
    {comp("knee_db"), "KNEE"},
    {comp("makeup_db"), "MAKE-UP"},
    {comp("mix"), "MIX"},
}};

// The values of one frame, read once.
struct CompValues {
  // The ratio is at least 1 here: both places that fill the struct raise a lower one.
  float thr, ratio, knee, makeup;
};

float out_db(const CompValues& v, float in_db) {
  return comp_transfer_db(in_db, v.thr, v.ratio, v.knee, v.makeup);
}

// While hovered or dragged the line is thicker and takes the full accent; at rest it is thinner
// and partly transparent.
void dashed_line(ImDrawList* p, ImVec2 a, ImVec2 b, bool hot, theme::Rgba accent) {
  const ImVec2 ends[] = {a, b};
  kit::dashed(p, ends, hot ? 1.5f : 1.0f, hot ? accent : opacity(accent, 178), 4, 3);
}

void graph_grid(ui::Ui& ui, const ImRect& g) {
  ImDrawList* p = ui.painter;
  for (const float d : {-48.0f, -36.0f, -24.0f, -12.0f, 0.0f}) {
    // Equal input and output put the point on the unity diagonal, so one call yields the x of the
    // vertical line and the y of the horizontal one.
    const ImVec2 at = comp_point(g, d, d);
    const float x = std::round(at.x) + 0.5f, y = std::round(at.y) + 0.5f;
    const uint32_t c = theme::to_im(d == 0 ? colours::RULE : GRID);
    kit::line(p, ImVec2(x, g.Min.y), ImVec2(x, g.Max.y), c);
    kit::line(p, ImVec2(g.Min.x, y), ImVec2(g.Max.x, y), c);
    widgets::num(ui.cx, p, ImVec2(at.x + 3, g.Max.y - 7), LEFT_CENTRE, kit::fixed(d, 0), 8, colours::CAPTION);
  }
  p->AddLine(comp_point(g, COMP_LO, COMP_LO), comp_point(g, COMP_HI, COMP_HI), theme::to_im(UNITY), 1);
}

void graph_curve(ui::Ui& ui, const ImRect& g, const CompValues& v, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  const std::vector<ImVec2> curve = comp_curve(g, v.thr, v.ratio, v.knee, v.makeup);
  kit::fill_grad(p, curve, opacity(accent, 40), opacity(accent, 5), g.Max.y);
  kit::stroke(p, curve.data(), static_cast<int>(curve.size()), theme::to_im(accent), 0, 2);
  // Marks the knee with a wide translucent band on the curve, from half a knee below the threshold
  // to half above. At -20 dB with a 6 dB knee it runs from -23 to -17 in steps of 0.25. A knee of
  // 0.2 dB or less counts as hard and gets no band.
  if (v.knee > 0.2f) {
    std::vector<ImVec2> band;
    for (int i = 0; i <= 24; ++i) {
      const float d = v.thr - v.knee / 2 + static_cast<float>(i) * v.knee / 24;
      band.push_back(comp_point(g, d, out_db(v, d)));
    }
    kit::stroke(p, band.data(), static_cast<int>(band.size()), theme::to_im(opacity(accent, 89)), 0, 4);
  }
}

// The threshold, knee and ratio handles of the graph and their drags.
void graph_handles(const Fx& fx, ui::Ui& ui, const ImRect& g, const CompValues& v, std::string_view slot,
                   theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  // Points per dB on each axis, which the drag maps need to relate pointer travel to a change in
  // value.
  const float per_db_x = g.GetWidth() / SPAN, per_db_y = g.GetHeight() / SPAN;
  const float xt = comp_point(g, v.thr, 0).x;
  // The knee's handle before the threshold's strip, no wider than it: of two controls under the
  // pointer the first registered takes it, so a soft knee near the threshold stays in reach.
  const float knee_in = v.thr - v.knee / 2;
  // The handle rides on the curve at the knee's lower end, so a wider knee puts it further left
  // and a knee of 0 puts it on the threshold line.
  const ImVec2 knee_at = comp_point(g, knee_in, out_db(v, knee_in));
  const ui::Response knee =
      ui::interact(ui, ImRect(knee_at.x - 6, knee_at.y - 8, knee_at.x + 6, knee_at.y + 8),
                   ui.make_id("grab", slot, "knee"), ui::DRAG);
  const ui::Response thr =
      ui::interact(ui, ImRect(xt - 6, g.Min.y, xt + 6, g.Max.y), ui.make_id("grab", slot, "thr"), ui::DRAG);
  param::drag_param(fx.host, ui, thr, comp("threshold_db"), param::comp_x_map(per_db_x));
  const bool thr_hot = thr.hovered || thr.dragged;
  if (thr_hot) ui.cx.set_cursor(ui::Cursor::ResizeHorizontal);
  dashed_line(p, ImVec2(xt, g.Min.y), ImVec2(xt, g.Max.y), thr_hot, accent);
  widgets::caps(ui.cx, p, ImVec2(xt + 5, g.Min.y + 30), LEFT_CENTRE, "THRESH", opacity(accent, 229));

  param::drag_param(fx.host, ui, knee, comp("knee_db"), param::comp_x_neg_map(per_db_x));
  const bool knee_hot = knee.hovered || knee.dragged;
  if (knee_hot) ui.cx.set_cursor(ui::Cursor::ResizeHorizontal);
  // Within 8 points of the threshold line the dot is left out unless it is in use. Its grab area
  // is registered above regardless, so the knee can still be picked up there.
  if (knee_hot || std::fabs(knee_at.x - xt) > 8) handle_dot(ui, accent, knee_hot, knee_at);

  // The ratio handle rides on the curve at an input of 3 dB, so it moves when threshold, knee or
  // make-up change as well.
  const ImVec2 ratio_at = comp_point(g, 3, out_db(v, 3));
  const ui::Response ratio =
      ui::interact(ui, ImRect(ratio_at.x - 9, ratio_at.y - 9, ratio_at.x + 9, ratio_at.y + 9),
                   ui.make_id("grab", slot, "ratio"), ui::DRAG);
  // The rise above the threshold at +3 dB in: dragging up steepens it (a lower ratio).
  const double rise_span = std::max(3.0 - static_cast<double>(v.thr), 1.0);
  // At a threshold of -21 dB the span is 24. For thresholds above 2 dB it stays at 1, so the map
  // is not handed a zero or negative span.
  param::drag_param(fx.host, ui, ratio, comp("ratio"), param::comp_ratio_map(rise_span, per_db_y));
  const bool ratio_hot = ratio.hovered || ratio.dragged;
  if (ratio_hot) ui.cx.set_cursor(ui::Cursor::ResizeVertical);
  handle_dot(ui, accent, ratio_hot, ratio_at);
  widgets::num(ui.cx, p, ImVec2(ratio_at.x - 9, ratio_at.y + 12), RIGHT_CENTRE, kit::fixed(v.ratio, 1) + ":1",
               9, colours::LEGEND);

  const ImRect t =
      widgets::caps(ui.cx, p, ImVec2(g.Min.x + 8, g.Min.y + 10), LEFT_CENTRE, "TRANSFER", colours::CAPTION);
  // The note on the right is measured first and left out when fewer than 14 points would remain
  // between it and the title.
  const float w = text_w(ui.cx, "out / in dB", theme::Family::Monospace, 9, 0).first;
  if (t.Max.x + 14 + w <= g.Max.x - 8)
    widgets::num(ui.cx, p, ImVec2(g.Max.x - 8, g.Min.y + 10), RIGHT_CENTRE, "out / in dB", 9,
                 colours::CAPTION);
}

void graph(const Fx& fx, ui::Ui& ui, const ImRect& g, const CompValues& v, std::string_view slot,
           theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  kit::well(p, g);
  // Curve points may lie outside the graph, so everything up to the matching pop is cut off one
  // point inside its edge.
  p->PushClipRect(kit::inset(g, 1).Min, kit::inset(g, 1).Max, true);
  graph_grid(ui, g);
  graph_curve(ui, g, v, accent);
  graph_handles(fx, ui, g, v, slot, accent);
  p->PopClipRect();
}

// The traces need a tap, but the threshold line and the legend are drawn without one, so the
// threshold can be dragged here at any time.
void history(const Fx& fx, ui::Ui& ui, const CompLayout& l, const CompValues& v, const dsp::FxTap* tap,
             bool keyed, std::string_view slot, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  const ImRect& h = l.history;
  kit::well(p, h);
  p->PushClipRect(kit::inset(h, 1).Min, kit::inset(h, 1).Max, true);
  kit::line(p, ImVec2(h.Min.x, h.Min.y + 20.5f), ImVec2(h.Max.x, h.Min.y + 20.5f),
            theme::to_im(colours::RULE));
  const ImRect& plot = l.plot;
  if (tap) {
    const Hist hist{*tap, plot, HISTORY, COMP_LO, COMP_HI};
    hist.grid(ui);
    hist.level(ui, RING_INPUT, INPUT, 0.3f, 0.7f);
    hist.level(ui, RING_OUTPUT, OUTPUT, 0, 0.95f);
    hist.gr(ui, RING_GR, colours::REDUCTION);
    // The key trace and its legend entry below depend on the same flag and have to change
    // together.
    if (keyed) hist.level(ui, RING_KEY, KEY, 0, 0.95f);
  }
  const float y = comp_threshold_y(plot, v.thr);
  // A second grip on the threshold, dragged vertically here and horizontally in the graph. It has
  // its own id, so the two are separate controls for one parameter.
  const ui::Response r = ui::interact(ui, ImRect(plot.Min.x, y - 6, plot.Max.x, y + 6),
                                      ui.make_id("grab", slot, "thr_h"), ui::DRAG);
  // The map is given the plot's range and height, the same scale that places the line.
  param::drag_param(fx.host, ui, r, comp("threshold_db"),
                    param::comp_range_map(COMP_HI, COMP_LO, plot.GetHeight()));
  const bool hot = r.hovered || r.dragged;
  if (hot) ui.cx.set_cursor(ui::Cursor::ResizeVertical);
  dashed_line(p, ImVec2(plot.Min.x, y), ImVec2(plot.Max.x, y), hot, accent);
  widgets::num(ui.cx, p, ImVec2(plot.Min.x + 8, y - 7), LEFT_CENTRE, kit::show(kit::Fmt::Db, v.thr), 9,
               accent);
  std::vector<Item> legend{{"IN", INPUT}, {"OUT", OUTPUT}};
  if (keyed) legend.emplace_back("KEY", KEY);
  legend.emplace_back("GR", colours::REDUCTION);
  head_key(ui, h, "LEVEL \xC2\xB7 GAIN REDUCTION", "LEVEL", legend);
  p->PopClipRect();
}

// The live operating point on the graph: the detector's level and the reduction now.
void operating_point(ui::Ui& ui, const CompLayout& l, const CompValues& v, const dsp::FxTap& tap, bool keyed,
                     float gr) {
  const Hist hist{tap, l.plot, HISTORY, COMP_LO, COMP_HI};
  // The flag alone is not enough: a tap may carry too few rings to include the key, and then the
  // input level is used.
  const bool key_ring = keyed && tap.rings().size() > RING_KEY;
  // The floor keeps the logarithm defined on silence, which reads as -140 dB.
  const float d = 20 * std::log10(std::max(hist.now(key_ring ? RING_KEY : RING_INPUT), 1e-7f));
  // Written as a negation so that a level that is not a number is turned away too, along with
  // those at or below the graph's range.
  if (!(d > COMP_LO)) return;
  ImDrawList* p = ui.painter;
  const ImRect& g = l.graph;
  p->PushClipRect(kit::inset(g, 1).Min, kit::inset(g, 1).Max, true);
  // The line runs from the level without reduction down to the level with it. For -10 dB in, 6 dB
  // of reduction and 3 dB of make-up it spans -7 to -13, and the dot marks the lower end.
  const ImVec2 top = comp_point(g, d, d + v.makeup), low = comp_point(g, d, d - gr + v.makeup);
  p->AddLine(top, low, theme::to_im(colours::REDUCTION), 2);
  p->AddCircleFilled(low, 4, theme::to_im(WHITE));
  p->PopClipRect();
}

}  // namespace

// Splits the top area into graph, history and reduction column, with the key strip beneath and
// gaps of 8 points between them.
CompLayout comp_layout(const ImRect& rect) {
  const FrameRects f = frame_rects(rect, 1);
  const ImRect& t = f.top;
  CompLayout l;
  l.top = t;
  l.knobs = f.knobs;
  l.knob = f.knob;
  const float h = t.Max.y - 30 - t.Min.y;
  // The graph is square while that takes no more than 42% of the width. An area 600 by 230 gives h
  // = 200 and a 200-point graph; at a width of 400 the graph narrows to 168.
  const float s = std::min(h, 0.42f * t.GetWidth());
  l.graph = ImRect(t.Min.x, t.Min.y, t.Min.x + s, t.Min.y + h);
  l.history = ImRect(l.graph.Max.x + 8, t.Min.y, t.Max.x - 42, t.Min.y + h);
  // The 21 points left out hold the heading and its rule, which is drawn at 20.5.
  l.plot = ImRect(l.history.Min.x, l.history.Min.y + 21, l.history.Max.x, l.history.Max.y);
  l.column = ImRect(t.Max.x - 34, t.Min.y, t.Max.x, t.Min.y + h);
  l.strip = ImRect(t.Min.x, t.Max.y - 22, t.Max.x, t.Max.y);
  return l;
}

// Reduction comes from the compressor's own curve function and make-up is added after it, so
// make-up shifts the whole curve without moving the threshold.
float comp_transfer_db(float in_db, float threshold, float ratio, float knee, float makeup) {
  return in_db - dsp::builtin::compressor_reduction_db(in_db, threshold, ratio, knee) + makeup;
}

// Linear in both directions and not clamped: COMP_LO is the left and bottom edge, and levels
// outside the range give points outside the graph.
ImVec2 comp_point(const ImRect& g, float in_db, float out_db) {
  return ImVec2(g.Min.x + (in_db - COMP_LO) / SPAN * g.GetWidth(),
                g.Max.y - (out_db - COMP_LO) / SPAN * g.GetHeight());
}

// Samples the transfer at 161 evenly spaced input levels. The ratio is raised to 1 again because
// this function can be called directly with any value.
std::vector<ImVec2> comp_curve(const ImRect& g, float threshold, float ratio, float knee, float makeup) {
  const CompValues v{threshold, std::max(ratio, 1.0f), knee, makeup};
  std::vector<ImVec2> out;
  out.reserve(161);
  for (int i = 0; i <= 160; ++i) {
    const float d = COMP_LO + static_cast<float>(i) / 160 * SPAN;
    ImVec2 at = comp_point(g, d, out_db(v, d));
    // Points stop 20 outside the graph rather than at its edge, so a curve leaving the range is
    // cut by the clip instead of running along the border.
    at.y = std::clamp(at.y, g.Min.y - 20, g.Max.y + 20);
    out.push_back(at);
  }
  return out;
}

// The history's vertical scale in one place, for the line and its grab area. A threshold outside
// the range falls outside the plot.
float comp_threshold_y(const ImRect& plot, double threshold_db) {
  return plot.Max.y - static_cast<float>((threshold_db - COMP_LO) / SPAN) * plot.GetHeight();
}

void comp_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                const dsp::FxTap* tap) {
  const FrameRects f = frame(ui, rect, 1);
  const CompLayout l = comp_layout(rect);
  // These are copies, so a handle dragged in this frame changes the graph and history from the
  // next one.
  const CompValues v{static_cast<float>(fx.host.model(comp("threshold_db"))),
                     static_cast<float>(std::max(fx.host.model(comp("ratio")), 1.0)),
                     static_cast<float>(fx.host.model(comp("knee_db"))),
                     static_cast<float>(fx.host.model(comp("makeup_db")))};
  const theme::Rgba accent = accent_of(snapshot, ACCENT);
  const bool keyed = snapshot.sidechain.has_value();
  const float gr = tap ? std::max(tap->meter(METER_GR), 0.0f) : 0.0f;  // not a number reads as 0

  graph(fx, ui, l.graph, v, snapshot.id, accent);
  history(fx, ui, l, v, tap, keyed, snapshot.id, accent);
  // Runs after the graph so that the point lies on top of the curve; without a tap there is no
  // level to place it.
  if (tap) operating_point(ui, l, v, *tap, keyed, gr);
  sidechain::key_strip(fx, ui, l.strip, keyed, true);
  // The frames come last and outside the clip, so they cover the edges of what was drawn in the
  // wells.
  kit::well_frame(ui.painter, l.graph);
  kit::well_frame(ui.painter, l.history);
  gr_column(ui, l.column, gr, 24);

  const ImRect row(f.knobs.Min.x, f.knobs.Min.y + 8, f.knobs.Max.x, f.knobs.Max.y);
  param::knob_row(fx.host, ui, row, KNOBS, accent, f.knob);
}

}  // namespace plenvor::panels::fx::dynamics
