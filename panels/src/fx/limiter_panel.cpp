/*
 * Draws the limiter's body from the ceiling parameter and the tap's rings and meters.
 * limiter_panel reads the ceiling once and hands it to the plot, which places the draggable line
 * with it, and to the readouts, which colour the true peaks against it. limiter_layout sets the
 * plot, reduction column and readouts side by side, above the knobs and the look-ahead note.
 * Without a tap the plot has no grid or curves and the readouts show dashes, but the ceiling can
 * still be dragged.
 */
#include "fx/limiter_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "dsp/builtin/limiter_params.h"
#include "dsp/param_ref.h"
#include "fx/dynamics/hist.h"
#include "fx/dynamics/kit.h"
#include "kit/fmt.h"
#include "kit/grids.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx {

namespace {

// Evaluated while compiling, so a frame does no lookup by name.
consteval dsp::ParamRef limiter(std::string_view name) {
  return dsp::param_ref(dsp::builtin::LIMITER_PARAMS, name);
}

using theme::rgb;
using widgets::Align;

// The limiter's tap.
constexpr size_t RING_INPUT = 0, RING_OUTPUT = 1, RING_GR = 2;
// Indices into the tap's meters; they have to match the order in which the processor fills them.
constexpr size_t METER_GR = 0, METER_PEAK = 1, METER_MOMENTARY = 2, METER_SHORT = 3, METER_PEAK_MAX = 4;

// Shared by the grid, the curves, the ceiling line and the drag scale, which line up only while
// they use the same 42 dB span.
constexpr float LO_DB = -36, HI_DB = 6;
constexpr size_t HISTORY = 240;

constexpr theme::Rgba ACCENT = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba INPUT = rgb(0x6F, 0x78, 0x86);
constexpr theme::Rgba OUTPUT = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba VALUE = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba OVER = rgb(0xE0, 0x55, 0x45);
constexpr theme::Rgba NOTE = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};

constexpr std::array<std::pair<dsp::ParamRef, std::string_view>, 3> KNOBS{{
    {limiter("gain_db"), "GAIN"},
    {limiter("ceiling_db"), "CEILING"},
    {limiter("release_ms"), "RELEASE"},
}};

// Everything between the clip's push and pop stays within a point of the plot. The ceiling line is
// drawn after the curves and the legend last, so neither is hidden by the history.
void plot(const Fx& fx, ui::Ui& ui, const LimiterLayout& l, const model::Plugin& snapshot, const dsp::FxTap* tap,
          double ceil, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  kit::well(p, l.plot);
  p->PushClipRect(kit::inset(l.plot, -1).Min, kit::inset(l.plot, -1).Max, true);
  const ImRect u = dynamics::under_title(ui, l.plot);
  if (tap) {
    const dynamics::Hist hist{*tap, u, HISTORY, LO_DB, HI_DB};
    kit::db_grid(ui, u, LO_DB, HI_DB, 6);
    hist.level(ui, RING_INPUT, INPUT, 0.3f, 0.7f);
    hist.level(ui, RING_OUTPUT, OUTPUT, 0.22f, 0.95f);
    hist.gr(ui, RING_GR, dynamics::colours::REDUCTION);
  }
  const float y = limiter_ceiling_y(u, ceil);
  // The line is only 1.5 points thick, so the area that catches the pointer extends 6 points above
  // and below it.
  const ui::Response r =
      ui::interact(ui, ImRect(u.Min.x, y - 6, u.Max.x, y + 6), ui.make_id("grab", snapshot.id, "ceil"), ui::DRAG);
  // The plot's height spans 42 dB; a quarter of that with Shift.
  param::drag_param(fx.host, ui, r, limiter("ceiling_db"),
                    param::vertical_map(u.GetHeight() / (HI_DB - LO_DB), 0.25));
  const bool hot = r.hovered || r.dragged;
  if (hot) ui.cx.set_cursor(ui::Cursor::ResizeVertical);
  p->AddLine(ImVec2(u.Min.x, y), ImVec2(u.Max.x, y), theme::to_im(hot ? WHITE : accent), hot ? 2.0f : 1.5f);
  widgets::caps(ui.cx, p, ImVec2(u.Min.x + 8, y - 8), LEFT_CENTRE, "CEILING " + kit::show(kit::Fmt::Db, ceil),
                accent);
  const dynamics::Item legend[] = {
      {"IN", INPUT}, {"OUT", OUTPUT}, {"GR", dynamics::colours::REDUCTION}};
  dynamics::head_key(ui, l.plot, "INPUT AFTER GAIN \xC2\xB7 OUTPUT \xC2\xB7 GAIN REDUCTION", "LEVEL", legend);
  p->PopClipRect();
}

void readouts(const Fx& fx, ui::Ui& ui, const LimiterLayout& l, const dsp::FxTap* tap, double ceil) {
  // Four rows share the height left by three gaps of 6, hence the 18: a picture area 218 high
  // gives rows of 50, while one 300 high would give 70.5 and is held to 64.
  const float h = std::min((l.top.GetHeight() - 18) / 4, 64.0f);
  const struct {
    const char* caption;
    size_t meter;
    const char* unit;
    bool peak;
  } rows[] = {
      {"TRUE PEAK", METER_PEAK, "dBTP", true},
      {"TRUE PEAK MAX", METER_PEAK_MAX, "dBTP", true},
      {"MOMENTARY", METER_MOMENTARY, "LUFS", false},
      {"SHORT-TERM", METER_SHORT, "LUFS", false},
  };
  for (size_t i = 0; i < 4; ++i) {
    // With no tap, -120 falls below the -90 limit of limiter_readout and so shows as a dash.
    const float value = tap ? tap->meter(rows[i].meter) : -120.0f;
    const float y = l.top.Min.y + static_cast<float>(i) * (h + 6);
    // Only the two true-peak rows are compared with the ceiling; the loudness rows keep the plain
    // colour at any value.
    const theme::Rgba colour = rows[i].peak ? limiter_peak_colour(value, ceil) : VALUE;
    kit::readout(ui, ImRect(l.readouts.Min.x, y, l.readouts.Max.x, y + h), rows[i].caption,
                 limiter_readout(value, rows[i].unit, fx.live), colour);
  }
}

}  // namespace

// Works inwards from the right edge with gaps of 8. A wide picture area running from 0 to 800 has
// its plot at 0 to 600, the column at 608 to 642 and the readouts at 650 to 800.
LimiterLayout limiter_layout(const ImRect& rect) {
  const dynamics::FrameRects f = dynamics::frame_rects(rect, 1);
  const ImRect& t = f.top;
  LimiterLayout l;
  l.top = t;
  l.knobs = f.knobs;
  l.knob = f.knob;
  l.side = f.wide ? 150.0f : 104.0f;
  l.plot = ImRect(t.Min.x, t.Min.y, t.Max.x - l.side - 50, t.Max.y);
  l.under = dynamics::below_title(l.plot);
  l.column = ImRect(t.Max.x - l.side - 42, t.Min.y, t.Max.x - l.side - 8, t.Max.y);
  l.readouts = ImRect(t.Max.x - l.side, t.Min.y, t.Max.x, t.Max.y);
  return l;
}

// A ceiling of -1 dB lies 35 / 42, or five sixths, of the way up. The result is not clamped, so a
// value outside the span gives a y outside the area.
float limiter_ceiling_y(const ImRect& under, double ceiling_db) {
  return under.Max.y - static_cast<float>((ceiling_db - LO_DB) / (HI_DB - LO_DB)) * under.GetHeight();
}

// NaN fails the comparison and so gets the dash as well. The unit is kept in both cases.
std::string limiter_readout(float value, const char* unit, bool live) {
  if (live && value >= -90) return kit::fixed(value, 1) + " " + unit;
  return std::string("\xE2\x80\x94  ") + unit;
}

// With a ceiling of -1, a peak of -0.8 keeps the plain colour and one of -0.5 turns red.
theme::Rgba limiter_peak_colour(float value, double ceiling_db) { return value > ceiling_db + 0.3 ? OVER : VALUE; }

// The printed 5 ms and the factor 0.005 must be changed together. Part samples are dropped: 48000
// gives 240, and 44100 gives 220 from 220.5.
std::string limiter_lookahead(double sample_rate) {
  return "5 ms \xC2\xB7 " + std::to_string(static_cast<long long>(std::floor(sample_rate * 0.005))) + " smp";
}

void limiter_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                   const dsp::FxTap* tap) {
  const dynamics::FrameRects f = dynamics::frame(ui, rect, 1);
  const LimiterLayout l = limiter_layout(rect);
  const double ceil = fx.host.model(limiter("ceiling_db"));
  const theme::Rgba accent = accent_of(snapshot, ACCENT);

  plot(fx, ui, l, snapshot, tap, ceil, accent);
  kit::well_frame(ui.painter, l.plot);
  const float gr = tap ? tap->meter(METER_GR) : 0.0f;
  // The column's full scale is a fixed 18 dB. A negative or NaN meter reads as no reduction.
  dynamics::gr_column(ui, l.column, gr > 0 ? gr : 0.0f, 18);
  readouts(fx, ui, l, tap, ceil);

  const ImRect& k = f.knobs;
  // The knobs take the left 70 percent of the well and the look-ahead note starts where they end.
  const float xa = k.Min.x + 0.7f * k.GetWidth();
  param::knob_row(fx.host, ui, ImRect(k.Min.x, k.Min.y + 8, xa, k.Max.y), KNOBS, accent, f.knob);
  const float ym = k.GetCenter().y;
  widgets::caps(ui.cx, ui.painter, ImVec2(xa, ym - 8), LEFT_CENTRE, "LOOK-AHEAD", dynamics::colours::CAPTION);
  // Without a project the note is worked out for 48000 Hz.
  const double rate = fx.project ? fx.project->sample_rate : 48000.0;
  widgets::num(ui.cx, ui.painter, ImVec2(xa, ym + 8), LEFT_CENTRE, limiter_lookahead(rate), 10, NOTE);
}

}  // namespace plenvor::panels::fx
