/*
 * Draws and edits the kit knob and the mic knob, which share one sequence: find the value heard,
 * let the drag state turn pointer movement into a new one, send it, then paint the value the drag
 * reports. The kit knob edits a host parameter inside a begin and end pair and converts between
 * the value heard and the user's setting. The mic knob sends "tonnell_mic_set" commands instead,
 * with the gesture passed along as an argument. Both paint through the same square and text
 * helpers, so their hit areas and captions line up.
 */
#include "tonnell/knobs.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "dsp/tonnell/tonnell_params.h"
#include "kit/fmt.h"
#include "kit/knob.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "param/position.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tonnell {
namespace {

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba AMBER = rgb(0xF2, 0xB5, 0x44);
constexpr theme::Rgba DIM = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba CAPTION = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba TEXT = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);

constexpr std::string_view KIT_HINT = "Drag up/down \xC2\xB7 Shift for fine \xC2\xB7 double-click for the mix's value";
constexpr std::string_view MIC_HINT = "Drag up/down \xC2\xB7 double-click to reset";

ImRect square(ImVec2 c, float size) {
  const float half = size / 2;
  return ImRect(c.x - half, c.y - half, c.x + half, c.y + half);
}

// Caption 9 points and value text 22 points below the knob square.
void texts(ui::Ui& ui, ImVec2 c, float size, std::string_view caption, theme::Rgba caption_colour,
           const std::string& value, bool hot) {
  const widgets::Anchor centred{Align::Centre, Align::Centre};
  widgets::caps(ui.cx, ui.painter, ImVec2(c.x, c.y + size / 2 + 9), centred, caption, caption_colour);
  widgets::num(ui.cx, ui.painter, ImVec2(c.x, c.y + size / 2 + 22), centred, value, 9.5f, hot ? WHITE : TEXT);
}

// A value for a JSON object: null when it is not finite.
json::Value number_or_null(double v) { return std::isfinite(v) ? json::Value(v) : json::Value(); }

}  // namespace

void tn_kit_knob(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, dsp::ParamRef key,
                 std::string_view caption, ImVec2 c, float size, theme::Rgba colour, KitFormat format) {
  // The index is used below to look up the mix's values, so a reference into another parameter
  // list would silently pick an unrelated entry.
  if (key.list.data() != std::data(dsp::tonnell::TONNELL_PARAMS)) return;
  const size_t k = key.index;
  const dsp::ParamSpec& spec = key.spec();
  const auto& base = st.derived.view->base;
  const double user = host.model(key);
  // With a mix calibration the knob shows the effective value; without one the user's setting is
  // itself the value heard.
  const double value = base ? base->effective(k, user) : user;

  const ui::Response r = ui::interact(ui, square(c, size), ui.make_id("tn_kit", key.name()), ui::CLICK_AND_DRAG);
  ui.cx.note_param_control(r.rect);
  // Begin, send and end run in this order within a call, so a value sent on the first or last
  // frame of a drag still falls between the two.
  if (r.drag_started) host.begin(key);
  const widgets::Dragged d =
      widgets::drag_state(ui, r, value, param::while_dragged(r, [&] { return param::knob_map(spec); }));
  // The drag moves the value heard; what goes out is the setting that makes it come out so.
  if (const auto out = d.send())
    host.send(key, base ? base->user_for(k, out->first) : std::clamp(out->first, spec.min, spec.max), out->second);
  if (r.drag_stopped) host.end(key);
  // Passes the user's setting, not the value heard, since the parameter holds the setting.
  param::reset_on_double_click(host, ui, r, key, user);

  const bool hot = r.hovered || r.dragged;
  // Decibel knobs fill from 0 dB, so cuts and boosts lie on opposite sides of it; the others fill
  // from the low end.
  const float origin = spec.unit == "dB" ? static_cast<float>(param::norm_of(spec, 0.0)) : 0.0f;
  kit::knob_draw(ui.painter, colour, hot, c, size, static_cast<float>(param::norm_of(spec, d.shown)), origin);
  texts(ui, c, size, caption, hot ? TEXT : CAPTION, format(d.shown), hot);
  // The dot marks a setting moved off its default on a kit with a calibration. The tolerance keeps
  // rounding residue from lighting it.
  if (base && std::fabs(user - spec.def) > 1e-6)
    ui.painter->AddCircleFilled(ImVec2(c.x + size / 2, c.y - size / 2), 2.5f, theme::to_im(AMBER));
  if (r.hovered) ui::tooltip(ui, r, std::string(spec.help) + "\n" + std::string(KIT_HINT));
}

void tn_mic_knob(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, std::string_view track,
                 const std::string& mic, size_t field, ImVec2 c, float size, std::string_view caption) {
  // Element 2 of the mic values is the mute, which this knob must not edit.
  if (field > MIC_PAN) return;
  const View& v = *st.derived.view;
  const state::MicValues base = v.base ? v.base->mic(mic) : state::MicValues{0.0, 0.0, 0.0};
  const state::MicValues now = v.plugin_state.mic_over(mic, base);
  const state::Field& row = state::MIC_FIELDS[field];
  // Wraps the mic field's row as a parameter spec so that the drag map can work from its range.
  const dsp::ParamSpec spec{row.name, row.unit, row.help, row.min, row.max, row.def};

  const ui::Response r = ui::interact(ui, square(c, size), ui.make_id("tn_mic", mic, field), ui::CLICK_AND_DRAG);
  const widgets::Dragged d =
      widgets::drag_state(ui, r, now[field], param::while_dragged(r, [&] { return param::tn_mic_map(spec); }));
  const auto send = [&](double value, std::optional<std::string> gesture) {
    // The field's own name is the JSON key, so each command changes just the level or just the
    // pan.
    json::Value args{{"track", std::string(track)}, {"mic", mic}, {std::string(row.name), number_or_null(value)}};
    if (gesture) args["gesture"] = *gesture;
    host.command("tonnell_mic_set", args);
  };
  if (const auto out = d.send()) send(out->first, out->second);
  // Reset sends the mix's value explicitly, or 0 without a calibration, and belongs to no gesture.
  // It comes after the drag's send so that it has the last word in a frame.
  if (ui::double_clicked(ui, r)) send(base[field], std::nullopt);

  const bool hot = r.hovered || r.dragged;
  // Linear over the row's range: for a range of -24 to 12, 0 would sit at 24 / 36 = 0.67. The fill
  // starts at the position of 0.
  const auto position = [&](double x) { return static_cast<float>((x - row.min) / (row.max - row.min)); };
  kit::knob_draw(ui.painter, now[2] > 0.5 ? DIM : AMBER, hot, c, size, position(d.shown), position(0.0));
  texts(ui, c, size, caption, CAPTION, mic_text(field, d.shown), hot);
  if (r.hovered) ui::tooltip(ui, r, std::string(row.help) + "\n" + std::string(MIC_HINT));
}

// Each cut-off is half of the last digit shown, so tiny values never read "L0" or "-0.0 dB": a pan
// of -0.004 gives "C" and -0.25 gives "L25", while a level of -0.04 gives "0.0 dB".
std::string mic_text(size_t field, double x) {
  if (field == MIC_PAN) {
    if (std::fabs(x) < 0.005) return "C";
    return (x < 0 ? "L" : "R") + kit::fixed(std::fabs(x) * 100, 0);
  }
  return std::fabs(x) < 0.05 ? "0.0 dB" : kit::fixed(x, 1, true) + " dB";
}

}  // namespace plenvor::panels::tonnell
