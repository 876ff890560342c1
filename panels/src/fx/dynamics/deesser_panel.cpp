/*
 * Draws the de-esser's panel: input and output spectra with the band above the split frequency
 * shaded, a sibilance meter beside the split line, a reduction column and a row of knobs.
 * deesser_panel reads the parameters from the host once per frame and passes them on, so the
 * shading, meter and handle agree on one frequency. The geometry comes from deesser_layout and
 * axis_of, which draw nothing. Painting runs from back to front inside a clip rectangle, which is
 * popped before the frame and the reduction column are drawn.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "dsp/builtin/deesser_params.h"
#include "dsp/param_ref.h"
#include "fx/dynamics/analyser_feed.h"
#include "fx/dynamics/kit.h"
#include "fx/dynamics/panels.h"
#include "kit/fmt.h"
#include "kit/grids.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::dynamics {

namespace {

// Being consteval, the lookup runs while compiling, so a name that yields no constant stops the
// build instead of failing in a running panel.
consteval dsp::ParamRef deesser(std::string_view name) {
  return dsp::param_ref(dsp::builtin::DEESSER_PARAMS, name);
}

using theme::rgb;
using widgets::Align;

// The de-esser's tap: audio rings of the input and output; the reduction and the sibilance level.
constexpr size_t RING_INPUT = 2, RING_OUTPUT = 3;
constexpr size_t METER_GR = 0, METER_LEVEL = 1;

constexpr theme::Rgba ACCENT = rgb(0xD9, 0x8A, 0xC0);
constexpr theme::Rgba INPUT = rgb(0x6F, 0x78, 0x86);
constexpr theme::Rgba OUTPUT = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba MARKER = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba METER_WELL = rgb(0x2A, 0x2E, 0x33);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};

constexpr std::array<std::pair<dsp::ParamRef, std::string_view>, 3> KNOBS{{
    {deesser("freq"), "FREQUENCY"},
    {deesser("threshold_db"), "THRESHOLD"},
    {deesser("amount_db"), "REDUCTION"},
}};

// The panel and split_handle both take their axis from here; a different range in either would
// move the handle away from the shading it bounds.
kit::FreqAxis axis_of(const ImRect& s) { return {s.Min.x, s.Min.y, s.Max.x, s.Max.y, 200, 22000}; }

// The bar and the threshold marker both get their height from sibilance_y, so the bar's top meets
// the marker exactly when the level equals the threshold.
void sibilance_meter(ui::Ui& ui, const ImRect& t, float x, float level, double thr, bool live, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  // The insets of 16 at the bottom and 22 at the top repeat those in sibilance_y; change them
  // together or the bar leaves its well.
  const float bottom = t.Max.y - 16;
  p->AddRectFilled(ImVec2(x + 6, t.Min.y + 22), ImVec2(x + 12, bottom), theme::to_im(opacity(METER_WELL, 204)), 2);
  if (live) {
    const theme::Rgba c = level > thr ? accent : opacity(accent, 114);
    p->AddRectFilled(ImVec2(x + 6, sibilance_y(t, level)), ImVec2(x + 12, bottom), theme::to_im(c), 2);
  }
  // Drawn outside the live test, because the threshold is a setting and stays readable while
  // nothing is playing.
  const float y = sibilance_y(t, static_cast<float>(thr));
  p->AddLine(ImVec2(x + 3, y), ImVec2(x + 58, y), theme::to_im(MARKER), 1.5f);
  widgets::num(ui.cx, p, ImVec2(x + 18, y - 7), LEFT_CENTRE, kit::show(kit::Fmt::Db, thr), 9, MARKER);
}

void split_handle(const Fx& fx, ui::Ui& ui, const DeesserLayout& l, const model::Plugin& snapshot, double freq,
                  theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  const ImRect& s = l.spectrum;
  const kit::FreqAxis axis = axis_of(s);
  const float x = axis.x_of(freq);
  // The grab zone is 12 pixels wide around a line of at most 2. The plugin's id is part of the
  // widget id, which keeps the handles of two de-essers apart.
  const ui::Response r =
      ui::interact(ui, ImRect(x - 6, s.Min.y, x + 6, s.Max.y), ui.make_id("grab", snapshot.id, "freq"), ui::DRAG);
  param::drag_param(fx.host, ui, r, deesser("freq"), param::freq_axis_map(axis));
  const bool hot = r.hovered || r.dragged;
  if (hot) ui.cx.set_cursor(ui::Cursor::ResizeHorizontal);
  // x comes from the frequency read before the drag was handled, so a change made by this drag
  // shows once the panel reads the parameter again.
  p->AddLine(ImVec2(x, l.top.Min.y), ImVec2(x, l.top.Max.y), theme::to_im(hot ? WHITE : accent), hot ? 2.0f : 1.5f);
  const std::string caption = "SIBILANCE ABOVE " + upper(kit::fmt_hz(freq));
  const float w = text_w(ui.cx, caption, theme::Family::Proportional, 9.5f, 0.9f).first;
  const float y = l.top.Min.y + 10;
  // The caption sits right of the line while it ends more than 6 pixels before the spectrum's
  // edge, otherwise it flips to the left. With the edge at 600 and a caption 150 wide, it flips
  // from x = 426 on.
  if (x + 18 + w < s.Max.x - 6)
    widgets::caps(ui.cx, p, ImVec2(x + 18, y), LEFT_CENTRE, caption, accent);
  else
    widgets::caps(ui.cx, p, ImVec2(x - 8, y), RIGHT_CENTRE, caption, accent);
}

}  // namespace

DeesserLayout deesser_layout(const ImRect& rect) {
  const FrameRects f = frame_rects(rect, 1);
  const ImRect& t = f.top;
  DeesserLayout l;
  l.top = t;
  l.knobs = f.knobs;
  l.knob = f.knob;
  // The column takes the right 34 pixels and the spectrum stops 8 before it: a top area from 12 to
  // 588 gives a spectrum from 12 to 546 and a column from 554.
  l.column = ImRect(t.Max.x - 34, t.Min.y, t.Max.x, t.Max.y);
  l.spectrum = ImRect(t.Min.x, t.Min.y, l.column.Min.x - 8, t.Max.y);
  return l;
}

// One bin for two pixels, held to 64 to 560: a width of 400 gives 200, 100 gives 64 and 1200 gives
// 560. The negative part is cut off before the cast, since converting a negative float to size_t
// is undefined.
size_t deesser_bins(float width) { return std::clamp<size_t>(static_cast<size_t>(std::max(width * 0.5f, 0.0f)), 64, 560); }

// Maps -72 dB to the bottom and 0 dB to the top, clamping beyond. For t from 0 to 238 the scale
// runs from 222 up to 22, so -18 dB lies at 222 - 0.75 * 200 = 72.
float sibilance_y(const ImRect& t, float db) {
  const float bottom = t.Max.y - 16, top = t.Min.y + 22;
  return bottom - std::clamp((db + 72) / 72, 0.0f, 1.0f) * (bottom - top);
}

void deesser_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view) {
  const FrameRects f = frame(ui, rect, 1);
  const DeesserLayout l = deesser_layout(rect);
  const theme::Rgba accent = accent_of(snapshot, ACCENT);
  const double freq = fx.host.model(deesser("freq")), thr = fx.host.model(deesser("threshold_db"));
  const double amount = fx.host.model(deesser("amount_db"));
  const dsp::FxTap* tap = view.tap.get();
  ImDrawList* p = ui.painter;
  const ImRect& s = l.spectrum;
  const kit::FreqAxis axis = axis_of(s);

  kit::well(p, s);
  p->PushClipRect(kit::inset(s, 1).Min, kit::inset(s, 1).Max, true);
  kit::grid(axis, ui);
  p->AddRectFilled(ImVec2(axis.x_of(freq), s.Min.y), s.Max, theme::to_im(opacity(accent, 17)));
  // Testing against the higher ring index covers both ring reads below.
  if (tap && tap->rings().size() > RING_OUTPUT) {
    const size_t bins = deesser_bins(s.GetWidth());
    const SpectrumLook in{opacity(INPUT, 40), opacity(INPUT, 5), opacity(INPUT, 127), 1.2f};
    const SpectrumLook out{opacity(OUTPUT, 51), opacity(OUTPUT, 5), opacity(OUTPUT, 229), 1.2f};
    // Each curve has its own slot in view.spectra, and the output comes second so that it lies
    // over the input.
    spectrum(ui, view.spectra[0], tap->ring(RING_INPUT), tap->sr(), axis, s, bins, 4.5f, in, s.Max.y);
    spectrum(ui, view.spectra[1], tap->ring(RING_OUTPUT), tap->sr(), axis, s, bins, 4.5f, out, s.Max.y);
    sibilance_meter(ui, l.top, axis.x_of(freq), tap->meter(METER_LEVEL), thr, fx.live, accent);
  }
  split_handle(fx, ui, l, snapshot, freq, accent);
  widgets::caps(ui.cx, p, ImVec2(l.top.Min.x + 8, l.top.Min.y + 10), LEFT_CENTRE, "SPECTRUM", colours::CAPTION);
  p->PopClipRect();
  kit::well_frame(p, s);
  // With no tap the reduction reads 0; the test below also turns negative values and NaN into 0.
  const float gr = tap ? tap->meter(METER_GR) : 0.0f;
  // The full scale follows the reduction knob but never drops below 6 dB, so an amount of 3 still
  // gives a 6 dB scale and 12 gives 12.
  gr_column(ui, l.column, gr > 0 ? gr : 0.0f, static_cast<float>(std::max(amount, 6.0)));

  const ImRect row(f.knobs.Min.x, f.knobs.Min.y + 8, f.knobs.Max.x, f.knobs.Max.y);
  param::knob_row(fx.host, ui, row, KNOBS, accent, f.knob);
}

}  // namespace plenvor::panels::fx::dynamics
