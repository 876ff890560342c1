/*
 * Draws the bus compressor's editor: a reduction bar over a history with a draggable threshold
 * line, two large knobs, a key strip with its fields, and rows of stepped choices. All positions
 * come from parts_of, which bus_layout also uses, so the published layout and the drawn one agree.
 * Values are read from the host each frame, and changes go back through the param helpers or
 * fx_send; the panel keeps no state of its own.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/classic/buscomp_params.h"
#include "dsp/param_ref.h"
#include "fx/classic/kit.h"
#include "fx/classic/panels.h"
#include "fx/sidechain/key_strip.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::classic {

namespace {

consteval dsp::ParamRef buscomp(std::string_view name) {
  return dsp::param_ref(dsp::classic::BUSCOMP_PARAMS, name);
}

using widgets::Align;

constexpr theme::Rgba ACCENT = theme::rgb(0x5B, 0x8D, 0xEF);
constexpr size_t METER_REDUCTION = 0;
constexpr float LINE_LO = -48, LINE_HI = 6;  // dB at the plot's bottom and top edges

// Each list is matched to its labels by position, so an entry added to one must be added to the
// other at the same place.
constexpr std::array<double, 3> RATIOS{2, 4, 10};
constexpr std::array<double, 6> ATTACKS{0.1, 0.3, 1, 3, 10, 30};
constexpr std::array<double, 4> RELEASES{0.1, 0.3, 0.6, 1.2};
constexpr std::array<std::string_view, 3> RATIO_LABELS{"2", "4", "10"};
constexpr std::array<std::string_view, 6> ATTACK_LABELS{".1", ".3", "1", "3", "10", "30"};
// "Auto" has no counterpart in RELEASES: its index, 4, stands for the auto_release switch and must
// never be used to read a time.
constexpr std::array<std::string_view, 5> RELEASE_LABELS{".1", ".3", ".6", "1.2", "Auto"};

// The picture area before the key strip is cut from it, and the frame it belongs to.
struct Parts {
  dynamics::FrameRects f;
  ImRect full_top;
  BusLayout l;
};

// The order matters: the full picture area is saved first, then f.top loses 30 pixels (22 for the
// strip and 8 of gap), and only then does hero_rects divide what is left.
Parts parts_of(const ImRect& rect) {
  Parts p;
  p.f = dynamics::frame_rects(rect, 1);
  p.full_top = p.f.top;
  const ImRect& top = p.full_top;
  // Width kept free at the strip's right for the fields that buscomp_panel places there.
  const float e = p.f.wide ? 196.0f : 120.0f;
  p.l.strip = ImRect(top.Min.x, top.Max.y - 22, top.Max.x - e, top.Max.y);
  p.f.top.Max.y -= 30;
  const HeroRects h = hero_rects(p.f);
  const float hs = h.middle.GetHeight() > 200 ? 54.0f : 46.0f;
  p.l.history = ImRect(h.middle.Min.x, h.middle.Min.y + hs + 6, h.middle.Max.x, h.middle.Max.y);
  p.l.plot = ImRect(p.l.history.Min.x, p.l.history.Min.y + 21, p.l.history.Max.x, p.l.history.Max.y);
  p.l.row_y = p.f.knobs.Min.y + 8 + p.f.knob / 2;
  const float cw = p.f.wide ? 34.0f : 26.0f, g = p.f.wide ? 16.0f : 10.0f;
  const float y0 = p.l.row_y - 9, y1 = p.l.row_y + 13;
  const float x = p.f.knobs.Min.x + 10;
  // Rows of equal cells, one per label, with a gap between rows. In the wide layout, measured from
  // the knob area's left edge, ratio spans 10..112, attack 128..332 and release 348..532, the last
  // with 14 pixels beyond its five cells.
  p.l.ratio = ImRect(x, y0, x + 3 * cw, y1);
  p.l.attack = ImRect(p.l.ratio.Max.x + g, y0, p.l.ratio.Max.x + g + 6 * cw, y1);
  p.l.release = ImRect(p.l.attack.Max.x + g, y0, p.l.attack.Max.x + g + 5 * cw + 14, y1);
  return p;
}

}  // namespace

BusLayout bus_layout(const ImRect& rect) { return parts_of(rect).l; }

// Linear over 54 dB: -48 lies on the bottom edge, 6 on the top, and -21 halfway, as 27 / 54 = 0.5.
// A threshold outside that range gives a y outside the plot.
float bus_threshold_y(const ImRect& plot, double threshold_db) {
  return plot.Max.y - plot.GetHeight() * static_cast<float>((threshold_db - LINE_LO) / (LINE_HI - LINE_LO));
}

void buscomp_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                   const dsp::FxTap* tap) {
  const Parts parts = parts_of(rect);
  const BusLayout& l = parts.l;
  dynamics::frame(ui, rect, 1);
  const Skeleton s = skeleton(fx, ui, snapshot, ACCENT, parts.f);
  const ImRect& knobs = s.f.knobs;
  const bool keyed = snapshot.sidechain.has_value();
  const double threshold = fx.host.model(buscomp("threshold_db"));
  ImDrawList* p = ui.painter;

  gr_bar(ui, s.h.middle, "GAIN REDUCTION", s.live,
         keyed ? std::optional<SubLabel>(SubLabel{"KEYED", colours::KEY}) : std::nullopt,
         meter_of(tap, METER_REDUCTION), 12);
  gr_history(ui, l.history, tap, keyed, -48);

  // The threshold line on the history: dragged up and down over the plot's 54 dB.
  const ImRect& plot = l.plot;
  const float y = bus_threshold_y(plot, threshold);
  ImRect grab(plot.Min.x, y - 6, plot.Max.x, y + 6);
  // Limits the handle to what is visible, so that a line scrolled out of view cannot be grabbed.
  // ClipWithFull also keeps the rectangle from turning inside out when nothing of it is left.
  grab.ClipWithFull(ImRect(p->GetClipRectMin(), p->GetClipRectMax()));
  const ui::Response handle = ui::interact(ui, grab, ui.make_id("grab", snapshot.kind, "bus_thr"), ui::DRAG);
  // The drag covers the same range over the same height as bus_threshold_y; on a plot 270 pixels
  // high, both work at 5 pixels per dB.
  param::drag_param(fx.host, ui, handle, buscomp("threshold_db"),
                    param::comp_range_map(LINE_HI, LINE_LO, plot.GetHeight()));
  const bool hot = handle.hovered || handle.dragged;
  if (hot) ui.cx.set_cursor(ui::Cursor::ResizeVertical);
  const ImRect inner = kit::inset(l.history, 1);
  p->PushClipRect(inner.Min, inner.Max, true);
  const std::array<ImVec2, 2> line{ImVec2(l.history.Min.x, y), ImVec2(l.history.Max.x, y)};
  kit::dashed(p, line, hot ? 1.5f : 1.0f, hot ? s.accent : at_opacity(s.accent, 204), 4, 3);
  widgets::num(ui.cx, p, ImVec2(l.history.Min.x + 8, y - 7), {Align::Start, Align::Centre},
               kit::show(kit::Fmt::Db, threshold), 9, s.accent);
  p->PopClipRect();

  hero_knobs(fx, ui, s, {buscomp("threshold_db"), "THRESHOLD"}, {buscomp("makeup_db"), "MAKE-UP"}, "HOW MUCH",
             "LEVEL OUT");

  // The key strip and the fields at its right.
  const ImRect& strip = l.strip;
  const float m = strip.GetCenter().y, right = parts.full_top.Max.x;
  sidechain::key_strip(fx, ui, strip, keyed, false);
  const widgets::Anchor right_centre{Align::End, Align::Centre};
  // Marks the right edge of the free space and moves left as fields are placed. In the narrow
  // layout the mix field and its label come first, and the label's measured left edge decides
  // where the filter field ends. In the wide layout mix is a knob in the bottom row instead.
  float e = right;
  if (!s.f.wide) {
    ImRect mix(right - 52, strip.Min.y, right, strip.Max.y);
    param::field_param(fx.host, ui, mix, buscomp("mix"), "", kit::Fmt::Percent);
    e = widgets::caps(ui.cx, p, ImVec2(right - 57, m), right_centre, "MIX", colours::CAPTION).Min.x - 10;
  }
  ImRect hpf(e - 56, strip.Min.y, e, strip.Max.y);
  param::field_param(fx.host, ui, hpf, buscomp("sc_hpf_hz"), "", kit::Fmt::Hz);
  widgets::caps(ui.cx, p, ImVec2(e - (s.f.wide ? 62 : 61), m), right_centre, "SC HPF", colours::CAPTION);

  // The stepped controls.
  const size_t ratio = nearest_choice(RATIOS, fx.host.model(buscomp("ratio")));
  if (const auto pick = row_choice(ui, s, l.ratio.Min.x, l.ratio.GetWidth(), "bus_ratio", snapshot.kind,
                                   RATIO_LABELS, ratio, "RATIO"))
    fx.fx_send({{buscomp("ratio"), RATIOS[*pick]}}, std::nullopt);
  const size_t attack = nearest_choice(ATTACKS, fx.host.model(buscomp("attack_ms")));
  if (const auto pick = row_choice(ui, s, l.attack.Min.x, l.attack.GetWidth(), "bus_att", snapshot.kind,
                                   ATTACK_LABELS, attack, "ATTACK ms"))
    fx.fx_send({{buscomp("attack_ms"), ATTACKS[*pick]}}, std::nullopt);
  const bool auto_release = fx.host.model(buscomp("auto_release")) > 0.5;
  // Auto takes precedence over the stored time, which is not even read while it is on.
  const size_t release = auto_release ? 4 : nearest_choice(RELEASES, fx.host.model(buscomp("release_s")));
  if (const auto pick = row_choice(ui, s, l.release.Min.x, l.release.GetWidth(), "bus_rel", snapshot.kind,
                                   RELEASE_LABELS, release, "RELEASE s")) {
    // Picking Auto leaves the stored time out of the message. Picking a time sends both values
    // together, because the time alone would leave Auto on and the row would still show it.
    if (*pick == 4)
      fx.fx_send({{buscomp("auto_release"), 1}}, std::nullopt);
    else
      fx.fx_send({{buscomp("auto_release"), 0}, {buscomp("release_s"), RELEASES[*pick]}}, std::nullopt);
  }
  if (s.f.wide) {
    // The mix knob is centred in the space that the release row leaves at the right.
    const float a = l.release.Max.x + 6, b = knobs.Max.x - 4;
    param::knob(fx.host, ui, buscomp("mix"), "MIX", s.accent, (a + b) / 2, s.row_y + 2, s.f.knob);
  }
}

}  // namespace plenvor::panels::fx::classic
