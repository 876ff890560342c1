/*
 * Draws the amp's editor body anew each frame: amp_panel reads the parameters and the tap's peaks,
 * amp_layout divides the rectangle, and stages, tone and controls fill the parts. The smoothed
 * drive in FxView carries over from frame to frame and sets how much of each stage curve is lit.
 * In the narrow layout the model choice and cabinet switch lie on the tone plot, so controls must
 * run after tone.
 */
#include "fx/amp_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "dsp/more/amp_display.h"
#include "dsp/more/amp_params.h"
#include "dsp/param_ref.h"
#include "fx/dynamics/analyser_feed.h"
#include "fx/dynamics/filters_db.h"
#include "fx/dynamics/kit.h"
#include "fx/dynamics/panels.h"
#include "kit/fmt.h"
#include "kit/grids.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx {

namespace {

// Resolved during compilation, so naming a parameter costs no lookup while drawing.
consteval dsp::ParamRef amp(std::string_view name) { return dsp::param_ref(dsp::more::AMP_PARAMS, name); }

using dynamics::opacity;
using theme::rgb;
using widgets::Align;

// The amp's tap: the output's audio ring; input, drive and output peaks.
constexpr size_t RING_OUTPUT = 0;
constexpr size_t METER_INPUT = 0, METER_DRIVE = 1, METER_OUTPUT = 2;

constexpr theme::Rgba ACCENT = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba BOX{0x13, 0x15, 0x17, 114};
constexpr theme::Rgba AXIS = rgb(0x25, 0x28, 0x2D);
constexpr theme::Rgba TEXT = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba ZERO = rgb(0x3A, 0x3E, 0x45);
constexpr theme::Rgba GRID = rgb(0x1A, 0x1C, 0x20);
constexpr theme::Rgba STACK = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba STACK_UNDER{0x47, 0xA1, 0xB4, 229};
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};
const dynamics::SpectrumLook SPECTRUM{{0x11, 0x13, 0x15, 40}, {0x02, 0x02, 0x03, 5}, {0x37, 0x3C, 0x43, 127}, 1};

constexpr std::array<std::string_view, 3> STAGE_NAMES{"V1", "V2", "CLIP"};
// Multiplies the drive on its way into the second stage, indexed by model. Model 0 shows a single
// stage, so stages() never gets to its entry.
constexpr float SECOND_STAGE[3] = {1.0f, 2.5f, 6.0f};

constexpr std::array<std::pair<dsp::ParamRef, std::string_view>, 6> KNOBS{{
    {amp("gain_db"), "GAIN"},
    {amp("bass"), "BASS"},
    {amp("mid"), "MID"},
    {amp("treble"), "TREBLE"},
    {amp("presence"), "PRESENCE"},
    {amp("level_db"), "LEVEL"},
}};

// The limit of 1.1 matches the vertical axis that stages() draws, so the curve never runs past the
// ends of that axis.
float stage_curve(float x) { return std::clamp(dsp::more::amp_tube(x, 0.15f), -1.1f, 1.1f); }

// Points of the stage curve from -reach to +reach over `count` steps, in the box.
std::vector<ImVec2> stage_points(const ImRect& box, float reach, int count) {
  const ImVec2 c = box.GetCenter();
  const float hw = box.GetWidth() / 2 - 6, hh = box.GetHeight() / 2 - 5;
  std::vector<ImVec2> pts;
  for (int k = 0; k <= count; ++k) {
    const float x = 2 * reach * static_cast<float>(k) / static_cast<float>(count) - reach;
    // Dividing by 3, not by reach, puts every stretch on the same input axis. A reach of 1.5
    // covers the middle half of the box and lies right on the full curve drawn with reach 3. A
    // reach above 3 would leave the box.
    pts.emplace_back(c.x + x / 3 * hw, c.y - stage_curve(x) * hh);
  }
  return pts;
}

// Each box gets the whole curve in a faint accent first, then the part the signal reaches in a
// lighter, thicker stroke on top. With the effect not live, only the faint curve shows.
void stages(const Fx& fx, ui::Ui& ui, const ImRect& a, int model, float drive, double gain_db, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  kit::well(p, a);
  const std::vector<ImRect> boxes = amp_stage_boxes(a, model);
  const theme::Rgba lit = theme::toward(accent, rgb(255, 255, 255), 0.3f);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const ImRect& b = boxes[i];
    const ImVec2 c = b.GetCenter();
    const float hw = b.GetWidth() / 2 - 6, hh = b.GetHeight() / 2 - 5;
    p->AddRectFilled(b.Min, b.Max, theme::to_im(BOX), 3);
    p->AddLine(ImVec2(c.x - hw, c.y), ImVec2(c.x + hw, c.y), theme::to_im(AXIS), 1);
    p->AddLine(ImVec2(c.x, c.y + 1.1f * hh), ImVec2(c.x, c.y - 1.1f * hh), theme::to_im(AXIS), 1);
    const std::vector<ImVec2> curve = stage_points(b, 3, 120);
    kit::stroke(p, curve.data(), static_cast<int>(curve.size()), theme::to_im(opacity(accent, 153)), 0, 1.5f);
    // The drive handed in is already smoothed, so the lit part shrinks gradually after a peak.
    const float d = amp_stage_reach(static_cast<int>(i), model, drive);
    if (fx.live && d > 0.01f) {
      const std::vector<ImVec2> stretch = stage_points(b, d, 60);
      kit::stroke(p, stretch.data(), static_cast<int>(stretch.size()), theme::to_im(lit), 0, 2.5f);
    }
    widgets::caps(ui.cx, p, ImVec2(b.Min.x + 6, b.Min.y + 8), LEFT_CENTRE, STAGE_NAMES[i], TEXT);
  }
  dynamics::head(ui, a, "GAIN STAGES", {}, amp_gain_text(gain_db), TEXT);
  kit::well_frame(p, a);
}

// The tone settings of one frame, read once so that both response curves are computed from the
// same values.
struct Tone {
  bool cab;
  float bass, mid, treble, presence;
};

// Screen y grows downwards, so a gain is subtracted: with zero_y at 100 and 5 pixels per dB, +12
// dB lies at 40. The caller's curves use the same two numbers, which keeps them true to these
// lines.
void tone_scale(ui::Ui& ui, const ImRect& b, float zero_y, float per_db) {
  ImDrawList* p = ui.painter;
  p->AddLine(ImVec2(b.Min.x, zero_y), ImVec2(b.Max.x, zero_y), theme::to_im(ZERO), 1);
  for (const float v : {-24.0f, -12.0f, 12.0f}) {
    const float y = zero_y - v * per_db;
    p->AddLine(ImVec2(b.Min.x, y), ImVec2(b.Max.x, y), theme::to_im(GRID), 1);
    widgets::num(ui.cx, p, ImVec2(b.Max.x - 5, y - 6.5f), RIGHT_CENTRE, kit::fixed(v, 0, true), 8.5f,
                 dynamics::colours::CAPTION);
  }
}

void tone(const Fx& fx, ui::Ui& ui, const AmpLayout& l, FxView& view, const Tone& t, const std::string& value,
          theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  const ImRect& b = l.tone;
  kit::well(p, b);
  p->PushClipRect(kit::inset(b, -1).Min, kit::inset(b, -1).Max, true);
  const kit::FreqAxis axis{b.Min.x, b.Min.y, b.Max.x, b.Max.y, 30, 16000};
  kit::grid(axis, ui);
  const dsp::FxTap* tap = view.tap.get();
  // Without a tap, or with one that has no rings, the spectrum is left out and the curves are
  // still drawn.
  if (tap && !tap->rings().empty()) {
    // One bin for every two pixels, held between 64 and 480: a plot 600 pixels wide gets 300.
    const size_t bins = std::clamp<size_t>(static_cast<size_t>(b.GetWidth() / 2), 64, 480);
    dynamics::spectrum(ui, view.spectra[0], tap->ring(RING_OUTPUT), tap->sr(), axis, b, bins, 3.0f, SPECTRUM,
                       l.top.Max.y);
  }
  // At least one step, because the positions below divide by m.
  const int m = std::max(static_cast<int>(b.GetWidth() / 2), 1);
  std::vector<float> xs;
  for (int k = 0; k <= m; ++k) xs.push_back(b.Min.x + static_cast<float>(k) / static_cast<float>(m) * b.GetWidth());
  // The zero line lies 42 % of the way down and 24 dB take 40 % of the height, so +24 dB still
  // fits just under the top edge. A plot 240 pixels high gets 4 pixels per dB.
  const float zero_y = l.top.Min.y + 0.42f * l.top.GetHeight(), per_db = 0.4f * b.GetHeight() / 24;
  tone_scale(ui, b, zero_y, per_db);
  // A filter's response depends on the sample rate, so the project's own is used where there is
  // one.
  const float rate = fx.project ? static_cast<float>(fx.project->sample_rate) : 48000.0f;
  const auto curve = [&](bool cab) {
    const auto sections = dsp::more::amp_sections(cab, t.bass, t.mid, t.treble, t.presence);
    const std::vector<float> db = dynamics::filters_db(sections, axis, xs, rate);
    std::vector<ImVec2> pts;
    // The clamp bounds how far a deep cut or a high peak can throw a point; what still falls
    // outside the plot is clipped.
    for (size_t k = 0; k < xs.size(); ++k) pts.emplace_back(xs[k], zero_y - std::clamp(db[k], -60.0f, 30.0f) * per_db);
    return pts;
  };
  // Needed with or without the cabinet. With it, the accent goes to the combined response and the
  // bare stack becomes a thin line over it; without it, the stack takes the accent itself.
  const std::vector<ImVec2> stack = curve(false);
  if (t.cab) {
    const std::vector<ImVec2> through = curve(true);
    kit::fill_grad(p, through, theme::alpha(accent, 0.14f), theme::alpha(accent, 0.02f), l.top.Max.y);
    kit::stroke(p, through.data(), static_cast<int>(through.size()), theme::to_im(accent), 0, 2);
    kit::stroke(p, stack.data(), static_cast<int>(stack.size()), theme::to_im(STACK_UNDER), 0, 1.2f);
    const dynamics::Item items[] = {{"TONE STACK", STACK}, {"THROUGH THE CABINET", accent}};
    dynamics::head(ui, b, "TONE", items, value, TEXT);
  } else {
    kit::stroke(p, stack.data(), static_cast<int>(stack.size()), theme::to_im(accent), 0, 2);
    const dynamics::Item items[] = {{"TONE STACK", accent}};
    dynamics::head(ui, b, "TONE", items, value, TEXT);
  }
  p->PopClipRect();
  kit::well_frame(p, b);
}

// In the wide layout the model choice and the switch take the first 254 pixels of the knob row: 12
// of margin, 230 of choice and 12 of gap. In the narrow one they move to the foot of the tone
// plot, with shorter labels, and the knobs get the whole row.
void controls(const Fx& fx, ui::Ui& ui, const AmpLayout& l, theme::Rgba accent) {
  const ImRect& k = l.knobs;
  const float cy = k.Min.y + 8 + l.knob / 2;
  float band_left = k.Min.x;
  if (l.wide) {
    constexpr std::array<std::string_view, 3> MODELS{"Clean", "Crunch", "High Gain"};
    param::choice_param(fx.host, ui, ImRect(k.Min.x + 12, cy - 9, k.Min.x + 242, cy + 13), amp("model"),
                        MODELS, accent);
    param::toggle_param(fx.host, ui, ImRect(k.Min.x + 12, cy + 18, k.Min.x + 98, cy + 36), amp("cab"),
                        "Cabinet", accent);
    widgets::caps(ui.cx, ui.painter, ImVec2(k.Min.x + 108, cy + 27), LEFT_CENTRE, "MODEL", TEXT);
    band_left = k.Min.x + 254;
  } else {
    constexpr std::array<std::string_view, 3> MODELS{"Clean", "Crunch", "High"};
    const ImRect& b = l.tone;
    const float y1 = l.top.Max.y;
    param::choice_param(fx.host, ui, ImRect(b.Min.x + 8, y1 - 40, b.Min.x + 178, y1 - 22), amp("model"),
                        MODELS, accent);
    param::toggle_param(fx.host, ui, ImRect(b.Min.x + 184, y1 - 40, b.Min.x + 224, y1 - 22), amp("cab"),
                        "Cab", accent);
  }
  param::knob_row(fx.host, ui, ImRect(band_left, k.Min.y + 8, k.Max.x, k.Max.y), KNOBS, accent, l.knob);
}

}  // namespace

// The stage part is a square of the top's height unless that exceeds 36 % of its width. A top of
// 600 by 240 gives min(240, 216) = 216 pixels to the stages, and the tone plot starts 8 further
// on, at 224.
AmpLayout amp_layout(const ImRect& rect) {
  const dynamics::FrameRects f = dynamics::frame_rects(rect, 1);
  const ImRect& t = f.top;
  const float sq = std::min(t.GetHeight(), 0.36f * t.GetWidth());
  return {t, f.knobs, f.knob, f.wide, ImRect(t.Min.x, t.Min.y, t.Min.x + sq, t.Max.y),
          ImRect(t.Min.x + sq + 8, t.Min.y, t.Max.x, t.Max.y)};
}

int amp_model(double value) {
  // A NaN would pass through the clamp, and casting it to int is undefined. The result has to stay
  // within 0..2 because it indexes SECOND_STAGE.
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(kit::round_half_away(value), 0.0, 2.0));
}

std::vector<ImRect> amp_stage_boxes(const ImRect& a, int model) {
  const int n = model + 1;
  // Leaves 24 pixels above for the heading, 6 between boxes and 10 below. At a height of 240, two
  // boxes get (240 - 26 - 6 - 8) / 2 = 100 each and span 24..124 and 130..230.
  const float hb = (a.GetHeight() - 26 - static_cast<float>(n - 1) * 6 - 8) / static_cast<float>(n);
  std::vector<ImRect> boxes;
  for (int i = 0; i < n; ++i) {
    const float y = a.Min.y + 24 + static_cast<float>(i) * (hb + 6);
    boxes.emplace_back(a.Min.x + 8, y, a.Max.x - 8, y + hb);
  }
  return boxes;
}

// Never goes beyond 3, the end of the curve's axis. At a drive of 0.5 the second stage reaches
// 1.25 in model 1 and 3 in model 2. The third stage has a fixed reach, whatever the drive. The
// model must be one that amp_model returned.
float amp_stage_reach(int stage, int model, float drive) {
  if (stage == 0) return std::min(drive, 3.0f);
  if (stage == 1) return std::min(SECOND_STAGE[model] * std::min(drive, 1.0f), 3.0f);
  return 2.5f;
}

float amp_smooth_drive(float stored, float drive, bool live) {
  // When the effect is not live the target is zero, so a stored 1.0 falls to 0.92, then 0.8464,
  // and so on instead of vanishing at once.
  const float target = live ? drive : 0.0f;
  if (target > stored) return target;
  return stored + (target - stored) * 0.08f;
}

std::string amp_gain_text(double gain_db) { return "x" + kit::fixed(std::pow(10.0, gain_db / 20), 0) + " into V1"; }

void amp_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view) {
  dynamics::frame(ui, rect, 1);
  const AmpLayout l = amp_layout(rect);
  const theme::Rgba accent = accent_of(snapshot, ACCENT);
  const int model = amp_model(fx.host.model(amp("model")));
  const double gain_db = fx.host.model(amp("gain_db"));
  const Tone t{fx.host.model(amp("cab")) > 0.5, static_cast<float>(fx.host.model(amp("bass"))),
               static_cast<float>(fx.host.model(amp("mid"))),
               static_cast<float>(fx.host.model(amp("treble"))),
               static_cast<float>(fx.host.model(amp("presence")))};
  const dsp::FxTap* tap = view.tap.get();
  // The floor of 1e-7 keeps the logarithm finite for silence and equals -140 dB, the same value
  // that stands in when there is no tap.
  const auto db_of = [](float v) { return 20 * std::log10(std::max(v, 1e-7f)); };
  const float in_db = tap ? db_of(tap->meter(METER_INPUT)) : -140.0f;
  const float out_db = tap ? db_of(tap->meter(METER_OUTPUT)) : -140.0f;
  const float drive = tap ? tap->meter(METER_DRIVE) : 0.0f;
  // A NaN must not get into the stored value: each later fall is computed from it, so it would
  // stay NaN until a higher peak replaced it, and no comparison with NaN is true.
  view.amp_drive = amp_smooth_drive(view.amp_drive, std::isnan(drive) ? 0.0f : drive, fx.live);

  stages(fx, ui, l.stages, model, view.amp_drive, gain_db, accent);
  const std::string value =
      fx.live ? "in " + kit::fixed(in_db, 0) + " dB   out " + kit::fixed(out_db, 0) + " dB" : std::string();
  tone(fx, ui, l, view, t, value, accent);
  controls(fx, ui, l, accent);
}

}  // namespace plenvor::panels::fx
