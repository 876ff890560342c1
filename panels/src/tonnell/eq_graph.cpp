/*
 * Draws a pad's equaliser curve and lets its four bands be dragged on it. tn_eq works out the base
 * and the effective values, paints the graph from eq_curve and then runs one handle per band on
 * top. eq_axis and eq_y map frequency and gain to pixels for curve and handles alike, so each
 * handle stays in line with the graph. A handle moves in two directions but its drag carries a
 * single number, so eq_pack joins frequency and gain and eq_unpack parts them again.
 */
#include "tonnell/eq_graph.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "kit/fmt.h"
#include "kit/grids.h"
#include "kit/paint.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "tonnell/pad_edit.h"
#include "ui/response.h"
#include "widgets/drag.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tonnell {
namespace {

using widgets::Align;

constexpr theme::Rgba ZERO_LINE = theme::rgb(0x3A, 0x3E, 0x45);
constexpr theme::Rgba FLAT_HANDLE = theme::rgb(0x21, 0x24, 0x29);

// Each channel (premultiplied alpha included) scaled by n / 255.
theme::Rgba scaled(theme::Rgba c, int n) {
  const auto s = [n](uint8_t x) { return static_cast<uint8_t>(std::lround(x * n / 255.0)); };
  return theme::Rgba{s(c.r), s(c.g), s(c.b), s(c.a)};
}

void handle(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const kit::FreqAxis& axis, std::string_view track,
            uint8_t note, size_t band, const state::PadValues& base, const state::PadValues& values, theme::Rgba colour) {
  const EqBand& b = EQ_BANDS[band];
  const state::Field& fr = state::PAD_FIELDS[b.freq];
  const state::Field& gr = state::PAD_FIELDS[b.gain];
  const double packed = eq_pack(values[b.freq], values[b.gain]);
  const auto [hz0, db0] = eq_unpack(packed);
  const ImVec2 at(axis.x_of(std::max(hz0, 1.0)), eq_y(rect, db0));
  const ui::Response r = ui::interact(ui, ImRect(at.x - 8, at.y - 8, at.x + 8, at.y + 8), ui.make_id("tn_eqh", note, band),
                                      ui::CLICK_AND_DRAG);
  // The drag works on the packed number, with its map limited to the ranges of both fields.
  const widgets::Dragged d = widgets::drag_state(ui, r, packed, param::while_dragged(r, [&] {
    return param::tn_eq_map(axis, EQ_RANGE_DB, rect.GetHeight(), gr.min, gr.max, fr.min, fr.max);
  }));
  if (const auto send = d.send()) {
    const auto [hz, db] = eq_unpack(send->first);
    // Both fields go in one command, so a slanting drag never sends a new frequency with the old
    // gain. Gain is rounded to tenths: -3.4567 dB is sent as -3.5.
    json::Value set = json::Value::object();
    set[std::string(fr.name)] = number(hz);
    set[std::string(gr.name)] = number(std::round(db * 10) / 10);
    pad_set(host, track, note, std::move(set), send->second);
  }
  if (ui::double_clicked(ui, r)) {
    json::Value set = json::Value::object();
    set[std::string(fr.name)] = number(base[b.freq]);
    set[std::string(gr.name)] = number(base[b.gain]);
    pad_set(host, track, note, std::move(set));
  }
  // Painted from the drag's shown value rather than the stored one, so the disc need not wait for
  // the state to catch up.
  const auto [hz, db] = eq_unpack(d.shown);
  const ImVec2 c(axis.x_of(std::max(hz, 1.0)), eq_y(rect, db));
  const bool hot = r.hovered || d.dragging;
  ImDrawList* p = ui.painter;
  const float radius = hot ? 5.5f : 4.5f;
  // A band within 0.05 dB of flat gets the dull fill.
  kit::disc(p, c, radius, theme::to_im(std::fabs(db) > 0.05 ? colour : FLAT_HANDLE), 16);
  kit::ring(p, c, radius, theme::to_im(hot ? theme::rgb(0xFF, 0xFF, 0xFF) : FRAME_DARK), 16, 1);
  if (!hot) return;
  widgets::text(ui.cx, p, ImVec2(c.x, c.y - 12), {Align::Centre, Align::Centre},
                kit::fmt_hz(hz) + " " + kit::fixed(db, 1, true) + " dB", 9, LIGHT);
  ui::tooltip(ui, r, std::string(b.name) + ": drag to move, Shift for fine, double-click for the mix's setting");
}

}  // namespace

// Shelves have no Q field, and eq_response_db gives them EQ_SHELF_Q instead. The position in this
// list is the band number used in the handles' ids.
const std::array<EqBand, 4> EQ_BANDS{{
    {"Low shelf", state::EQ_LOW_HZ, state::EQ_LOW_DB, dsp::FilterKind::LowShelf, std::nullopt},
    {"Bell 1", state::EQ_MID1_HZ, state::EQ_MID1_DB, dsp::FilterKind::Peak, state::EQ_MID1_Q},
    {"Bell 2", state::EQ_MID2_HZ, state::EQ_MID2_DB, dsp::FilterKind::Peak, state::EQ_MID2_Q},
    {"High shelf", state::EQ_HIGH_HZ, state::EQ_HIGH_DB, dsp::FilterKind::HighShelf, std::nullopt},
}};

// The 2 px inset on both sides must match the x positions in eq_curve.
kit::FreqAxis eq_axis(const ImRect& rect) {
  return kit::FreqAxis{rect.Min.x + 2, rect.Min.y, rect.Max.x - 2, rect.Max.y, 16, 22000};
}

// Zero gain lies on the centre line and a gain of EQ_RANGE_DB lands 6 px inside the top edge. In a
// rectangle 112 px high, half that range is (56 - 6) / 2 = 25 px above the centre.
float eq_y(const ImRect& rect, double gain_db) {
  return rect.GetCenter().y - static_cast<float>(gain_db / EQ_RANGE_DB) * (rect.GetHeight() / 2 - 6);
}

// Evaluates each band's filter on the unit circle at the given frequency and adds the results in
// dB, which equals multiplying the gains of filters in series.
double eq_response_db(const state::PadValues& v, double hz) {
  const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * hz / EQ_RATE);
  const std::complex<double> z2 = z1 * z1;
  double sum = 0;
  for (const EqBand& b : EQ_BANDS) {
    // Nearly flat bands are left out; written as a negation, the test also leaves out a gain that
    // is not a number.
    if (!(std::fabs(v[b.gain]) > 0.005)) continue;
    dsp::Biquad s;
    s.set(b.kind, static_cast<float>(EQ_RATE), static_cast<float>(v[b.freq]),
          static_cast<float>(b.q ? v[*b.q] : EQ_SHELF_Q), static_cast<float>(v[b.gain]));
    const std::complex<double> h = (static_cast<double>(s.b0) + static_cast<double>(s.b1) * z1 + static_cast<double>(s.b2) * z2) /
                                   (1.0 + static_cast<double>(s.a1) * z1 + static_cast<double>(s.a2) * z2);
    // The norm is the squared magnitude, hence 10 and not 20: a magnitude of 2 has norm 4, about
    // 6.02 dB. The floor keeps the logarithm finite, at -120 dB.
    sum += 10 * std::log10(std::max(std::norm(h), 1e-12));
  }
  return sum;
}

std::vector<ImVec2> eq_curve(const ImRect& rect, const state::PadValues& v) {
  const kit::FreqAxis axis = eq_axis(rect);
  const float width = rect.GetWidth();
  // About one segment for every 2 px and never fewer than 16: a width of 200 gives 100 segments
  // and 101 points.
  const int n = width < 34 ? 16 : static_cast<int>(std::floor(width / 2));
  std::vector<ImVec2> points(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const float x = rect.Min.x + 2 + static_cast<float>(i) / static_cast<float>(n) * (width - 4);
    // Beyond the graph's range the curve runs flat along the limit.
    const double db = std::clamp(eq_response_db(v, axis.freq_at(x)), -EQ_RANGE_DB, EQ_RANGE_DB);
    points[static_cast<size_t>(i)] = ImVec2(x, eq_y(rect, db));
  }
  return points;
}

// 1000 Hz at -3.5 dB becomes 1000046.5, and unpacking gives 1000 and 46.5 - 50 = -3.5. This holds
// while the gain plus 50 is at least 0 and below 1000; the frequency is kept in whole hertz.
double eq_pack(double hz, double gain_db) { return 1000 * std::round(hz) + gain_db + 50; }

std::pair<double, double> eq_unpack(double packed) {
  const double hz = std::floor(packed / 1000);
  return {hz, packed - 1000 * hz - 50};
}

void tn_eq(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& rect, std::string_view track,
           uint8_t note) {
  const View& v = *st.derived.view;
  // The base is kept apart from the effective values because a double-click on a handle returns to
  // it.
  const state::PadValues base = base_values(v, note);
  const state::PadValues values = v.plugin_state.pad_over(note, base);
  const theme::Rgba colour = v.plugin_state.raw ? MUTED : ACCENT;
  const kit::FreqAxis axis = eq_axis(rect);
  ImDrawList* p = ui.painter;
  const ImRect inner = kit::inset(rect, 1);
  p->PushClipRect(inner.Min, inner.Max, true);
  kit::fill(p, rect, 4, WELL_FILL);
  kit::grid(axis, ui);
  const float mid = std::floor(rect.GetCenter().y);
  p->AddRectFilled(ImVec2(rect.Min.x, mid), ImVec2(rect.Max.x, mid + 1), theme::to_im(ZERO_LINE));
  const std::vector<ImVec2> curve = eq_curve(rect, values);
  kit::fill_grad(p, curve, scaled(colour, 63), scaled(colour, 5), eq_y(rect, 0));
  kit::stroke(p, curve.data(), static_cast<int>(curve.size()), theme::to_im(colour), ImDrawFlags_None, 1.6f);
  for (size_t band = 0; band < EQ_BANDS.size(); ++band) handle(host, ui, rect, axis, track, note, band, base, values, colour);
  // The clip ends before the frame is drawn, since its outer line lies 1 px outside the rectangle
  // and would be cut off.
  p->PopClipRect();
  kit::stroke_inside(p, rect, 4, 1, FRAME_DARK);
  kit::stroke_inside(p, ImRect(rect.Min.x - 1, rect.Min.y - 1, rect.Max.x + 1, rect.Max.y + 1), 5, 1, FRAME_LIGHT);
}

}  // namespace plenvor::panels::tonnell
