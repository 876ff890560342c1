/*
 * Turns the bass enhancer's parameters into one frame of its editor: the clipped graph box first,
 * then the meter box, then the knobs. Values are read from the host at the top of the frame, and
 * drags and knobs work through that same host. The shading, the bars and the crossover line share
 * one log-frequency mapping, so they agree on where a frequency lies. The bars come through the
 * shared picture cache, keyed by the address of the view, and that view also keeps the analysers
 * and the meter level from one frame to the next.
 */
#include "fx/color/bassenh_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "dsp/color/bassenh_params.h"
#include "dsp/filter_display.h"
#include "dsp/param_ref.h"
#include "dsp/tap.h"
#include "fx/color/kit.h"
#include "fx/dynamics/kit.h"
#include "kit/fmt.h"
#include "kit/freq_axis.h"
#include "kit/grids.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx {

namespace {

// Being consteval, the name lookup runs in the compiler, so a panel drawn each frame does no
// search for it.
consteval dsp::ParamRef bassenh(std::string_view name) {
  return dsp::param_ref(dsp::color::bassenh::BASSENH_PARAMS, name);
}

using color::op;
using theme::rgb;
using widgets::Align;

constexpr theme::Rgba PURPLE = rgb(0x9A, 0x7B, 0xD8);
constexpr theme::Rgba AMBER = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba BOX = rgb(0x2A, 0x2E, 0x33);
constexpr theme::Rgba BOX_TEXT = rgb(0xD9, 0xDC, 0xE1);
// HI / LO is 100, the figure written out as log(100.0) in bassenh_x; change a bound and that
// constant must change too.
constexpr double LO = 20, HI = 2000;
// Hashed with the plugin's id into the cache key of the bars. Two pictures of one editor need
// different numbers, or they would keep overwriting each other's points.
constexpr uint8_t SLOT_BARS = 30;
constexpr size_t VIEW_LEVEL = 2;    // the smoothed harmonics level in the view
constexpr size_t VIEW_STARTED = 4;  // set once the level holds a reading

constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor CENTRE{Align::Centre, Align::Centre};

}  // namespace

// Takes 48 points off the right of the top area: 40 for the meter and a gap of 8. With a top area
// from x 0 to 400, the picture spans 0 to 352 and the meter 360 to 400.
BassEnhLayout bassenh_layout(const ImRect& rect) {
  const dynamics::FrameRects f = dynamics::frame_rects(rect, 1);
  const ImRect& t = f.top;
  BassEnhLayout l;
  l.top = t;
  l.knobs = f.knobs;
  l.knob = f.knob;
  l.picture = ImRect(t.Min.x, t.Min.y, t.Max.x - 48, t.Max.y);
  // Starts below the 21-point caption strip, just under the rule that the panel draws at 20.5.
  l.graph = ImRect(t.Min.x, t.Min.y + 21, t.Max.x - 48, t.Max.y);
  l.meter = ImRect(t.Max.x - 40, t.Min.y, t.Max.x, t.Max.y);
  return l;
}

// Equal frequency ratios take equal widths: 20 Hz gives the left edge, 200 Hz the middle and 2000
// Hz the right edge. Raising hz to at least 1 keeps the logarithm finite at zero or below. The
// result is not clamped, so 10 Hz lands left of the graph and it is the caller's clip that hides
// it.
float bassenh_x(const ImRect& g, double hz) {
  return g.Min.x + g.GetWidth() * static_cast<float>(std::log(std::max(hz, 1.0) / LO) / std::log(100.0));
}

// Places the fundamental at 0.55 of the crossover and weights its multiples by the response of a
// band from freq to 6 x freq. With freq 100 the bars stand at 55, 110, 165 and 220 Hz, and the
// filters sit at 100 and 600 Hz.
std::array<ImVec2, 4> bassenh_bars(double freq, double harmonics, double bass_db, double sample_rate) {
  using dsp::FilterKind;
  const float f = static_cast<float>(freq), q = 0.7071068f;
  const dsp::SectionSpec sections[] = {{FilterKind::HighPass, f, q, 0},
                                       {FilterKind::HighPass, f, q, 0},
                                       {FilterKind::LowPass, 6 * f, q, 0},
                                       {FilterKind::LowPass, 6 * f, q, 0}};
  // The floor takes over below a freq of about 45: 40 would give 22 Hz, so 25 is used, which still
  // lies inside the 20 Hz axis.
  const double f0 = std::max(0.55 * freq, 25.0);
  const double at[] = {2 * f0, 3 * f0, 4 * f0};
  const std::vector<float> db = dsp::sections_db(sections, static_cast<float>(sample_rate), at);
  std::array<ImVec2, 4> bars;
  bars[0] = ImVec2(static_cast<float>(f0), static_cast<float>(bass_db - 6));
  const double weights[] = {0.9, 0.55, 0.25};
  for (int i = 0; i < 3; ++i) {
    const double a = 0.65 * weights[i] * harmonics;
    // Full harmonics give the second harmonic 0.65 x 0.9 = 0.585, about -4.7 dB before the filter
    // response is added. An amplitude of zero has no logarithm, so tiny ones become -140, far
    // below the level at which the panel draws a bar.
    const double level = a > 0.0001 ? 20 * std::log10(a) + db[i] : -140.0;
    bars[i + 1] = ImVec2(static_cast<float>(at[i]), static_cast<float>(level));
  }
  return bars;
}

void bassenh_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view) {
  host::PanelHost& host = fx.host;
  ImDrawList* p = ui.painter;
  // The address serves only as an identity for the cache; nothing reads through this number.
  const uintptr_t editor = reinterpret_cast<uintptr_t>(&view);
  const double sr = fx.project ? fx.project->sample_rate : 48000.0;
  const theme::Rgba purple = accent_of(snapshot, PURPLE), amber = accent_of(snapshot, AMBER);
  const double freq = host.model(bassenh("freq")), harmonics = host.model(bassenh("harmonics")),
               bass = host.model(bassenh("bass_db"));

  dynamics::frame(ui, rect, 1);
  const BassEnhLayout l = bassenh_layout(rect);
  const ImRect &t = l.top, &pic = l.picture, &g = l.graph;
  color::box_begin(p, pic);
  kit::line(p, ImVec2(pic.Min.x, t.Min.y + 20.5f), ImVec2(pic.Max.x, t.Min.y + 20.5f), theme::to_im(color::RULE));
  const kit::FreqAxis axis{g.Min.x, g.Min.y, g.Max.x, g.Max.y, LO, HI};
  kit::grid(axis, ui);

  const float xc = bassenh_x(g, freq);
  p->AddRectFilled(g.Min, ImVec2(xc, t.Max.y), theme::to_im(op(purple, 20)));
  const float x150 = bassenh_x(g, 150);
  const ImVec2 dash[] = {ImVec2(x150, g.Min.y + 18), ImVec2(x150, t.Max.y - 16)};
  kit::dashed(p, dash, 1.0f, color::CAPTION, 3, 3);
  widgets::caps(ui.cx, p, ImVec2(x150 + 5, g.Min.y + 12), LEFT_CENTRE,
                "PHONE SPEAKERS PLAY FROM HERE \xE2\x86\x92", color::CAPTION);

  const dsp::FxTap* tap = view.tap.get();
  // Rings 1 and 2 are read below, so the tap must hold at least three.
  if (fx.live && tap && tap->rings().size() >= 3) {
    // One bin for three points of width, within limits: 600 points give 200 bins, while 90 points
    // give 48 rather than 30.
    const size_t bins = std::clamp<size_t>(static_cast<size_t>(g.GetWidth() / 3), 48, 400);
    // Caps the time step, so a long stall between frames counts as a tenth of a second at most.
    const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
    const struct {
      size_t ring;
      theme::Rgba fill, base, line;
    } spectra[] = {{1, {0x0B, 0x19, 0x1B, 35}, {0x01, 0x01, 0x02, 2}, {0x2F, 0x6B, 0x78, 153}},
                   {2, {0x1F, 0x17, 0x09, 35}, {0x02, 0x01, 0x01, 2}, {0x88, 0x63, 0x29, 153}}};
    for (size_t i = 0; i < 2; ++i) {
      kit::Analyzer& an = view.spectra[i];
      an.update(tap->ring(spectra[i].ring), axis, bins, tap->sr(), dt, 0);
      // Skips a spectrum with no reading at -140 or above, which includes an empty display. The
      // update has already run by then, so the analyser keeps moving while nothing is drawn.
      if (std::none_of(an.display.begin(), an.display.end(), [](float d) { return d >= -140; })) continue;
      const std::vector<ImVec2> pts = an.points(g, -84, 0);
      kit::fill_grad(p, pts, spectra[i].fill, spectra[i].base, t.Max.y);
      kit::stroke(p, pts.data(), static_cast<int>(pts.size()), theme::to_im(spectra[i].line), ImDrawFlags_None,
                     1.0f);
    }
  }

  // Holds all inputs of bassenh_bars. An input left out would let the cache return old bars after
  // that input changed.
  const float sig[] = {static_cast<float>(freq), static_cast<float>(harmonics), static_cast<float>(bass),
                       static_cast<float>(sr),   g.Min.x,
                       g.Min.y,                  g.GetWidth(),
                       g.GetHeight()};
  // The cached points are Hz and dB, not screen positions; the loop below maps them to the graph
  // on each frame.
  const auto bars = color::cached(editor, color::slot(snapshot.id, SLOT_BARS), color::hkey(sig), [&] {
    const auto b = bassenh_bars(freq, harmonics, bass, sr);
    return color::Points(b.begin(), b.end());
  });
  const float base = t.Max.y - 16;
  for (size_t i = 0; i < bars.size(); ++i) {
    const float x = bassenh_x(g, bars[i].x);
    const float level = bars[i].y;
    // Maps -54..0 dB to 0..1, so -27 dB gives half height and -6 dB about 0.89.
    const float tt = std::clamp((level + 54) / 54, 0.0f, 1.0f);
    const float y = base - tt * (base - g.Min.y - 22);
    const bool fundamental = i == 0;
    // A bar at or below -54 dB is left out, but its label is still drawn, just above the base
    // line.
    if (level > -54) {
      // Live bars are more transparent, which lets the spectra drawn before them show through.
      const theme::Rgba c = fundamental ? op(purple, fx.live ? 114 : 191) : op(amber, fx.live ? 114 : 242);
      kit::fill(p, ImRect(x - 5, y, x + 5, base), 2, c);
    }
    // A full bar would put its label 13 points below the graph's top, on the speaker caption; the
    // limit of 28 keeps it clear. The index counts from 0, so bar 1 is labelled as the second
    // harmonic.
    widgets::caps(ui.cx, p, ImVec2(x, std::max(y - 9, g.Min.y + 28)), CENTRE,
                  fundamental ? std::string("NOTE") : std::to_string(i + 1) + "\xC3\x97",
                  fundamental ? purple : amber);
  }

  // The crossover line: dragged sideways along the axis.
  const ui::Response r =
      ui::interact(ui, ImRect(xc - 6, g.Min.y, xc + 6, t.Max.y), ui.make_id("bxo", snapshot.id), ui::DRAG);
  // The grab strip is 12 points wide, far wider than the line itself. The line and its box follow
  // the value returned here, while the shading and bars were drawn from the one read at the start
  // of the frame.
  const double shown = param::drag_param(host, ui, r, bassenh("freq"), param::freq_axis_map(axis));
  const bool hot = r.hovered || r.dragged;
  if (hot) ui.cx.set_cursor(ui::Cursor::ResizeHorizontal);
  const float xs = bassenh_x(g, shown);
  p->AddLine(ImVec2(xs, g.Min.y), ImVec2(xs, t.Max.y), theme::to_im(hot ? color::WHITE : purple), hot ? 2.0f : 1.5f);
  const ImRect box(xs - 28, t.Max.y - 35.5f, xs + 28, t.Max.y - 20.5f);
  kit::fill(p, box, 3, BOX);
  kit::stroke_inside(p, box, 3, 1, rgb(0x0A, 0x0B, 0x0C));
  widgets::num(ui.cx, p, box.GetCenter(), CENTRE, kit::fmt_hz(shown), 8.5f, BOX_TEXT);

  // Lies 8 points inside the picture's right edge. Each legend word is measured before it is drawn
  // and dropped if it would pass this limit; the second is tried only once the first has fitted.
  const float right = t.Max.x - 56;
  const ImRect cap = widgets::caps(ui.cx, p, ImVec2(t.Min.x + 8, t.Min.y + 10), LEFT_CENTRE, "LOW END", color::CAPTION);
  const auto width = [&](std::string_view s) {
    return dynamics::text_w(ui.cx, s, theme::Family::Proportional, 9.5f, 0.9f).first;
  };
  if (cap.Max.x + 14 + width("BASS") <= right) {
    const ImRect b =
        widgets::caps(ui.cx, p, ImVec2(cap.Max.x + 14, t.Min.y + 10), LEFT_CENTRE, "BASS", purple);
    if (b.Max.x + 12 + width("ADDED HARMONICS") <= right)
      widgets::caps(ui.cx, p, ImVec2(b.Max.x + 12, t.Min.y + 10), LEFT_CENTRE, "ADDED HARMONICS", amber);
  }
  color::box_end(p, pic);

  // The harmonics meter.
  const ImRect& m = l.meter;
  const float mid = m.GetCenter().x;
  color::box_begin(p, m);
  widgets::caps(ui.cx, p, ImVec2(mid, t.Min.y + 10), CENTRE, "ADDED", color::CAPTION);
  // The floor of 1e-7 is -140 dB and keeps the logarithm finite in silence. Without live audio the
  // meter sinks towards -90.
  const float d = fx.live && tap ? 20 * std::log10(std::max(tap->meter(1), 1e-7f)) : -90.0f;
  float& v = view.slots[VIEW_LEVEL];
  if (view.slots[VIEW_STARTED] == 0) {  // a new editor starts from what the meter reads now
    v = d;
    view.slots[VIEW_STARTED] = 1;
  }
  // Rises at once and falls by 8% of the remaining gap per drawn frame: from -10 with a reading of
  // -90, the next value is -16.4.
  v = d > v ? d : v + 0.08f * (d - v);
  const ImRect bar(mid - 6, t.Min.y + 22, mid + 6, t.Max.y - 20);
  kit::fill(p, bar, 2, color::PANEL_FILL);
  // The bar covers -48..0 dB, so -24 fills half. The number below it goes on down to -72, where a
  // dash takes its place.
  const float tt = std::clamp((v + 48) / 48, 0.0f, 1.0f);
  if (tt > 0)
    kit::fill(p, ImRect(bar.Min.x + 1, bar.Max.y - tt * bar.GetHeight(), bar.Max.x - 1, bar.Max.y - 1), 1, amber);
  kit::stroke_inside(p, bar, 2, 1, rgb(0x0A, 0x0B, 0x0C));
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", v);
  widgets::num(ui.cx, p, ImVec2(mid, t.Max.y - 9), CENTRE,
               fx.live && v > -72 ? std::string(text) : std::string("\xE2\x80\x94"), 8.5f, color::READOUT);
  color::box_end(p, m);

  // Knob row.
  const ImRect& k = l.knobs;
  param::knob_fmt(host, ui, bassenh("harmonics"), "HARMONICS", amber, color::pct,
                  k.Min.x + 0.16f * k.GetWidth(), k.Min.y + 6 + l.knob / 2, 1.2f * l.knob);
  const float s = k.Min.x + 0.32f * k.GetWidth(), ks = 0.9f * l.knob;
  // Caps the slot width and centres the three knobs in what is left. For a row from 0 to 800 and a
  // knob size of 50, s is 256 and ks 45, so q is 107 and start 367.5.
  const float q = std::min((k.Max.x - s) / 3, ks + 62), start = s + ((k.Max.x - s) - 3 * q) / 2;
  const std::pair<dsp::ParamRef, std::string_view> knobs[] = {{bassenh("freq"), "FREQUENCY"},
                                                              {bassenh("bass_db"), "ORIGINAL BASS"},
                                                              {bassenh("output_db"), "OUTPUT"}};
  for (size_t i = 0; i < 3; ++i)
    param::knob(host, ui, knobs[i].first, knobs[i].second, purple, start + q * (static_cast<float>(i) + 0.5f),
                k.Min.y + 10 + 0.45f * l.knob, ks);
}

}  // namespace plenvor::panels::fx
