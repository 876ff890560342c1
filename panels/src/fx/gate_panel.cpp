/*
 * Draws the noise gate's body from parameter values read through fx.host and, when there is a tap,
 * from its rings and reduction meter. gate_layout splits the rectangle, and gate_threshold_y gives
 * the one height shared by the shading, the threshold line and its grab area, so the line is
 * dragged where it is seen. Without a tap the history is left out and the reduction reads zero,
 * while the threshold line, key strip and knobs are still drawn.
 */
#include "fx/gate_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "dsp/builtin/gate_params.h"
#include "dsp/param_ref.h"
#include "fx/dynamics/hist.h"
#include "fx/dynamics/kit.h"
#include "fx/sidechain/key_strip.h"
#include "kit/fmt.h"
#include "kit/meters.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx {

namespace {

// Being consteval, the lookup by name is done while compiling and costs nothing per frame.
consteval dsp::ParamRef gate(std::string_view name) {
  return dsp::param_ref(dsp::builtin::GATE_PARAMS, name);
}

using theme::rgb;
using widgets::Align;

// The gate's tap: history rings of input, gated output and key levels; the first meter is the
// latest block's reduction in dB.
constexpr size_t RING_INPUT = 0, RING_OUTPUT = 1, RING_KEY = 2;
constexpr size_t METER_REDUCTION = 0;

// The history, the threshold line and the drag scale all use this span. They must keep sharing it,
// or the line would no longer sit at its level in the history.
constexpr float LO_DB = -84, HI_DB = 0;
constexpr size_t HISTORY = 240;

constexpr theme::Rgba ACCENT = rgb(0x58, 0xB9, 0x8A);
constexpr theme::Rgba INPUT = rgb(0x6F, 0x78, 0x86);
constexpr theme::Rgba THRESHOLD = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba BADGE_OFF = rgb(0x2A, 0x2E, 0x33);
constexpr theme::Rgba BADGE_TEXT = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba BADGE_BASE = rgb(0x0D, 0x0E, 0x10);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);

constexpr std::array<std::pair<dsp::ParamRef, std::string_view>, 5> KNOBS{{
    {gate("threshold_db"), "THRESHOLD"},
    {gate("range_db"), "RANGE"},
    {gate("attack_ms"), "ATTACK"},
    {gate("hold_ms"), "HOLD"},
    {gate("release_ms"), "RELEASE"},
}};

// The reduction meter; absent, negative or not a number reads as none.
float reduction_of(const dsp::FxTap* tap) {
  const float gr = tap ? tap->meter(METER_REDUCTION) : 0.0f;
  return gr > 0 ? gr : 0.0f;
}

}  // namespace

// The margins are a piece's size plus a gap of 8: 42 on the right holds the 34 wide column, 30 at
// the bottom holds the 22 high key strip.
GateLayout gate_layout(const ImRect& rect) {
  const dynamics::FrameRects f = dynamics::frame_rects(rect, 1);
  const ImRect& t = f.top;
  GateLayout g;
  g.top = t;
  g.knobs = f.knobs;
  g.knob = f.knob;
  g.plot = ImRect(t.Min.x, t.Min.y, t.Max.x - 42, t.Max.y - 30);
  g.under = dynamics::below_title(g.plot);
  g.column = ImRect(t.Max.x - 34, t.Min.y, t.Max.x, t.Max.y - 30);
  g.strip = ImRect(t.Min.x, t.Max.y - 22, t.Max.x, t.Max.y);
  return g;
}

// The clamp holds the line inside the area: -42 dB lies halfway up, and -100 dB stays on the
// bottom edge.
float gate_threshold_y(const ImRect& under, double threshold_db) {
  const double t = std::clamp((threshold_db - LO_DB) / (HI_DB - LO_DB), 0.0, 1.0);
  return under.Max.y - under.GetHeight() * static_cast<float>(t);
}

// The range is a negative gain, so -40 gives a scale of 40 and -3 gives the minimum of 6. NaN
// needs its own test because std::max would return it when it is the first argument.
float gate_gr_scale(double range_db) {
  return std::isnan(range_db) ? 6.0f : static_cast<float>(std::max(-range_db, 6.0));
}

void gate_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                const dsp::FxTap* tap) {
  const dynamics::FrameRects f = dynamics::frame(ui, rect, 1);
  const GateLayout g = gate_layout(rect);
  const double thr = fx.host.model(gate("threshold_db"));
  const double range = fx.host.model(gate("range_db"));
  const theme::Rgba accent = accent_of(snapshot, ACCENT);
  const bool keyed = snapshot.sidechain.has_value();
  ImDrawList* p = ui.painter;

  kit::well(p, g.plot);
  // One point wider than the plot on each side. The clip must be popped before the badge, key
  // strip and column are drawn, as the last two lie outside it.
  p->PushClipRect(ImVec2(g.plot.Min.x - 1, g.plot.Min.y - 1), ImVec2(g.plot.Max.x + 1, g.plot.Max.y + 1),
                  true);
  const ImRect u = dynamics::under_title(ui, g.plot);
  const float y = gate_threshold_y(u, thr);
  p->AddRectFilled(ImVec2(u.Min.x, y), u.Max, theme::to_im(theme::alpha(accent, 0.05f)));

  const float gr = reduction_of(tap);
  if (tap) {
    const dynamics::Hist hist{*tap, u, HISTORY, LO_DB, HI_DB};
    hist.grid(ui);
    hist.level(ui, RING_INPUT, INPUT, 0.28f, 0.7f);
    hist.level(ui, RING_OUTPUT, accent, 0.3f, 1.0f);
    if (keyed && tap->rings().size() > RING_KEY) hist.level(ui, RING_KEY, sidechain::KEY_ACCENT, 0, 0.95f);
  }

  // The grab area reaches 6 points either side of the line. The drag map is given points per dB:
  // an area 168 high gives 168 / 84 = 2.
  const ui::Response handle = ui::interact(ui, ImRect(u.Min.x, y - 6, u.Max.x, y + 6),
                                           ui.make_id("grab", snapshot.id, "thr"), ui::DRAG);
  // Dragging up raises the threshold: the plot's height spans 84 dB, a quarter of that with Shift.
  param::drag_param(fx.host, ui, handle, gate("threshold_db"),
                    param::vertical_map(u.GetHeight() / (HI_DB - LO_DB), 0.25));
  const bool hot = handle.hovered || handle.dragged;
  if (hot) ui.cx.set_cursor(ui::Cursor::ResizeVertical);
  p->AddLine(ImVec2(u.Min.x, y), ImVec2(u.Max.x, y), theme::to_im(hot ? WHITE : THRESHOLD),
             hot ? 2.0f : 1.5f);
  widgets::caps(ui.cx, p, ImVec2(u.Min.x + 8, y - 8), {Align::Start, Align::Centre},
                "THRESHOLD " + kit::show(kit::Fmt::Db, thr), THRESHOLD);
  p->PopClipRect();

  // Less than 1 dB of reduction counts as open, so a missing tap reads OPEN too; the badge lights
  // up only when the panel is also live.
  const bool open = gr < 1;
  const bool lit = open && fx.live;
  const ImRect badge(u.Max.x - 56, g.top.Min.y + 3, u.Max.x - 6, g.top.Min.y + 18);
  p->AddRectFilled(badge.Min, badge.Max,
                   theme::to_im(lit ? theme::mix(BADGE_BASE, accent, 0.45f) : BADGE_OFF), 3);
  widgets::caps(ui.cx, p, badge.GetCenter(), {Align::Centre, Align::Centre}, open ? "OPEN" : "CLOSED",
                lit ? WHITE : BADGE_TEXT);
  dynamics::title(ui, g.top,
                  keyed ? "INPUT \xC2\xB7 GATED OUTPUT \xC2\xB7 KEY" : "INPUT \xC2\xB7 GATED OUTPUT");

  sidechain::key_strip(fx, ui, g.strip, keyed, false);
  // Drawn after the history so that the frame lies over its edges.
  kit::well_frame(p, g.plot);
  dynamics::gr_column(ui, g.column, gr, gate_gr_scale(range));

  // Centres knob size / 2 + 10 below the well's top: the row helper places them 2 below the top
  // of the rectangle it is given.
  const ImRect row(f.knobs.Min.x, f.knobs.Min.y + 8, f.knobs.Max.x, f.knobs.Max.y);
  param::knob_row(fx.host, ui, row, KNOBS, accent, f.knob);
}

}  // namespace plenvor::panels::fx
