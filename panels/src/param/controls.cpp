/*
 * Binds knobs, fields, choices and toggles to plug-in parameters held by the host. The work sits
 * in templates over the key type, and the public overloads pass in either a name or a ParamRef. In
 * each call a control reads the value from the host, runs its widget and sends a change back;
 * drags also wrap their sends in begin and end. The bulk setters at the end filter and sort their
 * values, then send them in one call.
 */
#include "param/controls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kit/choice.h"
#include "kit/field.h"
#include "kit/knob.h"
#include "param/drag_maps.h"
#include "param/position.h"
#include "theme/palette.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::param {

namespace {

// Units whose controls may use a logarithmic scale; callers also require a minimum above zero,
// since a logarithm has no value at or below it.
bool log_unit(std::string_view unit) { return unit == "Q" || unit == "Hz" || unit == "ms" || unit == ":1"; }

// The value text of a knob by its parameter's unit.
std::string value_text(const dsp::ParamSpec& spec, double v) {
  // An empty unit means a percentage. A unit not listed here goes to fmt_param together with its
  // text, whereas binding_of treats such a unit as Plain.
  const std::string_view u = spec.unit;
  if (u == "Hz") return kit::show(kit::Fmt::Hz, v);
  if (u == "dB") return kit::show(kit::Fmt::Db, v);
  if (u == "ms") return kit::show(kit::Fmt::Ms, v);
  if (u == ":1") return kit::show(kit::Fmt::Ratio, v);
  if (u == "Q") return kit::show(kit::Fmt::Plain, v);
  if (u.empty()) return kit::show(kit::Fmt::Percent, v);
  return kit::fmt_param(u, v);
}

// A parameter as the controls take it: by name (looked up in the plug-in's row) or by reference.
std::string_view name_of(std::string_view name) { return name; }
// These overloads let one template body serve both key types: name_of gives the text that widget
// ids are built from, and spec_for finds the description.
std::string_view name_of(ParamRef param) { return param.name(); }
const dsp::ParamSpec* spec_for(const host::PanelHost& host, std::string_view name) { return host.spec(name); }
// Never null, so the null checks in the templates matter only for the name form.
const dsp::ParamSpec* spec_for(const host::PanelHost&, ParamRef param) { return &param.spec(); }

// One frame of a drag, in the order begin, send, end. The end must stay after the send so that the
// last value of the drag still falls inside the begin and end pair.
template <class Key>
double drag_with(host::PanelHost& host, ui::Ui& ui, const ui::Response& response, Key key,
                 const dsp::ParamSpec* spec, const widgets::Mapping& map) {
  const double v = host.model(key);
  // A null spec is allowed here: the binding then spans every finite value, and the clamp below
  // leaves finite results as they are.
  const Binding b = binding_of(spec);
  ui.cx.note_param_control(response.rect);
  if (response.drag_started) host.begin(key);
  // Wraps the caller's mapping so that its result is first quantised for the unit and then
  // clamped. Clamping comes last because rounding could step over a limit: with a range of 0 to 1,
  // a mapped 1.2 ends as 1.
  const widgets::Mapping step = [&](double start, ImVec2 press, ImVec2 now, bool fine) {
    return std::clamp(kit::quant(b.kind, map(start, press, now, fine)), b.min, b.max);
  };
  const widgets::Dragged d = widgets::drag_state(ui, response, v, step);
  if (const auto out = d.send()) host.send(key, out->first, out->second);
  if (response.drag_stopped) host.end(key);
  // During a drag the host is read again, after the send above, so the control shows what the host
  // now holds and not the value read at the top.
  return d.dragging ? host.model(key) : d.shown;
}

template <class Key>
void reset_with(host::PanelHost& host, ui::Ui& ui, const ui::Response& response, Key key,
                const dsp::ParamSpec& spec, double start) {
  // The comparison uses the value from before this frame's drag, and the small tolerance avoids
  // sending a default that is already set. A default that is not finite is never sent.
  if (ui::double_clicked(ui, response) && std::isfinite(spec.def) && std::fabs(start - spec.def) > 1e-9)
    host.send(key, spec.def, std::nullopt);
}

template <class Key>
double knob_with(host::PanelHost& host, ui::Ui& ui, Key key, std::string_view label, theme::Rgba accent,
                 const Formatter& formatter, float x, float y, float size) {
  const dsp::ParamSpec* spec = spec_for(host, key);
  if (!spec) return 0.0;
  const std::string_view name = name_of(key);
  const float half = size * 0.5f;
  const ui::Response r = ui::interact(ui, ImRect(x - half, y - half, x + half, y + half),
                                      ui.make_id("knob", "plugin", name), ui::CLICK_AND_DRAG);
  // Read before drag_with, which may send a new value in this same frame; reset_with needs the
  // earlier one.
  const double start = host.model(key);
  const double shown =
      drag_with(host, ui, r, key, spec, while_dragged(r, [&] { return param::knob_map(*spec); }));
  reset_with(host, ui, r, key, *spec, start);

  // A range that crosses zero takes the position of 0 as its origin, so -12 to 12 is drawn from
  // where 0 lies; other ranges, such as 20 to 20000, start from position 0.
  const float origin = spec->min < 0 && spec->max > 0 ? static_cast<float>(norm_of(*spec, 0.0)) : 0.0f;
  const bool hot = r.hovered || r.dragged;
  kit::knob_draw(ui.painter, accent, hot, ImVec2(x, y), size, static_cast<float>(norm_of(*spec, shown)),
                 origin);
  using theme::palette::TEXT;
  using theme::palette::TEXT_DIM;
  const widgets::Anchor centred{widgets::Align::Centre, widgets::Align::Centre};
  // The texts hang below the knob's square: with y at 100 and a size of 40, the caption is centred
  // at 129 and the value at 142.
  widgets::caps(ui.cx, ui.painter, ImVec2(x, y + half + 9), centred, label, hot ? TEXT : TEXT_DIM);
  // An empty formatter, which is what knob and knob_row pass as nullptr, falls back to the text
  // chosen by unit.
  const std::string text = formatter ? formatter(shown) : value_text(*spec, shown);
  widgets::num(ui.cx, ui.painter, ImVec2(x, y + half + 22), centred, text, 9.5f,
               hot ? theme::palette::WHITE : TEXT);
  // The hover test keeps the tooltip string from being built on frames that do not need it.
  if (r.hovered) ui::tooltip(ui, r, std::string(spec->help) + "\n" + std::string(KNOB_HINT));
  return shown;
}

template <class Key>
void knob_row_with(host::PanelHost& host, ui::Ui& ui, const ImRect& rect,
                   std::span<const std::pair<Key, std::string_view>> items, theme::Rgba accent, float size) {
  const std::vector<ImVec2> centres = knob_row_centres(rect, items.size(), size);
  for (size_t i = 0; i < items.size(); ++i)
    knob_with(host, ui, items[i].first, items[i].second, accent, nullptr, centres[i].x, centres[i].y, size);
}

// The rectangle is taken by reference, and a caption changes the caller's copy: one 40 tall comes
// back 28 tall, its bottom unmoved. A caller that reuses one rectangle for several fields must
// allow for this.
template <class Key>
double field_with(host::PanelHost& host, ui::Ui& ui, ImRect& rect, Key key, std::string_view caption,
                  kit::Fmt fmt) {
  const dsp::ParamSpec* spec = spec_for(host, key);
  if (!spec) return 0.0;
  const double v = host.model(key);
  if (!caption.empty()) {
    widgets::caps(ui.cx, ui.painter, ImVec2(rect.Min.x + 1, rect.Min.y + 5),
                  {widgets::Align::Start, widgets::Align::Centre}, caption, theme::palette::HINT);
    rect.Min.y += 12;
  }
  const bool log = spec->min > 0 && log_unit(spec->unit);
  ui.cx.note_param_control(rect);
  // The change carries a value and a second part that is handed on to the host as it is. The
  // returned v is not updated by it.
  if (const auto change =
          kit::field(ui, rect, ui.make_id("fld", "plugin", name_of(key)), fmt, log, v, spec->min, spec->max))
    host.send(key, change->first, change->second);
  return v;
}

template <class Key>
size_t choice_with(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, Key key,
                   std::span<const std::string_view> labels, theme::Rgba accent) {
  // Rounds because the host stores the choice as a double: 1.5 selects index 2.
  const double m = kit::round_half_away(host.model(key));
  const size_t index = m > 0 ? static_cast<size_t>(m) : 0;  // NaN and negatives give 0
  if (const auto pick =
          kit::segmented(ui, rect, ui.make_id("seg", "plugin", name_of(key)), labels, index, accent))
    host.send(key, static_cast<double>(*pick), std::nullopt);
  return index;
}

template <class Key>
bool toggle_with(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, Key key, std::string_view label,
                 theme::Rgba accent) {
  // Reads anything above 0.5 as on, but writes exactly 0 or 1.
  const bool on = host.model(key) > 0.5;
  const ui::Response r = kit::toggle(ui, rect, ui.make_id("tog", "plugin", name_of(key)), label, on, accent);
  if (r.clicked) host.send(key, on ? 0.0 : 1.0, std::nullopt);
  // Only the tooltip depends on the spec, so a name without one still gets a toggle that draws and
  // sends.
  if (const dsp::ParamSpec* spec = spec_for(host, key)) ui::tooltip(ui, r, spec->help);
  return on;
}

}  // namespace

Binding binding_of(const dsp::ParamSpec* spec) {
  if (!spec)
    return {kit::Fmt::Plain, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(),
            false};
  const std::string_view u = spec->unit;
  const kit::Fmt kind = u == "Hz"   ? kit::Fmt::Hz
                        : u == "dB" ? kit::Fmt::Db
                        : u == "ms" ? kit::Fmt::Ms
                        : u == ":1" ? kit::Fmt::Ratio
                        : u.empty() ? kit::Fmt::Percent
                                    : kit::Fmt::Plain;
  // Both conditions count: 20 to 20000 Hz is logarithmic, while 0 to 100 ms is linear because its
  // minimum is zero.
  return {kind, spec->min, spec->max, spec->min > 0 && log_unit(u)};
}

double drag_param(host::PanelHost& host, ui::Ui& ui, const ui::Response& response, std::string_view name,
                  const widgets::Mapping& map) {
  // The name form looks the spec up on each call and passes on a null result, which leaves the
  // drag unclamped but still working.
  return drag_with(host, ui, response, name, host.spec(name), map);
}

double drag_param(host::PanelHost& host, ui::Ui& ui, const ui::Response& response, ParamRef param,
                  const widgets::Mapping& map) {
  return drag_with(host, ui, response, param, &param.spec(), map);
}

void reset_on_double_click(host::PanelHost& host, ui::Ui& ui, const ui::Response& response, ParamRef param,
                           double start) {
  reset_with(host, ui, response, param, param.spec(), start);
}

void reset_on_double_click(host::PanelHost& host, ui::Ui& ui, const ui::Response& response,
                           std::string_view name, const dsp::ParamSpec& spec, double start) {
  reset_with(host, ui, response, name, spec, start);
}

double knob_fmt(host::PanelHost& host, ui::Ui& ui, std::string_view name, std::string_view label,
                theme::Rgba accent, const Formatter& formatter, float x, float y, float size) {
  return knob_with(host, ui, name, label, accent, formatter, x, y, size);
}

double knob_fmt(host::PanelHost& host, ui::Ui& ui, ParamRef param, std::string_view label, theme::Rgba accent,
                const Formatter& formatter, float x, float y, float size) {
  return knob_with(host, ui, param, label, accent, formatter, x, y, size);
}

double knob(host::PanelHost& host, ui::Ui& ui, std::string_view name, std::string_view label,
            theme::Rgba accent, float x, float y, float size) {
  return knob_with(host, ui, name, label, accent, nullptr, x, y, size);
}

double knob(host::PanelHost& host, ui::Ui& ui, ParamRef param, std::string_view label, theme::Rgba accent,
            float x, float y, float size) {
  return knob_with(host, ui, param, label, accent, nullptr, x, y, size);
}

std::vector<ImVec2> knob_row_centres(const ImRect& rect, size_t n, float size) {
  std::vector<ImVec2> centres;
  if (n == 0) return centres;
  const float count = static_cast<float>(n);
  // The cap keeps a few knobs together in a wide rectangle. For x from 0 to 400, three knobs of
  // size 40 get cells of 102, not 133, so the row starts at 47 and the centres fall at 98, 200 and
  // 302.
  const float cell = std::min(rect.GetWidth() / count, size + 62);
  const float start = rect.GetCenter().x - cell * count / 2;
  for (size_t i = 0; i < n; ++i)
    centres.emplace_back(start + cell * (static_cast<float>(i) + 0.5f), rect.Min.y + size / 2 + 2);
  return centres;
}

void knob_row(host::PanelHost& host, ui::Ui& ui, const ImRect& rect,
              std::span<const std::pair<std::string_view, std::string_view>> items, theme::Rgba accent,
              float size) {
  knob_row_with(host, ui, rect, items, accent, size);
}

void knob_row(host::PanelHost& host, ui::Ui& ui, const ImRect& rect,
              std::span<const std::pair<ParamRef, std::string_view>> items, theme::Rgba accent, float size) {
  knob_row_with(host, ui, rect, items, accent, size);
}

double field_param(host::PanelHost& host, ui::Ui& ui, ImRect& rect, std::string_view name,
                   std::string_view caption, kit::Fmt fmt) {
  return field_with(host, ui, rect, name, caption, fmt);
}

double field_param(host::PanelHost& host, ui::Ui& ui, ImRect& rect, ParamRef param, std::string_view caption,
                   kit::Fmt fmt) {
  return field_with(host, ui, rect, param, caption, fmt);
}

size_t choice_param(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view name,
                    std::span<const std::string_view> labels, theme::Rgba accent) {
  return choice_with(host, ui, rect, name, labels, accent);
}

size_t choice_param(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, ParamRef param,
                    std::span<const std::string_view> labels, theme::Rgba accent) {
  return choice_with(host, ui, rect, param, labels, accent);
}

bool toggle_param(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view name,
                  std::string_view label, theme::Rgba accent) {
  return toggle_with(host, ui, rect, name, label, accent);
}

bool toggle_param(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, ParamRef param,
                  std::string_view label, theme::Rgba accent) {
  return toggle_with(host, ui, rect, param, label, accent);
}

void send_json(host::PanelHost& host, const json::Value& object, std::optional<std::string_view> tag) {
  // Anything but an object is ignored, and entries that are not numbers are skipped without
  // stopping the rest.
  if (!object.is_object()) return;
  std::vector<host::NamedValue> pairs;
  for (const auto& [key, value] : object.items())
    if (value.is_number()) pairs.emplace_back(key, value.get<double>());
  // With no numeric entry left, the host is not called at all.
  if (pairs.empty()) return;
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  host.send(pairs, tag);
}

// Takes the vector by value, so filtering and sorting work on its own copy.
void send_values(host::PanelHost& host, std::vector<dsp::RefValue> values,
                 std::optional<std::string_view> tag) {
  // Drops NaN and infinities first; if nothing remains, no call is made.
  std::erase_if(values, [](const dsp::RefValue& v) { return !std::isfinite(v.value); });
  if (values.empty()) return;
  // The stable sort keeps repeated parameters in the order given: b=1, a=3, b=2 is sent as a=3,
  // b=1, b=2.
  std::stable_sort(values.begin(), values.end(), [](const dsp::RefValue& a, const dsp::RefValue& b) {
    return a.param.name() < b.param.name();
  });
  host.send(values, tag);
}

}  // namespace plenvor::panels::param
