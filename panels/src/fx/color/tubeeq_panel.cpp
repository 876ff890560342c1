/*
 * Draws the tube equaliser's editor body: a response graph with four draggable gain handles above
 * a well of knobs and frequency choices. tubeeq_panel reads the parameters into a TubeEqValues,
 * and the filter sections, vertical scale, curves and handle positions are all derived from that
 * one set, so they agree within a frame. Curves are cached under a hash of the values, the sample
 * rate and the graph's rectangle. Drags and knobs act on the host's parameters, not on the values
 * already read.
 */
#include "fx/color/tubeeq_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "dsp/color/tubeeq_params.h"
#include "dsp/param_ref.h"
#include "dsp/tap.h"
#include "fx/color/kit.h"
#include "fx/dynamics/kit.h"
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

consteval dsp::ParamRef tubeeq(std::string_view name) {
  return dsp::param_ref(dsp::color::tubeeq::TUBEEQ_PARAMS, name);
}

using color::op;
using theme::rgb;
using widgets::Align;

constexpr theme::Rgba AMBER = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba TEAL = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba TUBE_RED = rgb(0xD4, 0x6A, 0x6A);
constexpr theme::Rgba TOTAL = rgb(0xEC, 0xE6, 0xDA);

// Choice parameters hold an index into these tables, and the label tables below must keep the same
// length and order.
constexpr double LOW_HZ[] = {20, 30, 60, 100};
constexpr double HIGH_HZ[] = {3000, 4000, 5000, 8000, 10000, 12000, 16000};
constexpr double CUT_HZ[] = {5000, 10000, 20000};
constexpr std::string_view LOW_TEXT[] = {"20 Hz", "30", "60", "100"};
constexpr std::string_view HIGH_TEXT[] = {"3k", "4k", "5k", "8k", "10k", "12k", "16k"};
constexpr std::string_view CUT_TEXT[] = {"5k", "10k", "20k"};

// Ends of the frequency axis in Hz, shared by the grid, the curves and the handles so that they
// line up.
constexpr double LO = 16, HI = 24000;

// Turns a choice parameter into its frequency. An index past the end takes the last entry, so 7 in
// LOW_HZ gives 100.
template <size_t N>
double step(const double (&table)[N], double value) {
  return table[std::min(color::choice_index(value), N - 1)];
}

std::string fixed(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The summed response of the sections at each frequency, capped at 0.49 x the sample rate.
std::vector<float> response(const TubeEqValues& v, size_t first, size_t last, std::span<const double> freqs) {
  const auto all = tubeeq_sections(v);
  std::vector<double> capped(freqs.begin(), freqs.end());
  // Keeps the evaluated frequencies under half the sample rate. At 44100 Hz the cap is 21609 Hz,
  // so the curve runs flat from there to the right edge at 24 kHz.
  for (double& f : capped) f = std::min(f, 0.49 * v.sample_rate);
  // Takes the sections from first up to but not including last.
  return dsp::sections_db(std::span(all).subspan(first, last - first), static_cast<float>(v.sample_rate), capped);
}

}  // namespace

// Filled by position in the order of the struct's members. The output level is not among them, so
// turning OUTPUT leaves the graph as it is.
TubeEqValues tubeeq_values(host::PanelHost& host, double sample_rate) {
  return {step(LOW_HZ, host.model(tubeeq("low_freq"))),
          host.model(tubeeq("low_boost_db")),
          host.model(tubeeq("low_atten_db")),
          step(HIGH_HZ, host.model(tubeeq("high_freq"))),
          host.model(tubeeq("high_boost_db")),
          host.model(tubeeq("high_bw")),
          step(CUT_HZ, host.model(tubeeq("high_atten_freq"))),
          host.model(tubeeq("high_atten_db")),
          host.model(tubeeq("drive")),
          sample_rate};
}

// The order is a contract: sections 0 and 1 are the low band, 2 and 3 the high band, and the panel
// draws its partial curves by those ranges.
std::array<dsp::SectionSpec, 4> tubeeq_sections(const TubeEqValues& v) {
  using dsp::FilterKind;
  // The low boost and cut use different corners, so they do not cancel when both are up. At 60 Hz
  // the boost shelf sits at 96 Hz and the cut shelf at 240 Hz, and a cut of 10 lowers by 6 dB. The
  // peak's third value falls from 2.4 at width 0 to 0.408 at width 1.
  return {{
      {FilterKind::LowShelf, static_cast<float>(1.6 * v.low_hz), 1.1f, static_cast<float>(v.low_boost)},
      {FilterKind::LowShelf, static_cast<float>(4 * v.low_hz), 0.9f, static_cast<float>(-0.6 * v.low_atten)},
      {FilterKind::Peak, static_cast<float>(v.high_hz), static_cast<float>(2.4 * std::pow(0.17, v.high_bw)),
       static_cast<float>(v.high_boost)},
      {FilterKind::HighShelf, static_cast<float>(v.cut_hz), 0.55f, static_cast<float>(-v.high_atten)},
  }};
}

// Values may run 2 dB past the labelled range before they are pinned, which bounds how far a curve
// leaves the scale.
float TubeEqScale::y_of(double db) const {
  return zero_y - static_cast<float>(std::clamp(db, -static_cast<double>(range) - 2, range + 2.0)) * per_db;
}

// Chooses the dB range from the largest single amount, not from the summed curve: 4.5 still gives
// 6, 4.6 gives 12 and 11 gives 18. A graph 212 units tall at range 6 gets (106 - 16) / 6 = 15
// units per dB.
TubeEqScale tubeeq_scale(const TubeEqValues& v, const ImRect& g) {
  const double m = std::max({0.0, v.low_atten, v.low_boost, v.high_boost, v.high_atten});
  const float r = m > 10 ? 18.0f : m > 4.5 ? 12.0f : 6.0f;
  return {r, (g.GetHeight() / 2 - 16) / r, (g.Min.y + g.Max.y) / 2 - 4};
}

// The graph starts 21 below the top to leave the heading strip free.
TubeEqLayout tubeeq_layout(const ImRect& rect) {
  const dynamics::FrameRects f = dynamics::frame_rects(rect, 2);
  return {f.top, f.knobs, ImRect(f.top.Min.x, f.top.Min.y + 21, f.top.Max.x, f.top.Max.y), f.knob, f.pitch};
}

// Logarithmic position, so equal ratios take equal widths; about 620 Hz, the geometric mean of the
// ends, falls in the middle. The floor of 1 Hz keeps the logarithm finite for zero or negative
// input.
float tubeeq_x(const ImRect& g, double hz) {
  return g.Min.x + g.GetWidth() * static_cast<float>(std::log(std::max(hz, 1.0) / LO) / std::log(HI / LO));
}

std::vector<ImVec2> tubeeq_curve(const TubeEqValues& v, const ImRect& g, size_t first, size_t last) {
  // One step for every 2 units, at least 16. The panel's zero line repeats this formula and must
  // give the same number of points.
  const int n = std::max(static_cast<int>(g.GetWidth() / 2), 16);
  std::vector<double> freqs(n + 1);
  std::vector<float> xs(n + 1);
  for (int j = 0; j <= n; ++j) {
    xs[j] = g.Min.x + g.GetWidth() * static_cast<float>(j) / static_cast<float>(n);
    // The inverse of tubeeq_x, giving evenly spaced points on the logarithmic axis.
    freqs[j] = LO * std::pow(HI / LO, static_cast<double>((xs[j] - g.Min.x) / g.GetWidth()));
  }
  const std::vector<float> db = response(v, first, last, freqs);
  // Scaled from all the values even when a few sections are drawn, so the partial curves and the
  // full one share a scale.
  const TubeEqScale s = tubeeq_scale(v, g);
  std::vector<ImVec2> pts(n + 1);
  // Heights to a 32nd of a point from the zero line: a band's far tail, which a moving control
  // shifts by far less than a pixel, then stays put (and on the zero line) from frame to frame.
  for (int j = 0; j <= n; ++j) pts[j] = ImVec2(xs[j], s.zero_y + std::round((s.y_of(db[j]) - s.zero_y) * 32) / 32);
  return pts;
}

std::array<TubeEqHandle, 4> tubeeq_handles(const TubeEqValues& v, const ImRect& g) {
  // The low handles stand on either side of the chosen frequency so they do not overlap: 60 Hz
  // puts them at 45 and 198 Hz. For a 20 kHz cut, 0.8 x would be 16000, and the limit holds it at
  // 15000.
  const double hz[] = {0.75 * v.low_hz, 3.3 * v.low_hz, v.high_hz, std::min(0.8 * v.cut_hz, 15000.0)};
  // Heights come from all four sections, so the handles ride on the total curve and each one moves
  // when another band changes.
  const std::vector<float> db = response(v, 0, 4, hz);
  const TubeEqScale s = tubeeq_scale(v, g);
  // Must keep the order of the frequencies above and of the kinds table in tubeeq_panel.
  constexpr dsp::ParamRef GAINS[] = {tubeeq("low_boost_db"), tubeeq("low_atten_db"), tubeeq("high_boost_db"),
                                     tubeeq("high_atten_db")};
  std::array<TubeEqHandle, 4> h;
  for (size_t i = 0; i < 4; ++i) h[i] = {GAINS[i], hz[i], ImVec2(tubeeq_x(g, hz[i]), s.y_of(db[i]))};
  return h;
}

void tubeeq_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view) {
  host::PanelHost& host = fx.host;
  ImDrawList* p = ui.painter;
  const uintptr_t editor = reinterpret_cast<uintptr_t>(&view);
  // Without a project the curves are computed for 48 kHz.
  const double sr = fx.project ? fx.project->sample_rate : 48000.0;
  const TubeEqValues v = tubeeq_values(host, sr);
  const theme::Rgba amber = accent_of(snapshot, AMBER), teal = accent_of(snapshot, TEAL);
  const theme::Rgba red = accent_of(snapshot, TUBE_RED), total = accent_of(snapshot, TOTAL);

  dynamics::frame(ui, rect, 2);
  const TubeEqLayout l = tubeeq_layout(rect);
  const ImRect& t = l.top;
  const ImRect& g = l.graph;
  kit::fill(p, t, 4, color::PANEL_FILL);
  // Holds the graph's drawing inside the border; the matching pop comes before the outlines, which
  // lie outside this rectangle.
  p->PushClipRect(ImVec2(t.Min.x + 1, t.Min.y + 1), ImVec2(t.Max.x - 1, t.Max.y - 1), true);
  kit::line(p, ImVec2(t.Min.x, t.Min.y + 20.5f), ImVec2(t.Max.x, t.Min.y + 20.5f), theme::to_im(color::RULE));
  const kit::FreqAxis axis{g.Min.x, g.Min.y, g.Max.x, g.Max.y, LO, HI};
  kit::grid(axis, ui);

  const TubeEqScale s = tubeeq_scale(v, g);
  for (const float d : {-s.range, -s.range / 2, s.range / 2, s.range}) {
    const float y = std::round(s.zero_y - d * s.per_db) + 0.5f;
    kit::line(p, ImVec2(g.Min.x, y), ImVec2(g.Max.x, y), theme::to_im(color::GRID));
    widgets::num(ui.cx, p, ImVec2(g.Min.x + 5, y - 6.5f), {Align::Start, Align::Centre}, fixed("%+.0f", d), 8.5f,
                 color::CAPTION);
  }
  p->AddLine(ImVec2(g.Min.x, s.zero_y), ImVec2(g.Max.x, s.zero_y), theme::to_im(color::ZERO_LINE), 1.0f);

  const dsp::FxTap* tap = view.tap.get();
  // Two rings are required because the analyser reads ring 1.
  if (fx.live && tap && tap->rings().size() >= 2) {
    kit::Analyzer& an = view.spectra[1];
    // One bin for every 3 units, between 48 and 400: a graph 600 wide gets 200.
    const size_t bins = std::clamp<size_t>(static_cast<size_t>(g.GetWidth() / 3), 48, 400);
    // The time step is capped at a tenth of a second, so a stalled frame does not count as a long
    // one.
    an.update(tap->ring(1), axis, bins, tap->sr(), std::min(ImGui::GetIO().DeltaTime, 0.1f), 4.5f);
    if (std::any_of(an.display.begin(), an.display.end(), [](float d) { return d >= -140; }))
      kit::fill_grad(p, an.points(g, -90, -6), {0x09, 0x15, 0x18, 30}, {0x01, 0x01, 0x02, 2}, g.Max.y);
  }

  // Position and size belong in the key because cached points are in screen coordinates; the
  // sample rate because it shapes the response.
  const float sig[] = {static_cast<float>(v.low_hz),     static_cast<float>(v.low_boost),
                       static_cast<float>(v.low_atten),  static_cast<float>(v.high_hz),
                       static_cast<float>(v.high_boost), static_cast<float>(v.high_bw),
                       static_cast<float>(v.cut_hz),     static_cast<float>(v.high_atten),
                       static_cast<float>(sr),           g.Min.x, g.Min.y, g.GetWidth(), g.GetHeight()};
  const uint64_t signature = color::hkey(sig);
  // The slot number n must differ for each picture of this plugin, since all of them share one
  // signature; the zero line takes slot 3.
  const auto curve = [&](uint8_t n, size_t first, size_t last) {
    return color::cached(editor, color::slot(snapshot.id, n), signature,
                         [&] { return tubeeq_curve(v, g, first, last); });
  };
  const auto all = curve(0, 0, 4), low = curve(1, 0, 2), high = curve(2, 2, 4);
  // Has the same count and x positions as tubeeq_curve, so the fills pair each curve point with
  // one straight below or above it.
  const auto zero = color::cached(editor, color::slot(snapshot.id, 3), signature, [&] {
    const int n = std::max(static_cast<int>(g.GetWidth() / 2), 16);
    std::vector<ImVec2> pts(n + 1);
    for (int j = 0; j <= n; ++j)
      pts[j] = ImVec2(g.Min.x + g.GetWidth() * static_cast<float>(j) / static_cast<float>(n), s.zero_y);
    return pts;
  });
  kit::fill_between(p, low, zero, op(amber, 25));
  kit::fill_between(p, high, zero, op(teal, 25));
  kit::stroke(p, low.data(), static_cast<int>(low.size()), theme::to_im(op(amber, 140)), ImDrawFlags_None, 1.0f);
  kit::stroke(p, high.data(), static_cast<int>(high.size()), theme::to_im(op(teal, 140)), ImDrawFlags_None, 1.0f);
  kit::fill_between(p, all, zero, {0x0C, 0x0C, 0x0C, 12});
  kit::stroke(p, all.data(), static_cast<int>(all.size()), theme::to_im(total), ImDrawFlags_None, 2.2f);

  // Gain handles: dragging up raises a boost and lowers a cut.
  const auto handles = tubeeq_handles(v, g);
  // One row per handle, in the order of tubeeq_handles. The sign reverses the drag for cuts, and
  // the factor matches how strongly the section answers: the low cut acts at 0.6 of its setting,
  // so at 15 units per dB its map gets 9 units per dB.
  const struct {
    double sign, factor;
    const char* label;
    theme::Rgba colour;
  } kinds[] = {{1, 1.0, "BOOST", amber}, {-1, 0.6, "CUT", amber}, {1, 1.0, "BOOST", teal}, {-1, 1.0, "CUT", teal}};
  for (size_t i = 0; i < 4; ++i) {
    const TubeEqHandle& h = handles[i];
    // The grab area is 18 units square, larger than the drawn circle. The parameter name in the id
    // keeps the four handles apart.
    const ui::Response r = ui::interact(ui, ImRect(h.at.x - 9, h.at.y - 9, h.at.x + 9, h.at.y + 9),
                                        ui.make_id("cgrab", snapshot.id, h.param.name()), ui::DRAG);
    const double gain = param::drag_param(
        host, ui, r, h.param, param::vertical_map(kinds[i].sign * kinds[i].factor * s.per_db, 0.25));
    const bool hot = r.hovered || r.dragged;
    if (hot) ui.cx.set_cursor(ui::Cursor::ResizeVertical);
    const float radius = hot ? 6.5f : 5.5f;
    const theme::Rgba ring = hot ? color::WHITE : kinds[i].colour;
    p->AddCircleFilled(h.at, radius, theme::to_im(color::PANEL_FILL));
    p->AddCircle(h.at, radius, theme::to_im(ring), 0, 2.0f);
    const bool boost = kinds[i].sign > 0;
    // Amounts under 0.05 would print as 0.0, so they read as a plain 0 without a sign.
    const std::string text = std::abs(gain) < 0.05 ? std::string(kinds[i].label) + " 0"
                             : std::string(kinds[i].label) + (boost ? " +" : " \xE2\x88\x92") +
                                   fixed("%.1f", std::abs(gain));
    // Boost labels sit above their handle and cut labels below, held 34 units inside the graph's
    // sides.
    widgets::caps(ui.cx, p, ImVec2(std::clamp(h.at.x, g.Min.x + 34, g.Max.x - 34), h.at.y + (boost ? -15 : 15)),
                  {Align::Centre, Align::Centre}, text, ring);
  }

  // The combined case has to be tested first, or a boost with a cut would be reported as a boost
  // alone.
  const char* item = v.low_boost > 0.5 && v.low_atten > 0.5 ? "LOW: BOOST + CUT = DEEP AND TIGHT"
                     : v.low_boost > 0.5                     ? "LOW: SHELF BOOST"
                     : v.low_atten > 0.5                     ? "LOW: SHELF CUT"
                                                             : "";
  const dynamics::Item items[] = {{item, amber}};
  const bool tube = v.drive > 0.01;
  dynamics::head(ui, t, "RESPONSE", items, tube ? fixed("TUBE %.0f %%", 100 * v.drive) : std::string("TUBE OFF"),
                 tube ? red : color::CAPTION);
  p->PopClipRect();
  kit::stroke_inside(p, t, 4, 1, rgb(0x0A, 0x0B, 0x0C));
  kit::stroke_inside(p, ImRect(t.Min.x - 1, t.Min.y - 1, t.Max.x + 1, t.Max.y + 1), 5, 1, rgb(0x26, 0x29, 0x2E));

  // Knob well.
  const ImRect& k = l.knobs;
  // The low band takes 36 % of the well and the high band with the tube and output knobs the rest.
  const float split = k.Min.x + 0.36f * k.GetWidth(), wl = split - k.Min.x;
  kit::fill(p, ImRect(k.Min.x + 8, k.Min.y + 4, split - 8, k.Min.y + 6), 1, op(amber, 204));
  color::choice_cap(host, ui, ImRect(k.Min.x + 12, k.Min.y + 22, split - 12, k.Min.y + 44),
                    tubeeq("low_freq"), "LOW FREQUENCY", LOW_TEXT, amber);
  // The smallest of three limits wins: the wanted size, 30 % of the section's width so two knobs
  // fit side by side, and the height left under the frequency choice.
  const float kl = std::min({1.6f * l.knob, 0.3f * wl, k.GetHeight() - 92});
  param::knob(host, ui, tubeeq("low_boost_db"), "BOOST", amber, k.Min.x + 0.3f * wl, k.Min.y + 52 + kl / 2,
              kl);
  param::knob(host, ui, tubeeq("low_atten_db"), "CUT", amber, k.Min.x + 0.7f * wl, k.Min.y + 52 + kl / 2, kl);
  p->AddLine(ImVec2(split, k.Min.y + 8), ImVec2(split, k.Max.y - 8), theme::to_im(color::DIVIDER), 1.0f);

  const float x0 = split + 10, right = k.Max.x - 6, wh = right - x0;
  const float y1 = k.Min.y + 8, y2 = y1 + l.pitch, kh = 0.82f * l.knob;
  const auto row_y = [&](float y) { return y + 0.41f * l.knob + 2; };
  color::choice_cap(host, ui, ImRect(x0, y1 + 14, x0 + 0.56f * wh - 8, y1 + 36), tubeeq("high_freq"),
                    "HIGH BOOST", HIGH_TEXT, teal);
  const float free1 = right - x0 - 0.56f * wh;
  // Two equal slots, no wider than the knob plus 62, centred in what the frequency choice leaves.
  // With 300 units free and a knob of 41, each slot is 103 and 47 stay free at both ends.
  const float q1 = std::min(free1 / 2, kh + 62);
  const float start1 = x0 + 0.56f * wh + (free1 - 2 * q1) / 2;
  param::knob(host, ui, tubeeq("high_boost_db"), "BOOST", teal, start1 + q1 * 0.5f, row_y(y1), kh);
  param::knob(host, ui, tubeeq("high_bw"), "WIDTH", teal, start1 + q1 * 1.5f, row_y(y1), kh);
  color::choice_cap(host, ui, ImRect(x0, y2 + 14, x0 + 0.3472f * wh, y2 + 36), tubeeq("high_atten_freq"),
                    "HIGH CUT", CUT_TEXT, teal);
  // The second row splits what its frequency choice leaves into three equal slots, with knob
  // centres at 0.5, 1.5 and 2.5 slots.
  const float q2 = (wh - 0.3472f * wh) / 3, start2 = x0 + 0.3472f * wh;
  param::knob(host, ui, tubeeq("high_atten_db"), "CUT", teal, start2 + q2 * 0.5f, row_y(y2), kh);
  param::knob_fmt(host, ui, tubeeq("drive"), "TUBE", red, color::pct, start2 + q2 * 1.5f, row_y(y2), kh);
  param::knob(host, ui, tubeeq("output_db"), "OUTPUT", color::READOUT, start2 + q2 * 2.5f, row_y(y2), kh);
}

}  // namespace plenvor::panels::fx
