/*
 * Draws the halftime effect's editor: a graph of where the output reads from within one window, a
 * row of eight pattern cells, a column of mode buttons and a strip of knobs. Each frame reads the
 * parameters from the host model and the live position from the tap's meters, and only the scratch
 * buffers for the level history are kept between frames. halftime_read gives one read position,
 * halftime_curve samples it into polylines in window units, and halftime_panel maps those onto the
 * plot. Clicks on a cell or mode button go back to the host as JSON, while the strip's controls
 * edit their parameters directly.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/param_ref.h"
#include "dsp/vocal_rhythm/halftime_params.h"
#include "fx/vocal_rhythm/kit.h"
#include "fx/vocal_rhythm/panels.h"
#include "kit/buttons.h"
#include "kit/choice.h"
#include "kit/knob.h"
#include "kit/meters.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "kit/trace.h"
#include "param/controls.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::vocal_rhythm {

namespace {

// Being consteval, the lookup runs during compilation, so the name must be a compile-time constant
// and a frame spends nothing on searching the table.
consteval dsp::ParamRef halftime(std::string_view name) {
  return dsp::param_ref(dsp::vocal_rhythm::halftime::HALFTIME_PARAMS, name);
}

using theme::rgb;
using widgets::Align;
constexpr widgets::Anchor CENTRE{Align::Centre, Align::Centre};
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};

constexpr theme::Rgba HISTORY{0x32, 0x36, 0x3C, 114};
constexpr theme::Rgba PLAYHEAD{0x99, 0x99, 0x99, 153};
constexpr theme::Rgba CAPPED = rgb(0xE0, 0x6A, 0x5E);
constexpr theme::Rgba CELL_OFF = rgb(0x2A, 0x2E, 0x33);
constexpr theme::Rgba CELL_HOVER = rgb(0x36, 0x3B, 0x42);
constexpr theme::Rgba PLACEHOLDER = rgb(0x4A, 0x4F, 0x57);

// title and short_title are the two lengths title_key chooses between for the graph; label goes on
// the mode button.
struct ModeText {
  std::string_view title, short_title, label;
};
// Indexed by the mode parameter, so the order has to match the cases of halftime_read and the
// indices the mode buttons send.
constexpr ModeText MODES[4] = {
    {"HALFTIME \xC2\xB7 HALF SPEED, AN OCTAVE DOWN", "HALFTIME", "HALFTIME"},
    {"STUTTER \xC2\xB7 THE FIRST SLICE REPEATS", "STUTTER", "STUTTER"},
    {"REVERSE \xC2\xB7 EACH SLICE BACKWARDS", "REVERSE", "REVERSE"},
    {"TAPE STOP \xC2\xB7 SLOWS TO A HALT", "TAPE STOP", "TAPE STOP"},
};
// Both lists are in beats and ascending. step_knob places its pointer by index in the list, so the
// order here is the order around the knob.
constexpr double WINDOWS[] = {0.25, 0.5, 1, 1.5, 2, 3, 4, 6, 8};
constexpr double SLICES[] = {0.0625, 0.125, 0.1875, 0.25, 0.375, 0.5, 1, 2};

// A null tap reads as 0 on every meter, which lets the drawing code below ask for meters without
// testing the tap each time.
float meter(const dsp::FxTap* tap, size_t i) { return tap ? tap->meter(i) : 0.0f; }

}  // namespace

// Both t and the result are in window lengths. r is a divisor in modes 1 and 2 and must be above
// zero; halftime_panel holds it to at least 0.005.
double halftime_read(int mode, double t, double r) {
  switch (mode) {
    // The remainder of t within its slice, so the first slice is read again and again: with r =
    // 0.25, t = 0.6 reads 0.1.
    case 1: return t - r * std::floor(t / r);
    case 2: {
      // b is the start of the current slice, and the read runs backwards from it into the slice
      // before. With r = 0.25, t = 0.3 gives b = 0.25 and reads 0.2; in the first slice b is 0, so
      // the result is negative.
      const double b = r * std::floor(t / r);
      return b - (t - b);
    }
    // The integral of a speed (1 - t)^1.5 that falls from 1 to 0. Half way through the window the
    // read has reached about 0.33, and it comes to rest at 0.4.
    case 3: return (1 - std::pow(1 - t, 2.5)) / 2.5;
    default: return t / 2;
  }
}

// Samples 241 evenly spaced points, both ends included, and records each polyline as a half-open
// index range into them. Only out.count is reset, so entries of out.lines past it are left over
// from earlier use.
void halftime_curve(int mode, double r, HalftimeCurve& out) {
  out.count = 0;
  uint16_t first = 0;  // where the open polyline starts
  double prev = 0;
  for (uint16_t i = 0; i <= 240; ++i) {
    const double t = i / 240.0, p = halftime_read(mode, t, r);
    // A jump closes the open line only if it holds at least two points, since one point draws
    // nothing. Stutter with r = 0.25 falls from 59/240 to 0 at i = 60 and gives the lines [0, 60),
    // [60, 120) and so on. With r = 0.0625 the fall is just 14/240, about 0.058, so the teeth stay
    // joined in one line.
    if (std::fabs(p - prev) > 0.08 && i - first >= 2) out.lines[out.count++] = {first, i}, first = i;
    out.points[i] = ImVec2(static_cast<float>(t), static_cast<float>(p));
    prev = p;
  }
  // Closes the last line, whose end is one past the final index 240. In the r = 0.25 stutter a new
  // line starts at 240 itself and, being a single point, is dropped.
  if (241 - first >= 2) out.lines[out.count++] = {first, uint16_t{241}};
}

std::vector<std::vector<ImVec2>> halftime_curve(int mode, double r) {
  HalftimeCurve curve;
  halftime_curve(mode, r, curve);
  std::vector<std::vector<ImVec2>> lines;
  for (size_t k = 0; k < curve.count; ++k)
    lines.emplace_back(curve.points.begin() + curve.lines[k].first, curve.points.begin() + curve.lines[k].second);
  return lines;
}

namespace {

// The row of eight windows under the graph, each switching the effect on or off there.
void pattern_row(const Fx& fx, ui::Ui& ui, const VocalLayout& l, const model::Plugin& snapshot, const dsp::FxTap* tap,
                 int bits, double length, theme::Rgba accent, float band_top) {
  ImDrawList* p = ui.painter;
  const float c = (band_top + l.main.Max.y) / 2;
  widgets::caps(ui.cx, p, ImVec2(l.main.Min.x + 2, c), LEFT_CENTRE, "PATTERN", colours::CAPTION);
  // Each cell gets an eighth of what is left after the 64 points for the caption, of which the
  // last 4 are the gap to its neighbour. Below a pitch of 10 the cells stop shrinking.
  const float q = std::max((l.main.GetWidth() - 64) / 8, 10.0f);
  // Meter 2 is taken as the index of the window now playing. While stopped, -1 matches no cell, so
  // none is highlighted.
  const int playing = fx.live ? static_cast<int>(meter(tap, 2)) : -1;
  for (int i = 0; i < 8; ++i) {
    const float x = l.main.Min.x + 64 + static_cast<float>(i) * q;
    const ImRect cell(x, band_top, x + q - 4, l.main.Max.y);
    const ui::Response resp = ui::interact(ui, cell, ui.make_id("pat", snapshot.id, i), ui::CLICK);
    const bool on = (bits >> i) & 1;
    const bool play = i == playing;
    // An enabled cell leans towards the accent, more strongly while it plays. Hovering changes the
    // fill of disabled cells only.
    const theme::Rgba fill = on ? theme::toward(CELL_OFF, accent, play ? 0.75f : 0.38f)
                                : (resp.hovered ? CELL_HOVER : CELL_OFF);
    p->AddRectFilled(cell.Min, cell.Max, theme::to_im(fill), 2);
    if (play)
      kit::outline(p, ImVec2(cell.Min.x + 0.75f, cell.Min.y + 0.75f), ImVec2(cell.Max.x - 0.75f, cell.Max.y - 0.75f),
                   theme::to_im(colours::WHITE), 2, 1.5f);
    else
      kit::outline(p, ImVec2(cell.Min.x + 0.5f, cell.Min.y + 0.5f), ImVec2(cell.Max.x - 0.5f, cell.Max.y - 0.5f),
                   theme::to_im(colours::WELL_EDGE), 2);
    widgets::num(ui.cx, p, cell.GetCenter(), CENTRE, std::to_string(i + 1), 10,
                 on ? colours::WHITE : colours::CAPTION);
    if (resp.hovered)  // the text is made only when it can show
      ui::tooltip(ui, resp,
                  "Window " + std::to_string(i + 1) + " of every 8 (" + beats_label(length) +
                      " each): click to switch the effect on or off there");
    if (resp.clicked) {
      json::Value v = json::Value::object();
      // The whole mask is sent with one bit flipped: with all eight on (255), clicking cell 3
      // flips bit 2 and sends 251.
      v["pattern"] = bits ^ (1 << i);
      param::send_json(fx.host, v, std::nullopt);
    }
  }
}

// The side column: the four effects and, where there is room, the window and slice or speed.
void side_column(const Fx& fx, ui::Ui& ui, const VocalLayout& l, const model::Plugin& snapshot, const dsp::FxTap* tap,
                 int m, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  const double length = fx.host.model(halftime("length_beats")),
               slice = fx.host.model(halftime("slice_beats"));
  const bool sliced = m == 1 || m == 2;
  const ImRect& s = l.side;
  widgets::caps(ui.cx, p, ImVec2(s.GetCenter().x, s.Min.y + 12), CENTRE, "EFFECT", colours::CAPTION);
  // Shares the column's height, less 32 points, among four buttons with 6 between them, within 20
  // to 44. A column 200 high gives 168 / 4 - 6 = 36.
  const float hb = std::clamp(((s.Max.y - 8) - (s.Min.y + 8) - 16) / 4 - 6, 20.0f, 44.0f);
  for (int j = 0; j < 4; ++j) {
    const float y = s.Min.y + 22 + static_cast<float>(j) * (hb + 6);
    const ui::Response resp = kit::toggle(ui, ImRect(s.Min.x + 8, y, s.Max.x - 8, y + hb),
                                          ui.make_id("htmode", snapshot.id, j), MODES[j].label, j == m, accent);
    // Clicking the mode that is already active sends nothing, so no needless edit reaches the
    // host.
    if (resp.clicked && j != m) {
      json::Value v = json::Value::object();
      v["mode"] = j;
      param::send_json(fx.host, v, std::nullopt);
    }
  }
  const float yb = s.Min.y + 22 + 4 * (hb + 6) + 10;
  // The readouts need more than 70 free points below the buttons. With the buttons at their full
  // 44 that means a column taller than 310.
  if ((s.Max.y - 8) - yb > 70) {
    const auto pair = [&](float y, std::string_view caption, const std::string& value) {
      widgets::caps(ui.cx, p, ImVec2(s.Min.x + 12, y), LEFT_CENTRE, caption, colours::CAPTION);
      widgets::num(ui.cx, p, ImVec2(s.Min.x + 12, y + 18), LEFT_CENTRE, value, 16, colours::VALUE);
    };
    pair(yb + 14, "WINDOW", beats_label(length));
    pair(yb + 54, sliced ? "SLICE" : "SPEED", sliced ? beats_label(slice) : (m == 0 ? "HALF" : "TO A STOP"));
    const bool acting = meter(tap, 3) > 0.02f;
    widgets::caps(ui.cx, p, ImVec2(s.Min.x + 12, s.Max.y - 16), LEFT_CENTRE,
                  !fx.live ? "STOPPED" : (acting ? "AFFECTING NOW" : "PASSING THROUGH"),
                  fx.live && acting ? accent : colours::CAPTION);
  }
}

}  // namespace

void halftime_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                    const dsp::FxTap* tap) {
  ImDrawList* p = ui.painter;
  const VocalLayout l = layout(ui, rect, 170);
  const theme::Rgba accent = accent_of(snapshot, colours::ACCENT);
  // The clamp keeps m a valid index into MODES and bits within the eight cells, whatever values
  // the model holds.
  const int m = std::clamp(round_int(fx.host.model(halftime("mode"))), 0, 3);
  const int bits = std::clamp(round_int(fx.host.model(halftime("pattern"))), 0, 255);
  const double length = fx.host.model(halftime("length_beats")),
               slice = fx.host.model(halftime("slice_beats"));
  // The slice as a share of the window: 0.5 beats in a window of 2 is 0.25. A slice longer than
  // its window counts as the whole window, and the lower bounds keep both this division and the
  // later ones by r away from zero.
  const double r = std::clamp(slice / std::max(length, 1e-9), 0.005, 1.0);
  // The graph's lowest value. Reverse reads from before the window's start, so the axis extends
  // below 0 by one slice, at most half a window.
  const double lo = m == 2 ? -std::min(r, 0.5) : 0.0;
  const bool sliced = m == 1 || m == 2;

  // Graph well.
  const ImRect w(l.main.Min.x, l.main.Min.y, l.main.Max.x, l.main.Max.y - 38);
  kit::well(p, w);
  p->PushClipRect(ImVec2(w.Min.x - 1, w.Min.y - 1), ImVec2(w.Max.x + 1, w.Max.y + 1), true);
  const ImRect g = under_title(ui, w);
  const ImRect plot(g.Min.x + 34, g.Min.y + 8, g.Max.x - 10, g.Max.y - 16);
  const auto x_of = [&](double t) { return plot.Min.x + plot.GetWidth() * static_cast<float>(t); };
  // Maps lo to the plot's bottom and 1 to its top. With lo = -0.25 the "start" level sits a fifth
  // of the way up.
  const auto y_of = [&](double v) { return plot.Max.y - plot.GetHeight() * static_cast<float>((v - lo) / (1 - lo)); };

  if (tap && !tap->rings().empty()) {
    const float rate = tap->hist_rate();
    // Meter 0 serves as the position in the window from 0 to 1 and meter 4 as the window's length
    // in seconds, so the product is the time since the window began. n is how many history values
    // fall in that time.
    const double elapsed = meter(tap, 0) * std::max(meter(tap, 4), 0.05f);
    size_t n = static_cast<size_t>(std::floor(elapsed * rate));
    n = std::clamp<size_t>(n, 1, 1023);
    const ImGuiID sid = ui.make_id("ht_scr", snapshot.id);
    Scratch s = scratch_take(ui.cx, sid);
    hist_into(tap->ring(0), n, s.a);
    if (fx.live) {
      const float bar = std::clamp(meter(tap, 0) * plot.GetWidth() / static_cast<float>(std::max<size_t>(n, 1)) - 1,
                                   1.0f, 6.0f);
      const double span = std::max(elapsed * rate, 1.0);
      for (size_t i = 0; i < n; ++i) {
        // The first value lands on the plot's left edge and later ones spread towards the
        // playhead.
        const float x = plot.Min.x + plot.GetWidth() * meter(tap, 0) * static_cast<float>(i / span);
        // The floor keeps silence out of the logarithm. Levels from -60 to 0 dB fill the lowest
        // 22% of the plot, so -30 dB reaches 11%.
        const float db = 20 * std::log10(std::max(s.a[i], 1e-7f));
        const float h = 0.22f * plot.GetHeight() * std::clamp((db + 60) / 60, 0.0f, 1.0f);
        p->AddLine(ImVec2(x, plot.Max.y), ImVec2(x, plot.Max.y - h), theme::to_im(HISTORY), bar);
      }
    }
    // The buffers go back even when nothing was drawn; otherwise the next frame would find them
    // empty and allocate again.
    scratch_put(ui.cx, sid, std::move(s));
  }

  // One division per slice in the sliced modes, capped at 64 because r = 0.005 would ask for 200;
  // quarters of the window in the other two.
  const int d = sliced ? std::clamp(round_int(1 / r), 1, 64) : 4;
  for (int k = 0; k <= d; ++k) {
    // Snaps the line to the middle of a whole coordinate, so 100.3 becomes 100.5 and a thin line
    // stays crisp.
    const float x = std::floor(x_of(static_cast<double>(k) / d) + 0.5f) + 0.5f;
    kit::line(p, ImVec2(x, plot.Min.y), ImVec2(x, plot.Max.y),
              theme::to_im(k == 0 || k == d ? colours::RULE : colours::MINOR));
  }
  for (const double v : {0.0, 0.5, 1.0}) {
    const float y = std::floor(y_of(v) + 0.5f) + 0.5f;
    kit::line(p, ImVec2(plot.Min.x, y), ImVec2(plot.Max.x, y), theme::to_im(colours::MINOR));
  }
  widgets::num(ui.cx, p, ImVec2(plot.Min.x - 4, y_of(0)), RIGHT_CENTRE, "start", 8, colours::CAPTION);
  widgets::num(ui.cx, p, ImVec2(plot.Min.x - 4, y_of(1)), RIGHT_CENTRE, "end", 8, colours::CAPTION);
  widgets::num(ui.cx, p, ImVec2(plot.Min.x, plot.Max.y + 9), LEFT_CENTRE, "0", 8, colours::CAPTION);
  widgets::num(ui.cx, p, ImVec2(plot.Max.x, plot.Max.y + 9), RIGHT_CENTRE, beats_label(length), 8,
               colours::CAPTION);
  // The diagonal is where the read position equals the time, that is, unaltered playback. The
  // curve's distance below it shows how far behind the effect reads.
  const ImVec2 diagonal[2] = {ImVec2(plot.Min.x, y_of(0)), ImVec2(plot.Max.x, y_of(1))};
  kit::dashed(p, diagonal, 1, colours::CAPTION, 4, 4);

  HalftimeCurve curve;
  halftime_curve(m, r, curve);
  // Each polyline is stroked on its own, so no line is drawn across a jump in the read position.
  for (size_t line = 0; line < curve.count; ++line) {
    std::array<ImVec2, 241> pts;
    size_t k = 0;
    for (uint16_t i = curve.lines[line].first; i < curve.lines[line].second; ++i)
      pts[k++] = ImVec2(x_of(curve.points[i].x), y_of(curve.points[i].y));
    kit::stroke(p, pts.data(), static_cast<int>(k), theme::to_im(accent), 0, 2.2f);
  }

  if (fx.live) {
    const float xp = plot.Min.x + plot.GetWidth() * meter(tap, 0);
    p->AddLine(ImVec2(xp, plot.Min.y), ImVec2(xp, plot.Max.y), theme::to_im(PLAYHEAD), 1);
    // Meter 3 is the amount of effect. Above 0.02 the marker sits at the read position of meter 1,
    // held within the axis; otherwise a smaller dot rides the diagonal, as the sound passes
    // unaltered.
    if (meter(tap, 3) > 0.02f) {
      const ImVec2 c(xp, y_of(std::clamp<double>(meter(tap, 1), lo, 1)));
      p->AddCircleFilled(c, 5, theme::to_im(colours::WHITE));
      p->AddCircle(c, 5, theme::to_im(accent), 0, 2);
    } else {
      p->AddCircleFilled(ImVec2(xp, y_of(meter(tap, 0))), 3.5f, theme::to_im(colours::LEGEND));
    }
  }
  const LegendItem legend[] = {{"READS FROM", accent}};
  title_key(ui, w, MODES[m].title, MODES[m].short_title, legend);
  if (tap && meter(tap, 5) > 0.5f)
    widgets::caps(ui.cx, p, ImVec2(w.Max.x - 8, w.Max.y - 10), RIGHT_CENTRE, "WINDOW CAPPED AT 10 S", CAPPED);
  // The pattern row lies below the well, so the clip has to end before it is drawn, or its cells
  // would be cut away.
  p->PopClipRect();
  kit::well_frame(p, w);

  pattern_row(fx, ui, l, snapshot, tap, bits, length, accent, w.Max.y + 8);

  side_column(fx, ui, l, snapshot, tap, m, accent);

  // Strip.
  const ImRect& t = l.strip;
  const float cy = t.Min.y + 8 + l.row_h / 2;
  const float sw = l.wide ? 80.0f : 64.0f;
  param::toggle_param(fx.host, ui, ImRect(t.Min.x + 10, cy - 10, t.Min.x + 10 + sw, cy + 12),
                      halftime("active"), "ON", accent);
  // The share of the strip kept for the ON toggle; four knobs divide the rest evenly. On a strip
  // 400 wide f is 0.26, the knob area starts at 104, the pitch is 74 and the first centre falls at
  // 141.
  const float f = std::clamp((sw + 18) / t.GetWidth(), 0.26f, 0.4f);
  const float xb = t.Min.x + f * t.GetWidth(), pitch = (1 - f) * t.GetWidth() / 4;
  const auto centre = [&](int j) { return ImVec2(xb + pitch * (static_cast<float>(j) + 0.5f), cy + 2); };
  step_knob(fx, ui, snapshot, halftime("length_beats"), "WINDOW", WINDOWS, accent, centre(0), l.row_h);
  if (sliced) {
    step_knob(fx, ui, snapshot, halftime("slice_beats"), "SLICE", SLICES, accent, centre(1), l.row_h);
  } else {
    // Halftime and tape stop have no slices, so a grey knob that takes no input holds the place
    // and MIX and SMOOTH do not move when the mode changes.
    const ImVec2 k = centre(1);
    kit::knob_draw(p, PLACEHOLDER, false, k, l.row_h, 0, 0);
    widgets::caps(ui.cx, p, ImVec2(k.x, k.y + l.row_h / 2 + 9), CENTRE, "SLICE", PLACEHOLDER);
    widgets::num(ui.cx, p, ImVec2(k.x, k.y + l.row_h / 2 + 22), CENTRE, "\xE2\x80\x94", 9.5f, PLACEHOLDER);
  }
  param::knob(fx.host, ui, halftime("mix"), "MIX", accent, centre(2).x, centre(2).y, l.row_h);
  param::knob(fx.host, ui, halftime("smooth_ms"), "SMOOTH", accent, centre(3).x, centre(3).y, l.row_h);
  widgets::caps(ui.cx, p, ImVec2(t.Min.x + 10, t.Max.y - 10), LEFT_CENTRE,
                "ON THE BEAT \xC2\xB7 NO LATENCY", colours::CAPTION);
}

}  // namespace plenvor::panels::fx::vocal_rhythm
