/*
 * Draws the FET compressor's editor body from the shared kit and turns its colour meter into a
 * fill and a word. Parameters are read from the host each frame, and a click on the ratio row is
 * sent back as parameter changes. The row joins two parameters: the stepped ratio and a switch
 * that overrides it.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "dsp/classic/fet_params.h"
#include "dsp/param_ref.h"
#include "fx/classic/kit.h"
#include "fx/classic/panels.h"
#include "param/controls.h"

namespace plenvor::panels::fx::classic {

namespace {

consteval dsp::ParamRef fet(std::string_view name) { return dsp::param_ref(dsp::classic::FET_PARAMS, name); }

constexpr theme::Rgba ACCENT = theme::rgb(0xE3, 0xA5, 0x45);
constexpr size_t METER_REDUCTION = 0, METER_COLOUR = 1;
// Index i here matches label i below; the label list has one more entry, index 4, which stands for
// the switch and has no ratio.
constexpr std::array<double, 4> RATIOS{4, 8, 12, 20};
constexpr std::array<std::string_view, 5> RATIO_LABELS{"4", "8", "12", "20", "ALL"};

}  // namespace

theme::Rgba fet_colour(float amount) {
  // clamp passes a NaN through, and converting that to a byte would be undefined, hence the test
  // first.
  const float v = std::clamp(std::isnan(amount) ? 0.0f : amount, 0.0f, 1.0f);
  const auto channel = [](float c) { return static_cast<uint8_t>(std::clamp(std::round(c), 0.0f, 255.0f)); };
  // Amount 0 gives 227, 165, 69, the same as ACCENT; 1 gives 224, 106, 74.
  return theme::rgb(channel(227 - 3 * v), channel(165 - 59 * v), channel(69 + 5 * v));
}

std::string fet_colour_word(bool live, float amount) {
  if (!live) return "rises with GR";
  const float v = std::clamp(std::isnan(amount) ? 0.0f : amount, 0.0f, 1.0f);
  // Each bound belongs to the word above it: exactly 0.15 is already "warm".
  return v < 0.15f ? "clean" : v < 0.45f ? "warm" : v < 0.75f ? "gritty" : "crushed";
}

std::string fet_attack_text(double us) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, us);
  return std::string(buf, res.ptr) + " \xC2\xB5s";
}

void fet_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap) {
  const Skeleton s = skeleton(fx, ui, snapshot, ACCENT, dynamics::frame(ui, rect, 1));
  const ImRect& knobs = s.f.knobs;
  const bool all = fx.host.model(fet("all")) > 0.5;
  const double ratio = fx.host.model(fet("ratio"));

  const ImRect below = gr_bar(ui, s.h.middle, "GAIN REDUCTION", s.live,
                              all ? std::optional<SubLabel>(SubLabel{"ALL RATIOS IN", s.accent}) : std::nullopt,
                              meter_of(tap, METER_REDUCTION), 24);
  gr_history(ui, below, tap, false, -48);
  hero_knobs(fx, ui, s, {fet("input_db"), "INPUT"}, {fet("output_db"), "OUTPUT"}, "DRIVE IN", "LEVEL OUT");

  const float x = knobs.Min.x + 10, width = s.f.wide ? 230.0f : 168.0f;
  const size_t selected = all ? 4 : nearest_choice(RATIOS, ratio);
  if (const auto pick = row_choice(ui, s, x, width, "fet_ratio", snapshot.kind, RATIO_LABELS, selected, "RATIO")) {
    // Turning the switch on leaves the ratio parameter untouched. Picking a number sends both
    // changes in one call, and this branch also keeps index 4 from reading past RATIOS.
    if (*pick == 4)
      fx.fx_send({{fet("all"), 1}}, std::nullopt);
    else
      fx.fx_send({{fet("all"), 0}, {fet("ratio"), RATIOS[*pick]}}, std::nullopt);
  }

  const float W = s.f.wide ? 120.0f : 74.0f;
  // The space between the ratio row and the meter is cut into three equal cells with a knob at
  // each centre: 1/6, 1/2 and 5/6 of the span.
  const float a = x + width + 12, b = knobs.Max.x - W - 8, span = b - a;
  const float y = s.row_y + 2;
  param::knob_fmt(fx.host, ui, fet("attack_us"), "ATTACK", s.accent, fet_attack_text, a + span / 6, y,
                  s.f.knob);
  param::knob(fx.host, ui, fet("release_ms"), "RELEASE", s.accent, a + span / 2, y, s.f.knob);
  param::knob(fx.host, ui, fet("mix"), "MIX", s.accent, a + 5 * span / 6, y, s.f.knob);

  const float colour = meter_of(tap, METER_COLOUR);
  row_meter(ui, knobs, W, "COLOUR", s.live, colour, fet_colour(colour), fet_colour_word(s.live, colour));
}

}  // namespace plenvor::panels::fx::classic
