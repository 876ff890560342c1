/*
 * Draws the panel of an effect that rides a voice's level towards a target. The main well is split
 * into a level plot, with input and output traces and draggable target and gate lines, and a lane
 * below that shows the gain applied over time. Settings come from the host once at the start and
 * drive all the drawing; histories and present readings come from the tap. The side column has the
 * target knob, the present ride and a button that opens a web page, and the strip holds the
 * remaining controls.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/param_ref.h"
#include "dsp/vocal_rhythm/rider_params.h"
#include "fx/vocal_rhythm/kit.h"
#include "fx/vocal_rhythm/panels.h"
#include "host/open_url.h"
#include "kit/buttons.h"
#include "kit/grids.h"
#include "kit/meters.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "kit/trace.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::vocal_rhythm {

namespace {

// Resolved while compiling, which is also what lets the knob table below be constexpr.
consteval dsp::ParamRef rider(std::string_view name) {
  return dsp::param_ref(dsp::vocal_rhythm::rider::RIDER_PARAMS, name);
}

using theme::rgb;
using widgets::Align;
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};

constexpr theme::Rgba RIDE = rgb(0x58, 0xB9, 0x8A);
constexpr theme::Rgba INPUT_LINE = rgb(0x4D, 0x54, 0x5E);
constexpr theme::Rgba OUTPUT = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba INPUT_KEY = rgb(0x6F, 0x78, 0x86);
constexpr theme::Rgba LANE_ZERO = rgb(0x3A, 0x3E, 0x45);
// Bottom of the level plot, whose top is 0 dB. The number 66 is written out again in y_db and in
// the drag map of the lines, so all three have to change together.
constexpr float FLOOR_DB = -66;

// Turns a linear amplitude into a height from 0 to 1 over the dB range: 1 gives 1, and 0.1 is -20
// dB and gives 46 / 66 = 0.70. The floor of 1e-7 keeps the logarithm finite for silence, which
// then clamps to 0.
float level_map(float v) { return std::clamp((20 * std::log10(std::max(v, 1e-7f)) - FLOOR_DB) / -FLOOR_DB, 0.0f, 1.0f); }

}  // namespace

// The tap may be null: the grid, lines and controls are still drawn, the traces are left out, and
// the gain reads as zero. The well's contents and its drag areas depend on the clip rectangle
// pushed near the start, which is popped before the side column.
void rider_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                 const dsp::FxTap* tap) {
  ImDrawList* p = ui.painter;
  const VocalLayout l = layout(ui, rect, 170);
  const theme::Rgba accent = accent_of(snapshot, colours::ACCENT);
  const theme::Rgba ride = accent_of(snapshot, RIDE);
  const double target = fx.host.model(rider("target_db")), range = fx.host.model(rider("range_db")),
               gate = fx.host.model(rider("gate_db"));
  // Without live sound a last measured gain is not shown; the readout goes to zero and the label
  // to RIDING.
  const float gain = fx.live && tap ? tap->meter(0) : 0.0f;
  const bool holding = fx.live && tap && tap->meter(1) > 0.5f;

  const ImRect& w = l.main;
  graph_well(p, w);
  p->PushClipRect(ImVec2(w.Min.x + 1, w.Min.y + 1), ImVec2(w.Max.x - 1, w.Max.y - 1), true);
  kit::line(p, ImVec2(w.Min.x, w.Min.y + 20.5f), ImVec2(w.Max.x, w.Min.y + 20.5f), theme::to_im(colours::RULE));
  const float top = w.Min.y + 21;
  // The lane takes 34% of the height below the title row, but at least 40 pixels. In a well 300
  // pixels high that is 279 * 0.34, about 95.
  const float h = std::max((w.Max.y - top) * 0.34f, 40.0f);
  const float split = w.Max.y - h;
  kit::line(p, ImVec2(w.Min.x, split - 0.5f), ImVec2(w.Max.x, split - 0.5f), theme::to_im(colours::RULE));
  const ImRect level(w.Min.x, top, w.Max.x, split - 1);
  // Values outside the range land on the nearest edge, so a line set beyond the plot can still be
  // seen and grabbed. -33 dB falls exactly half way.
  const auto y_db = [&](double db) {
    return level.Max.y - static_cast<float>(std::clamp((db + 66) / 66, 0.0, 1.0)) * level.GetHeight();
  };
  kit::db_grid(ui, level, FLOOR_DB, 0, 12);
  // Darkens everything below the gate.
  p->AddRectFilled(ImVec2(level.Min.x, y_db(gate)), level.Max, theme::to_im(theme::alpha(rgb(0, 0, 0), 70 / 255.0f)));

  const float lane_mid = (split + w.Max.y) / 2;
  // Leaves 15% of headroom beyond the range. With a range of 6, a gain of 6 gives 6 / 6.9 = 0.87
  // and so lies 0.4 of the lane's height above its middle. A range of zero would divide by zero,
  // so each gain then sits on the middle line.
  const auto y_gain = [&](double g) {
    const double t = range > 0 ? std::clamp(g / (1.15 * range), -1.0, 1.0) : 0.0;
    return lane_mid - 0.46f * h * static_cast<float>(t);
  };
  // Rings 0, 1 and 2 give the input, the output and the gain in that order, so all three must be
  // there.
  if (tap && tap->rings().size() >= 3) {
    const size_t n = l.wide ? 480 : 300;
    const ImGuiID sid = ui.make_id("rider_scr", snapshot.id);
    // Taken and put back inside this block; an early exit between the two would lose the buffers.
    Scratch s = scratch_take(ui.cx, sid);
    hist_into(tap->ring(0), n, s.a);
    hist_into(tap->ring(1), n, s.b);
    hist_into(tap->ring(2), n, s.c);
    // Kept from frame to frame, so that a steady frame allocates nothing for the traces.
    thread_local std::vector<ImVec2> in, out, gains, zero;
    kit::trace_points(in, level, s.a, level_map);
    kit::trace_points(out, level, s.b, level_map);
    kit::fill_grad(p, in, theme::alpha(rgb(0x21, 0x24, 0x28), 76 / 255.0f), theme::alpha(rgb(0x07, 0x07, 0x08), 15 / 255.0f),
                   level.Max.y);
    kit::stroke(p, in.data(), static_cast<int>(in.size()), theme::to_im(theme::alpha(INPUT_LINE, 178 / 255.0f)), 0, 1);
    kit::stroke(p, out.data(), static_cast<int>(out.size()), theme::to_im(OUTPUT), 0, 1.6f);
    // The vectors are shared by every such panel on the thread and n differs between wide and
    // narrow layouts, so they are sized anew. The loop then overwrites each element.
    gains.resize(n), zero.resize(n);
    for (size_t i = 0; i < n; ++i) {
      // Dividing by n - 1 puts the first sample on the left edge and the last on the right.
      const float x = w.Min.x + static_cast<float>(i) / static_cast<float>(std::max<size_t>(n, 2) - 1) * w.GetWidth();
      gains[i] = ImVec2(x, y_gain(s.c[i]));
      zero[i] = ImVec2(x, lane_mid);
    }
    kit::fill_between(p, gains, zero, theme::alpha(ride, 71 / 255.0f));
    kit::stroke(p, gains.data(), static_cast<int>(n), theme::to_im(ride), 0, 1.8f);
    scratch_put(ui.cx, sid, std::move(s));
  }
  // With a range of zero the three lines fall together and each is labelled 0.
  for (const double g : {-range, 0.0, range}) {
    // Rounds to a whole pixel and adds a half, so that a thin line fills one row instead of
    // blurring over two: 100.3 becomes 100.5.
    const float y = std::floor(y_gain(g) + 0.5f) + 0.5f;
    kit::line(p, ImVec2(w.Min.x, y), ImVec2(w.Max.x, y), theme::to_im(g == 0 || range == 0 ? LANE_ZERO : colours::MINOR));
    widgets::num(ui.cx, p, ImVec2(w.Max.x - 4, y - 6), RIGHT_CENTRE,
                 g == 0 || range == 0 ? std::string("0") : kit::fixed(g, 0, true), 8, colours::CAPTION);
  }
  widgets::caps(ui.cx, p, ImVec2(w.Min.x + 8, split + 9), LEFT_CENTRE, "RIDE", theme::alpha(ride, 229 / 255.0f));

  struct Line {
    dsp::ParamRef param;
    std::string_view caption;
    theme::Rgba colour;
    bool dashed;
    double value;
  };
  // The values were read at the start of the frame, so a drag handled in the loop below shows in
  // the next frame.
  const Line lines[] = {{rider("target_db"), "TARGET", accent, false, target},
                        {rider("gate_db"), "GATE", colours::CAPTION, true, gate}};
  for (const Line& line : lines) {
    const float y = y_db(line.value);
    // A strip 12 pixels high around the line is the area to grab, cut off where it would leave the
    // well.
    ImRect strip(w.Min.x, y - 6, w.Max.x, y + 6);
    strip.ClipWith(ImRect(p->GetClipRectMin(), p->GetClipRectMax()));
    const ui::Response r =
        ui::interact(ui, strip, ui.make_id("rline", snapshot.id, line.param.name()), ui::DRAG);
    // The line follows the pointer: the level region spans 66 dB; Shift makes it four times finer.
    param::drag_param(fx.host, ui, r, line.param, param::while_dragged(r, [&] {
                        return param::vertical_map(level.GetHeight() / 66.0, 0.25);
                      }));
    const bool hot = r.hovered || r.dragged;
    if (hot) ui.cx.set_cursor(ui::Cursor::ResizeVertical);
    const ImVec2 ends[2] = {ImVec2(w.Min.x, y), ImVec2(w.Max.x, y)};
    const theme::Rgba c = hot ? colours::WHITE : line.colour;
    // The dashed gate is thinner than the target at rest; both are equally thick and white when
    // hovered or dragged.
    const float width = hot ? 2.0f : (line.dashed ? 1.0f : 1.6f);
    if (line.dashed)
      kit::dashed(p, ends, width, c, 4, 3);
    else
      p->AddLine(ends[0], ends[1], theme::to_im(c), width);
    widgets::caps(ui.cx, p, ImVec2(w.Min.x + 8, y - 8), LEFT_CENTRE,
                  std::string(line.caption) + " " + kit::fixed(line.value, 0) + " DB", line.colour);
  }
  const LegendItem legend[] = {{"IN", INPUT_KEY}, {"OUT", OUTPUT}, {"RIDE", ride}};
  title_key(ui, w, "LEVEL \xC2\xB7 RIDE", "LEVEL", legend);
  p->PopClipRect();
  graph_frame(p, w);

  // Side column.
  const ImRect& sc = l.side;
  const ImRect cell(sc.Min.x, sc.Min.y, sc.Max.x, sc.Max.y - 62);
  const float d = std::max(std::min(l.knob, cell.GetHeight() - 60), 36.0f);
  hero_knob(
      fx, ui, cell, snapshot, rider("target_db"), "TARGET LEVEL", d,
      [](double v) { return kit::fixed(v, 0) + " dB"; }, accent);
  widgets::caps(ui.cx, p, ImVec2(sc.Min.x + 12, sc.Max.y - 50), LEFT_CENTRE,
                holding ? "HOLDING \xC2\xB7 NO VOICE" : "RIDING", colours::CAPTION);
  // Gains under 0.05 print as a plain 0.0 dB, which avoids a signed zero such as +0.0.
  widgets::num(ui.cx, p, ImVec2(sc.Max.x - 12, sc.Max.y - 50), RIGHT_CENTRE,
               std::fabs(gain) >= 0.05f ? kit::fixed(gain, 1, true) + " dB" : std::string("0.0 dB"), 11,
               std::fabs(gain) > 0.05f ? ride : colours::LEGEND);
  // The meter takes the gain as a share of the range, so 3 dB within a range of 6 reaches half way
  // to one side. A range of zero shows the centre.
  kit::bipolar_meter(p, ImRect(sc.Min.x + 12, sc.Max.y - 38, sc.Max.x - 12, sc.Max.y - 28), ride, ride,
                     range > 0 ? static_cast<float>(gain / range) : 0.0f);
  const ImRect link(sc.Min.x + 12, sc.Max.y - 26, sc.Max.x - 12, sc.Max.y - 6);
  // One response serves the button's look, its tooltip and the click, so the link keeps a single
  // hit area.
  const ui::Response lr = ui::interact(ui, link, ui.make_id("rider_write", snapshot.id), ui::CLICK);
  kit::tbtn_at(ui, link, lr, "Write lane in Plenvor \xE2\x86\x97", false, accent);
  ui::tooltip(ui, lr, "Writing the rides into a volume lane happens in Plenvor's free DAW; this opens its page.");
  if (lr.clicked) host::open_url(RIDER_LINK);

  // Strip.
  const ImRect& t = l.strip;
  const float x0 = t.Min.x + 10, tw = l.wide ? 110.0f : 86.0f;
  const float yc = t.Min.y + 8 + l.row_h / 2;
  param::toggle_param(fx.host, ui, ImRect(x0, yc - 10, x0 + tw, yc + 12), rider("voice_only"), "IGNORE LOWS",
                      accent);
  // Keeps the knobs' start between 26% and half of the strip. On a wide strip of 900 pixels the
  // toggle ends at 128, or 14%, so the knobs start at 234 and each gets 666 / 4 = 166 pixels.
  const float f = std::min(std::max((x0 + tw + 8 - t.Min.x) / t.GetWidth(), 0.26f), 0.5f);
  const float start = t.Min.x + t.GetWidth() * f, step = t.GetWidth() * (1 - f) / 4;
  // The gate appears here as well as in the plot; knob and line work on the same parameter, as do
  // the target's knob and line.
  constexpr std::pair<dsp::ParamRef, std::string_view> KNOBS[] = {{rider("range_db"), "RANGE"},
                                                                  {rider("speed_ms"), "SPEED"},
                                                                  {rider("gate_db"), "GATE"},
                                                                  {rider("output_db"), "OUTPUT"}};
  for (int j = 0; j < 4; ++j)
    param::knob(fx.host, ui, KNOBS[j].first, KNOBS[j].second, accent, start + step * (static_cast<float>(j) + 0.5f),
                yc + 2, l.row_h);
  widgets::caps(ui.cx, p, ImVec2(t.Min.x + 10, t.Max.y - 10), LEFT_CENTRE, "NO LATENCY", colours::CAPTION);
}

}  // namespace plenvor::panels::fx::vocal_rhythm
