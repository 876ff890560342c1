/*
 * Draws the strip under the EQ graph: the controls of the selected band, or usage hints when no
 * band that is on is selected. Each pass lays the row out afresh from the frame's band values,
 * draws every control and sends any edit straight away through the helpers in band_ops.cpp or
 * `fx_send`. Type, frequency, gain, slope and Q run from the left while the buttons run from the
 * right, and a narrow panel moves placement and dynamics to a second row.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "fx/eq/frame.h"
#include "kit/buttons.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "kit/shapes.h"
#include "kit/trace.h"
#include "param/controls.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx {

namespace {

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba FILL = rgb(0x20, 0x23, 0x27);
constexpr theme::Rgba EDGE = rgb(0x0A, 0x0B, 0x0C);
constexpr theme::Rgba CAPTION = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba DIM = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba NUMBER = rgb(0x12, 0x12, 0x12);
constexpr theme::Rgba LISTEN = rgb(0xD9, 0xB8, 0x3C);
constexpr theme::Rgba BYPASS = rgb(0xC9, 0x7A, 0x3A);

ImU32 im(theme::Rgba c) { return theme::to_im(c); }

// A caption over a control of the row: `caps` at (x + 1, t + 5); the control spans t + 12 .. t + 36.
ImRect captioned(EqFrame& f, float x, float t, float w, std::string_view caption) {
  widgets::caps(f.ui.cx, f.ui.painter, ImVec2(x + 1, t + 5), {Align::Start, Align::Centre}, caption, CAPTION);
  return ImRect(x, t + 12, x + w, t + 36);
}

double field(EqFrame& f, size_t b, dsp::eq::Field field, float x, float t, float w, std::string_view caption,
             kit::Fmt fmt) {
  // Unlike `captioned`, this passes the whole height, caption included, because `field_param` is
  // given the caption as well.
  ImRect r(x, t, x + w, t + 36);
  return param::field_param(f.fx.host, f.ui, r, eq_ref(b, field), caption, fmt);
}

void note_text(EqFrame& f, ImVec2 at, Align h, double freq) {
  widgets::num(f.ui.cx, f.ui.painter, at, {h, Align::Centre}, kit::note_of(freq), 10.5f, DIM);
}

// `x` is the running left edge of the first row. Controls that a type lacks add nothing to it, so
// the later ones close up.
void band(EqFrame& f, size_t b, float t) {
  const Fx& fx = f.fx;
  ui::Ui& ui = f.ui;
  ImDrawList* p = ui.painter;
  const bool narrow = f.layout.narrow;
  const ImRect& in = f.layout.inspector;
  const BandCfg& c = f.bands[b];
  // The palette repeats if there are more bands than colours.
  const theme::Rgba colour = BAND_COLOURS[b % BAND_COLOURS.size()];
  // Takes the narrow size first, then the wide one.
  const auto pick = [narrow](float n, float w) { return narrow ? n : w; };

  p->AddRectFilled(in.Min, ImVec2(in.Min.x + 3, in.Max.y), im(colour), 4, ImDrawFlags_RoundCornersLeft);
  p->AddCircleFilled(ImVec2(in.Min.x + 22, t + 22), 10, im(colour), 24);
  widgets::num(ui.cx, p, ImVec2(in.Min.x + 22, t + 22), {Align::Centre, Align::Centre}, b + 1, 10, NUMBER);

  // First row.
  float x = in.Min.x + 12 + pick(26, 30);
  const ImRect type_rect = captioned(f, x, t, pick(80, 100), "TYPE");
  // `c` is not changed by the send, so the rest of this pass still lays out the old type.
  if (const auto picked = kit::dropdown(ui, type_rect, ui.make_id("eq_type", b), TYPE_LABELS, c.type.index()))
    eq_set_type(fx, b, c, BandType{static_cast<BandType::Kind>(*picked)});
  x += pick(86, 110);
  field(f, b, dsp::eq::FIELD_FREQ, x, t, pick(66, 80), "FREQ", kit::Fmt::Hz);
  x += pick(72, 90);
  if (!narrow) {
    // Zero width, because only the caption is wanted and the returned rectangle goes unused.
    captioned(f, x, t, 0, "NOTE");
    note_text(f, ImVec2(x + 1, t + 24), Align::Start, c.freq);
    x += 72;
  }
  if (c.type.has_gain()) {
    field(f, b, dsp::eq::FIELD_GAIN, x, t, pick(60, 72), "GAIN", kit::Fmt::Db);
    x += pick(66, 82);
  }
  if (c.type.is_cut()) {
    const ImRect slope_rect = captioned(f, x, t, pick(78, 96), "SLOPE");
    const auto at = std::find(std::begin(SLOPES), std::end(SLOPES), c.slope);
    // A slope that matches no entry exactly is shown as the second one; the parameter itself is
    // left alone until the user picks.
    const size_t shown = at == std::end(SLOPES) ? 1 : static_cast<size_t>(at - std::begin(SLOPES));
    if (const auto picked = kit::dropdown(ui, slope_rect, ui.make_id("eq_slope", b), SLOPE_LABELS, shown)) {
      const FieldValue v[] = {{dsp::eq::FIELD_SLOPE, SLOPES[*picked]}};
      eq_set(fx, b, v);
    }
    x += pick(84, 106);
  }
  // Kept because the wide layout places the next group relative to Q, after the optional controls
  // have moved it.
  const float q_x = x;
  field(f, b, dsp::eq::FIELD_Q, x, t, pick(42, 56), "Q", kit::Fmt::Plain);

  // Buttons at the right end, from the right.
  const float right = f.axes.graph.Max.x - 10;
  const ImRect del(right - 24, t + 12, right, t + 36);
  const ui::Response dr = ui::interact(ui, del, ui.make_id("eq_del", b), ui::CLICK);
  p->AddRectFilled(del.Min, del.Max, im(dr.hovered ? rgb(0x6A, 0x43, 0x42) : rgb(0x2A, 0x2E, 0x33)), 3);
  kit::stroke_inside(p, del, 3, 1, EDGE);
  kit::ic_x(p, del, dr.hovered ? rgb(0xFF, 0xFF, 0xFF) : DIM);
  ui::tooltip(ui, dr, "Delete this band (Delete key)");
  // The band index was passed by value, so clearing the selection here does not disturb the
  // drawing that follows.
  if (dr.clicked) eq_remove_band(fx, b);

  // Solo counts bands from 1, which leaves 0 to mean that none is soloed.
  const bool listening = f.solo == static_cast<int>(b + 1);
  const float listen_w = pick(24, 50);
  const ImRect listen(del.Min.x - 4 - listen_w, t + 12, del.Min.x - 4, t + 36);
  const ui::Response lr = kit::toggle(ui, listen, ui.make_id("eq_solo", b), narrow ? "S" : "Listen", listening, LISTEN);
  ui::tooltip(ui, lr, "Hear only what this band works on (or Alt-drag the band)");
  if (lr.clicked) {
    // There is a single solo value, so listening to this band replaces any other band's solo.
    fx.fx_send({{EQ_SOLO, listening ? 0.0 : static_cast<double>(b + 1)}}, std::nullopt);
  }
  const float byp_w = pick(32, 54);
  const ImRect byp(listen.Min.x - 4 - byp_w, t + 12, listen.Min.x - 4, t + 36);
  const ui::Response br = kit::toggle(ui, byp, ui.make_id("eq_byp", b), narrow ? "Byp" : "Bypass", c.bypass, BYPASS);
  ui::tooltip(ui, br, "Keep the band but take it out of the signal");
  if (br.clicked) {
    // On is sent along with either bypass state, so the toggle leaves the band in place whichever
    // way it goes.
    const FieldValue v[] = {{dsp::eq::FIELD_BYPASS, c.bypass ? 0.0 : 1.0}, {dsp::eq::FIELD_ON, 1.0}};
    eq_set(fx, b, v);
  }

  // Placement and dynamics: a second row when narrow.
  const float row = narrow ? t + 42 : t;
  // In the narrow layout the second row starts at t + 42, 6 points below the first. With t 6
  // points into the strip it ends at 84, inside the 88 points `eq_layout` reserves. In the wide
  // layout the group starts 70 points after Q's left edge, 14 past its 56-point field.
  const float place_x = narrow ? in.Min.x + 12 : q_x + 66 + 4;
  // The position in this list is sent as the parameter's value and compared with `place.index()`,
  // so the order must follow that index.
  static constexpr std::string_view PLACES[] = {"ST", "L", "R", "M", "S"};
  const ImRect place = captioned(f, place_x, row, pick(136, 150), "PLACEMENT");
  if (const auto picked = kit::segmented(ui, place, ui.make_id("eq_place", b), PLACES, c.place.index(), colour)) {
    const FieldValue v[] = {{dsp::eq::FIELD_PLACE, static_cast<double>(*picked)}};
    eq_set(fx, b, v);
  }
  const bool dynamic = c.dynamic();
  if (c.type.has_gain()) {
    const float dx = place_x + pick(142, 164);
    const ImRect dyn = captioned(f, dx, row, pick(56, 62), "DYNAMIC");
    const ui::Response r = kit::toggle(ui, dyn, ui.make_id("eq_dyn", b), dynamic ? "On" : "Off", dynamic, colour);
    ui::tooltip(ui, r, "Let this band's gain move with the level inside it");
    if (r.clicked) {
      // The range doubles as the on switch. Turning dynamics off overwrites it with 0, so turning
      // them on again starts from `DYNAMIC_ON` and not from the earlier range.
      const FieldValue v[] = {{dsp::eq::FIELD_DYN_RANGE, dynamic ? 0.0 : DYNAMIC_ON}};
      eq_set(fx, b, v);
    }
    if (dynamic) {
      const float w = pick(62, 72);
      // `w` serves as both field width and offset from the toggle: 62 against a 56-point toggle
      // leaves a gap of 6 when narrow, and 72 against 62 leaves 10 when wide.
      field(f, b, dsp::eq::FIELD_DYN_THRESH, dx + w, row, w, "THRESHOLD", kit::Fmt::Db);
      const float range_x = dx + w + pick(68, 82);
      field(f, b, dsp::eq::FIELD_DYN_RANGE, range_x, row, w, "RANGE", kit::Fmt::Db);
      const float x3 = range_x + pick(68, 82);
      // The wide row shares its line with the buttons, so this readout is dropped when fewer than
      // 50 points remain before Bypass. The narrow second row has no buttons to run into.
      if (narrow || x3 + 50 < byp.Min.x) {
        captioned(f, x3, row, 0, "NOW");
        const double live = f.live_gain[b];
        widgets::num(ui.cx, p, ImVec2(x3 + 1, row + 24), {Align::Start, Align::Centre}, kit::show(kit::Fmt::Db, live),
                     10.5f, std::fabs(live) > 0.05 ? colour : DIM);
      }
    }
  }
  // The narrow first row has no note column, so the note goes to the right end of the second row,
  // unless the dynamics fields occupy it.
  if (narrow && !dynamic) note_text(f, ImVec2(f.axes.graph.Max.x - 12, t + 42 + 24), Align::End, c.freq);
}

}  // namespace

void eq_inspector(EqFrame& f) {
  const ImRect& in = f.layout.inspector;
  ImDrawList* p = f.ui.painter;
  p->AddRectFilled(in.Min, in.Max, im(FILL), 4);
  kit::stroke_inside(p, in, 4, 1, EDGE);
  const float t = in.Min.y + (f.layout.narrow ? 6 : 8);
  // `eq_panel` keeps the selection of a band that is off while a drag is under way, so being
  // selected is not enough to show the controls.
  if (f.selected && f.bands[*f.selected].on) {
    band(f, *f.selected, t);
    return;
  }
  const float cy = in.GetCenter().y;
  widgets::text(f.ui.cx, p, ImVec2(in.Min.x + 12, f.layout.narrow ? cy - 9 : cy), {Align::Start, Align::Centre},
                "Double-click the graph to add a band  \xC2\xB7  drag to move  \xC2\xB7  scroll or Ctrl-drag for Q", 11,
                DIM);
  if (f.layout.narrow) {
    widgets::text(f.ui.cx, p, ImVec2(in.Min.x + 12, cy + 9), {Align::Start, Align::Centre},
                  "Right-click for type, slope, placement, dynamics  \xC2\xB7  Alt-drag to listen  \xC2\xB7  Delete removes",
                  10.5f, CAPTION);
  } else {
    // Only the wide layout has room for the count; the narrow one uses its second line for more
    // hints.
    const auto on = std::count_if(f.bands.begin(), f.bands.end(), [](const BandCfg& c) { return c.on; });
    widgets::num(f.ui.cx, p, ImVec2(f.axes.graph.Max.x - 12, cy), {Align::End, Align::Centre},
                 std::to_string(on) + " / 24 bands", 10, CAPTION);
  }
}

}  // namespace plenvor::panels::fx
