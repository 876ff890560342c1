/*
 * Assembles the phaser, flanger and tremolo panels from shared parts. Each panel reads its
 * parameters into an array, describes an axis and passes its curve function to lfo_display;
 * frame_and_controls then paints header and borders over the picture and adds the control rows.
 * The flanger and the tremolo place extra controls in the rectangle it returns. The curves depend
 * only on their arguments, so picture and playhead agree.
 */
#include "fx/space/mod_panels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/modfx/clock.h"
#include "dsp/modfx/flanger_params.h"
#include "dsp/modfx/phaser_params.h"
#include "dsp/modfx/tremolo_params.h"
#include "dsp/param_ref.h"
#include "fx/space/mod_kit.h"
#include "fx/space/time_kit.h"
#include "json/value.h"
#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::space {

namespace {

consteval dsp::ParamRef phaser(std::string_view name) {
  return dsp::param_ref(dsp::modfx::PHASER_PARAMS, name);
}
consteval dsp::ParamRef flanger(std::string_view name) {
  return dsp::param_ref(dsp::modfx::FLANGER_PARAMS, name);
}
consteval dsp::ParamRef tremolo(std::string_view name) {
  return dsp::param_ref(dsp::modfx::TREMOLO_PARAMS, name);
}

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba RIGHT = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba READOUT = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba EDGE = rgb(0x0A, 0x0B, 0x0C);
constexpr theme::Rgba OUTER = rgb(0x26, 0x29, 0x2E);
constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;

// Rounding down also wraps negative phases: -0.25 becomes 0.75.
float frac(float v) { return v - std::floor(v); }

// Used by both the curve and the shape picker, so they agree on fractional values. Not-a-number
// counts as 0, since it could not be cast to an integer.
int shape_index(double shape) {
  return static_cast<int>(std::clamp(kit::round_half_away(std::isnan(shape) ? 0 : shape), 0.0, 3.0));
}

std::string signed_pct(double v) { return kit::fixed(v * 100, 0, true) + " %"; }
// Rounded beforehand, so halves go away from zero: 2.5 reads 3.
std::string whole(double v) { return kit::fixed(kit::round_half_away(v), 0); }
std::string smooth_text(double v) { return kit::fixed(v, 1) + " ms"; }

// What every modulation panel draws the same way: the frame and header around the display, and
// the two control rows; answers the free rectangle of the second row.
struct ModFrame {
  std::string_view title;
  std::vector<HeadChip> chips;
  std::string readout;
  NoteList notes;
  RateParams rate;
  // These only refer to the caller's arrays, which must live until frame_and_controls returns.
  std::span<const ModKnob> first, second;
  // The share of the second row's width kept free at the left for the panel's own controls.
  float free_fraction = 0;
};

// Must run after lfo_display, whose filled background would otherwise cover the header.
ImRect frame_and_controls(const Fx& fx, ui::Ui& ui, const TimeLayout& l, const model::Plugin& snapshot,
                          theme::Rgba accent, const ModFrame& f) {
  ImDrawList* p = ui.painter;
  head(ui.cx, p, l.picture, f.title, f.chips, f.readout, READOUT);
  kit::stroke_inside(p, l.picture, 4, 1, EDGE);
  // The negative inset grows the rectangle by one point, which puts this line outside the previous
  // one.
  kit::stroke_inside(p, kit::inset(l.picture, -1), 5, 1, OUTER);
  return mod_controls(fx, ui, l, snapshot, accent, f.notes, f.rate, f.first, f.second, f.free_fraction);
}

// Keeps the order of params, so the fixed indices in each panel are positions in its PARAMS list.
// Reordering a list means changing those indices too.
template <size_t N>
std::array<double, N> read(const Fx& fx, const std::array<dsp::ParamRef, N>& params) {
  std::array<double, N> v{};
  for (size_t i = 0; i < N; ++i) v[i] = fx.host.model(params[i]);
  return v;
}

}  // namespace

// A sync of zero or less means the free rate applies; otherwise the note length is named with the
// given suffix.
std::string mod_readout(double sync, double rate_hz, std::string_view per) {
  if (sync <= 0) return kit::fixed(rate_hz, 2) + " Hz";
  return dsp::modfx::note_name(sync) + std::string(per);
}

std::string phaser_readout(double sync, double rate_hz, double stages) {
  const auto k = static_cast<int>(kit::round_half_away(stages));
  // Two stages make one notch: 6 give 3, and 2 or 3 give 1. The plural therefore starts at 4
  // stages.
  const int notches = std::max(k / 2, 1);
  return mod_readout(sync, rate_hz, " per sweep") + " \xC2\xB7 " + std::to_string(notches) + " notch" +
         (k >= 4 ? "es" : "");
}

std::string_view tremolo_mode(double phase) {
  // Tested first, because 180 would also pass the stereo test below. A phase of 90 is stereo
  // tremolo, anything under 1 plain tremolo.
  if (std::fabs(phase - 180) < 1) return "AUTO-PAN";
  return phase >= 1 ? "STEREO TREMOLO" : "TREMOLO";
}

// The sweep is a sine in octaves, up to 2.5 either way, so it looks symmetric on the logarithmic
// axis. It starts at the bottom: 800 Hz at full depth runs from 141 Hz at phase 0 to 4525 Hz at
// phase 0.5. The right channel is ahead by the spread in degrees.
float phaser_curve(float p, int c, double center_hz, double depth, double spread) {
  const float u = frac(p + static_cast<float>(c * spread / 360));
  return static_cast<float>(center_hz * std::exp2(2.5 * depth * std::sin(TWO_PI * u - std::numbers::pi_v<float> / 2)));
}

float flanger_curve(float p, int c, double delay_ms, double depth, double spread, bool through_zero) {
  const float u = frac(p + static_cast<float>(c * spread / 360));
  // A triangle from -1 at phase 0 to 1 at phase 0.5 and back.
  const double t = 1 - 4 * std::fabs(u - 0.5);
  // Swings to both sides of zero: 5 ms at depth 0.8 gives -4 to 4 ms.
  if (through_zero) return static_cast<float>(delay_ms * depth * t);
  // Otherwise the delay dips from its full length: 5 ms at depth 0.8 falls to 1 ms at phase 0.5.
  // It never goes below 0.02 ms.
  return static_cast<float>(std::max(delay_ms * (1 - depth * (0.5 * t + 0.5)), 0.02));
}

// Every shape yields w between -1 and 1, where 1 is full level and -1 is the level lowered by the
// depth. Depth 0.6 at w = -1 leaves 0.4, and a mix of 0.5 brings that back to 0.7.
float tremolo_curve(float p, int c, double depth, double shape, double phase, double mix) {
  const float u = frac(p + static_cast<float>(c * phase / 360));
  double w = 0;
  switch (shape_index(shape)) {
    // Sine and triangle begin at their lowest point, square and saw at their highest.
    case 0: w = std::sin(TWO_PI * u - std::numbers::pi_v<float> / 2); break;
    case 1: w = 1 - 4 * std::fabs(u - 0.5); break;
    case 2: w = u < 0.5f ? 1 : -1; break;
    default: w = 1 - 2 * u; break;
  }
  return static_cast<float>((1 - mix) + mix * (1 - depth * (0.5 - 0.5 * w)));
}

void phaser_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap) {
  static constexpr std::array<dsp::ParamRef, 8> PARAMS = {
      phaser("stages"),   phaser("rate_hz"),   phaser("sync"),   phaser("depth"),
      phaser("feedback"), phaser("center_hz"), phaser("spread"), phaser("mix")};
  const auto v = read(fx, PARAMS);
  const theme::Rgba accent = accent_of(snapshot, rgb(0x57, 0xB8, 0x94));
  const TimeLayout l = lay(ui.painter, rect);
  const Axis axis{50, 16000, true, {100, 1000, 10000}, [](float g) { return kit::fmt_hz(g); }};
  // The slot number differs from panel to panel, which keeps their keys apart.
  lfo_display(fx.live, ui, l.picture, snapshot, tap, accent, 2, axis, v, [&](float p, int c) {
    return phaser_curve(p, c, v[5], v[3], v[6]);
  });
  const ModKnob first[] = {{phaser("depth"), "DEPTH", Taper::Linear, pct},
                           {phaser("mix"), "MIX", Taper::Linear, pct}};
  const ModKnob second[] = {{phaser("stages"), "STAGES", Taper::Linear, whole},
                            {phaser("feedback"), "RESONANCE", Taper::Linear, signed_pct},
                            {phaser("center_hz"), "CENTER", Taper::Log, hz},
                            {phaser("spread"), "STEREO", Taper::Linear, deg}};
  // The four small knobs take the whole second row (fraction 0), so the returned rectangle is
  // ignored.
  frame_and_controls(fx, ui, l, snapshot, accent,
                     {"SWEEP",
                      {{"LEFT", accent}, {"RIGHT", RIGHT}},
                      phaser_readout(v[2], v[1], v[0]),
                      SWEEP_NOTES,
                      {phaser("sync"), phaser("rate_hz")},
                      first,
                      second,
                      0});
}

void flanger_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap) {
  static constexpr std::array<dsp::ParamRef, 8> PARAMS = {
      flanger("delay_ms"), flanger("rate_hz"),      flanger("sync"),   flanger("depth"),
      flanger("feedback"), flanger("through_zero"), flanger("spread"), flanger("mix")};
  const auto v = read(fx, PARAMS);
  const theme::Rgba accent = accent_of(snapshot, rgb(0xD9, 0x8A, 0xC0));
  const TimeLayout l = lay(ui.painter, rect);
  const bool tz = v[5] > 0.5;
  // At least 0.5 ms, so a very short delay cannot shrink the axis to nothing.
  const double d = v[0], top = std::max(d, 0.5);
  // Through zero makes the axis symmetric, which puts zero at half height; the dashed line below
  // relies on that.
  Axis axis{tz ? static_cast<float>(-top) : 0, static_cast<float>(top), false, {}, [](float g) {
              return std::fabs(g) < 0.0001f ? std::string("0") : kit::fixed(g, 1) + " ms";
            }};
  // The grid follows the delay itself: 4 ms gives lines at 1, 2 and 3, or at -2, 0 and 2 through
  // zero.
  axis.grid = tz ? std::vector<float>{static_cast<float>(-d / 2), 0, static_cast<float>(d / 2)}
                 : std::vector<float>{static_cast<float>(d / 4), static_cast<float>(d / 2), static_cast<float>(3 * d / 4)};
  const ImRect plot = lfo_display(fx.live, ui, l.picture, snapshot, tap, accent, 3, axis, v, [&](float p, int c) {
    return flanger_curve(p, c, v[0], v[3], v[6], tz);
  });
  if (tz) {
    const float y = plot.GetCenter().y;
    // Dashes of 4 points with gaps of 3, the last one cut at the plot's edge.
    for (float x = plot.Min.x; x < plot.Max.x; x += 7)
      ui.painter->AddLine(ImVec2(x, y), ImVec2(std::min(x + 4, plot.Max.x), y), theme::to_im(READOUT), 1);
  }
  const ModKnob first[] = {{flanger("depth"), "DEPTH", Taper::Linear, pct},
                           {flanger("feedback"), "FEEDBACK", Taper::Linear, signed_pct},
                           {flanger("mix"), "MIX", Taper::Linear, pct}};
  const ModKnob second[] = {{flanger("delay_ms"), "DELAY", Taper::Log, ms},
                            {flanger("spread"), "STEREO", Taper::Linear, deg}};
  const ImRect f = frame_and_controls(fx, ui, l, snapshot, accent,
                                      {tz ? "DELAY \xC2\xB7 THROUGH ZERO" : "DELAY",
                                       {{"LEFT", accent}, {"RIGHT", RIGHT}},
                                       mod_readout(v[2], v[1], " per sweep"),
                                       SWEEP_NOTES,
                                       {flanger("sync"), flanger("rate_hz")},
                                       first,
                                       second,
                                       0.4f});
  const float w = std::min(f.GetWidth(), 150.0f);
  // The free rectangle starts 6 points into the row, as do the small knobs, so the toggle is
  // centred on the same height as they are.
  const float y = f.Min.y + l.small_knob / 2;
  const float cx = f.GetCenter().x;
  param::toggle_param(fx.host, ui, ImRect(cx - w / 2, y - 11, cx + w / 2, y + 11), flanger("through_zero"),
                      "Through zero", accent);
  widgets::caps(ui.cx, ui.painter, ImVec2(cx, y + 21), {Align::Centre, Align::Centre}, "MODE", READOUT);
}

void tremolo_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap) {
  static constexpr std::array<dsp::ParamRef, 7> PARAMS = {
      tremolo("rate_hz"), tremolo("sync"),      tremolo("depth"), tremolo("shape"),
      tremolo("phase"),   tremolo("smooth_ms"), tremolo("mix")};
  const auto v = read(fx, PARAMS);
  const theme::Rgba accent = accent_of(snapshot, rgb(0xD4, 0x6A, 0x6A));
  const TimeLayout l = lay(ui.painter, rect);
  // The axis runs slightly past 1, so the line at full level stays clear of the plot's top edge.
  const Axis axis{0, 1.05f, false, {0.25f, 0.5f, 0.75f, 1}, [](float g) { return kit::fixed(g * 100.0, 0) + " %"; }};
  lfo_display(fx.live, ui, l.picture, snapshot, tap, accent, 4, axis, v, [&](float p, int c) {
    return tremolo_curve(p, c, v[2], v[3], v[4], v[6]);
  });
  const ModKnob first[] = {{tremolo("depth"), "DEPTH", Taper::Linear, pct},
                           {tremolo("mix"), "MIX", Taper::Linear, pct}};
  const ModKnob second[] = {{tremolo("phase"), "STEREO PHASE", Taper::Linear, deg},
                            {tremolo("smooth_ms"), "SMOOTHING", Taper::Linear, smooth_text}};
  const ImRect f =
      frame_and_controls(fx, ui, l, snapshot, accent,
                         {"LEVEL",
                          {{std::string(tremolo_mode(v[4])), accent}, {"LEFT", accent}, {"RIGHT", RIGHT}},
                          mod_readout(v[1], v[0], " per cycle"),
                          TREM_NOTES,
                          {tremolo("sync"), tremolo("rate_hz")},
                          first,
                          second,
                          0.58f});
  // Two rows with a gap of 5, sized as in sync_select.
  const float h = std::min((f.GetHeight() - 6) / 2, 20.0f);
  static constexpr std::string_view SHAPES[] = {"Sine", "Triangle", "Square", "Saw"};
  // The picked index is sent as the shape's value, so the names must keep the order of the cases
  // in tremolo_curve.
  if (const auto pick = kit::segmented(ui, ImRect(f.Min.x, f.Min.y, f.Max.x, f.Min.y + h), ui.make_id("trem_shape", snapshot.id),
                                       SHAPES, static_cast<size_t>(shape_index(v[3])), accent))
    param::send_values(fx.host, {{tremolo("shape"), static_cast<double>(*pick)}}, std::nullopt);
  static constexpr std::string_view MODES[] = {"Tremolo (both sides)", "Auto-pan (side to side)"};
  // A phase that is neither near 0 nor near 180, such as 90, marks no segment.
  const size_t mode = v[4] < 1 ? 0 : std::fabs(v[4] - 180) < 1 ? 1 : std::numeric_limits<size_t>::max();
  // The mode is not a parameter of its own: a pick sets the phase to 0 or 180, which also moves
  // the STEREO PHASE knob.
  if (const auto pick = kit::segmented(ui, ImRect(f.Min.x, f.Min.y + h + 5, f.Max.x, f.Min.y + 2 * h + 5),
                                       ui.make_id("trem_mode", snapshot.id), MODES, mode, accent))
    param::send_values(fx.host, {{tremolo("phase"), *pick == 0 ? 0.0 : 180.0}}, std::nullopt);
}

}  // namespace plenvor::panels::fx::space
