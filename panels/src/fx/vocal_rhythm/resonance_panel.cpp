/*
 * Draws the panel of an effect that cuts resonances. In the main well, input and output spectra
 * lie under a curve of cuts hanging from the top, with two lines to drag for the range it works
 * in. A side column holds the depth knob and the present cut, and a strip below holds the other
 * controls. Settings are read from the host, while the signal comes from the tap's rings and
 * meters. The spectra live in the view and the smoothed cuts in a scratch buffer, so both carry
 * over between frames.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/param_ref.h"
#include "dsp/vocal_rhythm/resonance_params.h"
#include "fx/vocal_rhythm/kit.h"
#include "fx/vocal_rhythm/panels.h"
#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/grids.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::vocal_rhythm {

namespace {

// Being consteval, the lookup by name is done while compiling and costs a frame nothing.
consteval dsp::ParamRef resonance(std::string_view name) {
  return dsp::param_ref(dsp::vocal_rhythm::resonance::RESONANCE_PARAMS, name);
}

using theme::rgb;
using widgets::Align;
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};

constexpr theme::Rgba CUT = rgb(0xE0, 0x6A, 0x4A);
constexpr theme::Rgba INPUT_KEY = rgb(0x6F, 0x78, 0x86);
constexpr theme::Rgba OUTPUT_KEY = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba OUTPUT = rgb(0x4B, 0xAA, 0xBE);
constexpr size_t BANDS = 128;

// Goes byte by byte. The cast to unsigned char is needed because toupper is undefined for the
// negative values a plain char can hold.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string resonance_latency_caption(double sample_rate) {
  std::string out;
  resonance_latency_caption(sample_rate, out);
  return out;
}

// Replaces whatever out held, so one string can serve every frame. The delay is 2048 samples above
// about 60 kHz and 1024 below: 1024 at 48000 Hz and 2048 at 96000 Hz both come to 21.3 ms and read
// as 21.
void resonance_latency_caption(double sample_rate, std::string& out) {
  const double n = sample_rate > 60000.002 ? 2048 : 1024;
  out = "LATENCY ";
  out += kit::fixed(1000 * n / sample_rate, 0);
  out += " MS \xC2\xB7 COMPENSATED";
}

// Moves each shown cut towards its target, fast upwards and steadily downwards. A rise covers 40 *
// dt of the gap: at dt = 1/60, a shown 0 with a target of 6 goes to 4 and then 5.33. A fall runs
// at 30 per second and stops at the target. An empty frame means a target of zero everywhere; any
// other frame must be at least as long as shown, since it is indexed without a check.
void smooth_cuts(std::span<float> shown, std::span<const float> frame, float dt) {
  for (size_t i = 0; i < shown.size(); ++i) {
    float& v = shown[i];
    if (frame.empty())
      v = v >= 0 ? std::max(v - 30 * dt, 0.0f) : v + std::min(40 * dt, 1.0f) * (0 - v);
    else if (const float c = frame[i]; c > v)
      v += std::min(40 * dt, 1.0f) * (c - v);
    else
      v = std::max(v - 30 * dt, c);
  }
}

// Painting and input share one pass, so order matters twice: later shapes cover earlier ones, and
// the handles take their hit areas from the clip rectangle that is still pushed at that point.
void resonance_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                     FxView& view) {
  ImDrawList* p = ui.painter;
  const dsp::FxTap* tap = view.tap.get();
  const VocalLayout l = layout(ui, rect, 170);
  const theme::Rgba accent = accent_of(snapshot, colours::ACCENT);
  const theme::Rgba cut = accent_of(snapshot, CUT);
  const double depth = fx.host.model(resonance("depth_db")), low = fx.host.model(resonance("low_hz")),
               high = fx.host.model(resonance("high_hz"));
  const bool delta = fx.host.model(resonance("delta")) > 0.5;
  // Capped so that a long stall cannot make the curve leap: a cut falls by at most 30 * 0.1 = 3 in
  // one frame.
  const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
  const ImRect& w = l.main;
  graph_well(p, w);
  p->PushClipRect(ImVec2(w.Min.x + 1, w.Min.y + 1), ImVec2(w.Max.x - 1, w.Max.y - 1), true);
  kit::line(p, ImVec2(w.Min.x, w.Min.y + 20.5f), ImVec2(w.Max.x, w.Min.y + 20.5f), theme::to_im(colours::RULE));
  const float top = w.Min.y + 21;
  const ImRect plot(w.Min.x, top, w.Max.x, w.Max.y);
  const kit::FreqAxis axis{plot.Min.x, plot.Min.y, plot.Max.x, plot.Max.y, 20, 20000};
  kit::grid(axis, ui);
  // Sorting the two edges keeps the shaded outsides from overlapping when low is set above high,
  // and the floor of 1 keeps the frequency above zero for the axis.
  const float x_lo = axis.x_of(std::max(std::min(low, high), 1.0));
  const float x_hi = axis.x_of(std::max(std::max(low, high), 1.0));
  const uint32_t shade = theme::to_im(theme::alpha(rgb(0, 0, 0), 90 / 255.0f));
  p->AddRectFilled(plot.Min, ImVec2(x_lo, plot.Max.y), shade);
  p->AddRectFilled(ImVec2(x_hi, plot.Min.y), plot.Max, shade);

  if (tap && tap->rings().size() >= 2) {
    // One bin for every two pixels, within limits: a well 600 pixels wide gets 300 bins, and
    // beyond 1120 pixels the count stays at 560.
    const size_t bins = std::clamp<size_t>(static_cast<size_t>(w.GetWidth() / 2), 64, 560);
    // Both spectra are updated before either is tested for silence, so that one that has gone
    // quiet still moves on with dt.
    view.spectra[0].update(tap->ring(0), axis, bins, tap->sr(), dt, 4.5f);
    view.spectra[1].update(tap->ring(1), axis, bins, tap->sr(), dt, 4.5f);
    thread_local std::vector<ImVec2> in, out;  // kept, so that a steady frame allocates nothing for them
    if (!view.spectra[0].silent()) {
      view.spectra[0].points(in, plot, -90, -6);
      kit::fill_grad(p, in, theme::alpha(rgb(0x16, 0x18, 0x1B), 51 / 255.0f),
                     theme::alpha(rgb(0x03, 0x03, 0x04), 7 / 255.0f), plot.Max.y);
      kit::stroke(p, in.data(), static_cast<int>(in.size()),
                     theme::to_im(theme::alpha(rgb(0x43, 0x48, 0x50), 153 / 255.0f)), 0, 1);
    }
    if (!view.spectra[1].silent()) {
      view.spectra[1].points(out, plot, -90, -6);
      kit::stroke(p, out.data(), static_cast<int>(out.size()), theme::to_im(theme::alpha(OUTPUT, 242 / 255.0f)), 0,
                     1.4f);
    }
  }

  // Cut per band, smoothed in the scratch buffer from frame to frame.
  const ImGuiID sid = ui.make_id("res_scr", snapshot.id);
  // The buffer is taken out here and must go back through scratch_put below, or the smoothed cuts
  // in s.b would not be there for the next frame.
  Scratch s = scratch_take(ui.cx, sid);
  // Only elements that are new get the zero; cuts kept from the last frame stay as they are.
  s.b.resize(BANDS, 0.0f);
  float now = 0;
  if (tap && tap->rings().size() >= 3 && fx.live && tap->meter(3) > 0.5f) {
    const dsp::TapRing& ring = tap->ring(2);
    // The ring holds frames of BANDS values end to end, and the last may be half written. Reading
    // two frames' worth always includes one whole frame.
    hist_into(ring, 2 * BANDS, s.a);
    // Skips back over the unfinished part. With 300 values written, 300 % 128 = 44, so start is 84
    // and the span covers values 128 to 255, the last whole frame. The start lies between 1 and
    // 128, so the span always fits into the 256 values read.
    const size_t start = BANDS - static_cast<size_t>(ring.written() % BANDS);
    smooth_cuts(s.b, std::span<const float>(s.a).subspan(start, BANDS), dt);
    now = tap->meter(0);
  } else {
    // Without a live measurement the curve sinks to zero instead of vanishing at once, and now
    // stays 0.
    smooth_cuts(s.b, {}, dt);
  }
  // Pixels per dB, chosen so that 1.25 times the depth fills 42% of the plot. With a height of 200
  // and a depth of 12 that is 84 / 15 = 5.6. Depths under 6 count as 6, so a small depth does not
  // blow the curve up.
  const float scale = plot.GetHeight() * 0.42f / static_cast<float>(std::max(std::max(depth, 6.0) * 1.25, 1.0));
  const double top_hz = std::max<double>(tap ? tap->meter(1) : 0.0f, 1000.0);
  if (std::any_of(s.b.begin(), s.b.end(), [](float v) { return v > 0.05f; })) {
    std::array<ImVec2, BANDS> curve;
    for (size_t i = 0; i < BANDS; ++i) {
      // Bands are spaced by equal ratios from 20 Hz at index 0 to top_hz at index 127. With a top
      // of 20000 Hz, band 64 lies near 650 Hz.
      const double f = 20 * std::pow(top_hz / 20, static_cast<double>(i) / 127);
      curve[i] = ImVec2(axis.x_of(f), top + s.b[i] * scale);
    }
    // Filled from the curve up to the plot's top: the gradient runs from the curve to its base.
    kit::fill_grad(p, curve, theme::alpha(cut, 140 / 255.0f), theme::alpha(cut, 63 / 255.0f), top);
    kit::stroke(p, curve.data(), static_cast<int>(BANDS), theme::to_im(cut), 0, 1.6f);
  }
  scratch_put(ui.cx, sid, std::move(s));
  // Uses the curve's own scale, so a band cut by the full depth just touches the dashed line.
  const float yd = top + static_cast<float>(depth) * scale;
  const ImVec2 depth_line[2] = {ImVec2(x_lo, yd), ImVec2(x_hi, yd)};
  kit::dashed(p, depth_line, 1, theme::alpha(cut, 153 / 255.0f), 4, 3);
  widgets::num(ui.cx, p, ImVec2(x_hi - 6, yd + 8), RIGHT_CENTRE, "-" + kit::fixed(depth, 1) + " dB", 9,
               theme::alpha(cut, 229 / 255.0f));

  struct Handle {
    dsp::ParamRef param;
    std::string_view word;
    float x;
    bool left;
    double value;
  };
  const Handle handles[] = {{resonance("low_hz"), "LOW ", x_lo, true, low},
                            {resonance("high_hz"), "HIGH ", x_hi, false, high}};
  for (const Handle& h : handles) {
    // Six pixels either side make the thin line easy to grab, and the clip keeps the area from
    // reaching outside the well.
    ImRect area(h.x - 6, top, h.x + 6, w.Max.y);
    area.ClipWith(ImRect(p->GetClipRectMin(), p->GetClipRectMax()));
    const ui::Response r = ui::interact(ui, area, ui.make_id("focus", snapshot.id, h.param.name()), ui::DRAG);
    param::drag_param(fx.host, ui, r, h.param,
                      param::while_dragged(r, [&] { return param::freq_axis_map(axis); }));
    // Testing dragged as well keeps the highlight and the cursor when the pointer runs ahead of
    // the line.
    const bool hot = r.hovered || r.dragged;
    if (hot) ui.cx.set_cursor(ui::Cursor::ResizeHorizontal);
    p->AddLine(ImVec2(h.x, top), ImVec2(h.x, w.Max.y), theme::to_im(hot ? colours::WHITE : accent), hot ? 2.0f : 1.2f);
    // Both captions sit inside the range: LOW to the right of its line, HIGH to the left.
    widgets::caps(ui.cx, p, ImVec2(h.left ? h.x + 5 : h.x - 5, w.Max.y - 34), h.left ? LEFT_CENTRE : RIGHT_CENTRE,
                  std::string(h.word) + upper(kit::fmt_hz(h.value)), accent);
  }
  const LegendItem legend[] = {{"IN", INPUT_KEY}, {"OUT", OUTPUT_KEY}, {"CUT", cut}};
  if (delta)
    title_key(ui, w, "SPECTRUM \xC2\xB7 LISTENING TO WHAT IS REMOVED", "DELTA", legend);
  else
    title_key(ui, w, "SPECTRUM \xC2\xB7 WHAT IS CUT", "SPECTRUM", legend);
  p->PopClipRect();
  graph_frame(p, w);

  // Side column.
  const ImRect& sc = l.side;
  const ImRect cell(sc.Min.x, sc.Min.y, sc.Max.x, sc.Max.y - 54);
  // The knob shrinks with the cell, leaving 60 pixels of its height free, but never below 36.
  const float d = std::max(std::min(l.knob, cell.GetHeight() - 60), 36.0f);
  hero_knob(
      fx, ui, cell, snapshot, resonance("depth_db"), "DEPTH", d,
      [](double v) { return kit::fixed(v, 1) + " dB"; }, cut);
  widgets::caps(ui.cx, p, ImVec2(sc.Min.x + 12, sc.Max.y - 40), LEFT_CENTRE, "CUTTING NOW", colours::CAPTION);
  widgets::num(ui.cx, p, ImVec2(sc.Max.x - 12, sc.Max.y - 40), RIGHT_CENTRE,
               now >= 0.05f ? "-" + kit::fixed(now, 1) + " dB" : std::string("0.0 dB"), 10,
               now > 0.05f ? cut : colours::LEGEND);
  const ImRect bar(sc.Min.x + 12, sc.Max.y - 30, sc.Max.x - 12, sc.Max.y - 22);
  p->AddRectFilled(bar.Min, bar.Max, theme::to_im(colours::GRAPH), 2);
  // Share of the allowed depth in use: 3 dB of 12 fills a quarter. The floor of 1 avoids dividing
  // by a depth of zero.
  const float frac = std::clamp(now / static_cast<float>(std::max(depth, 1.0)), 0.0f, 1.0f);
  if (frac > 0)
    p->AddRectFilled(bar.Min, ImVec2(bar.Min.x + bar.GetWidth() * frac, bar.Max.y), theme::to_im(cut), 2);
  kit::outline(p, ImVec2(bar.Min.x + 0.5f, bar.Min.y + 0.5f), ImVec2(bar.Max.x - 0.5f, bar.Max.y - 0.5f),
               theme::to_im(colours::WELL_EDGE), 1.5f);

  // Strip.
  const ImRect& t = l.strip;
  const float x0 = t.Min.x + 10, yc = t.Min.y + 8 + l.row_h / 2;
  const float segw = l.wide ? 220.0f : 160.0f;
  constexpr std::string_view STEREO[] = {"STEREO", "M/S", "MID", "SIDE"};
  // Negative values are raised to zero first, as the cast would turn them into a huge index.
  const size_t selected = static_cast<size_t>(std::max(round_int(fx.host.model(resonance("stereo"))), 0));
  // The index picked is sent as the parameter's value, so the order of STEREO must follow the
  // parameter's own numbering.
  if (const auto pick = kit::segmented(ui, ImRect(x0, yc - 10, x0 + segw, yc + 12),
                                       ui.make_id("seg", "plugin", "stereo"), STEREO, selected, accent))
    fx.host.send(resonance("stereo"), static_cast<double>(*pick), std::nullopt);
  const float dx = x0 + segw + 8, dw = l.wide ? 70.0f : 56.0f;
  param::toggle_param(fx.host, ui, ImRect(dx, yc - 10, dx + dw, yc + 12), resonance("delta"), "DELTA", cut);
  // The knobs share what the controls on the left leave free, and at least 40% of the strip. On a
  // wide strip of 900 pixels the controls end at 316, and each of the six knobs gets 584 / 6 = 97
  // pixels.
  const float f = std::min((dx + dw + 8 - t.Min.x) / t.GetWidth(), 0.6f);
  const float start = t.Min.x + t.GetWidth() * f, step = t.GetWidth() * (1 - f) / 6;
  constexpr std::pair<dsp::ParamRef, std::string_view> KNOBS[] = {{resonance("sharpness"), "SHARPNESS"},
                                                                  {resonance("selectivity"), "SELECTIVITY"},
                                                                  {resonance("attack_ms"), "ATTACK"},
                                                                  {resonance("release_ms"), "RELEASE"},
                                                                  {resonance("mix"), "MIX"},
                                                                  {resonance("output_db"), "OUTPUT"}};
  for (int j = 0; j < 6; ++j)
    param::knob(fx.host, ui, KNOBS[j].first, KNOBS[j].second, accent, start + step * (static_cast<float>(j) + 0.5f),
                yc + 2, l.row_h);
  thread_local std::string caption;  // kept, so that a steady frame allocates nothing for it
  // Falls back to 48 kHz when there is no project to ask.
  resonance_latency_caption(fx.project ? fx.project->sample_rate : 48000.0, caption);
  widgets::caps(ui.cx, p, ImVec2(t.Min.x + 10, t.Max.y - 10), LEFT_CENTRE, caption, colours::CAPTION);
}

}  // namespace plenvor::panels::fx::vocal_rhythm
