/*
 * Draws the opto leveller's editor body from the shared kit, with a strip label describing the
 * reduction being held and a row meter for the cell memory. Parameters come from the host and
 * meters from the tap each frame; a click on the mode row goes back as a parameter change.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/classic/opto_params.h"
#include "dsp/param_ref.h"
#include "fx/classic/kit.h"
#include "fx/classic/panels.h"
#include "kit/fmt.h"
#include "param/controls.h"

namespace plenvor::panels::fx::classic {

namespace {

consteval dsp::ParamRef opto(std::string_view name) {
  return dsp::param_ref(dsp::classic::OPTO_PARAMS, name);
}

constexpr theme::Rgba ACCENT = theme::rgb(0x57, 0xB8, 0x94);
constexpr size_t METER_REDUCTION = 0, METER_MEMORY = 1, METER_RELEASE = 2, METER_HELD = 3;
// The order is tied to the `limit` parameter: the index picked is sent as its value, 0 or 1.
constexpr std::array<std::string_view, 2> MODES{"Compress", "Limit"};

float unit(float v) { return std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f); }

}  // namespace

std::string opto_holding(bool live, float reduction_db, float release_s, float held_db) {
  // Written as a negated comparison so that a NaN reduction also gives no label.
  if (!live || !(reduction_db > 0.3f)) return "";
  return "HOLDING " + kit::fixed(held_db, 1) + " dB \xC2\xB7 LETS GO OVER " + kit::fixed(release_s, 1) + " s";
}

std::string opto_release_word(bool live, float memory) {
  if (!live) return "release 1-5 s";
  // Maps memory linearly onto 1 to 5 s: 0 gives 1.0, 0.5 gives 3.0 and 1 gives 5.0. A NaN reads as
  // 0.
  return "release " + kit::fixed(1 + 4 * static_cast<double>(unit(memory)), 1) + " s";
}

void opto_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                const dsp::FxTap* tap) {
  const Skeleton s = skeleton(fx, ui, snapshot, ACCENT, dynamics::frame(ui, rect, 1));
  const ImRect& knobs = s.f.knobs;
  const bool limit = fx.host.model(opto("limit")) > 0.5;
  const float reduction = meter_of(tap, METER_REDUCTION), memory = meter_of(tap, METER_MEMORY);

  // Kept in a named string because SubLabel only views its text; the string must outlive the
  // gr_bar call.
  const std::string holding =
      opto_holding(s.live, reduction, meter_of(tap, METER_RELEASE, 1), meter_of(tap, METER_HELD));
  const ImRect below =
      gr_bar(ui, s.h.middle, "GAIN REDUCTION", s.live,
             holding.empty() ? std::nullopt : std::optional<SubLabel>(SubLabel{holding, ACCENT}), reduction, 18);
  gr_history(ui, below, tap, false, -48);
  hero_knobs(fx, ui, s, {opto("peak_reduction"), "PEAK REDUCTION"}, {opto("gain_db"), "GAIN"}, "HOW HARD",
             "MAKE-UP");

  const float x = knobs.Min.x + 10, width = s.f.wide ? 190.0f : 140.0f;
  if (const auto pick = row_choice(ui, s, x, width, "opto_mode", snapshot.kind, MODES, limit ? 1 : 0, "MODE"))
    fx.fx_send({{opto("limit"), static_cast<double>(*pick)}}, std::nullopt);

  const float W = s.f.wide ? 150.0f : 96.0f;
  const float a = x + width + 12, b = knobs.Max.x - W - 8;
  // The knobs sit half the free span apart, but no more than the knob size plus 62. A span of 300
  // with a knob of 40 gives 102, so the centres fall at 99 and 201.
  const float pitch = std::min((b - a) / 2, s.f.knob + 62), mid = (a + b) / 2;
  param::knob(fx.host, ui, opto("warmth"), "WARMTH", s.accent, mid - pitch / 2, s.row_y + 2, s.f.knob);
  param::knob(fx.host, ui, opto("mix"), "MIX", s.accent, mid + pitch / 2, s.row_y + 2, s.f.knob);

  row_meter(ui, knobs, W, "CELL MEMORY", s.live, memory, s.accent, opto_release_word(s.live, memory));
}

}  // namespace plenvor::panels::fx::classic
